// Lining up two takes by their music: alignSignals on two 5-minute backings against a bare FFTW
// r2c/c2r cross-correlation of the same reduced signals with a plain argmax, in the same run; and
// alignTakesByBacking end to end on two 5-minute take folders, with its peak resident memory
// (run it alone, --benchmark_filter=AlignTakes, for a figure of its own).

#include "takes/TakeAlignment.h"

#include "BenchSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <sys/resource.h>

#include <cmath>
#include <complex>
#include <random>

namespace
{
constexpr double rate = 48000.0;
constexpr int minutes = 5;
// The shift the benchmarks must find, positive because b starts this many samples into a. It is
// not a multiple of the reduction factor 16: 12345 / 16 is about 771.6.
constexpr juce::int64 lag = 12345;

// Chords that change every half second with noise bursts on the beats.
std::vector<float> song (int n, unsigned seed)
{
    std::vector<float> out ((size_t) n, 0.0f);
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);
    const int beat = (int) (0.5 * rate);
    for (int at = 0; at < n; at += beat)
    {
        // One of twelve semitones from 110 Hz up to about 207.7 Hz. The noise bursts draw from the
        // same generator, so changing the order of the draws changes the whole song for a given
        // seed.
        const double root = 110.0 * std::pow (2.0, (double) (random() % 12) / 12.0);
        for (int i = 0; i < beat && at + i < n; ++i)
        {
            const double t = i / rate;
            const double decay = std::exp (-3.0 * t);
            // t restarts on each beat, so a chord has decayed to exp (-1.5), about 0.22, when the
            // next begins. Three sines at 0.2 plus a burst at 0.3 stay within 0.9.
            out[(size_t) (at + i)] = (float) (0.2 * decay
                                              * (std::sin (juce::MathConstants<double>::twoPi * root * t)
                                                 + std::sin (juce::MathConstants<double>::twoPi * root * 1.26 * t)
                                                 + std::sin (juce::MathConstants<double>::twoPi * root * 1.5 * t)));
            if (i < 2000)
                out[(size_t) (at + i)] += 0.3f * u (random) * (float) (1.0 - i / 2000.0);
        }
    }
    return out;
}

struct Backings
{
    std::vector<float> a, b;
    Backings()
    {
        const int n = (int) (minutes * 60 * rate);
        // The extra lag samples let b, copied from offset lag, still hold n = 14,400,000 samples,
        // with b[i] equal to a[i + lag] before the noise. a is cut to n only after that copy,
        // which reads past n.
        a = song (n + (int) lag, 5);
        b.assign (a.begin() + lag, a.begin() + lag + n);
        std::mt19937 random (9);
        std::uniform_real_distribution<float> u (-0.01f, 0.01f);
        for (auto& v : b)
            v += u (random);
        a.resize ((size_t) n);
    }
};

// Built on the first call and then shared. The benchmarks reach it before their loops, so making
// the songs is not timed.
Backings& backings()
{
    static Backings signals;
    return signals;
}

void BM_AlignSignals (benchmark::State& state)
{
    auto& s = backings();
    const juce::int64 none[2] = { 0, 0 };
    for (auto _ : state)
    {
        const auto r = alignSignals (s.a.data(), (int) s.a.size(), s.b.data(), (int) s.b.size(), rate, none);
        // The exact sample is required here, while the yardstick below can resolve no finer than
        // its reduced step.
        if (r.lagSamples != lag)
            state.SkipWithError ("wrong lag");
        benchmark::DoNotOptimize (r);
    }
}

