#include "platform/Files.h"
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirel::platform
{
bool writeFileAtomically (const juce::File& target, const void* data, size_t size, int mode)
{
    if (! target.getParentDirectory().createDirectory())
        return false;

    const auto tmp = target.getSiblingFile ("." + target.getFileName() + ".tmp-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    const int fd = ::open (tmp.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, (mode_t) mode);
    if (fd < 0)
        return false;

    auto* bytes = static_cast<const char*> (data);
    size_t done = 0;
    bool ok = true;
    while (done < size)
    {
        const auto n = ::write (fd, bytes + done, size - done);
        if (n <= 0)
        {
            ok = false;
            break;
        }
        done += (size_t) n;
    }
    ok = ok && ::fsync (fd) == 0;
    ok = (::close (fd) == 0) && ok;
    ok = ok && replaceFileAtomically (tmp, target);
    if (! ok)
        tmp.deleteFile();
    return ok;
}

bool writeFileAtomically (const juce::File& target, const juce::String& text, int mode)
{
    const auto utf8 = text.toUTF8();
    return writeFileAtomically (target, utf8.getAddress(), utf8.sizeInBytes() - 1, mode);
}

bool replaceFileAtomically (const juce::File& temporary, const juce::File& target)
{
    if (temporary == juce::File() || target == juce::File())
        return false;
    return std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}

juce::File keepBrokenFileAside (const juce::File& file)
{
    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    auto aside = file.getSiblingFile (file.getFileName() + ".broken-" + stamp);
    for (int i = 2; aside.exists(); ++i)
        aside = file.getSiblingFile (file.getFileName() + ".broken-" + stamp + "-" + juce::String (i));
    return file.moveFileTo (aside) ? aside : juce::File();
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
