// The saved-take dialog under real key and mouse events on a private X server.

#include "ModernLookAndFeel.h"
#include "I18n.h"
#include "takes/ui/SavedTakeDialog.h"

#include "support/InstalledLookAndFeel.h"
#include "support/ScreenInput.h"
#include "support/TempFolder.h"
#include "support/XServerWithoutWindowManager.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <X11/keysym.h>

namespace
{
const char* const takeName = "Take 2026-10-19 20-15-03";

// Sums the differences of red, green and blue, so equal colours give 0 and the largest result is
// 765. For example (10, 20, 30) against (12, 18, 30) gives 4. Alpha is left out, which lets a
// translucent fill be compared with the opaque colour it was made from.
int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

// Records what the dialog reports, in the order it arrives. The callbacks keep a pointer to this
// object, so it must stay at its address for as long as the attached dialog can call. Assigning a
// fresh value to it empties the lists and keeps the callbacks working.
struct Calls
{
    std::vector<std::pair<int, juce::File>> actions;
    std::vector<juce::File> deletes;
    std::vector<std::pair<juce::File, juce::File>> renames;
    int closes = 0;

    void attach (SavedTakeDialog& d)
    {
        d.onAction = [this] (int id, const juce::File& f) { actions.emplace_back (id, f); };
        d.onDelete = [this] (const juce::File& f) { deletes.push_back (f); };
        d.onRenamed = [this] (const juce::File& a, const juce::File& b) { renames.emplace_back (a, b); };
        d.onClose = [this] { ++closes; };
    }

    bool none() const { return actions.empty() && deletes.empty() && renames.empty() && closes == 0; }
};

// A take folder on disk and the dialog for it, shown in a window with the keyboard focus in the
// name editor.
class SavedTakeOnScreen : public mireltest::InstalledLookAndFeel
{
protected:
    void SetUp() override
    {
        if (! xserver.available())
            GTEST_SKIP() << xserver.problem();
        InstalledLookAndFeel::SetUp();

        parent = mireltest::makeTempFolder ("mirel-takes");
        ASSERT_TRUE (parent.isDirectory());
        take = parent.getChildFile (takeName);
        ASSERT_TRUE (take.createDirectory());
        ASSERT_TRUE (take.getChildFile ("take.wav").replaceWithText ("RIFF fixture"));
    }

    void TearDown() override
    {
        window.reset();
        // The dialog must go before the fixture's members are destroyed: calls is declared last
        // and so would be destroyed first, while the callbacks still point at it.
        dialog.reset();
        parent.deleteRecursively();
        InstalledLookAndFeel::TearDown();
    }

    // Builds the dialog and returns once its editor has the focus, since keys sent earlier would
    // not reach it. A failed assertion leaves just this helper; the test body that called it goes
    // on.
    void show (bool videoFirst)
    {
        dialog = std::make_unique<SavedTakeDialog> (&lf, take, videoFirst);
        calls.attach (*dialog);
        // The width counts here; the dialog works out its own height from it, and the window below
        // is sized from that result.
        dialog->setSize (460, 1);
        ASSERT_TRUE (xserver.moveMouse (0, 0));   // away from where the window opens: nothing hovered
        window = std::make_unique<mireltest::InputWindow> (480, dialog->getHeight() + 20);
        ASSERT_TRUE (window->waitUntilShown());
        window->place (*dialog);
        ASSERT_TRUE (mireltest::pumpUntil ([this] { return dialog->getNameEditor().hasKeyboardFocus (false); }));
    }

    // Types lower-case letters, digits and spaces into the focused editor.
    void type (const juce::String& text)
    {
        // X11 keysyms for these characters equal their character codes, so 's' can be sent as 0x73
        // without a table.
        for (auto c : text)
            ASSERT_TRUE (xserver.tapKey (c == ' ' ? (unsigned long) XK_space : (unsigned long) c));
        // End adds no text. It leaves the caret behind the last character, so a second call
        // appends.
        ASSERT_TRUE (mireltest::tapAndSettle (xserver, *window, XK_End));
    }

    void click (juce::Point<int> p) { ASSERT_TRUE (mireltest::clickAt (xserver, *window, *dialog, p)); }

    juce::Point<int> rowCentre (int index) const { return dialog->getActions()[(size_t) index].bounds.getCentre(); }

