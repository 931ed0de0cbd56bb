// The main window over this computer's real availability probe, on Mesa's software renderer. The
// window asks the probe once per process: each case runs in a process of its own, as ctest runs
// them.
#include "ui/main/PluginEditor.h"

#include "AppSettings.h"
#include "CapturedLog.h"
#include "LiveStudioHooks.h"
#include "MessagePump.h"
#include "PluginProcessor.h"
#include "ScopedEnvironmentVariable.h"
#include "SoftwareGl.h"
#include "StillLivePage.h"
#include "XServerWithoutWindowManager.h"
#include "camera/LivestreamSupport.h"
#include "ui/live/LivestreamProbe.h"

#include <gtest/gtest.h>

namespace
{
bool windowAsked = false;

// Whether a main window built over the probe offers the Livestream tab; the log gets the answer.
bool tabOffered()
{
    windowAsked = true;
    settingsFileLocation().deleteFile();
    livestreamAvailabilityProbe = &probeLivestreamAvailability;
    makeLivePage = &mireltest::makeStillLivePage;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    bool offered = false;
    {
        LarimonAudioProcessor processor;
        LarimonAudioProcessorEditor editor (processor, { true, false });
        editor.setSize (1100, editor.getHeight());
        offered = editor.isLivestreamTabOffered();
        EXPECT_EQ (editor.getLayout().tabBar.isEmpty(), ! offered);
    }
    makeLivePage = nullptr;
    livestreamAvailabilityProbe = nullptr;
    mireltest::runMessageLoopFor (10);
    return offered;
}
} // namespace

TEST (EditorLivestreamTab, OfferedWhereTheSoftwareRendererCountsAsAGpu)
{
    if (windowAsked)
        GTEST_SKIP() << "the probe was asked in this process already: run this case alone";
    mireltest::CapturedLog log;
    const mireltest::SoftwareGl gl;
    EXPECT_TRUE (tabOffered());
    EXPECT_EQ (log.count ("Livestream tab: available, GPU llvmpipe"), 1) << log.lines().joinIntoString ("\n");
}

TEST (EditorLivestreamTab, HiddenOnTheSoftwareRendererAlone)
{
    if (windowAsked)
        GTEST_SKIP() << "the probe was asked in this process already: run this case alone";
    mireltest::CapturedLog log;
    const mireltest::ScopedEnvironmentVariable software ("LIBGL_ALWAYS_SOFTWARE", "1");
    const mireltest::ScopedEnvironmentVariable noGpu ("MIREL_CAMERA_SOFTWARE_GPU", "");
    EXPECT_FALSE (tabOffered());
    EXPECT_EQ (log.count ("Livestream tab: hidden ("), 1) << log.lines().joinIntoString ("\n");
    mrcam::GpuCaps caps;
    caps.gpuName = mrcam::lx::describePrimaryAdapter();
    const auto reason = mrcam::describeLivestreamSupport (caps, false).livestreamReason;
    EXPECT_EQ (log.count ("Livestream availability: not available (" + reason + ")"), 1) << log.lines().joinIntoString ("\n");
}
