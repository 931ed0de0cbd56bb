/*
 * Times the feedback suppressor in two states: with its trackers kept busy by many steady tones,
 * and with its whole notch bank engaged. The first feeds one hop per pass from a looped tone
 * cluster, with a detuned cluster as the music reference. The second needs real detections before
 * it can measure, so it plays growing tones until the slots fill, then freezes them and times
 * short noise blocks. All signals are synthetic and the noise seeds fixed, so runs see the same
 * input.
 */
#include "dsp/FeedbackSuppressor.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double twoPi = 6.283185307179586;

// Sixteen steady tones plus noise: every analysis keeps all trackers busy.
std::vector<float> toneCluster (int n, double scale)
{
    // At scale 1.0 the tones start at 210 Hz and lie 173 Hz apart. The phase offset k keeps them
    // from all starting at zero together.
    std::mt19937 rng (3);
    std::normal_distribution<float> noise (0.0f, 0.001f);
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        double s = 0;
        for (int k = 0; k < 24; ++k)
            s += 0.02 * std::sin (twoPi * (210.0 * scale + 173.0 * k * scale) * i / rate + k);
        v[(size_t) i] = (float) s + noise (rng);
    }
    return v;
}

// Engages all twelve slots: four saved notches and eight learned from growing tones.
void engageTwelve (FeedbackSuppressor& s)
{
    s.enabled = true;
    // A former call leaves testMode on, and learning needs it off, so it is reset before the tones
    // play.
    s.testMode = false;
    s.prepare (rate);
    s.postSavedNotches ({ FeedbackSuppressor::NotchState { 250, -6, 0.1f, 0, 1 }, { 6000, -9, 0.1f, 0, 1 },
                          { 7000, -12, 0.1f, 0, 1 }, { 9000, -3, 0.1f, 0, 1 } });
    std::vector<float> block (256);
    const double hz[] = { 500, 800, 1100, 1600, 2100, 2900, 3700, 4600 };
    int64_t t = 0;
    for (double f : hz)
    {
        // Each tone plays until the detection count rises, or for at most 200 blocks, so a tone
        // that is never detected cannot hang the loop. Its level grows by a factor of 10^0.25,
        // about 5 dB, per 1024 samples: from 0.01 it reaches 1.0 after 8192 samples, which is 32
        // blocks. t runs on across blocks and keeps the sine continuous.
        const int before = s.getDetectionCount();
        for (int guard = 0; guard < 200 && s.getDetectionCount() == before; ++guard, t += 256)
        {
            for (int i = 0; i < 256; ++i)
                block[(size_t) i] = (float) (0.01 * std::pow (10.0, 0.25 * (double) (guard * 256 + i) / 1024.0)
                                             * std::sin (twoPi * f * (double) (t + i) / rate));
            s.process (block.data(), 256);
        }
        std::fill (block.begin(), block.end(), 0.0f);
        for (int i = 0; i < 40; ++i)
            s.process (block.data(), 256);
    }
    s.testMode = true;   // no further changes while measured
}
} // namespace

// One 1024-sample block that ends in an analysis, with all sixteen trackers in use and the
// music reference present; "worst_us" is the slowest such block seen.
static void BM_FeedbackAnalysisBlock (benchmark::State& state)
{
    FeedbackSuppressor s;
    s.enabled = true;
    s.testMode = true;
    s.prepare (rate);
    const int hop = FeedbackSuppressor::hopSize;
    const auto source = toneCluster (hop * 64, 1.0);
    // The factor 1.03 moves the reference off the source tones, for example from 210 Hz to 216.3
    // Hz.
    const auto music = toneCluster (hop * 64, 1.03);
    std::vector<float> block ((size_t) hop);
    size_t at = 0;
    // The offset moves in whole hops through a buffer of 64 hops, so a copy never runs past its
    // end. These 32 hops fill the history before timing starts.
    for (int i = 0; i < 32; ++i, at = (at + hop) % source.size())
    {
        std::copy (source.begin() + (long) at, source.begin() + (long) at + hop, block.begin());
        s.process (block.data(), hop);
        s.pushReference (music.data() + at, nullptr, hop);
    }

    double worst = 0;
    for (auto _ : state)
    {
        std::copy (source.begin() + (long) at, source.begin() + (long) at + hop, block.begin());
        const auto start = std::chrono::steady_clock::now();
        s.process (block.data(), hop);
        s.pushReference (music.data() + at, nullptr, hop);
        // The worst case covers the two suppressor calls only; the benchmark's own time also
        // includes the copy.
        worst = std::max (worst, std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize (block.data());
        at = (at + hop) % source.size();
    }
    state.counters["worst_us"] = worst;
}
BENCHMARK (BM_FeedbackAnalysisBlock);

// Per-sample cost of the notch bank with all twelve notches engaged (analyses included).
static void BM_FeedbackTwelveNotches (benchmark::State& state)
{
    FeedbackSuppressor s;
    engageTwelve (s);
    FeedbackSuppressor::AllNotches notches;
    // With fewer notches engaged the figure would be too low for its name, so the run stops here.
    if (s.exportNotchStates (notches) != FeedbackSuppressor::numSlots)
    {
        state.SkipWithError ("could not engage twelve notches");
        return;
    }

    constexpr int blockSize = 480;
    std::mt19937 rng (5);
    std::normal_distribution<float> noise (0.0f, 0.01f);
    std::vector<float> source (blockSize), block (blockSize);
    for (auto& v : source)
        v = noise (rng);

    // Samples since the slots were last engaged. The limit of 50 s is 2,400,000 samples, so the
    // rebuild comes after 5001 blocks of 480.
    int64_t processed = 0;
    for (auto _ : state)
    {
        // Learned notches start to recover after a minute of audio; build them again.
        if (processed > (int64_t) (50 * rate))
        {
            state.PauseTiming();
            engageTwelve (s);
            processed = 0;
            state.ResumeTiming();
        }
        std::copy (source.begin(), source.end(), block.begin());
        s.process (block.data(), blockSize);
        benchmark::DoNotOptimize (block.data());
        processed += blockSize;
    }
    benchsupport::setNsPerSample (state, blockSize);
}
BENCHMARK (BM_FeedbackTwelveNotches);
