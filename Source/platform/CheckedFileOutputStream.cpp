/*
 * Opens a file for writing and passes the bytes to a descriptor writer, keeping the stream
 * position itself. The position moves only after a write or seek has succeeded, and a failed
 * writer refuses both.
 */
#include "platform/CheckedFileOutputStream.h"

#include <fcntl.h>

namespace mirel::platform
{
namespace
{
// Non-blocking while opening, so that a FIFO without a reader fails instead of waiting.
int openForWriting (const juce::File& file)
{
    if (file == juce::File())
        return -1;
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0644);
    // Blocking mode comes back once the file is open, so that later writes wait instead of failing
    // when a pipe is full.
    if (fd >= 0)
        ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}
} // namespace

CheckedFileOutputStream::CheckedFileOutputStream (const juce::File& file, size_t bufferSize)
    : writer (openForWriting (file), juce::jmax ((size_t) 1, bufferSize))
{
}

CheckedFileOutputStream::CheckedFileOutputStream (int fd, size_t bufferSize)
    : writer (fd, juce::jmax ((size_t) 1, bufferSize))
{
}

bool CheckedFileOutputStream::write (const void* data, size_t bytes)
{
    if (! writer.ok() || ! writer.write (data, bytes))
        return false;
    position += (juce::int64) bytes;
    return true;
}

bool CheckedFileOutputStream::setPosition (juce::int64 newPosition)
{
    // A move to the current position needs no seek, so it also succeeds on a descriptor that
    // cannot seek.
    if (! writer.ok() || (newPosition != position && ! writer.seek (newPosition)))
        return false;
    position = newPosition;
    return true;
}
} // namespace mirel::platform
