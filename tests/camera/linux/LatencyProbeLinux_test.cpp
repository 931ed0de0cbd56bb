/*
 * Checks a latency probe against a frame channel that lives in a temporary runtime folder. One
 * test starts the probe before there is a writer and polls it until frames arrive. The counting
 * tests never start it: they publish frames and call readStep themselves, so each read falls at a
 * known point. Counts gather in the probe until takeReport hands them out and clears them, which
 * is why reports are taken between steps. The statistics are checked separately through
 * summariseLatency.
 */
#include "camera/linux/LatencyProbeLinux.h"
#include "ScopedEnvironmentVariable.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

using namespace mrcam::lx;

namespace
{
class LatencyProbeLinuxTest : public ::testing::Test
{
protected:
    // Must stay above runtimeVariable: members are built in order of declaration, and the variable
    // takes its value from this folder's path.
    mireltest::ScopedTempFolder runtime { "mirel-latency-probe" };
    mireltest::ScopedEnvironmentVariable runtimeVariable { "XDG_RUNTIME_DIR", runtime.folder.getFullPathName() };

    // Passed as both planes of every frame, so publish must not be given a size above 640 by 360.
    std::vector<std::uint8_t> plane = std::vector<std::uint8_t> (640 * 360, 16);
    bool publish (FrameChannelWriter& writer, int width = 640, int height = 360)
    {
        return writer.publish (plane.data(), width, plane.data(), width, width, height);
    }

    // Calls done before it looks at the clock, so the condition is tried at least once. It may run
    // many times, and callers rely on that to publish frames inside it.
    template <typename Done>
    static bool waitUntil (Done&& done, int timeoutMs = 10000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
        while (! done())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        return true;
    }
};
} // namespace

TEST_F (LatencyProbeLinuxTest, StartedBeforeAnyWriterItRetriesEveryQuarterSecondThenMeasures)
{
    LatencyProbeLinux probe;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ (probe.start(), "");
    EXPECT_EQ (probe.start(), ""); // already running
    ASSERT_TRUE (waitUntil ([&] { return probe.readingState().connectAttempts >= 3; }));
    const auto elapsedMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count();
    // With tries at 0, 250 and 500 ms the third comes after about 500 ms; 490 leaves room for
    // timer rounding. The upper bound catches a busy loop: 500 ms allows 500 / 250 + 2 = 4 tries.
    EXPECT_GE (elapsedMs, 490.0);
    EXPECT_LE (probe.readingState().connectAttempts.load(), int (elapsedMs / 250.0) + 2);

    const auto empty = probe.takeReport();
    EXPECT_EQ (empty.frames, 0);
    EXPECT_EQ (empty.failedReads, 0);
    EXPECT_EQ (empty.skippedFrames, 0);
    EXPECT_EQ (empty.averageMs, 0.0);
    EXPECT_EQ (empty.p95Ms, 0.0);
    EXPECT_EQ (empty.maxMs, 0.0);

    // Once a writer is there, frames are measured.
    FrameChannelWriter writer;
    ASSERT_TRUE (writer.open());
    int frames = 0;
    ASSERT_TRUE (waitUntil ([&] {
        publish (writer);
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
        // Each report holds only the frames since the one before, so the total has to be summed
        // here.
        frames += probe.takeReport().frames;
        return frames >= 5;
    }));
    probe.stop();
    EXPECT_TRUE (probe.readingState().stopRequested);
}

