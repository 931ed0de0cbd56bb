#include "platform/SystemAudioPlayback.h"
#include "platform/SystemAudioPulse.h"

namespace mirel::platform
{
struct SystemAudioPlayback::Impl
{
    pulse::Connection conn;
    pa_stream* stream = nullptr;
    pa_sample_spec spec {};
    pa_channel_map map {};
    juce::String deviceName, deviceId;
    int bufferFrames = 0;
    double latencyMs = -1.0;

    ~Impl()
    {
        if (stream != nullptr)
        {
            pa_stream_disconnect (stream);
            pa_stream_unref (stream);
        }
    }

    bool failed() const
    {
        return stream == nullptr || ! conn.isReady() || pa_stream_get_state (stream) != PA_STREAM_READY;
    }

    int writable()
    {
        if (! conn.pump() || failed())
            return -1;
        const size_t bytes = pa_stream_writable_size (stream);
        if (bytes == (size_t) -1)
            return -1;
        return (int) (bytes / pa_frame_size (&spec));
    }
};

SystemAudioPlayback::SystemAudioPlayback() = default;
SystemAudioPlayback::~SystemAudioPlayback() { close(); }

bool SystemAudioPlayback::open (const juce::String& name, double bufferMs, juce::String& error, Failure* failure,
                                int timeoutMs)
{
    close();
    auto setFailure = [failure] (Failure f)
    {
        if (failure != nullptr)
            *failure = f;
    };
    setFailure (Failure::none);

    const auto wanted = name.trim();
    if (wanted.isEmpty())
    {
        error = "Device not found: " + wanted;
        setFailure (Failure::deviceNotFound);
        return false;
    }
    const double deadline = juce::Time::getMillisecondCounterHiRes() + juce::jmax (0, timeoutMs);
    auto left = [deadline] { return juce::jmax (0, (int) (deadline - juce::Time::getMillisecondCounterHiRes())); };

    auto p = std::make_unique<Impl>();
    if (! p->conn.connect (timeoutMs, error))
    {
        setFailure (Failure::noServer);
        return false;
    }

    struct Lookup
    {
        juce::String wanted, id;
        pa_sample_spec spec {};
        pa_channel_map map {};
        bool found = false, finished = false;
    } lookup;
    lookup.wanted = wanted;
    auto cb = [] (pa_context*, const pa_sink_info* info, int eol, void* user)
    {
        auto& s = *static_cast<Lookup*> (user);
        if (eol != 0 || info == nullptr)
        {
            s.finished = true;
            return;
        }
        if (s.found || juce::String::fromUTF8 (info->description != nullptr ? info->description : "").trim() != s.wanted)
            return;
        s.found = true;
        s.id = juce::String::fromUTF8 (info->name);
        s.spec = info->sample_spec;
        s.map = info->channel_map;
    };
    if (! p->conn.wait (pa_context_get_sink_info_list (p->conn.context(), cb, &lookup), left()) || ! lookup.finished)
    {
        error = "Sound server not reachable: " + p->conn.errorText();
        setFailure (Failure::noServer);
        return false;
    }
    if (! lookup.found)
    {
        error = "Device not found: " + wanted;
        setFailure (Failure::deviceNotFound);
        return false;
    }

    p->deviceName = wanted;
    p->deviceId = lookup.id;
    p->spec.format = PA_SAMPLE_FLOAT32NE;
    p->spec.rate = lookup.spec.rate;
    p->spec.channels = lookup.spec.channels;
    p->map = lookup.map;
    if (! pa_sample_spec_valid (&p->spec) || ! pa_channel_map_compatible (&p->map, &p->spec))
        pa_channel_map_init_extend (&p->map, p->spec.channels, PA_CHANNEL_MAP_DEFAULT);

    auto refused = [&] (const juce::String& what)
    {
        error = what + " " + wanted + ": " + p->conn.errorText();
        setFailure (Failure::streamRefused);
        return false;
    };

    p->stream = pa_stream_new (p->conn.context(), "Mirel Studio output", &p->spec, &p->map);
    if (p->stream == nullptr)
        return refused ("Could not prepare");

    const auto usec = (pa_usec_t) (juce::jlimit (1.0, 2000.0, bufferMs) * 1000.0);
    pa_buffer_attr attr;
    attr.maxlength = (uint32_t) -1;
    attr.tlength = (uint32_t) pa_usec_to_bytes (usec, &p->spec);
    attr.prebuf = (uint32_t) -1;
    attr.minreq = (uint32_t) pa_usec_to_bytes (usec / 4, &p->spec);
    attr.fragsize = (uint32_t) -1;
    const auto flags = (pa_stream_flags_t) (PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_playback (p->stream, p->deviceId.toRawUTF8(), &attr, flags, nullptr, nullptr) < 0)
        return refused ("Could not start");

    auto* s = p->stream;
    p->conn.runUntil ([s] { return pa_stream_get_state (s) != PA_STREAM_CREATING; }, left());
    if (pa_stream_get_state (s) != PA_STREAM_READY)
        return refused ("Could not start");

    // Latency: what the server keeps queued, less half a request, plus the device's own delay.
    const auto frameBytes = (double) pa_frame_size (&p->spec);
    double queuedMs = 0, requestMs = 0;
    if (const auto* a = pa_stream_get_buffer_attr (s))
    {
        p->bufferFrames = (int) (a->tlength / frameBytes);
        queuedMs = p->bufferFrames * 1000.0 / p->spec.rate;
        requestMs = (a->minreq / frameBytes) * 1000.0 / p->spec.rate;
    }
    double deviceMs = 0;
    if (p->conn.wait (pa_stream_update_timing_info (s, nullptr, nullptr), left()))
        if (const auto* t = pa_stream_get_timing_info (s))
            deviceMs = (double) t->sink_usec / 1000.0;
    p->latencyMs = juce::jmax (queuedMs - 0.5 * juce::jmin (queuedMs, requestMs), 0.0) + deviceMs;

    impl = std::move (p);
    return true;
}

void SystemAudioPlayback::close() { impl.reset(); }

bool SystemAudioPlayback::isOpen() const { return impl != nullptr; }
bool SystemAudioPlayback::hasFailed() const { return impl == nullptr || impl->failed(); }
juce::String SystemAudioPlayback::getDeviceName() const { return impl != nullptr ? impl->deviceName : juce::String(); }
juce::String SystemAudioPlayback::getDeviceId() const { return impl != nullptr ? impl->deviceId : juce::String(); }
double SystemAudioPlayback::getSampleRate() const { return impl != nullptr ? (double) impl->spec.rate : 0.0; }
int SystemAudioPlayback::getNumChannels() const { return impl != nullptr ? (int) impl->spec.channels : 0; }
int SystemAudioPlayback::getBufferFrames() const { return impl != nullptr ? impl->bufferFrames : 0; }
double SystemAudioPlayback::getLatencyMs() const { return impl != nullptr ? impl->latencyMs : -1.0; }

double SystemAudioPlayback::measureLatencyMs (int timeoutMs)
{
    if (impl == nullptr || impl->failed())
        return -1.0;
    auto* s = impl->stream;
    if (! impl->conn.wait (pa_stream_update_timing_info (s, nullptr, nullptr), timeoutMs))
        return -1.0;
    pa_usec_t usec = 0;
    int negative = 0;
    if (pa_stream_get_latency (s, &usec, &negative) != 0)
        return -1.0;
    impl->latencyMs = negative != 0 ? 0.0 : (double) usec / 1000.0;
    return impl->latencyMs;
}

bool SystemAudioPlayback::waitForSpace (int timeoutMs)
{
    if (impl == nullptr)
        return false;
    auto& p = *impl;
    p.conn.runUntil ([&p]
                     {
                         if (p.failed())
                             return true;
                         const size_t bytes = pa_stream_writable_size (p.stream);
                         return bytes != (size_t) -1 && bytes >= pa_frame_size (&p.spec);
                     },
                     timeoutMs);
    return p.writable() > 0;
}

int SystemAudioPlayback::getWritableFrames() { return impl != nullptr ? impl->writable() : -1; }

bool SystemAudioPlayback::write (const float* interleaved, int frames)
{
    if (impl == nullptr || impl->failed() || interleaved == nullptr)
        return false;
    if (frames <= 0)
        return true;
    const size_t bytes = (size_t) frames * pa_frame_size (&impl->spec);
    return pa_stream_write (impl->stream, interleaved, bytes, nullptr, 0, PA_SEEK_RELATIVE) == 0;
}
} // namespace mirel::platform
