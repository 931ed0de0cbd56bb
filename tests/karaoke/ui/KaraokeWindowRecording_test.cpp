// The karaoke window's recording control with the real recorder, as the program opens and wires
// the window: on a private X server with openbox, the processor recording on a private sound
// server. What the control shows is read back from the screen, as the window's own paints left it.
#include "ui/main/PluginEditor.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "karaoke/VideoSite.h"
#include "karaoke/ui/KaraokeContent.h"
#include "karaoke/ui/KaraokeWindow.h"
#include "quick/QuickActions.h"
#include "takes/SessionRecorder.h"
#include "ui/StudioModal.h"

#include "support/FixtureVideoSite.h"
#include "support/MenuWindows.h"
#include "support/PrivatePulseServer.h"
#include "support/ProcessorOnSoundServer.h"
#include "support/TempFolder.h"
#include "support/ToastState.h"
#include "support/WebViewHelperPath.h"
#include "support/XServerWithWindowManager.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using Editor = LarimonAudioProcessorEditor;

namespace
{
// An area of the screen as the X server shows it.
juce::Image screenArea (juce::Rectangle<int> area)
{
    auto* d = xserver.connection();
    juce::Image out (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    XImage* image = XGetImage (d, DefaultRootWindow (d), area.getX(), area.getY(), (unsigned) area.getWidth(),
                               (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto p = XGetPixel (image, x, y);
            out.setPixelAt (x, y, juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff), (juce::uint8) (p & 0xff)));
        }
    XDestroyImage (image);
    return out;
}

// The share of pixels whose channels differ by more than 40.
double differingShare (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return 1.0;
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            differing += std::abs (p.getRed() - q.getRed()) > 40 || std::abs (p.getGreen() - q.getGreen()) > 40
                                 || std::abs (p.getBlue() - q.getBlue()) > 40
                             ? 1
                             : 0;
        }
    return differing / (double) (a.getWidth() * a.getHeight());
}

// The share of pixels near a colour.
double shareNear (const juce::Image& image, juce::Colour c)
{
    int near = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            near += std::abs (p.getRed() - c.getRed()) < 30 && std::abs (p.getGreen() - c.getGreen()) < 30
                            && std::abs (p.getBlue() - c.getBlue()) < 30
                        ? 1
                        : 0;
        }
    return near / (double) (image.getWidth() * image.getHeight());
}

