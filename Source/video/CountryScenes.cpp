/*
 * Paints four country pictures: a rice field by day, moonlit water behind leafy stems, a boat at
 * sunset and fireflies at night. They go from backdrop to foreground, so the order of the fills
 * decides what hides what, and a ground band often trims the feet of what stands on the horizon.
 * Objects are placed from fixed seeds and moved by t alone, with nothing stored between calls. The
 * Graphics object is the one shared state: fillCircle and drawTreeLine paint in whatever colour
 * was set last, while drawPalm sets its own.
 */
#include "video/VideoScenes.h"

#include "video/SceneDrawing.h"

#include <cmath>
#include <vector>

namespace
{
// How closely, in pixels, a curve is flattened before it is measured. getLength and
// getPointAlongPath must be given the same value, or distances along a stem would not match its
// measured length.
constexpr float tolerance = 0.6f;

// A convex polygon cut to the vertical band left..right (Sutherland-Hodgman on its two edges).
std::vector<juce::Point<float>> cutToColumns (std::vector<juce::Point<float>> polygon, float left, float right)
{
    // The first pass drops what lies left of the band, and the second works on that result and
    // drops what lies right of it. An empty polygon stays empty.
    for (const auto side : { -1.0f, 1.0f })
    {
        const float edge = side < 0 ? left : right;
        const auto inside = [&] (juce::Point<float> p) { return side < 0 ? p.x >= edge : p.x <= edge; };
        std::vector<juce::Point<float>> out;
        for (size_t i = 0; i < polygon.size(); ++i)
        {
            const auto a = polygon[i], b = polygon[(i + 1) % polygon.size()];
            if (inside (a))
                out.push_back (a);
            // The crossing is added when exactly one end is inside, so a.x and b.x differ and the
            // division is defined. For a = (0, 0), b = (10, 20) and edge = 4 the new point is (4,
            // 8).
            if (inside (a) != inside (b))
                out.push_back ({ edge, a.y + (b.y - a.y) * (edge - a.x) / (b.x - a.x) });
        }
        polygon = std::move (out);
    }
    return polygon;
}

void fillCircle (juce::Graphics& g, juce::Point<float> c, float r) { g.fillEllipse (c.x - r, c.y - r, 2 * r, 2 * r); }

// A row of round tree tops along the horizon, from 2 % left of the area to past its right edge.
void drawTreeLine (juce::Graphics& g, juce::Rectangle<float> area, float hz, int seed, float sizeScale, float sizeBase,
                   float lift, float height, float step)
{
    const float W = area.getWidth(), m = std::min (W, area.getHeight());
    juce::Random random (seed);
    // Each crown moves x on by step times its own radius, so a step below 2 makes neighbours
    // overlap into a closed line. sizeBase has to be above zero to keep the loop moving.
    for (float x = area.getX() - 0.02f * W; x < area.getX() + W + 0.02f * W;)
    {
        const float r = (random.nextFloat() * sizeScale + sizeBase) * m;
        const float up = random.nextFloat() + lift;
        // The crown ends (height - up) * r below hz. With lift 1 and height 2.2 that is 0.2 to 1.2
        // radii, so no crown floats above the horizon; the ground painted afterwards covers the
        // part below.
        g.fillEllipse (x - r, hz - up * r, 2 * r, height * r);
        x += step * r;
    }
}
} // namespace