    juce::File parent, take;
    std::unique_ptr<SavedTakeDialog> dialog;
    std::unique_ptr<mireltest::InputWindow> window;
    Calls calls;
};
} // namespace

TEST_F (SavedTakeOnScreen, TheEditorHasTheFocusWithItsTextSelected)
{
    show (false);
    auto& editor = dialog->getNameEditor();
    EXPECT_EQ (editor.getHighlightedRegion(), juce::Range<int> (0, editor.getTotalNumChars()));
    EXPECT_EQ (editor.getText(), takeName);

    // Typing replaces the whole name.
    type ("song");
    EXPECT_EQ (editor.getText(), "song");
    EXPECT_TRUE (dialog->nameEdited());
}

TEST_F (SavedTakeOnScreen, ReturnRenamesAndAnEditClearsTheStatus)
{
    show (false);
    type ("evening song");
    ASSERT_TRUE (mireltest::tapAndSettle (xserver, *window, XK_Return));

    const auto renamed = parent.getChildFile ("evening song");
    EXPECT_TRUE (renamed.getChildFile ("take.wav").existsAsFile());
    // A juce::File is a path, not a handle: take still names the old folder after the rename, so
    // it must no longer exist.
    EXPECT_FALSE (take.exists());
    ASSERT_EQ (calls.renames.size(), 1u);
    EXPECT_EQ (calls.renames[0], std::make_pair (take, renamed));
    EXPECT_EQ (dialog->getStatusText(), "Name saved");
    EXPECT_FALSE (dialog->isStatusError());
    // Return is not the editor's: it reaches the window too.
    EXPECT_TRUE (window->unhandledKeys.contains (juce::KeyPress (juce::KeyPress::returnKey)));

    // This also needs the focus to have stayed in the editor after Return, as nothing clicks into
    // it again.
    type ("x");
    EXPECT_TRUE (dialog->getStatusText().isEmpty());
}

TEST_F (SavedTakeOnScreen, RowsInTheirOrderAndTheFirstEmphasised)
{
    // Both rounds use the same folder, which works because the name is never edited and the click
    // therefore renames nothing.
    for (bool videoFirst : { false, true })
    {
        SCOPED_TRACE (videoFirst ? "video first" : "plain");
        show (videoFirst);
        EXPECT_EQ (dialog->getActions()[0].id, videoFirst ? SavedTakeDialog::makeVideo : SavedTakeDialog::seeTake);

        // The first row is tinted with the accent at rest, the second is the card colour.
        ASSERT_EQ (dialog->getHover(), SavedTakeDialog::noPart);
        const auto image = dialog->createComponentSnapshot (dialog->getLocalBounds(), true, 1.0f);
        // In a row 460 wide the sample is at x = 230 - 60 = 170, three pixels below the top edge,
        // to read the background and not the text.
        const auto firstFill = image.getPixelAt (rowCentre (0).x - 60, dialog->getActions()[0].bounds.getY() + 3);
        const auto secondFill = image.getPixelAt (rowCentre (1).x - 60, dialog->getActions()[1].bounds.getY() + 3);
        EXPECT_NEAR (firstFill.getFloatAlpha(), 0.16f, 0.01f);
        // The snapshot stores premultiplied colour. At alpha 0.16, about 41 of 255, one stored
        // step becomes about 6 when the colour is read back, so rounding alone can use up much of
        // the 12 allowed.
        EXPECT_LE (distance (firstFill, lf.palette.accentBlue), 12);
        EXPECT_LE (distance (secondFill, lf.palette.cardBgTop), 6);

        click (rowCentre (0));
        ASSERT_EQ (calls.actions.size(), 1u);
        // The plain numbers pin the ids themselves, which the comparison with the enum names above
        // would not notice changing.
        EXPECT_EQ (calls.actions[0].first, videoFirst ? 1 : 2);
        EXPECT_EQ (calls.actions[0].second, take);
        calls = {};
        window.reset();
        dialog.reset();
    }
}

