/*
 * Paints one frame of a sunset: the sky gradient, the sun with two glows, five rows of hills and
 * five birds. Later shapes cover earlier ones, so the hills hide the lower sun and the birds fly
 * in front of everything. Sizes and places are fractions of the area, and the motion follows from
 * t alone, so a frame can be drawn on its own, in any order, without state from the frame before.
 */
#include "video/VideoScenes.h"

#include "video/SceneDrawing.h"

#include <cmath>

void drawSunsetHillsScene (juce::Graphics& g, juce::Rectangle<float> area, double t)
{
    const float X = area.getX(), Y = area.getY(), W = area.getWidth(), H = area.getHeight();
    const float B = area.getBottom(), m = std::min (W, H);
    const float time = (float) t;

    fillVerticalGradient (g, area, { { 0, 0xff1c1747 }, { 0.3f, 0xff6b2766 }, { 0.5f, 0xffd4513f }, { 0.6f, 0xffffb35c }, { 1, 0xffffb35c } });

    const float hz = Y + 0.6f * H;
    const juce::Point<float> sun (X + W / 2, hz - 0.01f * H);
    drawGlow (g, sun, 0.7f * m, 0xffff9a4a, 0.5f);
    drawGlow (g, sun, 0.25f * m, 0xffffe7a3, 0.85f);
    g.setColour (juce::Colour (0xfffff3c4));
    g.fillEllipse (sun.x - 0.12f * m, sun.y - 0.12f * m, 0.24f * m, 0.24f * m);

    for (int k = 0; k < 5; ++k)
    {
        const float u = 0.25f * (float) k;
        // The square crowds the rows near the horizon: they start 2 % of the way from the horizon
        // to the bottom for k = 0, 24.5 % for k = 2 and 92 % for k = 4.
        const float base = hz + (0.9f * u * u + 0.02f) * (B - hz);
        const auto colour = juce::Colour (0xffb5536b)
                                .interpolatedWith (juce::Colour (0xffe07a6a), 0.4f)
                                .interpolatedWith (juce::Colour (0xff220a24), juce::jlimit (0.0f, 1.0f, 0.75f * u + 0.25f));
        g.setColour (colour);
        g.fillPath (makeHillsPath (area, base, (0.05f * u + 0.06f) * H, 61 + 7 * k, k / 2 + 2));
        // The haze lies on the foot of a row before the next row is painted over it, and fades
        // with u; the nearest row gets none.
        if (k < 4)
            drawOvalGlow (g, { X - 0.25f * W + std::sin (0.07f * time + (float) k) * 0.06f * W, base - 0.01f * H, 1.5f * W, 0.05f * H },
                          0xffffb38a, (1 - u) * 0.18f);
    }

    g.setColour (juce::Colour (0xcc2a0f2b));
    // The fixed seed gives each bird the same four numbers in every frame; another seed, or a
    // changed order of the draws, moves all the birds.
    juce::Random random (2);
    for (int j = 0; j < 5; ++j)
    {
        const float sp = random.nextFloat(), ph = random.nextFloat(), hy = random.nextFloat(), sz = random.nextFloat();
        // Worked out in double so that a large t keeps its fraction. The wrap at 1.4 puts bx
        // between -0.2 W and 1.2 W, so a bird jumps back to the left while it is out of sight.
        const auto p = (float) std::fmod (((double) sp * 0.006 + 0.012) * t + ((double) ph * 0.5 + 0.2), 1.4);
        const float bx = X + (p - 0.2f) * W;
        const float L = (sz * 0.012f + 0.018f) * m;
        const float by = Y + (hy * 0.15f + 0.22f) * H + std::sin ((float) j + 0.8f * time) * 0.006f * H;
        const float f = 0.55f * std::sin ((float) (j + 5) * time);
        const float tipY = by - (0.5f * f + 0.3f) * L, controlY = by - (f + 0.55f) * L;
        juce::Path bird;
        bird.startNewSubPath (bx - L, tipY);
        bird.quadraticTo (bx - L / 2, controlY, bx, by);
        bird.quadraticTo (bx + L / 2, controlY, bx + L, tipY);
        g.strokePath (bird, juce::PathStrokeType (std::max (0.12f * L, 1.0f), juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}
