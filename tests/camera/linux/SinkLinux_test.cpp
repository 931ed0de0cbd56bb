#include "CapturedLog.h"
#include "FrameReaderProcess.h"
#include "RendererTestSupport.h"
#include "ScopedEnvironmentVariable.h"
#include "TempFolder.h"
#include "WaitFor.h"
#include "camera/linux/CompositorLinux.h"
#include "camera/linux/FrameChannel.h"
#include "camera/linux/SinkLinux.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using mireltest::Bgr;
using mrcam::SinkLinux;

namespace
{
// A sink over a compositor on llvmpipe, its channel in a runtime folder of the test's own and its
// timers on a clock that moves only when the test moves it.
class SinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = gl.makeDevice();
        ASSERT_NE (device, nullptr);
        compositor = std::make_unique<mrcam::CompositorLinux> (device.get(), mireltest::stubOptions (false));
        ASSERT_TRUE (compositor->isReady());
        sink = std::make_unique<SinkLinux> (compositor.get(), true);
        sink->setClock ([this] { return now.load(); });
    }

    void TearDown() override { sink.reset(); }

    juce::File channelFile() const { return juce::File (mrcam::lx::frameChannelPath()); }
    void advanceMs (double ms) { now += (std::int64_t) (ms * 1.0e6); }

    static mrcam::FrameRef frame (int w = 64, int h = 36, Bgr colour = { 90, 40, 200 })
    {
        return mireltest::refOf (mireltest::bgraFrame (w, h, [colour] (int, int) { return colour; }));
    }

    mireltest::ScopedTempFolder runtime { "mirel-sink" };
    mireltest::ScopedEnvironmentVariable runtimeVariable { "XDG_RUNTIME_DIR", runtime.folder.getFullPathName() };
    mireltest::SoftwareGl gl;
    std::unique_ptr<mrcam::lx::GpuDevice> device;
    std::unique_ptr<mrcam::CompositorLinux> compositor;
    std::unique_ptr<SinkLinux> sink;
    std::atomic<std::int64_t> now { 1000000000 };
};
} // namespace

TEST_F (SinkTest, PublishesOpensLazilyAndCountsReopens)
{
    const mireltest::CapturedLog log;
    EXPECT_FALSE (sink->republishLast()) << "nothing published yet";
    EXPECT_FALSE (sink->isOpen());

    ASSERT_TRUE (sink->publish (frame()));
    EXPECT_TRUE (sink->isOpen());
    EXPECT_TRUE (channelFile().existsAsFile());
    auto stats = sink->takeStats();
    EXPECT_EQ (stats.framesPublished, 1);
    EXPECT_EQ (stats.framesFailed, 0);
    EXPECT_EQ (stats.reopens, 0);
    EXPECT_GE (stats.averagePublishMs, 0.0);
    EXPECT_EQ (sink->takeStats().averagePublishMs, -1.0) << "a period without frames";

    // The newest frame again: a new sequence, the same pixels.
    mrcam::lx::FrameChannelReader reader;
    ASSERT_TRUE (reader.open());
    std::vector<std::uint8_t> first, again;
    mrcam::lx::FrameChannelView view;
    ASSERT_TRUE (reader.copyNewest (first, view));
    EXPECT_EQ (view.seq, 1);
    ASSERT_TRUE (sink->republishLast());
    ASSERT_TRUE (reader.copyNewest (again, view));
    EXPECT_EQ (view.seq, 2);
    EXPECT_EQ (again, first);
    EXPECT_EQ (sink->takeStats().framesPublished, 1);

    sink->close();
    EXPECT_FALSE (sink->isOpen());
    EXPECT_EQ (sink->channelHeader(), nullptr);
    ASSERT_TRUE (sink->publish (frame()));
    stats = sink->takeStats();
    EXPECT_EQ (stats.reopens, 1);
    EXPECT_EQ (stats.framesPublished, 1);
    EXPECT_EQ (log.count ("Mirel Camera:"), 0) << log.lines().joinIntoString ("\n");
}

