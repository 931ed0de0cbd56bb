// The frame channel: a 1080p publish against a plain copy of the same 3,110,400 bytes, and the
// delay a reader in another process sees (frame time stamp to a complete copy) at 30 frames per
// second for 60 s, writer and reader on separate cores (the 2nd and 3rd core of this process's
// set). Run: taskset -c 2-14 build/bench/mirel_camera_bench --benchmark_filter=FrameChannel
// (the reader's delays are its counters p95_ms, max_ms).

#include "camera/linux/FrameChannel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
// A private runtime folder for the channel while it lives.
struct PrivateRuntime
{
    PrivateRuntime()
    {
        char pattern[] = "/tmp/mirel-channel-bench-XXXXXX";
        folder = ::mkdtemp (pattern);
        ::setenv ("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    ~PrivateRuntime()
    {
        ::unlink ((folder + "/MirelCamera.Frames.v1").c_str());
        ::unlink ((folder + "/reader.txt").c_str());
        ::rmdir (folder.c_str());
    }
    std::string folder;
};

std::vector<int> allowedCores()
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

void pinTo (pid_t pid, int core)
{
    cpu_set_t set;
    CPU_ZERO (&set);
    CPU_SET (core, &set);
    sched_setaffinity (pid, sizeof (set), &set);
}

bool openWriter (mrcam::lx::FrameChannelWriter& writer, benchmark::State& state)
{
    std::string error;
    if (writer.open (&error))
        return true;
    state.SkipWithError (error.c_str());
    return false;
}

void FrameChannelPublish1080p (benchmark::State& state)
{
    PrivateRuntime runtime;
    mrcam::lx::FrameChannelWriter writer;
    if (! openWriter (writer, state))
        return;
    std::vector<std::uint8_t> luma (1920 * 1080, 100), chroma (1920 * 540, 128);
    for (auto _ : state)
    {
        writer.publish (luma.data(), 1920, chroma.data(), 1920, 1920, 1080);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed (std::int64_t (state.iterations()) * 3110400);
}
BENCHMARK (FrameChannelPublish1080p)->Unit (benchmark::kMillisecond);

void FrameChannelPlainCopy1080p (benchmark::State& state)
{
    std::vector<std::uint8_t> from (3110400, 100), to (3110400);
    for (auto _ : state)
    {
        std::memcpy (to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed (std::int64_t (state.iterations()) * 3110400);
}
BENCHMARK (FrameChannelPlainCopy1080p)->Unit (benchmark::kMillisecond);

void FrameChannelReaderDelay (benchmark::State& state)
{
    const int frames = int (state.range (0));
    for (auto _ : state)
    {
        PrivateRuntime runtime;
        mrcam::lx::FrameChannelWriter writer;
        if (! openWriter (writer, state))
            return;
        const auto cores = allowedCores();
        if (cores.size() >= 3)
            pinTo (0, cores[1]);

        const auto output = runtime.folder + "/reader.txt";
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

        std::vector<std::uint8_t> luma (1920 * 1080, 100), chroma (1920 * 540, 128);
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i)
        {
            std::this_thread::sleep_until (next);
            next += std::chrono::microseconds (33333);
            std::fill_n (luma.begin(), 1920, std::uint8_t ((i + 1) & 0xFF));
            writer.publish (luma.data(), 1920, chroma.data(), 1920, 1920, 1080);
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
}
BENCHMARK (FrameChannelReaderDelay)->Arg (1800)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
} // namespace
