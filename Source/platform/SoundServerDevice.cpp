#include "platform/SoundServerDevice.h"
#include "platform/MissingInput.h"
#include "platform/RealtimeThread.h"
#include "platform/SystemAudioPulse.h"

#include <pulse/pulseaudio.h>
#include <sys/eventfd.h>
#include <cerrno>
#include <cstring>
#include <limits>
#include <time.h>
#include <unistd.h>

namespace mirel::platform
{
namespace
{
constexpr int waitMs = 3000;

juce::String channelName (int index, int count)
{
    if (count == 1)
        return TRANS ("Mono");
    if (count == 2)
        return index == 0 ? TRANS ("Left") : TRANS ("Right");
    return TRANS ("Channel %n%").replace ("%n%", juce::String (index + 1));
}

juce::StringArray channelNames (int count)
{
    juce::StringArray names;
    for (int i = 0; i < count; ++i)
        names.add (channelName (i, count));
    return names;
}

int pickRate (double wanted, double own)
{
    for (auto r : SoundServerDevice::sampleRates())
        if (std::abs (r - wanted) < 1.0)
            return (int) r;
    for (auto r : SoundServerDevice::sampleRates())
        if (std::abs (r - own) < 1.0)
            return (int) r;
    return 48000;
}

int pickBlock (int wanted)
{
    if (wanted <= 0)
        return 256;
    for (auto b : SoundServerDevice::bufferSizes())
        if (b >= wanted)
            return b;
    return SoundServerDevice::bufferSizes().getLast();
}
} // namespace

class SoundServerDevice::AudioThread : public juce::Thread
{
public:
    explicit AudioThread (SoundServerDevice& d) : juce::Thread ("Sound server audio"), device (d) {}
    void run() override
    {
        becomeRealtime();
        device.runAudio (*this);
    }

private:
    SoundServerDevice& device;
};

SoundServerDevice::SoundServerDevice (const juce::String& typeName, const Endpoint& out, const Endpoint& in)
    : AudioIODevice (out.shownName.isNotEmpty() ? out.shownName : in.shownName, typeName), output (out), input (in)
{
}

SoundServerDevice::~SoundServerDevice()
{
    close();
}

juce::StringArray SoundServerDevice::getOutputChannelNames()
{
    return output.shownName.isNotEmpty() ? channelNames (output.channels) : juce::StringArray();
}

juce::StringArray SoundServerDevice::getInputChannelNames()
{
    return input.shownName.isNotEmpty() ? channelNames (input.channels) : juce::StringArray();
}

bool SoundServerDevice::waitUntil (const std::function<bool()>& done, int timeoutMs)
{
    // Called with the loop locked; lets the loop thread run between the checks.
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        pa_threaded_mainloop_unlock (loop);
        juce::Thread::sleep (2);
        pa_threaded_mainloop_lock (loop);
    }
    return true;
}

