/*
 * Converts one pixel of a tightly packed NV12 picture to RGB and compares two colours channel by
 * channel within a tolerance.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace mireltest
{
// An RGB colour of an NV12 picture (BT.709, limited range) at a pixel.
inline juce::Colour nv12Colour (const std::vector<std::uint8_t>& bytes, int width, int height, int x, int y)
{
    const double luma = 1.164 * (bytes[(size_t) (y * width + x)] - 16);
    // The chroma plane starts after width * height luma bytes, and each U, V pair serves a 2x2
    // block. In a 4x4 picture, pixel (3, 2) takes luma from byte 11 and chroma from 16 + 4 + 2 =
    // 22, so rows must have no padding.
    const auto* uv =
        bytes.data() + (size_t) width * (size_t) height + (size_t) (y / 2) * (size_t) width + (size_t) (x / 2) * 2;
    const double u = uv[0] - 128.0, v = uv[1] - 128.0;
    auto byte = [] (double c) { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (c)); };
    return juce::Colour (byte (luma + 1.793 * v), byte (luma - 0.213 * u - 0.533 * v), byte (luma + 2.112 * u));
}

// Alpha is not compared.
inline void expectColour (juce::Colour seen, juce::Colour wanted, int tolerance, const char* where)
{
    EXPECT_NEAR (seen.getRed(), wanted.getRed(), tolerance) << where << ": " << seen.toDisplayString (false);
    EXPECT_NEAR (seen.getGreen(), wanted.getGreen(), tolerance) << where << ": " << seen.toDisplayString (false);
    EXPECT_NEAR (seen.getBlue(), wanted.getBlue(), tolerance) << where << ": " << seen.toDisplayString (false);
}
} // namespace mireltest
