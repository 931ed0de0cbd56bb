// The streamer's standard scene for 60 s on Mesa's llvmpipe (two rasteriser threads) under one X
// server: the camera engine on the program's backend with a steered MJPG test camera (1280 x 720
// at 30 fps, the key green with a grey square) and the processor playing on a private PulseAudio
// beside it, at the tier the engine picks, with the virtual camera on; against OBS Studio
// composing the same scene: the background picture, the camera with its chroma key and colour
// correction filters, two stickers. Debian's OBS has no PipeWire camera source and there is no
// V4L2 device here, so OBS plays the camera as a media source of the test camera's pictures
// recorded to an MJPG file (its decoding is counted in OBS's time as the capture's is in the
// engine's). Each run: 10 s to settle, then the CPU seconds of the process over 60 s from /proc
// (all its threads), and for the engine its render rate every second. Three runs each. Run:
// taskset -c 2,3 xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/mirel_camera_bench
// --benchmark_filter=StreamerScene

#include "ProcessCpu.h"
#include "camera/CameraEngine.h"
#include "camera/EngineStatus.h"
#include "camera/ui/LinuxBackend.h"
#include "platform/CheckedFileOutputStream.h"
#include "platform/GStreamer.h"
#include "platform/Process.h"
#include "support/ChildProcesses.h"
#include "support/MessagePump.h"
#include "support/ProcessorOnSoundServer.h"
#include "support/SoftwareGl.h"
#include "support/TestCameras.h"
#include "ui/live/model/SceneSettings.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>

namespace
{
constexpr int settleMs = 10000;
constexpr int measuredSeconds = 60;

bool writePng (const juce::Image& image, const juce::File& file)
{
    mirel::platform::CheckedFileOutputStream out (file);
    juce::PNGImageFormat format;
    return out.openedOk() && format.writeImageToStream (image, out) && out.close();
}

// The pictures, the camera, the sound server and the camera's recording, made once.
struct SceneRig
{
    // The message thread of the engine's timer and of the processor's device.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("mirel-streamer-bench-" + juce::String (::getpid()));
    juce::File background = folder.getChildFile ("background.png");
    juce::File stickers[2] = { folder.getChildFile ("sticker-1.png"), folder.getChildFile ("sticker-2.png") };
    juce::File recording = folder.getChildFile ("camera.avi");
    mireltest::TestCameras cameras;
    mireltest::ProcessorOnSoundServer sound;
    juce::String error;

    SceneRig()
    {
        folder.createDirectory();
        juce::Image picture (juce::Image::RGB, 1920, 1080, true);
        {
            juce::Graphics g (picture);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff203050), 0.0f, 0.0f, juce::Colour (0xffc06030), 1920.0f,
                                                     1080.0f, false));
            g.fillAll();
        }
        const juce::Colour colours[2] = { juce::Colours::orange.withAlpha (0.8f), juce::Colours::skyblue };
        bool written = writePng (picture, background);
        for (int i = 0; i < 2; ++i)
        {
            juce::Image sticker (juce::Image::ARGB, 512, 512, true);
            juce::Graphics g (sticker);
            g.setColour (colours[i]);
            g.fillEllipse (0.0f, 0.0f, 512.0f, 512.0f);
            written = written && writePng (sticker, stickers[i]);
        }
        if (! written)
        {
            error = "the pictures could not be written";
            return;
        }
        if (! mireltest::TestCameras::isInstalled() || ! cameras.start (error))
        {
            error = "no test cameras: " + error;
            return;
        }
        mireltest::TestCameras::Steered camera;
        camera.nodeName = "bench-streamer-cam";
        camera.description = "Bench-Streamer-Cam";
        camera.format = "MJPG";
        camera.colour = "00b140";
        camera.square = "808080";
        if (! cameras.add (camera, error) || ! cameras.waitUntilOffered ({ camera.nodeName }))
        {
            error = "the camera did not start: " + error;
            return;
        }
        // Ten seconds of its pictures, which OBS plays in a loop.
        const auto made = mirel::platform::runProgramAndWait (
            "gst-launch-1.0", { "-q", "-e", "pipewiresrc", "target-object=" + camera.nodeName, "num-buffers=300", "!", "image/jpeg",
                                "!", "avimux", "!", "filesink", "location=" + recording.getFullPathName() },
            60000);
        if (! made.exited || made.exitStatus != 0 || recording.getSize() < 10000)
        {
            error = "the camera's pictures could not be recorded";
            return;
        }
        if (const auto problem = sound.start ({ { "phones", "Headphones", "headphone" } }, "phones", "Headphones");
            problem.isNotEmpty())
            error = "the processor does not play: " + problem;
    }

    ~SceneRig()
    {
        sound.stop();
        folder.deleteRecursively();
    }

    mrcam::SceneSettings scene() const
    {
        mrcam::SceneSettings s;
        s.landscape = 1;
        s.backgroundAsset = "file:" + background.getFullPathName();
        s.camera.chromaEnabled = true;
        s.camera.colourAuto = false;
        s.camera.exposure = 0.2f;
        s.camera.temperature = -0.1f;
        s.camera.saturation = 0.15f;
        s.camera.contrast = 0.1f;
        s.layers.resize (2);
        for (int i = 0; i < 2; ++i)
            s.layers[(size_t) i].asset = "file:" + stickers[i].getFullPathName();
        s.layers[0].x = 0.2f;
        s.layers[1].x = 0.8f;
        s.layers[1].sway = 0.5f;
        return s;
    }
};

