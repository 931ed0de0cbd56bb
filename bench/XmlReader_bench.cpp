// Parsing outside XML: expat into juce::XmlElement (platform/XmlReader.h) against JUCE's own
// XmlDocument, on a processor state of the real size and a settings file.

#include "PluginProcessor.h"
#include "platform/XmlReader.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
// Built by the lambda on the first call and kept for the rest of the run, so both parsers read the
// identical string and later calls cost nothing.
const juce::String& stateText()
{
    static const juce::String text = []
    {
        // Declared before the processor so that it is destroyed after it: JUCE's message manager
        // must outlive the processor. Only the text leaves the lambda.
        juce::ScopedJuceInitialiser_GUI juce;
        LarimonAudioProcessor processor;
        auto xml = processor.parameters.copyState().createXml();
        return xml->toString (juce::XmlElement::TextFormat().singleLine());
    }();
    return text;
}

// Many short attributes plus one very long one; the first call also builds the state text if no
// benchmark has yet.
const juce::String& settingsText()
{
    static const juce::String text = []
    {
        juce::XmlElement doc ("PROPERTIES");
        for (int i = 0; i < 40; ++i)
        {
            auto* v = doc.createNewChildElement ("VALUE");
            v->setAttribute ("name", "key" + juce::String (i));
            // For example, i = 39 gives "key39" with "1443 text of a setting".
            v->setAttribute ("val", juce::String (i * 37) + " text of a setting");
        }
        juce::MemoryBlock state;
        // The byte count leaves out the terminating null, so only the text itself is encoded.
        state.append (stateText().toRawUTF8(), stateText().getNumBytesAsUTF8());
        auto* fs = doc.createNewChildElement ("VALUE");
        fs->setAttribute ("name", "filterState");
        fs->setAttribute ("val", state.toBase64Encoding());
        return doc.toString();
    }();
    return text;
}

// Call after the timing loop, when the iteration count is final; the 64-bit casts keep the product
// from overflowing an int.
void setBytes (benchmark::State& state, const juce::String& text)
{
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
    state.counters["bytes"] = (double) text.getNumBytesAsUTF8();
}

void BM_XmlExpat_State (benchmark::State& state)
{
    // Fetched before the loop so that constructing the processor stays out of the measured time.
    const auto& text = stateText();
    for (auto _ : state)
        benchmark::DoNotOptimize (mirel::platform::parseXmlSafely (text));
    setBytes (state, text);
}
BENCHMARK (BM_XmlExpat_State);

void BM_XmlJuce_State (benchmark::State& state)
{
    const auto& text = stateText();
    // The returned tree is a temporary freed in the same iteration, so the time covers parsing and
    // destruction.
    for (auto _ : state)
        benchmark::DoNotOptimize (juce::parseXML (text));
    setBytes (state, text);
}
BENCHMARK (BM_XmlJuce_State);

void BM_XmlExpat_Settings (benchmark::State& state)
{
    const auto& text = settingsText();
    for (auto _ : state)
        benchmark::DoNotOptimize (mirel::platform::parseXmlSafely (text));
    setBytes (state, text);
}
BENCHMARK (BM_XmlExpat_Settings);

void BM_XmlJuce_Settings (benchmark::State& state)
{
    const auto& text = settingsText();
    for (auto _ : state)
        benchmark::DoNotOptimize (juce::parseXML (text));
    setBytes (state, text);
}
BENCHMARK (BM_XmlJuce_Settings);
} // namespace
