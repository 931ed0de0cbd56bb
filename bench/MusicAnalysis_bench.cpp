#include "dsp/BeatTracker.h"
#include "dsp/KeyDetector.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace
{
constexpr double feedRate = 12000.0;

// A C major triad with harmonics and a pulse every half second.
std::vector<float> music (int n)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / feedRate;
        double s = 0.0;
        for (double hz : { 261.63, 329.63, 392.0, 130.81 })
            for (int h = 1; h <= 3; ++h)
                s += std::sin (6.283185307179586 * hz * h * t) / h;
        s *= std::exp (-4.0 * std::fmod (t, 0.5));
        v[(size_t) i] = (float) (0.05 * s);
    }
    return v;
}
} // namespace

// One 8192-point music block: the key detector's heavy step, run every 4096 new samples.
static void BM_KeyDetectorMusicBlock (benchmark::State& state)
{
    KeyDetector detector;
    const auto block = music (KeyDetector::blockSize);
    for (auto _ : state)
    {
        detector.analyseMusicBlock (block.data(), feedRate, 4096 / (float) feedRate);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_KeyDetectorMusicBlock);

// One 0.25 s update: decay, tuning and the key estimate from the histograms.
static void BM_KeyDetectorUpdate (benchmark::State& state)
{
    KeyDetector detector;
    const auto block = music (KeyDetector::blockSize);
    for (int i = 0; i < 8; ++i)
        detector.analyseMusicBlock (block.data(), feedRate, 0.34f);
    for (auto _ : state)
        benchmark::DoNotOptimize (detector.update (0.25f));
}
BENCHMARK (BM_KeyDetectorUpdate);

// One second of the music feed through the beat tracker (94 onset frames, two tempo estimates
// over 8 s of onsets).
static void BM_BeatTrackerSecond (benchmark::State& state)
{
    BeatTracker tracker;
    const auto audio = music ((int) feedRate * 9);
    tracker.pushSamples (audio.data(), (int) audio.size() - (int) feedRate, feedRate);
    const float* second = audio.data() + audio.size() - (size_t) feedRate;
    for (auto _ : state)
    {
        for (int pos = 0; pos < (int) feedRate; pos += 4000)
            tracker.pushSamples (second + pos, 4000, feedRate);
        benchmark::DoNotOptimize (tracker.period);
    }
}
BENCHMARK (BM_BeatTrackerSecond);
