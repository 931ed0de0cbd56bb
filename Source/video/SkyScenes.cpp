/*
 * Draws three night backgrounds: a starry sky with a shooting star, fireworks above a city and
 * water, and drifting violet glows with rays of light. Nothing is kept between frames: motion is
 * worked out from t, and random values come from generators seeded with constants or with the
 * number of the current time slot. A frame can therefore be drawn on its own, in any order. Layers
 * go from back to front. The first two scenes size most details by the shorter side, the third by
 * the longer one.
 */
#include "video/VideoScenes.h"

#include "video/SceneDrawing.h"

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

void fillCircle (juce::Graphics& g, juce::Point<float> c, float r) { g.fillEllipse (c.x - r, c.y - r, 2 * r, 2 * r); }
} // namespace

void drawStarrySkyScene (juce::Graphics& g, juce::Rectangle<float> area, double t)
{
    const float X = area.getX(), Y = area.getY(), W = area.getWidth(), H = area.getHeight();
    const float B = area.getBottom(), m = std::min (W, H);
    const auto c = area.getCentre();

    fillVerticalGradient (g, area, { { 0, 0xff02030a }, { 0.6f, 0xff0a1230 }, { 1, 0xff1a1f45 } });

    // The band of haze and dust is laid out level and turned about the centre by 0.6 radians. The
    // state is restored before the stars, which must not turn with it.
    g.saveState();
    g.addTransform (juce::AffineTransform::rotation (-0.6f, c.x, c.y));
    // 1.2 times the diagonal carries the band past the corners at any angle.
    const float L = std::hypot (W, H) * 1.2f;
    // The two offsets combine to a step of 0.01 m per strip, so the seven strips overlap almost
    // fully and their faint alphas add up to a bright core.
    for (int i = 0; i < 7; ++i)
        drawOvalGlow (g, { c.x - L / 2, c.y - (0.03f * (float) i + 0.12f) * m + 0.04f * m * (float) i, L, 0.18f * m },
                      i % 2 == 1 ? 0xffe9c6ff : 0xff9fb4ff, 0.08f);
    juce::Random dust (61);
    for (int i = 0; i < 700; ++i)
    {
        const float a = dust.nextFloat(), b = dust.nextFloat(), cc = dust.nextFloat(), d = dust.nextFloat(), e = dust.nextFloat(),
                    f = dust.nextFloat();
        // The sum of three random numbers clusters around 1.5, so the dust is densest along the
        // axis and thins out to at most 0.27 m on either side.
        const float x = c.x + (a - 0.5f) * L, y = c.y + (b + cc + d - 1.5f) * 0.18f * m;
        const float r = (e + 0.5f) * 0.0016f * m;
        g.setColour (colourWithAlpha (0xfff1f5ff, f * 0.5f + 0.3f));
        g.fillEllipse (x - r, y - r, 2 * r, 2 * r);
    }
    g.restoreState();

    drawStarField (g, area, 220, 71, t, 0.006f * m);

    // Time is cut into slots of 4.5 seconds, and the star crosses during the first 0.9. At t =
    // 9.45, k is 2 and progress 0.5; at t = 10, progress is 1.11 and nothing is drawn.
    const auto k = (int) std::floor (t / 4.5);
    const auto progress = (float) (std::fmod (t, 4.5) / 0.9);
    if (progress < 1)
    {
        // Seeding with the slot number gives all frames of one flight the same start and, in
        // general, the next flight another.
        juce::Random random (31 * k + 5);
        const float sx = random.nextFloat(), sy = random.nextFloat();
        const float len = 0.35f * m;
        // The head moves left and down at a slope of 0.5625 (0.675 / 1.2), and the tail offset has
        // the same slope (0.225 / 0.4). Change both together, or the streak no longer points along
        // its path.
        const juce::Point<float> head (X + (sx * 0.6f + 0.3f) * W - 1.2f * len * progress, Y + (sy * 0.25f + 0.05f) * H + 0.675f * len * progress);
        const juce::Point<float> tail (head.x + 0.4f * len, head.y - 0.225f * len);
        // The brightness rises from 0 to full halfway through the flight and falls back, so the
        // star doesn't pop in or out.
        const float a = std::sin (pi * progress);
        g.setGradientFill (juce::ColourGradient (colourWithAlpha (0xffffffff, a), head, juce::Colour (0x00ffffffu), tail, false));
        juce::Path streak;
        streak.startNewSubPath (tail);
        streak.lineTo (head);
        g.strokePath (streak, juce::PathStrokeType (std::max (0.004f * m, 1.5f), juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        drawGlow (g, head, 0.02f * m, 0xffffffff, 0.8f * a);
    }

    // Hills, trunk and crown share this one colour and merge into a single silhouette in front of
    // the sky.
    g.setColour (juce::Colour (0xff020308));
    g.fillPath (makeHillsPath (area, B, 0.16f * H, 77, 2));
    const float x0 = X + 0.72f * W;
    g.drawLine (x0, B, x0 + 0.01f * m, B - 0.2f * H, 0.012f * m);
    juce::Random crown (3);
    for (int i = 0; i < 12; ++i)
    {
        const float rr = crown.nextFloat(), dy = crown.nextFloat(), dx = crown.nextFloat();
        const float r = (rr * 0.03f + 0.03f) * m;
        g.fillEllipse (x0 - 0.08f * m + dx * 0.16f * m - r, B - 0.22f * H - dy * 0.06f * H - r, 2 * r, 2 * r);
    }
}

void drawFireworksScene (juce::Graphics& g, juce::Rectangle<float> area, double t)
{
    const float X = area.getX(), Y = area.getY(), W = area.getWidth(), H = area.getHeight();
    const float B = area.getBottom(), m = std::min (W, H);
    const float hz = Y + 0.8f * H, time = (float) t;

    fillVerticalGradient (g, sceneBand (area, Y, hz), { { 0, 0xff050816 }, { 0.7f, 0xff141a3a }, { 1, 0xff2b1d48 } });

    const juce::uint32 palette[] = { 0xfffde68a, 0xfff472b6, 0xff7dd3fc, 0xff86efac, 0xfffb923c, 0xffc4b5fd };
    for (int burst = 0; burst < 5; ++burst)
    {
        // Five rockets share a 3.2 second cycle and start 0.64 seconds apart. ph is the position
        // in a rocket's cycle, from 0 up to 1.
        const double l = t + 3.2 * burst / 5;
        const auto ph = (float) (std::fmod (l, 3.2) / 3.2);
        const auto cycle = (juce::int64) std::floor (l / 3.2);
        // The seed depends on cycle and rocket, so place, colour and sparks hold still for a whole
        // cycle and change with the next.
        juce::Random random (cycle * 7919 + 104729 * burst + 17);
        const float x = X + (random.nextFloat() * 0.7f + 0.15f) * W;
        const float y = Y + (random.nextFloat() * 0.35f + 0.12f) * H;
        const auto c = juce::Colour (palette[random.nextInt (6)]);
        // The first 18 % of the cycle is the climb, which slows towards the top: at ph = 0.09, b
        // is 0.5 and the rocket has covered 75 % of the height.
        if (ph < 0.18f)
        {
            const float b = 1 - ph / 0.18f;
            const float ry = hz + (1 - b * b) * (y - hz);
            g.setColour (c.withAlpha ((juce::uint8) 0xe6));
            fillCircle (g, { x, ry }, 0.004f * m);
            g.setColour (c.withAlpha ((juce::uint8) 0x59));
            g.drawLine (x, ry, x, ry + 0.06f * m, std::max (0.002f * m, 1.0f));
            continue;
        }
        // b restarts at 0 for the explosion and runs to 1 over the rest of the cycle.
        const float b = (ph - 0.18f) / 0.82f;
        const float R = (random.nextFloat() * 0.14f + 0.2f) * m;
        // The ball opens fast and then slows down: halfway through it has 87.5 % of its radius,
        // while fade is down to about a third.
        const float r = (1 - std::pow (1 - b, 3.0f)) * R;
        const float fade = std::pow (1 - b, 1.6f);
        if (b < 0.12f)
            drawGlow (g, { x, y }, 0.9f * R, c.getARGB(), (1 - b / 0.12f) * 0.35f);
        // The fall grows with the square of b, as under gravity, up to 0.06 m.
        const float drop = 0.06f * m * b * b;
        // Moves a channel a third of the way to white: 0 becomes 85, and 255 stays.
        const auto lighter = [] (juce::uint8 v) { return (juce::uint8) (255 - (int) ((float) (255 - v) * 0.6666667f)); };
        const auto light = juce::Colour (lighter (c.getRed()), lighter (c.getGreen()), lighter (c.getBlue()));
        for (int n = 0; n < 70; ++n)
        {
            // Sparks sit about 0.09 radians apart with a jitter below 0.08, so they look irregular
            // without changing places. Each takes two random numbers whatever its state, which
            // keeps its angle and reach steady between frames.
            const float a = random.nextFloat() * 0.08f + 2 * pi * (float) n / 70;
            const float d = (random.nextFloat() * 0.25f + 0.75f) * r;
            const juce::Point<float> tip (x + std::cos (a) * d, y + std::sin (a) * d + drop);
            const juce::Point<float> tail (x + 0.82f * std::cos (a) * d, y + 0.82f * std::sin (a) * d + 0.8f * drop);
            g.setColour (colourWithAlpha (c.getARGB(), 0.55f * fade));
            g.drawLine (tail.x, tail.y, tip.x, tip.y, std::max (0.004f * m, 1.2f));
            if (n % 3 == 0)
                drawGlow (g, tip, 0.018f * m, c.getARGB(), 0.35f * fade);
            // The colour must be set after drawGlow, which leaves its gradient as the current
            // fill.
            g.setColour (colourWithAlpha (light.getARGB(), fade));
            fillCircle (g, tip, 0.006f * m);
        }
    }

    const auto skyline = juce::Colour (0xff070912);
    g.setColour (skyline);
    // One generator sets both buildings and lit windows. The number of window places affects the
    // draws for later buildings, so another aspect ratio gives another skyline.
    juce::Random buildings (43);
    for (float x = X - 0.02f * W; x < X + W;)
    {
        const float bw = (buildings.nextFloat() * 0.08f + 0.05f) * W;
        const float bh = (buildings.nextFloat() * 0.12f + 0.04f) * H;
        g.fillRect (x, hz - bh, bw - 0.003f * m, bh + 1);
        for (float y = hz - bh + 0.012f * m; y < hz - 0.01f * m; y += 0.022f * m)
            for (float cx = x + 0.008f * m; cx < x + bw - 0.016f * m; cx += 0.018f * m)
                if (buildings.nextFloat() < 0.35f)
                {
                    g.setColour (juce::Colour (0x99ffd27a));
                    g.fillRect (cx, y, 0.008f * m, 0.01f * m);
                    // Goes back to the dark colour, since the next building is filled with
                    // whatever is current.
                    g.setColour (skyline);
                }
        x += bw;
    }

    // Painted after the city, the water covers the one unit by which the buildings reach below the
    // horizon.
    fillVerticalGradient (g, sceneBand (area, hz, B), { { 0, 0xff1a1838 }, { 1, 0xff05060d } });
    for (int j = 0; j < 14; ++j)
    {
        // Each reflection swells between 0 and 40 % of the width; adding j shifts the phase from
        // row to row, so the rows don't pulse together.
        const float w = (std::sin ((float) j + 1.2f * time) * 0.2f + 0.2f) * W;
        drawOvalGlow (g, { X + W / 2 - w / 2, hz + ((float) j + 0.5f) * (B - hz) / 14, w, 0.006f * m }, 0xfff9a8d4, 0.12f);
    }
}

void drawVioletGlowScene (juce::Graphics& g, juce::Rectangle<float> area, double t)
{
    const float X = area.getX(), Y = area.getY(), W = area.getWidth(), H = area.getHeight();
    const float Lm = std::max (W, H), time = (float) t;

    g.setColour (juce::Colour (0xff150f33));
    g.fillRect (area);

    struct Glow
    {
        juce::uint32 colour;
        // Centres are fractions of width and height, the radius is a fraction of the longer side,
        // and speed is in radians per second.
        float fx, fy, radius, speed;
    };
    const Glow glows[] = { { 0xffa78bfa, 0.3f, 0.3f, 0.55f, 0.21f },
                           { 0xfff472b6, 0.72f, 0.45f, 0.5f, 0.17f },
                           { 0xff38bdf8, 0.4f, 0.78f, 0.55f, 0.13f },
                           { 0xff6d28d9, 0.8f, 0.15f, 0.45f, 0.11f } };
    for (int k = 0; k < 4; ++k)
    {
        const auto& glow = glows[k];
        // The 1.7 offset sets the glows apart in phase. Sideways and vertical motion run at
        // different rates, so each wanders on a loop rather than along a line, within 8 % of the
        // width and 6 % of the height.
        const float a = time * glow.speed + 1.7f * (float) k;
        drawGlow (g, { X + (std::sin (a) * 0.08f + glow.fx) * W, Y + (std::cos (1.3f * a) * 0.06f + glow.fy) * H }, glow.radius * Lm,
                  glow.colour, 0.55f);
    }

    for (int h = 0; h < 5; ++h)
    {
        // Rays are 0.12 radians apart and sway by 0.03 either way, so neighbours never swap
        // places.
        const float angle = std::sin (0.3f * time + (float) h) * 0.03f + 0.12f * (float) h + 0.35f;
        const float dx = std::cos (angle) * Lm, dy = std::sin (angle) * Lm;
        // The triangle ends at 1.4 times the longer side, but its gradient is clear from 1.0 on,
        // which hides the far edge. The tip lies 5 % above the area, so it isn't seen either.
        const juce::Point<float> far (X + 0.1f * W + 1.4f * dx, Y + 1.4f * dy);
        juce::Path ray;
        ray.addTriangle (X + 0.1f * W, Y - 0.05f * H, far.x - 0.04f * Lm, far.y, far.x + 0.04f * Lm, far.y);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x30ffffffu), X + 0.1f * W, Y, juce::Colour (0x00ffffffu),
                                                 X + 0.1f * W + dx, Y + dy, false));
        g.fillPath (ray);
    }
}
