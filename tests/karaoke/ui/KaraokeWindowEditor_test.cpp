// The karaoke window as the program's main window opens and wires it, on a private X server with
// openbox: the real content and web view on the stand-in video site, the processor playing on a
// private sound server. The window's buttons reach the editor, opening again raises, shows or
// remakes the window, a minimised window keeps the song, and a stopped take is reported over it.
#include "ui/main/PluginEditor.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "karaoke/VideoSite.h"
#include "karaoke/ui/KaraokeContent.h"
#include "karaoke/ui/KaraokeWindow.h"
#include "karaoke/ui/ScorePill.h"
#include "platform/SystemAudio.h"
#include "presets/VoiceProfiles.h"
#include "quick/QuickActions.h"
#include "takes/SessionRecorder.h"
#include "takes/ui/RecordingsBrowser.h"
#include "video/ui/VideoMakerWindow.h"
#include "ui/ModalBackdrop.h"
#include "ui/StudioModal.h"
#include "ui/StudioToast.h"
#include "ui/TextFunctions.h"

#include "support/FixtureVideoSite.h"
#include "support/MenuWindows.h"
#include "support/MusicRingTones.h"
#include "support/PrivatePulseServer.h"
#include "support/ProcessorOnSoundServer.h"
#include "support/TempFolder.h"
#include "support/ToastState.h"
#include "support/WebViewHelperPath.h"
#include "support/XServerWithWindowManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

using Editor = LarimonAudioProcessorEditor;
using Site = mireltest::FixtureVideoSite;

namespace
{
struct KaraokeWindowEditor : ::testing::Test
{
    void SetUp() override
    {
        if (const auto why = mireltest::pageAudioUnavailable(); why.isNotEmpty())
            GTEST_SKIP() << why;
        ASSERT_TRUE (xserver.available()) << xserver.problem();
        ASSERT_TRUE (xserver.hasWindowManager());
        i18n::setLanguage (true);
        karaoke::setVideoSiteForTests (site.root(), {});
        getRecordingsFolder().deleteRecursively();

        // One singer, so that the singer menu opens.
        VoiceProfiles singers;
        singers.singers.push_back ({ "s1", "Anna", { 60.0f, 84.0f }, { 62.0f, 80.0f }, 0 });
        singers.main = "s1";
        ASSERT_TRUE (singers.save (voiceProfilesFile()));

        const auto problem = audio.start ({ { "phones", "Headphones", "headphone" } }, "phones", "Headphones");
        ASSERT_TRUE (problem.isEmpty()) << problem;

        editor = std::make_unique<Editor> (*processor, Editor::Context { true, false });
        editor->karaokeWindowMaker = [this] (LarimonAudioProcessor& p, ModernLookAndFeel& lf) {
            ++windowsMade;
            return new KaraokeWindow (p, lf, [this] (LarimonAudioProcessor& pp, ModernLookAndFeel& l) {
                KaraokeWindow::Content::Options o;
                o.dataFolder = folder.folder.getChildFile ("data");
                o.cacheFolder = folder.folder.getChildFile ("cache");
                o.webViewHelper = juce::File (mireltest::webViewHelperPath);
                return std::make_unique<KaraokeWindow::Content> (pp, l, o);
            });
        };
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (mireltest::runMessageLoopUntil ([this] { return editor->isShowing(); }, 5000));
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        if (editor != nullptr)
        {
            if (auto* k = editor->getKaraokeWindow(); k != nullptr && k->isVisible())
                k->closeNow();
            editor->getModal().close();
            editor.reset();
        }
        mireltest::runMessageLoopFor (50);
        audio.stop();
        karaoke::setVideoSiteForTests ({}, {});
    }

    // Opens the window through the editor and waits until the window manager has placed it.
    KaraokeWindow* open()
    {
        editor->openKaraokeWindow();
        auto* k = editor->getKaraokeWindow();
        if (k == nullptr || ! mireltest::runMessageLoopUntil ([k] { return k->isShowing(); }, 5000)
            || ! mireltest::waitUntilPlaced (*k))
            return nullptr;
        return k;
    }

    // A press and release of the left button at a point of the screen, through XTest.
    void click (juce::Point<int> at)
    {
        ASSERT_TRUE (xserver.moveMouse (at.x, at.y));
        mireltest::runMessageLoopUntil (
            [&] { return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt() == at; }, 2000);
        ASSERT_TRUE (xserver.setMouseButtonDown (true));
        mireltest::runMessageLoopFor (40);
        ASSERT_TRUE (xserver.setMouseButtonDown (false));
        mireltest::runMessageLoopFor (40);
    }

