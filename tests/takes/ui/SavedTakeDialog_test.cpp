/*
 * Checks the saved-take dialog without a window or real input: tests build it on the stack, set
 * the editor text, call its methods and read back its state. The rename tests work on real folders
 * that are made afresh for each dialog and removed afterwards, while the layout and hit tests use
 * paths that nothing here creates. Editor changes marked for notification reach the dialog through
 * the message loop, so those checks have to pump messages before they look at the status. Layout
 * is recomputed by the test with the same text measuring helper and compared with the dialog's
 * bounds.
 */
#include "ModernLookAndFeel.h"
#include "I18n.h"
#include "ui/KitText.h"
#include "takes/ui/SavedTakeDialog.h"

#include "support/InstalledLookAndFeel.h"
#include "support/MessagePump.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
const char* const takeName = "Take 2026-10-19 20-15-03";

// A parent folder with one take folder (a sound file inside) in the temporary folder.
struct TakeFolders
{
    // Failures are recorded with EXPECT because the ASSERT macros return from the function, which
    // a constructor does not allow.
    TakeFolders()
    {
        parent = mireltest::makeTempFolder ("mirel-takes");
        EXPECT_TRUE (parent.isDirectory());
        take = parent.getChildFile (takeName);
        EXPECT_TRUE (take.createDirectory());
        EXPECT_TRUE (take.getChildFile ("take.wav").replaceWithText ("RIFF fixture"));
    }

    // Removing the parent takes the take folder with it under whatever name it has by then, along
    // with siblings a test added.
    ~TakeFolders() { parent.deleteRecursively(); }

    // Names of the parent's children, sorted.
    juce::StringArray children() const
    {
        juce::StringArray names;
        for (auto& f : parent.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());
        // The false makes the sort case-sensitive, so "Evening" and "evening" have a fixed order.
        // Lists compared with this one must be sorted the same way.
        names.sort (false);
        return names;
    }

    juce::File parent, take;
};

using SavedTakeTest = mireltest::InstalledLookAndFeel;

std::vector<int> idsOf (const SavedTakeDialog& d)
{
    std::vector<int> ids;
    for (auto& a : d.getActions())
        ids.push_back (a.id);
    return ids;
}
} // namespace

TEST_F (SavedTakeTest, ActionsInTheirOrderAndTheEditorSetUp)
{
    // The folder is not created: building the dialog and reading its name, rows and editor does
    // not need it on disk.
    const juce::File folder ("/tmp/takes/Take 2026-10-19 20-15-03");
    SavedTakeDialog plain (&lf, folder, false);
    SavedTakeDialog video (&lf, folder, true);

    EXPECT_EQ (idsOf (plain), (std::vector<int> { 2, 1, 3 }));
    EXPECT_EQ (idsOf (video), (std::vector<int> { 1, 2, 3 }));
    const auto& a = video.getActions();
    EXPECT_EQ (a[0].icon, 99);
    EXPECT_EQ (a[0].title, "Make a video from this take");
    EXPECT_EQ (a[1].icon, 64);
    EXPECT_EQ (a[1].subtitle, "Listen back, tidy it up, export an MP3");
    EXPECT_EQ (a[2].icon, 2);
    EXPECT_TRUE (a[2].subtitle.isEmpty());

    auto& editor = plain.getNameEditor();
    EXPECT_EQ (editor.getText(), takeName);
    EXPECT_EQ (editor.getParentComponent(), &plain);
    EXPECT_TRUE (editor.isVisible());
    EXPECT_EQ (editor.getDescription(), "Take name");
    EXPECT_FALSE (plain.getWantsKeyboardFocus());
    // No size has been set here, so this is the width the constructor chooses.
    EXPECT_EQ (plain.getWidth(), 460);
    EXPECT_FALSE (plain.nameEdited());

    // At most 80 characters.
    editor.setText ({}, false);
    // JUCE applies an editor's input restrictions to text inserted at the caret and not to
    // setText, so the 100 letters have to come in this way to be cut to 80.
    editor.insertTextAtCaret (juce::String::repeatedString ("a", 100));
    EXPECT_EQ (editor.getText().length(), 80);

    // Trimmed, and byte for byte: letter case counts.
    editor.setText (juce::String ("  ") + takeName + " ", false);
    EXPECT_FALSE (plain.nameEdited());
    editor.setText ("take 2026-10-19 20-15-03", false);
    EXPECT_TRUE (plain.nameEdited());
}

