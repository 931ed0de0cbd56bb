// The video maker's jobs against its window's lifetime: a window deleted while its analysis or its
// export runs on the "Video maker" thread stops the job, which applies nothing and leaves no file.
// Without a display: the window is never put on the desktop.

#include "support/VideoMakerRig.h"

#include "PluginProcessor.h"

namespace
{
using W = VideoMakerWindow;

class VideoMakerThreads : public mireltest::VideoMakerRig
{
};
} // namespace

TEST_F (VideoMakerThreads, ClosingDuringTheAnalysisOrAnExportStopsItAndAppliesNothing)
{
    const auto take = makeTake ("Song", { "Mix.wav" }, 8.0);
    {
        // Deleted while the take is read: the job ends, its result is dropped.
        auto& w = makeWindow (take, true);
        ASSERT_TRUE (w.analysing);
        own.reset();
        mireltest::pumpFor (50);
    }
    auto& w = makeWindow (take, true);
    ASSERT_TRUE (analysed (w));
    ASSERT_EQ (w.analysis->error, "");
    w.project.performer = "Lan";
    w.startExport();
    ASSERT_EQ (w.exportState, W::exporting);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return w.exportProgress->load() >= 0.2f || w.exportState != W::exporting; }, 120000));
    ASSERT_EQ (w.exportState, W::exporting) << w.exportError;
    const auto progress = w.exportProgress;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    own.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 20000.0) << "stopped at its next check";
    EXPECT_LT (progress->load(), 1.0f);
    mireltest::pumpFor (100);
    EXPECT_TRUE (take.getChildFile ("Exports").findChildFiles (juce::File::findFiles, false).isEmpty())
        << "the temporary file is deleted";
    EXPECT_TRUE (take.getChildFile ("video.json").existsAsFile()) << "saved by the destructor";
}
