// The backing-music edit (reduction, eight-band EQ and levelling) rendered by mirel-dsp
// music-edit over a take's "Backing.wav", against sox running an EQ and a gain of similar work
// over the same file in the same run. Targets: at most 2 times sox's time; peak memory flat in the
// length of the backing (max_rss of a 60-minute backing within 16 MiB of a 10-minute one).
#include "ProgramRun.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

namespace
{
// A take folder whose "Backing.wav" is a stereo 48 kHz 16-bit song of the given minutes: a
// hard-panned chord, a centred tone and pink noise, made by sox once.
juce::File takeOfMinutes (int minutes)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("mirel-music-edit-bench")
                            .getChildFile ("take-" + juce::String (minutes) + "min");
    const auto song = folder.getChildFile ("Backing.wav");
    if (song.existsAsFile())
        return folder;
    folder.createDirectory();
    const auto seconds = std::to_string (minutes * 60);
    benchsupport::runProgram ({ "sox", "-n", "-r", "48000", "-c", "2", "-b", "16", song.getFullPathName().toStdString(), "synth",
                                seconds, "sine", "440", "sine", "660", "synth", seconds, "pinknoise", "amod", "0.1", "vol", "0.5" });
    return folder;
}

const char* allThree = R"({"eq": [[0, 30, 0, 0.707, true], [1, 90, 3, 0.707, true], [2, 250, -2, 1, true],)"
                       R"( [2, 800, 1, 1, true], [2, 2500, 2, 1, true], [2, 6000, -1, 1, true],)"
                       R"( [3, 10000, 2, 0.707, true], [4, 18000, 0, 0.707, true]], "vocalReduce": 70, "levelLufs": -14})";

void BM_MusicEditRender (benchmark::State& state)
{
    const auto take = takeOfMinutes ((int) state.range (0));
    benchsupport::Run run;
    for (auto _ : state)
    {
        take.getChildFile ("analysis").getChildFile ("music.json").deleteFile();
        run = benchsupport::runProgram ({ MIREL_DSP_TOOL_PATH, "music-edit", take.getFullPathName().toStdString(), allThree });
        state.SetIterationTime (run.seconds);
        if (run.status != 0)
            state.SkipWithError ("mirel-dsp music-edit failed");
    }
    state.counters["max_rss_kB"] = (double) run.maxRssKb;
}

void BM_SoxEqGain (benchmark::State& state)
{
    const auto take = takeOfMinutes ((int) state.range (0));
    benchsupport::measureProgram (state, { "sox", take.getChildFile ("Backing.wav").getFullPathName().toStdString(), "-b", "32",
                                           "-e", "floating-point", take.getChildFile ("sox.wav").getFullPathName().toStdString(),
                                           "highpass", "30", "bass", "3", "90", "equalizer", "250", "1q", "-2", "equalizer",
                                           "800", "1q", "1", "equalizer", "2500", "1q", "2", "equalizer", "6000", "1q", "-1",
                                           "treble", "2", "10000", "lowpass", "18000", "gain", "3" });
}
} // namespace

// Arguments: minutes of the backing. Manual time: the wall-clock time of the program.
BENCHMARK (BM_MusicEditRender)->Arg (10)->Arg (60)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (2);
BENCHMARK (BM_SoxEqGain)->Arg (10)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (2);