    static bool minimise (juce::Component& window)
    {
        juce::ChildProcess tool;
        const auto id = juce::String ((juce::uint64) (juce::pointer_sized_uint) window.getWindowHandle());
        if (! tool.start (juce::StringArray { "xdotool", "windowminimize", id }) || ! tool.waitForProcessToFinish (10000))
            return false;
        return mireltest::runMessageLoopUntil (
            [&] { return window.getPeer() != nullptr && window.getPeer()->isMinimised(); }, 5000);
    }

    static bool isFocused (juce::Component& window)
    {
        return window.getPeer() != nullptr && window.getPeer()->isFocused();
    }

    // Brings a window in front of another with the focus and waits until it has kept both for 300 ms.
    static bool raiseAndHold (juce::Component& window, juce::Component& other)
    {
        const auto end = juce::Time::getMillisecondCounter() + 10000;
        window.toFront (true);
        for (int held = 0; held < 6;)
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            mireltest::runMessageLoopFor (50);
            held = isFocused (window) && desktopPlace (window) > desktopPlace (other) ? held + 1 : 0;
            if (held == 0)
                window.toFront (true);
        }
        return true;
    }

    // Where a window stands in the desktop's order (the front one last).
    static int desktopPlace (juce::Component& window)
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (desktop.getComponent (i) == &window)
                return i;
        return -1;
    }

    static bool toastIsOver (juce::Component* c)
    {
        const juce::ScopedLock held (StudioToast::state().lock);
        return StudioToast::state().isOver (c);
    }

    // A popup menu window opened next to a screen area (above or below it, overlapping it sideways).
    static bool menuOpensAt (juce::Rectangle<int> area)
    {
        if (! mireltest::runMessageLoopUntil ([] { return mireltest::openMenuWindow() != nullptr; }, 3000))
            return false;
        const auto menu = mireltest::openMenuWindow()->getScreenBounds();
        const bool beside = menu.getX() < area.getRight() + 40 && menu.getRight() > area.getX() - 40;
        const bool adjacent = std::abs (menu.getY() - area.getBottom()) < 40 || std::abs (menu.getBottom() - area.getY()) < 40;
        juce::PopupMenu::dismissAllActiveMenus();
        mireltest::runMessageLoopUntil ([] {
            return mireltest::openMenuWindow() == nullptr && juce::Component::getCurrentlyModalComponent() == nullptr;
        }, 3000);
        return beside && adjacent;
    }

    // The site's tone the music ring carries in its newest half second (-1 while it has none).
    int toneInRing() const
    {
        const double rate = processor->musicRing.musicSourceRate.load();
        if (rate <= 0.0)
            return -1;
        return mireltest::strongestSiteTone (mireltest::musicRingTail (*processor, (int) rate / 2), rate);
    }

    // Plays a song of the site in the window and waits until its tone feeds the music ring.
    bool playUntilHeard (KaraokeWindow& k, const juce::String& id)
    {
        k.getContent()->playSong (id);
        return mireltest::runMessageLoopUntil (
            [&] {
                return k.getContent()->pageVideoId == id && processor->controls.karaokeActive.load()
                       && toneInRing() == Site::toneHz (id);
            },
            30000);
    }

    mireltest::ProcessorOnSoundServer audio;
    std::unique_ptr<LarimonAudioProcessor>& processor = audio.processor;
    Site site;
    mireltest::ScopedTempFolder folder { "karaoke-window-editor" };
    std::unique_ptr<Editor> editor;
    int windowsMade = 0;
};

