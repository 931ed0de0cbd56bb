/*
 * Runs a program with its output discarded, waits for it and gives back its wall-clock time, exit
 * status and peak memory. measureProgram() does this once per iteration and reports the seconds
 * itself, so a benchmark that calls it has to be registered with UseManualTime().
 */
#pragma once

// Programs run to their end for a measurement: wall-clock time and peak resident memory.
#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace benchsupport
{
struct Run
{
    double seconds = 0.0;
    long maxRssKb = 0;
    // Stays -1 when the program cannot be started or is ended by a signal, so 0 means a normal,
    // successful exit.
    int status = -1;
};

// Runs a program to its end; its time and its peak resident memory.
inline Run runProgram (const std::vector<std::string>& words)
{
    // The pointers are borrowed from `words`, and the list must end with a null pointer.
    std::vector<char*> argv;
    for (const auto& w : words)
        argv.push_back (const_cast<char*> (w.c_str()));
    argv.push_back (nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    Run run;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    pid_t pid = 0;
    if (posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
    {
        rusage usage {};
        int status = 0;
        // wait4 gives the usage of this one child, so earlier runs do not affect its peak.
        if (wait4 (pid, &status, 0, &usage) == pid)
        {
            run.status = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
            run.maxRssKb = usage.ru_maxrss;
        }
    }
    run.seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    posix_spawn_file_actions_destroy (&actions);
    return run;
}

inline void measureProgram (benchmark::State& state, const std::vector<std::string>& words)
{
    Run run;
    for (auto _ : state)
    {
        run = runProgram (words);
        state.SetIterationTime (run.seconds);
        if (run.status != 0)
            state.SkipWithError ((words[0] + " failed").c_str());
    }
    // This is the figure of the last run, not the largest of all runs.
    state.counters["max_rss_kB"] = (double) run.maxRssKb;
}

} // namespace benchsupport
