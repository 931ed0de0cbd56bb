/*
 * Names, sizes, lists and guards the take folders under the recordings folder, and estimates how
 * much recording fits on the disk. Free bytes from freeBytesForFolder go through
 * recordingSecondsThatFit to a time that formatDurationEstimate can show. Nothing is cached: each
 * listing looks at the disk again, and a rename returns the folder's resulting place, which the
 * caller must use from then on.
 */
#include "takes/TakeFolders.h"

#include "takes/TakeScan.h"
#include "takes/SessionRecorder.h"
#include "takes/TakeFiles.h"
#include "video/VideoClip.h"
#include "platform/SafePaths.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <limits>
#include <sys/stat.h>

namespace takes
{
// Rounds down, so the text doesn't promise more than there is: 1.99 GB shows as "1.9 GB". Negative
// counts show as "0 MB".
juce::String formatSizeText (juce::int64 bytes)
{
    const double mb = (double) juce::jmax ((juce::int64) 0, bytes) / 1048576.0;
    const double gb = mb / 1024.0;
    if (gb < 1.0)
        return juce::String ((juce::int64) std::floor (mb)) + " MB";
    if (gb < 100.0)
        return juce::String (std::floor (gb * 10.0) / 10.0, 1) + " GB";
    return juce::String ((juce::int64) std::floor (gb)) + " GB";
}

juce::String formatDurationEstimate (double seconds)
{
    // The bound is 99 hours. Written as a negated "less than" because each comparison with NaN is
    // false.
    if (! (seconds < 356400.0)) // also NaN and infinity
        return "99+ h";
    if (seconds >= 3600.0)
        return juce::String ((int) std::lround (seconds / 3600.0)) + " h";
    // Anything under a minute, zero included, shows as "1 min".
    return juce::String (juce::jmax (1, (int) std::lround (seconds / 60.0))) + " min";
}

// Six bytes are counted for any mask and the set bits add theirs: mask 10 gives 6 + 8 + 8 = 22.
int recordingBytesPerFrame (int mask)
{
    return 6 + ((mask & 2) != 0 ? 8 : 0) + ((mask & 4) != 0 ? 4 : 0) + ((mask & 8) != 0 ? 8 : 0);
}

// With mask 0 at 48000 Hz a second takes 288000 bytes, so 1036800000 bytes last 3600 s. A rate of
// zero or less gives infinity, which formatDurationEstimate turns into "99+ h".
double recordingSecondsThatFit (juce::int64 freeBytes, int mask, double sampleRate)
{
    if (freeBytes <= 0)
        return 0.0;
    const double perSecond = (double) recordingBytesPerFrame (mask) * juce::jmax (0.0, sampleRate);
    if (perSecond <= 0.0)
        return std::numeric_limits<double>::infinity();
    return (double) freeBytes / perSecond;
}

juce::int64 freeBytesForFolder (const juce::File& folder)
{
    auto f = folder;
    // Climbs to the nearest folder that exists, so a folder not created yet still reports its
    // volume. The root is its own parent, which ends the loop.
    while (! f.isDirectory())
    {
        const auto parent = f.getParentDirectory();
        if (parent == f)
            break;
        f = parent;
    }
    const auto bytes = f.getBytesFreeOnVolume();
    return bytes > 0 ? bytes : 0;
}

// "Song: One/Two..." becomes "Song OneTwo". A title made only of dropped characters gives an empty
// name, and renameTakeToTitle then leaves the folder as it is.
juce::String takeNameFromTitle (const juce::String& title)
{
    juce::String name;
    for (auto c : title.trim())
        if (c >= 32 && c != 127 && ! juce::String ("\"#@,;:<>*^|?\\/").containsChar (c))
            name += juce::String::charToString (c);
    name = name.trim().substring (0, 80).trim();
    while (name.startsWithChar ('.'))
        name = name.substring (1);
    // Dots and spaces can alternate at the end, as in "a . .", so both are stripped in one loop.
    while (name.isNotEmpty() && (name.endsWithChar ('.') || juce::CharacterFunctions::isWhitespace (name.getLastCharacter())))
        name = name.dropLastCharacters (1);
    return name.trim();
}

juce::File renameTakeToTitle (const juce::File& takeFolder, const juce::String& title)
{
    const auto name = takeNameFromTitle (title);
    if (name.isEmpty() || ! takeFolder.isDirectory())
        return takeFolder;
    const auto parent = takeFolder.getParentDirectory();
    auto target = parent.getChildFile (name);
    // A taken name gets " (2)", then " (3)", up to " (9999)"; if all are taken the folder keeps
    // its old name.
    for (int n = 2; target.exists() && n < 10000; ++n)
        target = parent.getChildFile (name + " (" + juce::String (n) + ")");
    if (target.exists() || target.getParentDirectory() != parent)
        return takeFolder;
    return takeFolder.moveFileTo (target) ? target : takeFolder;
}

// Accepts only a real folder lying directly in the recordings root that holds a recording.json or
// stems.
bool isDeletableTake (const juce::File& takeFolder, const juce::File& recordingsRoot)
{
    struct stat info {};
    // lstat doesn't follow a link, so a symbolic link to a folder is refused here, before the real
    // paths are compared.
    if (takeFolder == juce::File() || lstat (takeFolder.getFullPathName().toRawUTF8(), &info) != 0
        || ! S_ISDIR (info.st_mode))
        return false;
    const auto real = mirel::platform::realPathOf (takeFolder);
    const auto root = mirel::platform::realPathOf (recordingsRoot);
    if (real == juce::File() || root == juce::File() || real.getParentDirectory() != root)
        return false;
    return real.getChildFile ("recording.json").existsAsFile() || ! existingStems (real).isEmpty();
}

WavFileCount countTakeFiles (const juce::File& takeFolder)
{
    WavFileCount files;
    // Not recursive: renders in "analysis" are left out of both count and size.
    for (const auto& f : takeFolder.findChildFiles (juce::File::findFiles, false, "*.wav"))
    {
        ++files.count;
        files.bytes += f.getSize();
    }
    return files;
}

juce::Array<juce::File> listTakeFolders (const juce::File& recordingsRoot, int limit)
{
    struct Entry
    {
        juce::File folder;
        juce::int64 time;
    };
    std::vector<Entry> entries;
    for (const auto& folder : recordingsRoot.findChildFiles (juce::File::findDirectories, false))
    {
        if (folder.isSymbolicLink() || countTakeFiles (folder).count == 0)
            continue;
        // A folder's own time changes when entries are added or removed, so it is only the last
        // resort for dating a take.
        const auto record = folder.getChildFile ("recording.json");
        const auto stamp = record.existsAsFile() ? record : folder.getChildFile ("Mix.wav");
        entries.push_back ({ folder, (stamp.existsAsFile() ? stamp : folder).getLastModificationTime().toMilliseconds() });
    }
    std::stable_sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) {
        // Equal times fall back to the name, descending, so the order doesn't depend on how the
        // folders were found.
        return a.time != b.time ? a.time > b.time : a.folder.getFileName() > b.folder.getFileName();
    });
    juce::Array<juce::File> result;
    for (const auto& e : entries)
        if (limit <= 0 || result.size() < limit)
            result.add (e.folder);
    return result;
}

// Asks for playable lines or a mix, where listTakeFolders accepts any WAV file. A limit of 0 gives
// an empty list here, but all takes there.
juce::Array<juce::File> listTakesForVideo (int limit)
{
    struct Entry
    {
        juce::File folder;
        juce::int64 time;
    };
    std::vector<Entry> entries;
    for (const auto& folder : getRecordingsFolder().findChildFiles (juce::File::findDirectories, false, "*"))
        if (resolveTakeFiles (folder).kind() != 0)
            entries.push_back ({ folder, ::takeTimeMs (folder) });
    std::stable_sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) { return a.time > b.time; });
    juce::Array<juce::File> result;
    for (const auto& e : entries)
        if (result.size() < limit)
            result.add (e.folder);
    return result;
}
} // namespace takes
