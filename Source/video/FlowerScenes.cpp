/*
 * Paints falling petals under blossoming branches and a pond with lotus flowers. Shapes are mostly
 * built around the origin or a given centre and then turned and moved into place, with angles
 * measured clockwise from straight up for petals, pads and veins. Fixed seeds hold the layout
 * still from frame to frame, and t drives the sway, the falling petals and the ripples. A flower
 * is layered from stem to outer petals, inner petals and centre by drawLotusFlower, which relies
 * on drawLotusPetal for each petal.
 */
#include "video/VideoScenes.h"

#include "video/SceneDrawing.h"

#include <cmath>

namespace
{
constexpr float tolerance = 0.6f;
constexpr float pi = juce::MathConstants<float>::pi;
} // namespace

// Draws one petal with its base at c and its tip length away; angle 0 points up and a quarter turn
// of pi / 2 points right. The rotation below applies to the path, so the gradient's far end is
// worked out separately to land on the same tip.
void drawLotusPetal (juce::Graphics& g, juce::Point<float> c, float angle, float length, bool inner)
{
    const float L = length;
    juce::Path petal;
    petal.startNewSubPath (0, 0);
    petal.cubicTo (0.38f * L, -0.25f * L, 0.25f * L, -0.9f * L, 0, -L);
    petal.cubicTo (-0.25f * L, -0.9f * L, -0.38f * L, -0.25f * L, 0, 0);
    g.setGradientFill (juce::ColourGradient (juce::Colour (inner ? 0xfffbe4ef : 0xfff7c4da), c,
                                             juce::Colour (inner ? 0xffe8559a : 0xffc93f80),
                                             { c.x + std::sin (angle) * L, c.y - std::cos (angle) * L }, false));
    g.fillPath (petal, juce::AffineTransform::rotation (angle).translated (c));
}

// The outer petals fan out to 0.9 * spread radians on either side and the inner ones to 0.55 *
// spread, so a smaller spread gives a more closed flower. The stem comes first so that the petals
// cover its upper end.
void drawLotusFlower (juce::Graphics& g, juce::Point<float> c, float s, float spread)
{
    g.setColour (juce::Colour (0xff2f5a1a));
    g.drawLine (c.x, c.y + 0.2f * s, c.x + 0.05f * s, c.y + 1.6f * s, std::max (0.06f * s, 1.5f));
    for (int i = 0; i < 7; ++i)
        drawLotusPetal (g, c, (0.3f * (float) i - 0.9f) * spread, 0.95f * s, false);
    for (int j = 0; j < 5; ++j)
        drawLotusPetal (g, c, (0.275f * (float) j - 0.55f) * spread, 0.8f * s, true);
    g.setColour (juce::Colour (0xfff6c945));
    g.fillEllipse (c.x - 0.13f * s, c.y - 0.32f * s, 0.26f * s, 0.14f * s);
}

