#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace mrcam
{
// The spectrum visualiser of a scene; rectangles in fractions of the output width and height.
struct SpectrumSettings
{
    bool enabled = false;
    int style = 0;        // 0 bars, 1 wave, 2 ring
    bool mirror = false;
    bool hasRect = false; // the scene stores its own rectangle
    juce::Rectangle<float> rect { 0.06f, 0.56f, 0.88f, 0.08f };
    std::array<float, 2> lineSize {}; // remembered width and height of the band styles; 0: none
    float ringWidth = 0.0f;           // remembered width of the ring style; 0: none
    int depth = 2;                    // placement: 0 depth3d, 1 over, 2 background
    bool autoColour = true;
    bool gradient = false;
    juce::Colour colour { 0xffffffff };
    juce::Colour colourTo { 0xff38bdf8 };
    float opacity = 0.9f;
    float glow = 0.4f;
    int bands = 48; // 24 or 48
    juce::var extra; // the spectrum's JSON object as read: keys this build does not read are written back
};
} // namespace mrcam
