/*
 * Exercises the working copy of a take's edit: its undo history, its delayed saving to take.json
 * and what it keeps when a save fails. An undoable change calls pushUndo first, then alters the
 * edit through edit() or a setter; edited() then notes the time at which the change was made.
 * saveIfDue is given the current time in milliseconds and whether a drag is under way, so the
 * tests move the clock by passing numbers and don't wait, while saveNow writes at once. Results
 * are read back from real folders with loadTakeEdit or a second document.
 */
#include "takes/editor/TakeEditDocument.h"

#include "support/ScopedTmpfs.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <unistd.h>

namespace
{
// Each call makes a new object, so two results with equal content are still different objects. The
// Ptr holds a reference until the returned var has taken its own; without it the object could be
// deleted on the way out.
juce::var objectWith (const char* key, double value)
{
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty (key, value);
    return o.get();
}
} // namespace

TEST (TakeEditDocument, UndoKeepsAHundredStepsAndANewEditEndsRedo)
{
    mireltest::ScopedTempFolder take ("mirel-doc-undo");
    TakeEditDocument doc (take.folder);
    // Push i stores the value from before edit i, which is (i - 1) * 0.01. The 101st push drops
    // the first stored state, 0.0, so a hundred undos end at the 0.01 stored by push 2.
    for (int i = 1; i <= 101; ++i)
    {
        doc.pushUndo();
        doc.edit().in = i * 0.01;
    }
    EXPECT_EQ (doc.undoSteps(), 100);
    int undone = 0;
    while (doc.undo())
        ++undone;
    EXPECT_EQ (undone, 100);
    EXPECT_DOUBLE_EQ (doc.edit().in, 0.01) << "the oldest step went, the state before edit 2 is the first kept";
    EXPECT_EQ (doc.redoSteps(), 100);
    // One redo leaves 99 steps ahead, so there is something for the new edit below to discard.
    ASSERT_TRUE (doc.redo());
    EXPECT_DOUBLE_EQ (doc.edit().in, 0.02);

    doc.pushUndo();
    doc.edit().in = 5.0;
    EXPECT_EQ (doc.redoSteps(), 0);
    EXPECT_FALSE (doc.redo());
    ASSERT_TRUE (doc.undo());
    EXPECT_DOUBLE_EQ (doc.edit().in, 0.02);
}

TEST (TakeEditDocument, ObjectValuesAreReplacedSoUndoAndJobsKeepTheirOwn)
{
    mireltest::ScopedTempFolder take ("mirel-doc-objects");
    TakeEditDocument doc (take.folder);
    doc.setChain (objectWith ("gain", 1.0));
    // This copy shares the object and keeps it alive, so its address can't be reused by a later
    // object and the pointer comparison below means what it says.
    const auto before = doc.edit().chain;

    // A voice-panel change hands a new object; undo gives the old one back.
    doc.pushUndo();
    doc.setChain (objectWith ("gain", 2.0));
    EXPECT_EQ ((double) doc.edit().chain["gain"], 2.0);
    ASSERT_TRUE (doc.undo());
    EXPECT_EQ ((double) doc.edit().chain["gain"], 1.0);
    // Undo brings back the very same object, not an equal one. The history therefore shares
    // objects with the edit, and a value written into one in place would change the stored step
    // too; a change has to bring a new object.
    EXPECT_EQ (doc.edit().chain.getDynamicObject(), before.getDynamicObject());

    // A job's copy shares nothing with the working edit.
    doc.setMaster (objectWith ("amount", 60.0));
    auto job = doc.edit().deepCopy();
    EXPECT_TRUE (job.sameAs (doc.edit()));
    // Both must exist first, otherwise a copy that lost its objects would pass the checks for
    // different pointers.
    for (auto* v : { &job.chain, &job.master })
        EXPECT_NE (v->getDynamicObject(), nullptr);
    EXPECT_NE (job.chain.getDynamicObject(), doc.edit().chain.getDynamicObject());
    EXPECT_NE (job.master.getDynamicObject(), doc.edit().master.getDynamicObject());
    // Writes into the working edit's object in place to show that the job's copy doesn't follow:
    // it keeps 60 while the working edit has 10.
    doc.edit().master.getDynamicObject()->setProperty ("amount", 10.0);
    EXPECT_EQ ((double) job.master["amount"], 60.0);
    EXPECT_FALSE (job.sameAs (doc.edit()));
}

