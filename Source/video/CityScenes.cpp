/*
 * Paints two night city pictures, a skyline with moving lights and a rainy window, working
 * everything out from the time t on each call. No state is kept between frames: the generators are
 * built with fixed seeds and read from the start again, so an item keeps its random traits while
 * formulas in t move it. The number and order of nextFloat calls is therefore part of the picture.
 * Both scenes paint their backdrop first, and the skyline lays a paler drawBuildingRow behind a
 * darker one.
 */
#include "video/VideoScenes.h"

#include "video/SceneDrawing.h"

#include <cmath>

// Fills the width with buildings standing on hz, starting 2 % left of the area so that its edge
// cuts through the first one. Heights are fractions of the area's height, while widthScale resizes
// buildings and windows together; at 1 a building takes 7 to 18 % of the width. It must be above
// zero, because the loop advances by bw alone.
void drawBuildingRow (juce::Graphics& g, juce::Rectangle<float> area, float hz, double t, int seed, float minHeight, float maxHeight,
                      juce::uint32 colour, float windowAlpha, float widthScale)
{
    const float X = area.getX(), W = area.getWidth(), H = area.getHeight(), m = std::min (W, H);
    const float time = (float) t;
    const float wh = 0.016f * m * widthScale, ww = 0.012f * m * widthScale;
    juce::Random random (seed);
    for (float x = X - 0.02f * W; x < X + W;)
    {
        const float wd = random.nextFloat(), ht = random.nextFloat(), an = random.nextFloat();
        const float bw = (wd * 0.11f + 0.07f) * W * widthScale;
        const float bh = (ht * (maxHeight - minHeight) + minHeight) * H;
        const float top = hz - bh;
        g.setColour (juce::Colour (colour));
        g.fillRect (x, top, bw - 0.004f * m, bh + 1);
        if (an < 0.3f)
        {
            const float ax = x + 0.45f * bw;
            g.fillRect (ax, top - 0.03f * H, std::max (0.003f * m, 1.0f), 0.03f * H);
            drawGlow (g, { ax, top - 0.03f * H }, 0.012f * m, 0xffff4d4d, std::sin (2 * time + x) * 0.5f + 0.5f);
        }
        for (float y = top + wh; y < hz - 1.5f * wh; y += 1.9f * wh)
            for (float cx = x + 0.8f * ww; cx < x + bw - 1.6f * ww; cx += 1.8f * ww)
            {
                // A dark window uses up one random number and a lit one four. The same generator
                // sizes the next building, so changing this chance or the window count reshapes
                // the rest of the row.
                if (random.nextFloat() >= 0.42f)
                    continue;
                const float tint = random.nextFloat(), fl = random.nextFloat(), br = random.nextFloat();
                // About 4 % of the lit windows flicker, between 0.2 and 1.0 of their brightness;
                // cx in the phase keeps them out of step.
                const float flicker = fl < 0.04f ? std::sin (3 * time + cx) * 0.4f + 0.6f : 1.0f;
                g.setColour (colourWithAlpha (tint < 0.7f ? 0xffffd27a : 0xffbfe3ff, (br * 0.45f + 0.55f) * windowAlpha * flicker));
                g.fillRect (cx, y, ww, wh);
            }
        x += bw;
    }
}

