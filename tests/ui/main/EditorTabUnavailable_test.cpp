// A computer whose probe says the Livestream tab cannot run: the probe is asked once per process,
// so this file holds only that case.
#include "ui/main/PluginEditor.h"

#include "AppSettings.h"
#include "CapturedLog.h"
#include "LiveStudioHooks.h"
#include "MessagePump.h"
#include "PluginProcessor.h"
#include "XServerWithoutWindowManager.h"
#include "StillLivePage.h"

#include <gtest/gtest.h>

namespace
{
using mireltest::makeStillLivePage;

// Puts in a probe that answers no and counts its calls, then checks that the editor offers no tab
// and that neither a page switch nor a notification's action creates the live page. The hooks are
// globals, set before the editor is built and cleared once it is gone. However often the editor
// asks, the count and the log line must stay at one.
int probeCalls = 0;
LivestreamAvailability notAvailable()
{
    ++probeCalls;
    return { false, "no camera support on this computer", "test graphics" };
}
} // namespace

TEST (EditorTabUnavailable, NoTabAndNoPageWhenTheProbeSaysNotAvailable)
{
    mireltest::CapturedLog log;
    settingsFileLocation().deleteFile();
    livestreamAvailabilityProbe = &notAvailable;
    // The page hook is set although no page may appear: without it the tab would be missing
    // anyway, and the probe's answer would not be what is tested.
    makeLivePage = &makeStillLivePage;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    {
        LarimonAudioProcessor processor;
        LarimonAudioProcessorEditor editor (processor, { true, false });
        editor.setSize (1100, editor.getHeight());
        EXPECT_FALSE (editor.isLivestreamTabOffered());
        EXPECT_TRUE (editor.getLayout().tabBar.isEmpty());
        editor.showPage (1, false);
        EXPECT_FALSE (editor.isLiveTabActive());
        EXPECT_EQ (editor.getLivePage(), nullptr);
        NotificationCenter::Item item;
        editor.handleNotificationAction (item, "open_library");
        EXPECT_EQ (editor.getLivePage(), nullptr);
        EXPECT_FALSE (editor.isLivestreamTabOffered());
    }
    EXPECT_EQ (probeCalls, 1);
    EXPECT_EQ (log.count ("Livestream availability: not available (no camera support on this computer)"), 1);
    makeLivePage = nullptr;
    livestreamAvailabilityProbe = nullptr;
    mireltest::runMessageLoopFor (10);
}
