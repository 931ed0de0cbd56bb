#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace mirel::dsp
{
// A WAV writer on a stream owned elsewhere (the owner closes it last and so sees every failure,
// the final header's included). 32-bit float files get the 18-byte format chunk that non-PCM
// formats carry (with its extension size, 0) in place of the framework's bare 16-byte one, in the
// same header size. Null when the framework refuses the rate, channels or bits.
std::unique_ptr<juce::AudioFormatWriter> createWavWriter (juce::OutputStream& target, double sampleRate, int channels,
                                                          int bitsPerSample, const juce::StringPairArray& tags = {});
} // namespace mirel::dsp
