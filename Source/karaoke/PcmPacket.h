#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace karaoke
{
// A page's audio packet: Base64 of interleaved stereo signed 16-bit little-endian samples. Fills
// left and right with value / 32768 and returns the frame count (trailing bytes ignored). Text
// that is not Base64 gives 0 frames and empty vectors, never part of a packet.
int decodePcmPacket (const juce::String& text, std::vector<float>& left, std::vector<float>& right);
} // namespace karaoke