struct KaraokeWindowRecording : ::testing::Test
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

        const auto problem = audio.start ({ { "phones", "Headphones", "headphone" } }, "phones", "Headphones");
        ASSERT_TRUE (problem.isEmpty()) << problem;

        editor = std::make_unique<Editor> (*processor, Editor::Context { true, false });
        editor->karaokeWindowMaker = [this] (LarimonAudioProcessor& p, ModernLookAndFeel& lf) {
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
            if (processor->recorder.recording.load())
                editor->toggleRecording();
            if (auto* k = editor->getKaraokeWindow(); k != nullptr && k->isVisible())
                k->closeNow();
            editor->getModal().close();
            editor.reset();
        }
        mireltest::runMessageLoopFor (50);
        audio.stop();
        karaoke::setVideoSiteForTests ({}, {});
    }

    // Opens the window through the editor, placed and in front with the focus.
    KaraokeWindow* open()
    {
        editor->openKaraokeWindow();
        auto* k = editor->getKaraokeWindow();
        if (k == nullptr || ! mireltest::runMessageLoopUntil ([k] { return k->isShowing(); }, 5000)
            || ! mireltest::waitUntilPlaced (*k))
            return nullptr;
        mireltest::runMessageLoopUntil ([k] { return k->getPeer() != nullptr && k->getPeer()->isFocused(); }, 3000);
        return k;
    }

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

    // The control's whole rectangle (its first hotspot, which ends where the recordings cell
    // ends), from the content's last paint.
    juce::Rectangle<int> controlBounds (KaraokeWindow::Content& content)
    {
        const auto recordingsTip = TRANS ("Recordings: listen, edit, make a video");
        juce::Rectangle<int> found;
        mireltest::runMessageLoopUntil ([&] {
            juce::Rectangle<int> recordings;
            for (const auto& h : content.hotspots)
                if (h.tooltip == recordingsTip)
                    recordings = h.bounds;
            for (const auto& h : content.hotspots)
                if (! recordings.isEmpty() && h.tooltip.isEmpty() && h.bounds.getRight() == recordings.getRight()
                    && h.bounds.getY() == recordings.getY() && h.bounds.getWidth() > 150)
                    found = h.bounds;
            return ! found.isEmpty();
        }, 5000);
        return found;
    }

    // The label's part of the control: from 8 px after the record icon to the tracks cell.
    static juce::Rectangle<int> labelArea (juce::Rectangle<int> control)
    {
        return control.withTrimmedLeft (36).withTrimmedRight (36 + 36 + 44).reduced (0, 4);
    }

    // The label as the screen shows it matches the label the content paints for the recorder's
    // state now; a paint of the same moment is compared, so the time must not turn meanwhile.
    ::testing::AssertionResult screenShowsTheLabel (KaraokeWindow::Content& content, juce::String& shown)
    {
        double last = 1.0;
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            mireltest::runMessageLoopFor (120); // the timer's paints reach the screen
            const auto control = controlBounds (content);
            const auto label = labelArea (control);
            const auto before = content.recordButtonText();
            const auto screen = screenArea (content.localAreaToGlobal (label));
            juce::Image painted (juce::Image::RGB, content.getWidth(), content.getHeight(), true);
            {
                juce::Graphics g (painted);
                content.paint (g);
            }
            if (content.recordButtonText() != before || controlBounds (content) != control)
                continue; // the time turned in between
            last = differingShare (screen, painted.getClippedImage (label));
            if (last < 0.002) // a digit differs in far more
            {
                shown = before;
                return ::testing::AssertionSuccess();
            }
        }
        return ::testing::AssertionFailure() << "the screen's label differs in " << last * 100.0 << "% of its pixels";
    }

    mireltest::ProcessorOnSoundServer audio;
    std::unique_ptr<LarimonAudioProcessor>& processor = audio.processor;
    mireltest::FixtureVideoSite site;
    mireltest::ScopedTempFolder folder { "karaoke-window-recording" };
    std::unique_ptr<Editor> editor;
};
} // namespace

// A press on the control runs the window's record callback once, the recorder starts a take on the
// device, and the window's own paints show "Stop 00:0n" with the take's time running on; a second
// press stops it through the same callback.
TEST_F (KaraokeWindowRecording, APressRecordsThroughTheWindowAndTheLabelShowsTheTime)
{
    auto* k = open();
    ASSERT_NE (k, nullptr);
    auto* content = k->getContent();
    int toggles = 0;
    ASSERT_TRUE (k->onRecordToggle);
    k->onRecordToggle = [&toggles, bound = k->onRecordToggle] {
        ++toggles;
        bound();
    };
    const auto control = controlBounds (*content);
    ASSERT_FALSE (control.isEmpty());
    juce::String shown;
    ASSERT_TRUE (screenShowsTheLabel (*content, shown));
    EXPECT_EQ (shown, TRANS ("Audio Rec"));
    const auto idle = screenArea (content->localAreaToGlobal (labelArea (control)));
    EXPECT_LT (shareNear (idle, content->lookAndFeel.palette.danger), 0.2);

    click (content->localPointToGlobal (control.getPosition().translated (16, control.getHeight() / 2)));
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return processor->recorder.recording.load(); }, 5000));
    EXPECT_EQ (toggles, 1);

    // A second into the take the screen reads "Stop 00:01" (or later), the label on red.
    ASSERT_TRUE (mireltest::runMessageLoopUntil (
        [&] { return processor->recorder.samplesWritten.load() >= (juce::int64) processor->recorder.sampleRate.load(); }, 10000));
    ASSERT_TRUE (screenShowsTheLabel (*content, shown));
    const auto stop = TRANS ("Stop") + " 00:0";
    ASSERT_TRUE (shown.startsWith (stop)) << shown;
    const int first = shown.getTrailingIntValue();
    EXPECT_GE (first, 1) << shown;
    const auto firstArea = content->localAreaToGlobal (labelArea (controlBounds (*content)));
    const auto firstImage = screenArea (firstArea);
    EXPECT_GT (shareNear (firstImage, content->lookAndFeel.palette.danger), 0.5);

    // The time runs on by itself.
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return content->recordButtonText() != shown; }, 3000));
    ASSERT_TRUE (screenShowsTheLabel (*content, shown));
    EXPECT_TRUE (shown.startsWith (stop)) << shown;
    EXPECT_GT (shown.getTrailingIntValue(), first);
    EXPECT_GT (differingShare (firstImage, screenArea (firstArea)), 0.005) << "the screen changed with the time";

    mireltest::clearToast();
    click (content->localPointToGlobal (controlBounds (*content).getPosition().translated (16, control.getHeight() / 2)));
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return ! processor->recorder.recording.load(); }, 5000));
    EXPECT_EQ (toggles, 2);
    EXPECT_TRUE (juce::File (editor->getLastTakeFolder()).getChildFile ("Mix.wav").existsAsFile());
    editor->getModal().close();
    ASSERT_TRUE (screenShowsTheLabel (*content, shown));
    EXPECT_EQ (shown, TRANS ("Audio Rec"));
}

