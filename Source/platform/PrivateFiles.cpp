/*
 * Creates and opens files and folders reserved for the current user, and writes to them through a
 * buffer. The functions return plain descriptors that the caller owns; a BufferedFdWriter given
 * one takes over closing it. The writer's failed flag is sticky: after the first error, later
 * writes are refused and errorCode keeps that first cause.
 */
#include "platform/PrivateFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirel::platform
{
bool ensurePrivateFolder (const juce::File& folder)
{
    if (folder == juce::File())
        return false;
    const auto path = folder.getFullPathName();
    if (! folder.getParentDirectory().createDirectory())
        return false;
    if (::mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return false;

    struct stat info {};
    // lstat looks at the name itself, so a symlink left behind by EEXIST fails S_ISDIR even when
    // it points to a directory.
    if (::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::geteuid())
        return false;
    if ((info.st_mode & 07777) != 0700 && ::chmod (path.toRawUTF8(), 0700) != 0)
        return false;
    return true;
}

int createPrivateFile (const juce::File& file)
{
    return ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

int openOwnRegularFile (const juce::File& file)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO, which the fstat
    // check then turns away.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_uid != ::geteuid())
    {
        ::close (fd);
        return -1;
    }
    return fd;
}

BufferedFdWriter::BufferedFdWriter (int descriptor, size_t bufferSize)
    : fd (descriptor), buffer (bufferSize), capacity (bufferSize)
{
    failed = fd < 0;
}

void BufferedFdWriter::fail (int error)
{
    if (errorCode == 0)
        errorCode = error != 0 ? error : EIO;
    failed = true;
}

BufferedFdWriter::~BufferedFdWriter() { close(); }

bool BufferedFdWriter::flush()
{
    size_t done = 0;
    while (! failed && done < used)
    {
        const auto n = ::write (fd, buffer.get() + done, used - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail (errno);
        else if (n == 0)
            fail (ENOSPC);
        else
            done += (size_t) n;
    }
    // Buffered bytes are dropped even after a failure, so close() does not try them again.
    used = 0;
    return ! failed;
}

bool BufferedFdWriter::write (const void* data, size_t size)
{
    auto* bytes = static_cast<const char*> (data);
    while (! failed && size > 0)
    {
        // With a capacity of 4096, writing 10000 bytes to an empty buffer flushes twice and leaves
        // 1808 bytes waiting.
        const auto n = juce::jmin (size, capacity - used);
        std::memcpy (buffer.get() + used, bytes, n);
        used += n;
        bytes += n;
        size -= n;
        if (used == capacity)
            flush();
    }
    return ! failed;
}

bool BufferedFdWriter::seek (juce::int64 position)
{
    if (! flush())
        return false;
    if (::lseek (fd, (off_t) position, SEEK_SET) != (off_t) position)
        fail (errno);
    return ! failed;
}

bool BufferedFdWriter::close()
{
    if (fd < 0)
        return ! failed;
    flush();
    if (::close (fd) != 0)
        fail (errno);
    fd = -1;
    return ! failed;
}
} // namespace mirel::platform
