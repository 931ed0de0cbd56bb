#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace mirel::platform
{
// An M4A file (the "ipod" flavour of MPEG-4, brand "M4A ") of stereo AAC from FFmpeg's own
// encoder, fed with 16-bit samples quantised with dither as they would be for a 16-bit encoder.
struct AacSinkState;
struct AacSinkStateDeleter
{
    void operator() (AacSinkState*) const;
};
using AacSink = std::unique_ptr<AacSinkState, AacSinkStateDeleter>;

// An open file at 44,100 or 48,000 Hz, or null with the error text: "AAC needs 44.1 or 48 kHz",
// the translated "M4A encoder (FFmpeg) not found..." when FFmpeg's libraries do not load, or
// "AAC encoder (0x%08x)" with the failing FFmpeg result (its own text goes to the log). The tags
// (keys "title", "artist", "comment"; empty values left out) go into the file's iTunes-style
// metadata.
AacSink openAacSinkWriter (const char* utf8Path, double sampleRate, int bitRate, const juce::StringPairArray& tags,
                           juce::String& error);
// Appends a block; fewer than one sample writes nothing and succeeds.
bool writeAacSamples (AacSinkState* state, const float* left, const float* right, int numSamples);
// Encodes what is left, writes the end of the file and closes it; true when nothing failed.
// The state is then empty; deleting a state that was not finished finishes it.
bool finishAacSink (AacSinkState* state);
} // namespace mirel::platform