void drawRiceFieldScene (juce::Graphics& g, juce::Rectangle<float> area, double t)
{
    const float X = area.getX(), Y = area.getY(), W = area.getWidth(), H = area.getHeight();
    const float B = area.getBottom(), m = std::min (W, H);
    const float hz = Y + 0.5f * H;

    fillVerticalGradient (g, sceneBand (area, Y, hz), { { 0, 0xff4fa3e0 }, { 0.55f, 0xffa9d8f5 }, { 1, 0xfffdf1c8 } });
    drawGlow (g, { X + 0.78f * W, Y + 0.2f * H }, 0.5f * m, 0xfffff7d1, 0.7f);

    // Both clouds wrap at 1.4, as f does, so wrapping f first causes no extra jump. Their
    // positions run from -0.2 to 1.2 widths, one pass taking about 117 seconds.
    const double f = std::fmod (0.012 * t, 1.4);
    drawCloud (g, { X + ((float) std::fmod (f + 0.15, 1.4) - 0.2f) * W, Y + 0.14f * H }, 0.5f * W, 0xffffffff, 0.85f, 3);
    drawCloud (g, { X + ((float) std::fmod (f + 0.85, 1.4) - 0.2f) * W, Y + 0.27f * H }, 0.35f * W, 0xffffffff, 0.7f, 9);

    g.setColour (juce::Colour (0xff4b6b3a));
    drawTreeLine (g, area, hz, 17, 0.022f, 0.012f, 1.0f, 2.2f, 1.2f);
    g.fillRect (X, hz - 0.004f * m, W, 0.006f * m);

    fillVerticalGradient (g, sceneBand (area, hz, B), { { 0, 0xffb5c96a }, { 0.15f, 0xff8fb33f }, { 1, 0xff3f6b12 } });

    // The rows, each cut to the columns the area's clip keeps: most run far past the side edges,
    // and the time JUCE takes to fill a path grows with the rows of pixels it spans.
    const RoadFrame field { X + W / 2, hz, B, 0.5f * W };
    // Rounding outwards keeps the pixel columns that the area covers only in part.
    const auto columns = area.getSmallestIntegerContainer().toFloat();
    g.setColour (juce::Colour (0x472f5410));
    for (int j = -70; j <= 70; ++j)
    {
        // D is the sideways distance of a row, and all rows meet at the centre of the horizon. For
        // j = 2 the row reaches the bottom 0.47 widths from the centre, still in view; for j = 3
        // it is 0.7 widths, so it leaves through the side. The outer rows are needed to fill the
        // corners near the horizon.
        const float D = 0.42f * (float) j;
        const auto kept = cutToColumns ({ { field.centreX, hz }, { field.centreX + (D - 0.05f) * 0.5f * W / 0.9f, B + 4 },
                                          { field.centreX + (D + 0.05f) * 0.5f * W / 0.9f, B + 4 } },
                                        columns.getX(), columns.getRight());
        juce::Path row;
        for (size_t i = 0; i < kept.size(); ++i)
            i == 0 ? row.startNewSubPath (kept[i]) : row.lineTo (kept[i]);
        row.closeSubPath();
        g.fillPath (row);
    }

    const double D = 1.2 * t;
    for (int k = 0; k < 4; ++k)
    {
        // A band of light moves away from depth 1 to 17, at e below the horizon: the bottom edge
        // at z = 1, half way up at z = 2. Its strength rises over the first half unit, falls from
        // z = 10 and is zero from 16 on, so the wrap back to 1 is not seen.
        const auto z = (float) (std::fmod (4 * k + D, 16.0) + 1);
        const float e = (B - hz) / z, h = 0.9f * e;
        const float strength = juce::jlimit (0.0f, 1.0f, 2 * (z - 1)) * juce::jlimit (0.0f, 1.0f, (16 - z) / 6) * 0.22f;
        drawOvalGlow (g, { X - 0.3f * W, hz + e - h / 2, 1.6f * W, h }, 0xfff7f3b0, strength);
    }

    g.setColour (juce::Colour (0xd9cdb27a));
    fillGroundStrip (g, field, 0.9f, 1.25f, 0.95f, 60.0f);
}

