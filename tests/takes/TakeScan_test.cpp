/*
 * Builds folders of short silent stems and checks what a scan of their parent reports: which
 * folders are takes, what they hold, how large they are and in which order they come. makeTake
 * writes the folders, and namesOf reduces a result to its names so that order and membership can
 * be compared. Several tests rely on the order in which folders are created, with a short sleep
 * where times must differ. The fallback test turns birth times off, so that the other sources of a
 * take's time can be seen.
 */
#include "takes/TakeScan.h"

#include "support/TempFolder.h"
#include "support/WavFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace takes;

namespace
{
// A take folder with real WAV stems of the given length (8 kHz mono).
juce::File makeTake (const juce::File& root, const juce::String& name, juce::StringArray stems, double seconds = 0.5)
{
    const auto folder = root.getChildFile (name);
    EXPECT_TRUE (folder.createDirectory());
    for (const auto& s : stems)
    {
        // At least one frame is written even for a length of 0; 0.01 s gives 80 frames.
        juce::AudioBuffer<float> b (1, juce::jmax (1, (int) (seconds * 8000.0)));
        // A new juce::AudioBuffer holds undefined samples until it is cleared.
        b.clear();
        mireltest::saveWav (folder.getChildFile (s), b, 8000.0, 16);
    }
    return folder;
}

juce::StringArray namesOf (const std::vector<ListedTake>& list)
{
    juce::StringArray names;
    for (const auto& t : list)
        names.add (t.name);
    return names;
}
} // namespace

TEST (TakeScan, WhatCountsAsATakeAndWhatItHolds)
{
    mireltest::ScopedTempFolder tmp ("mirel-scan");
    const auto& root = tmp.folder;
    makeTake (root, "Dry only", { "Vocal (dry).wav" }, 2.0);
    // Has a WAV file, but not under a stem name, so only two of the three folders are listed.
    makeTake (root, "No stem", { "notes.wav" });
    // The stems are named in a different order from the one the scan must return.
    const auto full = makeTake (root, "Full", { "Vocal (dry).wav", "Backing.wav", "Mix.wav", "Vocal (processed).wav" }, 1.5);
    full.getChildFile ("recording.json").replaceWithText ("{}");
    full.getChildFile ("analysis").createDirectory();
    // Ten bytes one level down: the total size has to include subfolders.
    full.getChildFile ("analysis/levels.bin").replaceWithText ("1234567890");

    const auto list = scanTakeFolders (root, {});
    ASSERT_EQ (list.size(), 2u) << namesOf (list).joinIntoString (", ");
    for (const auto& t : list)
    {
        juce::int64 bytes = 0;
        for (const auto& f : t.folder.findChildFiles (juce::File::findFiles, true, "*"))
            bytes += f.getSize();
        EXPECT_EQ (t.totalBytes, bytes) << t.name;
        if (t.name == "Dry only")
        {
            ASSERT_EQ (t.stems.size(), 1);
            EXPECT_EQ (t.stems[0].getFileName(), "Vocal (dry).wav");
            EXPECT_NEAR (t.seconds, 2.0, 1e-9);
            EXPECT_FALSE (t.hasSettings);
        }
        else
        {
            EXPECT_EQ (t.name, "Full");
            juce::StringArray stems;
            for (const auto& s : t.stems)
                stems.add (s.getFileName());
            EXPECT_EQ (stems, takeStemNames()) << "the list's stem order";
            EXPECT_NEAR (t.seconds, 1.5, 1e-9) << "the first stem, Mix.wav";
            EXPECT_TRUE (t.hasSettings);
        }
    }
    // A missing root gives an empty list rather than an error.
    EXPECT_TRUE (scanTakeFolders (root.getChildFile ("missing"), {}).empty());
}

TEST (TakeScan, KeepsTheNewestAndLeavesOutTheTakeBeingRecordedByItsExactPath)
{
    mireltest::ScopedTempFolder tmp ("mirel-scan-many");
    const auto& root = tmp.folder;
    makeTake (root, "Take 000", { "Mix.wav" }, 0.01);
    juce::Thread::sleep (5); // strictly the oldest
    // With "Take 000" this makes 301 folders, one more than the scan returns by default.
    for (int i = 1; i < 301; ++i)
        makeTake (root, "Take " + juce::String (i).paddedLeft ('0', 3), { "Mix.wav" }, 0.01);
    const auto list = scanTakeFolders (root, {});
    ASSERT_EQ (list.size(), 300u);
    // Equal times are allowed, as folders made this quickly can share a millisecond.
    for (size_t i = 1; i < list.size(); ++i)
        EXPECT_GE (list[i - 1].timeMs, list[i].timeMs);
    EXPECT_FALSE (namesOf (list).contains ("Take 000")) << "the oldest folder is dropped";

    const auto recording = root.getChildFile ("Take 300");
    // The excluded folder does not use up a place: of 301 folders, the other 300 are all listed.
    const auto without = scanTakeFolders (root, recording);
    EXPECT_FALSE (namesOf (without).contains ("Take 300"));
    EXPECT_EQ (without.size(), 300u);
    // Linux names are case-sensitive: another letter case is another folder.
    const auto otherCase = scanTakeFolders (root, root.getChildFile ("TAKE 300"));
    EXPECT_TRUE (namesOf (otherCase).contains ("Take 300"));
}

