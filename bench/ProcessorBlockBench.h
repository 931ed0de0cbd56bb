#pragma once

// The processor's block benchmark settings and signal, shared by the benchmark and the block render.

#include "PluginProcessor.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace benchsupport
{
using Settings = std::vector<std::pair<const char*, float>>;

struct ProcessorFixture
{
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 128;

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<LarimonAudioProcessor> processor;

    explicit ProcessorFixture (const Settings& settings)
    {
        // The processor loads and stores the interface language: keep that out of the real home.
        const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("mirel-bench-home");
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        set (settings);
        processor->prepareToPlay (rate, blockSize);
    }

    void set (const Settings& settings)
    {
        for (const auto& [id, value] : settings)
            if (auto* p = processor->parameters.getParameter (id))
                p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
};

// Every stage of the voice and the music on.
inline Settings allStagesSettings()
{
    return { { "SPEAKER_MODE", 1.0f }, { "HARMONY_ON", 1.0f }, { "ECHO_MIX", 30.0f },
             { "REVERB_SHORT_MIX", 20.0f }, { "MUSIC_TRANSPOSE", 2.0f }, { "MUSIC_EQ_ON", 1.0f },
             { "MUSIC_SPACE_ON", 1.0f }, { "MUSIC_LEVEL_ON", 1.0f }, { "MUSIC_VOX_ON", 1.0f },
             { "MUSIC_SPK_ON", 1.0f } };
}

// A 220 Hz tone with noise for the voice, noise for the music; the same blocks on every run.
struct AllStagesSignal
{
    std::mt19937 rng { 7 };
    std::uniform_real_distribution<float> noise { -0.05f, 0.05f };
    float music[2][ProcessorFixture::blockSize] {};
    double phase = 0.0;

    void fill (LarimonAudioProcessor& p, juce::AudioBuffer<float>& buffer)
    {
        constexpr double rate = ProcessorFixture::rate;
        for (int i = 0; i < ProcessorFixture::blockSize; ++i)
        {
            const float voice = 0.3f * (float) std::sin (phase) + noise (rng);
            phase += juce::MathConstants<double>::twoPi * 220.0 / rate;
            buffer.setSample (0, i, voice);
            buffer.setSample (1, i, voice);
            music[0][i] = noise (rng) * 4.0f;
            music[1][i] = noise (rng) * 4.0f;
        }
        p.writeMusicInput (music[0], music[1], ProcessorFixture::blockSize, rate);
    }
};
} // namespace benchsupport
