// The music video's audio analysis of a 3-minute stereo take at 48 kHz (the loudness envelope and
// the band levels of its 5,400 video frames), beside FFTW's 2,048-point real transform of the same
// 5,400 blocks. Run on one core (taskset -c N); the analysis reports its ratio to the transforms.

#include "video/VideoAudioAnalysis.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <functional>
#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int frameCount = 5400; // 3 minutes at 30 frames a second
constexpr int blockSize = 2048;

struct Take
{
    std::vector<float> left, right;
};

// A bass line, a melody and noise, with a slow swell.
const Take& take()
{
    static const Take t = [] {
        Take s;
        const auto n = (size_t) (rate * 180.0);
        s.left.resize (n);
        s.right.resize (n);
        juce::Random random (166);
        for (size_t i = 0; i < n; ++i)
        {
            const double time = (double) i / rate;
            const double swell = 0.5 + 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * time / 40.0);
            const double bass = 0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * (55.0 + 10.0 * std::floor (time)) * time);
            const double tune = 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * (440.0 + 40.0 * std::sin (time)) * time);
            const double noise = 0.05 * (random.nextDouble() * 2.0 - 1.0);
            s.left[i] = (float) (swell * (bass + tune) + noise);
            s.right[i] = (float) (swell * (bass - tune) + noise);
        }
        return s;
    }();
    return t;
}

// FFTW's real transform of the frames' mono blocks, as the analysis forms them; seconds of one run.
struct Fftw
{
    float* in = fftwf_alloc_real (blockSize);
    fftwf_complex* out = fftwf_alloc_complex (blockSize / 2 + 1);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d (blockSize, in, out, FFTW_MEASURE);

    ~Fftw()
    {
        fftwf_destroy_plan (plan);
        fftwf_free (in);
        fftwf_free (out);
    }

    float run()
    {
        const auto& t = take();
        const auto count = (juce::int64) t.left.size();
        float sum = 0.0f;
        for (int k = 0; k < frameCount; ++k)
        {
            const auto first = (juce::int64) std::llround (k * rate / 30.0) - blockSize / 2;
            for (int i = 0; i < blockSize; ++i)
            {
                const auto at = first + i;
                in[i] = at >= 0 && at < count ? (t.left[(size_t) at] + t.right[(size_t) at]) * 0.5f : 0.0f;
            }
            fftwf_execute (plan);
            sum += out[100][0];
        }
        return sum;
    }
};

double secondsOf (const std::function<void()>& f)
{
    double best = 1e9;
    for (int i = 0; i < 5; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        f();
        best = std::min (best, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void BM_VideoAnalysis (benchmark::State& state)
{
    const auto& t = take();
    const auto count = (juce::int64) t.left.size();
    Fftw fftw;
    const double fftwSeconds = secondsOf ([&] { benchmark::DoNotOptimize (fftw.run()); });
    double total = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto envelope = loudnessEnvelope (t.left.data(), t.right.data(), count, rate);
        const auto bands = analyseVideoBands (t.left.data(), t.right.data(), count, rate);
        total += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        if (envelope.size() != 1800 || bands.size() != (size_t) frameCount)
            state.SkipWithError ("wrong sizes");
        benchmark::DoNotOptimize (bands.data());
    }
    state.counters["fftw_ms"] = fftwSeconds * 1000.0;
    state.counters["ratio_to_fftw"] = total / (double) state.iterations() / fftwSeconds;
}
BENCHMARK (BM_VideoAnalysis)->Unit (benchmark::kMillisecond)->MinTime (3.0);

// The yardstick alone.
void BM_FftwRealTransforms (benchmark::State& state)
{
    Fftw fftw;
    for (auto _ : state)
        benchmark::DoNotOptimize (fftw.run());
}
BENCHMARK (BM_FftwRealTransforms)->Unit (benchmark::kMillisecond);
} // namespace
