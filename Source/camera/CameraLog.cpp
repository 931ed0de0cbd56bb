/*
 * Chooses the destination afresh for every message, so a logger installed later or a changed log
 * path takes effect with the next line. The file is opened, appended to and closed per line, with
 * no descriptor kept between calls.
 */
#include "camera/CameraLog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace mrcam
{
namespace
{
std::mutex& logLock()
{
    // Built on first use, so logging also works from constructors of other static objects.
    static std::mutex lock;
    return lock;
}

void appendLine (const char* path, const std::string& line)
{
    std::lock_guard<std::mutex> guard (logLock());
    const int fd = ::open (path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    // A file that cannot be opened costs only the file copy; the caller still prints to standard
    // error.
    if (fd < 0)
        return;
    // One write: the kernel appends it whole, whatever other processes append meanwhile.
    while (::write (fd, line.data(), line.size()) < 0 && errno == EINTR)
    {
    }
    ::close (fd);
}
} // namespace

void cameraLog (const juce::String& message)
{
    if (juce::Logger::getCurrentLogger() != nullptr)
    {
        juce::Logger::writeToLog (message);
        return;
    }
    const std::string text = message.toStdString();
    const char* path = std::getenv ("MIREL_CAMERA_LOG");
    if (path != nullptr && *path != 0)
    {
        const auto now = juce::Time::getCurrentTime();
        char stamp[32];
        std::snprintf (stamp, sizeof (stamp), "%d:%02d:%02d  ", now.getHours(), now.getMinutes(), now.getSeconds());
        appendLine (path, stamp + text + "\n");
    }
    std::fprintf (stderr, "%s\n", text.c_str());
}
} // namespace mrcam