SceneRig& rig()
{
    static SceneRig r;
    return r;
}

double selfCpuSeconds() { return benchsupport::cpuOfStatFile (juce::File ("/proc/self/stat")); }

void report (benchmark::State& state, const char* who, const std::vector<double>& cpu)
{
    double sum = 0.0;
    juce::String runs;
    for (auto c : cpu)
    {
        sum += c;
        runs << juce::String (c, 1) << " ";
    }
    state.counters["cpu s per 60 s"] = cpu.empty() ? 0.0 : sum / (double) cpu.size();
    std::fprintf (stderr, "%s: CPU seconds over %d s, run by run: %s\n", who, measuredSeconds, runs.trim().toRawUTF8());
}

void BM_StreamerSceneEngine (benchmark::State& state)
{
    auto& r = rig();
    if (r.error.isNotEmpty())
    {
        state.SkipWithError (r.error.toRawUTF8());
        return;
    }
    const mireltest::SoftwareGl gl;
    std::vector<double> cpu;
    double lowestFps = 1.0e9, fpsSum = 0.0;
    int seconds = 0, tier = -1;
    for (auto _ : state)
    {
        mrcam::CameraEngine engine (r.sound.processor->cameraLink.get(), [] { return mrcam::makeLinuxBackend(); });
        // No tier stored for this graphics card: the engine measures it, as the program has it do.
        engine.setQualityTier (-1);
        engine.applyScene (r.scene());
        engine.setVirtualCameraEnabled (true);
        engine.start();
        mireltest::pumpFor (settleMs);
        const double from = selfCpuSeconds();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        for (int s = 1; s <= measuredSeconds; ++s)
        {
            mireltest::pumpFor (juce::jmax (0, (int) (start + 1000.0 * s - juce::Time::getMillisecondCounterHiRes())));
            const auto status = engine.getStatus();
            lowestFps = juce::jmin (lowestFps, (double) status.renderFps);
            fpsSum += status.renderFps;
            tier = status.effectiveTier;
            ++seconds;
        }
        cpu.push_back (selfCpuSeconds() - from);
        state.SetIterationTime (cpu.back());
        engine.stop();
    }
    report (state, "Mirel camera engine and processor", cpu);
    state.counters["render fps"] = seconds > 0 ? fpsSum / seconds : 0.0;
    state.counters["lowest second fps"] = lowestFps;
    state.counters["tier"] = tier;
}
BENCHMARK (BM_StreamerSceneEngine)->Name ("StreamerScene/engine and processor, 60 s")->UseManualTime()->Iterations (3)->Unit (benchmark::kSecond);

