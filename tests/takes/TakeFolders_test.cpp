// Take sizes and estimates, naming a take after a song, which folders may be deleted as takes,
// the list of takes and the takes offered for a video.
#include "TestEnv.h"
#include "takes/SessionRecorder.h"
#include "takes/TakeFolders.h"
#include "takes/TakeScan.h"
#include "video/VideoClip.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace takes;

namespace
{
// 64-bit on purpose: sizes such as 150 * GiB are far beyond the range of an int.
constexpr juce::int64 MiB = 1024 * 1024, GiB = 1024 * MiB;

// Clears what an earlier run left under the same name, so tests that count or list entries start
// from an empty folder.
juce::File freshFolder (const juce::String& name)
{
    auto f = mireltest::testHome().getChildFile (name);
    f.deleteRecursively();
    f.createDirectory();
    return f;
}

// Writes just the four bytes RIFF, which is no playable sound. That is enough where only names,
// times and sizes matter, and the 4 bytes are counted in a test below.
juce::File makeTake (const juce::File& root, const juce::String& name, const char* file = "Mix.wav")
{
    auto take = root.getChildFile (name);
    take.createDirectory();
    take.getChildFile (file).replaceWithText ("RIFF");
    return take;
}
} // namespace

TEST (TakeFolders, FreeSpaceLineFiguresFollowTheTable)
{
    struct Case
    {
        juce::int64 freeBytes;
        // The set of files being recorded, as bits. It decides the bytes per frame, listed after
        // the loop.
        int mask;
        double rate;
        const char* size;
        const char* time;
    };
    // Time is free bytes / (bytes per frame * rate). 500 MiB with mask 1 is 524288000 / (6 *
    // 48000) = 1820 s, or 30 min. Sizes are cut, not rounded: 99 GiB + 1000 MiB is 99.98 but shows
    // 99.9 GB. Nothing free, or a negative figure, still reads 1 min, even without a sample rate;
    // free space without a rate reads 99+ h.
    const Case cases[] = {
        { 10 * GiB, 11, 48000.0, "10.0 GB", "3 h" },   // 2.82 h
        { 500 * MiB, 1, 48000.0, "500 MB", "30 min" }, // 1820 s
        { 500 * MiB, 1, 0.0, "500 MB", "99+ h" },      // no sample rate yet
        { 0, 15, 48000.0, "0 MB", "1 min" },           // nothing free
        { 0, 15, 0.0, "0 MB", "1 min" },
        { -5, 1, 48000.0, "0 MB", "1 min" },
        { 1023 * MiB, 1, 48000.0, "1023 MB", "1 h" },
        { 150 * GiB, 1, 48000.0, "150 GB", "99+ h" },
        { 99 * GiB + 1000 * MiB, 15, 44100.0, "99.9 GB", "26 h" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (formatSizeText (c.freeBytes), c.size) << c.freeBytes;
        EXPECT_EQ (formatDurationEstimate (recordingSecondsThatFit (c.freeBytes, c.mask, c.rate)), c.time)
            << c.freeBytes << " mask " << c.mask << " at " << c.rate;
    }
    // More bits mean more bytes per frame: going from mask 1 to 3 adds 8, from 3 to 11 another 8,
    // and from 11 to 15 only 4.
    EXPECT_EQ (recordingBytesPerFrame (1), 6);
    EXPECT_EQ (recordingBytesPerFrame (3), 14);
    EXPECT_EQ (recordingBytesPerFrame (11), 22);
    EXPECT_EQ (recordingBytesPerFrame (15), 26);
    // 99 hours are 356400 s, the point where the text changes to 99+ h. One second less rounds to
    // 99 h.
    EXPECT_EQ (formatDurationEstimate (356399.0), "99 h");
    EXPECT_EQ (formatDurationEstimate (356400.0), "99+ h");
    // Below 3600 s the unit stays minutes, even where rounding gives 60. Short times never drop
    // under 1 min.
    EXPECT_EQ (formatDurationEstimate (3599.0), "60 min");
    EXPECT_EQ (formatDurationEstimate (10.0), "1 min");
}

TEST (TakeFolders, FreeBytesAreAskedOfTheNearestExistingFolder)
{
    const auto home = freshFolder ("free-space");
    // Three levels that do not exist, so the answer has to come from home, further up the path.
    const auto missing = home.getChildFile ("not/yet/made");
    EXPECT_GT (freeBytesForFolder (missing), 0);
    // Other processes write to the same volume, and may free what they took between two readings:
    // the answer must equal a reading that held still across the call, in one of the attempts.
    bool matched = false;
    // Keeps the figures of the latest attempt for the failure message, as the loop's own variables
    // are gone by then.
    juce::String last;
    for (int attempt = 0; attempt < 50 && ! matched; ++attempt)
    {
        const auto before = home.getBytesFreeOnVolume();
        const auto asked = freeBytesForFolder (missing);
        const auto after = home.getBytesFreeOnVolume();
        // Equal readings before and after suggest that the volume held still during the call. With
        // 100, 90, 100 or 100, 100, 90 the attempt proves nothing and the loop tries again.
        matched = before == after && asked == before;
        last = "asked " + juce::String (asked) + ", the volume " + juce::String (before) + " then " + juce::String (after);
    }
    EXPECT_TRUE (matched) << "last attempt: " << last;
    EXPECT_FALSE (missing.exists()) << "nothing is created";
}

TEST (TakeFolders, SongTitlesBecomeSafeFolderNames)
{
    struct Case
    {
        juce::String title, name;
    };
    // In the first row the bar goes but the spaces on both sides stay, hence two spaces before
    // 2024. Dots and spaces are stripped from the ends together until neither is left, so "Song. .
    // " becomes "Song" and ". . ." nothing. Control characters vanish without leaving a space.
    // Letters outside ASCII are kept, and need fromUTF8 to get into a juce::String intact.
    const Case cases[] = {
        { "  Hello: World? <Live> | \"2024\"  ", "Hello World Live  2024" }, // removed, not replaced
        { "a/b\\c#d@e,f;g*h^i", "abcdefghi" },
        { "", "" },          // an advertisement plays
        { "   ", "" },
        { "..", "" },
        { ". . .", "" },
        { ".hidden", "hidden" },
        { "Song.", "Song" },
        { "Song. . ", "Song" },
        { juce::String ("Bell") + juce::String::charToString (7) + "\tTab\nLine", "BellTabLine" },
        { juce::String::fromUTF8 ("Trống Cơm"), juce::String::fromUTF8 ("Trống Cơm") },
    };
    for (const auto& c : cases)
        EXPECT_EQ (takeNameFromTitle (c.title), c.name) << c.title;
    const auto longTitle = juce::String::repeatedString ("x", 100);
    // Longer titles are cut to 80 characters.
    EXPECT_EQ (takeNameFromTitle (longTitle).length(), 80);
    // 79 letters, a space and a z are 81 characters. The cut at 80 leaves the space at the end, so
    // trimming has to happen after the cut as well.
    EXPECT_EQ (takeNameFromTitle (juce::String::repeatedString ("y", 79) + " z"), juce::String::repeatedString ("y", 79));
}

TEST (TakeFolders, RenamingAfterTheSongCountsUpAndKeepsFailuresInPlace)
{
    const auto root = freshFolder ("rename-root");
    const auto first = makeTake (root, "Take 2026-01-01 10-00-00");
    const auto second = makeTake (root, "Take 2026-01-01 10-05-00");
    const auto third = makeTake (root, "Take 2026-01-01 10-10-00");

    // The question mark is dropped on the way, which makes this title the same folder name as the
    // plain "My Song" below.
    const auto a = renameTakeToTitle (first, "My Song?");
    EXPECT_EQ (a, root.getChildFile ("My Song"));
    EXPECT_TRUE (a.getChildFile ("Mix.wav").existsAsFile());
    EXPECT_FALSE (first.exists());
    // The name is taken by now, so a number is added, starting at 2. The third take finds "My Song
    // (2)" taken as well and moves on to 3.
    EXPECT_EQ (renameTakeToTitle (second, "My Song"), root.getChildFile ("My Song (2)"));
    EXPECT_EQ (renameTakeToTitle (third, "My Song"), root.getChildFile ("My Song (3)"));

    // Nothing usable in the title, or no folder: unchanged.
    const auto fourth = makeTake (root, "Take 2026-01-01 10-15-00");
    // The returned folder is where the take is afterwards. An unchanged path therefore tells the
    // caller that nothing was moved.
    EXPECT_EQ (renameTakeToTitle (fourth, ""), fourth);
    EXPECT_EQ (renameTakeToTitle (fourth, ".."), fourth);
    EXPECT_EQ (renameTakeToTitle (fourth, "../../escape"), root.getChildFile ("escape"))
        << "slashes and leading dots go; the take stays in its parent";
    EXPECT_EQ (renameTakeToTitle (root.getChildFile ("gone"), "Song"), root.getChildFile ("gone"));

    // A parent that refuses the move keeps the old folder.
    const auto locked = freshFolder ("rename-locked");
    const auto take = makeTake (locked, "Take 2026-01-01 11-00-00");
    // Renaming an entry needs write permission on its parent folder, so this makes the move fail
    // while the take itself stays untouched.
    locked.setReadOnly (true);
    // Root is not held back by permission bits: the rename would succeed and the expectation would
    // not hold.
    if (getuid() != 0)
    {
        EXPECT_EQ (renameTakeToTitle (take, "Blocked"), take);
    }
    // Given back so that freshFolder can clear this folder in the next run.
    locked.setReadOnly (false);
}

TEST (TakeFolders, OnlyRealTakesDirectlyInTheRootMayBeDeleted)
{
    const auto root = freshFolder ("delete-root");
    const auto outside = freshFolder ("delete-outside");
    const auto take = makeTake (root, "Take A");
    // A recording.json without any sound file is enough to make a folder a take.
    const auto recordOnly = makeTake (root, "Take B", "recording.json");
    const auto noTakeFile = makeTake (root, "Holiday photos", "photo.jpg");
    const auto dryOnly = makeTake (root, "Take D", "Vocal (dry).wav");
    const auto backingOnly = makeTake (root, "Take E", "Backing.wav");
    // A take in every respect except its place, one level too deep.
    const auto nested = makeTake (take, "Inner");
    const auto foreign = makeTake (outside, "Take C");
    const auto linkIn = root.getChildFile ("Link");
    // createSymbolicLink is called on the target and given the place of the link, so this puts a
    // link into the root that leads to the take outside.
    ASSERT_TRUE (foreign.createSymbolicLink (linkIn, true));
    const auto linkToTake = outside.getChildFile ("Link to take");
    // The opposite case: the link lies outside the root and leads to a real take within it.
    ASSERT_TRUE (take.createSymbolicLink (linkToTake, true));

    EXPECT_TRUE (isDeletableTake (take, root));
    EXPECT_TRUE (isDeletableTake (recordOnly, root));
    EXPECT_TRUE (isDeletableTake (dryOnly, root)) << "a stem other than the mix";
    EXPECT_TRUE (isDeletableTake (backingOnly, root));
    EXPECT_FALSE (isDeletableTake (noTakeFile, root)) << "no take file";
    EXPECT_FALSE (isDeletableTake (nested, root)) << "not a direct child";
    EXPECT_FALSE (isDeletableTake (foreign, root)) << "outside the root";
    EXPECT_FALSE (isDeletableTake (linkIn, root)) << "a symbolic link in the root";
    EXPECT_FALSE (isDeletableTake (linkToTake, root)) << "a symbolic link to a take";
    // The path starts out below the root but climbs from it through the .. parts and ends at Take
    // C in delete-outside, the same folder as foreign. Comparing only the beginning of the text
    // would let it through.
    EXPECT_FALSE (isDeletableTake (root.getChildFile ("Take A/../Take A/../../delete-outside/Take C"), root));
    EXPECT_FALSE (isDeletableTake (root.getChildFile ("missing"), root));
    EXPECT_FALSE (isDeletableTake (juce::File(), root));
    // It is a direct child of the given parent, but its takes lie in subfolders and it has no take
    // file of its own.
    EXPECT_FALSE (isDeletableTake (root, root.getParentDirectory())) << "a folder without take files";
}

TEST (TakeFolders, TakesAreListedNewestFirstWithTheirFiles)
{
    const auto root = freshFolder ("list-root");
    const auto older = makeTake (root, "Take old");
    const auto newer = makeTake (root, "Take new", "Vocal (dry).wav");
    makeTake (root, "Not a take", "notes.txt");
    // Both takes are made within moments of each other, so their file times are set two hours
    // apart to leave no doubt about the order.
    older.getChildFile ("Mix.wav").setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (2));
    newer.getChildFile ("Vocal (dry).wav").setLastModificationTime (juce::Time::getCurrentTime());

    // A limit of 0 lists everything here; a positive one keeps that many of the newest.
    const auto all = listTakeFolders (root, 0);
    ASSERT_EQ (all.size(), 2);
    EXPECT_EQ (all[0], newer);
    EXPECT_EQ (all[1], older);
    EXPECT_EQ (listTakeFolders (root, 1).size(), 1);
    EXPECT_TRUE (listTakeFolders (root.getChildFile ("missing"), 3).isEmpty());

    older.getChildFile ("Backing.wav").replaceWithText ("12345");
    older.getChildFile ("sub").createDirectory();
    older.getChildFile ("sub/Extra.wav").replaceWithText ("x");
    const auto files = countTakeFiles (older);
    EXPECT_EQ (files.count, 2) << "only .wav files directly in the folder";
    // Mix.wav has the 4 bytes from makeTake and Backing.wav 5. The one byte of sub/Extra.wav is
    // not counted.
    EXPECT_EQ (files.bytes, 4 + 5);
}

