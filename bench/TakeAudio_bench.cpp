// The scan of a take's lines into its level profile: a 10-minute take with two lines and
// "Mix.wav", written as the recorder writes them, against libebur128's integrated loudness of
// the same three files read through libsndfile, in the same run (page cache warm). And the
// loudness estimate of a one-hour profile with 64 regions and 128 silences.

#include "takes/TakeAudio.h"

#include "BenchSupport.h"
#include "BenchTake.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>
#include <sndfile.h>

#include <cstdlib>

namespace
{
constexpr double rate = benchsupport::takeRate;
using benchsupport::benchTake;

void BM_LoadTakeAudio (benchmark::State& state)
{
    const auto files = resolveTakeFiles (benchTake().folder);
    for (auto _ : state)
    {
        TakeAudio audio;
        juce::String error;
        if (! loadTakeAudio (audio, files, error, {}, {}))
            state.SkipWithError (error.toRawUTF8());
        benchmark::DoNotOptimize (audio.levelMatchDb);
    }
}

void BM_Libebur128OfTheThreeFiles (benchmark::State& state)
{
    const char* names[] = { "Vocal (processed).wav", "Backing.wav", "Mix.wav" };
    std::vector<float> buffer (8192 * 2);
    for (auto _ : state)
        for (const char* name : names)
        {
            SF_INFO info {};
            SNDFILE* file = sf_open (benchTake().folder.getChildFile (name).getFullPathName().toRawUTF8(), SFM_READ, &info);
            ebur128_state* st = ebur128_init ((unsigned) info.channels, (unsigned long) info.samplerate, EBUR128_MODE_I);
            for (sf_count_t n; (n = sf_readf_float (file, buffer.data(), 8192)) > 0;)
                ebur128_add_frames_float (st, buffer.data(), (size_t) n);
            double lufs = 0.0;
            ebur128_loudness_global (st, &lufs);
            benchmark::DoNotOptimize (lufs);
            ebur128_destroy (&st);
            sf_close (file);
        }
}

void BM_EstimateLoudnessOfAnHour (benchmark::State& state)
{
    TakeAudio audio;
    audio.sampleRate = rate;
    audio.blockSamples = 4800;
    audio.lineCount = 2;
    const int blocks = 36000;
    audio.lengthSamples = (juce::int64) blocks * 4800;
    const auto energy = benchsupport::uniformNoise (blocks, 9, 0.01f);
    for (int b = 0; b < blocks; ++b)
    {
        audio.lineEnergy[0].push_back (0.011 + energy[(size_t) b]);
        audio.lineEnergy[1].push_back (0.02);
        audio.crossEnergy.push_back (0.001);
    }
    TakeEdit edit;
    for (int i = 0; i < 128; ++i)
        edit.addSilence (i * 28.0 + 3.0, i * 28.0 + 4.5);
    for (int i = 0; i < 64; ++i)
    {
        TakeEdit::Region r;
        r.start = i * 56.0 + 10.0;
        r.end = r.start + 20.0;
        r.voiceDb = 3.0f;
        r.musicDb = -4.0f;
        edit.setRegion (r);
    }
    edit.fadeIn = edit.fadeOut = 2.0;
    for (auto _ : state)
        benchmark::DoNotOptimize (audio.estimateLoudness (edit));
}
} // namespace

BENCHMARK (BM_LoadTakeAudio)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_Libebur128OfTheThreeFiles)->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_EstimateLoudnessOfAnHour)->Unit (benchmark::kMillisecond);
