// The processor's bus layouts as a digital audio workstation sees them through the built VST3.
#include "TestEnv.h"
#include "support/BuiltVst3.h"
#include "support/MessagePump.h"
#include "support/ParameterHost.h"
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
using mireltest::loadBuiltVst3;

// One input bus and one output bus; a layout with a different number of buses is not built here.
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
    // On failure the error text tells why, and the test stops before the null plug-in is used.
    ASSERT_NE (plugin, nullptr) << error;
    EXPECT_EQ (plugin->getName(), "Mirel Studio");
    EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());

    using Set = juce::AudioChannelSet;
    // The 5.1 row has equal sides and is still refused, so matching input and output is not
    // enough.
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
    // Prepared after the layout change, so the plug-in sets itself up for one channel and matches
    // the one-channel buffer.
    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (1, 512);
    juce::MidiBuffer midi;
    // 20 blocks are 10240 samples, about 0.21 s at 48 kHz, which gives the output time to settle
    // after the start. The sine's phase runs on across blocks, so block borders bring no clicks.
    for (int block = 0; block < 20; ++block)
    {
        for (int i = 0; i < 512; ++i)
            buffer.setSample (0, i, 0.25f * std::sin (0.05f * (float) (block * 512 + i)));
        plugin->processBlock (buffer, midi);
    }
    // Looks at the last block alone. The bounds are wide around the input's peak of 0.25: the
    // voice must be neither lost nor blown up.
    EXPECT_GT (buffer.getMagnitude (0, 0, 512), 0.05f);
    EXPECT_LT (buffer.getMagnitude (0, 0, 512), 0.9f);
    plugin->releaseResources();
}

namespace
{
// The state as a host stores it for the plug-in: the plug-in's own bytes, base64, in the host's XML.
juce::MemoryBlock hostStateWith (const juce::MemoryBlock& pluginBytes)
{
    // JUCE's VST3 hosting reads this shape: a VST3PluginState root whose IComponent child holds
    // the component's bytes as base64 text. With other names the bytes would not reach the
    // plug-in.
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (pluginBytes.toBase64Encoding());
    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (state, out);
    return out;
}

// What the plug-in keeps of its state, from the host's copy.
juce::String componentState (juce::AudioPluginInstance& plugin)
{
    // Takes hostStateWith's wrapping apart again but leaves the base64 as text, which is enough to
    // compare two states. Empty when the host's copy has no IComponent.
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
    // The reference for each blob below. It must not be empty, or a plug-in that returned no state
    // at all would pass the comparison.
    const auto before = componentState (*plugin);
    ASSERT_TRUE (before.isNotEmpty());

    // Each seed as the plug-in's bytes, and its text inside a well-formed blob header; the
    // settings files carry theirs in "filterState".
    std::vector<std::pair<juce::String, juce::MemoryBlock>> blobs;
    for (const auto& f : mireltest::sourceDir().getChildFile ("tests/fuzz/seeds/state").findChildFiles (juce::File::findFiles, false))
    {
        if (f.getFileName().startsWith ("valid-")) // whole states, the fuzzer's starting points
            continue;
        juce::MemoryBlock bytes;
        ASSERT_TRUE (f.loadFileAsData (bytes));
        if (f.hasFileExtension ("settings"))
        {
            auto xml = juce::parseXML (f);
            ASSERT_NE (xml, nullptr) << f.getFileName();
            // Drops the raw file, so a settings file without a filterState entry is tried as an
            // empty blob.
            bytes.reset();
            for (auto* v : xml->getChildIterator())
                if (v->getStringAttribute ("name") == "filterState")
                {
                    ASSERT_TRUE (bytes.fromBase64Encoding (v->getStringAttribute ("val"))) << f.getFileName();
                }
        }
        blobs.emplace_back (f.getFileName(), bytes);
        // Blobs that already start with the magic, or have 8 bytes or fewer, are tried only as
        // they are. The rest also get a correct header, so their text gets past the header check
        // and reaches the XML parser.
        if (bytes.getSize() > 8 && memcmp (bytes.getData(), "VC2!", 4) != 0)
        {
            juce::MemoryBlock framed ("VC2!", 4);
            // A first byte of 1 is left out of the framed text. A 100-byte seed starting with 1
            // gives a length of 99 and a block of 107 bytes: 4 of magic, 4 of length and the text.
            const auto skip = (size_t) (static_cast<const char*> (bytes.getData())[0] == 1 ? 1 : 0);
            const auto length = (juce::uint32) (bytes.getSize() - skip);
            // Appended in the machine's own byte order, which matches the header on little-endian
            // machines.
            framed.append (&length, 4);
            framed.append (static_cast<const char*> (bytes.getData()) + skip, length);
            blobs.emplace_back (f.getFileName() + " framed", framed);
        }
    }
    // A floor on the number of blobs, so a moved or empty seed folder fails the test instead of
    // passing it with nothing tried.
    ASSERT_GE (blobs.size(), 36u);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (const auto& [name, bytes] : blobs)
    {
        SCOPED_TRACE (name);
        // Refusing a blob must also be quick: the time covers wrapping and loading, and input that
        // makes the parser crawl fails at one second.
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto hostState = hostStateWith (bytes);
        plugin->setStateInformation (hostState.getData(), (int) hostState.getSize());
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0);
        // The same instance takes one blob after the other, so a damaged state that was partly
        // applied shows here under its own name.
        EXPECT_EQ (componentState (*plugin), before);

        // Filled anew for each blob, because processBlock writes its output over the input.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, 0.25f * std::sin (0.05f * (float) i));
        plugin->processBlock (buffer, midi);
        // A state can look unchanged and still have upset the processing, so the audio after each
        // load must hold no NaN or infinity.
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
    // Compared without regard to case, so a second bypass with another spelling is counted too.
    // JUCE's VST3 wrapper adds one of its own when a processor names none.
    for (auto* p : plugin->getParameters())
        if (p->getName (100).equalsIgnoreCase ("Bypass"))
            ++bypassCount;
    EXPECT_EQ (bypassCount, 1);

    // The host's bypass is the processor's own "Bypass" parameter, the first one.
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (100), "Bypass");
    EXPECT_EQ (bypass->getParameterIndex(), 0);
    // Written through the bypass pointer and read through the parameter list, which shows that
    // both are the same parameter.
    bypass->setValueNotifyingHost (1.0f);
    EXPECT_EQ (plugin->getParameters()[0]->getValue(), 1.0f);
}