TEST (TakeEditDocument, SavesAfterTheEditsRestAndNeverDuringADrag)
{
    mireltest::ScopedTempFolder take ("mirel-doc-save");
    TakeEditDocument doc (take.folder);
    EXPECT_FALSE (doc.isModified());
    // However late the clock, an unchanged document is not written, and no take.json appears.
    EXPECT_FALSE (doc.saveIfDue (10000.0, false)) << "nothing changed";
    EXPECT_FALSE (take.folder.getChildFile ("take.json").exists());

    doc.pushUndo();
    doc.edit().in = 1.5;
    doc.edited (1000.0);
    // Traced from the edit at 1000: at 1400 only 400 ms have passed, at 1600 exactly 600, which is
    // not yet enough. At 1900 and 2500 the time is up but the drag holds the save back. 2501 is
    // the first tick without a drag and saves; at 4000 nothing is left to write.
    struct Step
    {
        double now;
        bool dragging, saves;
    };
    // A drag that lasts longer than 600 ms is saved only after it ends.
    for (const auto& s : { Step { 1400.0, false, false }, Step { 1600.0, false, false }, Step { 1900.0, true, false },
                           Step { 2500.0, true, false }, Step { 2501.0, false, true }, Step { 4000.0, false, false } })
    {
        EXPECT_EQ (doc.saveIfDue (s.now, s.dragging), s.saves) << s.now;
    }
    EXPECT_FALSE (doc.isModified());
    EXPECT_DOUBLE_EQ (loadTakeEdit (take.folder).in, 1.5);

    // Written at once when asked (closing 100 ms after an edit).
    doc.pushUndo();
    doc.edit().out = 3.0;
    doc.edited (5000.0);
    EXPECT_TRUE (doc.saveNow());
    EXPECT_DOUBLE_EQ (loadTakeEdit (take.folder).out, 3.0);
    TakeEditDocument reopened (take.folder);
    // A new document on the same folder starts from what was written, so all that sameAs compares
    // has survived the trip through the file.
    EXPECT_TRUE (reopened.edit().sameAs (doc.edit()));
}

TEST (TakeEditDocument, AFailedSaveIsTriedAgainAndTheWorkKept)
{
    // What keeps take.json from being written: a read-only folder (not for root), a folder in its place.
    struct Blocker
    {
        const char* name;
        // block returns false where it can't set up its obstacle, and the test then passes over
        // that case.
        std::function<bool (const juce::File&)> block, unblock;
    };
    const Blocker blockers[] = {
        { "read-only folder", [] (const juce::File& f) { return ::getuid() != 0 && f.setReadOnly (true); },
          [] (const juce::File& f) { return f.setReadOnly (false); } },
        { "folder named take.json", [] (const juce::File& f) { return f.getChildFile ("take.json").createDirectory().wasOk(); },
          [] (const juce::File& f) { return f.getChildFile ("take.json").deleteRecursively(); } },
    };
    for (const auto& b : blockers)
    {
        mireltest::ScopedTempFolder take ("mirel-doc-blocked");
        TakeEditDocument doc (take.folder);
        // As root the first blocker stops at the user check and leaves the folder as it was; the
        // folder in place of take.json still covers the failing save.
        if (! b.block (take.folder))
            continue;
        doc.pushUndo();
        doc.edit().in = 2.25;
        doc.setChain (objectWith ("gain", 3.0));
        doc.edited (0.0);
        // The edit is at 0, so at 1000 the save is due and false means that writing failed, not
        // that it was too early.
        EXPECT_FALSE (doc.saveIfDue (1000.0, false)) << b.name;
        EXPECT_FALSE (doc.saveIfDue (2000.0, false)) << b.name;
        EXPECT_FALSE (doc.saveNow()) << b.name;
        EXPECT_TRUE (doc.isModified()) << b.name;
        EXPECT_DOUBLE_EQ (doc.edit().in, 2.25);
        EXPECT_EQ ((double) doc.edit().chain["gain"], 3.0);
        // The failed saves have not touched the history either: the one step pushed above is still
        // there.
        EXPECT_EQ (doc.undoSteps(), 1);
        ASSERT_TRUE (b.unblock (take.folder)) << b.name;
        // There is no new call of edited() in between; the change that could not be written stays
        // due by itself.
        EXPECT_TRUE (doc.saveIfDue (3000.0, false)) << b.name << ": tried again on a later tick";
        EXPECT_TRUE (loadTakeEdit (take.folder).sameAs (doc.edit())) << b.name;
    }
}

