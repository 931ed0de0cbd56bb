/*
 * Copies a fixed list of settings files into a dated snapshot folder and into "latest_valid", and
 * puts files back from the latter. A backup writes the snapshot first, then refreshes
 * "latest_valid", then deletes snapshots beyond the limit. Restoring reads "latest_valid" alone;
 * the dated folders are never read back here. Individual copy failures are not reported, so a true
 * result speaks for the snapshot folder and not for every file in it.
 */
#include "services/SettingsBackup.h"
#include "services/JsonFields.h"
#include "services/UpdateRules.h"
#include "platform/Files.h"

namespace settingsbackup
{
static const char* const backedUpFiles[] = { "Mirel Studio.settings", "settings", "community_state.json",
                                             "QuickControls.xml" };

// "v1.13.0_20261019_120000": the time part, or empty for a folder that is no snapshot.
static juce::String snapshotTime (const juce::String& name)
{
    // The shortest match is "v", "_" and the 15 characters of the time, 17 in all. In the example
    // above the last 15 are "20261019_120000", with "_" at index 8 and another just before them.
    if (! name.startsWithChar ('v') || name.length() < 17)
        return {};
    const auto time = name.getLastCharacters (15);
    if (time[8] != '_' || ! time.removeCharacters ("_").containsOnly ("0123456789") || name[name.length() - 16] != '_')
        return {};
    return time;
}

static void pruneSnapshots (const juce::File& backups)
{
    juce::Array<juce::File> snapshots;
    // "latest_valid" has no time part and is therefore never a candidate for deletion; symbolic
    // links are passed over as well.
    for (const auto& entry : juce::RangedDirectoryIterator (backups, false, "*", juce::File::findDirectories))
        if (snapshotTime (entry.getFile().getFileName()).isNotEmpty() && ! entry.getFile().isSymbolicLink())
            snapshots.add (entry.getFile());

    // Newest first by time, not by name, since as text "v1.9.0" sorts above "v1.13.0". The name
    // decides between equal times.
    std::sort (snapshots.begin(), snapshots.end(), [] (const juce::File& a, const juce::File& b) {
        const auto ta = snapshotTime (a.getFileName()), tb = snapshotTime (b.getFileName());
        return ta != tb ? ta > tb : a.getFileName() > b.getFileName();
    });
    // With 12 snapshots, indexes 10 and 11, the two oldest, are deleted.
    for (int i = snapshotsKept; i < snapshots.size(); ++i)
        snapshots.getReference (i).deleteRecursively (false);
}

bool backupSettings (const juce::File& dataFolder)
{
    // No data folder means there is nothing to lose, which counts as success.
    if (! dataFolder.isDirectory())
        return true;
    const auto backups = dataFolder.getChildFile ("backups");
    const auto snapshot = backups.getChildFile ("v" + juce::String (updateversion::running) + "_"
                                                + juce::Time::getCurrentTime().formatted ("%Y%m%d_%H%M%S"));
    if (! snapshot.createDirectory())
        return false;

    for (auto* name : backedUpFiles)
    {
        const auto file = dataFolder.getChildFile (name);
        if (file.existsAsFile() && file.getSize() >= 1)
            file.copyFileTo (snapshot.getChildFile (name));
    }

    const auto latest = backups.getChildFile ("latest_valid");
    latest.createDirectory();
    for (auto* name : backedUpFiles)
    {
        const auto file = dataFolder.getChildFile (name);
        // A file of 4 bytes or fewer does not replace the earlier copy, so a settings file that
        // was just emptied leaves the last useful one in place.
        if (file.existsAsFile() && file.getSize() > 4)
        {
            const auto copy = latest.getChildFile (name);
            copy.deleteFile();
            file.copyFileTo (copy);
        }
    }
    // Pruning comes last, so the new snapshot counts among those kept.
    pruneSnapshots (backups);
    return true;
}

static bool parsesToObject (const juce::File& file)
{
    juce::var parsed;
    return parseJsonFile (file, parsed).wasOk() && parsed.getDynamicObject() != nullptr;
}

void restoreMissingFromBackup (const juce::File& dataFolder)
{
    const auto latest = dataFolder.getChildFile ("backups").getChildFile ("latest_valid");
    if (! latest.isDirectory())
        return;

    const auto community = dataFolder.getChildFile ("community_state.json");
    const auto communityCopy = latest.getChildFile ("community_state.json");
    // This file is also replaced when it holds text that does not parse to a JSON object; the two
    // files below are judged by presence and size.
    if (communityCopy.existsAsFile()
        && (! community.existsAsFile() || community.getSize() == 0 || ! parsesToObject (community)))
    {
        // a broken file that still holds something is kept beside the restored one
        if (community.exists() && community.getSize() > 0)
            mirel::platform::keepBrokenFileAside (community);
        communityCopy.copyFileTo (community);
    }

    for (auto* name : { "Mirel Studio.settings", "QuickControls.xml" })
    {
        const auto file = dataFolder.getChildFile (name);
        const auto copy = latest.getChildFile (name);
        if (! copy.existsAsFile())
            continue;
        // A folder under the file's name would block the copy, so it is put aside before the test
        // for a missing file.
        if (file.isDirectory())
            mirel::platform::keepBrokenFileAside (file);
        if (! file.exists() || file.getSize() == 0)
            copy.copyFileTo (file);
    }
}
} // namespace settingsbackup
