#pragma once

// A processor driven offline for support-sample tests: blocks of a sine go through processBlock
// while the sample's timer is ticked every 200 ms of audio.
#include "MessagePump.h"
#include "PluginProcessor.h"
#include "services/SupportSample.h"
#include "I18n.h"
#include <cmath>

namespace mireltest
{
struct SampleHarness
{
    std::unique_ptr<LarimonAudioProcessor> processor;
    juce::MidiBuffer midi;
    double phase = 0.0, rate;
    int block;

    explicit SampleHarness (double sampleRate = 48000.0, int blockSize = 512) : rate (sampleRate), block (blockSize)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        processor->setRateAndBufferSizeDetails (rate, block);
        processor->prepareToPlay (rate, block);
        i18n::applyTranslation (true); // the processor loads the default language; tests read English
    }

    void runBlock (float amplitude)
    {
        juce::AudioBuffer<float> buffer (2, block);
        for (int i = 0; i < block; ++i)
        {
            const auto v = amplitude * (float) std::sin (phase);
            buffer.setSample (0, i, v); // a microphone on the first input only
            buffer.setSample (1, i, 0.0f);
            phase += juce::MathConstants<double>::twoPi * 440.0 / rate;
        }
        processor->processBlock (buffer, midi);
    }

    // Feeds blocks, ticking the sample's timer every 200 ms of audio, until it leaves Recording or
    // maxSeconds of audio passed. Returns the audio seconds fed.
    double record (support::SupportSample& sample, float amplitude, double maxSeconds)
    {
        double fed = 0.0, nextTick = 0.2;
        int blocks = 0;
        while (sample.getState() == support::SupportSample::State::Recording && fed < maxSeconds)
        {
            runBlock (amplitude);
            fed += block / rate;
            if (++blocks % 16 == 0)
                juce::Thread::sleep (1); // lets the disk thread keep up
            if (fed >= nextTick)
            {
                sample.timerCallback();
                nextTick += 0.2;
            }
        }
        return fed;
    }
};

inline bool waitDone (support::SupportSample& s)
{
    return pumpUntil ([&] { return s.getState() == support::SupportSample::State::Ready || s.getState() == support::SupportSample::State::Failed; }, 30000);
}

} // namespace mireltest
