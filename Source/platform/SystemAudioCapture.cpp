#include "platform/SystemAudioCapture.h"
#include "platform/SystemAudioPulse.h"

#include <algorithm>
#include <unistd.h>

namespace mirel::platform
{
namespace
{
constexpr int mixRingFrames = 1 << 16;    // about 1.4 s at 48 kHz
constexpr double fragmentMs = 10.0;
constexpr double mixMarginMs = 30.0;      // how long a slower stream may lag behind the leading one

struct SinkLookup
{
    bool finished = false, found = false;
    uint32_t index = PA_INVALID_INDEX;
    juce::String monitor;
    double rate = 0;
};

void sinkLookupCallback (pa_context*, const pa_sink_info* info, int eol, void* user)
{
    auto& s = *static_cast<SinkLookup*> (user);
    if (eol != 0 || info == nullptr)
    {
        s.finished = true;
        return;
    }
    s.found = true;
    s.index = info->index;
    s.monitor = juce::String::fromUTF8 (info->monitor_source_name != nullptr ? info->monitor_source_name : "");
    s.rate = (double) info->sample_spec.rate;
}
} // namespace

struct SystemAudioCapture::Impl
{
    // One recording of a single application stream, for Mode::leaveOutOwnProcess.
    struct AppMonitor
    {
        Impl* owner = nullptr;
        uint32_t sinkInput = PA_INVALID_INDEX;
        pa_stream* stream = nullptr;
        int64_t cursor = 0;
        bool anchored = false;
        bool dead = false;
    };

    pulse::Connection conn;
    Mode mode = Mode::wholeDevice;
    juce::String deviceId, monitorSource;
    uint32_t sinkIndex = PA_INVALID_INDEX;
    pa_sample_spec spec {};
    pa_channel_map map {};
    bool failed = false;
    const int ownPid = (int) ::getpid();

    pa_stream* stream = nullptr; // Mode::wholeDevice
    std::vector<std::unique_ptr<AppMonitor>> monitors;

    // Mix of the application streams: absolute frame positions, the ring wraps at mixRingFrames.
    std::vector<float> mixL, mixR;
    int64_t readPos = 0, leadPos = 0;
    double lastDataMs = 0;
    int marginFrames = 0;

    ~Impl() { shutdown(); }

    void shutdown()
    {
        if (stream != nullptr)
            dropStream (stream);
        stream = nullptr;
        for (auto& m : monitors)
            if (m->stream != nullptr)
                dropStream (m->stream);
        monitors.clear();
    }

    static void dropStream (pa_stream* s)
    {
        pa_stream_set_state_callback (s, nullptr, nullptr);
        pa_stream_set_read_callback (s, nullptr, nullptr);
        pa_stream_disconnect (s);
        pa_stream_unref (s);
    }

    bool lookUpDevice (const juce::String& id, juce::String& error, int timeoutMs)
    {
        SinkLookup s;
        if (! conn.wait (pa_context_get_sink_info_by_name (conn.context(), id.toRawUTF8(), sinkLookupCallback, &s), timeoutMs)
            || ! s.found)
        {
            error = conn.isReady() ? "Device not found: " + id : "Sound server not reachable: " + conn.errorText();
            return false;
        }
        sinkIndex = s.index;
        monitorSource = s.monitor;
        spec.format = PA_SAMPLE_FLOAT32NE;
        spec.channels = (uint8_t) numChannels;
        spec.rate = (uint32_t) juce::jlimit (8000.0, 384000.0, s.rate > 0 ? s.rate : 48000.0);
        pa_channel_map_init_stereo (&map);
        return true;
    }