void drawCityScene (juce::Graphics& g, juce::Rectangle<float> area, double t, bool rain)
{
    const float X = area.getX(), Y = area.getY(), W = area.getWidth(), H = area.getHeight();
    const float B = area.getBottom(), m = std::min (W, H);
    const float hz = Y + 0.78f * H;

    fillVerticalGradient (g, sceneBand (area, Y, hz), { { 0, 0xff070b1f }, { 0.55f, 0xff26205a }, { 1, 0xff6a2f62 } });
    if (! rain)
        drawStarField (g, sceneBand (area, Y, Y + 0.3f * H), 60, 12, t, 0.005f * m);
    drawOvalGlow (g, { X - 0.2f * W, hz - 0.25f * H, 1.4f * W, 0.35f * H }, 0xffff8a5c, 0.35f);
    drawBuildingRow (g, area, hz, t, 41, 0.25f, 0.5f, 0xff2a2350, 0.45f, 0.8f);
    drawBuildingRow (g, area, hz, t, 43, 0.15f, 0.38f, 0xff120f26, 0.85f, 1.0f);
    fillVerticalGradient (g, sceneBand (area, hz, B), { { 0, 0xff1a1530 }, { 1, 0xff07060f } });

    const juce::uint32 lightColours[] = { 0xffff9f5a, 0xffffd27a, 0xff8ab8ff };
    juce::Random lights (77);
    for (int i = 0; i < 26; ++i)
    {
        const float sp = lights.nextFloat(), ph = lights.nextFloat(), sz = lights.nextFloat(), yy = lights.nextFloat();
        const double direction = i % 2 == 0 ? t : -t;
        const auto p = (float) std::fmod ((double) ph + 1 + ((double) sp * 0.05 + 0.02) * direction, 1.0);
        const float x = X + (p * 1.2f - 0.1f) * W;
        const float r = (sz * 0.07f + 0.03f) * m;
        const float y = hz + (yy * 0.8f + 0.15f) * (B - hz);
        const auto colour = lightColours[i % 3];
        drawGlow (g, { x, y }, r, colour, 0.55f);
        if (rain)
            drawOvalGlow (g, { x - 0.25f * r, hz, 0.5f * r, 0.9f * (B - hz) }, colour, 0.25f);
    }

    if (rain)
    {
        juce::Random drops (5);
        for (int i = 0; i < 260; ++i)
        {
            const float sp = drops.nextFloat(), ln = drops.nextFloat(), xx = drops.nextFloat(), ph = drops.nextFloat(), al = drops.nextFloat();
            const float L = (ln * 0.03f + 0.025f) * H;
            // The offset wraps at L + H, not H, so a drop starts wholly above the area and ends
            // wholly below it, which hides the jump. With H = 1000 and L = 40, o runs from 0 to
            // 1040 and y from Y - 40 to Y + 1000. The sum stays in double because it grows with t.
            const auto o = (float) std::fmod ((double) ph * H + ((double) sp * 0.6 + 0.9) * H * t, (double) (L + H));
            const float x = X + xx * W, y = Y + o - L;
            g.setColour (colourWithAlpha (0xffdbe7ff, al * 0.25f + 0.22f));
            g.drawLine (x, y, x - 0.12f * L, y + L, std::max (0.0016f * m, 0.8f));
        }
    }
}

void drawRainWindowScene (juce::Graphics& g, juce::Rectangle<float> area, double t)
{
    const float X = area.getX(), Y = area.getY(), W = area.getWidth(), H = area.getHeight();
    const float m = std::min (W, H), time = (float) t;

    fillVerticalGradient (g, area, { { 0, 0xff0d1424 }, { 0.6f, 0xff1c2538 }, { 1, 0xff0a0f1a } });

    const juce::uint32 palette[] = { 0xffffb35c, 0xffff6b6b, 0xff7fb2ff, 0xffffe08a, 0xffc29bff };
    juce::Random bokeh (21);
    for (int i = 0; i < 34; ++i)
    {
        const float x = bokeh.nextFloat(), y = bokeh.nextFloat(), r = bokeh.nextFloat();
        drawGlow (g, { X + x * W, Y + (y * 0.6f + 0.25f) * H }, (r * 0.1f + 0.05f) * m, palette[i % 5],
                  (std::sin ((float) i + 0.7f * time) * 0.15f + 0.85f) * 0.45f);
    }

    juce::Random glass (33);
    for (int i = 0; i < 90; ++i)
    {
        const float x = glass.nextFloat(), y = glass.nextFloat(), r = glass.nextFloat();
        const float cx = X + x * W;
        float cy = Y + y * H;
        // Drops 0, 9, 18 and so on slide down at 5 % of the height a second, a full pass in 20
        // seconds; the other 80 stay where they are.
        if (i % 9 == 0)
            cy = Y + (float) std::fmod (0.05 * H * t + (double) (cy - Y), (double) H);
        const float R = (r * 0.012f + 0.004f) * m;
        g.setColour (juce::Colour (0x1fcfe0ff));
        g.fillEllipse (cx - R, cy - R, 2 * R, 2.2f * R);
        g.setColour (juce::Colour (0x47050811));
        g.drawEllipse (cx - R, cy - 0.9f * R, 2 * R, 2.1f * R, std::max (0.18f * R, 0.8f));
        g.setColour (juce::Colour (0xb2f1f6ff));
        g.fillEllipse (cx - 0.45f * R, cy - 0.6f * R, 0.5f * R, 0.38f * R);
    }

    juce::Random outside (5);
    for (int i = 0; i < 200; ++i)
    {
        const float sp = outside.nextFloat(), ln = outside.nextFloat(), xx = outside.nextFloat(), ph = outside.nextFloat(), al = outside.nextFloat();
        const float L = (ln * 0.04f + 0.03f) * H;
        // The same wrap at L + H as the rain in drawCityScene. Seed and draw order match too, so
        // these streaks fall in the same columns as the first 200 there.
        const auto o = (float) std::fmod (((double) sp * 0.6 + 1.2) * H * t + (double) ph * H, (double) (L + H));
        const float x = X + xx * W, y = Y + o - L;
        g.setColour (colourWithAlpha (0xffe2e8f0, al * 0.2f + 0.15f));
        g.drawLine (x, y, x - 0.1f * L, y + L, std::max (0.0015f * m, 0.8f));
    }
}
