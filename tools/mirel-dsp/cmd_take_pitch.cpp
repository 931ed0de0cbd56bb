/*
 * Analyses the first channel of a wav file and prints one row per note, then stores the analysis
 * if a folder was given. The rows come first, so they are on standard output even when the folder
 * can't be made or written.
 */
#include "DspTool.h"

#include "takes/analysis/PitchAnalysisFiles.h"

#include <cstdio>

// The notes of a dry vocal (first channel) as CSV; with a folder, also its "analysis/pitch.bin"
// and "analysis/notes.json" as the take editor keeps them.
static const mireldsp::Command reg ("take-pitch", "in.wav [out-folder]", [] (const juce::StringArray& args) -> int {
    if (args.size() < 1 || args.size() > 2)
        return mireldsp::usage ("take-pitch in.wav [out-folder]");
    juce::AudioBuffer<float> buffer;
    double rate = 0;
    if (! mireldsp::loadWav (args[0], buffer, rate))
        return 1;
    const auto result = pitchanalysis::analysePitch (buffer.getReadPointer (0), buffer.getNumSamples(), rate, {});
    // A result without a sample rate is how the analysis reports that it refused the input.
    if (result.sampleRate <= 0.0)
    {
        std::fprintf (stderr, "the sample rate must be above 8000 Hz\n");
        return 1;
    }
    std::printf ("id,start,end,centre,drift,vibrato cents,vibrato Hz,level\n");
    for (const auto& n : result.notes)
        std::printf ("%d,%.4f,%.4f,%.3f,%.2f,%.2f,%.2f,%.2f\n", n.id, n.start, n.end, (double) n.centerMidi,
                     (double) n.driftCents, (double) n.vibratoCents, (double) n.vibratoHz, (double) n.levelDb);
    if (args.size() == 2)
    {
        // Relative paths start at the working directory, while an absolute path is taken as it is.
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (args[1]);
        if (! folder.isDirectory() && ! folder.createDirectory())
        {
            std::fprintf (stderr, "can't make the folder %s\n", folder.getFullPathName().toRawUTF8());
            return 1;
        }
        // Made from the input file itself, not from the samples decoded above, and stored along
        // with the result.
        const auto hash = pitchanalysis::hashDryVocal (juce::File::getCurrentWorkingDirectory().getChildFile (args[0]));
        if (! pitchanalysis::writePitchAnalysis (folder, result, hash))
        {
            std::fprintf (stderr, "can't write the analysis into %s\n", folder.getFullPathName().toRawUTF8());
            return 1;
        }
    }
    return 0;
});
