// The pitch editor view under real mouse and key events on a private X server.

#include "takes/editor/ui/PitchEditorView.h"

#include "support/InstalledLookAndFeel.h"
#include "support/MenuWindows.h"
#include "support/PitchViewRig.h"
#include "support/ScreenInput.h"
#include "support/XServerWithoutWindowManager.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

namespace
{
// Sends pointer and key events through the X server, so a press, drag or key reaches the view by
// way of its window. The tests know notes by id: 1000 is the one starting at 1.0 s, 1500 the one
// at 1.5 s.
class PitchEditorOnScreen : public mireltest::InstalledLookAndFeel
{
protected:
    void SetUp() override
    {
        InstalledLookAndFeel::SetUp();
        // GTEST_SKIP returns from SetUp with rig and window still null. GoogleTest runs TearDown
        // all the same, where resetting a null unique_ptr does nothing.
        if (! xserver.available())
            GTEST_SKIP() << xserver.problem();
        rig = std::make_unique<mireltest::PitchViewRig> (lf);
        // The roll is 960 px of the 1006, so 9.6 s gives 100 px a second.
        rig->visibleSeconds = 9.6;
        auto& view = *rig->view;
        view.setSize (1006, 442);
        view.setAnalysis (mireltest::rollAnalysis ({ { 1.0, 1.4, 60.0f }, { 1.5, 1.9, 64.0f }, { 3.0, 3.4, 67.0f } }, 10.0),
                          mireltest::aMinor(), "A Minor", false);
        ASSERT_TRUE (xserver.moveMouse (0, 0));
        window = std::make_unique<mireltest::InputWindow> (1026, 462);
        ASSERT_TRUE (window->waitUntilShown());
        window->place (view);
    }

    void TearDown() override
    {
        // Reverse of the order in SetUp: the window shows the rig's view, and the rig was built on
        // lf.
        window.reset();
        rig.reset();
        InstalledLookAndFeel::TearDown();
    }

    PitchEditorView& view() { return *rig->view; }

    // The index must be valid in both notes and spans, which run in parallel. The y uses the
    // edited pitch, so the point follows a shifted note. With the roll starting at 0 s, note 0 has
    // its middle at 1.2 s, so x is 46 + 120 = 166.
    juce::Point<int> centreOf (int index)
    {
        const auto& s = view().spans[(size_t) index];
        return juce::Point<float> (view().timeToX ((s.start + s.end) / 2.0), view().pitchToY (view().editedCentre (view().notes[(size_t) index])))
            .roundToInt();
    }

    bool pointAt (juce::Point<int> p) { return mireltest::pointAt (xserver, *window, view(), p); }
    bool button (bool down) { return mireltest::setButton (xserver, *window, down); }

    std::unique_ptr<mireltest::PitchViewRig> rig;
    std::unique_ptr<mireltest::InputWindow> window;
};
} // namespace

TEST_F (PitchEditorOnScreen, APressThatStaysInTheDeadZoneOnlyPicks)
{
    // Both notes start out picked, so finding 1000 alone at the end shows that the press replaces
    // the selection.
    view().selection = { 1000, 1500 };
    const auto p = centreOf (0);
    ASSERT_TRUE (pointAt (p));
    ASSERT_TRUE (button (true));
    // pointAt passes the pixel to the right first: the pointer goes to (3, -3), then (2, -3).
    ASSERT_TRUE (pointAt (p + juce::Point<int> (2, -3)));
    ASSERT_TRUE (button (false));
    EXPECT_EQ (view().selection, std::vector<int> { 1000 });
    EXPECT_EQ (rig->undoSteps, 0);
    EXPECT_TRUE (rig->edit.noteEdits.empty());
    EXPECT_TRUE (rig->edit.noteTimes.empty());
}