juce::String SoundServerDevice::open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                                      double sampleRate, int bufferSizeSamples)
{
    close();
    lastError.clear();
    lost = false;
    dropped = 0;
    skips = 0;
    gaps = 0;
    underflows = 0;
    awaitingInput = false;
    largestDelivery = 0;
    inputFlowing = false;
    drainRequested = false;
    quickWindows = startWindows;
    gapInWindow = false;
    windowsWithoutGap = 0;
    lowestWaiting = std::numeric_limits<int>::max();
    windowBlocks = 0;
    heldAtRequest = 0;
    blocksDue = 0;
    aheadFrames = 0;
    writeAhead = false;
    playbackLatency = -1;
    captureLatency = -1;
    captureDeliveries.reset();
    playbackRequests.reset();

    rate = pickRate (sampleRate, output.shownName.isNotEmpty() ? output.sampleRate : input.sampleRate);
    blockSize = pickBlock (bufferSizeSamples);
    blocksPerWindow = juce::jmax (2, (int) (rate / 4 / blockSize));
    cushion = leastCushion();
    shownCushion = cushion;
    aheadLimit = (1000.0 * blockSize / rate < 4.0 ? 2 : 1) * blockSize;
    cushionKeptWindows = juce::jmax (1, (int) (20.0 * rate / (blocksPerWindow * blockSize)));

    auto pickChannels = [] (const juce::BigInteger& wantedChannels, int available, juce::BigInteger& active, juce::Array<int>& map) {
        active.clear();
        map.clear();
        for (int i = 0; i < available; ++i)
            if (wantedChannels[i])
            {
                active.setBit (i);
                map.add (i);
            }
    };
    pickChannels (inputChannels, input.shownName.isNotEmpty() ? input.channels : 0, activeInputs, inputMap);
    pickChannels (outputChannels, output.shownName.isNotEmpty() ? output.channels : 0, activeOutputs, outputMap);
    streamInChannels = inputMap.isEmpty() ? 0 : input.channels;
    streamOutChannels = outputMap.isEmpty() ? 0 : output.channels;
    if (streamInChannels == 0 && streamOutChannels == 0)
    {
        lastError = TRANS ("No channels chosen");
        return lastError;
    }

    // The rings hold far more than a block so that a burst from the server fits; what the callback
    // may find waiting is limited when it takes the input, not here.
    fromCapture.setSize (juce::jmax (1, streamInChannels), juce::jmax (16 * blockSize, 16384));
    toPlayback.setSize (juce::jmax (1, streamOutChannels), juce::jmax (8 * blockSize, 8192));
    inputBuffer.setSize (juce::jmax (1, inputMap.size()), blockSize);
    outputBuffer.setSize (juce::jmax (1, outputMap.size()), blockSize);
    interleaved.assign ((size_t) blockSize * (size_t) juce::jmax (1, juce::jmax (streamInChannels, streamOutChannels)), 0.0f);

    if (::sem_init (&clock, 0, 0) != 0)
    {
        lastError = TRANS ("Could not make the audio clock");
        return lastError;
    }
    clockMade = true;
    wakeFd = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);

    loop = pa_threaded_mainloop_new();
    if (loop == nullptr || wakeFd < 0 || pa_threaded_mainloop_start (loop) < 0)
    {
        lastError = TRANS ("Could not start the sound-server loop");
        close();
        return lastError;
    }
    // Taken before the loop's lock: waiting for it must not hold the loop.
    pulse::ConnectingTurn turn (waitMs);
    pa_threaded_mainloop_lock (loop);
    // The loop thread moves the audio between the streams and the rings: it runs real-time too.
    // Asked for under the lock: the loop must not run the request before it is fully made.
    pa_threaded_mainloop_once_unlocked (loop, [] (pa_threaded_mainloop*, void*) { becomeRealtime(); }, nullptr);
    juce::String error;
    const bool ok = connectLocked (turn, error);
    pa_threaded_mainloop_unlock (loop);
    if (! ok)
    {
        lastError = error;
        close();
        return lastError;
    }

    opened = true;
    thread = std::make_unique<AudioThread> (*this);
    thread->startThread (juce::Thread::Priority::highest);

    // Both streams were made corked; they start together once both are ready.
    pa_threaded_mainloop_lock (loop);
    for (auto* s : { capture, playback })
        if (s != nullptr)
            if (auto* op = pa_stream_cork (s, 0, nullptr, nullptr))
                pa_operation_unref (op);
    pa_threaded_mainloop_unlock (loop);
    return {};
}

