/*
 * Turns down spectral bins that stand out from the bands around them, working on overlapping
 * frames. A Layout holds what depends on the rate alone. Frames keeps rings that must be filled in
 * order: a frame is analysed, reduced once its neighbours' powers are there, and resynthesised
 * once the reductions up to two frames ahead exist. The range function drives these stages with
 * running counters and sums the frames in an accumulator. Its working state is local to the call,
 * so calls on separate ranges share only the input and output arrays.
 */
#include "takes/analysis/HarshnessReducer.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace harshness
{
namespace
{
// The FFT, window and bin layout of one rate.
struct Layout
{
    explicit Layout (double rate)
        : order (harshFftOrder (rate)), size (1 << order), hop (size / 4), fft (order), window ((size_t) size)
    {
        // The square root of a Hann window is applied before and after the transform, so a frame
        // is weighted by a full Hann. At a hop of a quarter frame those sum to 2, which the factor
        // 0.5 in the resynthesis undoes.
        for (int j = 0; j < size; ++j)
            window[(size_t) j] = (float) std::sqrt (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * j / size));
        const double beta = rate / size;
        k0 = std::max ((int) (1500.0 / beta), 1);
        k1 = std::min ((int) std::ceil (12000.0 / beta), size / 2 - 1);
        ew = std::max ((int) std::nearbyint (350.0 / beta), 1); // ties to even
        // kb covers the upper reference band of bin k1, and kp a further ew bins for the sliding
        // maximum, both stopping at bin size / 2. At 44100 Hz the size is 2048, giving k0 69, k1
        // 558, ew 16, kb 940 and kp 956.
        kb = std::min ((int) std::ceil (k1 * 1.6818) + 1, size / 2);
        kp = std::min (ew + kb, size / 2);
        weight.assign ((size_t) std::max (k1 + 1, 1), 0.0f);
        for (int k = k0; k <= k1; ++k)
        {
            const double hz = k * beta;
            double w = 1.0;
            if (hz < 2000.0)
                w *= std::clamp ((hz - 1500.0) / 500.0, 0.0, 1.0);
            if (hz > 10000.0)
                w *= std::clamp ((12000.0 - hz) / 2000.0, 0.0, 1.0);
            weight[(size_t) k] = (float) w;
        }
    }

    int order, size, hop;
    juce::dsp::FFT fft;
    std::vector<float> window;
    int k0 = 1, k1 = 0, ew = 1, kb = 0, kp = 0;
    std::vector<float> weight;
};

// Rings of the frames in flight: spectra and powers a few frames ahead of the synthesis, and the
// reductions of the five frames each output frame averages.
struct Frames
{
    // Eight slots are enough because a frame is resynthesised when at most three later ones have
    // been analysed. A longer look-ahead or average needs a larger ring, or slots still in use get
    // overwritten.
    static constexpr int ring = 8;

    Frames (const Layout& l, const float* in, int count) : layout (l), input (in), n (count)
    {
        for (auto& s : spectra)
            s.assign ((size_t) (2 * l.size), 0.0f);
        for (auto& p : powers)
            p.assign ((size_t) (l.kp + 1), 0.0f);
        for (auto& r : reductions)
            r.assign ((size_t) (l.k1 + 1), 0.0f);
        smooth.assign ((size_t) (l.kp + 1), 0.0);
        levels.assign ((size_t) (l.kp + 1), 0.0);
        envelope.assign ((size_t) (l.kb + 1), 0.0);
        sums.assign ((size_t) (l.kb + 2), 0.0);
        queue.assign ((size_t) (l.kp + 1), 0);
    }

    // Frame 0 starts three hops before sample 0, so the first hop of samples is covered by four
    // frames like the rest.
    juce::int64 frameStart (int f) const { return (juce::int64) (f + 1) * layout.hop - layout.size; }

    // The windowed input of frame f, transformed into its spectrum, with its power.
    void analyse (int f)
    {
        auto& s = spectra[(size_t) (f % ring)];
        std::fill (s.begin(), s.end(), 0.0f);
        const auto start = frameStart (f);
        for (int j = 0; j < layout.size; ++j)
        {
            const auto at = start + j;
            if (at >= 0 && at < n)
                s[(size_t) j] = input[at] * layout.window[(size_t) j];
        }
        layout.fft.performRealOnlyForwardTransform (s.data(), true);
        auto& p = powers[(size_t) (f % ring)];
        for (int k = 0; k <= layout.kp; ++k)
        {
            const float re = s[2 * (size_t) k], im = s[2 * (size_t) k + 1];
            p[(size_t) k] = re * re + im * im;
        }
    }

    // The reduction in dB of every band bin of frame f, from the powers of frames a..b around it.
    void reduce (int f, int a, int b)
    {
        auto& r = reductions[(size_t) (f % ring)];
        std::fill (r.begin(), r.end(), 0.0f);
        const int kp = layout.kp, kb = layout.kb, ew = layout.ew;
        const double frames = b - a + 1;
        for (int k = 0; k <= kp; ++k)
        {
            double sum = 0.0;
            for (int g = a; g <= b; ++g)
                sum += powers[(size_t) (g % ring)][(size_t) k];
            smooth[(size_t) k] = sum / frames;
        }
        double band = 0.0;
        for (int k = layout.k0; k <= layout.k1; ++k)
            band += smooth[(size_t) k];
        if (band < 1e-12)
            return;
        for (int k = 0; k <= kp; ++k)
            levels[(size_t) k] = 10.0 * std::log10 (smooth[(size_t) k] + 1e-20);

        // Sliding maximum over [k - ew, k + ew] with a queue of falling levels.
        int head = 0, tail = 0, next = 0;
        for (int k = 0; k <= kb; ++k)
        {
            const int reach = std::min (k + ew, kp);
            for (; next <= reach; ++next)
            {
                // An older bin that is no louder than the new one can't become the maximum again,
                // so it is dropped. The front of the queue is thus the loudest bin in reach, and
                // since a bin enters only once, tail stays within the kp + 1 entries.
                while (tail > head && levels[(size_t) queue[(size_t) (tail - 1)]] <= levels[(size_t) next])
                    --tail;
                queue[(size_t) tail++] = next;
            }
            while (queue[(size_t) head] < k - ew)
                ++head;
            envelope[(size_t) k] = tail > head ? levels[(size_t) queue[(size_t) head]] : -400.0;
        }
        sums[0] = 0.0;
        for (int k = 0; k <= kb; ++k)
            sums[(size_t) k + 1] = sums[(size_t) k] + envelope[(size_t) k];
        auto mean = [this, kb] (int x, int y) {
            y = std::min (y, kb);
            x = std::max (x, 0);
            return y < x ? 0.0 : (sums[(size_t) y + 1] - sums[(size_t) x]) / (y - x + 1);
        };
        for (int j = layout.k0; j <= layout.k1; ++j)
        {
            // The bands scale with j: for bin 100, local spans 94 to 106, below 59 to 80 and above
            // 125 to 169.
            const double local = mean ((int) std::floor (0.9439 * j), (int) std::ceil (1.0595 * j));
            const double below = mean ((int) std::floor (0.5946 * j), (int) std::ceil (0.7937 * j));
            const double above = mean ((int) std::floor (1.2599 * j), (int) std::ceil (1.6818 * j));
            // The mean of both sides counts unless they differ by more than 12 dB; then the louder
            // side less 6 dB is higher. With 40 dB below and 20 dB above, the reference is 34
            // rather than 30, so a steep slope is less easily taken for a peak.
            const double reference = std::max (std::max (above, below) - 6.0, (below + above) / 2.0);
            const double excess = local - reference;
            if (excess > 3.0)
            {
                // The cut fades in between 3 and 6 dB of excess: 4.5 dB gives 0.5 * 4.5 * 0.85 =
                // 1.9 dB, 6 dB gives 5.1 dB, and from about 14.1 dB the limit of 12 applies.
                const double cut = std::min ((excess - 3.0) / 3.0, 1.0) * excess * 0.85;
                r[(size_t) j] = (float) (std::min (cut, 12.0) * layout.weight[(size_t) j]);
            }
        }
    }

    const Layout& layout;
    const float* input;
    int n;
    std::array<std::vector<float>, ring> spectra, powers, reductions;
    std::vector<double> smooth, levels, envelope, sums;
    std::vector<int> queue;
};
} // namespace

