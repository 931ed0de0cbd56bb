/*
 * Moves a folder tree by one rename when the destination is free, and otherwise walks it
 * recursively. moveEntries handles a folder, moveFile a regular file, and copyThenRemove takes
 * over when rename reports a different file system. A copied source is deleted after its bytes are
 * compared and in place, so a repeated call can pick up what an earlier one left.
 */
#include "platform/FolderMove.h"

#include "platform/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirel::platform
{
namespace
{
// Looks at a link itself, not at what it points to, so a dangling link still counts as an occupied
// place.
bool lstatOf (const juce::File& file, struct stat& info)
{
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}

// Both regular files with the same bytes.
bool sameBytes (const juce::File& a, const juce::File& b)
{
    // O_NOFOLLOW makes open fail on a link, which then counts as different.
    const int fa = ::open (a.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    const int fb = ::open (b.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    bool same = fa >= 0 && fb >= 0;
    struct stat sa {}, sb {};
    same = same && ::fstat (fa, &sa) == 0 && ::fstat (fb, &sb) == 0 && S_ISREG (sa.st_mode) && S_ISREG (sb.st_mode)
           && sa.st_size == sb.st_size;
    juce::HeapBlock<char> ba (65536), bb (65536);
    for (off_t done = 0; same && done < sa.st_size;)
    {
        const auto want = (size_t) juce::jmin ((off_t) 65536, sa.st_size - done);
        const auto na = ::read (fa, ba, want), nb = ::read (fb, bb, want);
        // Unequal short reads count as a difference, which errs towards keeping the source. Two
        // empty files skip the loop and are the same.
        same = na > 0 && na == nb && std::memcmp (ba, bb, (size_t) na) == 0;
        done += na > 0 ? na : 0;
    }
    if (fa >= 0)
        ::close (fa);
    if (fb >= 0)
        ::close (fb);
    return same;
}

// Copies the file beside the target under a hidden name, compares the copy, then renames it into
// the free place; the source is removed only after that.
bool copyThenRemove (const juce::File& source, const juce::File& target, mode_t mode)
{
    const auto temporary = target.getSiblingFile ("." + target.getFileName() + ".moving-"
                                                  + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    // The copy is created with mode 0644, so the source's is applied; the mask drops the file type
    // bits, so 0100600 becomes 0600.
    bool ok = copyFileContents (source, temporary) && sameBytes (source, temporary)
              && ::chmod (temporary.getFullPathName().toRawUTF8(), mode & 07777) == 0;
    struct stat info {};
    // Looked up again because the copy took time and rename would overwrite a file that appeared
    // meanwhile.
    ok = ok && ! lstatOf (target, info) && replaceFileAtomically (temporary, target);
    if (! ok)
    {
        temporary.deleteFile();
        return false;
    }
    return source.deleteFile();
}

bool moveFile (const juce::File& source, const juce::File& target, mode_t mode)
{
    struct stat info {};
    // Identical bytes in place can come from a move that stopped before removing its source.
    if (lstatOf (target, info))
        return sameBytes (source, target) && source.deleteFile();
    if (std::rename (source.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return true;
    return errno == EXDEV && copyThenRemove (source, target, mode);
}

// False when anything stayed behind.
bool moveEntries (const juce::File& from, const juce::File& to)
{
    struct stat place {};
    if (! lstatOf (to, place))
    {
        if (::mkdir (to.getFullPathName().toRawUTF8(), 0700) != 0)
            return false;
    }
    else if (! S_ISDIR (place.st_mode))
        return false;

    // Names are gathered first, since moving entries while readdir runs would change the folder
    // under it.
    juce::StringArray names;
    if (auto* dir = ::opendir (from.getFullPathName().toRawUTF8()))
    {
        while (const auto* entry = ::readdir (dir))
            if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
                names.add (juce::String::fromUTF8 (entry->d_name));
        ::closedir (dir);
    }
    else
        return false;

    bool all = true;
    // The earlier result is combined last, so one failure does not stop the remaining entries from
    // being tried.
    for (const auto& name : names)
    {
        const auto source = from.getChildFile (name), target = to.getChildFile (name);
        struct stat info {};
        if (! lstatOf (source, info))
            all = false;
        else if (S_ISDIR (info.st_mode))
            all = moveEntries (source, target) && ::rmdir (source.getFullPathName().toRawUTF8()) == 0 && all;
        else if (S_ISREG (info.st_mode))
            all = moveFile (source, target, info.st_mode) && all;
        else
            all = false; // links and the like stay
    }
    return all;
}
} // namespace

bool moveFolderContents (const juce::File& from, const juce::File& to)
{
    struct stat info {};
    if (! lstatOf (from, info))
        return true;
    // A destination inside the source would make the walk descend into its own output.
    if (! S_ISDIR (info.st_mode) || from == to || to.isAChildOf (from))
        return false;
    if (! to.getParentDirectory().createDirectory())
        return false;
    struct stat place {};
    if (! lstatOf (to, place) && std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0)
        return true;
    // rmdir refuses a folder that still holds something, so entries left behind survive.
    return moveEntries (from, to) && ::rmdir (from.getFullPathName().toRawUTF8()) == 0;
}
} // namespace mirel::platform
