#include "platform/Files.h"
#include <cstdio>
#include <fcntl.h>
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
    ok = ok && std::rename (tmp.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
    if (! ok)
        tmp.deleteFile();
    return ok;
}

bool writeFileAtomically (const juce::File& target, const juce::String& text, int mode)
{
    const auto utf8 = text.toUTF8();
    return writeFileAtomically (target, utf8.getAddress(), utf8.sizeInBytes() - 1, mode);
}

juce::File keepBrokenFileAside (const juce::File& file)
{
    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    auto aside = file.getSiblingFile (file.getFileName() + ".broken-" + stamp);
    for (int i = 2; aside.exists(); ++i)
        aside = file.getSiblingFile (file.getFileName() + ".broken-" + stamp + "-" + juce::String (i));
    return file.moveFileTo (aside) ? aside : juce::File();
}
} // namespace mirel::platform
