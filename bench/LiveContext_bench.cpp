// The live studio context's message-thread work during a drag: one reported edit of a stage scene
// with 15 picture layers and two effects (the engine's copy of the scene included), and one tick of
// its 250 ms timer; beside a plain copy of the same scene record. On the program's backend on
// llvmpipe, a private home and data folder, and a private X server. Run on two cores:
// taskset -c 2,3 build/bench/mirel_camera_bench --benchmark_filter='LiveContext|SceneSettingsCopy'

#include "LiveBenchRig.h"
#include "MessagePump.h"
#include "camera/AmbientPresets.h"

#include <benchmark/benchmark.h>

namespace
{
mrcam::SceneSettings stageScene()
{
    mrcam::SceneSettings scene;
    scene.name = "Stage";
    scene.mode = 1;
    scene.landscape = 1;
    for (int i = 0; i < 15; ++i)
    {
        mrcam::SceneLayer layer;
        layer.asset = "st.sticker-" + juce::String (i);
        layer.x = 0.05f + 0.06f * (float) i;
        scene.layers.push_back (layer);
    }
    scene.ambient.push_back (mrcam::ambientEffectFromPreset (mrcam::AmbientType::snow, 7));
    scene.ambient.push_back (mrcam::ambientEffectFromPreset (mrcam::AmbientType::hearts, 9));
    return scene;
}

// A context with the engine not started, as the page has it before it is shown.
struct Live : mirelbench::LiveBenchRig
{
    Live() : LiveBenchRig ("/tmp/mirel-live-bench-XXXXXX", false)
    {
        const auto id = context->activeSceneRef().id;
        context->activeSceneRef() = stageScene();
        context->activeSceneRef().id = id;
        context->sceneEdited();
    }
};

void BM_LiveContextSceneEdited (benchmark::State& state)
{
    Live live;
    auto& scene = live.context->activeSceneRef();
    int step = 0;
    for (auto _ : state)
    {
        // A drag of the first layer.
        scene.layers.front().x = 0.2f + 0.001f * (float) (step++ % 100);
        live.context->sceneEdited();
    }
    // The save it holds back is not part of the drag.
    live.context->unsaved = false;
}
BENCHMARK (BM_LiveContextSceneEdited)->Unit (benchmark::kMicrosecond)->UseRealTime();

void BM_LiveContextTimerTick (benchmark::State& state)
{
    Live live;
    live.context->unsaved = false;
    for (auto _ : state)
        live.context->timerCallback();
}
BENCHMARK (BM_LiveContextTimerTick)->Unit (benchmark::kMicrosecond)->UseRealTime();

void BM_SceneSettingsCopy (benchmark::State& state)
{
    const auto scene = stageScene();
    for (auto _ : state)
    {
        auto copy = scene;
        benchmark::DoNotOptimize (copy);
    }
}
BENCHMARK (BM_SceneSettingsCopy)->Unit (benchmark::kMicrosecond)->UseRealTime();
} // namespace

//==============================================================================
// Thumbnails of 30 photos of 4000 x 3000 (JPEG) asked at once, as a grid of the user's files asks
// for them: the longest stretch the message thread spends in one step (a thumbnailFor call or one
// posted message) until all have arrived, and the time per photo; beside ImageMagick's
// "convert -thumbnail x216" of the same files, one after another, in the same run:
// taskset -c 2,3 build/bench/mirel_camera_bench --benchmark_filter=ThumbnailsOfPhotos
namespace
{
constexpr int photoCount = 30;

const juce::StringArray& photos()
{
    static const juce::StringArray paths = [] {
        juce::StringArray made;
        const auto folder = juce::File::createTempFile ("mirel-thumbs-bench");
        if (! folder.createDirectory().wasOk())
            return made;
        juce::Image image (juce::Image::RGB, 4000, 3000, false);
        {
            juce::Graphics g (image);
            g.setGradientFill (juce::ColourGradient (juce::Colours::darkorange, 0, 0, juce::Colours::teal, 4000, 3000, false));
            g.fillAll();
            juce::Random random (7);
            for (int i = 0; i < 4000; ++i)
            {
                g.setColour (juce::Colour (random.nextInt()).withAlpha (0.6f));
                g.fillEllipse ((float) random.nextInt (4000), (float) random.nextInt (3000), 30.0f + (float) random.nextInt (200),
                               30.0f + (float) random.nextInt (200));
            }
        }
        juce::MemoryOutputStream jpeg;
        juce::JPEGImageFormat format;
        format.setQuality (0.9f);
        if (! format.writeImageToStream (image, jpeg))
            return made;
        for (int i = 0; i < photoCount; ++i)
        {
            const auto file = folder.getChildFile ("photo-" + juce::String (i) + ".jpg");
            if (file.replaceWithData (jpeg.getData(), jpeg.getDataSize()))
                made.add (file.getFullPathName());
        }
        return made;
    }();
    return paths;
}

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

void BM_LiveContextThumbnailsOfPhotos (benchmark::State& state)
{
    if (photos().size() != photoCount)
    {
        state.SkipWithError ("could not make the photos");
        return;
    }
    Live live;
    live.context->unsaved = false;
    double longestStepMs = 0.0, totalMs = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        live.context->thumbnails.clear();
        state.ResumeTiming();
        const auto begin = nowMs();
        for (const auto& path : photos())
        {
            const auto start = nowMs();
            (void) live.context->thumbnailFor ("file:" + path);
            longestStepMs = std::max (longestStepMs, nowMs() - start);
        }
        while (live.context->thumbnails.size() < (size_t) photoCount)
        {
            const auto start = nowMs();
            if (juce::dispatchNextMessageOnSystemQueue (true))
                longestStepMs = std::max (longestStepMs, nowMs() - start);
            else
                juce::Thread::sleep (1);
        }
        totalMs += nowMs() - begin;
    }
    state.counters["longestStepMs"] = longestStepMs;
    state.counters["msPerPhoto"] = totalMs / ((double) state.iterations() * photoCount);
}
BENCHMARK (BM_LiveContextThumbnailsOfPhotos)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);

void BM_ImageMagickThumbnailsOfPhotos (benchmark::State& state)
{
    if (photos().size() != photoCount)
    {
        state.SkipWithError ("could not make the photos");
        return;
    }
    const auto out = juce::File::createTempFile ("mirel-thumb.jpg");
    const auto begin = nowMs();
    for (auto _ : state)
        for (const auto& path : photos())
        {
            juce::ChildProcess convert;
            if (! convert.start (juce::StringArray { "/usr/bin/convert", path, "-thumbnail", "x216", out.getFullPathName() })
                || ! convert.waitForProcessToFinish (60000) || convert.getExitCode() != 0)
            {
                state.SkipWithError ("convert failed");
                return;
            }
        }
    state.counters["msPerPhoto"] = (nowMs() - begin) / ((double) state.iterations() * photoCount);
    out.deleteFile();
}
BENCHMARK (BM_ImageMagickThumbnailsOfPhotos)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);
} // namespace
