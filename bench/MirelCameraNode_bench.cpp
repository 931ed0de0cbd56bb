// mirel-camera on a private PipeWire server, read by GStreamer's pipewiresrc into an appsink: the
// delay from a frame's publish in the frame channel to the appsink (p50, p95), 1080 x 1920 NV12 and
// BGRx at 30 fps, and mirel-camera's processor time while serving and while stale (the card);
// beside GStreamer's own producer (videotestsrc ! pipewiresink mode=provide, each buffer stamped
// with its send time in its first bytes) in the same run. MIREL_BENCH_SECONDS sets the length of
// a measurement (60 by default):
// taskset -c 2-5 build/bench/mirel_camera_bench --benchmark_filter=MirelCameraNode --benchmark_repetitions=3

#include "support/BuildPaths.h"
#include "support/ChildProcesses.h"
#include "support/PipeWireCameraConsumer.h"
#include "support/PrivatePipeWireServer.h"
#include "support/ScopedEnvironmentVariable.h"

#include "CameraFilter/FrameConvert.h"
#include "camera/linux/FrameChannel.h"
#include "platform/GStreamer.h"

#include <benchmark/benchmark.h>
#include <gst/gst.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace
{
// Text that is not a number reads as 0, so it falls back to 60 seconds just as zero and negative
// values do.
int benchSeconds()
{
    const int s = juce::SystemStats::getEnvironmentVariable ("MIREL_BENCH_SECONDS", "60").getIntValue();
    return s > 0 ? s : 60;
}

// Processor seconds of a process (user and system).
double cpuSecondsOf (int pid)
{
    std::ifstream in ("/proc/" + std::to_string (pid) + "/stat");
    std::string text;
    std::getline (in, text);
    // The program name stands in brackets and may itself hold spaces or brackets, so the split
    // starts after the last closing one. The text then begins with a space, which makes token 0
    // empty and puts field N of the stat line at index N - 2.
    const auto fields = juce::StringArray::fromTokens (juce::String (text).fromLastOccurrenceOf (")", false, false), " ", "");
    if (fields.size() < 14)
        return 0.0;
    // Indices 12 and 13 are fields 14 and 15, user and system time, counted in clock ticks. A
    // process that has gone yields too few fields and counts as 0 above.
    return double (fields[12].getLargeIntValue() + fields[13].getLargeIntValue()) / double (::sysconf (_SC_CLK_TCK));
}

struct Percentiles
{
    double p50 = 0, p95 = 0;
    int count = 0;
};

// Takes the values by copy because it sorts them. Of 100 delays it picks the sorted indices 50 and
// 95; a single delay serves as both, and an empty list gives zeros with a count of 0.
Percentiles percentilesOf (std::vector<double> ms)
{
    Percentiles p;
    if (ms.empty())
        return p;
    std::sort (ms.begin(), ms.end());
    p.p50 = ms[ms.size() / 2];
    p.p95 = ms[std::min (ms.size() - 1, ms.size() * 95 / 100)];
    p.count = int (ms.size());
    return p;
}

// The private server, with this process's PipeWire clients and frame channel on it.
struct Server
{
    // Members are destroyed in reverse order, so both variables end before the server whose folder
    // they name.
    mireltest::PrivatePipeWireServer pipewire;
    std::unique_ptr<mireltest::ScopedEnvironmentVariable> runtime, pipewireDir;

    // Must succeed before this process opens a PipeWire client or the frame channel, since clients
    // find their server through these variables. On failure the benchmark is already marked as
    // skipped and the caller just returns.
    bool start (benchmark::State& state)
    {
        juce::String error;
        if (! mireltest::PrivatePipeWireServer::isInstalled() || ! pipewire.start (error))
        {
            state.SkipWithError (("no private PipeWire: " + error).toRawUTF8());
            return false;
        }
        runtime = std::make_unique<mireltest::ScopedEnvironmentVariable> ("XDG_RUNTIME_DIR", pipewire.folder().getFullPathName());
        pipewireDir = std::make_unique<mireltest::ScopedEnvironmentVariable> ("PIPEWIRE_RUNTIME_DIR",
                                                                             pipewire.folder().getFullPathName());
        return true;
    }
};

// What mirel-camera is asked for: live frames in one of two formats, or a channel that was opened
// and closed without a frame.
enum class Served
{
    nv12,
    bgrx,
    stale
};

// A publisher thread sends plain grey frames whose brightness encodes their number, and the
// consumer's callback turns the first byte of an arriving picture back into its publish time. The
// benchmark loop itself just sleeps through the measurement and then collects the delays and the
// processor time.
void BM_MirelCameraNode (benchmark::State& state, Served served)
{
    Server server;
    if (! server.start (state))
        return;
    const auto program = juce::File (MIREL_STANDALONE_PATH).getSiblingFile ("mirel-camera");
    const int camera = mireltest::spawn (program, {}, {}, server.pipewire.folder().getChildFile ("mirel-camera.log"));
    if (camera <= 0)
    {
        state.SkipWithError ("mirel-camera did not start");
        return;
    }
    // Gives mirel-camera time to offer its node before the consumer looks for it.
    std::this_thread::sleep_for (std::chrono::milliseconds (500));

    mrcam::lx::FrameChannelWriter writer;
    // One slot for each value a byte can take, so the callback can index it with a picture byte
    // without a range check. Slots are atomic because the publisher writes them while the callback
    // reads; 0 means that no frame with this value has been published.
    std::array<std::atomic<std::int64_t>, 256> publishedAt {};
    const bool bgrx = served == Served::bgrx;
    // The first byte that frame k shows at the consumer. Luma runs from 40 to 189 and passes
    // through NV12 unchanged. For BGRx it is the blue byte of a neutral grey: luma 40 gives (298 *
    // 24 + 128) >> 8 = 28, luma 189 gives 201. The sum must match the conversion in mirel-camera
    // to the last bit, or the callback would look up another frame's slot.
    auto markOf = [bgrx] (int k) {
        const int y = 40 + k % 150;
        return bgrx ? std::clamp ((298 * (y - 16) + 128) >> 8, 0, 255) : y;
    };
    mireltest::PipeWireCameraConsumer consumer (
        bgrx ? "video/x-raw,format=BGRx,width=1080,height=1920" : "video/x-raw,format=NV12,width=1080,height=1920",
        "mirel-camera", [&publishedAt] (const std::uint8_t* data, std::size_t, mireltest::ConsumedBuffer& b) {
            // The delay, taken at once: the marker comes round again every 150 frames.
            const auto t = publishedAt[data[0]].load();
            // The subtraction needs both times to come from the same clock in the same unit. A
            // picture whose value was never published is marked -1 and dropped when the delays are
            // gathered.
            b.mark = t != 0 ? mireltest::monotonicNanoseconds() - t : -1;
        });
    juce::String error;
    // Comes before the publisher thread starts, so on failure there is a process to end but no
    // thread to join.
    if (! writer.open() || ! consumer.start (error))
    {
        state.SkipWithError (("the consumer did not start: " + error).toRawUTF8());
        mireltest::terminate (camera);
        return;
    }
    // False from the start in the stale case, so the publisher's loop body does not run there and
    // no frame is sent.
    std::atomic<bool> publishing { served != Served::stale };
    std::thread publisher ([&] {
        // Chroma is half the size of luma in NV12, and 128 in both components is neutral, so the
        // picture is a pure grey.
        std::vector<std::uint8_t> luma (std::size_t (1080) * 1920), chroma (luma.size() / 2, 128);
        auto next = std::chrono::steady_clock::now();
        for (int k = 1; publishing; ++k)
        {
            std::memset (luma.data(), 40 + k % 150, luma.size());
            const auto now = mrcam::lx::frameChannelNow();
            // Stored before the frame is published. The other way round, a quick consumer could
            // read the slot while it still held the time from 150 frames earlier, 5 seconds off.
            publishedAt[std::size_t (markOf (k))] = now;
            writer.publish (luma.data(), 1080, chroma.data(), 1080, 1080, 1920, now);
            // The due time advances by a fixed step from the last due time, not from now, so the
            // time spent on a frame does not slow the rate.
            next += std::chrono::microseconds (33333);
            std::this_thread::sleep_until (next);
        }
    });
    // Cannot collide with a publish, as the publisher sends nothing in this case.
    if (served == Served::stale)
        writer.close();
    // Settling time. Pictures that arrive in it are left out, because the loop starts at the
    // buffer count taken after it.
    std::this_thread::sleep_for (std::chrono::seconds (2));

    Percentiles delays;
    double cpuShare = 0;
    for (auto _ : state)
    {
        const auto from = consumer.count();
        const double cpuFrom = cpuSecondsOf (camera);
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for (std::chrono::seconds (benchSeconds()));
        const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count();
        // Processor seconds per second of wall time: 1.2 s used over 60 s is 0.02, reported as 2 %
        // of a core.
        cpuShare = (cpuSecondsOf (camera) - cpuFrom) / wall;
        std::vector<double> ms;
        const auto all = consumer.buffers();
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i].mark >= 0 && served != Served::stale)
                ms.push_back (double (all[i].mark) / 1e6);
        delays = percentilesOf (ms);
        state.SetIterationTime (wall);
    }
    // The thread uses the writer, the slots and the flag by reference, so it is joined before they
    // go out of scope; destroying a thread that was not joined would end the program.
    publishing = false;
    publisher.join();
    consumer.stop();
    mireltest::terminate (camera);
    state.counters["cpu % of a core"] = cpuShare * 100.0;
    if (served != Served::stale)
    {
        state.counters["delay p50 ms"] = delays.p50;
        state.counters["delay p95 ms"] = delays.p95;
        state.counters["frames"] = delays.count;
    }
}
// One iteration lasts the whole measurement, so more samples come from a longer
// MIREL_BENCH_SECONDS or from repetitions.
BENCHMARK_CAPTURE (BM_MirelCameraNode, nv12, Served::nv12)
    ->Name ("MirelCameraNode/mirel-camera NV12 1080x1920 30 fps")->UseManualTime()->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK_CAPTURE (BM_MirelCameraNode, bgrx, Served::bgrx)
    ->Name ("MirelCameraNode/mirel-camera BGRx 1080x1920 30 fps")->UseManualTime()->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK_CAPTURE (BM_MirelCameraNode, stale, Served::stale)
    ->Name ("MirelCameraNode/mirel-camera stale (card) NV12")->UseManualTime()->Iterations (1)->Unit (benchmark::kSecond);

