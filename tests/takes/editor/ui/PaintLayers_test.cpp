#include "takes/editor/ui/PaintLayers.h"

#include "support/PitchViewRig.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// The largest difference of a colour channel between the two pictures.
int largestDifference (const juce::Image& a, const juce::Image& b)
{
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

// One layer drawn through a series of changes shows each time what the thumbnail draws itself,
// in the colour and the clip of the moment.
TEST (ThumbnailLayer, DrawsWhatTheThumbnailDrawsAfterEveryChange)
{
    juce::ScopedJuceInitialiser_GUI gui;
    mireltest::BackingStrip first { 20.0 }, second { 12.0, 4000.0 };
    struct Step
    {
        juce::AudioThumbnail* thumbnail;
        juce::Rectangle<int> area;
        double start, end;
        float zoom;
        juce::Colour colour;
        juce::Rectangle<int> clip;
    };
    const juce::Rectangle<int> whole (0, 0, 400, 160);
    const Step steps[] = {
        { &first.thumbnail, { 10, 20, 300, 100 }, 0.0, 20.0, 1.0f, juce::Colours::cyan, whole },
        { &first.thumbnail, { 10, 20, 300, 100 }, 0.0, 20.0, 1.0f, juce::Colours::orange, whole },
        { &first.thumbnail, { 10, 20, 300, 100 }, 0.0, 20.0, 1.0f, juce::Colours::grey, { 50, 0, 80, 160 } },
        { &first.thumbnail, { 10, 20, 300, 100 }, 4.0, 20.0, 1.0f, juce::Colours::cyan, whole },
        { &first.thumbnail, { 10, 20, 300, 100 }, 4.0, 9.0, 1.0f, juce::Colours::cyan, whole },
        { &first.thumbnail, { 10, 20, 300, 100 }, 4.0, 9.0, 0.3f, juce::Colours::cyan, whole },
        { &first.thumbnail, { 30, 5, 350, 140 }, 4.0, 9.0, 0.3f, juce::Colours::cyan, whole },
        { &second.thumbnail, { 30, 5, 350, 140 }, 4.0, 9.0, 0.3f, juce::Colours::cyan, whole },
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
            g.reduceClipRegion (s.clip);
            g.setColour (s.colour.withAlpha (0.8f));
            if (image == &direct)
                s.thumbnail->drawChannels (g, s.area, s.start, s.end, s.zoom);
            else
                layer.draw (g, *s.thumbnail, s.area, s.start, s.end, s.zoom);
        }
        EXPECT_LE (largestDifference (direct, layered), 2) << "step " << i;
    }
}
