// The frameless karaoke window on a private X server with a window manager: where it opens, the
// title-bar pills, closing with and without the confirmation, maximising, full screen, the status
// pill's repaints and the toast layer.
#include "karaoke/ui/KaraokeContent.h"
#include "karaoke/ui/KaraokeWindow.h"
#include "karaoke/ui/ScorePill.h"
#include "I18n.h"
#include "PluginProcessor.h"
#include "platform/WindowUtilities.h"
#include "support/InstalledLookAndFeel.h"
#include "support/SyntheticMouse.h"
#include "ui/StudioToast.h"
#include "support/XServerWithWindowManager.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
// Drives one real window per test through three kinds of input: direct calls to its mouse and key
// handlers, hand-run ticks and updates, and, in the last test, pointer events through the X
// server. SetUp builds the processor before the window that uses it, and TearDown takes them apart
// in reverse. Tests set state on the processor or the window's content, trigger the step that
// reads it, then check bounds, flags and the close count. Whatever finishes asynchronously is
// awaited by running the message loop with a timeout, since nothing is delivered while a test body
// blocks.
struct KaraokeWindowTest : mireltest::InstalledLookAndFeel
{
    void SetUp() override
    {
        // GoogleTest still runs TearDown after a skip here, so TearDown has to cope with a null
        // window and processor.
        if (! xserver.available())
            GTEST_SKIP() << xserver.problem();
        InstalledLookAndFeel::SetUp();
        processor = ProcessorHarness::make();
        // Several tests run the message loop. With the timer stopped, the processor's own callback
        // can't change state between a test's setup and its checks.
        processor->stopTimer();
        window = std::make_unique<KaraokeWindow> (*processor, lf);
        window->onClose = [this] { ++closes; };
    }
    void TearDown() override
    {
        // The desktop refers to the kiosk component by pointer, so full screen has to end while
        // the window still exists, even when a failed assertion cut the test short.
        if (juce::Desktop::getInstance().getKioskModeComponent() == window.get())
            juce::Desktop::getInstance().setKioskModeComponent (nullptr);
        // The window goes first because its destructor still writes to the processor, clearing
        // karaokeActive.
        window.reset();
        processor.reset();
        InstalledLookAndFeel::TearDown();
    }

    // Dereferences the primary display, so it needs the display that SetUp has checked for.
    static juce::Rectangle<int> userArea()
    {
        return mirel::platform::userAreaOf (*juce::Desktop::getInstance().getDisplays().getPrimaryDisplay());
    }
    // mods takes raw juce::ModifierKeys flags. The text character stays 0, so the handlers can
    // match only on key code and modifiers.
    static juce::KeyPress key (int code, int mods = 0) { return juce::KeyPress (code, juce::ModifierKeys (mods), 0); }

    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<KaraokeWindow> window;
    // Counts onClose calls. A test that closes more than once sets it back to 0 before each round.
    int closes = 0;
};