TEST_F (SavedTakeTest, RenameOnDisk)
{
    // Unchanged and renamed both make renameTake return true, so a caller may carry on with its
    // action; refused returns false and sets an error status.
    enum Outcome { unchanged, refused, renamed };
    // The typed text is trimmed and stripped of characters not allowed in file names before it is
    // judged. "/.." shrinks to ".." and is refused as no name at all, while "../Escaped" becomes
    // "..Escaped" and stays a sibling instead of climbing out of the parent. A sibling that
    // differs just in letter case does not block a rename, so these cases need a case-sensitive
    // file system.
    const struct Case
    {
        const char* typed;
        const char* sibling;       // made next to the take first
        bool takeDeleted;          // the take folder vanishes behind the dialog's back
        Outcome outcome;
        const char* status;
        // Null for the deleted take, where no folder is left to look for.
        const char* newName;       // the folder's name afterwards
        const char* editorAfter;
    } cases[] = {
        { "    ", nullptr, false, refused, "Type a name for the take", takeName, "    " },
        { "???", nullptr, false, refused, "Type a name for the take", takeName, "???" },
        { ".", nullptr, false, refused, "Type a name for the take", takeName, "." },
        { "..", nullptr, false, refused, "Type a name for the take", takeName, ".." },
        { "...", nullptr, false, refused, "Type a name for the take", takeName, "..." },
        { " . . ", nullptr, false, refused, "Type a name for the take", takeName, " . . " },
        { "/..", nullptr, false, refused, "Type a name for the take", takeName, "/.." },
        { "  Take 2026-10-19 20-15-03  ", nullptr, false, unchanged, "", takeName, takeName },
        { "My song/part 2", nullptr, false, renamed, "Name saved", "My songpart 2", "My songpart 2" },
        { "../Escaped", nullptr, false, renamed, "Name saved", "..Escaped", "..Escaped" },
        { " Evening: live #3 ", nullptr, false, renamed, "Name saved", "Evening live 3", "Evening live 3" },
        { "Other take", "Other take", false, refused, "A recording named \"Other take\" already exists", takeName,
          "Other take" },
        { "evening", "Evening", false, renamed, "Name saved", "evening", "evening" },
        { "take 2026-10-19 20-15-03", nullptr, false, renamed, "Name saved", "take 2026-10-19 20-15-03",
          "take 2026-10-19 20-15-03" },
        { "New name", nullptr, true, refused, "Can't rename \"Take 2026-10-19 20-15-03\"", nullptr, "New name" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("typed \"") + c.typed + "\"");
        // Declared before the dialog, so the folders outlive it, and made anew for each case so
        // that one rename cannot affect the next.
        TakeFolders disk;
        if (c.sibling != nullptr)
        {
            ASSERT_TRUE (disk.parent.getChildFile (c.sibling).createDirectory());
        }
        SavedTakeDialog d (&lf, disk.take, false);
        d.setSize (460, 1);
        std::vector<std::pair<juce::File, juce::File>> renames;
        d.onRenamed = [&] (const juce::File& from, const juce::File& to) { renames.emplace_back (from, to); };

        if (c.takeDeleted)
        {
            // Done after the dialog was built, so the loss comes to light in renameTake itself.
            ASSERT_TRUE (disk.take.deleteRecursively());
        }
        // Taken after the sibling is made and the take possibly deleted, so it describes the disk
        // just before the rename. In the deleted case it is empty.
        auto before = disk.children();
        d.getNameEditor().setText (c.typed, false);

        const bool result = d.renameTake();
        EXPECT_EQ (result, c.outcome != refused);
        EXPECT_EQ (d.getStatusText(), c.status);
        EXPECT_EQ (d.isStatusError(), c.outcome == refused);
        // An accepted name is written back in its cleaned form, as " Evening: live #3 " becoming
        // "Evening live 3". A refused one stays as typed, so the user can correct it.
        EXPECT_EQ (d.getNameEditor().getText(), c.editorAfter);

        if (c.outcome == renamed)
        {
            const auto moved = disk.parent.getChildFile (c.newName);
            // The expected list is the earlier one with a single name exchanged, so a lost sibling
            // or a leftover old folder fails the comparison. For "evening" it holds both "Evening"
            // and "evening".
            before.removeString (takeName);
            before.add (c.newName);
            before.sort (false);
            EXPECT_EQ (disk.children(), before);
            EXPECT_TRUE (moved.isDirectory());
            // The contents show that the folder was moved with its file, not created empty under
            // the new name.
            EXPECT_EQ (moved.getChildFile ("take.wav").loadFileAsString(), "RIFF fixture");
            EXPECT_EQ (d.getTakeFolder(), moved);
            ASSERT_EQ (renames.size(), 1u);
            EXPECT_EQ (renames[0].first, disk.take);
            EXPECT_EQ (renames[0].second, moved);
            EXPECT_FALSE (d.nameEdited());
        }
        else
        {
            EXPECT_EQ (disk.children(), before);
            EXPECT_EQ (d.getTakeFolder(), disk.take);
            EXPECT_TRUE (renames.empty());
            if (! c.takeDeleted)
            {
                EXPECT_EQ (disk.take.getChildFile ("take.wav").loadFileAsString(), "RIFF fixture");
            }
        }

        // An edit clears the status line (the editor reports it through the message loop).
        d.getNameEditor().setText ("edited", true);
        // The status is still there right after setText, because the change is delivered later;
        // checking without pumping would fail.
        EXPECT_TRUE (mireltest::pumpUntil ([&] { return d.getStatusText().isEmpty(); }));
        EXPECT_TRUE (d.getStatusBounds().isEmpty());
    }
}

