/*
 * Paints two backgrounds, a sunlit sea with a beach and a mountain pass, straight into the
 * graphics context. Each picture follows from the area and the time alone: the random generators
 * start from fixed seeds in every call, so shapes stay put from frame to frame and only the terms
 * with t move. Layers go on from back to front, and later fills cover the ends of earlier ones, so
 * the order of the blocks matters.
 */
#include "video/VideoScenes.h"

#include "video/SceneDrawing.h"

#include <cmath>

void drawSeaScene (juce::Graphics& g, juce::Rectangle<float> area, double t)
{
    const float X = area.getX(), Y = area.getY(), W = area.getWidth(), H = area.getHeight();
    const float B = area.getBottom(), m = std::min (W, H);
    // The horizon lies at 47 % of the height and the sand begins at 80 %.
    const float hz = Y + 0.47f * H, S = Y + 0.8f * H, time = (float) t;

    fillVerticalGradient (g, sceneBand (area, Y, hz), { { 0, 0xff1d8fd6 }, { 0.6f, 0xff8fd0f2 }, { 1, 0xfff6e7c1 } });
    const float sx = X + 0.7f * W, sy = Y + 0.24f * H;
    drawGlow (g, { sx, sy }, 0.45f * m, 0xfffff7d6, 0.75f);
    g.setColour (juce::Colour (0xfffffdf2));
    g.fillEllipse (sx - 0.045f * m, sy - 0.045f * m, 0.09f * m, 0.09f * m);
    drawCloud (g, { X + 0.25f * W, Y + 0.33f * H }, 0.45f * W, 0xffffffff, 0.55f, 4);

    // The water runs on to 85 % of the height, below the start of the sand, so the sand painted
    // later covers its lower end and leaves no gap.
    fillVerticalGradient (g, sceneBand (area, hz, Y + 0.85f * H), { { 0, 0xff4aa6c4 }, { 0.12f, 0xff1b7fa6 }, { 1, 0xff0d5f86 } });

    juce::Random random (8);
    for (int i = 0; i < 160; ++i)
    {
        const float n = random.nextFloat();
        // Depth runs from 1.3 to 41.3, and squaring n crowds the glints towards the near end.
        // Dividing by z turns depth into height: z = 2 lies halfway between the horizon and the
        // bottom edge.
        const float z = n * n * 40 + 1.3f;
        const float y = hz + (B - hz) / z;
        // A skipped glint has used one random number, a drawn one five. Drawing the other four
        // before this test would move all later glints.
        if (y > S)
            continue;
        const float sp = random.nextFloat(), of = random.nextFloat(), wd = random.nextFloat(), tw = random.nextFloat();
        // The sideways spread shrinks with depth, which gathers the glints into a path that
        // narrows towards the horizon under the sun.
        const float x = sx + (sp * 1.4f + 0.6f) * (of - 0.5f) * 0.5f * W / z;
        const float w = (B - hz) / z * (wd * 0.4f + 0.2f);
        g.setColour (colourWithAlpha (0xfffffbe8, (std::sin ((tw * 3 + 2) * time + (float) i) * 0.5f + 0.5f) * 0.75f));
        g.fillRect (x - w / 2, y, w, std::max (0.12f * w, 1.0f));
    }

    const double a = 0.9 * t;
    for (int D = 0; D <= 8; ++D)
    {
        const auto z = (float) (std::fmod (2.5 * D + 22.5 - a, 22.5) + 1);
        const float e = (B - hz) / z, y = hz + e;
        if (y > S - 2)
            continue;
        // Swells fade in with nearness: invisible at z = 22 or beyond, half strength at 18, full
        // from 14 down.
        g.setColour (colourWithAlpha (0xffe0f7ff, 0.18f * juce::jlimit (0.0f, 1.0f, (22 - z) * 0.125f)));
        juce::Path wave;
        wave.startNewSubPath (X, y);
        for (int k = 0; k <= 24; ++k)
        {
            const float s = (float) k * W / 24;
            if (s > W)
                break;
            wave.lineTo (X + s, y + std::sin (9 * s / W + (float) D) * 0.05f * e);
        }
        g.strokePath (wave, juce::PathStrokeType (std::max (0.03f * e, 1.0f)));
    }

    fillVerticalGradient (g, sceneBand (area, S - 0.005f * H, B), { { 0, 0xffb59165 }, { 0.25f, 0xffe9c995 }, { 1, 0xfff3dcb0 } });

    // The edge of the water moves 1.2 % of the height up and down. With the 0.8 % ripple below,
    // its highest point just reaches the flat top of the surf at 2 %, so the outline doesn't fold
    // over itself; change the three together.
    const auto M = (float) (S + std::sin (0.9 * t) * 0.012 * H);
    juce::Path surf;
    surf.startNewSubPath (X, M);
    for (int k = 0;; ++k)
    {
        const float s = (float) k * W / 32;
        if (s > W + 1)
            break;
        surf.lineTo (X + s, M + std::sin (7 * s / W + 0.6f * time) * 0.008f * H);
    }
    surf.lineTo (X + W, S - 0.02f * H);
    surf.lineTo (X, S - 0.02f * H);
    surf.closeSubPath();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a8fb5), X, S - 0.02f * H, juce::Colour (0xfff8fdff), X, M, false));
    g.fillPath (surf);

    // Laid over the finished water, this flat glow softens the seam between sky and sea.
    drawOvalGlow (g, { X - 0.2f * W, hz - 0.012f * H, 1.4f * W, 0.024f * H }, 0xfffff3d6, 0.45f);
}

