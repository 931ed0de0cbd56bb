/*
 * Shows a preset picker inside a plain parent component and checks its sizes, rows, highlight and
 * callbacks, using synthetic mouse and key events. The fixture's show() hands over labels and
 * entries and opens the picker, type() sets the query and rebuilds the rows, and shape() turns the
 * rows into a short text to compare. Rows depend on entries, labels and query together, so a test
 * sets all it needs before it looks at them. Choosing an entry closes the picker, which then has
 * to be shown again.
 */
#include "support/XServerWithoutWindowManager.h"
#include "support/ScopedLookAndFeel.h"
#include "support/SyntheticMouse.h"
#include "presets/ui/PresetPicker.h"

#include <gtest/gtest.h>
#include <clocale>

namespace
{
using Entry = PresetPicker::Entry;

// The bytes have to be marked as UTF-8, since a JUCE string made from a bare char pointer expects
// plain ASCII.
juce::String utf8 (const char* s) { return juce::String (juce::CharPointer_UTF8 (s)); }

// Indices count from 1 and groups run 1, 2, 3, 4 and round again, so six entries fall into groups
// 1, 2, 3, 4, 1, 2. None is a favourite.
std::vector<Entry> someEntries (int count = 6)
{
    std::vector<Entry> out;
    for (int i = 0; i < count; ++i)
        out.push_back ({ i + 1, 1 + i % 4, "Preset " + juce::String (i + 1), i % 2 == 0 ? "A detail" : "",
                         "mirel:" + juce::String (i + 1), false });
    return out;
}

class PresetPickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // picker.
        if (! xserver.available())
            GTEST_FAIL() << xserver.problem();
        parent.setBounds (0, 0, 300, 900);
        picker = std::make_unique<PresetPicker> (lf);
    }

    void show (std::vector<Entry> entries, int selected = 0, PresetPicker::Labels labels = {})
    {
        picker->setLabels (labels);
        picker->setItems (std::move (entries), selected);
        picker->showAt (parent, anchor, false);
    }

    // The text editor posts its change message; rebuild as its handler does.
    void type (const juce::String& text)
    {
        picker->getSearchField().setText (text, false);
        picker->rebuildRows();
    }

    // Kinds of the rows as a text: T title, E entry, M message.
    juce::String shape() const
    {
        juce::String s;
        // One entry in group 1 under its title reads "T1E1"; an empty group 0 with its message
        // reads "T0M0".
        for (const auto& r : picker->getRows())
            s << (r.kind == 0 ? "T" : r.kind == 1 ? "E" : "M") << r.group;
        return s;
    }

    juce::Point<int> pointOnRow (int row, int x) const { return { x, picker->rowTop (row) + 12 }; }

    // Declared before the picker, which is built with its look and feel and so has to be destroyed
    // first.
    mireltest::ScopedLookAndFeel installed;
    ModernLookAndFeel& lf = installed.lf;
    juce::Component parent;
    juce::Rectangle<int> anchor { 40, 10, 60, 30 };
    std::unique_ptr<PresetPicker> picker;
};
} // namespace

TEST_F (PresetPickerTest, WidthAndListHeight)
{
    show (someEntries (3));
    EXPECT_EQ (picker->getPopoverWidth(), 284);
    EXPECT_EQ (picker->getWidth(), 284 + 28);
    EXPECT_EQ (picker->getListHeight(), picker->getRowsTotalHeight()) << "short list: as tall as its rows";

    show (someEntries (40));
    EXPECT_GT (picker->getRowsTotalHeight(), 460);
    EXPECT_EQ (picker->getListHeight(), 460);
    EXPECT_TRUE (picker->getScrollBar().isVisible());

    // The room below the button limits the list, never counted under 80.
    struct Case { int parentHeight, expected; };
    // With a parent 400 high the room is 400 - 44 - 15 - 90 = 251. With 200 it would be 51, so the
    // floor of 80 applies.
    for (const auto c : { Case { 400, 400 - 44 - 15 - 90 }, Case { 200, 80 } })
    {
        parent.setSize (300, c.parentHeight);
        picker->rebuildRows();
        EXPECT_EQ (picker->getListHeight(), c.expected) << c.parentHeight;
    }
    auto* empty = new PresetPicker (lf);
    EXPECT_EQ (empty->getPopoverWidth(), 400) << "without a parent";
    delete empty;
}