TEST (TakeFolders, TakesForAVideoArePlayableOnesNewestFirst)
{
    // listTakesForVideo takes no root, so this test works in the recordings folder itself and has
    // to empty it before the counts can be exact.
    const auto root = getRecordingsFolder();
    root.deleteRecursively();
    // Checked once with the folder missing and once with it empty; both give an empty list.
    EXPECT_TRUE (listTakesForVideo (20).isEmpty());
    ASSERT_TRUE (root.createDirectory());
    EXPECT_TRUE (listTakesForVideo (20).isEmpty());

    // Whole seconds: the file times are set to the second.
    const juce::Time now (juce::Time::currentTimeMillis() / 1000 * 1000);
    const auto take = [&] (const char* name, std::initializer_list<const char*> files) {
        const auto folder = root.getChildFile (name);
        // EXPECT rather than ASSERT, because a failed ASSERT returns without a value, which a
        // lambda that returns a file cannot do.
        EXPECT_TRUE (folder.createDirectory());
        for (auto* f : files)
            EXPECT_TRUE (folder.getChildFile (f).replaceWithText ("RIFF"));
        return folder;
    };
    const auto newestMix = take ("Newest mix", { "Mix.wav" });
    const auto olderMix = take ("Older mix", { "Mix.wav", "Vocal (processed).wav" });
    // Neither a vocal nor a backing alone is playable, so this take and the next three must not
    // appear in the list.
    take ("Vocal only", { "Vocal (processed).wav" });
    take ("Backing only", { "Backing.wav", "Vocal (dry).wav" });
    take ("Empty", {});
    const auto mixFolder = take ("Mix is a folder", {});
    ASSERT_TRUE (mixFolder.getChildFile ("Mix.wav").createDirectory());
    // Without a Mix.wav file: made first, second and last, their folders last changed the other way.
    const auto linesFirst = take ("Lines first", { "Vocal (processed).wav", "Backing.wav" });
    // A folder in place of the mix must neither hide this take nor supply its time.
    ASSERT_TRUE (linesFirst.getChildFile ("Mix.wav").createDirectory());
    // The pause gives the folders clearly different birth times, so their order of creation can be
    // told from them.
    juce::Thread::sleep (20);
    const auto linesSecond = take ("Lines second", { "Vocal (processed).wav", "Backing.wav" });
    juce::Thread::sleep (20);
    const auto linesLast = take ("Lines last", { "Vocal (processed).wav", "Backing.wav" });
    ASSERT_TRUE (newestMix.getChildFile ("Mix.wav").setLastModificationTime (now + juce::RelativeTime::hours (3)));
    ASSERT_TRUE (olderMix.getChildFile ("Mix.wav").setLastModificationTime (now - juce::RelativeTime::hours (3)));
    // Set only after the contents are complete, since adding an entry changes the folder's own
    // time. The times run against the order of creation, so the result shows which of the two was
    // used.
    ASSERT_TRUE (linesFirst.setLastModificationTime (now + juce::RelativeTime::minutes (2)));
    ASSERT_TRUE (linesSecond.setLastModificationTime (now + juce::RelativeTime::minutes (1)));
    ASSERT_TRUE (linesLast.setLastModificationTime (now - juce::RelativeTime::minutes (1)));

    EXPECT_EQ (::takeTimeMs (newestMix), (now + juce::RelativeTime::hours (3)).toMilliseconds());
    juce::Array<juce::File> expected;
    // With birth times the take made last comes first among the three. Otherwise the order follows
    // the times set above: +2, +1 and -1 minutes. The takes with a mix go by the time of Mix.wav,
    // at +3 and -3 hours, and enclose the others either way.
    if (takes::birthTimeMs (linesFirst) > 0)
    {
        EXPECT_EQ (::takeTimeMs (linesFirst), takes::birthTimeMs (linesFirst));
        expected = { newestMix, linesLast, linesSecond, linesFirst, olderMix };
    }
    else
    {
        // This file system keeps no birth time: the folder's last change.
        EXPECT_EQ (::takeTimeMs (linesFirst), (now + juce::RelativeTime::minutes (2)).toMilliseconds());
        expected = { newestMix, linesFirst, linesSecond, linesLast, olderMix };
    }
    EXPECT_EQ (listTakesForVideo (20), expected);
    // The limit applies after sorting, so one take means the newest one.
    EXPECT_EQ (listTakesForVideo (1), juce::Array<juce::File> ({ newestMix }));
    EXPECT_EQ (listTakesForVideo (3).size(), 3);
    // Zero means none here, unlike in listTakeFolders, where it means no limit.
    EXPECT_TRUE (listTakesForVideo (0).isEmpty());
    EXPECT_TRUE (listTakesForVideo (-1).isEmpty());
    // The recordings folder is shared, so the takes are removed to keep them out of other tests.
    root.deleteRecursively();
}