TEST_F (SavedTakeTest, AnEditReportedAfterTheRenameKeepsItsStatus)
{
    // The editor reports a change through the message loop; a rename can run before it arrives.
    TakeFolders disk;
    SavedTakeDialog d (&lf, disk.take, false);
    d.getNameEditor().setText ("Late", true);
    // No messages are pumped between the edit and this call, so the edit's report is still waiting
    // when the status becomes "Name saved".
    ASSERT_TRUE (d.renameTake());
    // Gives the late report time to arrive. It belongs to text that has already been saved and
    // must not clear the new status.
    mireltest::pumpFor (100);
    EXPECT_EQ (d.getStatusText(), "Name saved");

    // The counterpart: a real edit after the rename must still clear it, so ignoring reports
    // altogether would not pass.
    d.getNameEditor().setText ("Later", true);
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return d.getStatusText().isEmpty(); }));
}

TEST_F (SavedTakeTest, MessagesAreTranslatedWithTheNameFilledInAfterwards)
{
    TakeFolders disk;
    ASSERT_TRUE (disk.parent.getChildFile ("Bài hát").createDirectory());
    i18n::applyTranslation (false);
    SavedTakeDialog d (&lf, disk.take, false);
    d.getNameEditor().setText (juce::CharPointer_UTF8 ("Bài hát"), false);
    EXPECT_FALSE (d.renameTake());
    // A translation is looked up by the whole English text, so the message has to be translated
    // with a placeholder and the name put in afterwards. With the name already inside, no entry
    // would match.
    EXPECT_EQ (d.getStatusText(), juce::String (juce::CharPointer_UTF8 ("Đã có bản thu tên \"Bài hát\"")));

    d.getNameEditor().setText (juce::CharPointer_UTF8 ("Bài hát mới"), false);
    EXPECT_TRUE (d.renameTake());
    EXPECT_EQ (d.getStatusText(), juce::String (juce::CharPointer_UTF8 ("Đã lưu tên")));
    // Letters with Vietnamese marks must survive the cleaning of the name.
    EXPECT_TRUE (disk.parent.getChildFile (juce::CharPointer_UTF8 ("Bài hát mới")).isDirectory());
}

