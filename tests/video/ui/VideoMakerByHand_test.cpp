// The video maker worked by real pointer and keyboard input (xdotool under openbox): opened from the
// recordings list, set up, exported, and its folder shown in the file manager.

#include "support/XServerWithWindowManager.h"
#include "support/VideoMakerRig.h"

#include "support/FfmpegVideo.h"
#include "support/FileManagerStub.h"
#include "support/TempFolder.h"

#include "BackgroundScenePresets.h"
#include "platform/WindowUtilities.h"
#include "takes/ui/RecordingsBrowser.h"
#include "ui/StudioModal.h"

namespace
{
using W = VideoMakerWindow;

class VideoMakerByHand : public mireltest::VideoMakerRig
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from here, so the rig's SetUp does not run and neither does the test
        // body, but googletest still calls TearDown.
        if (! xserver.available() || ! xserver.hasWindowManager())
            GTEST_SKIP() << "needs an X server with a window manager: " << xserver.problem();
        VideoMakerRig::SetUp();
    }

    // Runs xdotool with those arguments, the message loop turning meanwhile.
    static bool xdotool (juce::StringArray args)
    {
        // Callers pass the xdotool arguments alone; the program name has to come first in the list
        // given to ChildProcess.
        args.insert (0, "xdotool");
        juce::ChildProcess tool;
        if (! tool.start (args, 0))
        {
            ADD_FAILURE() << "xdotool does not start: " << args.joinIntoString (" ");
            return false;
        }
        // The window under test lives in this process, so blocking on the tool would keep it from
        // handling the very events being sent. Pumping lets both go on, for 10 seconds at most.
        const bool ended = mireltest::pumpUntil ([&] { return ! tool.isRunning(); }, 10000);
        // Input can still be on its way through the X server when the tool exits; this gives it
        // time to arrive before the caller checks anything.
        mireltest::pumpFor (150);
        if (ended && tool.getExitCode() == 0)
            return true;
        ADD_FAILURE() << args.joinIntoString (" ") << (ended ? " failed: " : " did not end: ") << tool.readAllProcessOutput();
        return false;
    }

    static bool clickAt (juce::Point<int> screen)
    {
        // Without --sync, which waits for ever when the pointer is there already.
        return xdotool ({ "mousemove", juce::String (screen.x), juce::String (screen.y), "sleep", "0.15", "click", "1" });
    }

    static bool clickRegion (VideoMakerWindow& w, int kind, int index = 0)
    {
        // An empty rectangle returns false before the pointer moves, so a control that is not laid
        // out fails the caller's assertion instead of clicking at some other place.
        const auto r = regionOf (w, kind, index);
        return ! r.isEmpty() && clickAt (w.localPointToGlobal (r.getCentre()));
    }
};

// Takes the first stream of that type that has the field. Strings come back bare and other values
// as JSON text, so a numeric width of 720 compares as "720"; when nothing matches the result is
// empty.
std::string probedField (const nlohmann::json& probe, const char* type, const char* field)
{
    if (probe.is_object() && probe.contains ("streams"))
        for (const auto& s : probe["streams"])
            if (s.value ("codec_type", std::string()) == type && s.contains (field))
                return s[field].is_string() ? s[field].get<std::string>() : s[field].dump();
    return {};
}
} // namespace

