/*
 * Measures how long published frames take to reach a reader. start() posts a loop to a job thread,
 * which opens the frame channel, retries while it is absent, and runs readStep() for one frame at
 * a time. The loop and the probe share a State through a shared pointer; its lock guards the
 * samples and the two counts, which takeReport() takes and clears, also while the loop runs.
 * stop() wakes the loop and shuts the queue down.
 */
#include "camera/linux/LatencyProbeLinux.h"

#include "platform/JobQueue.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <numeric>
#include <system_error>

namespace mrcam::lx
{
LatencyProbeReport summariseLatency (std::vector<double> samples, std::int32_t failedReads, std::int32_t skippedFrames)
{
    LatencyProbeReport report;
    report.frames = std::int32_t (samples.size());
    report.failedReads = failedReads;
    report.skippedFrames = skippedFrames;
    if (samples.empty())
        return report;
    std::sort (samples.begin(), samples.end());
    const auto count = samples.size();
    report.averageMs = std::accumulate (samples.begin(), samples.end(), 0.0) / double (count);
    // With 50 samples the index is trunc (47.5) = 47, the 48th smallest; a single sample gives
    // index 0.
    report.p95Ms = samples[std::min (std::size_t (double (count) * 0.95), count - 1)];
    report.maxMs = samples.back();
    return report;
}

void LatencyProbeLinux::State::readStep (FrameChannelReader& reader, std::int64_t& last, int waitMs)
{
    // A reinitialised channel starts its numbering again.
    if (reader.latestSeq() < last)
        last = reader.latestSeq();
    if (reader.latestSeq() <= last && ! reader.waitNewer (last, waitMs))
        return;

    FrameChannelView view;
    if (! reader.peekNewest (view) || view.seq <= last)
    {
        // The newest frame could not be taken. It counts as one failed read, and last moves past
        // it so that the next turn does not count it again.
        const auto latest = reader.latestSeq();
        if (latest <= last)
            return;
        std::lock_guard<std::mutex> hold (lock);
        ++failedReads;
        last = latest;
        return;
    }
    const auto bytes = view.byteCount();
    // The buffer only grows, so frames of a steady size cause no allocation after the first.
    if (buffer.size() < bytes)
        buffer.resize (bytes);
    std::memcpy (buffer.data(), view.luma, bytes);
    if (afterCopy)
        afterCopy();
    // The writer may have reused the slot during the copy, so the stamp is checked after it; a
    // torn copy gives no delay sample.
    const bool whole = reader.stillStamped (view);
    const double delayMs = double (frameChannelNow() - view.frameQpc) / double (frameChannelClockFrequency) * 1000.0;

    std::lock_guard<std::mutex> hold (lock);
    if (! whole)
        ++failedReads;
    else if (samples.size() < maxSamples)
        samples.push_back (delayMs);
    // With last at 10 and a frame numbered 13, frames 11 and 12 were missed and 2 is added. A last
    // of 0 means there is no earlier frame to count from.
    if (last > 0 && view.seq > last + 1)
        skippedFrames += std::int32_t (view.seq - last - 1);
    last = view.seq;
}

void LatencyProbeLinux::State::pause (int ms)
{
    std::unique_lock<std::mutex> hold (sleepLock);
    wake.wait_for (hold, std::chrono::milliseconds (ms), [this] { return stopRequested.load(); });
}

void LatencyProbeLinux::State::requestStop()
{
    {
        // The flag changes under the lock pause() waits with; otherwise the wake could fall
        // between its test and its sleep and be lost.
        std::lock_guard<std::mutex> hold (sleepLock);
        stopRequested = true;
    }
    wake.notify_all();
}

LatencyProbeLinux::LatencyProbeLinux() : state (std::make_shared<State>()) {}

LatencyProbeLinux::~LatencyProbeLinux() { stop(); }

juce::String LatencyProbeLinux::start()
{
    std::lock_guard<std::mutex> hold (runLock);
    // A second start while running changes nothing and reports success, which is the empty string.
    if (queue != nullptr)
        return {};
    state->stopRequested = false;
    try
    {
        queue = std::make_unique<mirel::platform::JobQueue> ("Camera probe");
    }
    catch (const std::system_error&)
    {
        return "could not start the probe thread";
    }
    // The job holds its own reference to the state, so the state stays valid for as long as the
    // loop uses it.
    queue->post ([shared = state] (mirel::platform::JobQueue::Control& control) {
        FrameChannelReader reader;
        std::int64_t last = 0;
        while (! shared->stopRequested && ! control.cancelled)
        {
            if (! reader.isOpen())
            {
                ++shared->connectAttempts;
                if (! reader.open())
                {
                    shared->pause (250);
                    continue;
                }
                // Frames published before the probe came are not measured.
                last = reader.latestSeq();
            }
            shared->readStep (reader, last, 100);
        }
    });
    return {};
}

void LatencyProbeLinux::stop()
{
    std::lock_guard<std::mutex> hold (runLock);
    if (queue == nullptr)
        return;
    state->requestStop();
    queue->shutdown (5000);
    queue.reset();
}

LatencyProbeReport LatencyProbeLinux::takeReport()
{
    std::vector<double> taken;
    std::int32_t failed = 0, skipped = 0;
    {
        // The lock is held just for the swap; sorting happens afterwards and does not hold up the
        // reader loop.
        std::lock_guard<std::mutex> hold (state->lock);
        taken.swap (state->samples);
        failed = std::exchange (state->failedReads, 0);
        skipped = std::exchange (state->skippedFrames, 0);
    }
    return summariseLatency (std::move (taken), failed, skipped);
}
} // namespace mrcam::lx