TEST_F (KaraokeWindowTest, OpensCentredOnTheAnchorInsideTheUserArea)
{
    juce::Component anchor;
    const auto area = userArea();
    // The anchor sits off centre so that clamping matters on small screens. In a 1280 x 800 area
    // the window is 1240 x 760, with 20 px to spare on each side, and following the anchor 40 px
    // to the right would push it out.
    anchor.setBounds (area.withSizeKeepingCentre (500, 400).translated (40, 20));
    anchor.addToDesktop (0);
    anchor.setVisible (true);
    // The prefix stays untranslated.
    EXPECT_EQ (window->getName(), "Mirel Studio - " + TRANS ("Sing Karaoke"));
    window->showNear (&anchor);
    ASSERT_TRUE (window->isOnDesktop());
    // The preferred size is 1440 x 960, cut down to leave 40 px of the user area free in each
    // direction: 1920 x 1080 gives 1440 x 960, while 1280 x 800 gives 1240 x 760.
    const int w = juce::jmin (area.getWidth() - 40, 1440), h = juce::jmin (area.getHeight() - 40, 960);
    EXPECT_EQ (window->getWidth(), w);
    EXPECT_EQ (window->getHeight(), h);
    EXPECT_TRUE (area.contains (window->getBounds()));
    EXPECT_TRUE (window->isVisible());
    // The content fills everything under the 38 px title bar.
    EXPECT_EQ (window->getContent()->getBounds(), juce::Rectangle<int> (0, 38, w, h - 38));
    // Buttons are placed from the right edge, so their x depends on the width. At 1440 the close
    // button spans 1404 to 1432, leaving 8 px beside it, and the main-window button starts at
    // 1222.
    EXPECT_EQ (window->getButtonBounds (KaraokeWindow::close), juce::Rectangle<int> (w - 36, 6, 28, 26));
    EXPECT_EQ (window->getButtonBounds (KaraokeWindow::mainWindow), juce::Rectangle<int> (w - 218, 6, 28, 26));

    // Resizing never goes below the minimum.
    auto bounds = juce::Rectangle<int> (0, 0, 600, 400);
    // checkBounds isn't const and the window hands out a const reference, hence the cast.
    auto& c = const_cast<juce::ComponentBoundsConstrainer&> (window->getConstrainer());
    // The four flags are top, left, bottom and right, so this acts as a drag of the bottom-right
    // corner. The constrainer edits bounds in place.
    c.checkBounds (bounds, window->getBounds(), area, false, false, true, true);
    EXPECT_GE (bounds.getWidth(), 1100);
    EXPECT_GE (bounds.getHeight(), 760);

    // A second open keeps its place.
    const auto placed = window->getBounds();
    window->setVisible (false);
    // Without an anchor, a fresh placement would have no shifted centre to work from. Equal bounds
    // therefore mean the earlier position was reused.
    window->showNear (nullptr);
    EXPECT_EQ (window->getBounds(), placed);
}

// Recomputes the title-bar layout from right to left and compares it at each width. The status
// pill sits left of the main-window button, the score pill left of that, and the title ends before
// the leftmost one that shows.
TEST_F (KaraokeWindowTest, TitlePillsGiveWayInNarrowWindows)
{
    auto& status = window->getStatusPill();
    status.set ("Mirel player", juce::Colours::green, "detail");
    // The width depends on the text, so it is read after set and stays valid for the whole loop.
    const int p = status.preferredWidth();
    for (int w : { 1440, 1100, 900, 700, 600, 560, 500, 400 })
    {
        SCOPED_TRACE (w);
        // setSize doesn't pass through the constrainer, so widths under the 1100 minimum can be
        // tried too.
        window->setSize (w, 800);
        const int m = w - 218;
        const int px = m - p - 14;
        // The two pills have separate limits, so they don't vanish in a fixed order. Taking a
        // status pill of 120 and a score pill of 100: at 700, px is 348 and sx is 238, so only the
        // status shows. At 600, px is 248, the status gives up its place, sx becomes 268 and only
        // the score shows.
        const bool statusShown = px > 300;
        EXPECT_EQ (status.isVisible(), statusShown);
        auto& score = window->getScorePill();
        const int r = statusShown ? px : m - 4;
        const int sx = r - score.getWidth() - 10;
        // The position is checked for a hidden pill as well: layout places it first and then
        // decides whether it fits.
        EXPECT_EQ (score.getX(), sx);
        EXPECT_EQ (score.isVisible(), sx > 260);
        // The title keeps 12 px from a visible pill, or 10 px from the main-window button when
        // both are hidden. With the widths above, 600 gives 256 and 500 gives 272.
        const int edge = score.isVisible() ? sx - 12 : statusShown ? px - 12 : m - 10;
        EXPECT_EQ (window->titleRightEdge(), edge);
    }
    status.set ({}, juce::Colours::green, "detail");
    // An empty text hides the pill even at a width with plenty of room. The size change makes the
    // window lay out its title bar again.
    window->setSize (1440, 900);
    EXPECT_EQ (status.preferredWidth(), 0);
    EXPECT_FALSE (status.isVisible());
}

