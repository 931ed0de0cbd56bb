/*
 * Turns a scene id into a drawn background and supplies the blur for pictures. drawBackgroundScene
 * looks the id up through sceneOf, clips to the area, calls the matching scene function and lays
 * drawSceneVignette over it. The time t is handed on as a plain number and nothing here is kept
 * between calls. softBlurImage stands apart from the scenes: it takes its radius from
 * softBlurRadius and runs boxPasses over the rows, then the columns.
 */
#include "video/VideoScenes.h"

#include "video/SceneDrawing.h"

#include <cmath>
#include <cstring>
#include <vector>

// The result points into backgroundScenePresets itself, so the caller must not free it.
const BackgroundScenePreset* findVideoSceneStyle (const juce::String& id)
{
    if (id.isEmpty())
        return nullptr;
    const auto* utf8 = id.toRawUTF8();
    for (const auto& row : backgroundScenePresets)
        if (std::strcmp (row.id, utf8) == 0)
            return &row;
    return nullptr;
}

namespace
{
void drawFallbackScene (juce::Graphics& g, juce::Rectangle<float> area)
{
    fillVerticalGradient (g, area, { { 0, 0xff111827 }, { 1, 0xff030712 } });
}

// sceneOf casts an index of ids straight to this enum, so both lists must keep the same order:
// "sea" is at index 9 and Scene::sea has the value 9. fallback has no string and stays last.
enum class Scene
{
    nightDrive, sunsetDrive, riceField, riverBoat, fireflies, fireworks, fallingPetals, starrySky, moonVillage, sea,
    sunsetHills, mountainPass, cityNight, cityRain, rainWindow, lotusPond, violetGlow, fallback
};

Scene sceneOf (const juce::String& id)
{
    static const char* const ids[] = { "night-drive",  "sunset-drive", "rice-field", "river-boat",    "fireflies",  "fireworks",
                                       "falling-petals", "starry-sky", "moon-village", "sea",         "sunset-hills", "mountain-pass",
                                       "city-night",   "city-rain",    "rain-window", "lotus-pond",    "violet-glow" };
    const auto* utf8 = id.toRawUTF8();
    for (size_t i = 0; i < std::size (ids); ++i)
        if (std::strcmp (ids[i], utf8) == 0)
            return (Scene) i;
    return Scene::fallback;
}
} // namespace

void drawBackgroundScene (const juce::String& id, juce::Graphics& g, juce::Rectangle<float> area, double t)
{
    // Paired with restoreState at the end: the cases leave with break, not return, so the clip and
    // resampling quality set here do not leak to the caller.
    g.saveState();
    g.reduceClipRegion (area.getSmallestIntegerContainer());
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    switch (sceneOf (id))
    {
        case Scene::nightDrive: drawDriveScene (g, area, t, true); break;
        case Scene::sunsetDrive: drawDriveScene (g, area, t, false); break;
        case Scene::riceField: drawRiceFieldScene (g, area, t); break;
        case Scene::riverBoat: drawRiverBoatScene (g, area, t); break;
        case Scene::fireflies: drawFirefliesScene (g, area, t); break;
        case Scene::fireworks: drawFireworksScene (g, area, t); break;
        case Scene::fallingPetals: drawFallingPetalsScene (g, area, t); break;
        case Scene::starrySky: drawStarrySkyScene (g, area, t); break;
        case Scene::moonVillage: drawMoonVillageScene (g, area, t); break;
        case Scene::sea: drawSeaScene (g, area, t); break;
        case Scene::sunsetHills: drawSunsetHillsScene (g, area, t); break;
        case Scene::mountainPass: drawMountainPassScene (g, area, t); break;
        case Scene::cityNight: drawCityScene (g, area, t, false); break;
        case Scene::cityRain: drawCityScene (g, area, t, true); break;
        case Scene::rainWindow: drawRainWindowScene (g, area, t); break;
        case Scene::lotusPond: drawLotusPondScene (g, area, t); break;
        case Scene::violetGlow: drawVioletGlowScene (g, area, t); break;
        case Scene::fallback: drawFallbackScene (g, area); break;
    }
    drawSceneVignette (g, area, 0.35f);
    g.restoreState();
}