// The record shortcut while the window shows: a take starts without the window's callback, and
// the window's next paints turn the control red with the running time; the shortcut stops it.
TEST_F (KaraokeWindowRecording, ATakeStartedByTheShortcutShowsOnTheControl)
{
    auto* k = open();
    ASSERT_NE (k, nullptr);
    auto* content = k->getContent();
    int toggles = 0;
    k->onRecordToggle = [&toggles, bound = k->onRecordToggle] {
        ++toggles;
        bound();
    };
    const auto control = controlBounds (*content);
    ASSERT_FALSE (control.isEmpty());
    const auto danger = content->lookAndFeel.palette.danger;
    EXPECT_LT (shareNear (screenArea (content->localAreaToGlobal (labelArea (control))), danger), 0.2);

    ASSERT_NE (processor->quickActions, nullptr);
    ASSERT_TRUE (processor->quickActions->onRecord);
    processor->quickActions->onRecord();
    ASSERT_TRUE (processor->recorder.recording.load());
    EXPECT_EQ (toggles, 0);
    // Nothing repaints the content but its own timer.
    EXPECT_TRUE (mireltest::runMessageLoopUntil (
        [&] { return shareNear (screenArea (content->localAreaToGlobal (labelArea (controlBounds (*content)))), danger) > 0.5; },
        3000));
    ASSERT_TRUE (mireltest::runMessageLoopUntil (
        [&] { return processor->recorder.samplesWritten.load() >= (juce::int64) processor->recorder.sampleRate.load(); }, 10000));
    juce::String shown;
    ASSERT_TRUE (screenShowsTheLabel (*content, shown));
    EXPECT_TRUE (shown.startsWith (TRANS ("Stop") + " 00:0")) << shown;
    EXPECT_GE (shown.getTrailingIntValue(), 1) << shown;

    mireltest::clearToast();
    processor->quickActions->onRecord();
    EXPECT_FALSE (processor->recorder.recording.load());
    EXPECT_TRUE (mireltest::toastText().startsWith ("Saved ")) << mireltest::toastText();
    editor->getModal().close();
    EXPECT_TRUE (mireltest::runMessageLoopUntil (
        [&] { return shareNear (screenArea (content->localAreaToGlobal (labelArea (controlBounds (*content)))), danger) < 0.2; },
        3000));
}

