#pragma once

// A running session of the processor in 480-sample blocks: a song on its music input and a sung
// steady tone on its two inputs, as the singer records over a backing.

#include "PluginProcessor.h"

#include <cmath>
#include <vector>

namespace mireltest
{
struct SungSession
{
    static constexpr int block = 480;

    SungSession (LarimonAudioProcessor& p, double sampleRate) : processor (p), rate (sampleRate) {}

    // The song from sample `from` (silence past its end) under a tone of hz (peak 0.3), for a length.
    void run (const std::vector<float>& song, size_t from, double length, double hz)
    {
        position = from;
        for (int k = 0; k < (int) (length * rate / block); ++k)
        {
            float music[block];
            for (int i = 0; i < block; ++i, ++position)
                music[i] = position < song.size() ? song[position] : 0.0f;
            processor.writeMusicInput (music, music, block, rate);
            for (int i = 0; i < block; ++i)
            {
                const float v = 0.3f * (float) std::sin (phase);
                phase += 6.283185307179586 * hz / rate;
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    buffer.setSample (ch, i, v);
            }
            processor.processBlock (buffer, midi);
        }
    }

    LarimonAudioProcessor& processor;
    double rate;
    juce::AudioBuffer<float> buffer { 2, block };
    juce::MidiBuffer midi;
    size_t position = 0; // the song's next sample
    double phase = 0.0;
};
} // namespace mireltest
