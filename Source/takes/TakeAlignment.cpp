#include "takes/TakeAlignment.h"

#include "dsp/CheckedAudioReader.h"
#include "dsp/RealFft.h"
#include "dsp/UncheckedKernel.h"
#include "presets/PresetNames.h"
#include "services/JsonFields.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
constexpr const char* noMusicText = NEEDS_TRANS ("No music to align");
constexpr const char* tooLittleText = NEEDS_TRANS ("The takes hold too little of the same music");
constexpr const char* noMatchText = NEEDS_TRANS ("The music of the two takes does not match");
constexpr const char* noBackingText = NEEDS_TRANS ("A take has no Backing.wav (the music) to align by");
constexpr const char* otherRatesText = NEEDS_TRANS ("The takes were recorded at different sample rates");
constexpr const char* shorterText = NEEDS_TRANS ("The other take is shorter than the stretch");
constexpr const char* notCoveredText = NEEDS_TRANS ("The other take does not cover this stretch");
constexpr const char* tooLongText = NEEDS_TRANS ("A take is too long to line up (the limit is 93 minutes at 48 kHz)");

TakeAlignment failed (const char* text)
{
    TakeAlignment result;
    result.error = text;
    return result;
}

// Sums in the compiler's vectors with several independent partial sums, so that the loops keep the
// vector unit busy instead of waiting on one sum. Each loop is built twice, plain and for
// processors with AVX2, and chosen by a plain test of the processor rather than a load-time
// resolver, which would run before a sanitizer's runtime is ready. Neither contracts into FMA, so
// both give the same result to the bit.
#define MIREL_ALWAYS_INLINE inline __attribute__ ((always_inline))
typedef float Floats8 __attribute__ ((vector_size (32)));
typedef double Doubles4 __attribute__ ((vector_size (32)));

// taps h[0..n) against x[0..n).
MIREL_ALWAYS_INLINE float filterBody (const float* h, const float* x, int n)
{
    Floats8 s0 {}, s1 {};
    int k = 0;
    for (; k + 16 <= n; k += 16)
    {
        Floats8 h0, h1, x0, x1;
        std::memcpy (&h0, h + k, sizeof (h0));
        std::memcpy (&h1, h + k + 8, sizeof (h1));
        std::memcpy (&x0, x + k, sizeof (x0));
        std::memcpy (&x1, x + k + 8, sizeof (x1));
        s0 += h0 * x0;
        s1 += h1 * x1;
    }
    const Floats8 s = s0 + s1;
    float total = ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
    for (; k < n; ++k)
        total += h[k] * x[k];
    return total;
}

// x[0..n) . y[0..n) in float64. Uninstrumented under the sanitizer: its caller checks the ranges.
MIREL_ALWAYS_INLINE MIREL_UNCHECKED_KERNEL double dotBody (const float* x, const float* y, juce::int64 n)
{
    Doubles4 s0 {}, s1 {};
    juce::int64 i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const Doubles4 x0 { x[i], x[i + 1], x[i + 2], x[i + 3] }, y0 { y[i], y[i + 1], y[i + 2], y[i + 3] };
        const Doubles4 x1 { x[i + 4], x[i + 5], x[i + 6], x[i + 7] }, y1 { y[i + 4], y[i + 5], y[i + 6], y[i + 7] };
        s0 += x0 * y0;
        s1 += x1 * y1;
    }
    const Doubles4 s = s0 + s1;
    double total = (s[0] + s[1]) + (s[2] + s[3]);
    for (; i < n; ++i)
        total += (double) x[i] * (double) y[i];
    return total;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define MIREL_WIDE_ALIGNMENT_LOOPS 1
#define MIREL_WIDE __attribute__ ((target ("avx2")))
#else
#define MIREL_WIDE
#endif

float filterPlain (const float* h, const float* x, int n) { return filterBody (h, x, n); }
MIREL_UNCHECKED_KERNEL double dotPlain (const float* x, const float* y, juce::int64 n) { return dotBody (x, y, n); }
MIREL_WIDE float filterWide (const float* h, const float* x, int n) { return filterBody (h, x, n); }
MIREL_WIDE MIREL_UNCHECKED_KERNEL double dotWide (const float* x, const float* y, juce::int64 n) { return dotBody (x, y, n); }

