/*
 * Paints a road running to a vanishing point at (cx, hz), at night or at sunset, with dashes and
 * poles rushing towards the viewer. One perspective rule ties the parts together: at depth z the
 * ground lies (B - hz) / z below the horizon, with depth 1 at the bottom edge, and sizes shrink by
 * the same factor. The flat strips go through fillGroundStrip and the road frame, while the poles
 * work out their projection here. Positions follow from t alone, and the wires need the pole loop
 * to have run first.
 */
#include "video/VideoScenes.h"

#include "video/SceneDrawing.h"

#include <cmath>
#include <vector>

void drawDriveScene (juce::Graphics& g, juce::Rectangle<float> area, double t, bool night)
{
    const float X = area.getX(), Y = area.getY(), W = area.getWidth(), H = area.getHeight();
    const float B = area.getBottom(), m = std::min (W, H);
    const float hz = Y + 0.56f * H, cx = X + W / 2;
    // The half width 0.62 W is repeated in the surface triangle and in the pole positions; the
    // three must change together, or markings and poles drift off the road.
    const RoadFrame road { cx, hz, B, 0.62f * W };

    // Sky.
    const auto sky = sceneBand (area, Y, hz);
    if (night)
    {
        fillVerticalGradient (g, sky, { { 0, 0xff020617 }, { 0.6f, 0xff131a3d }, { 1, 0xff3a2c5c } });
        drawStarField (g, sceneBand (area, Y, hz - 0.05f * H), 140, 7, t, 0.006f * m);
        const juce::Point<float> moon (X + 0.8f * W, Y + 0.36f * H);
        drawGlow (g, moon, 0.16f * m, 0xffe0e7ff, 0.35f);
        g.setColour (juce::Colour (0xfff8fafc));
        g.fillEllipse (moon.x - 0.035f * m, moon.y - 0.035f * m, 0.07f * m, 0.07f * m);
        drawOvalGlow (g, { cx - 0.6f * W, hz - 0.05f * H, 1.2f * W, 0.1f * H }, 0xfffb923c, 0.35f);
    }
    else
    {
        fillVerticalGradient (g, sky, { { 0, 0xff26205a }, { 0.38f, 0xff8a2f6b }, { 0.72f, 0xfff0703a }, { 1, 0xffffc985 } });
        const juce::Point<float> sun (cx, hz - 0.035f * H);
        drawGlow (g, sun, 0.55f * m, 0xffffb36b, 0.55f);
        drawGlow (g, sun, 0.2f * m, 0xfffff1c2, 0.8f);
        g.setColour (juce::Colour (0xfffff6d8));
        g.fillEllipse (sun.x - 0.085f * m, sun.y - 0.085f * m, 0.17f * m, 0.17f * m);
    }

    // Ridges and ground.
    const auto farRidge = night ? juce::Colour (0xff1a1838).interpolatedWith (juce::Colour (0xff2d2550), 0.35f)
                                : juce::Colour (0xff9a4566).interpolatedWith (juce::Colour (0xffd9776a), 0.35f);
    g.setColour (farRidge);
    g.fillPath (makeRidgePath (area, hz + 1, 0.085f * H, 11, 0.55f));
    g.setColour (juce::Colour (night ? 0xff0d0c1f : 0xff5a2347));
    g.fillPath (makeRidgePath (area, hz + 1, 0.045f * H, 23, 0.5f));
    fillVerticalGradient (g, sceneBand (area, hz, B), { { 0, night ? 0xff0d0c1f : 0xff4a1f38 }, { 1, night ? 0xff050510 : 0xff1f0d1c } });

    // Road surface.
    juce::Path surface;
    surface.addTriangle (cx, hz, cx + 0.62f * W, B, cx - 0.62f * W, B);
    g.setGradientFill (juce::ColourGradient (juce::Colour (night ? 0xff2a2740 : 0xff6b4a5a), cx, hz,
                                             juce::Colour (night ? 0xff121220 : 0xff2b2028), cx, B, false));
    g.fillPath (surface);
    if (night)
        drawOvalGlow (g, { cx - 0.75f * W, hz + 0.35f * (B - hz), 1.5f * W, 1.3f * (B - hz) }, 0xfffde68a, 0.22f);

    // Road edges.
    g.setColour (juce::Colour (night ? 0xbff1f5f9 : 0xbffff1e6));
    for (const float s : { -1.0f, 1.0f })
        fillGroundStrip (g, road, 0.9f * s, 0.95f * s, 0.98f, 400.0f);

    // Centre dashes: one depth unit long every three, coming closer at nine units a second.
    const auto w = (float) std::fmod (9 * t, 3.0);
    for (int i = 0; i < 60; ++i)
    {
        // When w wraps from 3 to 0, each dash takes over the place of the one before it: dash 1
        // nears 3.7 - 3 = 0.7, where dash 0 starts again.
        const float near = 3.0f * (float) i + 0.7f - w, far = near + 1;
        if (far < 0.75f)
            continue;
        const float fade = juce::jlimit (0.0f, 1.0f, 1 - (near - 20) / 60);
        g.setColour (colourWithAlpha (0xfffbbf24, 0.95f * fade));
        // A dash that is partly past the viewer is cut at depth 0.75. This also keeps the depth
        // above zero, since near itself falls to -2.3.
        fillGroundStrip (g, road, -0.03f, 0.03f, std::max (near, 0.75f), far);
    }

    // Poles, a pair every five depth units at the same speed.
    const auto a = (float) std::fmod (9 * t, 5.0);
    const juce::uint32 poleColour = night ? 0xff0b0b16 : 0xff22101c;
    // Left and right pole tops, gathered from near to far, so consecutive entries are neighbours
    // that a wire can join.
    std::vector<juce::Point<float>> wireTops[2];
    for (int j = 0; j < 14; ++j)
    {
        const float z = 5.0f * (float) j + 1.6f - a;
        if (z < 1)
            continue;
        const float E = (B - hz) / z;
        const float pw = std::max (0.05f * E, 1.0f);
        const float top = hz - 1.6f * E;
        // The first factor dims poles beyond depth 40. The second fades a pole from depth 3.6 down
        // to nothing at 1.6, so it has vanished before the cut at 1 skips it.
        const float K = juce::jlimit (0.0f, 1.0f, 1 - (z - 40) / 70) * juce::jlimit (0.0f, 1.0f, (z - 1.6f) * 0.5f);
        for (int side = 0; side < 2; ++side)
        {
            const float s = side == 0 ? -1.0f : 1.0f;
            const float px = cx + 1.7f * s * 0.62f * W / z;
            g.setColour (colourWithAlpha (poleColour, K));
            // A pole starts 1.6 E above the horizon and is 2.6 E long, so its foot lands on the
            // ground at E below. With B - hz = 440 and z = 4, E is 110 and the top is 176 above
            // the horizon.
            g.fillRect (px - pw / 2, top, pw, 2.6f * E);
            if (night)
            {
                const float ax = px - 0.45f * s * E;
                g.drawLine (px, top, ax, top + 0.05f * E, 0.8f * pw);
                drawGlow (g, { ax, top + 0.08f * E }, std::min (0.08f * m, 0.9f * E), 0xfffcd34d, 0.6f * K);
                g.setColour (colourWithAlpha (0xfffff7d6, K));
                g.fillEllipse (ax - 0.06f * E, top, 0.12f * E, 0.08f * E);
            }
            else
            {
                g.fillRect (px - 0.35f * E, top + 0.15f * E, 0.7f * E, std::max (0.035f * E, 1.0f));
                // Wires stop at poles nearer than about 2.6, where K drops to half, so that none
                // hangs from a pole that has almost faded.
                if (K > 0.5f)
                    wireTops[side].push_back ({ px, top + 0.15f * E });
            }
        }
    }

    // Sunset: power lines between the crossbars, sagging by 6 % of each span.
    if (! night)
    {
        g.setColour (juce::Colour (0xb222101c));
        for (const auto& tops : wireTops)
            for (size_t k = 1; k < tops.size(); ++k)
            {
                const auto p = tops[k - 1], q = tops[k];
                juce::Path wire;
                wire.startNewSubPath (p);
                // A quadratic curve passes half way to its control point, so 0.12 of the span
                // gives the 6 % sag when both ends are level.
                wire.quadraticTo ((p.x + q.x) / 2, std::max (p.y, q.y) + 0.12f * std::abs (p.x - q.x), q.x, q.y);
                g.strokePath (wire, juce::PathStrokeType (std::max (0.0015f * m, 0.8f), juce::PathStrokeType::mitered,
                                                          juce::PathStrokeType::butt));
            }
    }

    drawOvalGlow (g, { X - 0.2f * W, hz - 0.03f * H, 1.4f * W, 0.06f * H }, night ? 0xff3a2c5c : 0xffffb08a, 0.5f);
}
