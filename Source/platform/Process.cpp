#include "platform/Process.h"
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace mirel::platform
{
static pid_t spawnChild (const juce::String& program, const juce::StringArray& arguments, bool searchPath)
{
    std::vector<std::string> storage;
    storage.push_back (program.toStdString());
    for (auto& a : arguments)
        storage.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init (&attr);
    // A new session, so that the child outlives us and gets no signals meant for our terminal.
    posix_spawnattr_setflags (&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t none, all;
    sigemptyset (&none);
    sigfillset (&all);
    posix_spawnattr_setsigmask (&attr, &none);
    posix_spawnattr_setsigdefault (&attr, &all);

    pid_t pid = -1;
    const int rc = searchPath ? posix_spawnp (&pid, argv[0], nullptr, &attr, argv.data(), environ)
                              : posix_spawn (&pid, argv[0], nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy (&attr);
    return rc == 0 ? pid : -1;
}

// Reaps the child when it ends, so that no zombie is left behind.
static void reapLater (pid_t pid)
{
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
    const pid_t pid = spawnChild (program, arguments, ! program.containsChar ('/'));
    if (pid <= 0)
        return run;
    run.started = true;
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    for (;;)
    {
        int status = 0;
        const pid_t done = ::waitpid (pid, &status, WNOHANG);
        if (done == pid)
        {
            run.exited = true;
            run.exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
            return run;
        }
        if (done < 0 && errno != EINTR)
            return run;
        if (juce::Time::getMillisecondCounterHiRes() >= end || (shouldStop && shouldStop()))
        {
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
    return launchProgram ("xdg-open", { fileOrUrl }) > 0;
}

juce::File currentExecutable()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}
} // namespace mirel::platform
