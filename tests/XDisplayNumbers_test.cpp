// Which X display numbers a private server may take, and the remains of dead servers removed on the way.
#include "support/XDisplayNumbers.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The usual place of an X server's Unix socket; display 5 listens at X5 in that folder.
juce::File socketOf (int n) { return juce::File ("/tmp/.X11-unix/X" + juce::String (n)); }
juce::File lockOf (int n) { return juce::File ("/tmp/.X" + juce::String (n) + "-lock"); }

// A number above those the tests' servers use, with neither a socket nor a lock file.
int unusedNumber()
{
    // Starting from the process ID makes test processes running side by side try different numbers
    // first. 7919 shares no factor with 20000, so the 20000 steps visit each number from 40000 to
    // 59999 once. Process 1234 tries 41234, then 49153, then 57072.
    for (int i = 0; i < 20000; ++i)
    {
        const int n = 40000 + (int) (((juce::uint32) ::getpid() + (juce::uint32) i * 7919u) % 20000u);
        if (! socketOf (n).exists() && ! lockOf (n).exists())
            return n;
    }
    return -1;
}

// A socket file at the number's place; listening or, once closed, left behind with nobody on it.
int bindSocket (int n, bool listening)
{
    juce::File ("/tmp/.X11-unix").createDirectory();
    // Zeroed so that the path copied below, which comes without its terminator, still ends in a
    // null byte.
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const auto path = socketOf (n).getFullPathName();
    std::memcpy (address.sun_path, path.toRawUTF8(), (size_t) path.getNumBytesAsUTF8());
    const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
    // bind() creates the socket file. Without listen() a connection to it is refused, just as
    // after a server has died.
    if (fd < 0 || ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
        || (listening && ::listen (fd, 1) != 0))
        return -1;
    // The caller has to close the descriptor and remove the file.
    return fd;
}

// An unused number with a socket file left behind at its place; -1 when none could be made.
int numberWithAStaleSocket()
{
    const int n = unusedNumber();
    const int fd = n > 0 ? bindSocket (n, false) : -1;
    if (fd < 0)
        return -1;
    ::close (fd);
    // Closing a Unix socket does not delete its file, and that leftover is what the tests need.
    return socketOf (n).exists() ? n : -1;
}

// Returns the ID of a child that has ended and been waited for, so it names no process unless the
// system hands the number out again.
pid_t deadProcess()
{
    const pid_t child = ::fork();
    // _exit() keeps the child from running the test program's exit handlers.
    if (child == 0)
        ::_exit (0);
    ::waitpid (child, nullptr, 0);
    return child;
}
} // namespace

TEST (XDisplayNumbers, ASocketNobodyListensOnIsRemovedAndTheNumberTaken)
{
    const int n = numberWithAStaleSocket();
    ASSERT_GT (n, 0);

    EXPECT_TRUE (mireltest::xDisplayNumberIsFree (n));
    EXPECT_FALSE (socketOf (n).exists());
}

TEST (XDisplayNumbers, ALockOfADeadServerGoesWithItsSocket)
{
    const int n = numberWithAStaleSocket();
    ASSERT_GT (n, 0);
    // Mimics a server's lock file: the process ID padded with spaces, then a newline.
    ASSERT_TRUE (lockOf (n).replaceWithText ("     " + juce::String ((int) deadProcess()) + "\n"));

    EXPECT_TRUE (mireltest::xDisplayNumberIsFree (n));
    EXPECT_FALSE (lockOf (n).exists());
    EXPECT_FALSE (socketOf (n).exists());
}

TEST (XDisplayNumbers, AListeningSocketOrALiveLockKeepsTheNumber)
{
    const int n = unusedNumber();
    ASSERT_GT (n, 0);
    // The descriptor stays open during the check, because closing it would make the socket stale.
    const int fd = bindSocket (n, true);
    ASSERT_GE (fd, 0);
    EXPECT_FALSE (mireltest::xDisplayNumberIsFree (n));
    EXPECT_TRUE (socketOf (n).exists());
    ::close (fd);
    ::unlink (socketOf (n).getFullPathName().toRawUTF8());

    // Now there is a lock without a socket. This process is alive, so its ID alone must keep the
    // number taken, also without padding or newline.
    ASSERT_TRUE (lockOf (n).replaceWithText (juce::String ((int) ::getpid())));
    EXPECT_FALSE (mireltest::xDisplayNumberIsFree (n));
    EXPECT_TRUE (lockOf (n).exists());
    lockOf (n).deleteFile();
}

TEST (XDisplayNumbers, OnlyALockNamingARunningChildIsHeldByThisProcess)
{
    const int n = unusedNumber();
    ASSERT_GT (n, 0);
    EXPECT_FALSE (mireltest::xDisplayIsHeldByChild (n)) << "no lock";

    const pid_t child = ::fork();
    if (child == 0)
    {
        ::pause();
        ::_exit (0);
    }
    // Also guards the kill() at the end: with -1 it would signal every process this one may
    // signal.
    ASSERT_GT (child, 0);
    const pid_t dead = deadProcess();
    // Being alive is not enough: this process and its parent both run, yet neither is a child of
    // this process.
    const struct Case
    {
        const char* what;
        juce::String lock;
        bool held;
    } cases[] = {
        { "a running child", "      " + juce::String ((int) child) + "\n", true },
        { "this process itself", juce::String ((int) ::getpid()), false },
        { "a process of another parent", juce::String ((int) ::getppid()), false },
        { "a dead child", juce::String ((int) dead), false },
        { "no number", "garbage", false },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (lockOf (n).replaceWithText (c.lock));
        EXPECT_EQ (mireltest::xDisplayIsHeldByChild (n), c.held) << c.what;
    }
    lockOf (n).deleteFile();
    ::kill (child, SIGKILL);
    ::waitpid (child, nullptr, 0);
}