TEST_F (VideoMakerByHand, MakeAVideoFromTheRecordingsListToTheFileManager)
{
    const auto take = makeTake ("Song", { "Mix.wav" }, 20.0);
    StudioModal modal (lf);
    modal.prepare ("Recordings", "", 2, 840);
    // The modal takes ownership of the page below, so the raw pointer is kept first and is good
    // only while the modal holds the page.
    auto page = std::make_unique<RecordingsBrowser> (*processor, lf, take);
    auto* browser = page.get();
    modal.open (std::move (page));
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return browser->isShowing(); }, 5000));
    mireltest::pumpFor (300);

    ASSERT_TRUE (clickAt (browser->localPointToGlobal (browser->getLayout().videoChip.getCentre())));
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return openVideoMakerWindow() != nullptr; }, 5000)) << "Make a video";
    auto* w = openVideoMakerWindow();
    // The analysis arrives after the window opens. Both conditions are needed: no analysis under
    // way, and a result to read the error from.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return w->isShowing() && ! w->analysing && w->analysis != nullptr; }, 30000));
    ASSERT_TRUE (w->analysis->error.isEmpty()) << w->analysis->error;
    mireltest::pumpFor (300);

    // Index 2 is the whole take, which makes the exported file last the 20 seconds checked at the
    // end.
    ASSERT_TRUE (clickRegion (*w, W::length, 2));
    EXPECT_EQ (w->project.range, VideoProject::Range::full);
    // Quality 0 in the upright frame is what gives the 720 by 1280 picture probed below.
    ASSERT_TRUE (clickRegion (*w, W::quality, 0));
    EXPECT_EQ (w->project.quality, 0);
    ASSERT_TRUE (clickRegion (*w, W::scene, 1));
    EXPECT_EQ (w->project.scene, backgroundScenePresets[1].id);

    ASSERT_TRUE (clickAt (w->titleEditor.localPointToGlobal (w->titleEditor.getLocalBounds().getCentre())));
    // Selecting everything first makes the typed text replace the title already in the field
    // instead of joining it.
    ASSERT_TRUE (xdotool ({ "key", "--clearmodifiers", "ctrl+a" }));
    ASSERT_TRUE (xdotool ({ "type", "--delay", "15", "Night song" }));
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return w->project.title == "Night song"; }, 3000)) << w->project.title;
    EXPECT_FALSE (w->playing) << "the space went into the title";
    // Nothing is selected here, so the exact match with "Minh" also relies on the singer field
    // starting empty.
    ASSERT_TRUE (clickAt (w->singerEditor.localPointToGlobal (w->singerEditor.getLocalBounds().getCentre())));
    ASSERT_TRUE (xdotool ({ "type", "--delay", "15", "Minh" }));
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return w->project.performer == "Minh"; }, 3000)) << w->project.performer;

    ASSERT_TRUE (clickRegion (*w, W::exportVideo));
    ASSERT_EQ (w->exportState, W::exporting);
    // Waits for any end of the export, not just success, so that a failure shows its error at once
    // and not after five minutes.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return w->exportState != W::exporting; }, 300000));
    ASSERT_EQ (w->exportState, W::saved) << w->exportError;
    EXPECT_TRUE (w->savedStatusText().startsWith ("Video saved: Night song"));

    const juce::File video (w->outputFile);
    EXPECT_EQ (video.getParentDirectory(), take.getChildFile ("Exports"));
    const auto probe = mireltest::probeStreams (video);
    EXPECT_EQ (probedField (probe, "video", "codec_name"), "h264");
    EXPECT_EQ (probedField (probe, "video", "width"), "720");
    EXPECT_EQ (probedField (probe, "video", "height"), "1280");
    EXPECT_EQ (probedField (probe, "audio", "codec_name"), "aac");
    ASSERT_TRUE (probe.contains ("format"));
    // The duration is read as a string. The default "0" turns a missing value into a failed
    // comparison instead of an exception from stod.
    EXPECT_NEAR (std::stod (probe["format"].value ("duration", std::string ("0"))), 20.0, 0.2);

    // The folder is declared before the stub so that it is destroyed after it, and the stub must
    // be running before the button is pressed.
    mireltest::ScopedTempFolder own ("maker-fm");
    mireltest::FileManagerStub fileManager (own.folder);
    ASSERT_TRUE (fileManager.isRunning());
    ASSERT_TRUE (clickRegion (*w, W::openFolder));
    ASSERT_TRUE (fileManager.waitForShown (1));
    EXPECT_EQ (fileManager.shownItems(), juce::StringArray (juce::URL (video).toString (false)));

    // The empty header drags the window, kept on the screen.
    const auto before = w->getBounds();
    // The screen point is worked out once, before the window moves; the next line makes sure that
    // no control lies under it.
    const auto header = w->localPointToGlobal (juce::Point<int> (300, 20));
    ASSERT_EQ (w->hitTest (juce::Point<int> (300, 20)).kind, W::none);
    // The button is held down across three xdotool runs, and the window handles the moves while
    // each run is pumped. The two steps add up to the expected shift: -20 twice is -40, and -10
    // twice is -20.
    ASSERT_TRUE (xdotool ({ "mousemove", juce::String (header.x), juce::String (header.y), "sleep", "0.15", "mousedown", "1" }));
    ASSERT_TRUE (xdotool ({ "mousemove_relative", "--", "-20", "-10", "sleep", "0.1", "mousemove_relative", "--", "-20", "-10" }));
    ASSERT_TRUE (xdotool ({ "mouseup", "1" }));
    EXPECT_EQ (w->getBounds(), before.translated (-40, -20));
    // Down to the screen's bottom edge: at least 40 pixels of the window stay on it.
    ASSERT_TRUE (xdotool ({ "mousedown", "1", "mousemove_relative", "--", "0", "2000", "sleep", "0.1", "mouseup", "1" }));
    const auto area = mirel::platform::userAreaOf (*juce::Desktop::getInstance().getDisplays().getPrimaryDisplay());
    // The pointer was asked to go 2000 pixels down, so the limit and not the length of the drag
    // decides where the window ends.
    EXPECT_LE (w->getScreenY(), area.getBottom() - 40);
    EXPECT_GT (w->getScreenY(), before.getY() + 300) << "it moved down";

    // The window goes first and the modal after it, each followed by some pumping so that deferred
    // work runs before the fixture is taken down.
    w->closeWindow();
    mireltest::pumpFor (100);
    modal.close();
    mireltest::pumpFor (50);
}
