// The frame channel's reader in a process of its own, for the channel's cross-process tests and
// benchmarks. One mode per run, one line per event on standard output:
//   open                  "opened" or "error: TEXT" (exit 1)
//   heartbeat             opens with the heartbeat mapping, copies the newest frame, beats: "delivered"
//   write                 opens a writer and closes it: "opened" or "error: TEXT"
//   wait MS               "waiting", then "woke NOW STATE NEWER" and "again ELAPSED NEWER" (ns)
//   read COUNT MS [SLOW_EVERY SLOW_MS]
//                         "ready SEQ", then per frame "frame SEQ WIDTH HEIGHT DELAY_NS ROWS_OK" or
//                         "torn SEQ", until COUNT frames were accepted, then "done"; "stopped" when
//                         the writer stopped, "timeout" when nothing came within MS. Every
//                         SLOW_EVERY-th copy sleeps SLOW_MS in the middle. Rows are OK when each
//                         starts and ends with the frame's sequence's low byte.
#include "camera/linux/FrameChannel.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace mrcam::lx;

namespace
{
int fail (const std::string& error)
{
    std::printf ("error: %s\n", error.c_str());
    return 1;
}

bool rowsCarry (const std::vector<std::uint8_t>& frame, const FrameChannelView& view)
{
    const auto expected = std::uint8_t (view.seq & 0xFF);
    const int rows = view.height + view.height / 2;
    for (int row = 0; row < rows; ++row)
    {
        const auto* start = frame.data() + std::size_t (row) * std::size_t (view.width);
        if (start[0] != expected || start[view.width - 1] != expected || start[view.width / 2] != expected)
            return false;
    }
    return true;
}

int readFrames (int count, int timeoutMs, int slowEvery, int slowMs)
{
    FrameChannelReader reader;
    std::string error;
    if (! reader.open (FrameChannelReader::Access::readOnly, &error))
        return fail (error);
    std::int64_t last = reader.latestSeq();
    std::printf ("ready %lld\n", (long long) last);
    std::fflush (stdout);
    std::vector<std::uint8_t> frame;
    int accepted = 0;
    int copies = 0;
    while (accepted < count)
    {
        if (! reader.waitNewer (last, timeoutMs))
        {
            std::printf (reader.writerState() == writerStopped ? "stopped\n" : "timeout\n");
            return 0;
        }
        FrameChannelView view;
        if (! reader.peekNewest (view) || view.seq <= last)
            continue;
        const auto bytes = view.byteCount();
        frame.resize (bytes);
        const auto half = bytes / 2;
        std::memcpy (frame.data(), view.luma, half);
        if (slowEvery > 0 && ++copies % slowEvery == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (slowMs));
        std::memcpy (frame.data() + half, view.luma + half, bytes - half);
        const bool whole = reader.stillStamped (view);
        const auto delay = frameChannelNow() - view.frameQpc;
        last = view.seq;
        if (! whole)
        {
            std::printf ("torn %lld\n", (long long) view.seq);
            continue;
        }
        ++accepted;
        std::printf ("frame %lld %d %d %lld %d\n", (long long) view.seq, view.width, view.height, (long long) delay,
                     rowsCarry (frame, view) ? 1 : 0);
    }
    std::printf ("done\n");
    return 0;
}

int waitTwice (int timeoutMs)
{
    FrameChannelReader reader;
    std::string error;
    if (! reader.open (FrameChannelReader::Access::readOnly, &error))
        return fail (error);
    const auto seq = reader.latestSeq();
    std::printf ("waiting\n");
    std::fflush (stdout);
    const bool newer = reader.waitNewer (seq, timeoutMs);
    std::printf ("woke %lld %u %d\n", (long long) frameChannelNow(), reader.writerState(), newer ? 1 : 0);
    const auto start = frameChannelNow();
    const bool again = reader.waitNewer (seq, timeoutMs);
    std::printf ("again %lld %d\n", (long long) (frameChannelNow() - start), again ? 1 : 0);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    std::setvbuf (stdout, nullptr, _IOLBF, 0);
    const std::string mode = argc > 1 ? argv[1] : "";
    auto number = [&] (int index, int fallback) { return argc > index ? std::atoi (argv[index]) : fallback; };
    std::string error;
    if (mode == "open" || mode == "heartbeat")
    {
        FrameChannelReader reader;
        const auto access = mode == "heartbeat" ? FrameChannelReader::Access::heartbeat : FrameChannelReader::Access::readOnly;
        if (! reader.open (access, &error))
            return fail (error);
        if (mode == "open")
        {
            std::printf ("opened\n");
            return 0;
        }
        std::vector<std::uint8_t> frame;
        FrameChannelView view;
        if (! reader.copyNewest (frame, view))
            return fail ("no frame");
        reader.heartbeat();
        std::printf ("delivered\n");
        return 0;
    }
    if (mode == "write")
    {
        FrameChannelWriter writer;
        if (! writer.open (&error))
            return fail (error);
        std::printf ("opened\n");
        return 0;
    }
    if (mode == "wait")
        return waitTwice (number (2, 1000));
    if (mode == "read")
        return readFrames (number (2, 1), number (3, 1000), number (4, 0), number (5, 0));
    return fail ("unknown mode");
}
