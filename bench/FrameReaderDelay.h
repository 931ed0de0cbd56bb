#pragma once

// The delay the test reader process sees from a frame's time stamp to its complete copy, for
// frames a publisher writes into the channel at 30 a second; the writer on the 2nd core of this
// process's set, the reader on the 3rd. Reported as the counters frames, p95_ms, max_ms, median_ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace mirelbench
{
inline std::vector<int> allowedCores()
{
    cpu_set_t set;
    CPU_ZERO (&set);
    sched_getaffinity (0, sizeof (set), &set);
    std::vector<int> cores;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET (c, &set))
            cores.push_back (c);
    return cores;
}

inline void pinTo (pid_t pid, int core)
{
    cpu_set_t set;
    CPU_ZERO (&set);
    CPU_SET (core, &set);
    sched_setaffinity (pid, sizeof (set), &set);
}

// The channel exists (a writer opened it) in runtimeFolder; publish (i) writes frame i.
inline void measureReaderDelay (benchmark::State& state, const std::string& runtimeFolder, int frames,
                                const std::function<void (int)>& publish)
{
    const auto cores = allowedCores();
    if (cores.size() >= 3)
        pinTo (0, cores[1]);

    const auto output = runtimeFolder + "/reader.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string count = std::to_string (frames);
    const char* argv[] = { MIREL_FRAME_READER_PATH, "read", count.c_str(), "2000", nullptr };
    pid_t reader = -1;
    const int spawned = posix_spawn (&reader, argv[0], &actions, nullptr, const_cast<char**> (argv), environ);
    posix_spawn_file_actions_destroy (&actions);
    if (spawned != 0)
    {
        state.SkipWithError ("could not start the test reader");
        return;
    }
    if (cores.size() >= 3)
        pinTo (reader, cores[2]);
    // The reader's first line says it waits.
    for (std::string text; text.find ("ready") == std::string::npos;)
    {
        std::ifstream in (output);
        std::getline (in, text);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
    {
        std::this_thread::sleep_until (next);
        next += std::chrono::microseconds (33333);
        publish (i);
    }
    int status = 0;
    ::waitpid (reader, &status, 0);

    std::vector<double> delays;
    std::ifstream in (output);
    for (std::string line; std::getline (in, line);)
    {
        std::istringstream words (line);
        std::string kind;
        long long seq = 0, delay = 0;
        int width = 0, height = 0;
        if (words >> kind >> seq >> width >> height >> delay && kind == "frame")
            delays.push_back (double (delay) / 1.0e6);
    }
    ::unlink (output.c_str());
    std::sort (delays.begin(), delays.end());
    if (delays.empty())
    {
        state.SkipWithError ("the reader took no frame");
        return;
    }
    state.counters["frames"] = double (delays.size());
    state.counters["p95_ms"] = delays[std::min (std::size_t (double (delays.size()) * 0.95), delays.size() - 1)];
    state.counters["max_ms"] = delays.back();
    state.counters["median_ms"] = delays[delays.size() / 2];
}
} // namespace mirelbench
