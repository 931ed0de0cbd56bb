#include "dsp/OpenedFileInputStream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirel::audio
{
OpenedFileInputStream::OpenedFileInputStream (const juce::File& file)
{
    // Without blocking: the open of a FIFO would wait for a writer (a pad's sound loader then hung,
    // and every load queued behind it). Only a regular file is read, in blocking mode.
    fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    if (fd >= 0 && (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || ::fcntl (fd, F_SETFL, 0) != 0))
    {
        ::close (fd);
        fd = -1;
    }
    length = fd >= 0 ? (juce::int64) info.st_size : 0;
}

OpenedFileInputStream::~OpenedFileInputStream()
{
    if (fd >= 0)
        ::close (fd);
}

int OpenedFileInputStream::read (void* destBuffer, int maxBytesToRead)
{
    if (fd < 0 || maxBytesToRead <= 0 || position >= length)
        return 0;
    const auto wanted = (size_t) juce::jmin ((juce::int64) maxBytesToRead, length - position);
    size_t done = 0;
    while (done < wanted)
    {
        const auto n = ::pread (fd, static_cast<char*> (destBuffer) + done, wanted - done, (off_t) (position + (juce::int64) done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += (size_t) n;
    }
    position += (juce::int64) done;
    return (int) done;
}

bool OpenedFileInputStream::setPosition (juce::int64 newPosition)
{
    position = juce::jlimit ((juce::int64) 0, length, newPosition);
    return position == newPosition;
}
} // namespace mirel::audio