// A host's reset gives what the plug-in started with.
TEST (PluginProcessorVst3, HostDefaultsAreTheStartValues)
{
    juce::String error;
    auto plugin = loadBuiltVst3 (48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    int roomParameters = 0;
    for (auto* p : plugin->getParameters())
    {
        // The instance is new and nothing has been written to it, so the current value is the
        // start value.
        EXPECT_NEAR (p->getDefaultValue(), p->getValue(), 1e-6f) << p->getName (100);
        // These two must also start clearly above zero; equal default and start values of 0 would
        // pass the check above. The count after the loop makes a renamed parameter fail instead of
        // being skipped.
        if (p->getName (100) == "Short Reverb" || p->getName (100) == "Echo Level")
        {
            ++roomParameters;
            EXPECT_GT (p->getDefaultValue(), 0.1f) << p->getName (100);
        }
        if (p->getName (100).endsWith (" On"))
        {
            EXPECT_EQ (p->getText (1.0f, 100), "On") << p->getName (100);
        }
    }
    EXPECT_EQ (roomParameters, 2);
}

namespace
{
// A host knows the parameters by their names; the layout gives each ID's name.
juce::String nameOfId (const juce::String& id)
{
    // Built once, on the first call, and kept for later lookups. An unknown ID gives an empty
    // name.
    static mireltest::ParameterHost layout;
    auto* p = layout.tree.getParameter (id);
    return p != nullptr ? p->getName (100) : juce::String();
}

// Finds a parameter by ID through its name, as the hosted instance is searched by name here. It
// returns the first match, so two parameters sharing a name could not be told apart. The pointer
// belongs to the plug-in, and null means not found.
juce::AudioProcessorParameter* hostParameter (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    const auto name = nameOfId (id);
    // The check for an empty name keeps an unknown ID from matching a parameter that has no name.
    for (auto* p : plugin.getParameters())
        if (name.isNotEmpty() && p->getName (100) == name)
            return p;
    return nullptr;
}

// The plug-in's own state tree inside the host's copy.
std::unique_ptr<juce::XmlElement> pluginTree (juce::AudioPluginInstance& plugin)
{
    // Two layers come off: the base64 text from the host's XML, then the binary blob around the
    // plug-in's own XML. The result is null when the bytes hold no readable tree.
    juce::MemoryBlock bytes;
    bytes.fromBase64Encoding (componentState (plugin));
    return juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
}
} // namespace

TEST (PluginProcessorVst3, StateMovesToASecondInstanceWithTheKeyBackInTheSongsKey)
{
    juce::String error;
    auto a = loadBuiltVst3 (48000.0, 512, error);
    ASSERT_NE (a, nullptr) << error;
    auto b = loadBuiltVst3 (48000.0, 512, error);
    ASSERT_NE (b, nullptr) << error;

    // Host writes, as automation would make them (normalised).
    const std::pair<const char*, float> writes[] = { { "GAIN", 0.3f }, { "REVERB_MIX", 0.71f }, { "KEY", 4.0f / 11.0f },
                                                     { "SCALE", 5.0f / 6.0f }, { "NOTE_1", 1.0f }, { "NOTE_2", 0.0f },
                                                     { "COMP_AMOUNT", 0.12f }, { "MUSIC_TRANSPOSE", 14.0f / 24.0f } };
    // The values are normalised. KEY 4/11 is key 4 of 0 to 11, and MUSIC_TRANSPOSE 14/24 is 2
    // steps above the middle of -12 to 12, so +2.
    for (const auto& [id, value] : writes)
    {
        auto* p = hostParameter (*a, id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (value);
    }
    for (const auto& [id, value] : writes)
        if (juce::String (id) != "KEY" && ! juce::String (id).startsWith ("NOTE_"))
        {
            EXPECT_NEAR (hostParameter (*a, id)->getValue(), value, 0.005f) << id;
        }
    // The processor's tick moves the key with the heard transposition (+2).
    auto* keyA = hostParameter (*a, "KEY");
    // The tick needs the message loop, so the test pumps it for up to 5 s. Key 4 moves to 6; the
    // tolerance of 0.01 is far below one key step of about 0.09.
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return std::abs (keyA->getValue() - 6.0f / 11.0f) < 0.01f; }, 5000));
    std::vector<float> notesA;
    // Read after the key has moved, so these are the switches as shifted by +2, not as written
    // above.
    for (int i = 0; i < 12; ++i)
        notesA.push_back (hostParameter (*a, "NOTE_" + juce::String (i))->getValue());

    // Properties and children travel along untouched.
    auto tree = pluginTree (*a);
    ASSERT_NE (tree, nullptr);
    EXPECT_EQ (tree->getIntAttribute ("followedMusicTranspose"), 2);
    // Added by hand to the saved tree, so the second instance must carry over data that was never
    // set through a parameter.
    tree->setAttribute ("userPreset", "Evening");
    tree->createNewChildElement ("MicCalibration")->setAttribute ("peakDb", -3.5);
    tree->createNewChildElement ("PresetReference")->setAttribute ("GAIN", -2.0);
    auto* notch = tree->createNewChildElement ("FeedbackNotches")->createNewChildElement ("Notch");
    notch->setAttribute ("hz", 1250.0);
    notch->setAttribute ("depthDb", -9.0);
    notch->setAttribute ("widthOct", 0.1);
    juce::MemoryBlock pluginBytes;
    juce::AudioProcessor::copyXmlToBinary (*tree, pluginBytes);
    const auto hostState = hostStateWith (pluginBytes);
    b->setStateInformation (hostState.getData(), (int) hostState.getSize());

    mireltest::ParameterHost layout;
    for (auto* p : layout.getParameters())
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (p)->paramID;
        // The transposition and what follows it are expected to differ in the second instance and
        // are checked on their own below.
        if (id == "MUSIC_TRANSPOSE" || id == "KEY" || id.startsWith ("NOTE_"))
            continue;
        auto *inA = hostParameter (*a, id), *inB = hostParameter (*b, id);
        ASSERT_TRUE (inA != nullptr && inB != nullptr) << id;
        EXPECT_EQ (inB->getValue(), inA->getValue()) << id;
    }
    EXPECT_NEAR (hostParameter (*b, "MUSIC_TRANSPOSE")->getValue(), 0.5f, 1e-6f); // 0 semitones
    // The state was saved with key 6 and a followed amount of 2. The new instance starts at
    // transposition 0, so loading takes the 2 back and gives key 4.
    EXPECT_NEAR (hostParameter (*b, "KEY")->getValue(), 4.0f / 11.0f, 1e-4f);
    // Undoes the same shift for the notes: switch 1 of the second instance equals switch 3 of the
    // first, and switch 11 wraps round to switch 1.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (hostParameter (*b, "NOTE_" + juce::String (i))->getValue(), notesA[(size_t) ((i + 2) % 12)]) << i;

    auto back = pluginTree (*b);
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->getStringAttribute ("userPreset"), "Evening");
    // Must be 0 along with the restored key; a leftover 2 would make the next follow move the key
    // down again.
    EXPECT_EQ (back->getIntAttribute ("followedMusicTranspose"), 0);
    for (auto* child : { "MicCalibration", "PresetReference", "FeedbackNotches" })
    {
        ASSERT_NE (back->getChildByName (child), nullptr) << child;
        // Compared with the edited tree, nested Notch element included. With false, the order of
        // the attributes counts as well.
        EXPECT_TRUE (back->getChildByName (child)->isEquivalentTo (tree->getChildByName (child), false)) << child;
    }
}
