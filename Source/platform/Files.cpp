/*
 * Replaces, copies and reads files with direct system calls so that a failure partway does not
 * leave a half-written target under its real name. The atomic writers fill a randomly named
 * sibling, then hand it to replaceFileAtomically, which syncs the data, renames, and syncs the
 * folder. copyFileContents tries block sharing, then an in-kernel copy, then a buffered loop; it
 * writes straight to its target, so copyFileAtomically gives it the temporary sibling. The calls
 * that tests replace come in through two tables of function pointers.
 */
#include "platform/Files.h"
#include "platform/CheckedFileOutputStream.h"
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirel::platform
{
namespace
{
juce::File temporarySibling (const juce::File& target)
{
    // In the target's own folder, because rename cannot cross file systems; the random suffix
    // keeps two writers of one target apart.
    return target.getSiblingFile ("." + target.getFileName() + ".tmp-"
                                  + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
}

// Syncs the file or folder at path; a folder's sync that the file system does not offer counts as done.
bool syncPath (const juce::String& path, bool folder, const FileReplaceCalls& calls)
{
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool ok = calls.sync (fd) == 0 || (folder && (errno == EINVAL || errno == ENOTSUP));
    ::close (fd);
    return ok;
}
} // namespace

bool writeFileAtomically (const juce::File& target, const void* data, size_t size, int mode)
{
    if (! target.getParentDirectory().createDirectory())
        return false;

    const auto tmp = temporarySibling (target);
    // O_EXCL refuses a name that exists already, so an existing file or link is not written
    // through.
    const int fd = ::open (tmp.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, (mode_t) mode);
    if (fd < 0)
        return false;

    auto* bytes = static_cast<const char*> (data);
    size_t done = 0;
    bool ok = true;
    while (done < size)
    {
        const auto n = ::write (fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // A write that returns 0 sets no errno, so a reason is supplied for the caller.
            if (n == 0)
                errno = ENOSPC;
            ok = false;
            break;
        }
        done += (size_t) n;
    }
    ok = ok && ::fsync (fd) == 0;
    // Saved now because close and deleteFile below can overwrite errno.
    int error = ok ? 0 : errno != 0 ? errno : ENOSPC;
    if (::close (fd) != 0 && ok)
    {
        ok = false;
        error = errno;
    }
    if (ok && ! replaceFileAtomically (tmp, target))
    {
        ok = false;
        error = errno;
    }
    if (! ok)
    {
        tmp.deleteFile();
        errno = error; // the reason, for callers that say it
    }
    return ok;
}

bool writeFileAtomically (const juce::File& target, const juce::String& text, int mode)
{
    const auto utf8 = text.toUTF8();
    // sizeInBytes counts the terminating null, which must not reach the file: "abc" gives 4, and 3
    // bytes are written.
    return writeFileAtomically (target, utf8.getAddress(), utf8.sizeInBytes() - 1, mode);
}

const FileReplaceCalls& systemFileReplaceCalls()
{
    static const FileReplaceCalls calls { [] (int fd) { return ::fsync (fd); },
                                          [] (const char* from, const char* to) { return std::rename (from, to); } };
    return calls;
}

bool replaceFileAtomically (const juce::File& temporary, const juce::File& target, const FileReplaceCalls& calls)
{
    if (temporary == juce::File() || target == juce::File())
        return false;
    if (! syncPath (temporary.getFullPathName(), false, calls))
        return false;
    if (calls.rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return false;
    return syncPath (target.getParentDirectory().getFullPathName(), true, calls);
}

bool copyFileAtomically (const juce::File& source, const juce::File& target)
{
    if (source == juce::File() || target == juce::File())
        return false;
    const auto temporary = temporarySibling (target);
    if (copyFileContents (source, temporary) && replaceFileAtomically (temporary, target))
        return true;
    temporary.deleteFile();
    return false;
}

const FileCopyCalls& systemFileCopyCalls()
{
    static const FileCopyCalls calls {
        [] (int from, int to) { return ::ioctl (to, FICLONE, from); },
        [] (int from, int to, size_t bytes) { return ::copy_file_range (from, nullptr, to, nullptr, bytes, 0); },
        [] (int fd, void* data, size_t bytes) { return ::read (fd, data, bytes); },
    };
    return calls;
}

namespace
{
// The kernel can't copy between these files; a plain copy can.
bool copyRefused (int error)
{
    return error == EXDEV || error == ENOSYS || error == EOPNOTSUPP || error == EINVAL || error == EPERM
           || error == EBADF || error == ETXTBSY;
}

// Copies size bytes from the descriptors' positions; the kernel's copy first, then read and write.
// Takes over to.
bool copyOpenFile (int from, int to, off_t size, const FileCopyCalls& calls)
{
    off_t done = 0;
    bool inKernel = true;
    // An early end of the source leaves inKernel true, so the read loop is skipped, done stays
    // below size and the result is false.
    while (inKernel && done < size)
    {
        const auto n = calls.copyRange (from, to, (size_t) (size - done));
        if (n > 0)
            done += (off_t) n;
        else if (n == 0)
            break; // the source ended early
        else if (errno != EINTR)
        {
            // A refusal leads to the plain copy just while nothing has been copied; after that an
            // error ends the copy. The stream that would close the descriptor does not exist yet,
            // so it is closed here.
            if (done != 0 || ! copyRefused (errno))
            {
                ::close (to);
                return false;
            }
            inKernel = false;
        }
    }
    CheckedFileOutputStream out (to, 1 << 16);
    juce::HeapBlock<char> buffer (1 << 16);
    // Has work left when the kernel refused: 150000 bytes go in reads of at most 65536, 65536 and
    // 18928. A failed write or an early end of the source leaves done short.
    while (! inKernel && done < size && out.ok())
    {
        const auto n = calls.read (from, buffer.get(), (size_t) std::min<off_t> (size - done, 1 << 16));
        if (n > 0 && out.write (buffer.get(), (size_t) n))
            done += (off_t) n;
        else if (! (n < 0 && errno == EINTR))
            break;
    }
    return out.close() && done == size;
}
} // namespace

bool copyFileContents (const juce::File& source, const juce::File& target, const FileCopyCalls& calls)
{
    const int from = ::open (source.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return false;
    struct stat status {};
    bool ok = ::fstat (from, &status) == 0 && S_ISREG (status.st_mode);
    // A source that is not a regular file leaves this at -1, so the target is neither created nor
    // truncated.
    const int to = ok ? ::open (target.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    // When cloning fails, the target is rewound and emptied so that the byte copy starts from
    // nothing. copyOpenFile then closes the descriptor; if the rewind or truncation fails, it is
    // closed on the spot.
    if (to < 0)
        ok = false;
    else if (calls.clone (from, to) == 0)
    {
        // The source may have changed length since its fstat, so the clone's size is compared with
        // the one recorded then.
        struct stat made {};
        ok = ::fstat (to, &made) == 0 && made.st_size == status.st_size;
        ok = ::close (to) == 0 && ok;
    }
    else
        ok = ::lseek (to, 0, SEEK_SET) == 0 && ::ftruncate (to, 0) == 0 ? copyOpenFile (from, to, status.st_size, calls)
                                                                        : (::close (to), false);
    ::close (from);
    // The descriptor is closed by now, but its number still tells that the target was opened, and
    // so made or truncated, here.
    if (! ok && to >= 0)
        target.deleteFile();
    return ok;
}

juce::File keepBrokenFileAside (const juce::File& file)
{
    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    auto aside = file.getSiblingFile (file.getFileName() + ".broken-" + stamp);
    // A second broken copy within the same second gets "-2", the next "-3", so an earlier one is
    // kept.
    for (int i = 2; aside.exists(); ++i)
        aside = file.getSiblingFile (file.getFileName() + ".broken-" + stamp + "-" + juce::String (i));
    return file.moveFileTo (aside) ? aside : juce::File();
}

bool makeFolderInExistingParent (const juce::File& folder)
{
    if (folder == juce::File() || folder.isDirectory())
        return folder != juce::File();
    if (! folder.getParentDirectory().isDirectory())
        return false;
    // mkdir fails when another process made the folder since the check; the second isDirectory
    // turns that into success.
    return ::mkdir (folder.getFullPathName().toRawUTF8(), 0755) == 0 || folder.isDirectory();
}

bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    return file != juce::File() && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

std::optional<juce::MemoryBlock> readSmallRegularFile (const juce::File& file, juce::int64 maxBytes)
{
    if (maxBytes < 0 || ! isRegularFile (file))
        return std::nullopt;
    const auto path = file.getFullPathName();
    struct stat info {};
    // Non-blocking, so that a FIFO put there since the check cannot hold the open.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<juce::MemoryBlock> result;
    // Checked again on the open descriptor, since the path may lead to another file than the one
    // isRegularFile saw.
    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && (juce::int64) info.st_size <= maxBytes)
    {
        // One byte more than allowed tells a file that grew since.
        juce::MemoryBlock bytes ((size_t) info.st_size + 1);
        size_t done = 0;
        bool ok = true;
        while (done < bytes.getSize())
        {
            const auto n = ::read (fd, static_cast<char*> (bytes.getData()) + done, bytes.getSize() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                ok = false;
            if (n <= 0)
                break;
            done += (size_t) n;
        }
        // A 10-byte file gets an 11-byte buffer: reading 11 means it grew and is refused, reading
        // 7 means it shrank and those 7 are returned. An empty file gives an empty block, distinct
        // from nullopt.
        if (ok && (juce::int64) done <= maxBytes && done <= (size_t) info.st_size)
        {
            bytes.setSize (done);
            result = std::move (bytes);
        }
    }
    ::close (fd);
    return result;
}
} // namespace mirel::platform