void drawSceneVignette (juce::Graphics& g, juce::Rectangle<float> area, float strength)
{
    const auto edge = colourWithAlpha (0xff000000, strength);
    if (edge.getAlpha() == 0)
        return; // a clear gradient changes nothing
    const auto c = area.getCentre();
    // The gradient's radius is the half diagonal, so its end falls on the corners. For 1920 x 1080
    // it is about 1101 and the clear part ends near 606: the middle of the top edge (540) stays
    // clear, the middle of a side (960) gets about 0.71 of strength.
    const float R = std::hypot (area.getWidth(), area.getHeight()) / 2;
    juce::ColourGradient gradient (juce::Colours::black.withAlpha ((juce::uint8) 0), c, edge, { c.x + R, c.y }, true);
    gradient.addColour (0.55, juce::Colours::black.withAlpha ((juce::uint8) 0));
    g.setGradientFill (gradient);
    g.fillRect (area);
}

namespace
{
// Three box passes over the n pixels of `channels` ints each in a (b is scratch of the same size);
// the result ends in a.
void boxPasses (std::vector<int>& a, std::vector<int>& b, int n, int channels, int r)
{
    const int window = 2 * r + 1;
    // Reads past either end repeat the edge pixel, which keeps the borders from darkening; n must
    // be at least 1.
    const auto clampIndex = [n] (int i) { return std::clamp (i, 0, n - 1); };
    for (int pass = 0; pass < 3; ++pass)
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto in = [&] (int i) { return a[(size_t) (clampIndex (i) * channels + ch)]; };
            int sum = 0;
            for (int i = -r; i <= r; ++i)
                sum += in (i);
            // A running sum makes the cost of a step independent of r: it adds the pixel entering
            // the window and drops the one leaving it. With r = 1, 0 0 9 0 0 becomes 0 3 3 3 0.
            // The division rounds down, so a result never exceeds the largest input and still fits
            // a byte.
            for (int x = 0; x < n; ++x)
            {
                b[(size_t) (x * channels + ch)] = sum / window;
                sum += in (x + r + 1) - in (x - r);
            }
        }
        std::swap (a, b);
    }
}
} // namespace

int softBlurRadius (float amount)
{
    // amount 10 gives 5.8, so 6; 0.5 gives 0.29, which rounds to 0 and is raised to 1.
    return std::max (1, (int) std::round (0.58f * amount));
}

void softBlurImage (juce::Image& image, float amount)
{
    if (amount < 0.5f || ! image.isValid())
        return;
    const int r = softBlurRadius (amount);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const int channels = data.pixelStride;
    const int longest = std::max (data.width, data.height);
    // Sized for the longer side, so the same two buffers serve rows and columns.
    std::vector<int> a ((size_t) longest * (size_t) channels), b (a.size());

    for (int y = 0; y < data.height; ++y)
    {
        const auto* row = data.getLinePointer (y);
        for (int i = 0; i < data.width * channels; ++i)
            a[(size_t) i] = row[i];
        boxPasses (a, b, data.width, channels, r);
        auto* out = data.getLinePointer (y);
        for (int i = 0; i < data.width * channels; ++i)
            out[i] = (juce::uint8) a[(size_t) i];
    }
    // The columns read what the row loop has written, so the two blurs add up. A column is
    // gathered into consecutive pixels because boxPasses expects that layout.
    for (int x = 0; x < data.width; ++x)
    {
        for (int y = 0; y < data.height; ++y)
            for (int ch = 0; ch < channels; ++ch)
                a[(size_t) (y * channels + ch)] = data.getPixelPointer (x, y)[ch];
        boxPasses (a, b, data.height, channels, r);
        for (int y = 0; y < data.height; ++y)
            for (int ch = 0; ch < channels; ++ch)
                data.getPixelPointer (x, y)[ch] = (juce::uint8) a[(size_t) (y * channels + ch)];
    }
}
