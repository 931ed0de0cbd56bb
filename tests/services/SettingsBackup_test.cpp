/*
 * Checks backing up and restoring the settings files on a real folder on disk. backupSettings()
 * writes a dated snapshot directory and refreshes backups/latest_valid, and
 * restoreMissingFromBackup() reads from latest_valid to repair the data folder. The tests lay out
 * both places by hand, make one call and compare the files.
 */
#include "services/SettingsBackup.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

namespace
{
// Deletes everything under appDataFolder() on entry and again on exit, so tests using it must not
// run at the same time.
struct DataFolder
{
    juce::File folder = mirel::platform::appDataFolder();
    juce::File latest = folder.getChildFile ("backups/latest_valid");

    DataFolder()
    {
        folder.deleteRecursively();
        folder.createDirectory();
    }
    ~DataFolder() { folder.deleteRecursively(); }

    // The "v*" pattern leaves out latest_valid and other directories such as notes. Sorting is by
    // plain text, so v1.13.0 comes before v1.9.0, because '1' is less than '9'.
    juce::Array<juce::File> snapshots() const
    {
        auto all = folder.getChildFile ("backups").findChildFiles (juce::File::findDirectories, false, "v*");
        all.sort();
        return all;
    }
};
} // namespace

TEST (SettingsBackup, MissingEmptyOrBrokenFilesComeBackFromTheLastGoodCopy)
{
    DataFolder d;
    d.latest.createDirectory();
    d.latest.getChildFile ("QuickControls.xml").replaceWithText ("<QuickControls/>");
    d.latest.getChildFile ("Mirel Studio.settings").replaceWithText ("<PROPERTIES/>");
    d.latest.getChildFile ("community_state.json").replaceWithText (R"({"liked": []})");
    d.latest.getChildFile ("settings").replaceWithText ("kept");

    d.folder.getChildFile ("QuickControls.xml").create(); // empty
    d.folder.getChildFile ("community_state.json").replaceWithText ("{broken");
    // Differs from the copy in latest_valid on purpose: if a good file were overwritten, the check
    // below would see the plain "<PROPERTIES/>".
    d.folder.getChildFile ("Mirel Studio.settings").replaceWithText ("<PROPERTIES><VALUE name=\"a\"/></PROPERTIES>");

    settingsbackup::restoreMissingFromBackup (d.folder);
    EXPECT_EQ (d.folder.getChildFile ("QuickControls.xml").loadFileAsString(), "<QuickControls/>");
    EXPECT_EQ (d.folder.getChildFile ("community_state.json").loadFileAsString(), R"({"liked": []})");
    EXPECT_EQ (d.folder.findChildFiles (juce::File::findFiles, false, "community_state.json.broken-*").size(), 1)
        << "the broken file is kept aside";
    EXPECT_EQ (d.folder.getChildFile ("Mirel Studio.settings").loadFileAsString(),
               "<PROPERTIES><VALUE name=\"a\"/></PROPERTIES>") << "a good file stays";
    EXPECT_FALSE (d.folder.getChildFile ("settings").exists()) << "\"settings\" is backed up, never restored";
}

TEST (SettingsBackup, SnapshotsTakeEveryNonEmptyFileAndLatestOnlyRealOnes)
{
    DataFolder d;
    d.folder.getChildFile ("settings").replaceWithText ("abc");
    d.folder.getChildFile ("Mirel Studio.settings").replaceWithText ("<PROPERTIES/>");
    d.folder.getChildFile ("QuickControls.xml").create();
    d.latest.createDirectory();
    // Stale content that the backup has to overwrite, which shows that latest_valid is refreshed
    // and not just filled where a file is missing.
    d.latest.getChildFile ("Mirel Studio.settings").replaceWithText ("old");

    ASSERT_TRUE (settingsbackup::backupSettings (d.folder));
    const auto snaps = d.snapshots();
    ASSERT_EQ (snaps.size(), 1);
    EXPECT_TRUE (snaps[0].getFileName().startsWith ("v1.13.0_"));
    // A snapshot takes "settings" with its text as it is, while latest_valid does not receive it.
    // The empty QuickControls.xml is left out of the snapshot.
    EXPECT_EQ (snaps[0].getChildFile ("settings").loadFileAsString(), "abc");
    EXPECT_FALSE (snaps[0].getChildFile ("QuickControls.xml").exists());
    EXPECT_FALSE (d.latest.getChildFile ("settings").exists());
    EXPECT_EQ (d.latest.getChildFile ("Mirel Studio.settings").loadFileAsString(), "<PROPERTIES/>");
}

TEST (SettingsBackup, OnlyTheNewestTenSnapshotsAreKept)
{
    DataFolder d;
    d.folder.getChildFile ("Mirel Studio.settings").replaceWithText ("<PROPERTIES/>");
    const auto backups = d.folder.getChildFile ("backups");
    // Names run from v1.9.0_20200100_000000 to _000009, then v1.9.0_20200101_000000 and _000001.
    // With the new snapshot that makes 13, so the three with the earliest stamps have to go.
    for (int i = 0; i < 12; ++i)
        backups.getChildFile ("v1.9.0_2020010" + juce::String (i / 10) + "_0000" + juce::String (i % 10).paddedLeft ('0', 2))
            .createDirectory();
    backups.getChildFile ("notes").createDirectory();

    ASSERT_TRUE (settingsbackup::backupSettings (d.folder));
    const auto snaps = d.snapshots();
    ASSERT_EQ (snaps.size(), 10);
    juce::StringArray names;
    for (auto& s : snaps)
        names.add (s.getFileName());
    for (auto* gone : { "v1.9.0_20200100_000000", "v1.9.0_20200100_000001", "v1.9.0_20200100_000002" })
        EXPECT_FALSE (names.contains (gone)) << gone;
    EXPECT_TRUE (names.contains ("v1.9.0_20200100_000003"));
    // The new snapshot is first in text order, so pruning by the whole name would have dropped it
    // as the oldest.
    EXPECT_TRUE (names[0].startsWith ("v1.13.0_")) << "the new one is kept";
    EXPECT_TRUE (backups.getChildFile ("notes").isDirectory());
    EXPECT_TRUE (d.latest.isDirectory());
}

TEST (SettingsBackup, NoDataFolderMeansNothingToDo)
{
    DataFolder d;
    d.folder.deleteRecursively();
    // A missing folder counts as success, and neither call may create it as a side effect.
    EXPECT_TRUE (settingsbackup::backupSettings (d.folder));
    settingsbackup::restoreMissingFromBackup (d.folder);
    EXPECT_FALSE (d.folder.exists());
}
