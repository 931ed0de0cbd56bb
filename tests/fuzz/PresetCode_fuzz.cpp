// Pasted preset codes: the import on the real parameter layout, and the inflater on the raw bytes.
// The GCC build replays the seeds through the same entry point as an ordinary test.
#include "presets/PresetShareCodes.h"
#include "../support/ParameterHost.h"
#include "services/JsonFields.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace presetcodefuzz
{
inline mireltest::ParameterHost* host = nullptr;

inline void check (bool ok, const char* what)
{
    if (! ok)
    {
        std::fprintf (stderr, "preset code fuzz: %s\n", what);
        std::abort();
    }
}

inline void checkValues (const juce::NamedValueSet& values, const juce::StringArray& ids)
{
    for (const auto& entry : values)
    {
        const auto id = entry.name.toString();
        check (ids.contains (id), "an ID outside its list");
        auto* parameter = host->tree.getParameter (id);
        check (parameter != nullptr, "an unknown parameter");
        const auto& range = parameter->getNormalisableRange();
        const double v = entry.value;
        check (v >= range.start && v <= range.end, "a value outside its range");
        check (std::abs ((double) range.snapToLegalValue ((float) v) - v) <= 1.0e-5 * ((double) range.end - range.start),
               "a value off its grid");
        if (dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr
            || dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr
            || dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr)
            check (v == std::round (v), "a choice that is not whole");
    }
}

inline juce::String textOf (const uint8_t* data, size_t size)
{
    const auto* chars = reinterpret_cast<const char*> (data);
    if (juce::CharPointer_UTF8::isValidString (chars, (int) size))
        return textFromUtf8Bytes (chars, size);
    juce::String text;
    text.preallocateBytes (size * 2);
    for (size_t i = 0; i < size; ++i)
        text += juce::String::charToString ((juce::juce_wchar) data[i]);
    return text;
}
} // namespace presetcodefuzz

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // never deleted: JUCE's statics are gone by the time an exit handler would run
    static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI(); // a static, so the leak checker sees it in use
    juce::ignoreUnused (juceInitialiser);
    presetcodefuzz::host = new mireltest::ParameterHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace presetcodefuzz;
    juce::String json, error;
    if (inflatePresetJson (data, size, json, error))
        check (json.getNumBytesAsUTF8() <= (size_t) (maxPresetJsonBytes + presetInflatePieceBytes), "too much inflated");

    SharedPreset preset;
    if (importPresetCode (textOf (data, size), host->tree, preset, error))
    {
        check (error.isEmpty(), "an error text on success");
        check (preset.name.isNotEmpty() && preset.name.length() <= 32, "a bad name");
        checkValues (preset.sound, sharedSoundParameterIds());
        checkValues (preset.device, sharedDeviceParameterIds());
        // what comes in can go out and in again
        SharedPreset again;
        check (importPresetCode (exportPresetCode (preset, host->tree), host->tree, again, error), "a re-export fails");
    }
    else
        check (error.isNotEmpty(), "a failure without a message");
    return 0;
}