// GStreamer's producer in this process; a probe stamps each buffer's first 8 bytes with the
// monotonic clock as it enters pipewiresink.
void BM_GstPipeWireSinkReference (benchmark::State& state, const char* format)
{
    Server server;
    if (! server.start (state))
        return;
    // Returns an error text, and an empty one means GStreamer is ready. It must come before the
    // pipeline is parsed.
    if (const auto gst = mirel::platform::ensureGStreamer(); gst.isNotEmpty())
    {
        state.SkipWithError (gst.toRawUTF8());
        return;
    }
    const auto description = juce::String ("videotestsrc is-live=true pattern=black ! video/x-raw,format=") + format
                             + ",width=1080,height=1920,framerate=30/1 ! pipewiresink name=sink mode=provide "
                               "stream-properties=\"p,media.class=Video/Source,node.name=gst-reference\"";
    GError* failure = nullptr;
    GstElement* producer = gst_parse_launch (description.toRawUTF8(), &failure);
    if (producer == nullptr)
    {
        state.SkipWithError (failure != nullptr ? failure->message : "no pipeline");
        return;
    }
    // Both lookups return a new reference. They are released once the probe is added, as the
    // pipeline keeps its elements and the pad keeps its probe.
    GstElement* sink = gst_bin_get_by_name (GST_BIN (producer), "sink");
    GstPad* pad = gst_element_get_static_pad (sink, "sink");
    gst_pad_add_probe (
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [] (GstPad*, GstPadProbeInfo* info, gpointer) -> GstPadProbeReturn {
            // Writing needs a buffer that nobody else holds. This call gives up the old reference
            // and may return a copy, so the result has to go back into the probe info, or the pad
            // would push a buffer that was already released.
            auto* buffer = gst_buffer_make_writable (GST_PAD_PROBE_INFO_BUFFER (info));
            GST_PAD_PROBE_INFO_DATA (info) = buffer;
            GstMapInfo map;
            if (gst_buffer_map (buffer, &map, GST_MAP_WRITE))
            {
                const std::int64_t now = mireltest::monotonicNanoseconds();
                // The stamp replaces the first 8 luma bytes in NV12, or the first two pixels in
                // BGRx.
                if (map.size >= sizeof (now))
                    std::memcpy (map.data, &now, sizeof (now));
                gst_buffer_unmap (buffer, &map);
            }
            return GST_PAD_PROBE_OK;
        },
        nullptr, nullptr);
    gst_object_unref (pad);
    gst_object_unref (sink);
    gst_element_set_state (producer, GST_STATE_PLAYING);
    std::this_thread::sleep_for (std::chrono::milliseconds (500));

    // Here the mark holds the send time and not the delay as in BM_MirelCameraNode, so the loop
    // below subtracts it from the arrival time.
    mireltest::PipeWireCameraConsumer consumer (
        juce::String ("video/x-raw,format=") + format + ",width=1080,height=1920", "gst-reference",
        [] (const std::uint8_t* data, std::size_t size, mireltest::ConsumedBuffer& b) {
            if (size >= sizeof (b.mark))
                std::memcpy (&b.mark, data, sizeof (b.mark));
        });
    juce::String error;
    // No early return: after SkipWithError the loop runs no iteration, and the pipeline is still
    // stopped and released below.
    if (! consumer.start (error))
        state.SkipWithError (("the consumer did not start: " + error).toRawUTF8());
    std::this_thread::sleep_for (std::chrono::seconds (2));
    Percentiles delays;
    for (auto _ : state)
    {
        const auto from = consumer.count();
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for (std::chrono::seconds (benchSeconds()));
        std::vector<double> ms;
        const auto all = consumer.buffers();
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i].mark > 0)
                ms.push_back (double (all[i].arrival - all[i].mark) / 1e6);
        delays = percentilesOf (ms);
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count());
    }
    // The producer stops first: Debian's pipewiresink fails when its consumer leaves mid-push.
    gst_element_set_state (producer, GST_STATE_NULL);
    // An element must be in the NULL state before its last reference is dropped.
    gst_object_unref (producer);
    consumer.stop();
    state.counters["delay p50 ms"] = delays.p50;
    state.counters["delay p95 ms"] = delays.p95;
    state.counters["frames"] = delays.count;
}
BENCHMARK_CAPTURE (BM_GstPipeWireSinkReference, nv12, "NV12")
    ->Name ("MirelCameraNode/pipewiresink NV12 1080x1920 30 fps")->UseManualTime()->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK_CAPTURE (BM_GstPipeWireSinkReference, bgrx, "BGRx")
    ->Name ("MirelCameraNode/pipewiresink BGRx 1080x1920 30 fps")->UseManualTime()->Iterations (1)->Unit (benchmark::kSecond);
} // namespace
