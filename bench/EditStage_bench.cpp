// The Edit screen's preview stage painting in a 1280 x 720 Edit screen (a portrait preview of the
// stage's height), with the composed picture read at 1 x and, for the record, at 2 x its height,
// beside drawing the same ready 1 x picture 1:1 (the floor), in the same run on one core:
// taskset -c 2 build/bench/mirel_camera_bench --benchmark_filter='EditStage'

#include "LiveBenchRig.h"
#include "ui/live/EditViewParts.h"

#include <benchmark/benchmark.h>

#include <map>

namespace
{
juce::Image scenePicture (int height)
{
    juce::Image image (juce::Image::RGB, juce::jmax (1, height * 9 / 16), juce::jmax (1, height), true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2b5876), 0, 0, juce::Colour (0xff4e4376), 0,
                                             (float) height, false));
    g.fillAll();
    g.setColour (juce::Colour (0xffe0b89a));
    g.fillEllipse (image.getBounds().toFloat().reduced ((float) image.getWidth() * 0.3f));
    return image;
}

struct EditScreen : mirelbench::LiveBenchRig
{
    EditScreen() : LiveBenchRig ("/tmp/mirel-edit-stage-bench-XXXXXX", false)
    {
        context->activeSceneRef().landscape = 0;
        view = std::make_unique<mrlive::EditView> (*context);
        view->setSize (1280, 720);
        auto& stage = view->parts().stage;
        stage.previewPicture = [this] (int size) {
            auto& image = pictures[size];
            if (! image.isValid())
                image = scenePicture (size);
            return image;
        };
        stage.cameraPicture = [] (int) { return juce::Image(); };
    }
    ~EditScreen() { view.reset(); }

    std::map<int, juce::Image> pictures;
    std::unique_ptr<mrlive::EditView> view;
};

void BM_EditStagePaint (benchmark::State& state)
{
    EditScreen screen;
    auto& stage = screen.view->parts().stage;
    const float density = (float) state.range (0);
    juce::Image target (juce::Image::ARGB, stage.getWidth(), stage.getHeight(), true, juce::SoftwareImageType());
    if (density > 1.0f)
    {
        // As the stage asks at 2 x, drawn into the 1 x target.
        const auto picture = stage.previewPicture;
        stage.previewPicture = [picture, density] (int size) { return picture (juce::roundToInt (size * density)); };
    }
    for (auto _ : state)
    {
        juce::Graphics g (target);
        stage.paint (g);
    }
    state.SetLabel ((juce::String (stage.getWidth()) + " x " + juce::String (stage.getHeight()) + " stage, preview "
                     + stage.previewRect().toString())
                        .toStdString());
}
BENCHMARK (BM_EditStagePaint)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_EditStageFloor (benchmark::State& state)
{
    EditScreen screen;
    auto& stage = screen.view->parts().stage;
    const auto p = stage.previewRect();
    const auto picture = scenePicture (juce::roundToInt (p.getHeight()));
    juce::Image target (juce::Image::ARGB, stage.getWidth(), stage.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (target);
        g.drawImageAt (picture, juce::roundToInt (p.getX()), juce::roundToInt (p.getY()));
    }
}
BENCHMARK (BM_EditStageFloor)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