TEST (TakeEditDocument, SameAsComparesTheTakeJsonText)
{
    TakeEdit a, b;
    EXPECT_TRUE (a.sameAs (b));
    b.in = 1e-12;
    EXPECT_FALSE (a.sameAs (b)) << "every decimal take.json keeps";
    // Puts the two edits level again, so that the chain is the one difference in the next
    // comparison.
    b = a;
    b.chain = objectWith ("gain", 1.0);
    EXPECT_FALSE (a.sameAs (b));
    // A second call of objectWith, so the chains are equal in content but not the same object;
    // comparing pointers would give false here.
    a.chain = objectWith ("gain", 1.0);
    EXPECT_TRUE (a.sameAs (b)) << "equal content in other objects";
}

// take.json on a disk of the test's own: read-only (root ignores file modes, not a read-only
// mount), then full. The reason is said, the edits stay, a failed write leaves no temporary file,
// and the save works once the disk does. Old temporary files of saves cut off go at opening.
TEST (TakeEditDocument, AReadOnlyOrFullDiskSaysWhyAndKeepsTheEdits)
{
    mireltest::ScopedTmpfs disk ("mirel-doc-disk", 1 << 20);
    // Where the disk can't be mounted the test is skipped with the reason, not failed.
    if (! disk.mounted)
        GTEST_SKIP() << disk.error;
    const auto take = disk.folder.getChildFile ("Take 1");
    ASSERT_TRUE (take.createDirectory().wasOk());
    // Writes a default take.json first, so the later check that the saved document is unchanged
    // has a file to read, with in at 0.
    ASSERT_TRUE (TakeEdit().save (take));
    const auto stale = take.getChildFile (".take.json.tmp-0123456789abcdef");
    const auto recent = take.getChildFile (".take.json.tmp-fedcba9876543210");
    ASSERT_TRUE (stale.replaceWithText ("{") && recent.replaceWithText ("{"));
    const auto staleNotes = take.getChildFile ("analysis/.notes.json.tmp-0123456789abcdef");
    ASSERT_TRUE (staleNotes.create().wasOk());
    // Only these two are set back, to 25 hours ago; the third keeps the present time. All three
    // have to exist before the document is made, since opening it does the clearing.
    for (const auto& f : { stale, staleNotes })
        ASSERT_TRUE (f.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (25)));
    TakeEditDocument doc (take);
    EXPECT_FALSE (stale.exists()) << "a day old: removed at opening";
    EXPECT_FALSE (staleNotes.exists());
    EXPECT_TRUE (recent.exists()) << "maybe another editor's save under way";
    // Removed by hand so that the count of temporary files below starts from none.
    recent.deleteFile();
    // Counts anew at each call, and in the take folder itself only, without its subfolders.
    const auto temporaries = [&] { return take.findChildFiles (juce::File::findFiles, false, ".take.json.tmp-*").size(); };

    ASSERT_TRUE (disk.setReadOnly (true));
    doc.pushUndo();
    doc.edit().in = 1.5;
    doc.edited (0.0);
    EXPECT_FALSE (doc.saveIfDue (1000.0, false));
    EXPECT_EQ (doc.saveError(), "Read-only file system");
    EXPECT_EQ (doc.failedSaves(), 1);
    EXPECT_FALSE (doc.saveIfDue (3500.0, false)) << "tried again later, still read-only";
    EXPECT_EQ (doc.failedSaves(), 1) << "the same change is said once";
    doc.edit().in = 1.75;
    // Noting a new change is what lets the next failure count again: 4700 is 700 ms after it, so
    // this save is due, and the count goes from 1 to 2.
    doc.edited (4000.0);
    EXPECT_FALSE (doc.saveIfDue (4700.0, false));
    EXPECT_EQ (doc.failedSaves(), 2) << "a new change that can't be saved is said again";
    EXPECT_FALSE (doc.saveNow());
    EXPECT_DOUBLE_EQ (doc.edit().in, 1.75);
    EXPECT_DOUBLE_EQ (loadTakeEdit (take).in, 0.0) << "the saved document as it was";

    ASSERT_TRUE (disk.setReadOnly (false));
    const auto filler = disk.fillUp ("filler");
    EXPECT_FALSE (doc.saveNow());
    // The text follows the latest failure, so the read-only reason from before is replaced.
    EXPECT_EQ (doc.saveError(), "No space left on device");
    EXPECT_EQ (temporaries(), 0) << "the failed save's temporary file is removed";

    // Gives the space back. The next save writes the 1.75 that was kept through all the failures,
    // and success clears the error text.
    ASSERT_TRUE (filler.deleteFile());
    EXPECT_TRUE (doc.saveNow());
    EXPECT_TRUE (doc.saveError().isEmpty());
    EXPECT_DOUBLE_EQ (loadTakeEdit (take).in, 1.75);
    EXPECT_EQ (temporaries(), 0);
}