TEST_F (SinkTest, FailuresRetryOnceASecondAndLogOncePerText)
{
    const mireltest::CapturedLog log;
    // Someone else's file: refused, tried again only once a second has passed.
    const auto path = channelFile();
    ASSERT_TRUE (path.replaceWithText ("someone's frames"));
    ::chmod (path.getFullPathName().toRawUTF8(), 0644);
    const auto refused =
        "Mirel Camera: cannot open the shared memory yet: the frame channel file belongs to someone else ("
        + path.getFullPathName() + ")";
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE (sink->publish (frame()));
    EXPECT_EQ (sink->takeStats().framesFailed, 4);
    EXPECT_EQ (log.lines(), juce::StringArray (refused));

    ASSERT_TRUE (path.deleteFile());
    advanceMs (900.0);
    EXPECT_FALSE (sink->publish (frame())) << "less than a second after the attempt";
    EXPECT_FALSE (sink->isOpen());
    advanceMs (200.0);
    EXPECT_TRUE (sink->publish (frame()));
    EXPECT_TRUE (sink->isOpen());
    auto stats = sink->takeStats();
    EXPECT_EQ (stats.framesFailed, 1);
    EXPECT_EQ (stats.framesPublished, 1);
    EXPECT_EQ (stats.reopens, 0) << "the first open is no reopen";

    // A frame the writer refuses: one line for two refusals, with a different text from the last.
    EXPECT_FALSE (sink->publish (frame (2000, 1080)));
    EXPECT_FALSE (sink->publish (frame (2000, 1080)));
    EXPECT_EQ (log.count ("Mirel Camera: frame refused: frame refused (odd size, or more than 1920 x 1080 pixels)"), 1);
    EXPECT_EQ (log.lines().size(), 2);
}

TEST_F (SinkTest, TheTimingReportSaysWhetherALiveAppReads)
{
    const mireltest::CapturedLog log;
    auto reports = [&]
    {
        juce::StringArray found;
        for (const auto& line : log.lines())
            if (line.startsWith ("Mirel Camera: NV12 readback "))
                found.add (line);
        return found;
    };
    ASSERT_TRUE (sink->publish (frame())) << "arms the timer only";
    advanceMs (9000.0);
    ASSERT_TRUE (sink->publish (frame()));
    EXPECT_TRUE (reports().isEmpty());
    advanceMs (1100.0);
    ASSERT_TRUE (sink->publish (frame()));
    ASSERT_EQ (reports().size(), 1);
    EXPECT_TRUE (reports()[0].matchesWildcard (
        "Mirel Camera: NV12 readback *.?? ms avg, *.?? ms max (last 10 s); a live app reads: no", false))
        << reports()[0];

    // A reader that beats after copying the newest frame.
    mireltest::FrameReaderProcess reader (runtime.folder, { "heartbeat" });
    ASSERT_TRUE (reader.started());
    EXPECT_EQ (reader.waitForLine ("delivered"), "delivered");
    advanceMs (10100.0);
    ASSERT_TRUE (sink->publish (frame()));
    ASSERT_EQ (reports().size(), 2);
    EXPECT_TRUE (reports()[1].endsWith ("a live app reads: yes")) << reports()[1];

    // A period without read-backs reports nothing.
    mrcam::CompositorLinux none (nullptr);
    SinkLinux blind (&none, true);
    blind.setClock ([this] { return now.load(); });
    EXPECT_FALSE (blind.publish (frame()));
    advanceMs (10100.0);
    EXPECT_FALSE (blind.publish (frame()));
    EXPECT_EQ (reports().size(), 2);
    EXPECT_EQ (log.count ("Mirel Camera: the frame could not be read back as NV12"), 1);
}

TEST (SinkLinux, WithoutADeviceNothingIsPublished)
{
    mireltest::ScopedTempFolder runtime { "mirel-sink-none" };
    mireltest::ScopedEnvironmentVariable runtimeVariable { "XDG_RUNTIME_DIR", runtime.folder.getFullPathName() };
    mrcam::CompositorLinux none (nullptr);
    SinkLinux sink (&none, false);
    EXPECT_FALSE (sink.publish (mireltest::refOf (mireltest::bgraFrame (64, 36,
                                                                        [] (int, int) {
                                                                            return Bgr { 1, 2, 3 };
                                                                        }))));
    EXPECT_FALSE (sink.republishLast());
    EXPECT_FALSE (sink.isOpen());
    EXPECT_EQ (sink.takeStats().framesFailed, 0);
    EXPECT_FALSE (juce::File (mrcam::lx::frameChannelPath()).exists());
}
