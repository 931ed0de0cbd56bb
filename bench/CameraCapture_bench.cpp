// A 1920 x 1080 MJPG camera (mirel-test-camera on a private PipeWire server, sending JPEGs) to
// tagged NV12 frames of the capture's pool: the process's processor time per frame (the decoding
// and conversion threads included), beside gst-launch-1.0 decoding the same JPEGs from a file
// (filesrc ! avidemux ! jpegdec ! fakesink) in the same run. Run on one core:
// taskset -c 2 build/bench/mirel_camera_bench --benchmark_filter=CameraCapture

#include "camera/linux/CameraDevices.h"
#include "camera/linux/CaptureLinux.h"
#include "platform/Process.h"
#include "support/TestCameras.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
// Frames per iteration in both benchmarks, and the length of the generated AVI; both divide by it,
// so their per-frame figures stay comparable.
constexpr int frames = 150;

// User plus system time in seconds. RUSAGE_SELF covers all threads of this process;
// RUSAGE_CHILDREN covers only child processes that have ended and been waited for.
double cpuSeconds (int who)
{
    rusage usage {};
    getrusage (who, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
           + ((double) usage.ru_utime.tv_usec + (double) usage.ru_stime.tv_usec) / 1.0e6;
}

void BM_CameraCaptureMjpgToNv12 (benchmark::State& state)
{
    mireltest::TestCameras cameras;
    juce::String error;
    if (! mireltest::TestCameras::isInstalled() || ! cameras.start (error))
    {
        state.SkipWithError (("no test cameras: " + error).toRawUTF8());
        return;
    }
    mireltest::TestCameras::Steered camera;
    camera.nodeName = "bench-cam";
    camera.description = "Bench-Cam";
    camera.format = "MJPG";
    camera.width = 1920;
    camera.height = 1080;
    camera.colour = "c8285a";
    if (! cameras.add (camera, error) || ! cameras.waitUntilOffered ({ camera.nodeName }))
    {
        state.SkipWithError (("the camera did not start: " + error).toRawUTF8());
        return;
    }
    juce::String id;
    // The capture opens by id, which is looked up here by the camera's description. The device may
    // appear late, so this tries up to 500 times with 20 ms pauses, about 10 seconds plus the time
    // of the lookups.
    for (int i = 0; i < 500 && id.isEmpty(); ++i)
    {
        for (const auto& d : mrcam::lx::enumerateCameraDevices())
            if (d.name == camera.description)
                id = d.id;
        if (id.isEmpty())
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    mrcam::lx::CaptureLinux capture;
    // Atomic because the frame callback may run on another thread than the loop that polls the
    // count.
    std::atomic<int> received { 0 };
    capture.onFrame = [&] (const mrcam::FrameRef&, double) { ++received; };
    if (const auto opened = capture.open (id); opened.isNotEmpty())
    {
        state.SkipWithError (opened.toRawUTF8());
        return;
    }
    double perFrameMs = 0.0;
    for (auto _ : state)
    {
        // The camera is already streaming, so each iteration counts from the current total instead
        // of from zero.
        const int from = received.load();
        const double cpuFrom = cpuSeconds (RUSAGE_SELF);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        // The 30 second limit turns a stalled camera into a reported error instead of an endless
        // wait. The 5 ms sleep keeps the polling itself from adding much to the processor time
        // being measured.
        while (received.load() < from + frames && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        if (received.load() < from + frames)
        {
            state.SkipWithError ("the camera stopped sending");
            break;
        }
        // For example, 0.3 s of processor time over 150 frames is 2 ms per frame. SetIterationTime
        // takes seconds, hence the division back by 1000.
        perFrameMs = (cpuSeconds (RUSAGE_SELF) - cpuFrom) * 1000.0 / frames;
        state.SetIterationTime (perFrameMs / 1000.0);
    }
    capture.close();
    // Holds the last iteration's value, while the reported time averages the iterations.
    state.counters["cpu ms per frame"] = perFrameMs;
    state.counters["failed frames"] = capture.takeStats().failedFrames;
}
// With manual time the library reports the value given to SetIterationTime, so the result is
// processor time per frame and not the wait for the camera.
BENCHMARK (BM_CameraCaptureMjpgToNv12)->Name ("CameraCapture/MJPG 1920x1080 to NV12")->UseManualTime()->Iterations (2)->Unit (benchmark::kMillisecond);

void BM_CameraCaptureGstJpegdec (benchmark::State& state)
{
    const auto file = juce::File::createTempFile ("mirel-capture-bench.avi");
    // Encodes the same solid colour and size as the test camera, c8285a with an opaque alpha byte
    // in front, so both benchmarks decode like pictures.
    const auto made = mirel::platform::runProgramAndWait (
        "gst-launch-1.0",
        { "-q", "videotestsrc", "num-buffers=" + juce::String (frames), "pattern=solid-color", "foreground-color=0xffc8285a",
          "!", "video/x-raw,format=I420,width=1920,height=1080,framerate=30/1,colorimetry=1:4:0:0", "!", "jpegenc", "!",
          "avimux", "!", "filesink", "location=" + file.getFullPathName() },
        60000);
    if (! made.exited || made.exitStatus != 0)
    {
        state.SkipWithError ("gst-launch-1.0 could not make the JPEGs");
        return;
    }
    double perFrameMs = 0.0;
    for (auto _ : state)
    {
        // Making the AVI has already added to the children's total; taking the difference from
        // here leaves only the decoding run. That run includes the program's start-up, spread over
        // the 150 frames: 30 ms of it would add 0.2 ms to each.
        const double cpuFrom = cpuSeconds (RUSAGE_CHILDREN);
        const auto run = mirel::platform::runProgramAndWait (
            "gst-launch-1.0", { "-q", "filesrc", "location=" + file.getFullPathName(), "!", "avidemux", "!", "jpegdec", "!", "fakesink" },
            60000);
        if (! run.exited)
            state.SkipWithError ("gst-launch-1.0 did not end");
        perFrameMs = (cpuSeconds (RUSAGE_CHILDREN) - cpuFrom) * 1000.0 / frames;
        state.SetIterationTime (perFrameMs / 1000.0);
    }
    file.deleteFile();
    state.counters["cpu ms per frame"] = perFrameMs;
}
BENCHMARK (BM_CameraCaptureGstJpegdec)->Name ("CameraCapture/gst-launch jpegdec 1920x1080")->UseManualTime()->Iterations (2)->Unit (benchmark::kMillisecond);
} // namespace