void drawMountainPassScene (juce::Graphics& g, juce::Rectangle<float> area, double t)
{
    const float X = area.getX(), Y = area.getY(), W = area.getWidth(), H = area.getHeight();
    const float B = area.getBottom(), m = std::min (W, H);

    fillVerticalGradient (g, area, { { 0, 0xff3b82d8 }, { 0.45f, 0xffa7cdf2 }, { 0.7f, 0xffe6f1fb }, { 1, 0xffe6f1fb } });
    drawGlow (g, { X + 0.25f * W, Y + 0.15f * H }, 0.45f * m, 0xffffffff, 0.6f);
    // The cloud's centre drifts from 20 % left of the area to 20 % right of it in 140 seconds,
    // then starts over. At t = 0, p is 0.6, which puts it at 40 % of the width.
    const auto p = (float) std::fmod (std::fmod (0.01 * t, 1.4) + 0.6, 1.4);
    drawCloud (g, { X + (p - 0.2f) * W, Y + 0.12f * H }, 0.45f * W, 0xffffffff, 0.8f, 6);

    const int seeds[] = { 70, 83, 96, 109, 122 };
    // Ridges go from far to near, with bases from 50 % to 102 % of the height. Each strip of mist
    // is drawn before the next ridge, which then covers its lower part.
    for (int k = 0; k < 5; ++k)
    {
        const float f = 0.25f * (float) k;
        const float base = Y + (0.13f * (float) k + 0.5f) * H;
        // The base colour darkens with nearness and is then mixed with pale haze, 35 % on the
        // farthest ridge and none on the nearest.
        g.setColour (juce::Colour (0xff8aa3bf)
                         .interpolatedWith (juce::Colour (0xff1b2a3a), juce::jlimit (0.0f, 1.0f, f))
                         .interpolatedWith (juce::Colour (0xffc3d6ea), (1 - f) * 0.35f));
        g.fillPath (makeRidgePath (area, base, (0.2f - 0.025f * (float) k) * H, seeds[k], 0.52f));
        drawOvalGlow (g, { X - 0.3f * W + std::sin ((float) k + 0.05f * (float) t) * 0.05f * W, base - 0.02f * H, 1.6f * W, 0.07f * H },
                      0xffffffff, (1 - 0.6f * f) * 0.35f);
    }

    g.setColour (juce::Colour (0xff0d1a22));
    juce::Random random (91);
    for (int i = 0; i < 9; ++i)
    {
        // Five pines stand at the left, from 2 % to 26 % of the width, and four at the right, from
        // 3 % to 24 % in from the edge, so the middle stays open.
        const float x = i < 5 ? X + (0.06f * (float) i + 0.02f) * W : X + W - ((float) (i - 5) * 0.07f + 0.03f) * W;
        const float ground = B + 0.01f * H;
        const float h = (random.nextFloat() * 0.08f + 0.14f) * H, o = 0.32f * h;
        juce::Path pine;
        for (int j = 0; j < 4; ++j)
        {
            // Tiers are 0.25 h apart but 0.32 h tall, so each reaches 0.07 h into the one above
            // and no gap shows. Their half widths shrink from 0.5 to 0.2 of o.
            const float yj = ground - (0.25f * (float) j + 0.25f) * h, half = (1 - 0.2f * (float) j) * 0.5f * o;
            pine.addTriangle (x, yj - o, x - half, yj, x + half, yj);
        }
        pine.addRectangle (x - 0.05f * o, ground - 0.25f * h, 0.1f * o, 0.25f * h);
        g.fillPath (pine);
    }
}