int harshFftOrder (double sampleRate)
{
    const int needed = (int) (0.0427 * sampleRate);
    int order = 8;
    while (order < 14 && (1 << order) < needed)
        ++order;
    return order;
}

void reduceHarshness (const float* input, float* output, int n, double sampleRate, float strength, juce::int64 lo,
                      juce::int64 hi)
{
    if (n <= 0 || input == nullptr || output == nullptr)
        return;
    if (input != output)
        std::memmove (output, input, (size_t) n * sizeof (float));
    // The frames read the input from the output, which now holds it.
    reduceHarshnessRange (output, output, n, sampleRate, strength, lo, hi);
}

void reduceHarshnessRange (const float* input, float* output, int n, double sampleRate, float strength, juce::int64 lo,
                           juce::int64 hi)
{
    if (n <= 0 || input == nullptr || output == nullptr)
        return;
    const float s = std::isfinite (strength) ? std::clamp (strength, 0.0f, 1.0f) : 0.0f;
    lo = std::max<juce::int64> (lo, 0);
    hi = std::min<juce::int64> (hi, n);
    if (s <= 0.0f || hi <= lo || ! (sampleRate > 0.0))
        return;

    const Layout layout (sampleRate);
    const int N = layout.size, hop = layout.hop;
    // V is the last frame that starts before n, u the last that starts before hi. Reductions are
    // needed two frames beyond t..u and powers one beyond those, so that a sample comes out the
    // same whichever range it is processed in.
    const int V = (int) (((juce::int64) n + N - hop - 1) / hop);
    const int t = std::max ((int) (lo / hop) - 1, 0);
    const int u = (int) std::min<juce::int64> ((hi + N - hop - 1) / hop, V);
    const int a0 = std::max (t - 2, 0), a1 = std::min (u + 2, V);
    const int p0 = std::max (a0 - 1, 0), p1 = std::min (a1 + 1, V);

    Frames frames (layout, input, n);
    std::vector<double> accumulator ((size_t) (hi - lo), 0.0);
    std::vector<float> work ((size_t) (2 * N));
    std::vector<float> cut ((size_t) (layout.k1 + 1));
    int analysed = p0, reduced = a0;
    for (int f = t; f <= u; ++f)
    {
        const int lastReduction = std::min (a1, f + 2);
        for (; reduced <= lastReduction; ++reduced)
        {
            const int a = std::max (p0, reduced - 1), b = std::min (p1, reduced + 1);
            for (; analysed <= b; ++analysed)
                frames.analyse (analysed);
            frames.reduce (reduced, a, b);
        }
        const int first = std::max (a0, f - 2);
        for (int j = layout.k0; j <= layout.k1; ++j)
        {
            float sum = 0.0f;
            for (int g = first; g <= lastReduction; ++g)
                sum += frames.reductions[(size_t) (g % Frames::ring)][(size_t) j];
            // The divisor stays 5 at the ends of the voice, where fewer frames exist, so missing
            // frames count as no reduction. A sum of 30 dB at strength 1 gives 6 dB, a factor of
            // about 0.5.
            const float dB = s / 5.0f * sum;
            cut[(size_t) j] = -dB <= -100.0f ? 0.0f : std::pow (10.0f, -dB / 20.0f);
        }
        std::copy (frames.spectra[(size_t) (f % Frames::ring)].begin(), frames.spectra[(size_t) (f % Frames::ring)].end(),
                   work.begin());
        for (int j = layout.k0; j <= layout.k1; ++j)
        {
            work[2 * (size_t) j] *= cut[(size_t) j];
            work[2 * (size_t) j + 1] *= cut[(size_t) j];
        }
        layout.fft.performRealOnlyInverseTransform (work.data());
        const auto start = frames.frameStart (f);
        const auto from = std::max (start, lo), to = std::min (start + N, hi);
        for (auto at = from; at < to; ++at)
        {
            const auto j = (size_t) (at - start);
            accumulator[(size_t) (at - lo)] += (double) work[j] * layout.window[j] * 0.5;
        }
    }
    // Written only after the last frame has been read, which lets input and output be the same
    // array when a single range runs.
    for (auto at = lo; at < hi; ++at)
        output[at] = (float) accumulator[(size_t) (at - lo)];
}
} // namespace harshness