bool SoundServerDevice::connectLocked (pulse::ConnectingTurn& turn, juce::String& error)
{
    if (! turn.held())
    {
        error = TRANS ("No sound server is running");
        return false;
    }
    auto* api = pa_threaded_mainloop_get_api (loop);
    // PipeWire's PulseAudio front holds every client to 256-frame requests and fragments unless the
    // client asks for a lower floor; these are its per-client settings (PulseAudio ignores them).
    const auto lowest = (juce::String (juce::jmax (32, blockSize / 2)) + "/" + juce::String ((int) rate)).toStdString();
    auto* props = pa_proplist_new();
    for (auto* key : { "pulse.min.req", "pulse.min.quantum", "pulse.min.frag" })
        pa_proplist_sets (props, key, lowest.c_str());
    context = pa_context_new_with_proplist (api, "Mirel Studio", props);
    pa_proplist_free (props);
    if (context == nullptr)
    {
        error = TRANS ("Could not make a sound-server context");
        return false;
    }
    pa_context_set_state_callback (context, contextState, this);
    if (pa_context_connect (context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    {
        error = TRANS ("No sound server is running");
        return false;
    }
    const bool ready = waitUntil ([this] {
        const auto s = pa_context_get_state (context);
        return s == PA_CONTEXT_READY || ! PA_CONTEXT_IS_GOOD (s);
    }, waitMs);
    turn.release();
    if (! ready || pa_context_get_state (context) != PA_CONTEXT_READY)
    {
        error = TRANS ("No sound server is running");
        return false;
    }

    onPipeWire = false;
    struct ServerKind
    {
        bool known = false, pipeWire = false;
    } kind;
    if (auto* op = pa_context_get_server_info (
            context,
            [] (pa_context*, const pa_server_info* info, void* user)
            {
                auto& k = *static_cast<ServerKind*> (user);
                k.pipeWire = info != nullptr && info->server_name != nullptr
                             && std::strstr (info->server_name, "PipeWire") != nullptr;
                k.known = true;
            },
            &kind))
    {
        waitUntil ([&] { return kind.known || pa_operation_get_state (op) != PA_OPERATION_RUNNING; }, waitMs);
        if (pa_operation_get_state (op) == PA_OPERATION_RUNNING)
            pa_operation_cancel (op);
        pa_operation_unref (op);
    }
    onPipeWire = kind.pipeWire;
    makeAhead = ! onPipeWire && streamInChannels > 0 && streamOutChannels > 0;

    wakeEvent = api->io_new (api, wakeFd, PA_IO_EVENT_INPUT, wakeRequested, this);

    if (streamInChannels > 0 && (capture = makeStream (true, error)) == nullptr)
        return false;
    if (streamOutChannels > 0 && (playback = makeStream (false, error)) == nullptr)
        return false;

    const bool streamsReady = waitUntil ([this] {
        for (auto* s : { capture, playback })
            if (s != nullptr && pa_stream_get_state (s) != PA_STREAM_READY)
                return ! PA_STREAM_IS_GOOD (pa_stream_get_state (s));
        return true;
    }, waitMs);
    for (auto* s : { capture, playback })
        if (s != nullptr && (! streamsReady || pa_stream_get_state (s) != PA_STREAM_READY))
        {
            error = TRANS ("Could not open %name%").replace ("%name%", getName()) + ": "
                    + pa_strerror (pa_context_errno (context));
            return false;
        }
    for (auto* s : { capture, playback })
        if (s != nullptr)
            updateLatency (s);
    return true;
}

pa_stream* SoundServerDevice::makeStream (bool forInput, juce::String& error)
{
    auto& endpoint = forInput ? input : output;
    pa_sample_spec spec {};
    spec.format = PA_SAMPLE_FLOAT32NE;
    spec.rate = (uint32_t) rate;
    spec.channels = (uint8_t) (forInput ? streamInChannels : streamOutChannels);
    pa_channel_map map {};
    pa_channel_map_init_auto (&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);

    auto* props = pa_proplist_new();
    pa_proplist_sets (props, PA_PROP_MEDIA_ROLE, "production");
    pa_proplist_sets (props, PA_PROP_MEDIA_NAME, forInput ? "Voice input" : "Voice output");
    pa_proplist_sets (props, PA_PROP_APPLICATION_NAME, "Mirel Studio");
    // PipeWire's graph period: no longer than a block, so that no start lands on a longer one.
    pa_proplist_sets (props, "node.latency",
                      (juce::String (graphPeriod()) + "/" + juce::String ((int) rate)).toRawUTF8());
    auto* s = pa_stream_new_with_proplist (context, forInput ? "Voice input" : "Voice output", &spec, &map, props);
    pa_proplist_free (props);
    if (s == nullptr)
    {
        error = pa_strerror (pa_context_errno (context));
        return nullptr;
    }
    pa_stream_set_state_callback (s, streamState, this);
    pa_stream_set_latency_update_callback (s, latencyChanged, this);
    pa_stream_set_moved_callback (s, streamMoved, this);

    const uint32_t blockBytes = (uint32_t) (pa_frame_size (&spec) * (size_t) blockSize);
    pa_buffer_attr attr {};
    attr.maxlength = 8 * blockBytes;
    attr.tlength = (uint32_t) -1;
    attr.prebuf = (uint32_t) -1;
    attr.minreq = (uint32_t) -1;
    attr.fragsize = (uint32_t) -1;

    auto flags = (pa_stream_flags_t) (PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING
                                      | PA_STREAM_AUTO_TIMING_UPDATE);
    // A chosen device stays that device (and its stream ends when it goes); the default one moves
    // with the server's default.
    if (endpoint.serverName.isNotEmpty())
        flags = (pa_stream_flags_t) (flags | PA_STREAM_DONT_MOVE);
    const char* deviceName = endpoint.serverName.isNotEmpty() ? endpoint.serverName.toRawUTF8() : nullptr;

    int result;
    if (forInput)
    {
        // On PipeWire one graph period: what its front holds back of a period stands there as delay
        // that the device cannot see; delivered, it stands in the ring, which drains it.
        askedCaptureFragment = graphPeriod();
        attr.fragsize = (uint32_t) (pa_frame_size (&spec) * (size_t) askedCaptureFragment);
        pa_stream_set_read_callback (s, captureReady, this);
        result = pa_stream_connect_record (s, deviceName, &attr, flags);
    }
    else
    {
        // Two blocks in the server: the one playing and the one asked for next. PipeWire's front
        // keeps half of what is asked beyond two requests as its graph's period P and grants the
        // rest: two blocks with period P take requests of B - P/2 and 2 P + 2 (B - P/2) asked.
        const auto frame = (uint32_t) pa_frame_size (&spec);
        const int period = graphPeriod(), request = onPipeWire ? blockSize - period / 2 : blockSize;
        askedPlaybackTarget = onPipeWire ? 2 * period + 2 * request : 2 * blockSize;
        attr.tlength = (uint32_t) askedPlaybackTarget * frame;
        attr.minreq = (uint32_t) request * frame;
        attr.prebuf = 0;
        pa_stream_set_write_callback (s, playbackWanted, this);
        pa_stream_set_underflow_callback (s, playbackUnderflow, this);
        result = pa_stream_connect_playback (s, deviceName, &attr, flags, nullptr, nullptr);
    }
    if (result < 0)
    {
        error = pa_strerror (pa_context_errno (context));
        pa_stream_unref (s);
        return nullptr;
    }
    return s;
}

int SoundServerDevice::graphPeriod() const noexcept
{
    // Half a block from 256 frames on: PipeWire's graph then passes a block in two periods.
    return onPipeWire && blockSize >= 256 ? blockSize / 2 : blockSize;
}

void SoundServerDevice::close()
{
    stop();
    opened = false;
    if (thread != nullptr)
    {
        thread->signalThreadShouldExit();
        if (clockMade)
            ::sem_post (&clock);
        // Never by force (a killed thread aborts the program); every wait in the loop is bounded.
        thread->stopThread (-1);
        thread.reset();
    }
    if (loop != nullptr)
    {
        pa_threaded_mainloop_lock (loop);
        for (auto** s : { &capture, &playback })
            if (*s != nullptr)
                forget (*s);
        if (wakeEvent != nullptr)
        {
            pa_threaded_mainloop_get_api (loop)->io_free (wakeEvent);
            wakeEvent = nullptr;
        }
        if (context != nullptr)
        {
            pa_context_set_state_callback (context, nullptr, nullptr);
            pa_context_disconnect (context);
            pa_context_unref (context);
            context = nullptr;
        }
        pa_threaded_mainloop_unlock (loop);
        pa_threaded_mainloop_stop (loop);
        pa_threaded_mainloop_free (loop);
        loop = nullptr;
    }
    if (wakeFd >= 0)
        ::close (wakeFd);
    wakeFd = -1;
    if (clockMade)
        ::sem_destroy (&clock);
    clockMade = false;
}

void SoundServerDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    if (! opened || newCallback == nullptr || newCallback == callback.load())
        return;
    stop();
    newCallback->audioDeviceAboutToStart (this);
    callback.store (newCallback);
}

void SoundServerDevice::stop()
{
    auto* old = callback.exchange (nullptr);
    // The audio thread marks itself inside before it reads the callback, so once it is seen
    // outside here it cannot call the old one any more.
    while (inCallback.load())
        std::this_thread::yield();
    if (old != nullptr)
        old->audioDeviceStopped();
}

int SoundServerDevice::getOutputLatencyInSamples()
{
    const int measured = playbackLatency.load();
    return (measured >= 0 ? measured : 2 * blockSize) + blockSize;
}

int SoundServerDevice::getInputLatencyInSamples()
{
    const int measured = captureLatency.load();
    return (measured >= 0 ? measured : blockSize) + blockSize;
}

SoundServerDevice::StreamFigures SoundServerDevice::playbackFigures()
{
    return figuresOf (false, toPlayback, askedPlaybackTarget, -1);
}

SoundServerDevice::StreamFigures SoundServerDevice::captureFigures()
{
    return figuresOf (true, fromCapture, -1, askedCaptureFragment);
}

SoundServerDevice::StreamFigures SoundServerDevice::figuresOf (bool forCapture, const SoundServerRing& ring,
                                                               int askedTarget, int askedFragment)
{
    StreamFigures f;
    if (loop == nullptr)
        return f;
    f.askedTarget = askedTarget;
    f.askedFragment = askedFragment;
    pa_threaded_mainloop_lock (loop);
    // Read under the lock, as the loop thread uses them.
    auto* s = forCapture ? capture : playback;
    if (s != nullptr && pa_stream_get_state (s) == PA_STREAM_READY)
        if (const auto* attr = pa_stream_get_buffer_attr (s))
        {
            const auto frame = (uint32_t) (sizeof (float) * (size_t) ring.numChannels());
            auto frames = [frame] (uint32_t bytes) { return bytes == (uint32_t) -1 ? -1 : (int) (bytes / frame); };
            if (s == playback)
            {
                f.target = frames (attr->tlength);
                f.prebuf = frames (attr->prebuf);
                f.minreq = frames (attr->minreq);
            }
            else
            {
                f.fragment = frames (attr->fragsize);
            }
        }
    if (s != nullptr)
    {
        auto& d = forCapture ? captureDeliveries : playbackRequests;
        f.slowestMs = d.slowestMs;
        f.lateDeliveries = d.late;
        d.slowestMs = 0;
    }
    pa_threaded_mainloop_unlock (loop);
    f.serverLatency = (forCapture ? captureLatency : playbackLatency).load();
    f.ring = ring.readable();
    if (forCapture)
        f.cushion = shownCushion.load (std::memory_order_relaxed);
    else if (makeAhead)
        f.ahead = aheadLimit;
    return f;
}

void SoundServerDevice::markLost()
{
    lost = true;
    if (clockMade)
        ::sem_post (&clock);
}

//==============================================================================
// libpulse's loop thread

void SoundServerDevice::contextState (pa_context* c, void* user)
{
    if (! PA_CONTEXT_IS_GOOD (pa_context_get_state (c)))
        static_cast<SoundServerDevice*> (user)->markLost();
}

void SoundServerDevice::streamState (pa_stream* s, void* user)
{
    if (! PA_STREAM_IS_GOOD (pa_stream_get_state (s)))
        static_cast<SoundServerDevice*> (user)->markLost();
}

void SoundServerDevice::Deliveries::arrived (double lateAfterMs) noexcept
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (lastMs > 0)
    {
        slowestMs = juce::jmax (slowestMs, now - lastMs);
        late += now - lastMs > lateAfterMs ? 1 : 0;
    }
    lastMs = now;
}