// What covered the video goes without a trace and the picture never stops: a page whose player
// flips between two colours ten times a second keeps flipping beside the saved-take dialog, and shows
// its own colours again where a menu and the dialog were, once they closed.
TEST_F (KaraokeWindowRecording, ThePictureRunsOnBesideTheSavedTakeAndWhereMenusAndDialogsWere)
{
    auto* k = open();
    ASSERT_NE (k, nullptr);
    auto* content = k->getContent();
    content->playSong ("songA1abcde");
    ASSERT_TRUE (mireltest::runMessageLoopUntil (
        [&] {
            return content->pageVideoId == "songA1abcde" && content->webView != nullptr && content->webView->isVisible()
                   && content->webView->embeddedWindow() != 0;
        },
        30000))
        << "page " << content->pageVideoId << ", web view " << (content->webView != nullptr ? "made" : "none")
        << (content->webView != nullptr && content->webView->isVisible() ? ", shown" : "")
        << (content->webView != nullptr && content->webView->embeddedWindow() != 0 ? ", embedded" : "") << ", error "
        << content->pageError;
    // The colour follows the page's clock, a tenth of a second each, not the count of animation
    // frames: a loaded web view shows only some of the frames it makes, and with a colour per
    // frame those can all be of one colour.
    bool flipping = false;
    content->webView->evaluateJavascript (
        "(() => { const d = document.createElement ('div');"
        " d.style.cssText = 'position:fixed;left:0;top:0;right:0;bottom:0;z-index:999999;background:#20a060';"
        " (document.querySelector ('#movie_player') || document.body).appendChild (d);"
        " const f = (t) => { d.style.background = (Math.floor (t / 100) % 2) ? '#20a060' : '#2060a0'; requestAnimationFrame (f); };"
        " f (performance.now()); return 1; })()",
        [&] (const auto& r) { flipping = r.ok; });
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return flipping; }, 10000));

    const juce::Colour green (0xff20a060), blue (0xff2060a0);
    // Both colours seen in a few samples of a small square: the picture runs there.
    const auto runs = [&] (juce::Point<int> at) {
        bool sawGreen = false, sawBlue = false;
        for (int i = 0; i < 40 && ! (sawGreen && sawBlue); ++i)
        {
            mireltest::runMessageLoopFor (40);
            const auto square = screenArea (juce::Rectangle<int> (6, 6).withCentre (at));
            sawGreen = sawGreen || shareNear (square, green) > 0.9;
            sawBlue = sawBlue || shareNear (square, blue) > 0.9;
        }
        return sawGreen && sawBlue;
    };
    const auto web = content->localAreaToGlobal (content->webArea);
    const auto corner = web.getTopLeft().translated (8, 8), centre = web.getCentre();
    ASSERT_TRUE (runs (corner));
    ASSERT_TRUE (runs (centre));

    // A menu over the middle of the video, closed again.
    juce::PopupMenu menu;
    for (int i = 1; i <= 6; ++i)
        menu.addItem (i, "Item " + juce::String (i));
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (juce::Rectangle<int> (1, 1).withCentre (centre)));
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([] { return mireltest::openMenuWindow() != nullptr; }, 5000));
    mireltest::runMessageLoopFor (300);
    juce::PopupMenu::dismissAllActiveMenus();
    mireltest::runMessageLoopFor (200);
    EXPECT_TRUE (runs (centre + juce::Point<int> (20, 20))) << "where the menu was";

    // A take saved: its dialog over the video, the picture running beside it and, closed, under it.
    editor->toggleRecording();
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return processor->recorder.recording.load(); }, 5000));
    mireltest::runMessageLoopFor (500);
    editor->toggleRecording();
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return editor->getModal().isShowing(); }, 5000));
    const auto dialog = editor->getModal().getScreenBounds();
    ASSERT_TRUE (web.intersects (dialog)) << web.toString() << " " << dialog.toString();
    ASSERT_FALSE (dialog.expanded (12).contains (corner));
    EXPECT_TRUE (runs (corner)) << "beside the saved-take dialog";
    editor->getModal().close();
    mireltest::runMessageLoopFor (200);
    EXPECT_TRUE (runs (web.getIntersection (dialog).getCentre())) << "where the dialog was";
}