// Each of the window's buttons and the content's callbacks reaches what the editor binds to it
// (the content's own record, recordings, video and singer controls are called as it calls them).
TEST_F (KaraokeWindowEditor, TheWindowsButtonsReachTheEditor)
{
    auto* k = open();
    ASSERT_NE (k, nullptr);
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_EQ (k->getWidth(), juce::jmin (area.getWidth() - 40, 1440));
    EXPECT_EQ (k->getHeight(), juce::jmin (area.getHeight() - 40, 960));
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return isFocused (*k); }, 3000));

    // Audio Rec: a real take on the device; its result over the window, and the saved-take card
    // over the window too.
    ASSERT_TRUE (k->onRecordToggle);
    k->onRecordToggle();
    ASSERT_TRUE (processor->recorder.recording.load());
    const auto startFrames = processor->recorder.samplesWritten.load();
    ASSERT_TRUE (mireltest::runMessageLoopUntil (
        [&] { return processor->recorder.samplesWritten.load() > startFrames + 48000; }, 10000));
    mireltest::clearToast();
    k->onRecordToggle();
    ASSERT_FALSE (processor->recorder.recording.load());
    const auto take = juce::File (editor->getLastTakeFolder());
    ASSERT_TRUE (take.getChildFile ("Mix.wav").existsAsFile()) << take.getFullPathName();
    auto* layer = k->getToastLayer();
    ASSERT_NE (layer, nullptr);
    EXPECT_TRUE (layer->isVisible());
    EXPECT_TRUE (toastIsOver (layer));
    auto& modal = editor->getModal();
    EXPECT_TRUE (modal.getTitle().startsWith ("Saved 00:0")) << modal.getTitle();
    EXPECT_EQ (mireltest::toastText(), modal.getTitle() + " | " + modal.getSubtitle());
    EXPECT_TRUE (modal.getBackdrop().isVisible());
    EXPECT_EQ (modal.getBackdrop().getScreenBounds(), k->getScreenBounds()) << "the card dims the karaoke window";
    modal.close();

    // The record shortcut while the window shows records as its button does.
    ASSERT_NE (processor->quickActions, nullptr);
    processor->quickActions->onRecord();
    ASSERT_TRUE (processor->recorder.recording.load());
    mireltest::runMessageLoopFor (300);
    mireltest::clearToast();
    processor->quickActions->onRecord();
    ASSERT_FALSE (processor->recorder.recording.load());
    EXPECT_TRUE (toastIsOver (layer));
    EXPECT_TRUE (mireltest::toastText().startsWith ("Saved ")) << mireltest::toastText();
    EXPECT_NE (juce::File (editor->getLastTakeFolder()), take);
    modal.close();

    // Recordings: the main window comes first, then the browser on the take.
    ASSERT_TRUE (k->onOpenRecordings);
    k->onOpenRecordings();
    EXPECT_GT (desktopPlace (*editor), desktopPlace (*k)) << "raised above the karaoke window";
    EXPECT_TRUE (modal.isVisible());
    EXPECT_GT (desktopPlace (modal), desktopPlace (*editor)) << "then the browser";
    EXPECT_EQ (modal.getTitle(), "Recordings");
    if (auto* browser = dynamic_cast<RecordingsBrowser*> (modal.getContent()))
    {
        ASSERT_GE (browser->getSelectedIndex(), 0);
        EXPECT_EQ (browser->getTakes()[(size_t) browser->getSelectedIndex()].folder.getFullPathName(),
                   editor->getLastTakeFolder());
    }
    else
        ADD_FAILURE() << "no recordings browser";
    modal.close();

    // The video entry: the video maker on that take.
    ASSERT_TRUE (k->onMakeVideo);
    k->onMakeVideo();
    EXPECT_NE (openVideoMakerWindow(), nullptr);
    delete openVideoMakerWindow();
    // The window manager gives the focus back to the main window in its own time: raise the
    // karaoke window again once it keeps the focus.
    ASSERT_TRUE (raiseAndHold (*k, *editor));

    // The singer chip's area opens the singer menu there.
    const auto chip = k->getScreenBounds().withSizeKeepingCentre (120, 28).translated (-300, 200);
    ASSERT_TRUE (k->onSingerMenu);
    k->onSingerMenu (chip);
    EXPECT_TRUE (menuOpensAt (chip));

    // The score pill turns scoring over, its toast at the window; its arrow opens the score menu.
    auto& pill = k->getScorePill();
    ASSERT_TRUE (pill.isVisible());
    const auto pillArea = pill.pillBounds() + pill.getScreenPosition();
    const bool wasOn = processor->scoreSettings.enabled;
    mireltest::clearToast();
    click ({ pillArea.getX() + 14, pillArea.getCentreY() });
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return processor->scoreSettings.enabled != wasOn; }, 3000));
    EXPECT_NE (mireltest::toastText(), " | ");
    click ({ pillArea.getRight() - karaokescore::ScorePill::arrowWidth / 2, pillArea.getCentreY() });
    EXPECT_TRUE (menuOpensAt (pill.getScreenBounds()));

    // The title bar's main-window button.
    click (k->localPointToGlobal (k->getButtonBounds (KaraokeWindow::mainWindow).getCentre()));
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return isFocused (*editor); }, 3000));
    EXPECT_TRUE (k->isVisible());
}

