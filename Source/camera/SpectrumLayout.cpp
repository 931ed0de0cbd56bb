/*
 * Works out where the spectrum sits and keeps its box sensible when the style changes.
 * spectrumRect picks the stored rectangle or a default, and setSpectrumStyle starts from that
 * result: it remembers the size of the style being left and restores the size of the style being
 * entered around the old centre. The helpers limit a size first and only then push the box inside
 * the output.
 */
#include "camera/SpectrumLayout.h"

#include <algorithm>

namespace mrcam
{
namespace
{
constexpr int ringStyle = 2;

float outputAspect (const SceneSettings& scene)
{
    return scene.landscape != 0 ? 16.0f / 9.0f : 9.0f / 16.0f;
}

// Width and height must be at most 1, or the upper bounds of the clamps fall below 0; the callers
// limit them first.
juce::Rectangle<float> placedInOutput (float centreX, float centreY, float width, float height)
{
    const float x = std::clamp (centreX - width / 2.0f, 0.0f, 1.0f - width);
    const float y = std::clamp (centreY - height / 2.0f, 0.0f, 1.0f - height);
    return { x, y, width, height };
}

// A square on screen of this width around the centre.
juce::Rectangle<float> ringAround (float centreX, float centreY, float width, float aspect)
{
    width = std::clamp (width, 0.1f, 1.0f);
    // A landscape ring of width 0.7 would be 1.24 high, so its width drops to 0.5625, where the
    // height is 1.
    if (width * aspect > 1.0f)
        width = std::clamp (1.0f / aspect, 0.1f, 1.0f);
    const float height = std::clamp (aspect * width, 0.03f, 1.0f);
    return placedInOutput (centreX, centreY, width, height);
}

juce::Rectangle<float> bandDefault (const SceneSettings& scene)
{
    if (scene.landscape != 0)
        return { 0.05f, 0.84f, 0.9f, 0.11f };
    return scene.hasCutout() ? juce::Rectangle<float> { 0.06f, 0.56f, 0.88f, 0.08f }
                             : juce::Rectangle<float> { 0.06f, 0.6f, 0.88f, 0.04f };
}
} // namespace

bool SceneSettings::hasCutout() const
{
    if (camera.chromaEnabled || camera.personMode != 0)
        return true;
    return std::any_of (camera.maskShapes.begin(), camera.maskShapes.end(),
                        [] (const MaskShape& s) { return ! s.subtract && s.points.size() >= 3; });
}

juce::Rectangle<float> spectrumRect (const SceneSettings& scene)
{
    if (scene.spectrum.hasRect)
        return scene.spectrum.rect;
    const auto band = bandDefault (scene);
    if (scene.spectrum.style != ringStyle)
        return band;
    const float aspect = outputAspect (scene);
    return ringAround (band.getCentreX(), band.getCentreY(), 0.3f, aspect);
}

juce::Rectangle<float> clampSpectrumRect (float centreX, float centreY, float width, float height)
{
    return placedInOutput (centreX, centreY, std::clamp (width, 0.1f, 1.0f), std::clamp (height, 0.03f, 1.0f));
}

void SceneSettings::setSpectrumStyle (int style)
{
    const int old = spectrum.style;
    if (style == old)
        return;

    // Read before the style changes, because the default rectangle depends on the style.
    const auto r = spectrumRect (*this);
    const bool fromRing = old == ringStyle, toRing = style == ringStyle;
    if (fromRing)
        spectrum.ringWidth = r.getWidth();
    else
        spectrum.lineSize = { r.getWidth(), r.getHeight() };

    spectrum.style = style;
    // Bars and wave share one box, and without a stored rectangle the default follows the new
    // style by itself.
    if (fromRing == toRing || ! spectrum.hasRect)
        return;

    const float aspect = outputAspect (*this);
    const float cx = r.getCentreX(), cy = r.getCentreY();
    if (toRing)
    {
        // With no remembered width the ring takes the band's height, but is at least 0.3 wide: a
        // portrait band 0.4 high gives 0.4 / 0.5625 = 0.71.
        const float width = spectrum.ringWidth > 0.0f ? spectrum.ringWidth : std::max (0.3f, r.getHeight() / aspect);
        spectrum.rect = ringAround (cx, cy, width, aspect);
        return;
    }

    float width = spectrum.lineSize[0], height = spectrum.lineSize[1];
    if (! (width > 0.0f && height > 0.0f))
    {
        width = landscape != 0 ? 0.9f : 0.88f;
        height = landscape != 0 ? 0.11f : (hasCutout() ? 0.08f : 0.04f);
    }
    spectrum.rect = clampSpectrumRect (cx, cy, width, height);
}
} // namespace mrcam
