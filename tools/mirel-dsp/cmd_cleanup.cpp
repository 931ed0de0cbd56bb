/*
 * Turns the command line into clean-up settings, runs the clean-up passes in place on a copy of
 * the first channel, and saves that copy as a mono file. The statistics the passes fill in are
 * printed as JSON after the file has been saved, so a failed write prints none.
 */
#include "DspTool.h"

#include "services/JsonWriter.h"
#include "takes/analysis/CleanupJob.h"

#include <cstdio>

// The dry-vocal clean-up of a voice file (first channel) with the take editor's options, printing
// what it measured and changed as the one-line JSON of "clean.json"'s "stats".
static const mireldsp::Command reg ("cleanup", "in.wav out.wav [dereverb] [denoise] [breathDb] [plosives] [clicks]",
                                    [] (const juce::StringArray& args) -> int {
    constexpr const char* line = "cleanup in.wav out.wav [dereverb 0..100] [denoise 0..100] [breathDb -20..0] [plosives 0|1] [clicks 0|1]";
    if (args.size() < 2 || args.size() > 7)
        return mireldsp::usage (line);
    // Options left out stay at 0, and values[i - 2] lines the third argument up with the first
    // option.
    double values[5] = { 0.0, 0.0, 0.0, 0.0, 0.0 };
    for (int i = 2; i < args.size(); ++i)
        if (! mireldsp::parseNumber (args[i], values[i - 2]))
            return mireldsp::usage (line);
    // The juce::var built below takes a counted reference to this object and frees it, so it needs
    // no delete.
    auto* options = new juce::DynamicObject();
    options->setProperty ("dereverb", values[0]);
    options->setProperty ("denoise", values[1]);
    options->setProperty ("breathDb", values[2]);
    options->setProperty ("plosives", values[3] != 0.0);
    options->setProperty ("clicks", values[4] != 0.0);
    const auto settings = CleanupSettings::fromVar (juce::var (options));

    juce::AudioBuffer<float> buffer;
    double rate = 0;
    if (! mireldsp::loadWav (args[0], buffer, rate))
        return 1;
    juce::AudioBuffer<float> voice (1, buffer.getNumSamples());
    voice.copyFrom (0, 0, buffer, 0, 0, buffer.getNumSamples());
    pitchanalysis::Result pitch;
    // The pitch analysis is made just for a breath setting below 0 dB; otherwise the passes
    // receive an empty result.
    if (settings.breathDb < 0.0f)
        pitch = pitchanalysis::analysePitch (voice.getReadPointer (0), voice.getNumSamples(), rate, {});
    CleanupStats stats;
    runCleanupPasses (voice.getWritePointer (0), voice.getNumSamples(), rate, settings, pitch, stats, {});
    if (! mireldsp::saveWav (args[1], voice, rate))
        return 1;
    std::printf ("%s\n", writeJson (stats.toVar(), JsonLayout::oneLine, 15).toRawUTF8());
    return 0;
});
