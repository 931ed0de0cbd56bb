/*
 * Compares ThumbnailLayer pixel by pixel with JUCE's own AudioThumbnail::drawChannels. Each step
 * paints the same view twice, once directly and once through the layer, into two images with equal
 * background, transform, clip and colour. One layer lives through the whole table, so anything it
 * wrongly keeps from the step before shows up as a difference; the order of the steps is therefore
 * part of the test.
 */
#include "takes/editor/ui/PaintLayers.h"

#include "support/PitchViewRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
// The largest difference of a colour channel between the two pictures.
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    // Alpha is left out, and `b` is read with the size of `a`, so both pictures must be equally
    // large.
    int most = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            most = juce::jmax (most, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                               std::abs (p.getBlue() - q.getBlue()));
        }
    return most;
}
} // namespace

// Two channels of different pulses, read in blocks as a file would be.
struct StereoStrip
{
    explicit StereoStrip (double seconds, double rate)
    {
        const int n = (int) (seconds * rate);
        juce::AudioBuffer<float> pulses (2, n);
        for (int i = 0; i < n; ++i)
        {
            const double t = (double) i / rate;
            // The left channel pulses every 0.7 s and the right every 0.3 s with a lower peak, so
            // swapped or merged channels would look different.
            pulses.setSample (0, i, (float) (std::exp (-std::fmod (t, 0.7) * 6.0) * std::sin (i * 0.9) * 0.9));
            pulses.setSample (1, i, (float) (std::exp (-std::fmod (t, 0.3) * 12.0) * std::sin (i * 0.4) * 0.5));
        }
        thumbnail.reset (2, rate, n);
        for (int at = 0; at < n; at += 1000)
            thumbnail.addBlock (at, pulses, at, juce::jmin (1000, n - at));
    }

    juce::AudioFormatManager formats;
    // The thumbnail is built with references to the formats and the cache, so both have to be
    // declared before it.
    juce::AudioThumbnailCache cache { 1 };
    juce::AudioThumbnail thumbnail { 64, formats, cache };
};

// One layer drawn through a series of changes shows each time what the thumbnail draws itself,
// in the colour, the clip and the pixel scale of the moment, whether it fills the columns from the
// levels (a known rate, several levels to a column) or lets the thumbnail draw them.
TEST (ThumbnailLayer, DrawsWhatTheThumbnailDrawsAfterEveryChange)
{
    juce::ScopedJuceInitialiser_GUI gui;
    mireltest::BackingStrip first { 20.0 }, second { 12.0, 4000.0 };
    StereoStrip stereo { 15.0, 6000.0 };
    struct Step
    {
        juce::AudioThumbnail* thumbnail;
        double rate;
        juce::Rectangle<int> area;
        double start, end;
        float zoom;
        juce::Colour colour;
        juce::Rectangle<int> clip;
        float scale = 1.0f;
    };
    const juce::Rectangle<int> whole (0, 0, 400, 160);
    auto* a = &first.thumbnail;
    auto* b = &second.thumbnail;
    auto* c = &stereo.thumbnail;
    // Neighbouring steps mostly differ in one thing. The levels per column vary too: 20 s at 8000
    // Hz over 300 px is about 533 samples or 8.3 levels of 64, while 5 s at 4000 Hz over 350 px is
    // 57 samples, less than one level. A rate of 0 stands for an unknown one.
    const Step steps[] = {
        { a, 8000.0, { 10, 20, 300, 100 }, 0.0, 20.0, 1.0f, juce::Colours::cyan, whole },
        { a, 8000.0, { 10, 20, 300, 100 }, 0.0, 20.0, 1.0f, juce::Colours::orange, whole },
        { a, 8000.0, { 10, 20, 300, 100 }, 0.0, 20.0, 1.0f, juce::Colours::grey, { 50, 0, 80, 160 } },
        { a, 8000.0, { 10, 20, 300, 100 }, 4.0, 20.0, 1.0f, juce::Colours::cyan, whole },
        { a, 8000.0, { 10, 20, 300, 100 }, 4.0, 9.0, 1.0f, juce::Colours::cyan, whole },
        { a, 8000.0, { 10, 20, 300, 100 }, 4.0, 9.0, 0.3f, juce::Colours::cyan, whole },
        { a, 8000.0, { 30, 5, 350, 140 }, 4.0, 9.0, 0.3f, juce::Colours::cyan, whole },
        { a, 0.0, { 30, 5, 350, 140 }, 4.0, 9.0, 0.3f, juce::Colours::cyan, whole },
        { b, 4000.0, { 30, 5, 350, 140 }, 4.0, 9.0, 0.3f, juce::Colours::cyan, whole },
        { b, 4000.0, { 30, 5, 350, 140 }, -1.0, 14.0, 1.4f, juce::Colours::cyan, whole },
        { c, 6000.0, { 10, 12, 380, 131 }, 0.3, 15.0, 1.0f, juce::Colours::cyan, whole },
        { c, 6000.0, { 10, 12, 380, 131 }, 2.0, 11.0, 1.6f, juce::Colours::cyan, { 0, 30, 400, 70 } },
        { c, 6000.0, { 10, 12, 180, 71 }, 2.0, 11.0, 1.0f, juce::Colours::cyan, whole, 2.0f },
        { a, 8000.0, { 10, 12, 180, 71 }, 0.0, 20.0, 1.0f, juce::Colours::cyan, whole, 2.0f },
    };
    ThumbnailLayer layer;
    for (size_t i = 0; i < std::size (steps); ++i)
    {
        const auto& s = steps[i];
        juce::Image direct (juce::Image::ARGB, whole.getWidth(), whole.getHeight(), true, juce::SoftwareImageType());
        juce::Image layered = direct.createCopy();
        for (auto* image : { &direct, &layered })
        {
            juce::Graphics g (*image);
            g.fillAll (juce::Colours::black);
            // The scale is set before the clip, so the clip is given in the same unscaled
            // coordinates as the area.
            g.addTransform (juce::AffineTransform::scale (s.scale));
            g.reduceClipRegion (s.clip);
            g.setColour (s.colour.withAlpha (0.8f));
            if (image == &direct)
                s.thumbnail->drawChannels (g, s.area, s.start, s.end, s.zoom);
            else
                layer.draw (g, *s.thumbnail, s.area, s.start, s.end, s.zoom, s.rate, 64);
        }
        // A difference of 2 out of 255 is allowed for rounding in the blending.
        EXPECT_LE (largestDifference (direct, layered), 2) << "step " << i;
    }
}