// Relies on the return value of set, which tells whether the text, colour or detail differs from
// what the pill already holds.
TEST_F (KaraokeWindowTest, StatusPillRepaintsOnlyOnAChange)
{
    auto& pill = window->getStatusPill();
    // The rows run in order on one pill, each compared with the row before. After the repeat, each
    // row alters a single field, so a comparison that left one out would fail on its row.
    const struct
    {
        juce::String text;
        juce::Colour colour;
        juce::String detail;
        bool changes;
    } steps[] = {
        { "Mirel player", juce::Colours::green, "a", true },
        { "Mirel player", juce::Colours::green, "a", false },
        { "Mirel player", juce::Colours::red, "a", true },
        { "Mirel player", juce::Colours::red, "b", true },
        { "", juce::Colours::red, "b", true },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.text + " " + step.detail);
        EXPECT_EQ (pill.set (step.text, step.colour, step.detail), step.changes);
        EXPECT_EQ (pill.getText(), step.text);
        EXPECT_EQ (pill.getDotColour(), step.colour);
        EXPECT_EQ (pill.getTooltip(), step.detail);
    }
    // The last row left the text empty. Zero width then means no room is claimed, although the
    // colour and detail are still stored.
    EXPECT_EQ (pill.preferredWidth(), 0);
    pill.set ("Mirel player", juce::Colours::green, "a");
    EXPECT_GT (pill.preferredWidth(), 58);
}

TEST_F (KaraokeWindowTest, StatusPillShowsTheContentsRouteAndLaysOutOnlyOnANewWidth)
{
    auto* content = window->getContent();
    ASSERT_NE (content, nullptr);
    auto& pill = window->getStatusPill();
    const struct
    {
        bool feeding, transposes, ad;
        const char* tap;
        const char* label;
    } routes[] = {
        { true, true, false, "running", "Mirel player" },
        { false, true, false, "running", "System audio" },
        { false, false, false, "running", "System audio - Direct" },
        { false, true, false, "suspended", "Click the video to start the sound" },
        { false, true, true, "running", "Ad" },
        { true, true, true, "running", "Ad - Muted" },
    };
    // An ad outranks the other states, and feeding then only decides whether it is muted. Without
    // an ad, feeding gives the player label; otherwise a suspended tap or missing transposition
    // picks the system audio variant. The order matters, as the checks after the loop start from
    // the last row.
    for (const auto& r : routes)
    {
        SCOPED_TRACE (r.label);
        processor->controls.karaokeActive = r.feeding;
        processor->blockStatus.transposeApplies = r.transposes;
        // The object is reference-counted and the juce::var built from it below takes ownership,
        // so the bare new needs no delete.
        auto* report = new juce::DynamicObject();
        report->setProperty ("ad", r.ad);
        report->setProperty ("tap", r.tap);
        content->feed.onPageState (juce::var (report));
        // The flags and the report are only inputs. The pill gets its label when this call reads
        // them.
        window->updateStatusPill();
        EXPECT_EQ (pill.getText(), TRANS (r.label));
        EXPECT_TRUE (pill.getTooltip().isNotEmpty());
        // isVisible is the pill's own flag, so this holds although the window itself has not been
        // shown.
        EXPECT_TRUE (pill.isVisible());
        // The right edge stays fixed 14 px before the main-window button, so a longer label grows
        // to the left.
        EXPECT_EQ (pill.getRight(), window->getButtonBounds (KaraokeWindow::mainWindow).getX() - 14);
    }

    // Nothing new: no repaint, no layout. A new colour at the same width: a repaint, no layout.
    auto& repaints = mireltest::watchRepaints (pill);
    const int layouts = window->getPillLayoutCount();
    window->updateStatusPill();
    EXPECT_EQ (repaints.requests, 0);
    pill.set (pill.getText(), juce::Colours::purple, pill.getTooltip());
    // The purple set above asked for a repaint itself. Clearing the count leaves only what the
    // update requests when it puts the route's colour back.
    repaints.requests = 0;
    window->updateStatusPill();
    EXPECT_GT (repaints.requests, 0);
    EXPECT_EQ (window->getPillLayoutCount(), layouts);
    // Another width lays the title bar out again.
    processor->controls.karaokeActive = false;
    // The last report still says an ad is running, so dropping the feed turns "Ad - Muted" into
    // the shorter "Ad" and exactly one layout follows.
    window->updateStatusPill();
    EXPECT_EQ (window->getPillLayoutCount(), layouts + 1);
}

TEST_F (KaraokeWindowTest, TheScorePillFollowsScoringSwitchedElsewhere)
{
    auto* content = window->getContent();
    ASSERT_NE (content, nullptr);
    // One tick up front lets the pill catch up with the current settings before repaints are
    // counted.
    content->timerCallback();
    auto& repaints = mireltest::watchRepaints (window->getScorePill());
    for (const bool on : { true, false })
    {
        auto s = processor->scoreSettings;
        s.enabled = on;
        processor->setScoreSettings (s); // as the main window's score menu does
        // Cleared after the setter, so the repaint counted below comes from the content's tick,
        // which is where the pill learns of the change.
        repaints.requests = 0;
        content->timerCallback();
        EXPECT_GT (repaints.requests, 0) << on;
        EXPECT_EQ (window->getScorePill().isOn(), on);
    }
}