TEST_F (LatencyProbeLinuxTest, SkippedAndTornFramesAreCounted)
{
    FrameChannelWriter writer;
    ASSERT_TRUE (writer.open());
    FrameChannelReader reader;
    ASSERT_TRUE (reader.open());
    LatencyProbeLinux probe;
    auto& state = probe.readingState();
    std::int64_t last = reader.latestSeq();

    // Every frame read: none skipped.
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE (publish (writer));
        state.readStep (reader, last, 100);
    }
    auto report = probe.takeReport();
    EXPECT_EQ (report.frames, 4);
    EXPECT_EQ (report.skippedFrames, 0);
    EXPECT_EQ (report.failedReads, 0);
    EXPECT_GE (report.averageMs, 0.0);

    // Three frames between two reads: two never read.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (publish (writer));
    // The last frame read was 4 and the newest is 7, so 5 and 6 count as skipped: 7 - 4 - 1 = 2.
    state.readStep (reader, last, 100);
    report = probe.takeReport();
    EXPECT_EQ (report.frames, 1);
    EXPECT_EQ (report.skippedFrames, 2);
    EXPECT_EQ (last, 7);

    // The writer comes round to the slot during the copy: a failed read and no sample.
    ASSERT_TRUE (publish (writer));
    state.afterCopy = [&] {
        for (int i = 0; i < 3; ++i)
            publish (writer);
    };
    state.readStep (reader, last, 100);
    // The hook would otherwise publish again during a later read.
    state.afterCopy = nullptr;
    report = probe.takeReport();
    EXPECT_EQ (report.frames, 0);
    EXPECT_EQ (report.failedReads, 1);

    // Nothing new: the step waits its time and counts nothing.
    last = reader.latestSeq();
    state.readStep (reader, last, 20);
    report = probe.takeReport();
    EXPECT_EQ (report.frames + report.failedReads + report.skippedFrames, 0);
}

TEST_F (LatencyProbeLinuxTest, SamplesAreCappedBetweenReports)
{
    FrameChannelWriter writer;
    ASSERT_TRUE (writer.open());
    FrameChannelReader reader;
    ASSERT_TRUE (reader.open());
    LatencyProbeLinux probe;
    std::int64_t last = 0;
    for (int i = 0; i < 100010; ++i)
    {
        ASSERT_TRUE (publish (writer, 2, 2));
        probe.readingState().readStep (reader, last, 100);
    }
    // The ten samples beyond the cap are dropped, and the empty second report shows that taking
    // one clears the samples.
    EXPECT_EQ (probe.takeReport().frames, 100000);
    EXPECT_EQ (probe.takeReport().frames, 0);
}

TEST (LatencyProbeLinux, ReportsAverageP95AndMaximumOfTheSortedSamples)
{
    struct Case
    {
        int count;
        double p95, average;
    };
    // The samples are 1 to count, so the average is (count + 1) / 2. The p95 is the sorted sample
    // at index count * 95 / 100: index 19 of 20 holds 20, index 95 of 100 holds 96. No samples
    // gives zeros.
    const Case cases[] = { { 0, 0.0, 0.0 }, { 1, 1.0, 1.0 }, { 20, 20.0, 10.5 }, { 100, 96.0, 50.5 } };
    std::mt19937 random (7);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.count);
        std::vector<double> samples;
        for (int i = 1; i <= c.count; ++i)
            samples.push_back (double (i));
        std::shuffle (samples.begin(), samples.end(), random);
        const auto report = summariseLatency (samples, 3, 4);
        EXPECT_EQ (report.frames, c.count);
        EXPECT_EQ (report.failedReads, 3);
        EXPECT_EQ (report.skippedFrames, 4);
        EXPECT_DOUBLE_EQ (report.p95Ms, c.p95);
        EXPECT_DOUBLE_EQ (report.averageMs, c.average);
        EXPECT_DOUBLE_EQ (report.maxMs, double (c.count));
    }
}

TEST (LatencyProbeLinux, StopOnAProbeNeverStartedReturnsAtOnce)
{
    LatencyProbeLinux probe;
    const auto start = std::chrono::steady_clock::now();
    probe.stop();
    const double elapsedMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    EXPECT_LT (elapsedMs, 50.0);
    // A stop without a start leaves the flag alone, unlike the stop after a start above.
    EXPECT_FALSE (probe.readingState().stopRequested);
}
