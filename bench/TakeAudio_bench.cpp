// The scan of a take's lines into its level profile: a 10-minute take with two lines and
// "Mix.wav", written as the recorder writes them, against libebur128's integrated loudness of
// the same three files read through libsndfile, in the same run (page cache warm). And the
// loudness estimate of a one-hour profile with 64 regions and 128 silences.

#include "takes/TakeAudio.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>
#include <sndfile.h>

#include <cstdlib>

namespace
{
constexpr double rate = 48000.0;

struct BenchTake
{
    BenchTake()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("mirel-bench-take", "");
        folder.createDirectory();
        const int minutes = std::getenv ("MIREL_BENCH_TAKE_MINUTES") != nullptr ? std::atoi (std::getenv ("MIREL_BENCH_TAKE_MINUTES")) : 10;
        const juce::int64 frames = (juce::int64) (minutes * 60 * rate);
        write ("Vocal (processed).wav", frames, 32, 1);
        write ("Backing.wav", frames, 32, 2);
        write ("Mix.wav", frames, 24, 3);
    }
    ~BenchTake() { folder.deleteRecursively(); }

    void write (const juce::String& name, juce::int64 frames, int bits, unsigned seed)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
            new juce::FileOutputStream (folder.getChildFile (name)), rate, 2, bits, {}, 0));
        const auto noise = benchsupport::uniformNoise (48000, seed, 0.3f);
        juce::AudioBuffer<float> chunk (2, 48000);
        chunk.copyFrom (0, 0, noise.data(), 48000);
        chunk.copyFrom (1, 0, noise.data(), 48000, 0.7f);
        for (juce::int64 pos = 0; pos < frames; pos += 48000)
            writer->writeFromAudioSampleBuffer (chunk, 0, (int) std::min<juce::int64> (48000, frames - pos));
    }

    juce::File folder;
};

BenchTake& benchTake()
{
    static BenchTake take;
    return take;
}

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
