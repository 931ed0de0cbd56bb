#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <cmath>
#include <vector>

namespace mireldsp
{
// The file in mono, box-averaged down by a whole factor to about 12000 Hz, as the processor's
// music analysis hears it. rate is updated to the new rate.
inline std::vector<float> musicAnalysisFeed (const juce::AudioBuffer<float>& buffer, double& rate)
{
    const int factor = std::max (1, (int) std::lround (rate / 12000.0));
    const int channels = std::max (1, buffer.getNumChannels());
    std::vector<float> out ((size_t) (buffer.getNumSamples() / factor));
    for (size_t i = 0; i < out.size(); ++i)
    {
        float sum = 0.0f;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int k = 0; k < factor; ++k)
                sum += buffer.getSample (ch, (int) i * factor + k);
        out[i] = sum / (float) (factor * channels);
    }
    rate /= factor;
    return out;
}

inline std::vector<float> monoOf (const juce::AudioBuffer<float>& buffer)
{
    std::vector<float> mono ((size_t) buffer.getNumSamples(), 0.0f);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            mono[(size_t) i] += buffer.getSample (ch, i) / (float) buffer.getNumChannels();
    return mono;
}
} // namespace mireldsp