// The yardstick: the plain correlation of the already reduced signals, peak by argmax.
void BM_BareFftwCrossCorrelation (benchmark::State& state)
{
    auto& s = backings();
    const int d = 16;
    const auto a = decimateForAlignment (s.a.data(), (int) s.a.size(), d);
    const auto b = decimateForAlignment (s.b.data(), (int) s.b.size(), d);
    int n = 2;
    // Room for both signals end to end, so the circular correlation cannot wrap one lag onto
    // another. Two signals of about 900,000 values need 1,800,000, which gives n = 2,097,152.
    while (n < (int) (a.size() + b.size()))
        n *= 2;
    for (auto _ : state)
    {
        float* x = fftwf_alloc_real ((size_t) n);
        float* y = fftwf_alloc_real ((size_t) n);
        auto* fx = fftwf_alloc_complex ((size_t) n / 2 + 1);
        auto* fy = fftwf_alloc_complex ((size_t) n / 2 + 1);
        // FFTW_ESTIMATE chooses a plan without trial transforms. Allocation and planning sit
        // inside the loop and count towards the time.
        const auto px = fftwf_plan_dft_r2c_1d (n, x, fx, FFTW_ESTIMATE);
        const auto py = fftwf_plan_dft_r2c_1d (n, y, fy, FFTW_ESTIMATE);
        const auto inverse = fftwf_plan_dft_c2r_1d (n, fx, x, FFTW_ESTIMATE);
        std::fill (x, x + n, 0.0f);
        std::fill (y, y + n, 0.0f);
        std::copy (a.begin(), a.end(), x);
        std::copy (b.begin(), b.end(), y);
        fftwf_execute (px);
        fftwf_execute (py);
        for (int k = 0; k <= n / 2; ++k)
        {
            const std::complex<float> p (fx[k][0], fx[k][1]), q (fy[k][0], fy[k][1]);
            // Conjugating b's spectrum puts the peak at the k where a[i + k] matches b[i], which
            // is a positive lag. The inverse is left unscaled, since a constant factor does not
            // move the maximum.
            const auto c = p * std::conj (q);
            fx[k][0] = c.real();
            fx[k][1] = c.imag();
        }
        fftwf_execute (inverse);
        const auto best = std::max_element (x, x + n) - x;
        // Index 771 gives 12336 and 772 gives 12352, both within 16 samples of the lag; 770 and
        // 773 are too far off.
        if (std::abs ((juce::int64) best * d - lag) > d)
            state.SkipWithError ("wrong lag");
        benchmark::DoNotOptimize (best);
        fftwf_destroy_plan (px);
        fftwf_destroy_plan (py);
        fftwf_destroy_plan (inverse);
        fftwf_free (x);
        fftwf_free (y);
        fftwf_free (fx);
        fftwf_free (fy);
    }
}

// Two take folders with stereo 32-bit float backings, as the recorder writes them.
struct BenchTakes
{
    juce::File root, a, b;
    BenchTakes()
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("mirel-bench-align", "");
        a = root.getChildFile ("Take A");
        b = root.getChildFile ("Take B");
        write (a, backings().a);
        write (b, backings().b);
    }
    ~BenchTakes() { root.deleteRecursively(); }

    static void write (const juce::File& take, const std::vector<float>& x)
    {
        take.createDirectory();
        // The writer owns the stream and completes the WAV header when it is destroyed on return,
        // before the files are read.
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            new juce::FileOutputStream (take.getChildFile ("Backing.wav")), rate, 2, 32, {}, 0));
        const float* channels[] = { x.data(), x.data() };
        writer->writeFromFloatArrays (channels, 2, (int) x.size());
    }
};

void BM_AlignTakesByBacking (benchmark::State& state)
{
    // Static, so both arguments use the same files, which are deleted at program exit.
    static BenchTakes takes;
    const double stretch[2] = { state.range (0) == 0 ? 0.0 : 60.0, state.range (0) == 0 ? 0.0 : 90.0 };
    for (auto _ : state)
    {
        const auto r = alignTakesByBacking (takes.a, takes.b, stretch);
        if (! r.ok || r.lagSamples != lag)
            state.SkipWithError ("not lined up");
        benchmark::DoNotOptimize (r);
    }
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes. The mark covers the whole process, including about 110
    // MB for the two songs in memory, and never falls, so a later run cannot report less than an
    // earlier one.
    state.counters["peak_rss_MB"] = (double) usage.ru_maxrss / 1024.0;
}
} // namespace

BENCHMARK (BM_AlignSignals)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (BM_BareFftwCrossCorrelation)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (BM_AlignTakesByBacking)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (3);
