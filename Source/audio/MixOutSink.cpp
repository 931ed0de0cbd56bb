/*
 * Opens a named playback device on a dedicated thread and keeps it fed from the Mix Out ring until
 * it is stopped or the stream fails. The creating thread blocks in start() until the render thread
 * reports success or failure through one event, with startOk telling the two apart. Rate, latency
 * and running state are published as atomics, so the getters take no lock. The render loop fills
 * two scratch channels through the ring reader, interleaves them for the device and writes them
 * out.
 */
#include "audio/MixOutSink.h"
#include "MixOutRing.h"
#include "audio/MixOutReader.h"
#include "platform/RealtimeThread.h"
#include "platform/SystemAudioPlayback.h"
#include "I18n.h"

#include <atomic>
#include <vector>

namespace
{
using Playback = mirel::platform::SystemAudioPlayback;

// Plays the ring into one playback device of the sound server, from its own real-time thread: the
// server keeps only bufferMs queued, which a late wake-up of an ordinary thread lets run dry.
class PulseMixOutSink final : public MixOutSink, private juce::Thread
{
public:
    static constexpr int maxFrames = 8192;
    static constexpr double bufferMs = 20.0;
    static constexpr int startWaitMs = 3000;
    static constexpr double latencySettleMs = 100.0;

    PulseMixOutSink (const juce::String& name, MixOutRing& r)
        : juce::Thread ("Mirel Mix Out"), deviceName (name.trim()), ring (r),
          scratchLeft ((size_t) maxFrames, 0.0f), scratchRight ((size_t) maxFrames, 0.0f)
    {
    }

    // The join has to finish before the members go, since run() uses the ring, the reader and the
    // buffers until it returns.
    ~PulseMixOutSink() override
    {
        signalThreadShouldExit();
        // Never by force (a killed thread aborts the program); every wait in the loop is bounded.
        stopThread (-1);
    }

    bool start (juce::String& error)
    {
        // Has to come before the thread starts, as the reader has no locking and belongs to that
        // thread from then on.
        reader.reset (ring);
        startThread (juce::Thread::Priority::highest);
        // The event is signalled on failure as well, so startOk decides. After a timeout, failure
        // may still be none, which gives the general message below.
        if (started.wait (startWaitMs) && startOk.load())
            return true;

        switch (failure.load())
        {
            case Playback::Failure::deviceNotFound:
                error = TRANS ("Device not found: %name%").replace ("%name%", deviceName);
                break;
            case Playback::Failure::streamRefused:
                error = TRANS ("Could not start %name%").replace ("%name%", deviceName);
                break;
            default:
                error = TRANS ("Could not open %name%").replace ("%name%", deviceName);
                break;
        }
        return false;
    }

    juce::String getDeviceName() const override { return deviceName; }
    double getSampleRate() const override { return sampleRate.load(); }
    bool isRunning() const override { return running.load(); }
    double getLatencyMs() const override { return latencyMs.load(); }

private:
    void run() override
    {
        mirel::platform::becomeRealtime();
        Playback out;
        juce::String why;
        auto failed = Playback::Failure::none;
        // Below the start wait, so that a slow server is reported as such and not as a timeout.
        if (! out.open (deviceName, bufferMs, why, &failed, startWaitMs - 500))
        {
            // A failed open that names no reason counts as refused, so start() doesn't report it
            // with the general text.
            failure.store (failed == Playback::Failure::none ? Playback::Failure::streamRefused : failed);
            started.signal();
            return;
        }
        const int channels = juce::jmax (1, out.getNumChannels());
        const double rate = out.getSampleRate();
        // Sized once for the largest block, for example 16384 floats in stereo, so the loop below
        // never has to grow it.
        interleaved.assign ((size_t) (maxFrames * channels), 0.0f);
        sampleRate.store (rate);
        latencyMs.store (out.getLatencyMs());
        running.store (true);

        // Start-up ends once the stream has played a little and its latency can be measured.
        const double openedAt = juce::Time::getMillisecondCounterHiRes();
        double latencySum = 0.0;
        int latencyCount = 0;
        auto finishStart = [&]
        {
            if (latencyCount > 0)
                latencyMs.store (latencySum / latencyCount);
            startOk.store (true);
            started.signal();
        };

        while (! threadShouldExit())
        {
            // Nothing is measured for the first 100 ms; after that, each pass takes a reading
            // until four are valid or 400 ms have gone by. Without a valid reading, the latency
            // reported at opening stays.
            if (! startOk.load() && juce::Time::getMillisecondCounterHiRes() - openedAt > latencySettleMs)
            {
                const double ms = out.measureLatencyMs();
                if (ms >= 0.0)
                {
                    latencySum += ms;
                    ++latencyCount;
                }
                if (latencyCount >= 4 || juce::Time::getMillisecondCounterHiRes() - openedAt > 4 * latencySettleMs)
                    finishStart();
            }
            // The 200 ms limit lets the loop notice an exit request even if the device takes no
            // data. Running into it is no error unless the stream says that it has failed.
            if (! out.waitForSpace (200))
            {
                if (out.hasFailed())
                    break;
                continue;
            }
            const int writable = out.getWritableFrames();
            if (writable < 0)
                break;
            const int n = juce::jmin (writable, maxFrames);
            if (n < 1)
                continue;
            readMixOutRing (ring, reader, scratchLeft.data(), scratchRight.data(), n, rate);
            interleave (n, channels);
            if (! out.write (interleaved.data(), n))
                break;
        }
        running.store (false);
        // The loop ended before start-up was complete: signalling here spares start() the rest of
        // its wait.
        if (! startOk.load())
        {
            failure.store (Playback::Failure::streamRefused);
            started.signal();
        }
    }

    // Left and right to the first two channels (their average to a mono device), silence above.
    void interleave (int n, int channels) noexcept
    {
        float* o = interleaved.data();
        for (int i = 0; i < n; ++i)
        {
            // Each channel is limited before the mono average, so 1.4 on the left and 0 on the
            // right gives 0.5, not 0.7.
            const float l = juce::jlimit (-1.0f, 1.0f, scratchLeft[(size_t) i]);
            const float r = juce::jlimit (-1.0f, 1.0f, scratchRight[(size_t) i]);
            if (channels == 1)
            {
                *o++ = 0.5f * (l + r);
                continue;
            }
            *o++ = l;
            *o++ = r;
            for (int c = 2; c < channels; ++c)
                *o++ = 0.0f;
        }
    }

    const juce::String deviceName;
    // Held by reference, so the ring must outlive the sink.
    MixOutRing& ring;
    MixOutReader reader; // render thread only, after start
    juce::WaitableEvent started;
    std::atomic<bool> startOk { false }, running { false };
    std::atomic<Playback::Failure> failure { Playback::Failure::none };
    std::atomic<double> sampleRate { 48000.0 }, latencyMs { -1.0 };
    std::vector<float> scratchLeft, scratchRight, interleaved;
};
} // namespace

std::unique_ptr<MixOutSink> MixOutSink::create (const juce::String& deviceName, MixOutRing& ring, juce::String& error)
{
    auto sink = std::make_unique<PulseMixOutSink> (deviceName, ring);
    // Returning null also destroys the sink, and its destructor joins the thread that may still be
    // opening the device.
    if (! sink->start (error))
        return nullptr;
    return sink;
}

juce::StringArray listMixOutDevices()
{
    juce::StringArray names;
    for (auto& d : mirel::platform::listPlaybackDevices())
        if (d.name.trim().isNotEmpty())
            names.add (d.name.trim());
    return names;
}
