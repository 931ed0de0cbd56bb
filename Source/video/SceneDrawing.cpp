/*
 * Supplies the shared building blocks of the scenes: gradients, soft glows, ridge and hill
 * outlines, stars and clouds. Both public glow functions go through one radial painter, and clouds
 * and the brighter stars are in turn made of those glows. Shapes with chance in them create their
 * generator from the seed inside the call, so equal arguments give equal shapes in each frame. The
 * order and number of random draws therefore shape the result, and changing them changes existing
 * scenes.
 */
#include "video/SceneDrawing.h"

#include <algorithm>
#include <cmath>

// The alpha inside argb is replaced, not multiplied. An a of 0.25 gives 63.75, rounded to 64.
juce::Colour colourWithAlpha (juce::uint32 argb, float a)
{
    const auto alpha = a <= 0.0f ? (juce::uint8) 0 : a >= 1.0f ? (juce::uint8) 255 : (juce::uint8) juce::roundToInt (a * 255.0f);
    return juce::Colour (argb).withAlpha (alpha);
}

// Both heights are absolute y coordinates, not offsets from the top of the area.
juce::Rectangle<float> sceneBand (juce::Rectangle<float> area, float a, float b)
{
    return { area.getX(), a, area.getWidth(), std::max (0.0f, b - a) };
}

// The gradient starts without colours, so the stops must supply both ends, at 0 and 1. It stays
// the current fill afterwards; set a colour again before drawing anything plain.
void fillVerticalGradient (juce::Graphics& g, juce::Rectangle<float> r, std::initializer_list<GradientStop> stops)
{
    juce::ColourGradient gradient;
    gradient.point1 = { r.getX(), r.getY() };
    gradient.point2 = { r.getX(), r.getBottom() };
    gradient.isRadial = false;
    for (const auto& stop : stops)
        gradient.addColour (stop.position, juce::Colour (stop.colour));
    g.setGradientFill (gradient);
    g.fillRect (r);
}

namespace
{
// Clamps before the cast, which would otherwise wrap: 300 would become 44 instead of 255.
juce::uint8 alphaByte (float value) { return (juce::uint8) std::clamp (juce::roundToInt (value), 0, 255); }

void glow (juce::Graphics& g, juce::Point<float> c, float radius, juce::uint32 colour, float strength, bool square)
{
    const auto base = juce::Colour (colour);
    const float a = (float) base.getAlpha();
    // For an opaque colour at strength 0.6 the alpha is 153 at the centre, 69 at 35 % of the
    // radius and 0 at the rim.
    juce::ColourGradient gradient (base.withAlpha (alphaByte (a * strength)), c, base.withAlpha ((juce::uint8) 0),
                                   { c.x + radius, c.y }, true);
    gradient.addColour (0.35, base.withAlpha (alphaByte (a * 0.45f * strength)));
    g.setGradientFill (gradient);
    const juce::Rectangle<float> box (c.x - radius, c.y - radius, 2 * radius, 2 * radius);
    if (square)
        g.fillRect (box);
    else
        g.fillEllipse (box);
}
} // namespace

void drawGlow (juce::Graphics& g, juce::Point<float> c, float radius, juce::uint32 colour, float strength)
{
    glow (g, c, radius, colour, strength, false);
}

void drawOvalGlow (juce::Graphics& g, juce::Rectangle<float> r, juce::uint32 colour, float strength)
{
    const auto c = r.getCentre();
    g.saveState();
    // Draws a round glow as wide as r and squashes it about its centre: 400 by 40 becomes a circle
    // of radius 200 scaled to a tenth of its height. The lower limit of 1 avoids dividing by a
    // zero width. Restoring the state undoes both the transform and the gradient fill.
    g.addTransform (juce::AffineTransform::scale (1.0f, r.getHeight() / std::max (r.getWidth(), 1.0f), c.x, c.y));
    glow (g, c, r.getWidth() / 2, colour, strength, true);
    g.restoreState();
}

// Builds the ridge by midpoint displacement: it fixes the two ends, then repeatedly sets the
// middle of each gap to the average of its neighbours plus a random shift.
juce::Path makeRidgePath (juce::Rectangle<float> area, float baseY, float amplitude, int seed, float roughness)
{
    juce::Random random (seed);
    float v[257] {};
    v[0] = random.nextFloat();
    v[256] = random.nextFloat();
    float s = 1.0f;
    // The first pass sets point 128 from 0 and 256, the next 64 and 192, and so on. The 256 steps
    // halve evenly down to 1, so both neighbours are always set already and inside the array.
    for (int h = 256; h >= 2; h /= 2)
    {
        const int half = h / 2;
        for (int i = half; i <= 256; i += h)
            v[i] = (v[i - half] + v[i + half]) / 2 + (random.nextFloat() - 0.5f) * s;
        // Smaller gaps get smaller shifts. A roughness of 0.52 gives up to 0.5, then 0.26, then
        // about 0.135 either way; a higher value makes a more jagged ridge.
        s *= roughness;
    }
    const auto [lo, hi] = std::minmax_element (std::begin (v), std::end (v));
    // The heights are rescaled to fill the amplitude exactly; the tiny minimum keeps the division
    // valid if all points are equal.
    const float low = *lo, range = std::max (*hi - *lo, 1e-6f);
    // The outline reaches 5 % past each side and 2 units below the area, which keeps its closing
    // edges out of sight.
    const float x0 = area.getX() - 0.05f * area.getWidth(), span = 1.1f * area.getWidth();
    juce::Path p;
    p.startNewSubPath (x0, area.getBottom() + 2);
    for (int i = 0; i <= 256; ++i)
        p.lineTo (x0 + (float) i * span / 256, baseY - (v[i] - low) * amplitude / range);
    p.lineTo (x0 + span, area.getBottom() + 2);
    p.closeSubPath();
    return p;
}