TEST_F (PresetPickerTest, RowBuilding)
{
    auto entries = someEntries (4); // groups 1, 2, 3, 4
    // A favourite gets two rows, one in Favourites (group 0) and one in its own group 2, hence E0
    // and E2 in the first two cases.
    entries[1].favourite = true;
    entries[1].name = "Sweet ballad";

    struct Case
    {
        const char* what;
        const char* query;
        bool editable;
        bool withUser;
        const char* shape;
    };
    const Case cases[] = {
        { "all groups", "", true, true, "T0E0T1E1T2E2T3E3T4E4" },
        { "a favourite matching twice", "ballad", true, true, "T0E0T2E2" },
        { "no match: one message", "zzz", true, true, "M1" },
        { "empty favourites keep their title", "", true, false, "T0M0T1E1T2E2T3E3T4M4" },
        { "empty My presets hidden when not editable", "", false, false, "T0M0T1E1T2E2T3E3" },
        { "empty groups go with a query", "Preset 1", true, false, "T1E1" },
    };
    for (const auto& c : cases)
    {
        auto list = entries;
        if (! c.withUser)
        {
            // The last entry is the only one in group 4, so removing it empties My presets.
            list.pop_back();
            list[1].favourite = false;
        }
        PresetPicker::Labels labels;
        labels.editableUserGroup = c.editable;
        show (list, 3, labels);
        type (c.query);
        EXPECT_EQ (shape(), juce::String (c.shape)) << c.what;
    }

    // The matching favourite's Favourites copy is highlighted and Return chooses it.
    show (entries, 0);
    type ("ballad");
    // Row 0 is the Favourites title, so the first match is row 1. The callback gets the entry's
    // index, 2, not the row.
    EXPECT_EQ (picker->getHighlightedRow(), 1);
    int chosen = -1;
    picker->onChoose = [&] (int index) { chosen = index; };
    picker->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (chosen, 2);

    // Messages: the no-match text quotes the trimmed query; "Nothing saved yet" only when editable.
    show (entries, 0);
    type ("  zzz ");
    EXPECT_EQ (picker->messageText (1), "No preset matches \"zzz\"");
    EXPECT_EQ (picker->messageText (4), "Nothing saved yet");
    PresetPicker::Labels fixed;
    fixed.editableUserGroup = false;
    fixed.noMatch = "Nada %1";
    picker->setLabels (fixed);
    EXPECT_EQ (picker->messageText (4), "Nada zzz");

    // No entries at all: Favourites and My presets keep their messages; a query leaves one message.
    picker->setLabels ({});
    show ({}, 0);
    type ("");
    // Without entries the groups 1 to 3 disappear together with their titles.
    EXPECT_EQ (shape(), "T0M0T4M4");
    type ("x");
    EXPECT_EQ (shape(), "M1");
}

