/*
 * Inflates a zip into a folder, entry by entry. unpackPack first turns the archive away on its
 * entry count and declared sizes. Then, for each entry, it checks the type, turns the name into a
 * path under the folder, makes the parent and confirms where that really lies, and only then
 * passes the stream to writeEntry. One byte counter runs through all entries, so the pack limit
 * holds for their sum.
 */
#include "sfx/PkPackUnpack.h"

#include "platform/PrivateFiles.h"
#include "platform/SafePaths.h"

#include <sys/stat.h>

namespace pkunpack
{
namespace
{
// The upper 16 bits of the attributes can hold a Unix mode: 0xA1FF0000 gives 0xA1FF, whose S_IFMT
// part is S_IFLNK. Either sign of a link is enough.
bool isLink (const juce::ZipFile::ZipEntry& entry)
{
    return entry.isSymbolicLink || ((entry.externalFileAttributes >> 16) & S_IFMT) == S_IFLNK;
}

// The entry's bytes into a new regular file; false past a limit or on a failed read or write.
bool writeEntry (juce::InputStream& in, const juce::File& target, juce::int64& packBytes,
                 const std::function<bool()>& shouldStop, const Limits& limits)
{
    // A later entry of the same name replaces the earlier one.
    if (target.existsAsFile() && ! target.deleteFile())
        return false;
    mirel::platform::BufferedFdWriter out (mirel::platform::createPrivateFile (target), 16384);
    if (! out.isOpen())
        return false;
    juce::HeapBlock<char> block (65536);
    juce::int64 entryBytes = 0;
    for (;;)
    {
        if (shouldStop && shouldStop())
            return false;
        const int got = in.read (block, 65536);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        entryBytes += got;
        packBytes += got;
        // Tested before the write, so a file never grows past the entry limit on disk; at most one
        // block too many is inflated.
        if (entryBytes > limits.entryBytes || packBytes > limits.packBytes || ! out.write (block, (size_t) got))
            return false;
    }
    // Closing can still fail, so its result decides whether the entry counts as written.
    return out.close();
}

// What the entries declare fits the limits (a zip may understate, never overstate, its sizes).
bool declaredSizesFit (const juce::ZipFile& archive, const Limits& limits)
{
    juce::int64 total = 0;
    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        const auto* entry = archive.getEntry (i);
        if (entry == nullptr || entry->uncompressedSize < 0 || entry->uncompressedSize > limits.entryBytes)
            return false;
        total += entry->uncompressedSize;
        // Compared after each addition; with every term capped at entryBytes, the sum cannot run
        // far past packBytes.
        if (total > limits.packBytes)
            return false;
    }
    return true;
}
} // namespace

bool unpackPack (const juce::File& zip, const juce::File& folder, const std::function<bool()>& shouldStop,
                 const Limits& limits)
{
    if (! folder.createDirectory())
        return false;
    juce::ZipFile archive (zip);
    const int count = archive.getNumEntries();
    if (count <= 0 || count > limits.entries || ! declaredSizesFit (archive, limits))
        return false;
    juce::int64 packBytes = 0;
    for (int i = 0; i < count; ++i)
    {
        if (shouldStop && shouldStop())
            return false;
        const auto* entry = archive.getEntry (i);
        if (entry == nullptr || isLink (*entry))
            return false;
        auto name = entry->filename;
        const bool isFolder = name.endsWithChar ('/');
        // Without its closing slash a folder entry goes through the same name check as a file.
        if (isFolder)
            name = name.dropLastCharacters (1);
        const auto target = mirel::platform::safeChildFile (folder, name);
        if (target == juce::File())
            return false;
        // Parents are made here, one part at a time, so none is anything but our own folder.
        const auto parent = isFolder ? target : target.getParentDirectory();
        if (! parent.createDirectory())
            return false;
        // Both sides are resolved, so a folder reached through a link still matches itself, while
        // a parent that leads elsewhere is refused before anything is written there.
        const auto realParent = mirel::platform::realPathOf (parent), realFolder = mirel::platform::realPathOf (folder);
        if (realParent == juce::File() || ! (realParent == realFolder || realParent.isAChildOf (realFolder)))
            return false;
        if (isFolder)
            continue;
        std::unique_ptr<juce::InputStream> in (archive.createStreamForEntry (i));
        if (in == nullptr || ! writeEntry (*in, target, packBytes, shouldStop, limits))
            return false;
    }
    return true;
}
} // namespace pkunpack
