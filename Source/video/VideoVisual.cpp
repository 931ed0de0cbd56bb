/*
 * Draws the sound visualiser of a frame as bars, a wave or a ring. drawVisual turns the band frame
 * into 48 levels from 0 to 1, picks the colour and hands both to one of three painters. The
 * painters mirror the bands, so that band 0 appears twice, side by side, with higher bands further
 * out on both sides. Sizes scale with the layout box and with the frame's short side, passed as s.
 */
#include "video/VideoFrameRenderer.h"

#include "video/VideoScenes.h"

#include <cmath>

namespace
{
// A chosen colour wins, with 0 meaning none; then the accent of a known scene; then white.
juce::Colour visualColour (const VideoProject& project)
{
    if (project.spectrumColour != 0)
        return juce::Colour (project.spectrumColour);
    if (project.background == VideoProject::Background::scene)
        if (const auto* style = findVideoSceneStyle (project.scene))
            return juce::Colour (style->accent);
    return juce::Colours::white;
}

void drawBars (juce::Graphics& g, juce::Rectangle<float> V, float s, const std::array<float, 48>& L, juce::Colour C)
{
    const float p = V.getWidth() / 48.0f, b = p * 0.58f, radius = b * 0.5f, base = V.getBottom(), h = V.getHeight();
    for (int i = 0; i < 48; ++i)
    {
        // Slots 23 and 24 show band 0, slots 0 and 47 band 46: both halves step by two and use the
        // even bands.
        const int k = juce::jlimit (0, 47, i < 24 ? 2 * (23 - i) : 2 * (i - 24));
        const float u = std::max (h * L[(size_t) k], 2.0f);
        const float x = V.getX() + (float) i * p + (p - b) * 0.5f;
        g.setColour (C);
        g.fillRoundedRectangle (x, base - u, b, u, radius);
        g.setColour (C.withAlpha ((juce::uint8) 0x38));
        // The faint reflection starts below base and so reaches outside V.
        g.fillRoundedRectangle (x, base + s * 0.004f, b, std::min (s * 0.035f, u * 0.3f), radius);
    }
}

void drawWave (juce::Graphics& g, juce::Rectangle<float> V, float s, const std::array<float, 48>& L, juce::Colour C)
{
    const float base = V.getBottom(), w = V.getWidth(), h = V.getHeight();
    juce::Path path;
    path.startNewSubPath (V.getX(), base);
    for (int i = 0; i <= 64; ++i)
    {
        // 65 points span 64 steps; the last repeats point 63 because the band formula covers 0 to
        // 63. Points 31 and 32 show band 0.
        const int j = std::min (i, 63);
        const int k = juce::jlimit (0, 47, j < 32 ? 48 * (31 - j) / 32 : 48 * (j - 32) / 32);
        path.lineTo (V.getX() + w * (float) i / 64.0f, base - h * L[(size_t) k]);
    }
    path.lineTo (V.getX() + w, base);
    const auto curve = path.createPathWithRoundedCorners (s * 0.02f);

    // The fill needs a closed outline; the stroke uses the open curve, so no line runs along the
    // base.
    auto closed = curve;
    closed.closeSubPath();
    g.setGradientFill (juce::ColourGradient (C.withAlpha ((juce::uint8) 0xd9), V.getX(), V.getY(), C.withAlpha ((juce::uint8) 0x0f),
                                             V.getX(), base, false));
    g.fillPath (closed);
    g.setColour (C);
    g.strokePath (curve, juce::PathStrokeType (std::max (s * 0.004f, 2.0f), juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawRing (juce::Graphics& g, juce::Rectangle<float> V, float s, const std::array<float, 48>& L, juce::Colour C, bool vinyl, double t)
{
    const auto centre = V.getCentre();
    const float cx = centre.x, cy = centre.y;
    // 1.75 leaves room for the spikes: a V 700 wide gives R = 200, and a full level reaches 0.7 R
    // = 140 further, plus the small gap r2 - R.
    const float R = V.getWidth() * 0.5f / 1.75f, r1 = R + s * 0.004f, r2 = R + s * 0.008f;
    juce::Path spikes;
    for (int i = 0; i < 72; ++i)
    {
        // Starts at the top and goes clockwise. Spikes 35 and 36, at the bottom, show band 0; the
        // top shows band 46.
        const float a = (float) i / 72.0f * juce::MathConstants<float>::twoPi - juce::MathConstants<float>::halfPi;
        const int k = juce::jlimit (0, 47, i < 36 ? 48 * (35 - i) / 36 : 48 * (i - 36) / 36);
        const float r = R * L[(size_t) k] * 0.7f + r2;
        spikes.startNewSubPath (cx + r1 * std::cos (a), cy + r1 * std::sin (a));
        spikes.lineTo (cx + r * std::cos (a), cy + r * std::sin (a));
    }
    const auto joint = juce::PathStrokeType::curved;
    const auto ends = juce::PathStrokeType::rounded;
    g.setColour (C.withAlpha ((juce::uint8) 0x59));
    g.strokePath (spikes, juce::PathStrokeType (std::max (s * 0.012f, 3.0f), joint, ends));
    g.setColour (C);
    g.strokePath (spikes, juce::PathStrokeType (std::max (s * 0.006f, 2.0f), joint, ends));

    auto circle = [&] (float radius) { return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre); };
    if (! vinyl)
    {
        g.setColour (C.withAlpha ((juce::uint8) 0x66));
        g.drawEllipse (circle (R), std::max (s * 0.003f, 1.5f));
        return;
    }
    juce::Graphics::ScopedSaveState saved (g);
    // The angle comes from t alone, a turn in about 5.2 s, so a frame does not depend on the one
    // before. The saved state undoes the rotation on leaving.
    g.addTransform (juce::AffineTransform::rotation ((float) (1.2 * t), cx, cy));
    g.setColour (juce::Colour (0xff0a0a0a));
    g.fillEllipse (circle (R));
    g.setColour (juce::Colour (0x12ffffff));
    // Eight grooves, at 0.45 to 0.94 of R; the next, 1.01, ends the loop.
    for (int groove = 0;; ++groove)
    {
        const float D = 0.45f + 0.07f * (float) groove;
        if (! (D < 0.98f))
            break;
        g.drawEllipse (circle (D * R), 1.0f);
    }
    g.setColour (C);
    g.fillEllipse (circle (0.36f * R));
    g.setColour (juce::Colour (0x99000000));
    // This bar makes the turning visible; the circles look the same at any angle.
    g.fillRect (juce::Rectangle<float> (cx - 0.2f * R, cy - 1.0f, 0.4f * R, 2.0f));
    g.fillEllipse (circle (0.04f * R));
}
} // namespace

void VideoFrameRenderer::drawVisual (juce::Graphics& g, double t, const VideoBandFrame* bands) const
{
    const auto V = layout.visual;
    if (! (V.getWidth() > 0.0f && V.getHeight() > 0.0f) || project.spectrum == VideoProject::Visual::none)
        return;
    std::array<float, 48> L;
    // Without band data a low, even level of 0.06 stands in, so the shape stays visible.
    for (size_t k = 0; k < L.size(); ++k)
        L[k] = bands != nullptr ? juce::jlimit (0.0f, 1.0f, bands->bands[k]) : 0.06f;
    const auto C = visualColour (project);
    const float s = shortSide();
    switch (project.spectrum)
    {
        case VideoProject::Visual::bars: drawBars (g, V, s, L, C); break;
        case VideoProject::Visual::wave: drawWave (g, V, s, L, C); break;
        case VideoProject::Visual::ring: drawRing (g, V, s, L, C, project.vinyl, t); break;
        case VideoProject::Visual::none: break;
    }
}
