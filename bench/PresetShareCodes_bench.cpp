// Share codes: export plus import of a preset with every value off its default, and the refusal of
// a code whose JSON inflates to 10 MB (peak memory of the refusal in the label).
#include "presets/PresetShareCodes.h"
#include "../tests/support/ParameterHost.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace
{
// Expects a tree that still has its default values, since each preset value is derived from the
// parameter's current one.
SharedPreset fullPreset (const juce::AudioProcessorValueTreeState& tree)
{
    SharedPreset p;
    p.name = "Full preset";
    p.author = "Bench";
    p.desc = "Every sound and device value away from its default";
    p.app = "1.13.0";
    auto fill = [&tree] (const juce::StringArray& ids, juce::NamedValueSet& into) {
        // Moves each value to the other half of its normalised range: 0.3 becomes 0.77 and 0.5
        // becomes 0.23, a shift of at least 0.27. It is stored in the parameter's own units, so
        // 0.77 on a linear 0 to 100 range is 77. Ids without a parameter are left out.
        for (const auto& id : ids)
            if (auto* parameter = tree.getParameter (id))
                into.set (id, (double) parameter->convertFrom0to1 (parameter->getValue() < 0.5f ? 0.77f : 0.23f));
    };
    fill (sharedSoundParameterIds(), p.sound);
    fill (sharedDeviceParameterIds(), p.device);
    return p;
}

juce::String bombCode()
{
    // One repeated byte compresses extremely well, so 10 MiB of JSON fits in a short code.
    std::string json (10 * 1024 * 1024, '{');
    juce::MemoryOutputStream compressed;
    {
        // The compressor writes its last data when it is destroyed, so this scope must end before
        // the result is encoded.
        juce::GZIPCompressorOutputStream z (compressed, 9, 0);
        z.write (json.data(), json.size());
    }
    // Turns plain Base64 into the URL alphabet without padding: "ab+/==" becomes "ab-_".
    return "MR2:" + juce::Base64::toBase64 (compressed.getData(), compressed.getDataSize())
                        .replaceCharacter ('+', '-').replaceCharacter ('/', '_').trimCharactersAtEnd ("=");
}

long peakRssKb()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
} // namespace

static void BM_ExportImportFullPreset (benchmark::State& state)
{
    mireltest::ParameterHost host;
    const auto preset = fullPreset (host.tree);
    for (auto _ : state)
    {
        SharedPreset back;
        juce::String error;
        // The exported text goes straight into the import, so one iteration times the full round
        // trip.
        const bool ok = importPresetCode (exportPresetCode (preset, host.tree), host.tree, back, error);
        benchmark::DoNotOptimize (ok);
    }
    state.SetLabel (juce::String (exportPresetCode (preset, host.tree).length()).toStdString() + " characters");
}
BENCHMARK (BM_ExportImportFullPreset)->Unit (benchmark::kMicrosecond);

static void BM_RefuseInflationBomb (benchmark::State& state)
{
    mireltest::ParameterHost host;
    const auto code = bombCode();
    const auto before = peakRssKb();
    for (auto _ : state)
    {
        SharedPreset back;
        juce::String error;
        const bool ok = importPresetCode (code, host.tree, back, error);
        benchmark::DoNotOptimize (ok);
    }
    state.SetLabel ("code " + std::to_string (code.length()) + " chars, peak RSS growth "
                    + std::to_string (peakRssKb() - before) + " kB");
}
BENCHMARK (BM_RefuseInflationBomb)->Unit (benchmark::kMicrosecond);
