// The plug-in state restore: the bytes as a host hands them over, and the same bytes as the
// text of a state blob.
#include "PluginProcessor.h"
#include <juce_events/juce_events.h>

static LarimonAudioProcessor* processor = nullptr;

// The processor is made once, outside the time limit of each input (planning its transforms is slow),
// and kept to the end.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Never shut down: JUCE's own statics are gone by the time an exit handler would run.
    static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI(); // a static, so the leak checker sees it in use
    juce::ignoreUnused (juceInitialiser);
    processor = new LarimonAudioProcessor();
    processor->prepareToPlay (48000.0, 256);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    processor->setStateInformation (data, (int) size);

    juce::MemoryBlock blob;
    blob.append ("VC2!", 4);
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) size);
    blob.append (&length, 4);
    blob.append (data, size);
    processor->setStateInformation (blob.getData(), (int) blob.getSize());

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    return 0;
}