// Opening while shown un-minimises and raises the same window, while hidden shows it again; a
// closed window goes after a while and the next open makes a new one.
// The recording control in the song panel, pressed through XTest: it starts and stops a real take
// through the window's callback, shows the take's time, turns red for a take started elsewhere too,
// and keeps the stem choice while recording.
TEST_F (KaraokeWindowEditor, TheRecordControlStartsTakesAndFollowsTheRecorder)
{
    auto* k = open();
    ASSERT_NE (k, nullptr);
    auto* content = k->getContent();
    const auto videoTip = TRANS ("Make a video from the take you just sang");
    juce::Rectangle<int> video;
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] {
        for (const auto& h : content->hotspots)
            if (h.tooltip == videoTip)
                video = h.bounds;
        return ! video.isEmpty();
    }, 5000));
    const juce::Point<int> button (video.getX() - 80 - 44, video.getCentreY());
    const auto paintedRed = [&] {
        juce::Image image (juce::Image::ARGB, content->getWidth(), content->getHeight(), true);
        juce::Graphics g (image);
        content->paint (g);
        const auto c = image.getPixelAt (button.x, video.getY() + 3);
        return c.getRed() > 150 && c.getGreen() < 110;
    };
    EXPECT_FALSE (paintedRed());

    processor->setRecordStems (11);
    click (content->localPointToGlobal (button));
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return processor->recorder.recording.load(); }, 5000));
    ASSERT_TRUE (mireltest::runMessageLoopUntil (
        [&] { return processor->recorder.samplesWritten.load() > 48000; }, 10000));
    EXPECT_TRUE (content->recordButtonText().startsWith (TRANS ("Stop") + " 00:0")) << content->recordButtonText();
    EXPECT_TRUE (paintedRed());
    content->tracksPerTakeChosen (1);
    EXPECT_EQ (processor->getRecordStems(), 11) << "a choice during a take is ignored";

    mireltest::clearToast();
    click (content->localPointToGlobal (button));
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return ! processor->recorder.recording.load(); }, 5000));
    EXPECT_EQ (content->recordButtonText(), TRANS ("Audio Rec"));
    editor->getModal().close();

    // A take started by the record shortcut.
    editor->toggleRecording();
    ASSERT_TRUE (processor->recorder.recording.load());
    EXPECT_TRUE (paintedRed());
    mireltest::clearToast();
    editor->toggleRecording();
    EXPECT_FALSE (processor->recorder.recording.load());
    editor->getModal().close();

    // With a song playing the key row shows the singer's chip, which opens the singer menu under it.
    ASSERT_TRUE (playUntilHeard (*k, "songA1"));
    const int chipWidth = ceilTextWidth (juce::Font (12.5f, juce::Font::bold), "Anna") + 56;
    juce::Rectangle<int> chip;
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] {
        for (const auto& h : content->hotspots)
            if (h.bounds.getWidth() == chipWidth && h.tooltip.isEmpty() && content->songPanelBounds.contains (h.bounds))
                chip = h.bounds;
        return ! chip.isEmpty();
    }, 5000));
    ASSERT_TRUE (raiseAndHold (*k, *editor));
    click (content->localPointToGlobal (chip.getCentre()));
    EXPECT_TRUE (menuOpensAt (content->localAreaToGlobal (chip)));
}

TEST_F (KaraokeWindowEditor, OpeningAgainRaisesShowsOrMakesANewWindow)
{
    auto* k = open();
    ASSERT_NE (k, nullptr);
    ASSERT_TRUE (minimise (*k));
    EXPECT_FALSE (k->isShowing());
    editor->openKaraokeWindow();
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return ! k->getPeer()->isMinimised() && k->isShowing(); }, 5000));
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return isFocused (*k); }, 3000));
    EXPECT_EQ (editor->getKaraokeWindow(), k);

    k->setVisible (false);
    editor->openKaraokeWindow();
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return k->isShowing(); }, 5000));
    EXPECT_EQ (editor->getKaraokeWindow(), k);
    EXPECT_EQ (windowsMade, 1);

    // The close button, with no video on the page: at once; the window goes 600 ms later.
    ASSERT_TRUE (mireltest::waitUntilPlaced (*k));
    ASSERT_TRUE (k->getContent()->pageVideoId.isEmpty());
    double closedAt = 0.0;
    k->onClose = [&closedAt, bound = k->onClose] {
        closedAt = juce::Time::getMillisecondCounterHiRes();
        bound();
    };
    click (k->localPointToGlobal (k->getButtonBounds (KaraokeWindow::close).getCentre()));
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return closedAt > 0.0 && ! k->isVisible(); }, 3000));
    EXPECT_FALSE (processor->controls.karaokeActive.load());
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return editor->getKaraokeWindow() == nullptr; }, 5000));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - closedAt, 590.0) << "not before its time";

    auto* again = open();
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (windowsMade, 2);
    EXPECT_TRUE (again->isShowing());
}

