// The video maker window's work on the message thread: opening (its 17 scene stills), the layout
// that runs on every wheel notch, and preparing the preview: the first time (its scene still made)
// beside again after a text change (the still kept), which every typed letter costs. Then a tick
// of the playing preview at the initial size (one frame drawn and the preview, timeline and status
// areas repainted) for a scene and a slideshow, beside drawing the ready preview image alone; and a
// letter typed in the title with a ten-picture slideshow, to the repainted preview.

#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "video/ui/VideoMakerWindow.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>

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

    // A window at the initial size with a 60-second take read (level frames, loudness), on a
    // scene or on a slideshow of n pictures; pictures read are counted in reads.
    std::unique_ptr<VideoMakerWindow> playingWindow (int pictures, std::atomic<int>& reads)
    {
        auto w = window();
        w->pool.shutdown (30000);
        auto a = std::make_shared<VideoMakerWindow::Analysis>();
        a->duration = 60.0;
        a->frames.resize (1800);
        for (size_t i = 0; i < a->frames.size(); ++i)
            for (size_t k = 0; k < a->frames[i].bands.size(); ++k)
                a->frames[i].bands[k] = 0.5f + 0.4f * (float) std::sin ((double) (i + k) * 0.2);
        a->loudness.assign (600, -18.0f);
        w->analysis = a;
        w->analysing = false;
        w->project.range = VideoProject::Range::thirtySeconds;
        w->project.rangeStart = 10.0;
        w->project.title = "Night drive";
        w->project.performer = "Minh Anh";
        if (pictures > 0)
        {
            juce::StringArray files;
            for (int i = 0; i < pictures; ++i)
            {
                const auto file = take.getChildFile ("p" + juce::String (i) + ".png");
                if (! file.existsAsFile())
                {
                    juce::Image picture (juce::Image::RGB, 1280, 720, true);
                    juce::Graphics g (picture);
                    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF000000u | (juce::uint32) (i * 0x151515)), 0.0f, 0.0f,
                                                             juce::Colours::orange, 1280.0f, 720.0f, false));
                    g.fillAll();
                    juce::FileOutputStream out (file);
                    juce::PNGImageFormat().writeImageToStream (picture, out);
                }
                files.add (file.getFullPathName());
            }
            w->project.files = files;
            w->project.background = VideoProject::Background::slideshow;
        }
        w->previewRenderer.readPictureFile = [&reads] (const juce::File& f) {
            ++reads;
            return mirel::platform::readPicture (f);
        };
        w->setSize (1240, 880);
        w->previewDirty = true;
        w->playing = true;
        return w;
    }
};

// The window painted as its peer would for those areas: one pass clipped to them.
void paintAreas (VideoMakerWindow& w, juce::Image& canvas, std::initializer_list<juce::Rectangle<int>> areas)
{
    juce::Graphics g (canvas);
    juce::RectangleList<int> clip;
    for (const auto& r : areas)
        clip.add (r);
    g.reduceClipRegion (clip);
    w.paint (g);
}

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
// One tick of the playing preview. 0: a scene; 1: a slideshow of three pictures.
void BM_VideoMakerPreviewTick (benchmark::State& state)
{
    MakerBench b;
    std::atomic<int> reads { 0 };
    auto w = b.playingWindow (state.range (0) == 1 ? 3 : 0, reads);
    juce::Image canvas (juce::Image::ARGB, w->getWidth(), w->getHeight(), true);
    paintAreas (*w, canvas, { w->getLocalBounds() });
    double t = 0.0;
    for (auto _ : state)
    {
        t = std::fmod (t + 1.0 / 30.0, 29.0);
        w->playPosition = t;
        paintAreas (*w, canvas, { w->previewArea, w->timelineArea, w->statusArea });
    }
    state.counters["frame_w"] = w->previewImage.getWidth();
    state.counters["frame_h"] = w->previewImage.getHeight();
}

// The floor: the ready preview image drawn stretched into its frame, clipped round.
void BM_VideoMakerPreviewImageOnly (benchmark::State& state)
{
    MakerBench b;
    std::atomic<int> reads { 0 };
    auto w = b.playingWindow (0, reads);
    juce::Image canvas (juce::Image::ARGB, w->getWidth(), w->getHeight(), true);
    paintAreas (*w, canvas, { w->getLocalBounds() });
    const auto frame = w->previewBounds().toFloat();
    juce::Path rounded;
    rounded.addRoundedRectangle (frame, 8.0f);
    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        g.reduceClipRegion (rounded);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (w->previewImage, frame, juce::RectanglePlacement::stretchToFit);
    }
}

// A letter typed in the title with a ten-picture slideshow, to the repainted preview.
void BM_VideoMakerTitleKeystroke (benchmark::State& state)
{
    MakerBench b;
    std::atomic<int> reads { 0 };
    auto w = b.playingWindow (10, reads);
    w->playing = false;
    juce::Image canvas (juce::Image::ARGB, w->getWidth(), w->getHeight(), true);
    paintAreas (*w, canvas, { w->getLocalBounds() });
    const int readsBefore = reads.load();
    int n = 0;
    for (auto _ : state)
    {
        w->titleEditor.setText ("Night drive " + juce::String (++n % 1000), juce::sendNotification);
        paintAreas (*w, canvas, { w->previewArea });
    }
    state.counters["pictures_read"] = reads.load() - readsBefore;
}
} // namespace

BENCHMARK (BM_VideoMakerPreviewTick)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_VideoMakerPreviewImageOnly)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_VideoMakerTitleKeystroke)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_VideoMakerOpen)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_VideoMakerResized)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_VideoMakerPreparePreview)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