// The processor outlives the window here. A flag left set would report an active feed with no
// window behind it.
TEST_F (KaraokeWindowTest, DestructionClearsTheFeedFlag)
{
    window->showNear (nullptr);
    processor->controls.karaokeActive = true;
    window.reset();
    EXPECT_FALSE (processor->controls.karaokeActive.load());
}

TEST_F (KaraokeWindowTest, ClosingAsksOnlyWithAVideo)
{
    window->showNear (nullptr);
    processor->controls.karaokeActive = true;
    // No video is loaded, so the close completes within this call: one callback, window hidden,
    // feed flag cleared.
    window->requestClose();
    EXPECT_EQ (closes, 1);
    EXPECT_FALSE (window->isVisible());
    EXPECT_FALSE (processor->controls.karaokeActive.load());

    enum Answer { returnKey, escapeKey, outside, keepButton, closeButton };
    const struct
    {
        const char* name;
        Answer answer;
        bool closes;
    } cases[] = {
        { "Return closes", returnKey, true },
        { "Escape keeps singing", escapeKey, false },
        { "a click outside the card keeps singing", outside, false },
        { "Keep singing", keepButton, false },
        { "Close the window", closeButton, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        closes = 0;
        window->showNear (nullptr); // new content after a close
        // As if a packet had just come: the live content's feed keeps the flag.
        window->getContent()->nowMs = [] { return 1000.0; };
        processor->controls.karaokeActive = true;
        // A non-empty video id is what makes requestClose ask first.
        window->getContent()->pageVideoId = "dQw4w9WgXcQ";
        window->requestClose();
        auto* confirm = window->getCloseConfirm();
        ASSERT_NE (confirm, nullptr);
        EXPECT_TRUE (confirm->isOnDesktop());
        // The confirmation is a desktop window of its own laid exactly over this one, so clicks
        // beside the card reach it and not the title bar.
        EXPECT_EQ (confirm->getScreenBounds(), window->getScreenBounds());
        EXPECT_FALSE (confirm->roundedCorners);
        window->requestClose(); // a second close click is ignored
        EXPECT_EQ (window->getCloseConfirm(), confirm);
        EXPECT_TRUE (window->isVisible());

        // The keep and close button bounds used below also come from this painting pass, so it has
        // to precede the clicks.
        auto image = confirm->createComponentSnapshot (confirm->getLocalBounds()); // lays the card out
        const auto card = confirm->getCardBounds();
        ASSERT_FALSE (card.isEmpty());
        // The card's free area does nothing.
        confirm->mouseDown (mireltest::mouseAt (*confirm, card.getTopLeft() + juce::Point<int> (8, 8)));
        EXPECT_FALSE (confirm->isDismissed());
        switch (c.answer)
        {
            case returnKey: EXPECT_TRUE (confirm->keyPressed (key (juce::KeyPress::returnKey))); break;
            case escapeKey: EXPECT_TRUE (confirm->keyPressed (key (juce::KeyPress::escapeKey))); break;
            // The point (2, 2) is inside the overlay's corner but outside the card.
            case outside: confirm->mouseDown (mireltest::mouseAt (*confirm, { 2, 2 })); break;
            case keepButton: confirm->mouseDown (mireltest::mouseAt (*confirm, confirm->getKeepBounds().getCentre())); break;
            case closeButton: confirm->mouseDown (mireltest::mouseAt (*confirm, confirm->getCloseBounds().getCentre())); break;
        }
        EXPECT_TRUE (confirm->isDismissed());
        // Only the first answer counts.
        confirm->mouseDown (mireltest::mouseAt (*confirm, confirm->getCloseBounds().getCentre()));
        // An answer only marks the overlay as dismissed; it is removed later from the message
        // loop. The confirm pointer must not be used after this wait.
        EXPECT_TRUE (mireltest::runMessageLoopUntil ([this] { return window->getCloseConfirm() == nullptr; }, 2000));
        EXPECT_EQ (closes, c.closes ? 1 : 0);
        EXPECT_EQ (window->isVisible(), ! c.closes);
        EXPECT_EQ (processor->controls.karaokeActive.load(), ! c.closes);
        window->getContent()->pageVideoId.clear();
    }
    // Modifiers leave the keys alone.
    window->getContent()->pageVideoId = "dQw4w9WgXcQ";
    // The last case closed the window, so the question is raised here on a hidden one. It is left
    // unanswered and goes away with the window in TearDown.
    window->requestClose();
    auto* confirm = window->getCloseConfirm();
    ASSERT_NE (confirm, nullptr);
    // Returning false leaves the key to other handlers, and the overlay stays open.
    EXPECT_FALSE (confirm->keyPressed (key (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier)));
    EXPECT_FALSE (confirm->keyPressed (key (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier)));
    EXPECT_FALSE (confirm->isDismissed());
}

TEST_F (KaraokeWindowTest, DoubleClickMaximisesAndRestoresUnlessDraggedBetween)
{
    window->showNear (nullptr);
    const auto area = userArea();
    const auto start = window->getScreenBounds();
    // Within the 38 px title bar and clear of the buttons.
    const juce::Point<int> inTitle (200, 20);
    window->mouseDoubleClick (mireltest::mouseAt (*window, inTitle));
    EXPECT_EQ (window->getScreenBounds(), area);
    // The bounds from before maximising are kept for the way back. An empty rectangle means there
    // is nothing to restore, and that is what decides what the next double-click does.
    EXPECT_EQ (window->getRestoreBounds(), start);
    window->mouseDoubleClick (mireltest::mouseAt (*window, inTitle));
    EXPECT_EQ (window->getScreenBounds(), start);
    EXPECT_TRUE (window->getRestoreBounds().isEmpty());

    // Not on a button nor below the title bar.
    window->mouseDoubleClick (mireltest::mouseAt (*window, window->getButtonBounds (KaraokeWindow::back).getCentre()));
    window->mouseDoubleClick (mireltest::mouseAt (*window, { 200, 60 }));
    EXPECT_EQ (window->getScreenBounds(), start);

    // A drag in between forgets the restore bounds: the next double-click maximises again.
    window->mouseDoubleClick (mireltest::mouseAt (*window, inTitle));
    // A press and release without movement is enough to drop the restore bounds. The window still
    // fills the area, and had the bounds been kept, the next double-click would return it to
    // start.
    window->mouseDown (mireltest::mouseAt (*window, inTitle));
    window->mouseUp (mireltest::mouseAt (*window, inTitle));
    EXPECT_TRUE (window->getRestoreBounds().isEmpty());
    window->mouseDoubleClick (mireltest::mouseAt (*window, inTitle));
    EXPECT_EQ (window->getScreenBounds(), area);
}

TEST_F (KaraokeWindowTest, EscapeLeavesFullScreenAndAClosesLeavesItFirst)
{
    window->showNear (nullptr);
    const auto escape = key (juce::KeyPress::escapeKey);
    // Outside full screen the key is not consumed, so it stays available to others.
    EXPECT_FALSE (window->keyPressed (escape));
    window->toggleFullScreen();
    EXPECT_TRUE (window->isFullScreen());
    EXPECT_FALSE (window->keyPressed (key (juce::KeyPress::escapeKey, juce::ModifierKeys::altModifier)));
    EXPECT_TRUE (window->keyPressed (escape));
    EXPECT_FALSE (window->isFullScreen());

    window->mouseDown (mireltest::mouseAt (*window, window->getButtonBounds (KaraokeWindow::fullScreen).getCentre()));
    EXPECT_TRUE (window->isFullScreen());
    // The button bounds are asked for again because full screen changed the width they are
    // measured from. With no video loaded, the press closes at once.
    window->mouseDown (mireltest::mouseAt (*window, window->getButtonBounds (KaraokeWindow::close).getCentre()));
    EXPECT_FALSE (window->isFullScreen());
    EXPECT_FALSE (window->isVisible());
    EXPECT_EQ (closes, 1);
}

TEST_F (KaraokeWindowTest, TitleButtonsReachTheirCallbacks)
{
    window->showNear (nullptr);
    int shown = 0, toggled = 0;
    juce::Rectangle<int> settingsArea;
    // These callbacks capture locals by reference, so they may only fire while the test body runs.
    window->onShowMainWindow = [&] { ++shown; };
    window->onToggleScoring = [&] { ++toggled; };
    window->onScoreSettings = [&] (juce::Rectangle<int> r) { settingsArea = r; };
    window->mouseDown (mireltest::mouseAt (*window, window->getButtonBounds (KaraokeWindow::mainWindow).getCentre()));
    EXPECT_EQ (shown, 1);
    auto& score = window->getScorePill();
    score.onToggle();
    EXPECT_EQ (toggled, 1);
    score.onSettings();
    // The callback receives the pill's screen bounds, which lets its owner place something beside
    // the pill.
    EXPECT_EQ (settingsArea, score.getScreenBounds());

    // Without a callback the pill stores the flipped setting itself.
    window->onToggleScoring = nullptr;
    const bool before = processor->scoreSettings.enabled;
    score.onToggle();
    EXPECT_NE (processor->scoreSettings.enabled, before);
    EXPECT_EQ (score.isOn(), processor->scoreSettings.enabled);

    auto& library = window->getContent()->library;
    const bool hidden = library.sideHidden;
    window->mouseDown (mireltest::mouseAt (*window, window->getButtonBounds (KaraokeWindow::songPanel).getCentre()));
    EXPECT_NE (library.sideHidden, hidden);

    // The tip text only labels a failing row; the check itself is that hit-testing agrees with the
    // bounds each button reports.
    const struct { int button; const char* tip; } tips[] = {
        { KaraokeWindow::back, "Back" }, { KaraokeWindow::reload, "Reload the page" },
        { KaraokeWindow::songPanel, "Show / hide the song panel" }, { KaraokeWindow::close, "Close" },
        { KaraokeWindow::fullScreen, "Full screen" }, { KaraokeWindow::mainWindow, "Show the Mirel main window" },
    };
    for (const auto& t : tips)
        EXPECT_EQ (window->titleButtonAt (window->getButtonBounds (t.button).getCentre()), t.button) << t.tip;
    EXPECT_EQ (window->titleButtonAt ({ 100, 20 }), KaraokeWindow::none);
}

TEST_F (KaraokeWindowTest, ToastsGoToTheLayerOnlyWhileTheWindowShows)
{
    // The layer is at most 640 wide, centred, 92 high and directly under the title bar. For the
    // first owner, (1440 - 640) / 2 = 400 is added to x and 50 + 38 = 88 is y. The second is
    // narrower than 640, so the layer takes its full width.
    const struct { juce::Rectangle<int> owner, layer; } places[] = {
        { { 100, 50, 1440, 900 }, { 100 + 400, 88, 640, 92 } },
        { { 0, 0, 500, 700 }, { 0, 38, 500, 92 } },
    };
    for (const auto& p : places)
        EXPECT_EQ (KaraokeWindow::ToastLayer::placeFor (p.owner), p.layer);

    // A toast for a hidden window creates no layer at all.
    window->showToast (StudioToast::done, "Hidden", "m", 3000);
    EXPECT_EQ (window->getToastLayer(), nullptr);

    window->showNear (nullptr);
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([this] { return window->isShowing(); }, 3000));
    window->showToast (StudioToast::done, "Shown", "m", 3000);
    auto* layer = window->getToastLayer();
    ASSERT_NE (layer, nullptr);
    EXPECT_TRUE (layer->isVisible());
    EXPECT_EQ (layer->getScreenBounds(), KaraokeWindow::ToastLayer::placeFor (window->getScreenBounds()));
    {
        // The toast state is shared, so it is read under its lock. The braces release the lock
        // before the message loop runs again.
        const juce::ScopedLock held (StudioToast::state().lock);
        EXPECT_TRUE (StudioToast::state().isOver (layer));
    }
    // A click on the card shortens it to 200 ms from now; a click beside it does nothing.
    juce::Rectangle<int> card;
    // Painting is what fills in toastBounds, so each poll paints the layer into a scratch image
    // and then reads the card's place under the lock.
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] {
        // The card has its place once it has begun to slide in.
        juce::Image canvas (juce::Image::ARGB, layer->getWidth(), layer->getHeight(), true);
        juce::Graphics g (canvas);
        layer->paint (g);
        const juce::ScopedLock held (StudioToast::state().lock);
        card = StudioToast::state().toastBounds;
        return ! card.isEmpty();
    }, 2000));
    ASSERT_FALSE (card.isEmpty());
    // The click 4 px outside the card's corner comes first, while the toast still has its full
    // time. The second one, on the centre, is the click that shortens it.
    layer->mouseDown (mireltest::mouseEventAt (*layer, card.getBottomRight().translated (4, 4).toFloat()));
    layer->mouseDown (mireltest::mouseEventAt (*layer, card.getCentre().toFloat()));
    {
        const juce::ScopedLock held (StudioToast::state().lock);
        const auto& shown = StudioToast::state().current;
        // Start plus duration minus now is the time left. If a toast starts at 1000 and is clicked
        // at 1500, its duration becomes 700, and at 1510 there are 190 ms to go.
        EXPECT_LE (shown.startMs + shown.durationMs - StudioToast::nowMs(), 200);
    }
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return ! layer->isVisible(); }, 2000)) << "gone after the click";

    // It follows the window, and hides once the window closes.
    window->showToast (StudioToast::done, "Shown", "m", 3000);
    // The layer was hidden, not necessarily kept, so the pointer is fetched again after the new
    // toast.
    layer = window->getToastLayer();
    ASSERT_NE (layer, nullptr);
    ASSERT_TRUE (layer->isVisible());
    window->setTopLeftPosition (window->getX() + 30, window->getY() + 10);
    EXPECT_TRUE (mireltest::runMessageLoopUntil (
        [&] { return layer->getScreenBounds() == KaraokeWindow::ToastLayer::placeFor (window->getScreenBounds()); }, 2000));
    window->closeNow();
    // The timer has to stop as well, or a hidden layer would go on ticking after the close.
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return ! layer->isVisible() && ! layer->isTimerRunning(); }, 2000));
}
} // namespace