    pa_stream* connectRecord (uint32_t monitorOf)
    {
        auto* s = pa_stream_new (conn.context(), "Mirel Studio capture", &spec, &map);
        if (s == nullptr)
            return nullptr;
        if (monitorOf != PA_INVALID_INDEX && pa_stream_set_monitor_stream (s, monitorOf) < 0)
        {
            pa_stream_unref (s);
            return nullptr;
        }
        pa_buffer_attr attr;
        attr.maxlength = (uint32_t) -1;
        attr.tlength = (uint32_t) -1;
        attr.prebuf = (uint32_t) -1;
        attr.minreq = (uint32_t) -1;
        attr.fragsize = (uint32_t) pa_usec_to_bytes ((pa_usec_t) (fragmentMs * 1000.0), &spec);
        const auto flags = (pa_stream_flags_t) (PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_record (s, monitorSource.toRawUTF8(), &attr, flags) < 0)
        {
            pa_stream_unref (s);
            return nullptr;
        }
        return s;
    }

    //==============================================================================
    bool openWholeDevice (juce::String& error, int timeoutMs)
    {
        stream = connectRecord (PA_INVALID_INDEX);
        if (stream == nullptr)
        {
            error = "Could not record " + deviceId + ": " + conn.errorText();
            return false;
        }
        auto* s = stream;
        conn.runUntil ([s] { return pa_stream_get_state (s) != PA_STREAM_CREATING; }, timeoutMs);
        if (pa_stream_get_state (s) != PA_STREAM_READY)
        {
            error = "Could not record " + deviceId + ": " + conn.errorText();
            return false;
        }
        return true;
    }

    //==============================================================================
    bool openMixed (juce::String& error, int timeoutMs)
    {
        mixL.assign ((size_t) mixRingFrames, 0.0f);
        mixR.assign ((size_t) mixRingFrames, 0.0f);
        readPos = leadPos = 0;
        marginFrames = (int) (spec.rate * mixMarginMs / 1000.0);
        lastDataMs = juce::Time::getMillisecondCounterHiRes();

        pa_context_set_subscribe_callback (conn.context(), subscribeCallback, this);
        const auto mask = (pa_subscription_mask_t) (PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SINK_INPUT);
        if (! conn.wait (pa_context_subscribe (conn.context(), mask, nullptr, nullptr), timeoutMs))
        {
            error = "Could not follow the streams of " + deviceId + ": " + conn.errorText();
            return false;
        }
        if (! conn.wait (pa_context_get_sink_input_info_list (conn.context(), streamInfoCallback, this), timeoutMs))
        {
            error = "Could not list the streams of " + deviceId + ": " + conn.errorText();
            return false;
        }
        return ! failed;
    }

    static void subscribeCallback (pa_context* c, pa_subscription_event_type_t t, uint32_t idx, void* user)
    {
        auto& self = *static_cast<Impl*> (user);
        const auto facility = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto type = t & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SINK)
        {
            if (type == PA_SUBSCRIPTION_EVENT_REMOVE && idx == self.sinkIndex)
                self.failed = true;
            return;
        }
        if (facility != PA_SUBSCRIPTION_EVENT_SINK_INPUT)
            return;
        if (type == PA_SUBSCRIPTION_EVENT_REMOVE)
        {
            if (auto* m = self.findMonitor (idx))
                m->dead = true;
            return;
        }
        if (auto* op = pa_context_get_sink_input_info (c, idx, streamInfoCallback, user))
            pa_operation_unref (op);
    }

    static void streamInfoCallback (pa_context*, const pa_sink_input_info* info, int eol, void* user)
    {
        if (eol != 0 || info == nullptr)
            return;
        auto& self = *static_cast<Impl*> (user);
        const int pid = pulse::readProp (info->proplist, PA_PROP_APPLICATION_PROCESS_ID).getIntValue();
        auto* existing = self.findMonitor (info->index);
        const bool wanted = info->sink == self.sinkIndex && pid != self.ownPid;
        if (existing != nullptr && ! wanted)
            existing->dead = true;
        else if (existing == nullptr && wanted)
            self.addMonitor (info->index);
    }