TEST (TakeEditDocument, TheComparisonKeptPerRevisionSeesEveryWayOfChanging)
{
    mireltest::ScopedTempFolder temp ("take-edit-document-revision");
    TakeEditDocument doc (temp.folder);
    EXPECT_FALSE (doc.isModified());
    const auto first = doc.revision();
    EXPECT_FALSE (doc.isModified());
    EXPECT_EQ (doc.revision(), first) << "reading changes nothing";
    // as_const selects the const edit(), and reading through it leaves the revision where it was.
    const auto& readOnly = std::as_const (doc).edit();
    EXPECT_EQ (readOnly.in, 0.0);
    EXPECT_EQ (doc.revision(), first);

    // Changed through a reference taken earlier (as the pitch view holds one), then announced.
    auto& held = doc.edit();
    // Asks once between taking the reference and writing through it, so an answer of "not
    // modified" may already be kept. The write itself goes past the document; edited() has to make
    // it compare again.
    EXPECT_FALSE (doc.isModified());
    held.in = 1.5;
    doc.edited (1000.0);
    EXPECT_TRUE (doc.isModified());
    EXPECT_TRUE (doc.saveIfDue (2000.0, false));
    EXPECT_FALSE (doc.isModified());

    // Through the accessor, the object values and the history.
    doc.pushUndo();
    // No edited() follows this one: a change made through a fresh call of edit() must be noticed
    // without it.
    doc.edit().out = 3.0;
    EXPECT_TRUE (doc.isModified());
    EXPECT_TRUE (doc.undo());
    // Modified means different from the saved edit, not touched since: undo returns to the saved
    // content and clears it, redo sets it again.
    EXPECT_FALSE (doc.isModified()) << "back to the saved edit";
    EXPECT_TRUE (doc.redo());
    EXPECT_TRUE (doc.isModified());
    EXPECT_TRUE (doc.saveNow());
    doc.setMaster (juce::JSON::parse (R"({"preset": 2})"));
    EXPECT_TRUE (doc.isModified());
    EXPECT_GT (doc.revision(), first);
}
