// The music video's drawn scenes, whole frames at the four video sizes, beside the fallback scene
// (one gradient and the vignette) at the same size; and the oval glow filled as its rectangle
// against the same glow filled as the ellipse, timed and compared pixel by pixel.

#include "video/SceneDrawing.h"
#include "video/VideoScenes.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
const char* const scenes[] = { "",           "night-drive", "sunset-drive", "river-boat",     "fireflies",  "moon-village",
                               "rice-field", "sea",         "sunset-hills", "falling-petals", "lotus-pond", "fireworks",
                               "starry-sky", "rain-window", "city-rain",    "city-night",     "mountain-pass", "violet-glow" };
const std::pair<int, int> sizes[] = { { 720, 1280 }, { 1280, 720 }, { 1080, 1920 }, { 1920, 1080 } };

void BM_Scene (benchmark::State& state)
{
    const auto* id = scenes[state.range (0)];
    const auto [w, h] = sizes[state.range (1)];
    juce::Image frame (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
    double t = 0;
    for (auto _ : state)
    {
        juce::Graphics g (frame);
        drawBackgroundScene (id, g, { 0, 0, (float) w, (float) h }, t);
        t += 1.0 / 30.0;
        benchmark::ClobberMemory();
    }
    state.SetLabel (juce::String (*id != 0 ? id : "fallback").toStdString() + " " + std::to_string (w) + "x" + std::to_string (h));
}
BENCHMARK (BM_Scene)->ArgsProduct ({ benchmark::CreateDenseRange (0, (int) std::size (scenes) - 1, 1), { 0, 1, 2, 3 } })
    ->Unit (benchmark::kMillisecond);

// A mist band of "sunset-hills" at 1280 x 720: the glow's ellipse under the flattening transform.
void ellipseOvalGlow (juce::Graphics& g, juce::Rectangle<float> r, juce::uint32 colour, float strength)
{
    const auto c = r.getCentre();
    g.saveState();
    g.addTransform (juce::AffineTransform::scale (1.0f, r.getHeight() / std::max (r.getWidth(), 1.0f), c.x, c.y));
    drawGlow (g, c, r.getWidth() / 2, colour, strength);
    g.restoreState();
}

const juce::Rectangle<float> mistBand { -320, 420, 1920, 36 };

juce::Image mistDrawn (bool asRectangle)
{
    juce::Image image (juce::Image::ARGB, 1280, 720, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    if (asRectangle)
        drawOvalGlow (g, mistBand, 0xffffb38a, 0.18f);
    else
        ellipseOvalGlow (g, mistBand, 0xffffb38a, 0.18f);
    return image;
}

void BM_OvalGlow (benchmark::State& state)
{
    const bool asRectangle = state.range (0) == 1;
    juce::Image image (juce::Image::ARGB, 1280, 720, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (image);
        if (asRectangle)
            drawOvalGlow (g, mistBand, 0xffffb38a, 0.18f);
        else
            ellipseOvalGlow (g, mistBand, 0xffffb38a, 0.18f);
        benchmark::ClobberMemory();
    }
    // The largest difference of a channel between the two ways.
    const auto a = mistDrawn (true), b = mistDrawn (false);
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    int largest = 0;
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x)
            for (int c = 0; c < 4; ++c)
                largest = std::max (largest, std::abs ((int) da.getPixelPointer (x, y)[c] - (int) db.getPixelPointer (x, y)[c]));
    state.counters["largest_difference"] = largest;
    state.SetLabel (asRectangle ? "rectangle" : "ellipse");
}
BENCHMARK (BM_OvalGlow)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
} // namespace
