// The ambient effects' frame and the spectrum's sound reading on one core, as the render thread runs
// them once per 33 ms frame: rain and snow at full density around the person in a landscape frame,
// and the 48-band reading of the stream's sound beside one plain 2,048-point transform, its yardstick.
// Run on one core: taskset -c N build/bench/mirel_camera_bench --benchmark_filter='Ambient|Reactivity|Fft'

#include "camera/AmbientState.h"
#include "camera/AudioReactivity.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
void ambientSimulate (benchmark::State& bench)
{
    mrcam::SceneSettings scene;
    scene.landscape = 1;
    for (auto type : { mrcam::AmbientType::rain, mrcam::AmbientType::snow })
    {
        auto effect = mrcam::ambientEffectFromPreset (type, 1234);
        effect.density = 1.0f;
        effect.depth = mrcam::AmbientDepth::depth3d;
        scene.ambient.push_back (effect);
    }
    scene.spectrum.enabled = true;
    mrcam::AmbientState state;
    state.forcedLevel = 0;
    state.configure (scene);
    std::array<float, 48> bands {};
    for (int j = 0; j < 48; ++j)
        bands[(size_t) j] = 0.5f + 0.4f * (float) std::sin (j * 0.3);

    int n = 0;
    size_t particles = 0;
    for (auto _ : bench)
    {
        const double now = 1.0 + n / 30.0;
        const float music = 0.2f + 0.6f * (float) std::exp (-std::fmod (now, 0.5) * 12.0);
        auto frame = state.simulate (now, music, 0.3f, bands.data(), 16.0f / 9.0f);
        particles = frame.particles.size();
        benchmark::DoNotOptimize (frame.particles.data());
        ++n;
    }
    bench.counters["particles"] = (double) particles;
}

std::unique_ptr<mrcam::CameraAudioRing> musicRing()
{
    auto ring = std::make_unique<mrcam::CameraAudioRing>();
    juce::Random random (5);
    for (int i = 0; i < mrcam::CameraAudioRing::size; ++i)
        ring->samples[i] = 0.3f * (float) std::sin (i * 0.0577) + 0.1f * (random.nextFloat() - 0.5f);
    ring->writeIndex = 12345;
    ring->samplesWritten = 1 << 20;
    ring->rate = 48000.0;
    return ring;
}

void reactivityAnalyse (benchmark::State& bench)
{
    const auto ring = musicRing();
    mrcam::AudioReactivity reactivity;
    int n = 0;
    for (auto _ : bench)
    {
        ring->writeIndex = (12345 + 1600 * n++) & (mrcam::CameraAudioRing::size - 1);
        benchmark::DoNotOptimize (reactivity.analyse (ring.get(), 80.0, 1.0 / 30.0).data());
    }
}

void plainFft (benchmark::State& bench)
{
    juce::dsp::FFT fft (11);
    const auto ring = musicRing();
    std::vector<float> work (4096);
    for (auto _ : bench)
    {
        std::copy (ring->samples, ring->samples + 2048, work.begin());
        std::fill (work.begin() + 2048, work.end(), 0.0f);
        fft.performFrequencyOnlyForwardTransform (work.data(), true);
        benchmark::DoNotOptimize (work.data());
    }
}
} // namespace

BENCHMARK (ambientSimulate)->Name ("AmbientSimulateRainAndSnow")->Iterations (3000)->Unit (benchmark::kMicrosecond);
BENCHMARK (reactivityAnalyse)->Name ("ReactivityAnalyse")->Iterations (20000)->Unit (benchmark::kMicrosecond);
BENCHMARK (plainFft)->Name ("FftFrequencyOnly2048")->Iterations (20000)->Unit (benchmark::kMicrosecond);