    AppMonitor* findMonitor (uint32_t sinkInput)
    {
        for (auto& m : monitors)
            if (m->sinkInput == sinkInput && ! m->dead)
                return m.get();
        return nullptr;
    }

    void addMonitor (uint32_t sinkInput)
    {
        auto m = std::make_unique<AppMonitor>();
        m->owner = this;
        m->sinkInput = sinkInput;
        m->stream = connectRecord (sinkInput);
        if (m->stream == nullptr)
            return;
        pa_stream_set_state_callback (m->stream, monitorStateCallback, m.get());
        pa_stream_set_read_callback (m->stream, monitorReadCallback, m.get());
        monitors.push_back (std::move (m));
    }

    static void monitorStateCallback (pa_stream* s, void* user)
    {
        const auto state = pa_stream_get_state (s);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
            static_cast<AppMonitor*> (user)->dead = true;
    }

    static void monitorReadCallback (pa_stream* s, size_t, void* user)
    {
        auto& m = *static_cast<AppMonitor*> (user);
        const void* data = nullptr;
        size_t bytes = 0;
        while (pa_stream_peek (s, &data, &bytes) == 0 && bytes > 0)
        {
            m.owner->mixIn (m, static_cast<const float*> (data), (int) (bytes / (sizeof (float) * numChannels)));
            pa_stream_drop (s);
        }
    }

    // Adds one stream's frames into the mix at the stream's place; a hole (null data) is silence.
    void mixIn (AppMonitor& m, const float* interleaved, int frames)
    {
        if (frames <= 0)
            return;
        if (frames > mixRingFrames)
        {
            // Only the newest part fits.
            const int skip = frames - mixRingFrames;
            if (interleaved != nullptr)
                interleaved += (size_t) skip * numChannels;
            m.cursor += skip;
            frames = mixRingFrames;
        }
        if (! m.anchored || m.cursor < readPos)
        {
            // A stream that starts, or comes back after a pause, lines up with the leading stream.
            m.cursor = juce::jmax (readPos, leadPos - frames);
            m.anchored = true;
        }
        const int64_t end = m.cursor + frames;
        if (end - readPos > mixRingFrames)
            discard (end - mixRingFrames - readPos); // nobody reads: keep the newest audio

        if (interleaved != nullptr)
            for (int i = 0; i < frames; ++i)
            {
                const auto slot = (size_t) ((m.cursor + i) & (mixRingFrames - 1));
                mixL[slot] += interleaved[2 * i];
                mixR[slot] += interleaved[2 * i + 1];
            }
        m.cursor = end;
        leadPos = juce::jmax (leadPos, end);
        lastDataMs = juce::Time::getMillisecondCounterHiRes();
    }

    void discard (int64_t frames)
    {
        for (int64_t i = 0; i < frames; ++i)
        {
            const auto slot = (size_t) ((readPos + i) & (mixRingFrames - 1));
            mixL[slot] = mixR[slot] = 0.0f;
        }
        readPos += frames;
    }

    int mixedFramesReady() const
    {
        // Slower streams get a margin to catch up; once all are quiet the rest is let out.
        const bool quiet = juce::Time::getMillisecondCounterHiRes() - lastDataMs > mixMarginMs;
        const int64_t limit = quiet ? leadPos : leadPos - marginFrames;
        return (int) juce::jlimit ((int64_t) 0, (int64_t) mixPacketFrames, limit - readPos);
    }

    void removeDeadMonitors()
    {
        for (auto it = monitors.begin(); it != monitors.end();)
        {
            if ((*it)->dead)
            {
                if ((*it)->stream != nullptr)
                    dropStream ((*it)->stream);
                it = monitors.erase (it);
            }
            else
                ++it;
        }
    }

    //==============================================================================
    bool service()
    {
        if (failed)
            return false;
        if (! conn.pump())
            failed = true;
        else if (mode == Mode::wholeDevice)
        {
            if (stream == nullptr || pa_stream_get_state (stream) != PA_STREAM_READY)
                failed = true;
        }
        else
            removeDeadMonitors();
        return ! failed;
    }