void drawMoonVillageScene (juce::Graphics& g, juce::Rectangle<float> area, double t)
{
    const float X = area.getX(), Y = area.getY(), W = area.getWidth(), H = area.getHeight();
    const float B = area.getBottom(), m = std::min (W, H);
    const float hz = Y + 0.62f * H, time = (float) t;

    fillVerticalGradient (g, sceneBand (area, Y, hz), { { 0, 0xff020617 }, { 0.65f, 0xff0e1f4d }, { 1, 0xff27407e } });
    drawStarField (g, sceneBand (area, Y, hz - 0.1f * H), 180, 5, t, 0.006f * m);

    const float mx = X + 0.66f * W, my = Y + 0.22f * H, R = 0.075f * m;
    drawGlow (g, { mx, my }, 6 * R, 0xff93a8e0, 0.35f);
    drawGlow (g, { mx, my }, 2.2f * R, 0xfffef9c3, 0.5f);
    // The bright centre sits up and to the left, and the end colour is reached 1.84 R away, beyond
    // the rim, so the disc shades gently without a hard edge.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfffffdf0), mx - 0.3f * R, my - 0.3f * R, juce::Colour (0xfff3e6a8),
                                             mx + R, my + R, true));
    g.fillEllipse (mx - R, my - R, 2 * R, 2 * R);
    g.setColour (juce::Colour (0x2ec9b77a));
    g.fillEllipse (mx - 0.45f * R, my - 0.2f * R, 0.4f * R, 0.32f * R);
    g.fillEllipse (mx + 0.1f * R, my + 0.25f * R, 0.3f * R, 0.24f * R);

    g.setColour (juce::Colour (0xff12204a));
    g.fillPath (makeHillsPath (area, hz + 1, 0.07f * H, 31, 3));
    g.setColour (juce::Colour (0xff0a1430));
    g.fillPath (makeHillsPath (area, hz + 1, 0.035f * H, 47, 5));

    fillVerticalGradient (g, sceneBand (area, hz, B), { { 0, 0xff1b2f63 }, { 1, 0xff060d24 } });
    for (int i = 0; i < 18; ++i)
    {
        const float w = (std::sin (1.7f * (float) i + 0.8f * time) * 0.2f + 0.25f) * W;
        // The power crowds the reflections towards the horizon: the middle one, i = 9, lies 29 %
        // of the way down instead of 50 %.
        const float depth = std::pow ((float) i / 18.0f, 1.8f);
        drawOvalGlow (g, { mx - w / 2, hz + depth * (B - hz), w, (0.012f * (float) i / 18.0f + 0.004f) * m }, 0xfffef3c7, 0.45f);
    }

    const RoadFrame f { X + W / 2, hz, B, 0.5f * W };
    for (const float D : { -3.2f, -0.7f, 2.1f })
    {
        g.setColour (juce::Colour (0xd90a1430));
        fillGroundStrip (g, f, D, D + 0.07f, 0.9f, 80.0f);
        g.setColour (juce::Colour (0x406b7fb8));
        fillGroundStrip (g, f, D, D + 0.015f, 0.9f, 80.0f);
    }
    for (const float z : { 2.2f, 4.5f, 9.0f, 18.0f })
    {
        g.setColour (juce::Colour (0xd90a1430));
        fillGroundStrip (g, f, -40, 40, z, 1.012f * z);
        g.setColour (juce::Colour (0x386b7fb8));
        fillGroundStrip (g, f, -40, 40, 1.012f * z, 1.015f * z);
    }

    g.setColour (juce::Colour (0xff030716));
    for (int J = 0; J < 6; ++J)
    {
        const float x0 = X - 0.02f * W + 0.03f * (float) J * W;
        const float top = Y + (0.05f * (float) J + 0.04f) * H;
        // The foot of the stem stays put while the tip swings by 1.2 % of the width; the curve's
        // middle follows with 0.15 of the reach, so the stem bends instead of sliding.
        const float reach = std::sin (0.7f * (float) J + 0.9f * time) * 0.012f * W + (0.05f * (float) J + 0.1f) * W;
        juce::Path stem;
        stem.startNewSubPath (x0, B + 2);
        stem.quadraticTo (x0 + 0.15f * reach, (B + top) / 2, x0 + reach, top);
        // Stems thin out from 2 % to 0.9 % of m. The formula limits how many there can be, as it
        // falls below zero at J = 10.
        const float U = (0.02f - 0.0022f * (float) J) * m;
        g.strokePath (stem, juce::PathStrokeType (U, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        // The length is measured again in each frame because the sway changes it. Rings and leaves
        // are then placed by distance along the current curve, which keeps them attached to the
        // stem.
        const float L = stem.getLength (juce::AffineTransform(), tolerance);
        for (float d = 0.08f * L; d < 0.95f * L; d += 0.09f * m)
        {
            const auto p = stem.getPointAlongPath (d, juce::AffineTransform(), tolerance);
            g.fillEllipse (p.x - 0.8f * U, p.y - 0.25f * U, 1.6f * U, 0.5f * U);
        }

        juce::Random random (100 + J);
        for (int k = 0; k < 34; ++k)
        {
            const float q = random.nextFloat(), sz = random.nextFloat(), an = random.nextFloat();
            // The square root crowds the leaves towards the tip: none sits below 45 % of the
            // length, and about half lie beyond 84 %.
            const auto p = stem.getPointAlongPath ((std::sqrt (q) * 0.55f + 0.45f) * L, juce::AffineTransform(), tolerance);
            const float s = (sz * 0.05f + 0.06f) * m;
            const float angle = std::sin ((float) k + 1.7f * time) * 0.08f + an * 1.3f + 0.15f;
            juce::Path leaf;
            leaf.startNewSubPath (0, 0);
            leaf.quadraticTo (0.45f * s, -0.11f * s, s, 0.06f * s);
            leaf.quadraticTo (0.45f * s, 0.09f * s, 0, 0);
            // The leaf is built with its stalk at the origin, so it must be rotated before it is
            // moved; the other order would swing it around the origin of the drawing.
            g.fillPath (leaf, juce::AffineTransform::rotation (angle).translated (p));
        }
    }
}

void drawPalm (juce::Graphics& g, juce::Point<float> base, float height, float lean, juce::uint32 colour)
{
    g.setColour (juce::Colour (colour));
    const juce::Point<float> T (base.x + height * lean, base.y - height);
    juce::Path trunk;
    trunk.startNewSubPath (base);
    trunk.quadraticTo (base.x + 0.2f * height * lean, base.y - 0.6f * height, T.x, T.y);
    const juce::PathStrokeType::JointStyle curved = juce::PathStrokeType::curved;
    g.strokePath (trunk, juce::PathStrokeType (std::max (0.035f * height, 1.5f), curved, juce::PathStrokeType::rounded));
    for (int i = 0; i < 8; ++i)
    {
        // Eight fronds, 48.6 degrees apart, start at -171 degrees and end at about 169, going
        // nearly all the way round. Negative angles point up.
        const float angle = 0.27f * juce::MathConstants<float>::pi * (float) i - 2.984513f;
        const float L = ((float) (i % 3) * 0.08f + 0.35f) * height;
        const float dx = std::cos (angle) * L, dy = std::sin (angle) * L;
        juce::Path frond;
        frond.startNewSubPath (T);
        // The tip is pulled down by 0.35 L and its rise cut to 0.55, so a sideways frond ends
        // below the crown and an upright one just 0.2 L above it.
        frond.quadraticTo (T.x + 0.6f * dx, T.y + 0.6f * dy - 0.15f * L, T.x + dx, T.y + 0.55f * dy + 0.35f * L);
        g.strokePath (frond, juce::PathStrokeType (std::max (0.025f * height, 1.2f), curved, juce::PathStrokeType::rounded));
    }
}

void drawRiverBoatScene (juce::Graphics& g, juce::Rectangle<float> area, double t)
{
    const float X = area.getX(), Y = area.getY(), W = area.getWidth(), H = area.getHeight();
    const float B = area.getBottom(), m = std::min (W, H);
    const float hz = Y + 0.52f * H, time = (float) t;

    fillVerticalGradient (g, sceneBand (area, Y, hz), { { 0, 0xff2a1b4d }, { 0.45f, 0xff8a2f5c }, { 0.8f, 0xffe8683a }, { 1, 0xffffc27a } });
    const float sx = X + 0.62f * W, sy = hz - 0.06f * H;
    drawGlow (g, { sx, sy }, 0.5f * m, 0xffffa257, 0.5f);
    g.setColour (juce::Colour (0xfffff0c2));
    fillCircle (g, { sx, sy }, 0.06f * m);

    g.setColour (juce::Colour (0xff3a1630));
    g.fillPath (makeHillsPath (area, hz + 1, 0.025f * H, 12, 6));
    juce::Random palms (41);
    for (int i = 0; i < 7; ++i)
    {
        const float px = palms.nextFloat(), ln = palms.nextFloat(), ph = palms.nextFloat();
        drawPalm (g, { X + (px * 0.9f + 0.05f) * W, hz + 1 }, (ph * 0.04f + 0.05f) * H, (ln - 0.5f) * 0.4f, 0xff2a0f24);
    }

    fillVerticalGradient (g, sceneBand (area, hz, B), { { 0, 0xffd8794a }, { 0.3f, 0xff7a2f52 }, { 1, 0xff1c0f2e } });
    for (int i = 0; i < 26; ++i)
    {
        const float b = (float) i / 26.0f;
        const float w = (std::sin (1.9f * (float) i + 1.3f * time) * 0.4f + 0.6f) * (0.22f * b + 0.06f) * W;
        // Lower streaks are wider, thicker and fainter, and all of them sway around sx to stay
        // beneath the sun.
        drawOvalGlow (g, { std::sin (time + (float) i) * 0.01f * W + sx - w / 2, hz + std::pow (b, 1.6f) * (B - hz), w, (0.01f * b + 0.003f) * m },
                      0xffffd9a0, (1 - 0.5f * b) * 0.55f);
    }

    g.setColour (juce::Colour (0x1fffd2a8));
    for (int i = 0; i < 10; ++i)
    {
        const float x = X + (float) std::fmod (0.37 * i + 0.015 * t, 1.0) * W;
        const float y = hz + (0.09f * (float) i + 0.1f) * (B - hz);
        g.drawLine (x - 0.08f * W, y, x + 0.08f * W, y, std::max (0.002f * m, 1.0f));
    }

    // The boat travels from -0.25 to 1.25 widths in 125 seconds. Its hull reaches at most 0.17
    // widths from bx, so it is out of view when the position wraps.
    const float bx = X + ((float) std::fmod (0.012 * t + 0.3, 1.5) - 0.25f) * W;
    const float D = 0.34f * m;
    const float by = hz + 0.42f * (B - hz) + std::sin (1.4f * time) * 0.006f * m;
    const float roll = std::sin (1.4f * time + 0.6f) * 0.03f;
    g.saveState();
    // Everything up to restoreState rolls around (bx, by) with the hull. Without the restore,
    // whatever is drawn on g next would be tilted too.
    g.addTransform (juce::AffineTransform::rotation (roll, bx, by));
    g.setColour (juce::Colour (0xff1a0a1a));
    juce::Path hull;
    hull.startNewSubPath (bx - 0.5f * D, by - 0.05f * D);
    hull.quadraticTo (bx, by + 0.12f * D, bx + 0.5f * D, by - 0.07f * D);
    hull.lineTo (bx + 0.42f * D, by - 0.02f * D);
    hull.quadraticTo (bx, by + 0.03f * D, bx - 0.44f * D, by - 0.01f * D);
    hull.closeSubPath();
    g.fillPath (hull);
    const float N = bx + 0.18f * D, O = by - 0.04f * D;
    g.fillRoundedRectangle (N - 0.03f * D, O - 0.2f * D, 0.06f * D, 0.2f * D, 0.02f * D);
    juce::Path hat;
    hat.addTriangle (N - 0.08f * D, O - 0.2f * D, N + 0.08f * D, O - 0.2f * D, N, O - 0.29f * D);
    g.fillPath (hat);
    g.drawLine (N, O - 0.13f * D, N - 0.12f * D - (std::sin (1.6f * time) * 0.25f + 0.5f) * 0.1f * D, O + 0.12f * D,
                std::max (0.015f * D, 1.0f));
    g.setColour (juce::Colour (0x401a0a1a));
    // Mirrors the hull about the line by + 0.01 D: an end at by - 0.05 D lands at by + 0.07 D. It
    // is filled before restoreState so that the reflection rolls with the boat.
    g.fillPath (hull, juce::AffineTransform (1, 0, 0, 0, -1, 2 * by + 0.02f * D));
    g.restoreState();
}

void drawFirefliesScene (juce::Graphics& g, juce::Rectangle<float> area, double t)
{
    const float X = area.getX(), Y = area.getY(), W = area.getWidth(), H = area.getHeight();
    const float B = area.getBottom(), m = std::min (W, H);
    const float hz = Y + 0.56f * H, time = (float) t;

    fillVerticalGradient (g, sceneBand (area, Y, hz), { { 0, 0xff030712 }, { 0.7f, 0xff0b1a2e }, { 1, 0xff17302c } });
    drawStarField (g, sceneBand (area, Y, hz - 0.12f * H), 120, 19, t, 0.005f * m);
    const juce::Point<float> moon (X + 0.24f * W, Y + 0.32f * H);
    drawGlow (g, moon, 0.18f * m, 0xffd9f99d, 0.18f);
    g.setColour (juce::Colour (0xfff7fee7));
    fillCircle (g, moon, 0.03f * m);

    g.setColour (juce::Colour (0xff050d0b));
    drawTreeLine (g, area, hz, 23, 0.05f, 0.03f, 1.2f, 2.6f, 1.1f);

    fillVerticalGradient (g, sceneBand (area, hz - 2, B), { { 0, 0xff07120f }, { 1, 0xff020605 } });

    g.setColour (juce::Colour (0xff0d1f18));
    juce::Random grass (29);
    for (int i = 0; i < 160; ++i)
    {
        const float gx = grass.nextFloat(), gh = grass.nextFloat(), gl = grass.nextFloat();
        const float x = X + gx * W, h = (gh * 0.07f + 0.03f) * H;
        g.drawLine (x, B + 2, x + std::sin (0.01f * x + 1.1f * time) * 0.12f * h + (gl - 0.5f) * 0.3f * h, B - h,
                    std::max (0.0025f * m, 1.0f));
    }

    juce::Random flies (31);
    for (int i = 0; i < 120; ++i)
    {
        const float sz = flies.nextFloat(), px = flies.nextFloat(), py = flies.nextFloat(), ph = flies.nextFloat();
        const float fx = flies.nextFloat(), fy = flies.nextFloat(), fb = flies.nextFloat();
        const float s = sz * 0.75f + 0.45f, phase = ph * 6.28f;
        // Each fly circles a fixed home point, by up to 5 % of the width and 3 % of the height.
        // Separate rates for x and y keep the path from being one repeated oval.
        const float x = X + px * W + std::sin ((fx * 0.3f + 0.2f) * time + phase) * 0.05f * W;
        const float y = Y + (py * 0.55f + 0.4f) * H + std::cos ((fy * 0.25f + 0.15f) * time + 1.3f * phase) * 0.03f * H;
        // Cutting off the negative half of the sine leaves a fly dim for half its cycle, and
        // squaring shortens the flash. A sine of 0.5 gives a blink of 0.36, while the floor is
        // 0.15.
        const float lit = std::max (std::sin ((fb + 0.8f) * time + phase), 0.0f);
        const float blink = lit * lit * 0.85f + 0.15f;
        drawGlow (g, { x, y }, 0.045f * m * s, 0xffd9f99d, 0.75f * blink);
        g.setColour (colourWithAlpha (0xfff7fee7, blink));
        g.fillEllipse (x - 0.006f * m * s, y - 0.006f * m * s, 0.012f * m * s, 0.012f * m * s);
    }
}