void SoundServerDevice::playbackWanted (pa_stream*, size_t, void* user)
{
    auto& d = *static_cast<SoundServerDevice*> (user);
    // With a block written ahead the server asks every second block (every third with two).
    d.playbackRequests.arrived ((2.0 * d.blockSize + (d.makeAhead ? d.aheadLimit : 0)) * 1000.0 / d.rate);
    d.feedPlayback();
}

void SoundServerDevice::captureReady (pa_stream*, size_t, void* user)
{
    static_cast<SoundServerDevice*> (user)->takeCapture();
}

void SoundServerDevice::latencyChanged (pa_stream* s, void* user)
{
    static_cast<SoundServerDevice*> (user)->updateLatency (s);
}

void SoundServerDevice::playbackUnderflow (pa_stream*, void* user)
{
    static_cast<SoundServerDevice*> (user)->underflows.fetch_add (1);
}


void SoundServerDevice::streamMoved (pa_stream*, void* user)
{
    static_cast<SoundServerDevice*> (user)->drainRequested.store (true);
}

void SoundServerDevice::forget (pa_stream*& s)
{
    pa_stream_set_state_callback (s, nullptr, nullptr);
    pa_stream_set_read_callback (s, nullptr, nullptr);
    pa_stream_set_write_callback (s, nullptr, nullptr);
    pa_stream_set_latency_update_callback (s, nullptr, nullptr);
    pa_stream_set_moved_callback (s, nullptr, nullptr);
    pa_stream_set_underflow_callback (s, nullptr, nullptr);
    pa_stream_disconnect (s);
    pa_stream_unref (s);
    s = nullptr;
}

