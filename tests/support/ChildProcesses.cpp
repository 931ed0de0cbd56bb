/*
 * Runs helper programs and single test cases as child processes, on POSIX spawn and wait calls. A
 * caller gets a plain process id from spawn, passes it to waitFor to poll for the end, and to
 * terminate when the child must go. The function that runs a test case chains all three, so a
 * child that overruns is stopped before it returns.
 */
#include "ChildProcesses.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>

extern char** environ;

namespace mireltest
{
int spawn (const juce::File& program, const juce::StringArray& args, const juce::StringArray& extraEnv,
           const juce::File& outputFile)
{
    std::vector<std::string> argStore { program.getFullPathName().toStdString() };
    for (auto& a : args)
        argStore.push_back (a.toStdString());
    std::vector<char*> argv;
    // The pointers refer into argStore, so that vector must be complete before this loop: a later
    // push_back could move the strings.
    for (auto& s : argStore)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    std::vector<std::string> envStore;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const juce::String entry (*e);
        bool overridden = false;
        // The compared prefix keeps its "=", so an extra "PATH=/x" replaces "PATH=/bin" but leaves
        // "PATHS=1" alone.
        for (auto& x : extraEnv)
            overridden = overridden || entry.startsWith (x.upToFirstOccurrenceOf ("=", true, false));
        if (! overridden)
            envStore.emplace_back (*e);
    }
    for (auto& x : extraEnv)
        envStore.push_back (x.toStdString());
    std::vector<char*> envp;
    for (auto& s : envStore)
        envp.push_back (s.data());
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    const auto out = outputFile.getFullPathName().toStdString();
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Sends stderr to the descriptor just opened for stdout, so both share one file position; it
    // must follow the open of descriptor 1.
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);

    pid_t child = -1;
    const int rc = posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    return rc == 0 ? (int) child : -1;
}

bool waitFor (int child, int timeoutMs, int* exitCode)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    for (;;)
    {
        int status = 0;
        const pid_t r = ::waitpid ((pid_t) child, &status, WNOHANG);
        // A negative result, such as for a child already collected, also counts as ended, with
        // exit code -1. A child killed by a signal gives -1 too.
        if (r == (pid_t) child || r < 0)
        {
            if (exitCode != nullptr)
                *exitCode = (r > 0 && WIFEXITED (status)) ? WEXITSTATUS (status) : -1;
            return true;
        }
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

int runTestCaseInChild (const juce::String& testName, const juce::StringArray& extraEnv, const juce::File& outputFile,
                        int timeoutMs)
{
    const int child = spawn (juce::File::getSpecialLocation (juce::File::currentExecutableFile), { "--gtest_filter=" + testName },
                             extraEnv, outputFile);
    if (child <= 0)
        return -1;
    int status = -1;
    if (waitFor (child, timeoutMs, &status))
        return status;
    terminate (child);
    return -1;
}

void terminate (int child)
{
    if (child <= 0)
        return;
    ::kill ((pid_t) child, SIGTERM);
    if (! waitFor (child, 3000))
    {
        ::kill ((pid_t) child, SIGKILL);
        // Collects the killed child so that it does not stay behind as a zombie.
        waitFor (child, 3000);
    }
}
} // namespace mireltest
