#pragma once

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>

// The helpers every drawn background scene of the music video is made of. Every position is a
// fraction of the area it is given, so a scene fills a thumbnail or a full frame alike. They keep
// no state: several threads may draw at once, each into its own image.

// A flat ground plane in perspective: the ground point at lateral offset s (in half-widths at depth
// 1) and depth z (1 at the bottom edge, growing towards the horizon).
struct RoadFrame
{
    float centreX = 0, horizonY = 0, bottomY = 0, halfWidth = 0;

    juce::Point<float> point (float s, float z) const
    {
        return { centreX + s * halfWidth / z, horizonY + (bottomY - horizonY) / z };
    }
};

struct GradientStop
{
    float position;
    juce::uint32 colour;
};

// The colour's red, green and blue with alpha a (0 at or below 0, 255 at or above 1).
juce::Colour colourWithAlpha (juce::uint32 argb, float a);

// The full-width rectangle of the area between the heights a and b (empty when b <= a).
juce::Rectangle<float> sceneBand (juce::Rectangle<float> area, float a, float b);

void fillVerticalGradient (juce::Graphics& g, juce::Rectangle<float> r, std::initializer_list<GradientStop> stops);
// A soft disc fading out at the radius: the colour's alpha times strength at the centre, 45 % of
// that at 35 % of the radius.
void drawGlow (juce::Graphics& g, juce::Point<float> c, float radius, juce::uint32 colour, float strength);
// drawGlow stretched to the ellipse inscribed in r. Fills r's rectangle, not the ellipse: outside
// the ellipse the gradient is clear already, and JUCE fills a wide flat ellipse slowly.
void drawOvalGlow (juce::Graphics& g, juce::Rectangle<float> r, juce::uint32 colour, float strength);
// A closed jagged ridge whose highest point touches baseY - amplitude and lowest baseY.
juce::Path makeRidgePath (juce::Rectangle<float> area, float baseY, float amplitude, int seed, float roughness);
// Closed rolling hills with the given number of crests.
juce::Path makeHillsPath (juce::Rectangle<float> area, float baseY, float amplitude, int seed, int peaks);
void drawStarField (juce::Graphics& g, juce::Rectangle<float> r, int count, int seed, double t, float size);
void drawCloud (juce::Graphics& g, juce::Point<float> c, float width, juce::uint32 colour, float strength, int seed);
// Fills the ground between offsets s1..s2 and depths z1..z2 with the current colour.
void fillGroundStrip (juce::Graphics& g, const RoadFrame& f, float s1, float s2, float z1, float z2);