TEST_F (SavedTakeOnScreen, SaveNameWaitsForAChangedName)
{
    show (false);
    const auto save = dialog->getSaveBounds().getCentre();

    // With the name unchanged the button still counts as hovered, but it keeps the normal cursor
    // and a click on it has no effect.
    ASSERT_TRUE (mireltest::pointAt (xserver, *window, *dialog, save));
    EXPECT_EQ (dialog->getHover(), SavedTakeDialog::savePart);
    EXPECT_EQ (dialog->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    click (save);
    EXPECT_TRUE (calls.none());
    EXPECT_TRUE (dialog->getStatusText().isEmpty());
    EXPECT_TRUE (take.isDirectory());

    // Over a row the pointer becomes the hand.
    ASSERT_TRUE (mireltest::pointAt (xserver, *window, *dialog, rowCentre (2)));
    EXPECT_EQ (dialog->getHover(), 2);
    EXPECT_EQ (dialog->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    // Makes the typing replace the old name whatever the earlier click did to the selection;
    // otherwise the folder could end up with both texts in its name.
    dialog->getNameEditor().selectAll();
    type ("b side");
    ASSERT_TRUE (mireltest::pointAt (xserver, *window, *dialog, save));
    EXPECT_EQ (dialog->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    click (save);
    ASSERT_EQ (calls.renames.size(), 1u);
    EXPECT_TRUE (parent.getChildFile ("b side").isDirectory());
    EXPECT_TRUE (calls.actions.empty());
}

TEST_F (SavedTakeOnScreen, AnActionAfterAnEditRenamesFirst)
{
    show (true);
    type ("live one");
    click (rowCentre (2));   // "Open the folder"

    const auto renamed = parent.getChildFile ("live one");
    ASSERT_EQ (calls.renames.size(), 1u);
    ASSERT_EQ (calls.actions.size(), 1u);
    // The action receives the new folder, which shows that the rename had finished before the
    // callback ran. The cast gives the pair the int type that the recorded ids have.
    EXPECT_EQ (calls.actions[0], std::make_pair ((int) SavedTakeDialog::openFolder, renamed));
    EXPECT_TRUE (renamed.isDirectory());

    // Delete and Close get the renamed folder.
    click (dialog->getDeleteBounds().getCentre());
    ASSERT_EQ (calls.deletes.size(), 1u);
    EXPECT_EQ (calls.deletes[0], renamed);
    click (dialog->getCloseButtonBounds().getCentre());
    EXPECT_EQ (calls.closes, 1);
}

TEST_F (SavedTakeOnScreen, AFailedRenameStopsTheAction)
{
    ASSERT_TRUE (parent.getChildFile ("taken").createDirectory());
    show (false);
    type ("taken");
    click (rowCentre (0));

    // Covers the rename callback as well as the action: a refused name must not be reported as a
    // change.
    EXPECT_TRUE (calls.none());
    EXPECT_EQ (dialog->getStatusText(), "A recording named \"taken\" already exists");
    EXPECT_TRUE (dialog->isStatusError());
    EXPECT_EQ (dialog->getNameEditor().getText(), "taken");
    EXPECT_TRUE (take.getChildFile ("take.wav").existsAsFile());
}

TEST_F (SavedTakeOnScreen, ADragOntoAButtonDoesNothing)
{
    show (false);
    // The edit makes Save active and gives the row a rename to do first, so a click wrongly seen
    // in the drag would show up in calls or on disk.
    type ("dragged");
    for (auto target : { dialog->getDeleteBounds(), dialog->getCloseButtonBounds(), dialog->getSaveBounds(),
                         dialog->getActions()[0].bounds })
    {
        // The press is already near the target's centre, 12 pixels to its left, and the pointer
        // then moves 8 and 4 pixels before the release. Close, for one, is at least 96 wide, so
        // there press and release fall on the same button and the movement alone has to cancel the
        // click.
        ASSERT_TRUE (mireltest::pointAt (xserver, *window, *dialog, target.getCentre().translated (-12, 0)));
        ASSERT_TRUE (mireltest::setButton (xserver, *window, true));
        ASSERT_TRUE (mireltest::pointAt (xserver, *window, *dialog, target.getCentre().translated (-4, 0)));
        ASSERT_TRUE (mireltest::pointAt (xserver, *window, *dialog, target.getCentre()));
        ASSERT_TRUE (mireltest::setButton (xserver, *window, false));
    }
    EXPECT_TRUE (calls.none());
    EXPECT_TRUE (take.isDirectory());
}
