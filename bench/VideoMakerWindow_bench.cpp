// The video maker window's work on the message thread: opening (its 17 scene stills), the layout
// that runs on every wheel notch, and preparing the preview: the first time (its scene still made)
// beside again after a text change (the still kept), which every typed letter costs.

#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "video/ui/VideoMakerWindow.h"

#include <benchmark/benchmark.h>

namespace
{
struct MakerBench
{
    juce::ScopedJuceInitialiser_GUI gui;
    ModernLookAndFeel lf;
    juce::TemporaryFile folderName;
    juce::File take;
    std::unique_ptr<LarimonAudioProcessor> processor;

    MakerBench()
    {
        installDefaultLookAndFeel (&lf);
        take = folderName.getFile();
        take.createDirectory();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
    }
    ~MakerBench()
    {
        processor.reset();
        take.deleteRecursively();
        removeInstalledLookAndFeel (&lf);
    }
    std::unique_ptr<VideoMakerWindow> window()
    {
        return std::make_unique<VideoMakerWindow> (*processor, lf, take, TakeEdit(), false);
    }
};

void BM_VideoMakerOpen (benchmark::State& state)
{
    MakerBench b;
    for (auto _ : state)
        benchmark::DoNotOptimize (b.window());
}

void BM_VideoMakerResized (benchmark::State& state)
{
    MakerBench b;
    auto w = b.window();
    int scroll = 0;
    for (auto _ : state)
    {
        w->settingsScroll = (scroll = (scroll + 7) % 140);
        w->resized();
        benchmark::DoNotOptimize (w->hitRegions.data());
    }
}

// A still scene. 0: another scene each time (its still is made); 1: another title (the still is kept).
void BM_VideoMakerPreparePreview (benchmark::State& state)
{
    MakerBench b;
    auto w = b.window();
    const bool typing = state.range (0) == 1;
    w->project.animate = false; // a still scene, made by prepare
    int n = 0;
    for (auto _ : state)
    {
        if (typing)
            w->project.title = "Title " + juce::String (++n);
        else
            w->project.scene = (++n % 2) ? "night-drive" : "sunset-hills";
        w->preparePreview();
        benchmark::DoNotOptimize (w->previewImage.getWidth());
    }
}
} // namespace

BENCHMARK (BM_VideoMakerOpen)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_VideoMakerResized)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_VideoMakerPreparePreview)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