void drawFallingPetalsScene (juce::Graphics& g, juce::Rectangle<float> area, double t)
{
    const float X = area.getX(), Y = area.getY(), W = area.getWidth(), H = area.getHeight();
    const float m = std::min (W, H);
    const float time = (float) t;

    fillVerticalGradient (g, area, { { 0, 0xff8ec5e8 }, { 0.5f, 0xffe9c4d6 }, { 1, 0xfff3b6c9 } });
    drawGlow (g, { X + 0.75f * W, Y + 0.25f * H }, 0.7f * m, 0xfffff3e0, 0.5f);
    juce::Random bokeh (5);
    for (int i = 0; i < 18; ++i)
    {
        const float r = bokeh.nextFloat(), x = bokeh.nextFloat(), y = bokeh.nextFloat();
        drawGlow (g, { X + x * W, Y + (y * 0.8f + 0.2f) * H }, (r * 0.12f + 0.08f) * m, i % 3 == 0 ? 0xffffffff : 0xfff9a8d4, 0.35f);
    }

    g.saveState();
    // The branches sway by 0.01 radians around the top left corner. The saved state confines this
    // to them; the falling petals are drawn after the restore.
    g.addTransform (juce::AffineTransform::rotation (std::sin (0.6f * time) * 0.01f, X, Y));
    juce::Path main, twig, right;
    // The main and right branches begin 5 % outside the area, which keeps their cut ends out of
    // sight while they sway.
    main.startNewSubPath (X - 0.05f * W, Y + 0.02f * H);
    main.cubicTo (X + 0.25f * W, Y + 0.06f * H, X + 0.45f * W, Y + 0.02f * H, X + 0.75f * W, Y + 0.12f * H);
    twig.startNewSubPath (X + 0.3f * W, Y + 0.05f * H);
    twig.quadraticTo (X + 0.38f * W, Y + 0.14f * H, X + 0.5f * W, Y + 0.2f * H);
    right.startNewSubPath (X + 1.05f * W, Y + 0.3f * H);
    right.cubicTo (X + 0.8f * W, Y + 0.27f * H, X + 0.7f * W, Y + 0.33f * H, X + 0.55f * W, Y + 0.29f * H);
    g.setColour (juce::Colour (0xff4a2c2a));
    const auto round = [] (float thickness) {
        return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    };
    g.strokePath (main, round (0.016f * m));
    g.strokePath (twig, round (0.008f * m));
    g.strokePath (right, round (0.013f * m));

    const auto blossom = [&] (juce::Point<float> c, float R) {
        g.setColour (juce::Colour (0xfff9a8d4));
        for (int n = 0; n < 5; ++n)
        {
            // Five circles, 72 degrees apart, sit 0.45 R from the centre and reach out to 0.77 R.
            const float a = 0.4f * pi * (float) n;
            g.fillEllipse (c.x + 0.45f * R * std::cos (a) - 0.32f * R, c.y + 0.45f * R * std::sin (a) - 0.32f * R, 0.64f * R, 0.64f * R);
        }
        g.setColour (juce::Colour (0xffdb2777));
        g.fillEllipse (c.x - 0.14f * R, c.y - 0.14f * R, 0.28f * R, 0.28f * R);
    };
    // Finds a point by its share of the length along the curve, which spreads blossoms evenly even
    // where the curve bends.
    const auto along = [] (const juce::Path& p, float fraction) {
        return p.getPointAlongPath (fraction * p.getLength (juce::AffineTransform(), tolerance), juce::AffineTransform(), tolerance);
    };
    // This generator serves both loops, with four numbers a blossom, so a change to the first loop
    // also moves the blossoms of the second. The draws stand in separate statements because C++
    // does not fix the order of function arguments.
    juce::Random random (9);
    for (int i = 0; i < 12; ++i)
    {
        const auto p = along (right, random.nextFloat() * 0.9f + 0.1f);
        const float R = (random.nextFloat() * 0.025f + 0.035f) * m;
        const float cx = p.x + (random.nextFloat() - 0.5f) * 0.03f * m;
        const float cy = p.y + (random.nextFloat() - 0.4f) * 0.03f * m;
        blossom ({ cx, cy }, R);
    }
    for (int i = 0; i < 22; ++i)
    {
        const float q = random.nextFloat();
        // Every third blossom goes on the twig, 8 of the 22. Those on the main branch skip its
        // first 15 %, near the edge it enters from.
        const auto p = i % 3 == 0 ? along (twig, q) : along (main, q * 0.85f + 0.15f);
        const float R = (random.nextFloat() * 0.025f + 0.035f) * m;
        const float cx = p.x + (random.nextFloat() - 0.5f) * 0.03f * m;
        const float cy = p.y + (random.nextFloat() - 0.3f) * 0.03f * m;
        blossom ({ cx, cy }, R);
    }
    g.restoreState();

    juce::Random petals (13);
    for (int k = 0; k < 80; ++k)
    {
        const float fs = petals.nextFloat(), sz = petals.nextFloat(), px = petals.nextFloat();
        const float sw = petals.nextFloat(), fp = petals.nextFloat(), sp = petals.nextFloat();
        // v wraps at 1.1, which puts y between 5 % above the area and 5 % below it. A petal is at
        // most 4 % of m long, so it is hidden when it jumps back to the top.
        const auto v = (float) std::fmod (((double) fs * 0.05 + 0.04) * t + fp, 1.1);
        const float y = Y + (v - 0.05f) * H;
        const float x = X + (float) std::fmod (std::sin (0.9 * t + 6.28 * sw) * 0.04 * W + px * W + 0.006 * W * t, (double) W);
        const float a = (sp + 1) * time + 6.28f * sw;
        // c squashes the petal as if it were tumbling. Seen edge-on, c = 0, it keeps a height of
        // 0.1 s instead of vanishing; facing the viewer it has 0.74 s.
        const float s = (sz * 0.022f + 0.018f) * m, c = std::abs (std::cos (a));
        g.setColour (juce::Colour (k % 4 == 0 ? 0xe6fbcfe8 : 0xe6f472b6));
        juce::Path petal;
        petal.addEllipse (-0.5f * s, -0.32f * s * c - 0.05f * s, s, 0.64f * s * c + 0.1f * s);
        g.fillPath (petal, juce::AffineTransform::rotation (0.6f * a).translated (x, y));
    }
}