TEST (TakeScan, LinksAreNeitherFollowedNorCounted)
{
    mireltest::ScopedTempFolder tmp ("mirel-scan-links");
    const auto take = makeTake (tmp.folder, "Linked", { "Mix.wav" });
    const auto sub = take.getChildFile ("sub");
    ASSERT_TRUE (sub.createDirectory());
    ASSERT_TRUE (sub.getChildFile ("data.bin").replaceWithText ("12345"));
    // Following this link would count the whole file system.
    ASSERT_TRUE (juce::File ("/").createSymbolicLink (take.getChildFile ("to root"), true));
    // This one leads back to the take itself, so a walk that followed it would go round in
    // circles.
    ASSERT_TRUE (take.createSymbolicLink (sub.getChildFile ("loop"), true));
    // A link to a file in the same take would count the stem's bytes twice.
    ASSERT_TRUE (take.getChildFile ("Mix.wav").createSymbolicLink (take.getChildFile ("Mix link.wav"), true));

    const auto list = scanTakeFolders (tmp.folder, {});
    ASSERT_EQ (list.size(), 1u);
    // The 5 is the content of sub/data.bin, "12345"; the three links add nothing.
    EXPECT_EQ (list[0].totalBytes, take.getChildFile ("Mix.wav").getSize() + 5);
}

TEST (TakeScan, TheTakeTimeDoesNotMoveWithRenamesOrPermissions)
{
    mireltest::ScopedTempFolder tmp ("mirel-scan-time");
    const auto older = makeTake (tmp.folder, "Older", { "Mix.wav" });
    // Gives the two folders distinct birth times.
    juce::Thread::sleep (20);
    makeTake (tmp.folder, "Newer", { "Mix.wav" });
    if (birthTimeMs (older) == 0)
        GTEST_SKIP() << "this file system keeps no birth time";
    // Status-change time moves with chmod; the birth time does not.
    ASSERT_EQ (::chmod (older.getFullPathName().toRawUTF8(), 0700), 0);
    // If the stem's modification time were used, one hour ahead would put "Older" first.
    ASSERT_TRUE (older.getChildFile ("Mix.wav").setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::hours (1)));
    EXPECT_EQ (namesOf (scanTakeFolders (tmp.folder, {})), juce::StringArray ({ "Newer", "Older" }));
}

TEST (TakeScan, WithoutABirthTimeTheRecordThenTheNameThenTheStemGiveTheTime)
{
    mireltest::ScopedTempFolder tmp ("mirel-scan-fallback");
    const auto& root = tmp.folder;
    // juce::Time counts months from 0, so this is noon on 1 June 2024, local time.
    const juce::Time stemTime (2024, 5, 1, 12, 0, 0, 0, true);
    struct Case
    {
        const char* name;
        const char* record; // "recording.json", or null
        juce::int64 expected;
    };
    // Each row takes away one source: a valid "startedAt" beats the date in the name; a number
    // instead of a text falls back to the name; a damaged record and a month 13 leave the stem's
    // time; so does a plain name without a record.
    const Case cases[] = {
        { "Take 2020-01-01 10-00-00", R"({"startedAt": "2023-02-03T04:05:06.000Z"})",
          juce::Time::fromISO8601 ("2023-02-03T04:05:06.000Z").toMilliseconds() },
        { "Take 2021-06-07 08-09-10", R"({"startedAt": 12})", juce::Time (2021, 5, 7, 8, 9, 10, 0, true).toMilliseconds() },
        { "Take 2021-13-07 08-09-10", "{ damaged", stemTime.toMilliseconds() },
        { "My song", nullptr, stemTime.toMilliseconds() },
    };
    for (const auto& c : cases)
    {
        const auto folder = makeTake (root, c.name, { "Mix.wav" });
        if (c.record != nullptr)
            folder.getChildFile ("recording.json").replaceWithText (c.record);
        folder.getChildFile ("Mix.wav").setLastModificationTime (stemTime);
        // The false turns the birth time off; with it, a folder made just now would give the
        // present time.
        EXPECT_EQ (takeTimeMs (folder, folder.getChildFile ("Mix.wav"), false), c.expected) << c.name;
    }
    // With neither folder nor stem there is no time to be had, and the result is 0.
    EXPECT_EQ (takeTimeMs (root.getChildFile ("gone"), root.getChildFile ("gone/Mix.wav"), false), 0);

    // The order follows "startedAt" where the file system gives no birth time.
    const auto a = makeTake (root, "Sung second", { "Mix.wav" });
    const auto b = makeTake (root, "Sung first", { "Mix.wav" });
    a.getChildFile ("recording.json").replaceWithText (R"({"startedAt": "2030-01-02T00:00:00.000Z"})");
    b.getChildFile ("recording.json").replaceWithText (R"({"startedAt": "2030-01-01T00:00:00.000Z"})");
    // The folders of the cases above are still in the root; their times are earlier than 2030, so
    // the limit of 2 cuts them off.
    const auto names = namesOf (scanTakeFolders (root, {}, 2, false));
    EXPECT_EQ (names, juce::StringArray ({ "Sung second", "Sung first" }));
}

TEST (TakeScan, NamesAUserMayGiveATake)
{
    // A tilde is refused only at the front, and a dot at the end is fine. Control characters are
    // refused throughout, including the two-byte UTF-8 form of U+0085 in the last entry.
    const std::pair<const char*, bool> cases[] = {
        { "My take", true }, { "Trống Cơm", true }, { "a~b", true }, { "x.", true },
        { "", false }, { "~x", false }, { "~root", false }, { ".hidden", false }, { "..", false },
        { "tab\there", false }, { "new\nline", false }, { "del\x7f", false }, { "c1\xc2\x85", false },
    };
    // Some names hold bytes beyond ASCII, which juce::String has to be told to read as UTF-8.
    for (const auto& [name, ok] : cases)
        EXPECT_EQ (isAcceptableTakeName (juce::String::fromUTF8 (name)), ok) << name;
}
