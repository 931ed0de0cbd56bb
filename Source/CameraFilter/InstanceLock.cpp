/*
 * Guards the single running instance with an exclusive flock on a file in the user's runtime
 * folder. The lock belongs to the open descriptor, so it lasts until release closes it or the
 * process ends, while the file and the id in it stay behind. For that reason runningInstance first
 * probes the lock, then reads the id, and finally checks that this very process is the holder.
 */
#include "CameraFilter/InstanceLock.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace mrcam::ds
{
namespace
{
// The process id written in the file; -1 when there is none.
int idInFile (int fd)
{
    // One byte is held back from the read, so the zeroed buffer stays terminated for strtol.
    char text[32] {};
    const auto n = ::pread (fd, text, sizeof (text) - 1, 0);
    if (n <= 0)
        return -1;
    char* end = nullptr;
    const long id = std::strtol (text, &end, 10);
    // "1234" and a line feed give 1234, while "1234x" or an empty text gives -1. Ids of 0 and
    // below must not pass, since kill takes them as process groups.
    if (end == text || (*end != '\n' && *end != 0) || id <= 1 || id > 0x3fffffff)
        return -1;
    return int (id);
}

// Whether /proc/locks shows process id holding a flock on the file of inode; -1 when the list
// cannot be read.
int holdsFlock (int id, ino_t inode)
{
    std::ifstream locks ("/proc/locks");
    if (! locks)
        return -1;
    std::string line;
    while (std::getline (locks, line))
    {
        // "1: FLOCK  ADVISORY  WRITE 1234 00:2a:5678 0 EOF"; waiters are marked "->".
        std::istringstream fields (line);
        std::string number, kind, mode, access, where;
        long pid = 0;
        if (! (fields >> number >> kind) || kind == "->" || kind != "FLOCK")
            continue;
        if (! (fields >> mode >> access >> pid >> where) || pid != id)
            continue;
        // The inode follows the last colon: "00:2a:5678" gives 5678.
        const auto colon = where.rfind (':');
        if (colon != std::string::npos && std::strtoull (where.c_str() + colon + 1, nullptr, 10) == inode)
            return 1;
    }
    return 0;
}
} // namespace

std::string instanceLockPath()
{
    const char* runtime = std::getenv ("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/')
        return {};
    return std::string (runtime) + "/mirel-camera.lock";
}

InstanceLock::~InstanceLock() { release(); }

InstanceLock::Result InstanceLock::acquire (int retryMs, std::string& error)
{
    release();
    const auto path = instanceLockPath();
    if (path.empty())
    {
        error = "XDG_RUNTIME_DIR is not set";
        return Result::failed;
    }
    // O_CLOEXEC keeps a started program from inheriting the descriptor and with it the lock.
    fd = ::open (path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat info {};
    if (fd < 0 || ::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_uid != ::geteuid())
    {
        error = "cannot open " + path + (fd < 0 ? std::string (": ") + std::strerror (errno) : std::string());
        release();
        return Result::failed;
    }
    ::fchmod (fd, 0600);
    // The deadline is checked after a failed try, so 0 ms still tries once, and 50 ms tries at
    // about 0, 20, 40 and 60 ms.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (retryMs);
    while (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= end)
        {
            // Read before release, whose close may change errno.
            const bool busy = errno == EWOULDBLOCK;
            if (! busy)
                error = "cannot lock " + path + ": " + std::strerror (errno);
            release();
            return busy ? Result::busy : Result::failed;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    // Written only once the lock is held, so a losing process never replaces the holder's id.
    const auto id = std::to_string (::getpid()) + "\n";
    if (::ftruncate (fd, 0) != 0 || ::pwrite (fd, id.data(), id.size(), 0) != ssize_t (id.size()))
    {
        error = "cannot write " + path + ": " + std::strerror (errno);
        release();
        return Result::failed;
    }
    return Result::taken;
}

// A repeated call does nothing, as fd is -1 by then; acquire and the destructor rely on that.
void InstanceLock::release()
{
    if (fd >= 0)
        ::close (fd); // closing the only descriptor releases the lock
    fd = -1;
}

int runningInstance()
{
    const auto path = instanceLockPath();
    if (path.empty())
        return -1;
    // Without O_CREAT a mere check leaves no file behind, and O_NONBLOCK keeps the open from
    // hanging on a FIFO.
    const int lockFd = ::open (path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (lockFd < 0)
        return -1;
    int result = -1;
    struct stat info {};
    if (::fstat (lockFd, &info) == 0 && S_ISREG (info.st_mode))
    {
        bool held = false;
        // Getting the lock proves that no one held it. It is given back at once, and the retries
        // of acquire bridge that moment.
        if (::flock (lockFd, LOCK_EX | LOCK_NB) == 0)
            ::flock (lockFd, LOCK_UN);
        else
            held = errno == EWOULDBLOCK;
        const int id = held ? idInFile (lockFd) : -1;
        // The id counts only when that very process holds the lock (a stale id of an ended
        // instance while a check holds it is never taken for the instance).
        if (id > 0)
        {
            const int shown = holdsFlock (id, info.st_ino);
            // Without a readable lock list, it is enough that the process exists; signal 0 tests
            // this and sends nothing.
            if (shown == 1 || (shown < 0 && ::kill (id, 0) == 0))
                result = id;
        }
    }
    ::close (lockFd);
    return result;
}
} // namespace mrcam::ds