bool processorHasAvx2()
{
#if defined(MIREL_WIDE_ALIGNMENT_LOOPS)
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

template <typename Loop>
Loop chooseLoop (Loop plain, Loop wide)
{
    return processorHasAvx2() ? wide : plain;
}

juce::int64 floorDivide (juce::int64 x, juce::int64 y)
{
    const auto q = x / y;
    return q * y > x ? q - 1 : q;
}

juce::int64 ceilDivide (juce::int64 x, juce::int64 y)
{
    const auto q = x / y;
    return q * y < x ? q + 1 : q;
}

// prefix[k] = sum of x[0..k)^2 in float64.
std::vector<double> squaredPrefix (const float* x, juce::int64 n)
{
    std::vector<double> prefix ((size_t) n + 1, 0.0);
    for (juce::int64 i = 0; i < n; ++i)
        prefix[(size_t) i + 1] = prefix[(size_t) i] + (double) x[i] * (double) x[i];
    return prefix;
}

juce::var objectMember (const juce::var& parent, const char* key)
{
    const auto v = parent.getProperty (key, {});
    return isJsonObject (v) ? v : juce::var();
}
} // namespace

juce::String takeSongKey (const juce::File& folder)
{
    auto name = folder.getFileName().trim();
    while (name.isNotEmpty() && juce::String ("0123456789() -_").containsChar (name.getLastCharacter()))
        name = name.dropLastCharacters (1);
    // Not toLowerCase: towlower leaves Vietnamese capitals alone in the "C" locale.
    return foldCase (name);
}

juce::StringArray listCompSources (const juce::File& take)
{
    if (take == juce::File())
        return {};
    const auto key = takeSongKey (take);
    struct Candidate
    {
        juce::File folder;
        bool sameSong;
        juce::int64 modified;
    };
    std::vector<Candidate> found;
    for (const auto& folder : take.getParentDirectory().findChildFiles (juce::File::findDirectories, false))
    {
        // Names are case-sensitive here: "Take A" and "take a" are two takes.
        if (folder.getFullPathName() == take.getFullPathName())
            continue;
        if (! folder.getChildFile ("Vocal (dry).wav").existsAsFile() || ! folder.getChildFile ("Backing.wav").existsAsFile())
            continue;
        found.push_back ({ folder, key.isNotEmpty() && takeSongKey (folder) == key,
                           juce::jmax ((juce::int64) 0, folder.getLastModificationTime().toMilliseconds()) });
    }
    std::sort (found.begin(), found.end(), [] (const Candidate& a, const Candidate& b) {
        if (a.sameSong != b.sameSong)
            return a.sameSong;
        return a.modified > b.modified;
    });
    juce::StringArray paths;
    for (const auto& c : found)
        paths.add (c.folder.getFullPathName());
    return paths;
}