void SoundServerDevice::wakeRequested (pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* user)
{
    uint64_t count = 0;
    [[maybe_unused]] auto n = ::read (fd, &count, sizeof (count));
    static_cast<SoundServerDevice*> (user)->feedPlayback();
}

void SoundServerDevice::updateLatency (pa_stream* s)
{
    pa_usec_t usec = 0;
    int negative = 0;
    if (pa_stream_get_latency (s, &usec, &negative) != 0)
        return;
    const int frames = negative != 0 ? 0 : (int) ((double) usec * rate / 1.0e6);
    (s == playback ? playbackLatency : captureLatency).store (frames);
}

void SoundServerDevice::feedPlayback()
{
    if (playback == nullptr || pa_stream_get_state (playback) != PA_STREAM_READY)
        return;
    const size_t frameBytes = sizeof (float) * (size_t) streamOutChannels;
    const size_t writable = pa_stream_writable_size (playback);
    if (writable == (size_t) -1)
        return;
    int asked = (int) (writable / frameBytes);
    int want = asked, target = std::numeric_limits<int>::max();
    if (const auto* attr = pa_stream_get_buffer_attr (playback); attr != nullptr && attr->tlength != (uint32_t) -1)
        target = (int) (attr->tlength / frameBytes);
    // After an underflow (no prebuffering) PipeWire's front played on and asks for all it played
    // meanwhile: that hole is written as silence at once rather than made block by block, which
    // spent the input as fast as the audio thread could run, left blocks without it and a period
    // more standing in the server. The rings then drain to their target, as at the start.
    // PulseAudio plays data written after an underflow from where it ran dry (as far as its sink
    // can rewind), so there silence written for the hole stood as delay.
    if (onPipeWire && asked > target + blockSize && fillHole (asked - target, frameBytes))
    {
        asked = (int) (pa_stream_writable_size (playback) / frameBytes);
        want = asked;
        drainRequested.store (true);
    }
    want = juce::jmin (want, target);
    // A block made ahead goes to the server at once, up to the ahead limit beyond what it asked
    // for: there it covers a request that comes late, where in the ring it would only wait. libpulse
    // shows nothing asked while we are ahead, so the count starts again once the server asks.
    int ahead = asked > 0 ? 0 : aheadFrames.load (std::memory_order_relaxed);
    const int allowed = makeAhead && writeAhead.load (std::memory_order_relaxed) ? aheadLimit : 0;
    int n = juce::jmin (want + juce::jmax (0, allowed - ahead), toPlayback.readable());
    if (n > 0)
    {
        void* data = nullptr;
        size_t bytes = (size_t) n * frameBytes;
        if (pa_stream_begin_write (playback, &data, &bytes) == 0 && data != nullptr)
        {
            n = juce::jmin (n, (int) (bytes / frameBytes));
            n = toPlayback.read (static_cast<float*> (data), n);
            pa_stream_write (playback, data, (size_t) n * frameBytes, nullptr, 0, PA_SEEK_RELATIVE);
            ahead += juce::jmax (0, n - asked);
        }
        else
        {
            n = 0;
        }
    }
    aheadFrames.store (ahead, std::memory_order_relaxed);
    // A block is made when a whole one is wanted, or when the server would otherwise hold less
    // than a block: a target the server rounded up past whole blocks would else keep most of a
    // block standing in the ring.
    const int waiting = toPlayback.readable();
    const int stillWanted = want - n - waiting;
    const int held = target - want + waiting;
    if (asked > 0)
        heldAtRequest.store (held, std::memory_order_relaxed);
    const bool due = stillWanted >= blockSize || (stillWanted > 0 && held < blockSize);
    // Whole blocks: a remainder of a few frames left after a block must not make another one,
    // which would then stand in the ring as delay.
    blocksDue.store (due ? juce::jmax (1, stillWanted / blockSize) : 0);
    if (due || canMakeAhead())
        ::sem_post (&clock);
}

