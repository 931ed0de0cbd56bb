// Reading a studio-preset catalogue of 1,000 online presets: JSON parse, validation and sort.

#include "presets/ServerPresets.h"
#include "services/JsonFields.h"

#include <benchmark/benchmark.h>

namespace
{
// The text is built on the first call and kept for later ones, so string building stays out of the
// measured work.
const juce::String& catalogueText()
{
    static const juce::String text = [] {
        juce::String presets;
        for (int i = 0; i < 1000; ++i)
        {
            if (i > 0)
                presets << ",";
            // As 7919 shares no factor with 1000, the keys cover 0 to 999 once each, in mixed
            // order: i = 1 gives 919, i = 2 gives 838. The sort value has only ten settings, so
            // 100 presets share each one and the sort meets many ties.
            presets << "{\"key\": \"online:preset-" << ((i * 7919) % 1000) << "\", \"name_vi\": \"" << juce::String (juce::CharPointer_UTF8 ("Giọng số ")) << i
                    << "\", \"name_en\": \"Voice " << i << "\", \"desc_vi\": \"" << juce::String (juce::CharPointer_UTF8 ("Mô tả dài cho giọng hát số ")) << i
                    << "\", \"desc_en\": \"A long description of voice " << i << "\", \"sort\": " << (i % 10)
                    << ", \"values\": {\"tune\": 55, \"tuneMode\": 1, \"lowCut\": 90, \"eq0\": -1.5, \"eq3\": 2,"
                       " \"reverb\": 35, \"reverbMode\": 1, \"retune\": 120, \"echo\": 12}}";
        }
        return juce::String (juce::CharPointer_UTF8 ("{\"rev\": 7, \"presets\": [")) + presets + "]}";
    }();
    return text;
}
} // namespace

static void BM_ParseValidateSortCatalogue (benchmark::State& state)
{
    const auto& text = catalogueText();
    for (auto _ : state)
    {
        // A fresh value for each pass, so parsing the text is part of the time, along with
        // validation and sorting.
        juce::var root;
        parseJsonSafely (text, root);
        auto catalog = serverpresets::parseCatalog (root, "1.13.0");
        benchmark::DoNotOptimize (catalog);
    }
    state.SetLabel ("1000 online presets");
}
BENCHMARK (BM_ParseValidateSortCatalogue)->Unit (benchmark::kMillisecond);
