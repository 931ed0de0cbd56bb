// Loads the built VST3 through JUCE's own host code, as a digital audio workstation would.
#include "BuildPaths.h"
#include "TestEnv.h"
#include "support/BuiltVst3.h"
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

// Scans the module for its descriptions, then creates an instance and takes it through a host's
// order of calls: prepare, one block, state out and back in, release, destroy. The ASSERT checks
// guard what later lines dereference, such as found[0] and plugin.
TEST (PluginHost, LoadsOneStereoEffectProcessesABlockAndUnloads)
{
    ASSERT_TRUE (juce::File (MIREL_VST3_PATH).isDirectory()) << MIREL_VST3_PATH;

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, MIREL_VST3_PATH);
    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0]->name, "Mirel Studio");
    EXPECT_FALSE (found[0]->isInstrument);
    EXPECT_EQ (found[0]->numInputChannels, 2);
    EXPECT_EQ (found[0]->numOutputChannels, 2);

    juce::String error;
    auto plugin = mireltest::loadBuiltVst3 (48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);

    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            buffer.setSample (ch, i, 0.25f * std::sin ((float) i * 0.05f));
    juce::MidiBuffer midi;
    plugin->processBlock (buffer, midi);
    // Any finite output passes, silence included; the first NaN or infinity ends the test.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));

    // The saved bytes go straight back in. An empty state fails the check, but the restored values
    // are not compared.
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    EXPECT_GT (state.getSize(), 0u);
    plugin->setStateInformation (state.getData(), (int) state.getSize());

    plugin->releaseResources();
    plugin.reset();
}