    int nextPacketSize()
    {
        if (! service())
            return -1;
        if (mode == Mode::leaveOutOwnProcess)
            return mixedFramesReady();
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek (stream, &data, &bytes) < 0)
        {
            failed = true;
            return -1;
        }
        return (int) (bytes / (sizeof (float) * numChannels));
    }

    int read (float* left, float* right, int maxFrames)
    {
        const int packet = nextPacketSize();
        if (packet <= 0)
            return packet;
        const int n = juce::jmin (packet, juce::jmax (0, maxFrames));

        if (mode == Mode::leaveOutOwnProcess)
        {
            for (int i = 0; i < n; ++i)
            {
                const auto slot = (size_t) ((readPos + i) & (mixRingFrames - 1));
                left[i] = mixL[slot];
                right[i] = mixR[slot];
            }
            discard (packet);
            return n;
        }

        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek (stream, &data, &bytes) < 0)
        {
            failed = true;
            return -1;
        }
        if (data == nullptr)
        {
            std::fill (left, left + n, 0.0f);
            std::fill (right, right + n, 0.0f);
        }
        else
        {
            const auto* in = static_cast<const float*> (data);
            for (int i = 0; i < n; ++i)
            {
                left[i] = in[2 * i];
                right[i] = in[2 * i + 1];
            }
        }
        pa_stream_drop (stream);
        return n;
    }
};

//==============================================================================
SystemAudioCapture::SystemAudioCapture() = default;
SystemAudioCapture::~SystemAudioCapture() { close(); }

bool SystemAudioCapture::canLeaveOutOwnProcess() { return true; }

bool SystemAudioCapture::open (const juce::String& deviceId, Mode mode, juce::String& error, int timeoutMs)
{
    close();
    const auto id = deviceId.trim();
    if (id.isEmpty())
    {
        error = "No playback device given";
        return false;
    }
    const double deadline = juce::Time::getMillisecondCounterHiRes() + juce::jmax (0, timeoutMs);
    auto left = [deadline] { return juce::jmax (0, (int) (deadline - juce::Time::getMillisecondCounterHiRes())); };

    auto p = std::make_unique<Impl>();
    p->mode = mode;
    p->deviceId = id;
    if (! p->conn.connect (timeoutMs, error) || ! p->lookUpDevice (id, error, left()))
        return false;
    const bool ok = mode == Mode::wholeDevice ? p->openWholeDevice (error, left()) : p->openMixed (error, left());
    if (! ok)
        return false;
    impl = std::move (p);
    return true;
}

void SystemAudioCapture::close() { impl.reset(); }

bool SystemAudioCapture::isOpen() const { return impl != nullptr; }
SystemAudioCapture::Mode SystemAudioCapture::getMode() const { return impl != nullptr ? impl->mode : Mode::wholeDevice; }
juce::String SystemAudioCapture::getDeviceId() const { return impl != nullptr ? impl->deviceId : juce::String(); }
double SystemAudioCapture::getSampleRate() const { return impl != nullptr ? (double) impl->spec.rate : 0.0; }

int SystemAudioCapture::getNextPacketSize() { return impl != nullptr ? impl->nextPacketSize() : -1; }

bool SystemAudioCapture::waitForServer (int timeoutMs) { return impl != nullptr && impl->conn.iterate (timeoutMs); }

int SystemAudioCapture::readPacket (float* left, float* right, int maxFrames)
{
    if (impl == nullptr || left == nullptr || right == nullptr)
        return -1;
    return impl->read (left, right, maxFrames);
}

int SystemAudioCapture::getNumMixedStreams() const
{
    if (impl == nullptr)
        return 0;
    int n = 0;
    for (auto& m : impl->monitors)
        n += m->dead ? 0 : 1;
    return n;
}
} // namespace mirel::platform
