#pragma once

// CPU time of processes and their threads, from /proc/PID/stat and /proc/PID/task/TID/stat.

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>
#include <unistd.h>
#include <vector>

namespace benchsupport
{
// utime + stime of a /proc stat line, in seconds; the name between the brackets in `name`.
inline double cpuOfStatFile (const juce::File& stat, juce::String* name = nullptr)
{
    const auto line = stat.loadFileAsString();
    const int open = line.indexOfChar ('('), close = line.lastIndexOfChar (')');
    if (open < 0 || close < open)
        return 0.0;
    if (name != nullptr)
        *name = line.substring (open + 1, close);
    const auto fields = juce::StringArray::fromTokens (line.substring (close + 2), " ", {});
    // Field 14 and 15 of the line; the state (field 3) is the first after the bracket.
    if (fields.size() < 13)
        return 0.0;
    return (double) (fields[11].getLargeIntValue() + fields[12].getLargeIntValue()) / (double) ::sysconf (_SC_CLK_TCK);
}

struct CpuSnapshot
{
    double total = 0.0;
    std::map<juce::String, double> threads; // by thread name and id
};

inline CpuSnapshot snapshot (int pid)
{
    CpuSnapshot s;
    const juce::File proc ("/proc/" + juce::String (pid));
    s.total = cpuOfStatFile (proc.getChildFile ("stat"));
    for (const auto& task : proc.getChildFile ("task").findChildFiles (juce::File::findDirectories, false))
    {
        juce::String name;
        const double t = cpuOfStatFile (task.getChildFile ("stat"), &name);
        name = task.getFileName() == juce::String (pid) ? "(main) " + name : name + " #" + task.getFileName();
        s.threads[name] += t;
    }
    return s;
}

// Percent of one core over `seconds` for each process, measured over the same period; `wait`
// passes the time (a message loop), else the thread sleeps.
inline std::vector<CpuSnapshot> measure (const std::vector<int>& pids, double seconds,
                                  const std::function<void (int ms)>& wait = {})
{
    std::vector<CpuSnapshot> before;
    for (int pid : pids)
        before.push_back (snapshot (pid));
    const auto start = juce::Time::getMillisecondCounterHiRes();
    if (wait)
        wait ((int) (seconds * 1000.0));
    else
        std::this_thread::sleep_for (std::chrono::milliseconds ((int) (seconds * 1000.0)));
    const double elapsed = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    std::vector<CpuSnapshot> shares;
    for (size_t i = 0; i < pids.size(); ++i)
    {
        const auto after = snapshot (pids[i]);
        CpuSnapshot share;
        share.total = (after.total - before[i].total) / elapsed * 100.0;
        for (const auto& [name, t] : after.threads)
            share.threads[name] = (t - before[i].threads[name]) / elapsed * 100.0;
        shares.push_back (share);
    }
    return shares;
}

} // namespace benchsupport
