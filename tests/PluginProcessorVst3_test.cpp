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

namespace
{
// The state as a host stores it for the plug-in: the plug-in's own bytes, base64, in the host's XML.
juce::MemoryBlock hostStateWith (const juce::MemoryBlock& pluginBytes)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (pluginBytes.toBase64Encoding());
    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (state, out);
    return out;
}

// What the plug-in keeps of its state, from the host's copy.
juce::String componentState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
    return component != nullptr ? component->getAllSubText() : juce::String();
}
} // namespace

TEST (PluginProcessorVst3, DamagedStatesFromFuzzingAreRefusedAndChangeNothing)
{
    juce::String error;
    auto plugin = loadBuiltVst3 (48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepareToPlay (48000.0, 512);
    const auto before = componentState (*plugin);
    ASSERT_TRUE (before.isNotEmpty());

    // Each seed as the plug-in's bytes, and its text inside a well-formed blob header; the
    // settings files carry theirs in "filterState".
    std::vector<std::pair<juce::String, juce::MemoryBlock>> blobs;
    for (const auto& f : mireltest::sourceDir().getChildFile ("tests/fuzz/seeds/state").findChildFiles (juce::File::findFiles, false))
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (f.loadFileAsData (bytes));
        if (f.hasFileExtension ("settings"))
        {
            auto xml = juce::parseXML (f);
            ASSERT_NE (xml, nullptr) << f.getFileName();
            bytes.reset();
            for (auto* v : xml->getChildIterator())
                if (v->getStringAttribute ("name") == "filterState")
                {
                    ASSERT_TRUE (bytes.fromBase64Encoding (v->getStringAttribute ("val"))) << f.getFileName();
                }
        }
        blobs.emplace_back (f.getFileName(), bytes);
        if (bytes.getSize() > 8 && memcmp (bytes.getData(), "VC2!", 4) != 0)
        {
            juce::MemoryBlock framed ("VC2!", 4);
            const auto skip = (size_t) (static_cast<const char*> (bytes.getData())[0] == 1 ? 1 : 0);
            const auto length = (juce::uint32) (bytes.getSize() - skip);
            framed.append (&length, 4);
            framed.append (static_cast<const char*> (bytes.getData()) + skip, length);
            blobs.emplace_back (f.getFileName() + " framed", framed);
        }
    }
    ASSERT_GE (blobs.size(), 36u);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (const auto& [name, bytes] : blobs)
    {
        SCOPED_TRACE (name);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto hostState = hostStateWith (bytes);
        plugin->setStateInformation (hostState.getData(), (int) hostState.getSize());
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0);
        EXPECT_EQ (componentState (*plugin), before);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, 0.25f * std::sin (0.05f * (float) i));
        plugin->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }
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
