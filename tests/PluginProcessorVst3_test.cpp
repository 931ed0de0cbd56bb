// The processor's bus layouts as a digital audio workstation sees them through the built VST3.
#include "TestEnv.h"
#include "support/BuiltVst3.h"
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
using mireltest::loadBuiltVst3;

juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}
} // namespace

TEST (PluginProcessorVst3, AcceptsEqualMonoOrStereoLayoutsOnly)
{
    juce::String error;
    auto plugin = loadBuiltVst3 (48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    EXPECT_EQ (plugin->getName(), "Mirel Studio");
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());

    using Set = juce::AudioChannelSet;
    const std::tuple<Set, Set, bool> cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::mono(), Set::stereo(), false },
        { Set::create5point1(), Set::create5point1(), false },
    };
    for (const auto& [in, out, accepted] : cases)
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layoutOf (in, out)), accepted)
            << in.getDescription() << " -> " << out.getDescription();

    // Mono in, mono out runs: the voice passes.
    ASSERT_TRUE (plugin->setBusesLayout (layoutOf (Set::mono(), Set::mono())));
    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (1, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 20; ++block)
    {
        for (int i = 0; i < 512; ++i)
            buffer.setSample (0, i, 0.25f * std::sin (0.05f * (float) (block * 512 + i)));
        plugin->processBlock (buffer, midi);
    }
    EXPECT_GT (buffer.getMagnitude (0, 0, 512), 0.05f);
    EXPECT_LT (buffer.getMagnitude (0, 0, 512), 0.9f);
    plugin->releaseResources();
}

TEST (PluginProcessorVst3, HostSeesOneBypassParameter)
{
    juce::String error;
    auto plugin = loadBuiltVst3 (48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;

    int bypassCount = 0;
    for (auto* p : plugin->getParameters())
        if (p->getName (100).equalsIgnoreCase ("Bypass"))
            ++bypassCount;
    EXPECT_EQ (bypassCount, 1);

    // The host's bypass is the processor's own "Bypass" parameter, the first one.
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (100), "Bypass");
    EXPECT_EQ (bypass->getParameterIndex(), 0);
    bypass->setValueNotifyingHost (1.0f);
    EXPECT_EQ (plugin->getParameters()[0]->getValue(), 1.0f);
}
