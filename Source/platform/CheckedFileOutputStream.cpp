#include "platform/CheckedFileOutputStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace mirel::platform
{
CheckedFileOutputStream::CheckedFileOutputStream (const juce::File& file, size_t bufferSize)
    : capacity (juce::jmax ((size_t) 1, bufferSize))
{
    // Non-blocking while opening, so that a FIFO without a reader fails instead of waiting.
    if (file != juce::File())
        fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd >= 0)
        ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK);
    buffer.malloc (capacity);
}

CheckedFileOutputStream::~CheckedFileOutputStream() { close(); }

bool CheckedFileOutputStream::writeAll (const char* data, size_t bytes)
{
    while (bytes > 0 && ! failed)
    {
        const auto n = ::write (fd, data, bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failed = true;
        else
        {
            data += n;
            bytes -= (size_t) n;
        }
    }
    return ! failed;
}

bool CheckedFileOutputStream::writeBuffered()
{
    if (fd < 0)
        return false;
    const bool done = writeAll (buffer.get(), used);
    used = 0;
    return done;
}

bool CheckedFileOutputStream::write (const void* data, size_t bytes)
{
    if (! ok())
        return false;
    const auto* bytesIn = static_cast<const char*> (data);
    if (used + bytes > capacity && ! writeBuffered())
        return false;
    if (bytes >= capacity)
    {
        if (! writeAll (bytesIn, bytes))
            return false;
    }
    else
    {
        memcpy (buffer.get() + used, bytesIn, bytes);
        used += bytes;
    }
    position += (juce::int64) bytes;
    return true;
}

void CheckedFileOutputStream::flush()
{
    if (ok())
        writeBuffered();
}

bool CheckedFileOutputStream::setPosition (juce::int64 newPosition)
{
    if (! ok())
        return false;
    if (newPosition == position)
        return true;
    if (! writeBuffered() || ::lseek (fd, (off_t) newPosition, SEEK_SET) != (off_t) newPosition)
    {
        failed = true;
        return false;
    }
    position = newPosition;
    return true;
}

bool CheckedFileOutputStream::close()
{
    if (fd < 0)
        return false;
    flush();
    if (::close (fd) != 0)
        failed = true;
    fd = -1;
    return ! failed;
}
} // namespace mirel::platform