TEST_F (PresetPickerTest, KeyboardWrapsPastTitlesAndMessages)
{
    auto entries = someEntries (3); // groups 1, 2, 3; empty Favourites and My presets show messages
    show (entries, 3);
    // Counted from 0, the entries are rows 3, 5 and 7. Going down from 7 passes the title and
    // message in rows 8, 9, 0, 1 and 2 before it stops at 3.
    EXPECT_EQ (shape(), "T0M0T1E1T2E2T3E3T4M4");
    EXPECT_EQ (picker->getHighlightedRow(), 7) << "the selected entry";
    picker->moveHighlight (1);
    EXPECT_EQ (picker->getHighlightedRow(), 3) << "Down on the last entry wraps to the first";
    picker->moveHighlight (-1);
    EXPECT_EQ (picker->getHighlightedRow(), 7) << "Up on the first wraps to the last";

    // Through the search field's hook.
    auto& field = picker->getSearchField();
    field.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (picker->getHighlightedRow(), 3);
    field.keyPressed (juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ (picker->getHighlightedRow(), 3) << "Shift+Down is the text editor's";

    bool dismissed = false;
    picker->onDismiss = [&] { dismissed = true; };
    field.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (dismissed);
    EXPECT_EQ (picker->getParentComponent(), nullptr);
}

TEST_F (PresetPickerTest, MouseStarRowAndFooter)
{
    auto entries = someEntries (4);
    show (entries, 1);
    const int w = picker->getWidth();
    const int firstEntry = 3; // T0 M0 T1 E1

    int stars = 0;
    bool shownDuringStar = false;
    picker->onToggleFavourite = [&] (const juce::String& id) {
        ++stars;
        shownDuringStar = picker->getParentComponent() != nullptr;
        EXPECT_EQ (id, "mirel:1");
    };
    // The star is found by its distance from the right edge: the picker is 312 wide, so the click
    // lands at x = 267.
    picker->mouseDown (mireltest::mouseAt (*picker, pointOnRow (firstEntry, w - 45)));
    EXPECT_EQ (stars, 1);
    EXPECT_TRUE (shownDuringStar);
    EXPECT_NE (picker->getParentComponent(), nullptr) << "a star click keeps the popover";

    // Rename and delete boxes exist only on editable group-4 rows.
    const int userRow = (int) picker->getRows().size() - 1;
    picker->mouseMove (mireltest::mouseAt (*picker, pointOnRow (userRow, w - 100)));
    EXPECT_EQ (picker->getHoverTarget(), PresetPicker::renameTarget);
    picker->mouseMove (mireltest::mouseAt (*picker, pointOnRow (firstEntry, w - 100)));
    EXPECT_EQ (picker->getHoverTarget(), PresetPicker::rowTarget);

    // Starts as true, so the check below holds only if the callback ran and found the picker
    // removed.
    bool shownDuringChoice = true;
    int chosen = -1;
    picker->onChoose = [&] (int index) {
        chosen = index;
        shownDuringChoice = picker->getParentComponent() != nullptr;
    };
    picker->mouseDown (mireltest::mouseAt (*picker, pointOnRow (firstEntry, 80)));
    EXPECT_EQ (chosen, 1);
    EXPECT_FALSE (shownDuringChoice) << "dismissed before the callback";

    // The footer; the owner may delete the picker inside the callback.
    show (entries, 1);
    bool saved = false;
    picker->onSaveCurrent = [&] {
        saved = true;
        // Deletes the picker while its own mouseDown is still running, so that method must not
        // touch a member after the callback.
        picker.reset();
    };
    picker->mouseDown (mireltest::mouseAt (*picker, { 60, picker->getListHeight() + 70 }));
    EXPECT_TRUE (saved);
    EXPECT_EQ (picker, nullptr);
}

TEST_F (PresetPickerTest, SearchFoldsAccentsWithoutLocale)
{
    // Copied into a string because the next setlocale call may overwrite the text this pointer
    // refers to.
    const juce::String previous = std::setlocale (LC_ALL, nullptr);
    // Under the "C" locale the standard case functions know only ASCII letters, so the folding
    // cannot lean on them.
    std::setlocale (LC_ALL, "C");

    EXPECT_EQ (foldVietnameseForSearch (utf8 ("QU\xe1\xba\xbe \xc4\x90\xc3\x80 \xe1\xbb\xb2")), "que da y");

    std::vector<Entry> entries { { 1, 1, utf8 ("H\xc6\xb0\xc6\xa1ng Qu\xe1\xba\xbe"), "", "a", false },
                                 { 2, 1, utf8 ("qu\xe1\xba\xbb b\xc3\xb3i"), "", "b", false },
                                 { 3, 2, "que plain", "", "c", false },
                                 { 4, 2, "other", utf8 ("chi ti\xe1\xba\xbft que"), "d", false } };
    show (entries);
    type ("que");
    EXPECT_EQ (shape(), "T1E1E1T2E2E2");
    type (utf8 ("Qu\xe1\xba\xbe"));
    EXPECT_EQ (shape(), "T1E1E1T2E2E2") << "the query is folded too";
    type ("tiet");
    EXPECT_EQ (shape(), "T2E2") << "the detail is searched";

    // The locale belongs to the whole process. The checks above are EXPECTs, which do not return
    // early, so a mismatch still gets here.
    std::setlocale (LC_ALL, previous.toRawUTF8());
}