juce::Path makeHillsPath (juce::Rectangle<float> area, float baseY, float amplitude, int seed, int peaks)
{
    juce::Random random (seed);
    const int n = 2 * peaks + 2;
    const float x0 = area.getX() - 0.1f * area.getWidth(), span = 1.2f * area.getWidth();
    std::vector<juce::Point<float>> points;
    for (int i = 0; i <= n; ++i)
    {
        const float r = random.nextFloat();
        // Odd points are crests at 55 to 100 % of the amplitude, even ones valleys at 10 to 35 %.
        // With peaks = 2 there are seven points, and 1, 3 and 5 are high.
        const float lift = i % 2 == 1 ? 0.55f + 0.45f * r : 0.1f + 0.25f * r;
        points.push_back ({ x0 + (float) i * span / (float) n, baseY - lift * amplitude });
    }
    juce::Path p;
    p.startNewSubPath (x0, area.getBottom() + 2);
    p.lineTo (points[0]);
    for (int j = 1; j <= n; ++j)
    {
        const auto a = points[(size_t) j - 1], b = points[(size_t) j];
        // The points serve as control points and the curve joins at the midpoints between them.
        // Neighbouring pieces share their direction there, so the hills have no corners, but
        // crests stay a little below their points.
        p.quadraticTo (a, (a + b) / 2.0f);
    }
    p.lineTo (points[(size_t) n]);
    p.lineTo (x0 + span, area.getBottom() + 2);
    p.closeSubPath();
    return p;
}

void drawStarField (juce::Graphics& g, juce::Rectangle<float> r, int count, int seed, double t, float size)
{
    juce::Random random (seed);
    const float time = (float) t;
    for (int i = 0; i < count; ++i)
    {
        const float fx = random.nextFloat(), fy = random.nextFloat(), big = random.nextFloat();
        const float sz = random.nextFloat(), sp = random.nextFloat(), br = random.nextFloat();
        const float x = r.getX() + fx * r.getWidth();
        // Squaring fy crowds the stars towards the top: 0.5 lands a quarter of the way down.
        const float y = r.getY() + fy * fy * r.getHeight();
        // Three factors multiply: twinkling between 0.3 and 1, the star's own brightness, and a
        // dimming of up to 60 % for larger fy.
        const float a = (std::sin ((2 * sp + 1) * time + (float) i) * 0.35f + 0.65f) * (0.35f + 0.65f * br) * (1 - 0.6f * fy);
        // About 8 % of the stars may grow to twice the size, the others only to once. A glow needs
        // more than 1.2 times, so roughly one star in 25 gets one.
        const float d = (0.4f + sz * (big < 0.08f ? 1.6f : 0.6f)) * size;
        g.setColour (colourWithAlpha (0xfff8fafc, a));
        g.fillEllipse (x - d / 2, y - d / 2, d, d);
        if (d > 1.2f * size)
            drawGlow (g, { x, y }, 3 * d, 0xffdbeafe, 0.35f * a);
    }
}

void drawCloud (juce::Graphics& g, juce::Point<float> c, float width, juce::uint32 colour, float strength, int seed)
{
    juce::Random random (seed);
    for (int puff = 0; puff < 9; ++puff)
    {
        const float u = random.nextFloat(), v = random.nextFloat(), w = random.nextFloat();
        const float dx = (u - 0.5f) * width;
        // Puffs shrink with distance from the middle, to half at the ends, which tapers the cloud.
        // The width is a divisor and must be above 0.
        const float r = (1 - std::abs (dx) / width) * (w * 0.16f + 0.18f) * width;
        drawOvalGlow (g, { c.x + dx - r, c.y + (v - 0.6f) * width * 0.18f - 0.55f * r, 2 * r, 1.1f * r }, colour, strength);
    }
}

// The corners go round in order, so the outline doesn't cross itself. RoadFrame::point divides by
// depth, so neither z1 nor z2 may be 0.
void fillGroundStrip (juce::Graphics& g, const RoadFrame& f, float s1, float s2, float z1, float z2)
{
    juce::Path p;
    p.startNewSubPath (f.point (s1, z1));
    p.lineTo (f.point (s2, z1));
    p.lineTo (f.point (s2, z2));
    p.lineTo (f.point (s1, z2));
    p.closeSubPath();
    g.fillPath (p);
}
