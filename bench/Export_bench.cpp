// The take export's writers against the reference encoders on the same stereo 48 kHz WAV, each
// as a program of its own (mirel-dsp export, the lame and ffmpeg commands), so that all pay the
// same start and the same reading. Targets: within 1.2 times each tool's time; peak memory flat
// in the length of the take (max_rss of a 4-minute mix against a 1-minute one).
#include "ProgramRun.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <vector>

namespace
{
juce::File benchFolder()
{
    static const juce::File folder = [] {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("mirel-export-bench");
        f.createDirectory();
        return f;
    }();
    return folder;
}

// A stereo 48 kHz 16-bit WAV of the given minutes: two sines and noise.
juce::File mixOfMinutes (int minutes)
{
    const auto file = benchFolder().getChildFile ("mix-" + juce::String (minutes) + "min.wav");
    if (file.existsAsFile())
        return file;
    const double rate = 48000.0;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
    juce::AudioBuffer<float> block (2, 48000);
    juce::Random noise (3);
    for (int second = 0; second < minutes * 60; ++second)
    {
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const double t = second + i / rate;
            block.setSample (0, i, (float) (0.5 * std::sin (2 * juce::MathConstants<double>::pi * 440 * t)) + 0.05f * noise.nextFloat());
            block.setSample (1, i, (float) (0.4 * std::sin (2 * juce::MathConstants<double>::pi * 660 * t)) + 0.05f * noise.nextFloat());
        }
        writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
    }
    return file;
}

std::string path (const juce::File& f) { return f.getFullPathName().toStdString(); }

std::string out (const char* name) { return path (benchFolder().getChildFile (name)); }

void BM_ExportMp3_320 (benchmark::State& state)
{
    benchsupport::measureProgram (state, { MIREL_DSP_TOOL_PATH, "export", path (mixOfMinutes ((int) state.range (0))), out ("ours.mp3") });
}
void BM_LameCli_320 (benchmark::State& state)
{
    benchsupport::measureProgram (state, { "lame", "--quiet", "-b", "320", "-q", "2", path (mixOfMinutes ((int) state.range (0))), out ("lame.mp3") });
}
void BM_ExportM4a_192 (benchmark::State& state)
{
    benchsupport::measureProgram (state, { MIREL_DSP_TOOL_PATH, "export", path (mixOfMinutes ((int) state.range (0))), out ("ours.m4a") });
}
void BM_FfmpegAac_192 (benchmark::State& state)
{
    benchsupport::measureProgram (state, { "ffmpeg", "-v", "error", "-y", "-i", path (mixOfMinutes ((int) state.range (0))), "-c:a", "aac", "-b:a", "192k",
                      out ("ffmpeg.m4a") });
}
void BM_ExportWav24 (benchmark::State& state)
{
    benchsupport::measureProgram (state, { MIREL_DSP_TOOL_PATH, "export", path (mixOfMinutes ((int) state.range (0))), out ("ours.wav") });
}
} // namespace

// Arguments: minutes of the mix. Manual time: the wall-clock time of the program.
BENCHMARK (BM_ExportMp3_320)->Arg (1)->Arg (4)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_LameCli_320)->Arg (4)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_ExportM4a_192)->Arg (1)->Arg (4)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_FfmpegAac_192)->Arg (4)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_ExportWav24)->Arg (1)->Arg (4)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
