/*
 * Builds the recordings list by reading the disk anew on every scan. Each direct subfolder of the
 * root counts as a take only if it holds at least one known stem, and the first stem found also
 * supplies the length and the last-resort time. A take's time comes from a chain of sources in
 * which 0 means unknown, so each helper returns 0 on failure and the next one is tried. The
 * finished entries are sorted by that time and only then cut to the limit.
 */
#include "takes/TakeScan.h"

#include "takes/TakeFiles.h"
#include "services/JsonFields.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

namespace takes
{
const juce::StringArray& takeStemNames()
{
    // The order matters: the first of these that exists in a folder is the one whose length and
    // modification time stand for the take.
    static const juce::StringArray names { "Mix.wav", "Vocal (processed).wav", "Backing.wav", "Vocal (dry).wav" };
    return names;
}

juce::Array<juce::File> existingStems (const juce::File& folder)
{
    juce::Array<juce::File> stems;
    for (const auto& name : takeStemNames())
        if (const auto f = folder.getChildFile (name); f.existsAsFile())
            stems.add (f);
    return stems;
}

juce::int64 birthTimeMs (const juce::File& file)
{
    // statx can succeed on a file system that keeps no birth time, so the returned mask has to be
    // checked as well. A link is not followed, and a time before 1970 becomes 0, which callers
    // read as unknown.
    struct statx info {};
    if (file == juce::File()
        || statx (AT_FDCWD, file.getFullPathName().toRawUTF8(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &info) != 0
        || (info.stx_mask & STATX_BTIME) == 0)
        return 0;
    const auto ms = (juce::int64) info.stx_btime.tv_sec * 1000 + (juce::int64) (info.stx_btime.tv_nsec / 1000000);
    return juce::jmax ((juce::int64) 0, ms);
}

namespace
{
juce::int64 startedAtMs (const juce::File& folder)
{
    juce::var record;
    if (parseJsonFile (folder.getChildFile ("recording.json"), record, 1024 * 1024).failed())
        return 0;
    const auto text = record.getProperty ("startedAt", {});
    if (! text.isString())
        return 0;
    const auto t = juce::Time::fromISO8601 (text.toString());
    return t.toMilliseconds() > 0 ? t.toMilliseconds() : 0;
}

// "Take %Y-%m-%d %H-%M-%S" in local time; 0 for any other name.
juce::int64 nameTimeMs (const juce::String& name)
{
    // In "Take 2024-03-05 14-07-09" the year starts at index 5, the month at 10, the day at 13,
    // and the time fields at 16, 19 and 22, which makes 24 characters.
    if (name.length() != 24 || ! name.startsWith ("Take "))
        return 0;
    const auto digits = [&] (int from, int count) {
        int v = 0;
        for (int i = from; i < from + count; ++i)
        {
            const auto c = name[i];
            // The -1 for a non-digit needs no check of its own, because the range test below
            // refuses it for every field.
            if (c < '0' || c > '9')
                return -1;
            v = v * 10 + (int) (c - '0');
        }
        return v;
    };
    const auto sep = [&] (int at, juce::juce_wchar c) { return name[at] == c; };
    if (! (sep (9, '-') && sep (12, '-') && sep (15, ' ') && sep (18, '-') && sep (21, '-')))
        return 0;
    const int y = digits (5, 4), mo = digits (10, 2), d = digits (13, 2), h = digits (16, 2), mi = digits (19, 2),
              s = digits (22, 2);
    if (y < 1971 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        return 0;
    // juce::Time counts months from 0, hence mo - 1; the final true reads the fields as local
    // time.
    const juce::Time t (y, mo - 1, d, h, mi, s, 0, true);
    return t.toMilliseconds() > 0 ? t.toMilliseconds() : 0;
}
} // namespace

juce::int64 takeTimeMs (const juce::File& folder, const juce::File& firstStem, bool useBirthTime)
{
    if (const auto born = useBirthTime ? birthTimeMs (folder) : 0; born > 0)
        return born;
    if (const auto started = startedAtMs (folder); started > 0)
        return started;
    if (const auto named = nameTimeMs (folder.getFileName()); named > 0)
        return named;
    const auto written = firstStem.existsAsFile() ? firstStem.getLastModificationTime().toMilliseconds() : 0;
    return juce::jmax ((juce::int64) 0, written);
}

juce::int64 regularFilesSize (const juce::File& folder)
{
    juce::int64 total = 0;
    // Only real folders are entered, so a link (to "/" or in a loop) ends nowhere.
    juce::Array<juce::File> pending { folder };
    while (! pending.isEmpty())
    {
        // A list of pending folders replaces recursion, so deep nesting costs no call stack.
        const auto dir = pending.removeAndReturn (pending.size() - 1);
        for (const auto& entry : juce::RangedDirectoryIterator (dir, false, "*",
                                                                juce::File::findFilesAndDirectories))
        {
            struct stat info {};
            const auto& f = entry.getFile();
            // lstat describes a link itself, not its target, so a link is neither a regular file
            // nor a folder here and drops out. An entry that can't be read is skipped and the sum
            // goes on.
            if (lstat (f.getFullPathName().toRawUTF8(), &info) != 0)
                continue;
            if (S_ISREG (info.st_mode))
                total += (juce::int64) info.st_size;
            else if (S_ISDIR (info.st_mode))
                pending.add (f);
        }
    }
    return total;
}

std::vector<ListedTake> scanTakeFolders (const juce::File& root, const juce::File& leaveOut, int limit, bool useBirthTime)
{
    std::vector<ListedTake> list;
    if (! root.isDirectory())
        return list;
    for (const auto& folder : root.findChildFiles (juce::File::findDirectories, false, "*"))
    {
        if (leaveOut != juce::File() && folder.getFullPathName() == leaveOut.getFullPathName())
            continue;
        ListedTake take;
        take.stems = existingStems (folder);
        if (take.stems.isEmpty())
            continue;
        take.folder = folder;
        take.name = folder.getFileName();
        take.hasSettings = folder.getChildFile ("recording.json").existsAsFile();
        take.timeMs = takeTimeMs (folder, take.stems.getFirst(), useBirthTime);
        // If the stem can't be opened the take is still listed, with its length left at 0.
        if (auto reader = takeAudioFormats (take.stems.getFirst()); reader != nullptr && reader->sampleRate > 0.0)
            take.seconds = (double) reader->lengthInSamples / reader->sampleRate;
        take.totalBytes = regularFilesSize (folder);
        list.push_back (std::move (take));
    }
    // Sorting has to come before the cut, or the limit would drop takes by directory order instead
    // of the oldest. Takes with an unknown time (0) end up last, and a limit of 0 or less keeps
    // them all.
    std::stable_sort (list.begin(), list.end(), [] (const ListedTake& a, const ListedTake& b) { return a.timeMs > b.timeMs; });
    if (limit > 0 && (int) list.size() > limit)
        list.resize ((size_t) limit);
    return list;
}

bool isAcceptableTakeName (const juce::String& name)
{
    if (name.isEmpty() || name.startsWithChar ('.') || name.startsWithChar ('~'))
        return false;
    // Goes by whole characters, not bytes, so 0x7f to 0x9f means the control characters there and
    // not parts of a longer UTF-8 sequence.
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || (*p >= 0x7f && *p < 0xa0))
            return false;
    return true;
}
} // namespace takes