// A close stops and blanks the page; opening again before the closed window is deleted must give
// a live page all the same.
TEST_F (KaraokeWindowEditor, ReopeningRightAfterACloseRestartsThePage)
{
    auto* k = open();
    ASSERT_NE (k, nullptr);
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return k->getContent()->pageId.isNotEmpty(); }, 20000));
    const auto firstPage = k->getContent()->pageId;
    k->closeNow();
    editor->openKaraokeWindow(); // no message loop in between: the deletion is still pending
    auto* again = editor->getKaraokeWindow();
    ASSERT_NE (again, nullptr);
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return again->isShowing(); }, 5000));
    mireltest::runMessageLoopFor (700); // past the deletion delay
    ASSERT_EQ (editor->getKaraokeWindow(), again);
    auto* c = again->getContent();
    ASSERT_NE (c, nullptr);
    const int ticks = c->ticks;
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return c->ticks > ticks + 3; }, 3000)) << "the content's timer runs";
    ASSERT_NE (c->webView, nullptr);
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return c->pageId.isNotEmpty() && c->pageId != firstPage; }, 20000))
        << "the page loads again";
    EXPECT_EQ (windowsMade, 1);
}

// Minimised during a song: the page still feeds the music ring and the route says so; a take
// stopped meanwhile is reported by the program's own toast.
TEST_F (KaraokeWindowEditor, AMinimisedWindowKeepsTheSongAndReportsTakesElsewhere)
{
    auto* k = open();
    ASSERT_NE (k, nullptr);
    ASSERT_TRUE (playUntilHeard (*k, "songA1"));
    const auto route = TRANS ("Mirel player");
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return k->getStatusPill().getText() == route; }, 5000));
    k->onRecordToggle();
    ASSERT_TRUE (processor->recorder.recording.load());

    ASSERT_TRUE (minimise (*k));
    // Two seconds later: still the song's tone, still the page's route.
    mireltest::runMessageLoopFor (2000);
    EXPECT_EQ (toneInRing(), Site::toneHz ("songA1"));
    EXPECT_TRUE (processor->controls.karaokeActive.load());
    EXPECT_EQ (k->getStatusPill().getText(), route);

    mireltest::clearToast();
    k->onRecordToggle();
    ASSERT_FALSE (processor->recorder.recording.load());
    EXPECT_TRUE (mireltest::toastText().startsWith ("Saved ")) << mireltest::toastText();
    EXPECT_TRUE (k->getToastLayer() == nullptr || ! toastIsOver (k->getToastLayer()));
    EXPECT_TRUE (toastIsOver (nullptr)) << "no anchor";
    editor->getModal().close();

    // Shown again, the song still plays.
    editor->openKaraokeWindow();
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return k->isShowing(); }, 5000));
    EXPECT_EQ (toneInRing(), Site::toneHz ("songA1"));
}
} // namespace

namespace
{
// The ids of the server's playback devices that the program makes for its karaoke windows.
juce::StringArray karaokeSinks()
{
    juce::StringArray ids;
    for (const auto& d : mirel::platform::listPlaybackDevices())
        if (d.id.startsWith ("mirel_own_karaoke_"))
            ids.add (d.id);
    return ids;
}

// The window's page plays into a sink of the window's own, which goes when the window goes.
TEST_F (KaraokeWindowEditor, ThePagePlaysIntoASinkOfTheWindowsOwnThatGoesWithIt)
{
    auto* k = open();
    ASSERT_NE (k, nullptr);
    ASSERT_EQ (karaokeSinks().size(), 1);
    const auto sink = karaokeSinks()[0];
    ASSERT_TRUE (playUntilHeard (*k, "songA1"));
    const int self = (int) ::getpid();
    int pageStreams = 0;
    for (const auto& s : mirel::platform::listApplicationStreams())
        if (s.processId != self)
        {
            ++pageStreams;
            EXPECT_EQ (s.deviceId, sink) << s.applicationName;
        }
    EXPECT_GT (pageStreams, 0);

    k->closeNow();
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return editor->getKaraokeWindow() == nullptr; }, 5000));
    EXPECT_TRUE (karaokeSinks().isEmpty());
}
} // namespace
