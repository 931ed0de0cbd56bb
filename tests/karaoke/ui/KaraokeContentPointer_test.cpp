// The karaoke content's input kit with the real pointer and keys (XTest) in a window under a window
// manager: presses and tooltips of overlapping controls, the seek bar shielding what is drawn
// under it, a disabled button, the cursor, the splitter's limits, and Delete and Escape on the
// selected marker.
#include "karaoke/ui/KaraokeContent.h"
#include "PluginProcessor.h"

#include "support/InstalledLookAndFeel.h"
#include "support/MessagePump.h"
#include "support/ScreenInput.h"
#include "support/TempFolder.h"
#include "support/XServerWithWindowManager.h"

#include <gtest/gtest.h>

namespace
{
// The content with controls of the test's own painted over it: two that overlap (the later one
// without a tooltip), one under the seek bar and a disabled button.
struct ContentWithControls : KaraokeWindow::Content
{
    using Content::Content;

    // The test's controls are added during painting, so they and the seek bar's place don't exist
    // until the first paint has run.
    void paint (juce::Graphics& g) override
    {
        // The base paint goes first: the seek bar is placed from songPanelBounds, and hotspots
        // added later take precedence over earlier ones where they overlap.
        Content::paint (g);
        // The test's own seek bar instead of the song panel's seek areas.
        seekBarBounds = { songPanelBounds.getX() + 20, songPanelBounds.getY() + 60, 400, 6 };
        markerTrackBounds = timelineBounds = {};
        addHotspot (first, [this] { pressed << "first "; }, "first");
        addHotspot (second, [this] { pressed << "second "; });
        // This reaches 20 px above and below the 6 px bar, so a point can be off the bar and still
        // on this control, which shows where the bar's shielding ends.
        addHotspot (seekBarBounds.expanded (0, 20), [this] { pressed << "under "; }, "under the seek bar");
        // The last argument disables the button. It still gets an action, so a press that wrongly
        // came through would show up in `pressed`.
        paintTextButton (g, disabled, "Off", juce::Colours::cyan, 0, [this] { pressed << "disabled "; }, false);
    }

    // `first` and `second` share x 90 to 150 and y 40 to 70, with the centre at (120, 55); the
    // corners used by the single-control cases lie outside that area.
    const juce::Rectangle<int> first { 30, 20, 120, 50 }, second { 90, 40, 120, 50 }, disabled { 250, 20, 100, 40 };
    juce::String pressed;
};

// Each test gets its own processor, content and window. The content has to be painted before a
// test starts, since the tests read rectangles that painting sets.
struct KaraokeContentPointer : mireltest::InstalledLookAndFeel
{
    void SetUp() override
    {
        ASSERT_TRUE (xserver.available()) << xserver.problem();
        InstalledLookAndFeel::SetUp();
        // Must precede the processor's construction, because the AudioProcessor constructor is
        // what picks this type up.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        // Stopped before any message is pumped, so the processor's timer callback doesn't run in
        // the middle of a test.
        processor->stopTimer();
        KaraokeWindow::Content::Options o;
        o.dataFolder = folder.folder;
        o.withWebView = false;
        content = std::make_unique<ContentWithControls> (*processor, lf, o);
        content->setSize (1200, 700);
        window = std::make_unique<mireltest::InputWindow> (1220, 720);
        window->place (*content);
        ASSERT_TRUE (window->waitUntilShown());
        // Hotspots are filled by painting, so a non-empty list means the paint that also sets
        // seekBarBounds is done.
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! content->hotspots.empty(); }));
    }

    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the window shows the content, and the content
        // was given the processor and the look and feel.
        window.reset();
        content.reset();
        processor.reset();
        InstalledLookAndFeel::TearDown();
    }

    // The point is in the content's own coordinates, the same ones mousePos is compared in.
    bool pointAt (juce::Point<int> p) { return mireltest::pointAt (xserver, *window, *content, p); }
    bool setButton (bool down) { return mireltest::setButton (xserver, *window, down); }

    mireltest::ScopedTempFolder folder { "karaoke-content-pointer" };
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<ContentWithControls> content;
    std::unique_ptr<mireltest::InputWindow> window;
};

juce::MouseCursor cursor (juce::MouseCursor::StandardCursorType type) { return juce::MouseCursor (type); }
} // namespace