TEST_F (PitchEditorOnScreen, ADragUpOverManyMovesIsOneUndoStep)
{
    const auto p = centreOf (0);
    ASSERT_TRUE (pointAt (p));
    ASSERT_TRUE (button (true));
    // Two semitones up in 1 px steps: E4 is the key note nearest to the end.
    const int rise = (int) std::lround (4.0f * view().pixelsPerSemitone);
    // Each pixel is a move of its own, yet only one undo step may result. The climb is four rows,
    // from 60 to 64, hence the 400 cents expected below.
    for (int dy = 1; dy <= rise; ++dy)
        ASSERT_TRUE (pointAt (p - juce::Point<int> (0, dy)));
    ASSERT_TRUE (button (false));
    EXPECT_EQ (rig->undoSteps, 1);
    ASSERT_NE (rig->edit.findNoteEdit (1000), nullptr);
    EXPECT_NEAR (rig->edit.findNoteEdit (1000)->pitchShiftCents, 400.0f, 0.01f);
    EXPECT_EQ (view().selection, std::vector<int> { 1000 });
    EXPECT_EQ (view().dragMode, PitchEditorView::noDrag);
}

TEST_F (PitchEditorOnScreen, ArrowKeysGoToTheWindowWhenNoNoteIsPicked)
{
    // Focus by a click on the empty roll, which also clears the selection.
    ASSERT_TRUE (mireltest::clickAt (xserver, *window, view(), { 700, 80 }));
    ASSERT_TRUE (view().hasKeyboardFocus (false));
    EXPECT_TRUE (view().selection.empty());
    ASSERT_TRUE (mireltest::tapAndSettle (xserver, *window, XK_Up));
    // The arrow comes first and the marker key of tapAndSettle after it. This must stop the test
    // on an empty list, where getFirst would return a default KeyPress.
    ASSERT_GE (window->unhandledKeys.size(), 2);
    EXPECT_EQ (window->unhandledKeys.getFirst().getKeyCode(), juce::KeyPress::upKey);
    EXPECT_EQ (rig->undoSteps, 0);

    // With a note picked the view takes it: one undo step, one key note up.
    ASSERT_TRUE (mireltest::clickAt (xserver, *window, view(), centreOf (1)));
    window->unhandledKeys.clear();
    ASSERT_TRUE (mireltest::tapAndSettle (xserver, *window, XK_Up));
    EXPECT_EQ (window->unhandledKeys.size(), 1); // only the marker
    EXPECT_EQ (rig->undoSteps, 1);
    ASSERT_NE (rig->edit.findNoteEdit (1500), nullptr);
    EXPECT_NEAR (rig->edit.findNoteEdit (1500)->pitchShiftCents, 100.0f, 0.01f); // E4 -> F4
}

TEST_F (PitchEditorOnScreen, LevelMenuSetsTheStrengthOfTheNextFix)
{
    // The first down lands on the first item, so n downs choose level n - 1: 3 give level 2, 1
    // gives level 0. A failed assertion leaves only the lambda, and the test goes on.
    const auto choose = [] (int downs) {
        ASSERT_TRUE (mireltest::pumpUntil ([] { return mireltest::openMenuWindow() != nullptr; }));
        auto* menu = mireltest::openMenuWindow();
        for (int i = 0; i < downs; ++i)
            menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    };
    // From the Level button.
    ASSERT_TRUE (mireltest::clickAt (xserver, *window, view(), view().levelArea.getCentre()));
    choose (3);
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return view().level == 2; }));
    EXPECT_EQ (view().levelName(), "Studio");
    view().showLevelMenu();
    choose (1);
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return view().level == 0; }));
    EXPECT_TRUE (rig->edit.noteEdits.empty());
    EXPECT_EQ (rig->undoSteps, 0);

    // Dismissed: no change.
    view().showLevelMenu();
    ASSERT_TRUE (mireltest::pumpUntil ([] { return mireltest::openMenuWindow() != nullptr; }));
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (mireltest::pumpUntil ([] { return mireltest::openMenuWindow() == nullptr; }));
    EXPECT_EQ (view().level, 0);

    // The view gone while its menu is open: the choice is dropped.
    view().showLevelMenu();
    // From here view() would dereference a null rig, so only the closing of the menu can be
    // checked.
    rig.reset();
    choose (2);
    EXPECT_TRUE (mireltest::pumpUntil ([] { return mireltest::openMenuWindow() == nullptr; }));
}
