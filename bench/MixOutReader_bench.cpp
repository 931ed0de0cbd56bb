// The Mix Out ring reader: its speed, and its distortion at 48 -> 44.1 kHz beside libsamplerate's
// linear and fastest sinc converters.
#include "BenchSupport.h"
#include "MixOutRing.h"
#include "audio/MixOutReader.h"

#include <cmath>
#include <memory>
#include <vector>

#if MIREL_BENCH_HAS_SAMPLERATE
 #include <samplerate.h>
#endif

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double sourceRate = 48000.0, deviceRate = 44100.0, toneHz = 1000.0;

std::vector<float> tone (int n)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) (0.5 * std::sin (2.0 * pi * toneHz * i / sourceRate));
    return x;
}

// THD+N in dB: what is left after a least-squares sine fit at the tone, window by window (so a
// slow phase drift of the speed trim does not count as distortion).
double thdPlusNoiseDb (const std::vector<float>& y, size_t from)
{
    // 100 ms at the device rate, exactly 100 periods of the tone. A remainder shorter than a
    // window at the end is not measured.
    constexpr size_t window = 4410;
    double signal = 0.0, residual = 0.0;
    for (size_t start = from; start + window <= y.size(); start += window)
    {
        double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
        for (size_t i = 0; i < window; ++i)
        {
            const double w = 2.0 * pi * toneHz * (double) (start + i) / deviceRate;
            const double s = std::sin (w), c = std::cos (w);
            ss += s * s; sc += s * c; cc += c * c; ys += y[start + i] * s; yc += y[start + i] * c;
        }
        // Solves the two normal equations for the sine and cosine amplitudes. Over whole periods
        // ss and cc are both about 2205 and sc about 0, so the determinant stays far from zero.
        const double det = ss * cc - sc * sc;
        const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
        for (size_t i = 0; i < window; ++i)
        {
            const double w = 2.0 * pi * toneHz * (double) (start + i) / deviceRate;
            const double fit = a * std::sin (w) + b * std::cos (w);
            // Both sums run over all windows, so the result is one power ratio: a residual of a
            // millionth of the signal reads as -60 dB.
            signal += fit * fit;
            residual += (y[start + i] - fit) * (y[start + i] - fit);
        }
    }
    return 10.0 * std::log10 (residual / signal);
}

// Two seconds through the reader in 10 ms periods, as the audio thread writes and the sink reads.
std::vector<float> throughReader()
{
    auto ring = std::make_unique<MixOutRing>();
    MixOutReader reader;
    reader.reset (*ring);
    const auto x = tone (96000);
    std::vector<float> y, l (441), r (441);
    // 480 frames at 48 kHz and 441 at 44.1 kHz both last 10 ms, so the ring is filled as fast as
    // it is drained. The 200 rounds give 88200 samples.
    for (size_t at = 0; at + 480 <= x.size(); at += 480)
    {
        ring->write (x.data() + at, x.data() + at, 480, sourceRate);
        readMixOutRing (*ring, reader, l.data(), r.data(), 441, deviceRate);
        // Both channels carry the same tone, so the left one is enough.
        y.insert (y.end(), l.begin(), l.end());
    }
    return y;
}

void BM_ReadMixOutRing (benchmark::State& state)
{
    auto ring = std::make_unique<MixOutRing>();
    MixOutReader reader;
    reader.reset (*ring);
    // 480 samples are ten whole periods, so writing the same block again and again continues the
    // tone without a step.
    const auto x = tone (480);
    std::vector<float> l (441), r (441);
    for (auto _ : state)
    {
        ring->write (x.data(), x.data(), 480, sourceRate);
        readMixOutRing (*ring, reader, l.data(), r.data(), 441, deviceRate);
        benchmark::DoNotOptimize (l.data());
    }
    benchsupport::setNsPerSample (state, 441);
    // Measured after the timed loop on a ring of its own. The first 22050 samples, half a second,
    // are skipped so that the start does not count, which leaves 15 windows.
    state.counters["thd_n_db"] = thdPlusNoiseDb (throughReader(), 22050);
}
BENCHMARK (BM_ReadMixOutRing);

#if MIREL_BENCH_HAS_SAMPLERATE
void BM_LibsamplerateAnchor (benchmark::State& state)
{
    const int converter = (int) state.range (0);
    const auto x = tone (96000);
    // Room for the whole result: 96000 frames at a ratio of 0.91875 come to about 88200.
    std::vector<float> y (100000);
    long produced = 0;
    for (auto _ : state)
    {
        SRC_DATA d {};
        d.data_in = x.data();
        d.input_frames = (long) x.size();
        d.data_out = y.data();
        d.output_frames = (long) y.size();
        d.src_ratio = deviceRate / sourceRate;
        // Converts the whole mono signal in one call, so no converter state passes from one
        // iteration to the next.
        src_simple (&d, converter, 1);
        produced = d.output_frames_gen;
    }
    benchsupport::setNsPerSample (state, (int) produced);
    // Cuts off the unused end of the buffer, whose zeros would otherwise be measured as
    // distortion.
    y.resize ((size_t) produced);
    state.counters["thd_n_db"] = thdPlusNoiseDb (y, 22050);
    state.SetLabel (converter == SRC_LINEAR ? "linear" : "sinc fastest");
}
BENCHMARK (BM_LibsamplerateAnchor)->Arg (SRC_LINEAR)->Arg (SRC_SINC_FASTEST);
#endif
} // namespace
