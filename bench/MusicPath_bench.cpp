/*
 * Times music stages on 480-sample stereo blocks, first chained in one path and then alone. The
 * chained benchmark builds a MusicPath, whose constructor prepares and switches on its stages, and
 * passes it music and voice noise block by block. The single benchmarks prepare one stage and give
 * runStage a lambda that fits that stage's argument list to a common left, right and voice call.
 * Both loops start a block by copying fixed noise over the work buffers, so a stage never gets its
 * own earlier output as input.
 */
#include "dsp/MusicEqStage.h"
#include "dsp/MusicEqProfiles.h"
#include "dsp/SmallSpeakers.h"
#include "dsp/SongLeveller.h"
#include "dsp/VocalReducer.h"
#include "dsp/VocalSpace.h"
#include "dsp/VoiceOverMusicMeter.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr int blockSize = 480;
constexpr double rate = 48000.0;

using benchsupport::setNsPerSample;

std::vector<float> noise (int n, unsigned seed, float amp)
{
    return benchsupport::uniformNoise (n, seed, amp);
}

// The music stages in the processor's order, all switched on, on stereo music with a voice.
struct MusicPath
{
    VocalReducer reducer;
    SongLeveller leveller;
    SmallSpeakers speakers;
    MusicEqStage eq;
    VocalSpaceStage space;
    VoiceOverMusicMeter meter;

    MusicPath()
    {
        reducer.prepare (rate);
        leveller.prepare (rate);
        speakers.prepare (rate);
        // The returned pointer is dereferenced at once, so the name must be one that the profile
        // lookup knows.
        eq.setBands (findMusicEqProfile ("laptop")->bands);
        eq.enabled = true;
        eq.prepare (rate);
        space.prepare (rate);
        meter.prepare (rate);
        reducer.enabled = leveller.enabled = speakers.enabled = space.enabled = true;
        reducer.amount = 0.7f;
        speakers.width = 1.2f;
    }

    // The stages share l and r, so each works on what the one before left there. The voice
    // pointers are const and only read.
    void process (float* l, float* r, const float* vl, const float* vr, int n)
    {
        reducer.process (l, r, n);
        leveller.process (l, r, n);
        speakers.process (l, r, n);
        eq.process (l, r, n);
        space.process (l, r, vl, vr, n);
        // Last, so the voice is compared with the music as the other stages left it. Here the
        // voice pair comes before the music pair.
        meter.process (vl, vr, l, r, n);
    }
};
} // namespace

// ns per stereo sample of the whole music path (the music is refreshed each block so that the
// leveller's gain stays moderate).
static void BM_MusicPathStereo (benchmark::State& state)
{
    // Built outside the loop: preparation is not timed, and stage state carries over from block to
    // block.
    MusicPath path;
    const auto srcL = noise (blockSize, 1, 0.3f), srcR = noise (blockSize, 2, 0.3f);
    const auto voiceL = noise (blockSize, 3, 0.2f), voiceR = noise (blockSize, 4, 0.2f);
    std::vector<float> l (srcL), r (srcR);
    for (auto _ : state)
    {
        // The copies are timed too, but sizes match, so the vectors keep their storage.
        l = srcL;
        r = srcR;
        path.process (l.data(), r.data(), voiceL.data(), voiceR.data(), blockSize);
        benchmark::DoNotOptimize (l.data());
        benchmark::DoNotOptimize (r.data());
    }
    setNsPerSample (state, blockSize);
}
BENCHMARK (BM_MusicPathStereo);

// Each stage alone, on stereo.
template <typename Run>
static void runStage (benchmark::State& state, Run&& run)
{
    const auto srcL = noise (blockSize, 1, 0.3f), srcR = noise (blockSize, 2, 0.3f);
    const auto voice = noise (blockSize, 3, 0.2f);
    std::vector<float> l (srcL), r (srcR);
    for (auto _ : state)
    {
        l = srcL;
        r = srcR;
        run (l.data(), r.data(), voice.data());
        benchmark::DoNotOptimize (l.data());
    }
    setNsPerSample (state, blockSize);
}

static void BM_VocalReducer (benchmark::State& state)
{
    VocalReducer s;
    s.prepare (rate);
    s.enabled = true;
    runStage (state, [&] (float* l, float* r, const float*) { s.process (l, r, blockSize); });
}
BENCHMARK (BM_VocalReducer);

static void BM_SongLeveller (benchmark::State& state)
{
    SongLeveller s;
    s.prepare (rate);
    s.enabled = true;
    runStage (state, [&] (float* l, float* r, const float*) { s.process (l, r, blockSize); });
}
BENCHMARK (BM_SongLeveller);

static void BM_SmallSpeakers (benchmark::State& state)
{
    SmallSpeakers s;
    s.prepare (rate);
    s.enabled = true;
    s.width = 1.2f;
    runStage (state, [&] (float* l, float* r, const float*) { s.process (l, r, blockSize); });
}
BENCHMARK (BM_SmallSpeakers);

static void BM_VocalSpace (benchmark::State& state)
{
    VocalSpaceStage s;
    s.prepare (rate);
    s.enabled = true;
    // One voice channel and a null second one, while the whole path passes two.
    runStage (state, [&] (float* l, float* r, const float* v) { s.process (l, r, v, nullptr, blockSize); });
}
BENCHMARK (BM_VocalSpace);

static void BM_VoiceOverMusicMeter (benchmark::State& state)
{
    VoiceOverMusicMeter s;
    s.prepare (rate);
    // The voice goes first, as in MusicPath::process.
    runStage (state, [&] (float* l, float* r, const float* v) { s.process (v, nullptr, l, r, blockSize); });
}
BENCHMARK (BM_VoiceOverMusicMeter);