// OBS's settings: a profile at 1920 x 1080 and 30 fps, and the scene.
bool writeObsSettings (const juce::File& home, const SceneRig& r)
{
    const auto config = home.getChildFile (".config/obs-studio");
    const auto scenes = config.getChildFile ("basic/scenes"), profile = config.getChildFile ("basic/profiles/Bench");
    if (! scenes.createDirectory() || ! profile.createDirectory())
        return false;
    const juce::String global = "[General]\nPre19Defaults=false\nPre21Defaults=false\nPre23Defaults=false\n"
                                "Pre24.1Defaults=false\nFirstRun=true\nLastVersion=486539266\n"
                                "[Basic]\nProfile=Bench\nProfileDir=Bench\nSceneCollection=Bench\nSceneCollectionFile=Bench\n"
                                "ConfigOnNewProfile=false\n";
    const juce::String video = "[General]\nName=Bench\n[Video]\nBaseCX=1920\nBaseCY=1080\nOutputCX=1920\nOutputCY=1080\n"
                               "FPSType=0\nFPSCommon=30\nColorFormat=NV12\nColorSpace=709\nColorRange=Partial\n"
                               "[Output]\nMode=Simple\n";
    auto item = [] (const char* name, int id, int x, int y, double scale) {
        return juce::String ("{\"name\": \"") + name + "\", \"id\": " + juce::String (id) + ", \"visible\": true, \"pos\": {\"x\": "
               + juce::String (x) + ", \"y\": " + juce::String (y) + "}, \"scale\": {\"x\": " + juce::String (scale)
               + ", \"y\": " + juce::String (scale) + "}, \"align\": 5, \"bounds_type\": 0, \"bounds\": {\"x\": 0, \"y\": 0}}";
    };
    auto image = [] (const char* name, const juce::File& file) {
        return juce::String ("{\"id\": \"image_source\", \"versioned_id\": \"image_source\", \"name\": \"") + name
               + "\", \"settings\": {\"file\": " + juce::JSON::toString (file.getFullPathName()) + "}}";
    };
    // The stickers at 0.3 of the picture's height, centred at 0.2 and 0.8 of its width, 0.9 of its height.
    const juce::String scene
        = "{\"name\": \"Bench\", \"current_scene\": \"Bench\", \"current_program_scene\": \"Bench\", "
          "\"scene_order\": [{\"name\": \"Bench\"}], \"sources\": ["
          "{\"id\": \"scene\", \"versioned_id\": \"scene\", \"name\": \"Bench\", \"settings\": {\"id_counter\": 4, \"items\": ["
          + item ("Background", 1, 0, 0, 1.0) + ", " + item ("Camera", 2, 0, 0, 1.5) + ", " + item ("Sticker 1", 3, 222, 810, 0.633)
          + ", " + item ("Sticker 2", 4, 1374, 810, 0.633) + "]}}, " + image ("Background", r.background)
          + ", {\"id\": \"ffmpeg_source\", \"versioned_id\": \"ffmpeg_source\", \"name\": \"Camera\", \"settings\": "
            "{\"is_local_file\": true, \"local_file\": "
          + juce::JSON::toString (r.recording.getFullPathName())
          + ", \"looping\": true, \"hw_decode\": false}, \"filters\": ["
            "{\"id\": \"chroma_key_filter\", \"versioned_id\": \"chroma_key_filter_v2\", \"name\": \"Chroma Key\", "
            "\"settings\": {\"key_color_type\": \"green\"}}, "
            "{\"id\": \"color_filter\", \"versioned_id\": \"color_filter_v2\", \"name\": \"Color Correction\", "
            "\"settings\": {\"brightness\": 0.05, \"contrast\": 0.1, \"saturation\": 0.15}}]}, "
          + image ("Sticker 1", r.stickers[0]) + ", " + image ("Sticker 2", r.stickers[1]) + "]}";
    return config.getChildFile ("global.ini").replaceWithText (global) && profile.getChildFile ("basic.ini").replaceWithText (video)
           && scenes.getChildFile ("Bench.json").replaceWithText (scene);
}

void BM_StreamerSceneObs (benchmark::State& state)
{
    auto& r = rig();
    const juce::File obs ("/usr/bin/obs");
    if (r.error.isNotEmpty() || ! obs.existsAsFile() || std::getenv ("DISPLAY") == nullptr)
    {
        state.SkipWithError (r.error.isNotEmpty() ? r.error.toRawUTF8() : "obs-studio or an X display is missing");
        return;
    }
    std::vector<double> cpu;
    for (auto _ : state)
    {
        const auto home = r.folder.getChildFile ("obs-home");
        home.deleteRecursively();
        if (! writeObsSettings (home, r))
        {
            state.SkipWithError ("OBS's settings could not be written");
            return;
        }
        const int pid = mireltest::spawn (obs,
                                          { "--multi", "--disable-shutdown-check", "--disable-missing-files-check", "--collection",
                                            "Bench", "--profile", "Bench", "--scene", "Bench" },
                                          { "HOME=" + home.getFullPathName(), "LP_NUM_THREADS=2", "LIBGL_ALWAYS_SOFTWARE=1" },
                                          r.folder.getChildFile ("obs.log"));
        if (pid <= 0)
        {
            state.SkipWithError ("OBS did not start");
            return;
        }
        const juce::File stat ("/proc/" + juce::String (pid) + "/stat");
        juce::Thread::sleep (settleMs);
        const double from = benchsupport::cpuOfStatFile (stat);
        juce::Thread::sleep (measuredSeconds * 1000);
        const double to = benchsupport::cpuOfStatFile (stat);
        mireltest::terminate (pid);
        if (to <= 0.0)
        {
            state.SkipWithError ("OBS ended before the measurement did");
            return;
        }
        cpu.push_back (to - from);
        state.SetIterationTime (cpu.back());
    }
    report (state, "OBS Studio", cpu);
}
BENCHMARK (BM_StreamerSceneObs)->Name ("StreamerScene/OBS Studio, 60 s")->UseManualTime()->Iterations (3)->Unit (benchmark::kSecond);
} // namespace