TEST_F (SavedTakeTest, Layout)
{
    const juce::String longStatus = "A recording named \"An evening of songs with friends, part two\" already exists";
    const struct Case
    {
        int width;
        // An empty text means no status line; null selects the long message above, which has to
        // wrap at width 220.
        const char* status;
    } cases[] = { { 460, "" }, { 460, "Name saved" }, { 220, "" }, { 220, nullptr }, { 600, nullptr } };

    for (const auto& c : cases)
    {
        const juce::String status = c.status != nullptr ? juce::String (c.status) : longStatus;
        SCOPED_TRACE (juce::String (c.width) + " \"" + status + "\"");
        SavedTakeDialog d (&lf, juce::File ("/tmp/takes/Take"), true);
        // The position is not zero and the height is a dummy, so the last check can tell that the
        // dialog changes its height and leaves position and width alone.
        d.setBounds (12, 34, c.width, 1);
        if (status.isNotEmpty())
            d.setStatus (status, true);
        const int w = c.width;

        EXPECT_EQ (d.getLabelBounds(), juce::Rectangle<int> (0, 0, w, 16));
        const auto save = d.getSaveBounds();
        EXPECT_EQ (save.getY(), 22);
        EXPECT_EQ (save.getHeight(), 38);
        EXPECT_EQ (save.getRight(), w);
        // Save is as wide as it needs to be and the editor gets the rest, less a gap of 10.
        EXPECT_EQ (d.getNameEditor().getBounds(), juce::Rectangle<int> (0, 22, w - save.getWidth() - 10, 38));

        // Where the first row starts without a status: the editor ends at 22 + 38 = 60 and 16
        // follow.
        int y = 76;
        if (status.isNotEmpty())
        {
            const int v = juce::jmax (16, mrlive::kit::textHeight (status, juce::Font (12.5f), w));
            EXPECT_EQ (d.getStatusBounds(), juce::Rectangle<int> (0, 66, w, v));
            if (c.status == nullptr && w == 220)
            {
                EXPECT_GT (v, 16);   // the long message wraps
            }
            // The status starts at 66 and 16 follow it as well, so a single line of 16 moves the
            // first row from 76 to 98.
            y = v + 82;
        }
        else
        {
            EXPECT_TRUE (d.getStatusBounds().isEmpty());
        }

        for (size_t i = 0; i < d.getActions().size(); ++i)
        {
            const auto& a = d.getActions()[i];
            SCOPED_TRACE (a.title);
            const auto titleFont = juce::Font (13.0f, i == 0 ? juce::Font::bold : juce::Font::plain);
            // 74 of the row's width are not available to text, which leaves 386 at width 460 and
            // 146 at 220. The first title is measured in bold, as its wrapping can differ.
            const int t = juce::jmax (16, mrlive::kit::textHeight (a.title, titleFont, w - 74));
            int h;
            if (a.subtitle.isEmpty())
                h = juce::jmax (40, t + 18);
            else
                h = juce::jmax (50, t + juce::jmax (16, mrlive::kit::textHeight (a.subtitle, juce::Font (12.5f), w - 74)) + 16);
            if (w == 460)
            {
                EXPECT_EQ (h, a.subtitle.isEmpty() ? 40 : 50);   // one line each: the minimums
            }
            if (w == 220 && i == 0)
            {
                EXPECT_GT (h, 50);   // the subtitle wraps
            }
            EXPECT_EQ (a.bounds, juce::Rectangle<int> (0, y, w, h));
            y += h + 6;
        }

        // y already includes the gap of 6 after the last row. At 460 without a status the rows of
        // 50, 50 and 40 bring it to 234, so the separator is at 244, the buttons at 258 and the
        // height is 298.
        EXPECT_EQ (d.getSeparatorY(), y + 10);
        const auto del = d.getDeleteBounds(), close = d.getCloseButtonBounds();
        EXPECT_EQ (del.getPosition(), juce::Point<int> (0, y + 24));
        EXPECT_EQ (del.getHeight(), 38);
        EXPECT_EQ (close.getY(), y + 24);
        EXPECT_EQ (close.getRight(), w);
        EXPECT_GE (close.getWidth(), 96);
        EXPECT_EQ (d.getBounds(), juce::Rectangle<int> (12, 34, w, y + 64));
    }
}

TEST_F (SavedTakeTest, PartsUnderThePoint)
{
    SavedTakeDialog d (&lf, juce::File ("/tmp/takes/Take"), false);
    d.setSize (460, 1);
    const auto& a = d.getActions();
    EXPECT_EQ (d.partAt (d.getSaveBounds().getCentre()), SavedTakeDialog::savePart);
    EXPECT_EQ (d.partAt (d.getDeleteBounds().getCentre()), SavedTakeDialog::deletePart);
    EXPECT_EQ (d.partAt (d.getCloseButtonBounds().getCentre()), SavedTakeDialog::closePart);
    // For a row partAt returns its index, so the constants for the other parts must not collide
    // with row numbers. The corner pixel belongs to the row too.
    EXPECT_EQ (d.partAt (a[0].bounds.getTopLeft()), 0);
    EXPECT_EQ (d.partAt (a[2].bounds.getCentre()), 2);
    // Rows are 6 apart, so 2 below the bottom edge lies between two of them.
    EXPECT_EQ (d.partAt ({ 100, a[1].bounds.getBottom() + 2 }), SavedTakeDialog::noPart);   // the gap between rows
    EXPECT_EQ (d.partAt (d.getNameEditor().getBounds().getCentre()), SavedTakeDialog::noPart);
    EXPECT_EQ (d.partAt ({ 200, d.getSeparatorY() }), SavedTakeDialog::noPart);
}

// The translated text is what gets upper-cased, so the conversion has to know Vietnamese letters
// such as "ả", which must become "Ả".
TEST_F (SavedTakeTest, TheLabelIsUpperCasedAfterTranslation)
{
    i18n::applyTranslation (false);
    EXPECT_EQ (toUpperCaseVi (TRANS ("Take name")), juce::String (juce::CharPointer_UTF8 ("TÊN BẢN THU")));
}
