#pragma once

// The waiting card: the picture the camera sends while the program publishes nothing. Drawn
// with JUCE's software renderer, no window and no message thread.

#include "CameraFilter/FrameConvert.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace mrcam::ds
{
// The card as BGRA rows (stride 4 × width, every alpha 255); false for a width or height below 1
// or above 8192, or when memory runs out.
bool drawStatusCard (int width, int height, std::vector<std::uint8_t>& bgra);

// text centred at width / 2 on the baseline y, shrunk by 9/10 while wider than 92 % of width
// (down to size 8); nothing below size 8.
void drawCentredText (juce::Graphics& g, int width, const juce::String& text, int size, bool bold, juce::Colour colour,
                      int y);

// The card in a mode's pixel format (its image bytes); false when the card cannot be drawn.
bool prepareStatusCard (PixelFormat format, int width, int height, std::vector<std::uint8_t>& card);
} // namespace mrcam::ds