bool SoundServerDevice::fillHole (int frames, size_t frameBytes)
{
    bool wrote = false;
    while (frames > 0)
    {
        void* data = nullptr;
        size_t bytes = (size_t) frames * frameBytes;
        if (pa_stream_begin_write (playback, &data, &bytes) != 0 || data == nullptr || bytes < frameBytes)
            break;
        const int n = juce::jmin (frames, (int) (bytes / frameBytes));
        std::memset (data, 0, (size_t) n * frameBytes);
        if (pa_stream_write (playback, data, (size_t) n * frameBytes, nullptr, 0, PA_SEEK_RELATIVE) != 0)
            break;
        frames -= n;
        wrote = true;
    }
    return wrote;
}

void SoundServerDevice::takeCapture()
{
    if (capture == nullptr)
        return;
    const size_t frameBytes = sizeof (float) * (size_t) streamInChannels;
    captureDeliveries.arrived (2000.0 * blockSize / rate);
    int delivered = 0;
    for (;;)
    {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek (capture, &data, &bytes) != 0 || bytes == 0)
            break;
        const int frames = (int) (bytes / frameBytes);
        delivered += frames;
        const int stored = fromCapture.write (static_cast<const float*> (data), frames); // a hole is silence
        if (stored < frames)
        {
            dropped += frames - stored;
            skips.fetch_add (1);
        }
        pa_stream_drop (capture);
    }
    if (delivered > largestDelivery.load (std::memory_order_relaxed))
        largestDelivery.store (delivered, std::memory_order_relaxed);
    if ((playback == nullptr || awaitingInput.load() || canMakeAhead()) && fromCapture.readable() >= blockSize)
        ::sem_post (&clock);
}