namespace
{
// Real pointer input through the X server, as a person drags the title bar and clicks its buttons.
TEST_F (KaraokeWindowTest, RealPointerDragsTheTitleBarAndClosesByTheButton)
{
    window->showNear (nullptr);
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([this] { return window->isShowing(); }, 3000));
    // The window manager may still place it: start once the place has held for a while.
    ASSERT_TRUE (mireltest::waitUntilPlaced (*window));
    const auto start = window->getScreenBounds();
    const auto grip = start.getTopLeft() + juce::Point<int> (300, 20);
    ASSERT_TRUE (xserver.moveMouse (grip.x, grip.y));
    // Pointer moves arrive asynchronously. Waiting until the window sees the pointer at the grip
    // keeps the press from landing at an older position.
    mireltest::runMessageLoopUntil ([&] { return window->getMouseXYRelative() == juce::Point<int> (300, 20); }, 2000);
    ASSERT_TRUE (xserver.setMouseButtonDown (true));
    mireltest::runMessageLoopUntil ([&] { return juce::Desktop::getInstance().getMainMouseSource().isDragging()
                                                 || juce::ModifierKeys::currentModifiers.isLeftButtonDown(); }, 2000);
    // Five steps of (10, 6) add up to the (50, 30) expected below. The pause after each lets the
    // window handle it as part of a continuous drag instead of one jump.
    for (int step = 1; step <= 5; ++step)
    {
        xserver.moveMouse (grip.x + step * 10, grip.y + step * 6);
        mireltest::runMessageLoopFor (30);
    }
    ASSERT_TRUE (xserver.setMouseButtonDown (false));
    EXPECT_TRUE (mireltest::runMessageLoopUntil (
        [&] { return window->getScreenPosition() == start.getTopLeft() + juce::Point<int> (50, 30); }, 3000))
        << window->getScreenBounds().toString();

    // Worked out after the drag, since the button moved along with the window.
    const auto closeAt = window->localPointToGlobal (window->getButtonBounds (KaraokeWindow::close).getCentre());
    ASSERT_TRUE (xserver.moveMouse (closeAt.x, closeAt.y));
    // The hover shows that the move has been processed, so the press that follows hits the close
    // button.
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([this] { return window->getHoveredButton() == KaraokeWindow::close; }, 3000));
    xserver.setMouseButtonDown (true);
    xserver.setMouseButtonDown (false);
    // Press and release were both queued without running the loop, so the close happens during
    // this wait. The count of 1 also rules out a second callback up to that point.
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([this] { return closes == 1 && ! window->isVisible(); }, 3000));
}
} // namespace