void drawLotusPondScene (juce::Graphics& g, juce::Rectangle<float> area, double t)
{
    const float X = area.getX(), Y = area.getY(), W = area.getWidth(), H = area.getHeight();
    const float m = std::min (W, H);

    fillVerticalGradient (g, area, { { 0, 0xff1d4d47 }, { 0.5f, 0xff123a37 }, { 1, 0xff0a2422 } });
    drawGlow (g, { X + 0.2f * W, Y + 0.1f * H }, 0.8f * m, 0xfffff3c4, 0.25f);

    for (int i = 0; i < 4; ++i)
    {
        // Each ripple has its own seed, so it keeps spreading from the same spot in every cycle.
        juce::Random random (1 + 13 * i);
        const float x = random.nextFloat(), y = random.nextFloat();
        const float cx = X + (x * 0.7f + 0.15f) * W, cy = Y + (y * 0.7f + 0.2f) * H;
        // The four ripples run a quarter of a cycle apart, each lasting about 2.9 seconds. The
        // alpha falls to zero as f nears 1, which hides the restart at radius zero.
        const auto f = (float) std::fmod (0.25 * i + 0.35 * t, 1.0);
        const float r = 0.25f * m * f;
        g.setColour (colourWithAlpha (0xffd5f5ec, (1 - f) * 0.35f));
        g.drawEllipse (cx - r, cy - 0.45f * r, 2 * r, 0.9f * r, std::max (0.002f * m, 1.0f));
    }

    juce::Random pads (3);
    for (int i = 0; i < 14; ++i)
    {
        const float a = pads.nextFloat(), b = pads.nextFloat(), c = pads.nextFloat();
        // a sets both the size and, below, the height in the picture, so lower pads look nearer: a
        // = 0 gives 7 % of m at 12 % down, and a close to 1 gives 17 % at 97 % down.
        const float rx = (a * 0.1f + 0.07f) * m, ry = 0.48f * rx;
        const float cx = X + (b * 1.1f - 0.05f) * W, cy = Y + (a * 0.85f + 0.12f) * H;
        const float ang = c * 2 * pi;
        juce::Path pad;
        // Leaves out 0.3 radians centred on ang, the notch of the pad.
        pad.addPieSegment (cx - rx, cy - ry, 2 * rx, 2 * ry, ang + 0.15f, ang + 2 * pi - 0.15f, 0.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff7aa83a), cx - 0.4f * rx, cy - 0.6f * ry, juce::Colour (0xff2f5a1a),
                                                 cx + rx, cy + ry, true));
        g.fillPath (pad);
        g.setColour (juce::Colour (0x59a8cf6a));
        for (int j = 0; j < 9; ++j)
        {
            // Nine veins run from 0.4 past the notch's middle round to 0.4 before it, so none
            // crosses the gap, which ends at 0.15.
            const float v = ang + 0.4f + (float) j * (2 * pi - 0.8f) / 8;
            g.drawLine (cx, cy, cx + std::sin (v) * 0.9f * rx, cy - std::cos (v) * 0.9f * ry, std::max (0.0012f * m, 0.8f));
        }
    }

    drawLotusFlower (g, { X + 0.32f * W, Y + 0.48f * H }, 0.16f * m, 1.0f);
    drawLotusFlower (g, { X + 0.7f * W, Y + 0.64f * H }, 0.13f * m, 0.8f);
    // The highest flower is also the smallest and most closed, which makes it look farther away;
    // its outer petals lean 0.9 * 0.55, about 0.5 radians, at most.
    drawLotusFlower (g, { X + 0.55f * W, Y + 0.3f * H }, 0.08f * m, 0.55f);
}