TEST_F (KaraokeContentPointer, PressesTooltipsAndCursorsFollowTheLaterControlAndTheSeekBar)
{
    using C = juce::MouseCursor;
    const auto seek = content->seekBarBounds;
    ASSERT_FALSE (seek.isEmpty());
    const auto overlap = content->first.getIntersection (content->second);
    struct Case
    {
        const char* what;
        juce::Point<int> at;
        const char* tooltip;
        C::StandardCursorType cursor;
        const char* pressed;
        bool scrubs;
    };
    // getBottom() is already the first pixel below the bar, so +5 is the sixth and still scrubs,
    // while getY() - 7 is the seventh above and presses the control beneath. The bar takes over
    // only the press: the tooltip still comes from the control under it. In the overlap the
    // tooltip is empty, because the text of `first` doesn't show through `second`.
    const Case cases[] = {
        { "the first control alone", content->first.getTopLeft() + juce::Point<int> (5, 5), "first", C::PointingHandCursor, "first ", false },
        { "where the two overlap", overlap.getCentre(), "", C::PointingHandCursor, "second ", false },
        { "the second control alone", content->second.getBottomRight() - juce::Point<int> (5, 5), "", C::PointingHandCursor, "second ",
          false },
        { "the seek bar", seek.getCentre(), "under the seek bar", C::PointingHandCursor, "", true },
        { "6 px below the seek bar", { seek.getCentreX(), seek.getBottom() + 5 }, "under the seek bar", C::PointingHandCursor, "", true },
        { "7 px above the seek bar", { seek.getCentreX(), seek.getY() - 7 }, "under the seek bar", C::PointingHandCursor, "under ", false },
        { "a disabled button", content->disabled.getCentre(), "", C::NormalCursor, "", false },
        { "the splitter", content->splitterBounds.getCentre(), "", C::LeftRightResizeCursor, "", false },
        { "an empty part of the song panel", content->songPanelBounds.getBottomLeft() + juce::Point<int> (40, -10), "", C::NormalCursor, "",
          false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        content->pressed.clear();
        ASSERT_TRUE (pointAt (c.at));
        EXPECT_EQ (content->mousePos, c.at);
        EXPECT_EQ (content->getTooltip(), c.tooltip);
        EXPECT_EQ (content->getMouseCursor(), cursor (c.cursor));
        ASSERT_TRUE (setButton (true));
        EXPECT_EQ (content->scrubbing, c.scrubs);
        ASSERT_TRUE (setButton (false));
        EXPECT_FALSE (content->scrubbing);
        // Read after the release, so it covers actions run on either half of the click. The string
        // collects every action, so a press reaching both overlapping controls would give two
        // words.
        EXPECT_EQ (content->pressed, c.pressed);
    }

    // Leaving the window forgets the hover point.
    const auto outside = window->getScreenBounds().getBottomRight() + juce::Point<int> (-2, 10);
    // The point is 10 px below the window's bottom edge but still within its width.
    ASSERT_TRUE (xserver.moveMouse (outside.x, outside.y));
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return content->mousePos == juce::Point<int> (-1, -1); }));
}

TEST_F (KaraokeContentPointer, TheSplitterStopsAtItsLimitsAndKeepsTheLaidOutWidth)
{
    // 1200 px: at most half of the 1176 px inside the margins fits, though the drag asks for 640.
    struct Case
    {
        int toX, widthWhileDragging, stored;
    };
    // The panel is on the right, so dragging left widens it. At x = 700 there are 500 px to the
    // right edge and the width is 482, 18 less. By the same sum x = 5 would give 1177, held to
    // 640, and x = 1195 would give -13, raised to 300.
    for (const auto& c : { Case { 5, 640, 588 }, Case { 1195, 300, 300 }, Case { 700, 482, 482 } })
    {
        SCOPED_TRACE (c.toX);
        // Cleared each round, so the check at the end proves that this drag marked the library as
        // changed.
        content->libraryDirty = false;
        // The splitter stays where the previous round left it, so its position is read afresh each
        // time.
        ASSERT_TRUE (pointAt (content->splitterBounds.getCentre()));
        ASSERT_TRUE (setButton (true));
        ASSERT_TRUE (pointAt ({ c.toX, content->splitterBounds.getCentreY() }));
        EXPECT_TRUE (content->sideDragging);
        EXPECT_EQ (content->library.sideWidth, c.widthWhileDragging);
        ASSERT_TRUE (setButton (false));
        EXPECT_FALSE (content->sideDragging);
        // On release the width asked for gives way to the one laid out: 640 becomes 588, and the
        // other two already fit.
        EXPECT_EQ (content->library.sideWidth, c.stored);
        EXPECT_EQ (content->sidePanelBounds.getWidth(), c.stored);
        EXPECT_TRUE (content->libraryDirty);
    }
}

TEST_F (KaraokeContentPointer, DeleteAndEscapeActOnTheSelectedMarkerOnly)
{
    const unsigned long deleteKey = 0xffff, escapeKey = 0xff1b; // XK_Delete, XK_Escape
    auto& song = content->library.songFor ({ "songA1", "Title", "Channel", 200.0 });
    content->currentSongId = "songA1";
    content->grabKeyboardFocus();
    // Keys go to the focused component, so the first tap has to wait until the focus has really
    // arrived.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return content->hasKeyboardFocus (false); }));
    ASSERT_TRUE (pointAt (content->first.getCentre())); // over no marker

    struct Case
    {
        const char* what;
        unsigned long key;
        int selected;
        bool consumed;
        size_t markersLeft;
    };
    // -1 stands for no selection. Without one, neither key is consumed and all three markers stay;
    // Escape with one only drops the selection.
    const Case cases[] = {
        { "Delete with a selected marker", deleteKey, 1, true, 2 },
        { "Delete without one", deleteKey, -1, false, 3 },
        { "Escape with a selected marker", escapeKey, 1, true, 3 },
        { "Escape without one", escapeKey, -1, false, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Refilled each round, since the first case removes a marker.
        song.markers = { { 5.0, 2, 1.0f }, { 10.0, 0, 1.0f }, { 20.0, 3, 1.0f } };
        content->selectedMarker = c.selected;
        // The window's list grows over the rounds, so only the difference counts.
        const int unhandled = window->unhandledKeys.size();
        ASSERT_TRUE (mireltest::tapAndSettle (xserver, *window, c.key));
        // The window's own F12 marker always reaches it; the key itself only when not consumed.
        EXPECT_EQ (window->unhandledKeys.size() - unhandled, c.consumed ? 1 : 2);
        EXPECT_EQ (song.markers.size(), c.markersLeft);
        EXPECT_EQ (content->selectedMarker, -1);
        if (c.key == deleteKey && c.consumed)
        {
            // Removing index 1 (10.0) from 5.0, 10.0, 20.0 moves 20.0 into its place; the count
            // alone wouldn't tell which marker was deleted.
            EXPECT_EQ (song.markers[1].t, 20.0) << "the selected one went";
        }
    }
}
