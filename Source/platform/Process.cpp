/*
 * Starts other programs with posix_spawn, reaps them, and locates files beside the running code.
 * Detached programs get a session of their own and are reaped by runProgramAndWait while it waits,
 * or otherwise by a background thread. A channel child instead gets a socket as descriptor 3 and
 * its own process group, and its pid must go to stopChildGroup. A pid should have one reaper only,
 * because the system may reuse the number once the child has been reaped.
 */
#include "platform/Process.h"
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <thread>
#include <vector>

extern char** environ;

namespace mirel::platform
{
// Texts as the null-ended array of C strings that exec takes.
struct CStrings
{
    // The pointers refer to the characters inside storage, so the strings must stay unchanged and
    // alive until the spawn call returns. A copy of this struct would still point into the
    // original's strings.
    explicit CStrings (std::vector<std::string> texts) : storage (std::move (texts))
    {
        for (auto& s : storage)
            pointers.push_back (s.data());
        pointers.push_back (nullptr);
    }

    std::vector<std::string> storage;
    std::vector<char*> pointers;
};

static CStrings argumentVector (const juce::String& program, const juce::StringArray& arguments)
{
    std::vector<std::string> texts { program.toStdString() };
    for (auto& a : arguments)
        texts.push_back (a.toStdString());
    return CStrings (std::move (texts));
}

// Attributes with the given flags, no blocked signal and every signal at its default.
static void initSpawnAttributes (posix_spawnattr_t& attr, short flags)
{
    posix_spawnattr_init (&attr);
    // The mask and default sets set below take effect only with these two flags. Without them the
    // child would inherit this thread's blocked signals, and signals this process ignores would
    // stay ignored after the exec.
    posix_spawnattr_setflags (&attr, (short) (flags | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    sigset_t none, all;
    sigemptyset (&none);
    sigfillset (&all);
    posix_spawnattr_setsigmask (&attr, &none);
    posix_spawnattr_setsigdefault (&attr, &all);
}

static pid_t spawnChild (const juce::String& program, const juce::StringArray& arguments, bool searchPath)
{
    auto args = argumentVector (program, arguments);
    auto& argv = args.pointers;

    posix_spawnattr_t attr;
    // A new session, so that the child outlives us and gets no signals meant for our terminal.
    initSpawnAttributes (attr, POSIX_SPAWN_SETSID);

    pid_t pid = -1;
    // posix_spawn returns its error code directly instead of setting errno, so rc alone decides
    // whether pid is valid.
    const int rc = searchPath ? posix_spawnp (&pid, argv[0], nullptr, &attr, argv.data(), environ)
                              : posix_spawn (&pid, argv[0], nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy (&attr);
    return rc == 0 ? pid : -1;
}

ChannelChild spawnWithChannel (const juce::File& executable, const juce::StringArray& arguments,
                               const juce::StringArray& extraEnvironment)
{
    ChannelChild child;
    auto [ours, theirs] = LoopbackSocket::makePair();
    if (! ours.isOpen())
        return child;
    auto args = argumentVector (executable.getFullPathName(), arguments);

    std::vector<std::string> environment;
    for (const auto& entry : extraEnvironment)
        environment.push_back (entry.toStdString());
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string entry (*e);
        // The name keeps its "=", so an extra entry "PATH=/x" replaces "PATH=/usr/bin" but leaves
        // "PATHS=1" alone.
        const auto name = entry.substr (0, entry.find ('=') + 1);
        bool replaced = false;
        for (const auto& extra : extraEnvironment)
            replaced = replaced || extra.startsWith (juce::String (name));
        if (! replaced)
            environment.push_back (entry);
    }
    CStrings env (std::move (environment));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // dup2 onto 3 clears close-on-exec; the pair's ends are above 2, and one already at 3 is
    // moved away first so that the dup2 is a real one.
    int childEnd = theirs.descriptor();
    int moved = -1;
    if (childEnd == 3)
        childEnd = moved = ::fcntl (childEnd, F_DUPFD_CLOEXEC, 4);
    // The child gets a blocking descriptor, as programs expect (the flag belongs to the end, which
    // this process closes once the child has it).
    if (childEnd >= 0)
        ::fcntl (childEnd, F_SETFL, ::fcntl (childEnd, F_GETFL, 0) & ~O_NONBLOCK);
    // The file actions run in the child in the order they are added. The dup2 must come first,
    // because childEnd is itself 4 or higher here and the closefrom would close it.
    posix_spawn_file_actions_adddup2 (&actions, childEnd, 3);
    posix_spawn_file_actions_addclosefrom_np (&actions, 4);

    posix_spawnattr_t attr;
    initSpawnAttributes (attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child the leader of a new group whose id equals its pid, which is what
    // lets stopChildGroup signal the whole group with kill (-pid).
    posix_spawnattr_setpgroup (&attr, 0);

    pid_t pid = -1;
    const int rc = childEnd >= 0 ? posix_spawn (&pid, args.pointers[0], &actions, &attr, args.pointers.data(), env.pointers.data())
                                 : -1;
    posix_spawnattr_destroy (&attr);
    posix_spawn_file_actions_destroy (&actions);
    if (moved >= 0)
        ::close (moved);
    if (rc != 0)
        return child;
    child.pid = (int) pid;
    child.channel = std::move (ours);
    return child;
}

ChildEnd stopChildGroup (int pid, int termAfterMs, int killAfterMs)
{
    if (pid <= 0)
        return ChildEnd::notAChild;
    const auto start = std::chrono::steady_clock::now();
    // Both waits count from the same start, so the two limits are points in time and not lengths
    // to add up: with 1000 and 2000, SIGTERM goes out after about one second and SIGKILL after
    // about two. ECHILD counts as reaped, since there is then nothing left to wait for.
    const auto reapedBy = [&] (int ms) {
        for (;;)
        {
            const pid_t r = ::waitpid (pid, nullptr, WNOHANG);
            if (r == pid || (r < 0 && errno == ECHILD))
                return true;
            if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds (ms))
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    };
    // This first check separates a pid that is no child of ours from one that ends during the
    // wait; reapedBy reports true for both.
    if (::waitpid (pid, nullptr, WNOHANG) < 0 && errno == ECHILD)
        return ChildEnd::notAChild;
    if (reapedBy (termAfterMs))
        return ChildEnd::exited;
    ::kill (-pid, SIGTERM);
    // The max covers a killAfterMs below termAfterMs: the child is then polled once more after
    // SIGTERM before SIGKILL follows.
    if (reapedBy (std::max (termAfterMs, killAfterMs)))
        return ChildEnd::terminated;
    ::kill (-pid, SIGKILL);
    while (::waitpid (pid, nullptr, 0) < 0 && errno == EINTR)
        ;
    return ChildEnd::killed;
}

// Reaps the child when it ends, so that no zombie is left behind.
static void reapLater (pid_t pid)
{
    // The thread blocks in waitpid for as long as the program runs, and captures only the pid, so
    // it depends on no object of the caller.
    std::thread ([pid] { ::waitpid (pid, nullptr, 0); }).detach();
}

static int spawnDetached (const juce::String& program, const juce::StringArray& arguments, bool searchPath)
{
    const pid_t pid = spawnChild (program, arguments, searchPath);
    if (pid <= 0)
        return -1;
    reapLater (pid);
    return (int) pid;
}

ProgramRun runProgramAndWait (const juce::String& program, const juce::StringArray& arguments, int timeoutMs,
                              const std::function<bool()>& shouldStop)
{
    ProgramRun run;
    // A name with a slash is used as a path; only a bare name is looked up on PATH.
    const pid_t pid = spawnChild (program, arguments, ! program.containsChar ('/'));
    if (pid <= 0)
        return run;
    run.started = true;
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    for (;;)
    {
        int status = 0;
        // The child is polled before the clock is read, so even a timeout of 0 notices a program
        // that has already ended.
        const pid_t done = ::waitpid (pid, &status, WNOHANG);
        if (done == pid)
        {
            run.exited = true;
            // A program that calls exit (3) gives 3 here; one ended by a signal has no exit code
            // and gives -1.
            run.exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
            return run;
        }
        if (done < 0 && errno != EINTR)
            return run;
        if (juce::Time::getMillisecondCounterHiRes() >= end || (shouldStop && shouldStop()))
        {
            // The child is still running, so its reaping passes to a background thread. The caller
            // sees started true and exited false.
            reapLater (pid);
            return run;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

int launchProcess (const juce::File& executable, const juce::StringArray& arguments)
{
    if (! executable.existsAsFile())
        return -1;
    return spawnDetached (executable.getFullPathName(), arguments, false);
}

int launchProgram (const juce::String& program, const juce::StringArray& arguments)
{
    return spawnDetached (program, arguments, ! program.containsChar ('/'));
}

bool openWithDefaultApp (const juce::String& fileOrUrl)
{
    if (fileOrUrl.isEmpty())
        return false;
    // "--" is not understood by xdg-open; a leading "-" would be taken as an option.
    if (fileOrUrl.startsWithChar ('-'))
        return false;
    // True means that xdg-open was started, not that it managed to open anything.
    return launchProgram ("xdg-open", { fileOrUrl }) > 0;
}

juce::File currentExecutable()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}

juce::File fileBesideThisModule (const juce::String& name)
{
    Dl_info info {};
    // For the program itself the system names the module as it was started (argv[0]), which need
    // not be a path: its own file is the executable's.
    if (::dladdr (reinterpret_cast<const void*> (&fileBesideThisModule), &info) == 0 || info.dli_fname == nullptr
        || std::strchr (info.dli_fname, '/') == nullptr || std::strcmp (info.dli_fname, program_invocation_name) == 0)
        return currentExecutable().getSiblingFile (name);
    char real[PATH_MAX];
    // Symbolic links are resolved first, so the sibling is sought beside the real module file and
    // not beside a link to it.
    const juce::String module (::realpath (info.dli_fname, real) != nullptr ? real : info.dli_fname);
    return juce::File (module).getSiblingFile (name);
}
} // namespace mirel::platform