//==============================================================================
// The audio thread

void SoundServerDevice::runAudio (AudioThread& self)
{
    const double periodMs = 1000.0 * blockSize / rate;
    const long waitNs = (long) (juce::jlimit (4.0, 100.0, 2.0 * periodMs) * 1.0e6);
    while (! self.threadShouldExit())
    {
        const bool due = ! lost.load()
                         && (playback != nullptr ? (blocksDue.load() > 0 || canMakeAhead()) && toPlayback.writable() >= blockSize
                                                 : fromCapture.readable() >= blockSize);
        if (! due)
        {
            timespec until {};
            ::clock_gettime (CLOCK_REALTIME, &until);
            until.tv_nsec += waitNs;
            until.tv_sec += until.tv_nsec / 1000000000L;
            until.tv_nsec %= 1000000000L;
            ::sem_timedwait (&clock, &until);
            continue;
        }
        if (capture != nullptr && playback != nullptr && fromCapture.readable() < blockSize)
            waitForInput();
        renderBlock();
    }
}

// Playback asked for a block while its input is still on the way: waits for it, as long as what
// the server still holds covers the wait and a quarter block more for making and writing the
// block (at least half a block). PulseAudio's capture of a null sink's monitor came 2-3 ms after
// the request at 256 frames, a little past half a block now and then: each time the block was made
// short, and the input that came a moment later stood as delay.
void SoundServerDevice::waitForInput()
{
    const int held = onPipeWire ? 0 : heldAtRequest.load (std::memory_order_relaxed) - blockSize / 4;
    const long allowedNs = (long) (1.0e9 * juce::jlimit (blockSize / 2, 2 * blockSize, held) / rate);
    timespec until {};
    ::clock_gettime (CLOCK_MONOTONIC, &until);
    until.tv_nsec += allowedNs;
    until.tv_sec += until.tv_nsec / 1000000000L;
    until.tv_nsec %= 1000000000L;
    awaitingInput.store (true);
    while (fromCapture.readable() < blockSize && ! lost.load())
        if (::sem_clockwait (&clock, CLOCK_MONOTONIC, &until) != 0 && errno == ETIMEDOUT)
            break;
    awaitingInput.store (false);
}

