#pragma once

#include "DspTool.h"

#include "takes/analysis/PitchAnalysis.h"

// The first channel of a voice file with its pitch analysis, and a mono output of its length.
namespace mireldsp
{
struct TakeVoice
{
    juce::AudioBuffer<float> buffer;
    double rate = 0.0;
    pitchanalysis::Result analysis;
    juce::AudioBuffer<float> out;

    const float* input() const { return buffer.getReadPointer (0); }
    int length() const { return buffer.getNumSamples(); }
};

// False (the reason printed) when the file is no usable voice.
inline bool loadTakeVoice (const juce::String& path, TakeVoice& voice)
{
    if (! loadVoiceWav (path, voice.buffer, voice.rate))
        return false;
    voice.analysis = pitchanalysis::analysePitch (voice.input(), voice.length(), voice.rate, {});
    voice.out.setSize (1, voice.length());
    voice.out.clear();
    return true;
}
} // namespace mireldsp
