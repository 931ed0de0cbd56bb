// The latency a digital audio workstation reads from the built VST3 is the delay the block makes.
#include "BuildPaths.h"
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace juce
{
// JUCE's own message pump step (builds without modal loops have no runDispatchLoopUntil).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

TEST (PluginProcessorLatencyVst3, HostSeesTheMeasuredImpulseDelay)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, MIREL_VST3_PATH);
    ASSERT_EQ (found.size(), 1);
    juce::String error;
    auto plugin = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;

    plugin->prepareToPlay (48000.0, 512);
    // The plug-in reports its latency as a component restart, which arrives as a message.
    for (int t = 0; t < 100 && plugin->getLatencySamples() == 0; ++t)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
        juce::Thread::sleep (10);
    }
    const int reported = plugin->getLatencySamples();
    EXPECT_GT (reported, 0);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const int impulseAt = 1500;
    int peakAt = -1;
    float peak = 0.0f;
    for (int block = 0; block < 16; ++block)
    {
        buffer.clear();
        const int local = impulseAt - block * 512;
        if (local >= 0 && local < 512)
            buffer.setSample (0, local, 0.5f);
        plugin->processBlock (buffer, midi);
        for (int i = 0; i < 512; ++i)
            if (std::abs (buffer.getSample (0, i)) > peak)
            {
                peak = std::abs (buffer.getSample (0, i));
                peakAt = block * 512 + i;
            }
    }
    plugin->releaseResources();
    EXPECT_GT (peak, 0.1f);
    EXPECT_EQ (peakAt - impulseAt, reported);
}
