// The end of the audio block: the processed voice at the master gain, limited, to the device.
#include "PluginProcessor.h"

#include <cmath>

void LarimonAudioProcessor::processMusicAndOutputs (juce::AudioBuffer<float>& buffer, int n, bool, bool) noexcept
{
    const int numOut = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    float* out0 = buffer.getWritePointer (0);
    float* out1 = numOut > 1 ? buffer.getWritePointer (1) : nullptr;

    const float gainDb = gainParam->load();
    const float master = gainDb > -100.0f ? std::pow (10.0f, gainDb / 20.0f) : 0.0f;
    for (int i = 0; i < n; ++i)
    {
        streamLeft[i] = out0[i] * master;
        streamRight[i] = (out1 != nullptr ? out1[i] : out0[i]) * master;
    }
    streamLimiter.process (streamLeft, streamRight, n);
    limiterGain.store (streamLimiter.getReductionDb());

    const float gain = outputIsStream.load() ? 1.0f
                     : (outputMutedByGuardian.load() ? 0.0f : monitorLevelParam->load() / 100.0f);
    float peakLeft = 0.0f, peakRight = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        out0[i] = streamLeft[i] * gain;
        peakLeft = juce::jmax (peakLeft, std::abs (out0[i]));
        if (out1 != nullptr)
        {
            out1[i] = streamRight[i] * gain;
            peakRight = juce::jmax (peakRight, std::abs (out1[i]));
        }
    }
    if (out1 == nullptr)
        peakRight = peakLeft;
    outputMeterLeft.store (outputMeterLeft.load() * 0.72f + juce::jlimit (0.0f, 1.0f, peakLeft * 2.2f) * 0.28f);
    outputMeterRight.store (outputMeterRight.load() * 0.72f + juce::jlimit (0.0f, 1.0f, peakRight * 2.2f) * 0.28f);
}