bool readWholeWav (const juce::File& file, std::vector<float>& samples, double& sampleRate, juce::String* error)
{
    samples.clear();
    auto checked = mirel::audio::openCheckedAudioReader (file);
    auto* reader = checked.reader.get();
    if (reader == nullptr || checked.frames < 1)
        return false;
    if (checked.frames > maxWholeWavSamples)
    {
        if (error != nullptr)
            *error = tooLongText;
        return false;
    }
    const int length = (int) checked.frames;
    const int channels = juce::jmax (1, (int) reader->numChannels);
    constexpr int blockSize = 65536;
    try
    {
        samples.assign ((size_t) length, 0.0f);
        juce::AudioBuffer<float> block (channels, blockSize);
        const float scale = 1.0f / (float) channels;
        for (int pos = 0; pos < length; pos += blockSize)
        {
            const int n = juce::jmin (blockSize, length - pos);
            if (! reader->read (&block, 0, n, pos, true, true))
            {
                samples.clear();
                return false;
            }
            for (int ch = 0; ch < channels; ++ch)
            {
                const float* in = block.getReadPointer (ch);
                float* out = samples.data() + pos;
                for (int i = 0; i < n; ++i)
                    out[i] += in[i] * scale;
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        samples.clear();
        samples.shrink_to_fit();
        return false;
    }
    sampleRate = reader->sampleRate;
    return true;
}

int readDryLeadSamples (const juce::File& take)
{
    juce::var recording;
    if (parseJsonFile (take.getChildFile ("recording.json"), recording).failed())
        return -1;
    for (const char* snapshot : { "end", "start" })
    {
        const auto latency = objectMember (objectMember (recording, snapshot), "latency");
        const auto lead = latency.getProperty ("dryLeadSamples", {});
        if (! lead.isVoid() && ! lead.isUndefined())
            return (int) juce::jlimit (-1.0e9, 1.0e9, jsonNumber (lead, 0.0));
    }
    return -1;
}

namespace
{
// decimateForAlignment into out[0..length / factor).
void decimateInto (const float* samples, int length, int d, float* out)
{
    const int half = 4 * d;
    const int taps = 2 * half + 1;
    std::vector<double> wide ((size_t) taps);
    const double fc = 0.4 / d;
    const double pi = juce::MathConstants<double>::pi;
    double sum = 0.0;
    for (int n = -half; n <= half; ++n)
    {
        double h = n == 0 ? 2.0 * fc : std::sin (2.0 * pi * fc * n) / (pi * n);
        h *= 0.5 + 0.5 * std::cos (pi * n / (half + 1));
        wide[(size_t) (n + half)] = h;
        sum += h;
    }
    std::vector<float> h ((size_t) taps);
    for (int k = 0; k < taps; ++k)
        h[(size_t) k] = (float) (wide[(size_t) k] / sum);

    const auto filterAt = chooseLoop (&filterPlain, &filterWide);
    const int outLength = length > 0 ? length / d : 0;
    for (int j = 0; j < outLength; ++j)
    {
        const juce::int64 first = (juce::int64) j * d - half;
        if (first >= 0 && first + taps <= length)
        {
            out[j] = filterAt (h.data(), samples + first, taps);
            continue;
        }
        float s = 0.0f;
        for (int k = 0; k < taps; ++k)
        {
            const auto i = first + k;
            if (i >= 0 && i < length)
                s += h[(size_t) k] * samples[i];
        }
        out[j] = s;
    }
}
} // namespace

std::vector<float> decimateForAlignment (const float* samples, int length, int factor)
{
    const int d = juce::jmax (1, factor);
    std::vector<float> out ((size_t) (length > 0 ? length / d : 0));
    if (! out.empty())
        decimateInto (samples, length, d, out.data());
    return out;
}

TakeAlignment alignSignals (const float* a, int lengthA, const float* b, int lengthB, double sampleRate,
                            const juce::int64 range[2])
{
    if (lengthA < 1 || lengthB < 1 || ! (sampleRate > 0.0) || a == nullptr || b == nullptr)
        return failed (noMusicText);
    const double rate = sampleRate;
    const int d = juce::jmax (1, (int) std::lround (rate / 3000.0));
    const auto low = range != nullptr ? range[0] : 0, high = range != nullptr ? range[1] : 0;
    const bool ranged = low != high;

    TakeAlignment result;
    juce::int64 best = 0;
    try
    {
        const int la = lengthA / d, lb = lengthB / d;
        if (la < 1 || lb < 1)
            return failed (tooLittleText);

        // Whitened circular cross-correlation of the reduced signals, which are reduced straight
        // into the transform buffers. The transforms read n samples and give bins 0..n/2 as n + 2
        // floats.
        int order = 1;
        while (((juce::int64) 1 << order) < (juce::int64) la + lb)
            ++order;
        const juce::int64 n = (juce::int64) 1 << order;
        RealFft fft (order);
        std::unique_ptr<float[]> fa (new float[(size_t) (n + 2)]), fb (new float[(size_t) (n + 2)]);
        decimateInto (a, lengthA, d, fa.get());
        decimateInto (b, lengthB, d, fb.get());
        std::fill (fa.get() + la, fa.get() + n + 2, 0.0f);
        std::fill (fb.get() + lb, fb.get() + n + 2, 0.0f);
        fft.performRealOnlyForwardTransform (fa.get(), true);
        fft.performRealOnlyForwardTransform (fb.get(), true);
        for (juce::int64 k = 0; k <= n / 2; ++k)
        {
            const float ar = fa[(size_t) (2 * k)], ai = fa[(size_t) (2 * k + 1)];
            const float br = fb[(size_t) (2 * k)], bi = fb[(size_t) (2 * k + 1)];
            const float xr = ar * br + ai * bi, xi = ai * br - ar * bi;
            const float power = xr * xr + xi * xi;
            // |X| > 1e-20, then X / |X|^0.8 = X * (|X|^2)^-0.4.
            const float g = power > 1.0e-40f ? std::pow (power, -0.4f) : 0.0f;
            fa[(size_t) (2 * k)] = std::isfinite (g) ? xr * g : 0.0f;
            fa[(size_t) (2 * k + 1)] = std::isfinite (g) ? xi * g : 0.0f;
        }
        fft.performRealOnlyInverseTransform (fa.get());
        const float* r = fa.get();

        // Coarse lag, then the best peak more than 50 ms away from it, over the lags whose common
        // part is long enough, [K - lb, la - K], and that the range allows.
        const int minCommon = juce::jmin (lb, la, (int) (2.0 * rate / d));
        auto lowest = juce::jmax ((juce::int64) 1 - lb, (juce::int64) minCommon - lb);
        auto highest = juce::jmin ((juce::int64) la - 1, (juce::int64) la - minCommon);
        if (ranged)
        {
            lowest = juce::jmax (lowest, ceilDivide (low - d, d));
            highest = juce::jmin (highest, floorDivide (high + d, d));
        }
        if (lowest > highest)
            return failed (tooLittleText);
        // r holds lag m at m for m >= 0 and at m + n below: the lags [from, to] as at most two
        // runs of r, in ascending order.
        const auto forRuns = [&] (juce::int64 from, juce::int64 to, auto&& use) {
            if (from < 0)
                use (r + (n + from), juce::jmin (to, (juce::int64) -1) - from + 1, from);
            if (to >= 0)
                use (r + juce::jmax (from, (juce::int64) 0), to - juce::jmax (from, (juce::int64) 0) + 1,
                     juce::jmax (from, (juce::int64) 0));
        };
        double bestValue = -1.0e30;
        forRuns (lowest, highest, [&] (const float* values, juce::int64 count, juce::int64 first) {
            for (juce::int64 i = 0; i < count; ++i)
                if (values[i] > bestValue)
                {
                    bestValue = values[i];
                    best = first + i;
                }
        });
        const auto apart = juce::jmax ((juce::int64) 1, (juce::int64) (0.05 * rate / d));
        float second = 0.0f;
        const auto keepGreatest = [&second] (const float* values, juce::int64 count, juce::int64) {
            for (juce::int64 i = 0; i < count; ++i)
                second = juce::jmax (second, values[i]);
        };
        if (best - apart - 1 >= lowest)
            forRuns (lowest, best - apart - 1, keepGreatest);
        if (best + apart + 1 <= highest)
            forRuns (best + apart + 1, highest, keepGreatest);
        result.peakRatio = bestValue > 0.0 ? (float) (second / bestValue) : 1.0f;
    }
    catch (const std::bad_alloc&)
    {
        return failed (tooLongText);
    }

    const juce::int64 lenA = lengthA, lenB = lengthB;
    const juce::int64 coarse = d * best;
    const auto overlap = juce::jmin (coarse + lenB, lenA) - juce::jmax (coarse, (juce::int64) 0);
    if (overlap < (juce::int64) (0.5 * rate))
    {
        const auto ratio = result.peakRatio;
        result = failed (tooLittleText);
        result.peakRatio = ratio;
        return result;
    }

    // Fine lag at the full rate over the middle of the common part, at most 20 s.
    const juce::int64 reach = 2 * d + 2;
    const auto window = juce::jmax ((juce::int64) 1, juce::jmin ((juce::int64) (20.0 * rate), overlap - 2 * reach));
    const auto s = (juce::jmax (coarse, (juce::int64) 0) + juce::jmin (coarse + lenB, lenA)) / 2 - window / 2;
    const auto ws = juce::jlimit ((juce::int64) 0, lenA, s), we = juce::jlimit ((juce::int64) 0, lenA, s + window);
    // B's samples the lags can reach: [bs, be).
    const auto bs = juce::jlimit ((juce::int64) 0, lenB, ws - (coarse + reach));
    const auto be = juce::jlimit ((juce::int64) 0, lenB, we - (coarse - reach));
    std::vector<double> energyA, energyB;
    try
    {
        energyA = squaredPrefix (a + ws, we - ws);
        energyB = squaredPrefix (b + bs, be - bs);
    }
    catch (const std::bad_alloc&)
    {
        return failed (tooLongText);
    }
    // The products of every lag, block by block of the window, so that each block of A and B is
    // read from the cache for all the lags.
    const auto lags = (size_t) (2 * reach + 1);
    std::vector<double> products (lags, 0.0);
    constexpr juce::int64 blockSize = 4096;
    const auto dotProduct = chooseLoop (&dotPlain, &dotWide);
    uncheckedkernel::checkReadable (a + ws, we - ws);
    uncheckedkernel::checkReadable (b + bs, be - bs);
    for (auto block = ws; block < we; block += blockSize)
    {
        const auto blockEnd = juce::jmin (we, block + blockSize);
        for (size_t l = 0; l < lags; ++l)
        {
            const auto m = coarse - reach + (juce::int64) l;
            const auto t0 = juce::jmax (block, m), t1 = juce::jmin (blockEnd, m + lenB);
            if (t1 > t0)
                products[l] += dotProduct (a + t0, b + (t0 - m), t1 - t0);
        }
    }
    double bestScore = -2.0;
    juce::int64 lag = coarse;
    for (size_t l = 0; l < lags; ++l)
    {
        const auto m = coarse - reach + (juce::int64) l;
        const auto t0 = juce::jmax (ws, m), t1 = juce::jmin (we, m + lenB);
        double score = 0.0;
        if (t1 > t0)
        {
            const double sxx = energyA[(size_t) (t1 - ws)] - energyA[(size_t) (t0 - ws)];
            const double syy = energyB[(size_t) (t1 - m - bs)] - energyB[(size_t) (t0 - m - bs)];
            if (sxx > 0.0 && syy > 0.0)
                score = products[l] / std::sqrt (sxx * syy);
        }
        if (score > bestScore)
        {
            bestScore = score;
            lag = m;
        }
    }

    result.lagSamples = lag;
    result.vocalOffsetSamples = lag;
    result.correlation = (float) bestScore;
    result.overlapSeconds = (double) (juce::jmin (lag + lenB, lenA) - juce::jmax (lag, (juce::int64) 0)) / rate;
    result.ok = result.correlation >= 0.6f && result.overlapSeconds >= 2.0;
    if (! result.ok)
        result.error = result.overlapSeconds < 2.0 ? tooLittleText : noMatchText;
    return result;
}

TakeAlignment alignTakesByBacking (const juce::File& thisTake, const juce::File& otherTake, const double stretch[2])
{
    std::vector<float> backingA, backingB;
    double rateA = 0.0, rateB = 0.0;
    juce::String tooLong;
    if (! readWholeWav (thisTake.getChildFile ("Backing.wav"), backingA, rateA, &tooLong)
        || ! readWholeWav (otherTake.getChildFile ("Backing.wav"), backingB, rateB, &tooLong))
        return failed (tooLong.isNotEmpty() ? tooLongText : noBackingText);
    if (rateA != rateB)
        return failed (otherRatesText);

    const int leadA = readDryLeadSamples (thisTake), leadB = readDryLeadSamples (otherTake);
    const double rate = rateA;
    const double s0 = stretch != nullptr ? stretch[0] : 0.0, s1 = stretch != nullptr ? stretch[1] : 0.0;
    juce::int64 range[2] = { 0, 0 };
    const bool ranged = s0 != s1 && std::isfinite (s0) && std::isfinite (s1);
    if (ranged)
    {
        // B begins no later than 50 ms after the stretch's start and ends no earlier than 50 ms
        // before its end, on A's backing timeline.
        const juce::int64 lead = juce::jmax (leadA, 0);
        const auto margin = (juce::int64) (0.05 * rate);
        range[1] = (juce::int64) (s0 * rate) + margin + lead;
        range[0] = (juce::int64) (s1 * rate) - (juce::int64) backingB.size() - margin + lead;
        if (range[0] >= range[1])
            return failed (shorterText);
    }

    auto result = alignSignals (backingA.data(), (int) backingA.size(), backingB.data(), (int) backingB.size(), rate, range);
    if (ranged)
    {
        // Music that matches elsewhere, better or only there: the other take misses the stretch.
        const juce::int64 none[2] = { 0, 0 };
        const auto free = alignSignals (backingA.data(), (int) backingA.size(), backingB.data(), (int) backingB.size(), rate, none);
        if (free.ok && (! result.ok || result.correlation < free.correlation - 0.05f))
        {
            result.ok = false;
            result.error = notCoveredText;
        }
    }
    const int delta = leadA >= 0 && leadB >= 0 ? leadA - leadB : 0;
    result.vocalOffsetSamples = result.lagSamples - delta;
    return result;
}