void SoundServerDevice::renderBlock()
{
    const int numIn = inputMap.size(), numOut = outputMap.size();
    if (capture != nullptr)
    {
        // Input never queues: what stayed waiting beyond one block through a whole window (a quarter
        // of a second) is a standing queue left by a stall, a hiccup or clock drift, not the server's
        // jitter; once it is more than the cushion (half a block, more while blocks come up short)
        // the oldest of it goes, so the round trip returns to its target. Input that comes in bursts is kept for the blocks that follow: dropping it
        // on arrival left the next blocks short, losing the audio twice.
        int waiting = fromCapture.readable();
        // At the start and after a move to another device the input that piled up meanwhile goes
        // at once, as a stall's does a window later: the first windows are two blocks long.
        // The cushion that the old device's timing needed goes with it.
        if (drainRequested.exchange (false))
        {
            cushion = leastCushion();
            gapInWindow = false;
            windowsWithoutGap = 0;
            quickWindows = startWindows;
            lowestWaiting = std::numeric_limits<int>::max();
            windowBlocks = 0;
            writeAhead.store (false);
        }
        // A block made ahead still counts as waiting input here: it is what stands beyond the next
        // block, only further along.
        lowestWaiting = juce::jmin (lowestWaiting, waiting + (makeAhead ? pendingOutput() : 0));
        if (++windowBlocks >= (quickWindows > 0 ? 2 : blocksPerWindow))
        {
            // Input that came late for a block is kept: what then stands is the cushion the
            // server's timing needs, and it stays (up to two blocks) until no block has come up
            // short for a while.
            const int standing = lowestWaiting - blockSize;
            if (gapInWindow)
            {
                // A window with a short block found nothing standing at its lowest: the cushion
                // grows by a step each time, up to two blocks, as the input that came late then stands.
                cushion = juce::jlimit (leastCushion(), 2 * blockSize,
                                        juce::jmax (cushion + blockSize / 4, standing + blockSize / 4));
                windowsWithoutGap = 0;
            }
            else if (++windowsWithoutGap >= cushionKeptWindows && cushion > leastCushion())
            {
                cushion = juce::jmax (leastCushion(), cushion - blockSize / 4);
                windowsWithoutGap = 0;
            }
            // Capture that comes in pieces that do not line up with the block (PulseAudio sends what
            // its source made, 120 frames at a time against blocks of 128) needs a piece of it kept
            // standing: dropped to nothing, the next blocks each come up a few frames short until it
            // has piled up again.
            // A window of two blocks (at the start, after a stall or a move) sees the pieces at one
            // phase only, where a longer one finds their lowest: one piece more is kept there.
            const int piece = juce::jmin (blockSize, largestDelivery.exchange (0));
            const bool misaligned = piece > 0 && blockSize % piece != 0;
            const int keep = misaligned ? piece * (quickWindows > 0 ? 2 : 1) : 0;
            if (standing > juce::jmax (cushion, keep) && ! gapInWindow)
            {
                const int skipped = fromCapture.skip (juce::jmin (standing - keep, waiting - blockSize));
                dropped += skipped;
                if (skipped > 0)
                    skips.fetch_add (1);
                waiting -= skipped;
            }
            gapInWindow = false;
            shownCushion.store (cushion, std::memory_order_relaxed);
            lowestWaiting = std::numeric_limits<int>::max();
            windowBlocks = 0;
            if (quickWindows > 0 && inputFlowing)
                --quickWindows;
            writeAhead.store (quickWindows == 0);
        }
        const int got = fromCapture.read (interleaved.data(), juce::jmin (waiting, blockSize));
        // A block short of input is a dropout once input is flowing; before, the stream is starting.
        if (got == blockSize)
            inputFlowing = true;
        else if (inputFlowing && playback != nullptr)
        {
            gaps.fetch_add (1);
            missingInputFrames().fetch_add (blockSize - got, std::memory_order_relaxed);
            gapInWindow = true;
        }
        for (int c = 0; c < numIn; ++c)
        {
            auto* dest = inputBuffer.getWritePointer (c);
            const int source = inputMap.getUnchecked (c);
            for (int i = 0; i < got; ++i)
                dest[i] = interleaved[(size_t) (i * streamInChannels + source)];
            for (int i = got; i < blockSize; ++i)
                dest[i] = 0.0f;
        }
    }

    inCallback.store (true);
    if (auto* cb = callback.load())
    {
        cb->audioDeviceIOCallbackWithContext (inputBuffer.getArrayOfReadPointers(), numIn,
                                              outputBuffer.getArrayOfWritePointers(), numOut, blockSize, {});
    }
    else
    {
        outputBuffer.clear();
    }
    inCallback.store (false);

    if (playback != nullptr)
    {
        std::fill (interleaved.begin(), interleaved.begin() + (ptrdiff_t) (blockSize * streamOutChannels), 0.0f);
        for (int c = 0; c < numOut; ++c)
        {
            const auto* src = outputBuffer.getReadPointer (c);
            const int dest = outputMap.getUnchecked (c);
            for (int i = 0; i < blockSize; ++i)
                interleaved[(size_t) (i * streamOutChannels + dest)] = src[i];
        }
        toPlayback.write (interleaved.data(), blockSize);
        if (blocksDue.load() > 0)
            blocksDue.fetch_sub (1);
        const uint64_t one = 1;
        [[maybe_unused]] auto n = ::write (wakeFd, &one, sizeof (one));
    }
}
} // namespace mirel::platform
