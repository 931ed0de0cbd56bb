#pragma once

#include "camera/LatencyProbe.h"
#include "camera/linux/FrameChannel.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace mirel::platform
{
class JobQueue;
}

namespace mrcam::lx
{
// The report of a set of delays in milliseconds: count, average, p95 (the sample at
// min (trunc (count × 0.95), count − 1) in ascending order) and maximum; zeros without samples.
LatencyProbeReport summariseLatency (std::vector<double> samples, std::int32_t failedReads, std::int32_t skippedFrames);

// Reads the frame channel as a live app's reader would and measures each frame's delay from its
// time stamp to a complete copy. It never writes to the channel.
class LatencyProbeLinux : public LatencyProbe
{
public:
    // What the reader loop shares with the probe (the job holds it too).
    struct State
    {
        static constexpr std::size_t maxSamples = 100000;

        std::atomic<bool> stopRequested { false };
        std::atomic<int> connectAttempts { 0 };
        std::mutex lock; // the three below
        std::vector<double> samples;
        std::int32_t failedReads = 0;
        std::int32_t skippedFrames = 0;
        // Runs between the copy and its stamp re-check (tests make torn copies with it).
        std::function<void()> afterCopy;

        // One turn of the loop on an open reader: waits up to waitMs for a frame newer than last,
        // takes it, copies it and counts it. last is the newest sequence seen.
        void readStep (FrameChannelReader& reader, std::int64_t& last, int waitMs);
        // Sleeps up to ms unless a stop is asked for.
        void pause (int ms);
        void requestStop();

    private:
        std::vector<std::uint8_t> buffer;
        std::mutex sleepLock;
        std::condition_variable wake;
    };

    LatencyProbeLinux();
    ~LatencyProbeLinux() override;

    juce::String start() override;
    void stop() override;
    void markFrame (const FrameRef&, std::int32_t) override {}
    LatencyProbeReport takeReport() override;

    State& readingState() { return *state; }

private:
    std::shared_ptr<State> state;
    std::unique_ptr<mirel::platform::JobQueue> queue;
    std::mutex runLock;

    JUCE_DECLARE_NON_COPYABLE (LatencyProbeLinux)
};
} // namespace mrcam::lx
