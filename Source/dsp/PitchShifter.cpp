#include "dsp/PitchShifter.h"
#include "dsp/RestingBlocks.h"
#include "dsp/UncheckedKernel.h"

#include <juce_core/juce_core.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Shortest fade at the seam of two grains whose halves do not reach each other's centre.
constexpr int minSeamFade = 8;

int64_t floorToInt64 (double v) noexcept
{
    return (int64_t) std::floor (v);
}

using uncheckedkernel::checkReadable;

// Sum of a[k] b[k] (n a multiple of 16) in sixteen interleaved partial sums. The order of the additions is fixed,
// so the wide build (used where the processor has it) and the plain one give the same result to the bit.
// Always inlined, so that each caller's instruction set builds it.
template <int>
__attribute__ ((always_inline)) MIREL_UNCHECKED_KERNEL inline double dotProductBody (const float* a, const float* b, int n) noexcept
{
    float sums[16] = {};
    for (int k = 0; k < n; k += 16) // n is a multiple of 16
        for (int u = 0; u < 16; ++u)
            sums[u] += a[k + u] * b[k + u];
    for (int width = 8; width > 0; width /= 2)
        for (int u = 0; u < width; ++u)
            sums[u] += sums[u + width];
    return (double) sums[0];
}

MIREL_UNCHECKED_KERNEL double dotProductPlain (const float* a, const float* b, int n) noexcept
{
    return dotProductBody<0> (a, b, n);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define MIREL_WIDE_DOT_PRODUCT 1
__attribute__ ((target ("avx2"))) MIREL_UNCHECKED_KERNEL double dotProductWide (const float* a, const float* b, int n) noexcept
{
    return dotProductBody<1> (a, b, n);
}
#endif

// Chosen by a plain test of the processor rather than a load-time resolver, which would run
// before a sanitizer's runtime is ready.
using DotProduct = double (*) (const float*, const float*, int) noexcept;

DotProduct chooseDotProduct() noexcept
{
#if defined(MIREL_WIDE_DOT_PRODUCT)
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx2"))
        return &dotProductWide;
#endif
    return &dotProductPlain;
}

// Ring positions are always far above zero (they start at 2^24), so truncation is floor.
inline int64_t floorPositive (double v) noexcept
{
    return (int64_t) v;
}

inline int64_t roundPositive (double v) noexcept
{
    return (int64_t) (v + 0.5);
}
} // namespace

void PitchShifter::prepare (double newSampleRate)
{
    dotProduct = chooseDotProduct();
    sampleRate = newSampleRate > 8000.0 ? newSampleRate : 48000.0;
    window = (int) std::lround (0.015 * sampleRate);
    maxHalf = (window - 1) / 2;

    int ringSize = 1;
    while ((double) ringSize < 0.25 * sampleRate)
        ringSize <<= 1;
    mask = ringSize - 1;

    smoothCoef = (float) (1.0 - std::exp (-2.0 * pi * 1000.0 / sampleRate));
    mixStep = (float) (1.0 / (0.015 * sampleRate));
    envDecay = (float) std::exp (-1.0 / (0.05 * sampleRate));
    quietLimit = (int) (0.15 * sampleRate);

    input.assign ((size_t) ringSize, 0.0f);
    smoothed.assign ((size_t) ringSize, 0.0f);
    outSum.assign ((size_t) ringSize, 0.0f);
    weightSum.assign ((size_t) ringSize, 0.0f);

    // Mark search: a period is at most a quarter of the ring.
    const int longest = ringSize / 4;
    scratch.assign ((size_t) (3 * longest + 300), 0.0f);
    energyScratch.assign ((size_t) (2 * longest + 260), 0.0);

    reset();
}

void PitchShifter::reset() noexcept
{
    std::fill (input.begin(), input.end(), 0.0f);
    std::fill (smoothed.begin(), smoothed.end(), 0.0f);
    std::fill (outSum.begin(), outSum.end(), 0.0f);
    std::fill (weightSum.begin(), weightSum.end(), 0.0f);

    holdSamples = (int) (std::max (0.0f, holdMs) * sampleRate / 1000.0);
    ratio = 1.0f;
    formant = 1.0f;

    state = {};
    state.synthPos = state.count - window;
    state.mix = dryCrossfade ? 0.0f : 1.0f;
}

// A pause: the marks and grain phases of the last note are dropped, so the next note starts
// from the same state whatever came before. Grains already laid and the grain grid stay.
void PitchShifter::forgetVoice() noexcept
{
    const State fresh;
    state.marks = fresh.marks;
    state.markIndex = fresh.markIndex;
    state.markCount = fresh.markCount;
    state.nextMark = fresh.nextMark;
    state.marksCheckedFor = fresh.marksCheckedFor;
    state.marksDueAt = fresh.marksDueAt;
    state.measuredPeriod = fresh.measuredPeriod;
    state.lastMark = fresh.lastMark;
    state.lastMarkPeriod = fresh.lastMarkPeriod;
    state.deviation = fresh.deviation;
    state.grainOffset = fresh.grainOffset;
    state.analysisPos = fresh.analysisPos;
    state.hopFrac = fresh.hopFrac;
    state.hopReadAt = fresh.hopReadAt;
    state.hopReadPeriod = fresh.hopReadPeriod;
    state.hopReads = fresh.hopReads;
    state.heldPeriod = fresh.heldPeriod;
    state.holdCount = fresh.holdCount;
    state.quietCount = fresh.quietCount;
    state.resting = true;
}

void PitchShifter::advanceRunningPosition (int64_t samples) noexcept
{
    state.count += samples;
    state.synthPos += samples;
}

double PitchShifter::getNewestMark() const noexcept
{
    return state.markCount > 0 ? markAt (0) : -1.0;
}

void PitchShifter::addMark (double position) noexcept
{
    state.marks[(size_t) (state.markIndex & (markRingSize - 1))] = position;
    state.markIndex = (state.markIndex + 1) & (markRingSize - 1);
    state.markCount = std::min (state.markCount + 1, markRingSize);
}

// Four-point Catmull-Rom read of the input ring; the exact sample at whole positions.
inline float PitchShifter::readInput (double position, int64_t newest) noexcept
{
    const int64_t k = floorPositive (position);
    const float t = (float) (position - (double) k);
    const int64_t highest = t == 0.0f ? k : k + 2;
    jassert (highest <= newest);
    jassert (k - 1 > newest - (mask + 1));
    state.readHeadroom = std::min (state.readHeadroom, newest - highest);

    const float* ring = input.data();
    if (t == 0.0f)
        return ring[k & mask];

    const float p0 = ring[(k - 1) & mask];
    const float p1 = ring[k & mask];
    const float p2 = ring[(k + 1) & mask];
    const float p3 = ring[(k + 2) & mask];
    return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t * t
                   + (3.0f * (p1 - p2) + p3 - p0) * t * t * t);
}

void PitchShifter::updateMarks (float p, int64_t n) noexcept
{
    const int T = std::max (16, (int) roundPositive (p));
    const int rho = std::max (T / 4, 2);
    const int W = std::max (T / 2, 8);

    if (state.markCount == 0 || markAt (0) < (double) (n - 3 * (int64_t) T))
    {
        const int64_t end = n - W - rho;
        int64_t best = end - T;
        float bestValue = smoothed[(size_t) (best & mask)];
        for (int64_t j = end - T + 1; j <= end; ++j)
        {
            const float v = smoothed[(size_t) (j & mask)];
            if (v > bestValue)
            {
                bestValue = v;
                best = j;
            }
        }
        addMark ((double) best);
        state.nextMark = (double) best + T;
    }

    while (n >= roundPositive (state.nextMark) + rho + W)
    {
        const double m0 = markAt (0);
        const int64_t t = roundPositive (state.nextMark);
        const int64_t r = roundPositive (m0);
        const int J = std::min (rho, 64);
        const int span = 2 * W + 1;

        // The newest mark's neighbourhood, and the candidates' neighbourhoods, laid out flat.
        // The reference is padded with zeros to a multiple of 16, which adds nothing.
        const int padded = (span + 15) & ~15;
        float* reference = scratch.data();
        float* candidates = reference + padded;
        const int candidateLength = span + 2 * J;
        for (int k = 0; k < span; ++k)
            reference[k] = smoothed[(size_t) ((r - W + k) & mask)];
        std::fill (reference + span, reference + padded, 0.0f);
        for (int k = 0; k < candidateLength + 16; ++k)
            candidates[k] = smoothed[(size_t) ((t - J - W + k) & mask)];
        double* energy = energyScratch.data();
        energy[0] = 0.0;
        for (int k = 0; k < candidateLength; ++k)
            energy[k + 1] = energy[k] + (double) candidates[k] * candidates[k];

        double scores[129];
        int bestJ = -J;
        checkReadable (reference, padded);
        checkReadable (candidates, 2 * J + padded);
        for (int j = -J; j <= J; ++j)
        {
            const float* b = candidates + (j + J);
            const double cross = dotProduct (reference, b, padded);
            const double e = std::max (0.0, energy[j + J + span] - energy[j + J]);
            scores[j + J] = cross / std::sqrt (1e-12 + e);
            if (scores[j + J] > scores[bestJ + J])
                bestJ = j;
        }

        double offset = 0.0;
        if (bestJ > -J && bestJ < J)
        {
            const double a = scores[bestJ + J - 1], b = scores[bestJ + J], c = scores[bestJ + J + 1];
            const double curvature = a - 2.0 * b + c;
            if (std::abs (curvature) > 1e-12)
                offset = std::clamp (0.5 * (a - c) / curvature, -0.5, 0.5);
        }

        const double newPeriod = (double) (t + bestJ - r) + offset;
        const double mark = m0 + newPeriod;
        state.measuredPeriod = newPeriod;
        addMark (mark);
        state.nextMark = mark + T;
    }

    // Nothing changes before this sample unless the period does.
    state.marksCheckedFor = p;
    state.marksDueAt = std::min (roundPositive (state.nextMark) + rho + W, (int64_t) std::floor (markAt (0) + 3.0 * T) + 1);
}

// How far the newest mark periods stray from a smooth curve: the rms of their third differences
// in cents (0 while there are too few). A sung glide or vibrato stays within about 3 cents, down
// to 82 Hz; the period-to-period jitter of a voice reaches 5-40.
double PitchShifter::markRoughness() const noexcept
{
    constexpr int periods = 7;
    if (state.markCount < periods + 1)
        return 0.0;
    double g[periods];
    for (int k = 0; k < periods; ++k)
        g[k] = markAt (k) - markAt (k + 1);
    double sum = 0.0;
    for (int k = 0; k + 3 < periods; ++k)
    {
        const double d = (g[k] - 3.0 * g[k + 1] + 3.0 * g[k + 2] - g[k + 3]) / g[k + 1];
        sum += d * d;
    }
    return 1200.0 / std::log (2.0) * std::sqrt (sum / (periods - 3));
}

// The input's period at a position from the mark periods, each taken at the middle of its two
// marks: between the two around the position, or past the newest carried on along the curve of
// the newest three, at most 1.5 periods on, as far as their smoothness allows (none at 0: the
// newest period). 0 when the marks there do not fit the detector's p.
double PitchShifter::periodAt (double position, float p, double smoothness) const noexcept
{
    const auto inRange = [p] (double g) { return g > 0.7 * p && g < 1.4 * p; };
    double laterCentre = 0.0, laterPeriod = 0.0;
    for (int age = 0; age + 1 < state.markCount; ++age)
    {
        const double g = markAt (age) - markAt (age + 1);
        const double centre = markAt (age) - 0.5 * g;
        if (! inRange (g))
            return 0.0;
        if (centre <= position)
        {
            if (age > 0)
                return g + (laterPeriod - g) * (position - centre) / (laterCentre - centre);
            if (state.markCount < 4)
                return g;
            const double g1 = markAt (1) - markAt (2), g2 = markAt (2) - markAt (3);
            if (! inRange (g1) || ! inRange (g2))
                return g;
            const double c0 = centre, c1 = markAt (1) - 0.5 * g1, c2 = markAt (2) - 0.5 * g2;
            const double x = c0 + std::min (position - centre, 1.5 * g);
            const double q = g * (x - c1) * (x - c2) / ((c0 - c1) * (c0 - c2))
                             + g1 * (x - c0) * (x - c2) / ((c1 - c0) * (c1 - c2))
                             + g2 * (x - c0) * (x - c1) / ((c2 - c0) * (c2 - c1));
            return inRange (q) ? g + (q - g) * smoothness : g;
        }
        laterCentre = centre;
        laterPeriod = g;
    }
    return 0.0;
}

namespace
{
// cos of an evenly stepped angle, by rotation.
struct Rotor
{
    double c, s, stepC, stepS;

    Rotor (double start, double step) noexcept
        : c (std::cos (start)), s (std::sin (start)), stepC (std::cos (step)), stepS (std::sin (step))
    {
    }

    void advance() noexcept
    {
        const double nc = c * stepC - s * stepS;
        s = s * stepC + c * stepS;
        c = nc;
    }
};
} // namespace

// Lays one grain: left half `left` samples before the centre, right half `right` after it.
// Each half fades over its taper length and is flat beyond it; with the taper as long as the
// half this is a plain raised-cosine half.
void PitchShifter::layGrain (int64_t centre, double from, int left, int leftTaper, int right, int rightTaper,
                             int64_t o, int64_t i) noexcept
{
    const double speed = formant;
    const double limit = (double) (i - 2);
    const int flatRight = right - rightTaper;
    const int riseEnd = leftTaper - left; // first k of the flat part left of the centre

    // Rising edge: 0.5 (1 - cos (pi (k + left) / leftTaper)); falling edge:
    // 0.5 (1 + cos (pi (k - flatRight) / rightTaper)).
    Rotor rise (0.0, pi / std::max (leftTaper, 1));
    Rotor fall (0.0, pi / std::max (rightTaper, 1));

    if (speed == 1.0)
    {
        // Read at the input's own speed: every sample of the grain has the same fraction, so
        // the interpolation weights are worked out once.
        const int64_t base = floorPositive (from);
        const float t = (float) (from - (double) base);
        const float c0 = 0.5f * t * ((2.0f - t) * t - 1.0f);
        const float c1 = 0.5f * (2.0f + t * t * (3.0f * t - 5.0f));
        const float c2 = 0.5f * t * (1.0f + t * (4.0f - 3.0f * t));
        const float c3 = 0.5f * t * t * (t - 1.0f);
        const int64_t reach = t == 0.0f ? 0 : 2;
        const float* ring = input.data();
        int64_t highest = -1;

        for (int k = -left; k <= right; ++k)
        {
            float w = 1.0f;
            if (k < riseEnd)
            {
                w = (float) (0.5 * (1.0 - rise.c));
                rise.advance();
            }
            else if (k > flatRight)
            {
                fall.advance();
                w = (float) (0.5 * (1.0 + fall.c));
            }

            const int64_t e = centre + k;
            if (e < o)
                continue;
            const int64_t at = base + k;
            if ((double) at + t > limit)
                break;

            const float v = t == 0.0f ? ring[at & mask]
                                      : c0 * ring[(at - 1) & mask] + c1 * ring[at & mask]
                                            + c2 * ring[(at + 1) & mask] + c3 * ring[(at + 2) & mask];
            highest = at + reach;
            outSum[(size_t) (e & mask)] += v * w;
            weightSum[(size_t) (e & mask)] += w;
        }
        if (highest >= 0)
        {
            jassert (highest <= i);
            state.readHeadroom = std::min (state.readHeadroom, i - highest);
        }
        return;
    }

    for (int k = -left; k <= right; ++k)
    {
        float w = 1.0f;
        if (k < riseEnd)
        {
            w = (float) (0.5 * (1.0 - rise.c));
            rise.advance();
        }
        else if (k > flatRight)
        {
            fall.advance();
            w = (float) (0.5 * (1.0 + fall.c));
        }

        const int64_t e = centre + k;
        if (e < o)
            continue;
        const double f = from + k * speed;
        if (f > limit)
            break;

        const float v = readInput (f, i);
        outSum[(size_t) (e & mask)] += v * w;
        weightSum[(size_t) (e & mask)] += w;
    }
}

// Settings that are not finite would stall the grain clock: they count as neutral.
inline void PitchShifter::sanitiseSettings() noexcept
{
    if (! (ratio >= 0.5f && ratio <= 2.0f))
        ratio = ratio > 2.0f ? 2.0f : (ratio >= 0.0f && ratio < 0.5f ? 0.5f : 1.0f);
    if (! (formant >= 0.25f && formant <= 4.0f))
        formant = formant > 4.0f ? 4.0f : (formant >= 0.0f && formant < 0.25f ? 0.25f : 1.0f);
    if (! (periodBlend >= 0.0f && periodBlend <= 1.0f))
        periodBlend = periodBlend > 1.0f ? 1.0f : 0.0f;
}

float PitchShifter::process (float x) noexcept
{
    if (input.empty())
        return 0.0f;

    // Input that is not finite would stall the grain clock too: it counts as silence.
    if (! std::isfinite (x))
        x = 0.0f;
    sanitiseSettings();

    const int64_t i = state.count;
    if (state.pendingGrains > 0)
        layPendingGrains (i - window);
    state.cellsClear = false;
    writeInput (x);
    const int64_t o = i - window;

    const float p = choosePeriod();
    const bool voiced = active && p > 0.0f;
    if (voiced && (p != state.marksCheckedFor || i >= state.marksDueAt))
        updateMarks (p, i);

    layGrains (p, voiced, o, i);
    const float psola = takeOutput (o);
    updateDrift (voiced);
    if (voiced || state.envelope >= 0.001f)
        state.resting = false;
    else if (! state.resting)
        forgetVoice();
    if (! dryCrossfade)
        return psola;
    return crossfadeDry (psola, o, i);
}

// The input ring, its 1 kHz low-passed copy for the mark search, and the envelope.
inline void PitchShifter::writeInput (float x) noexcept
{
    const int64_t i = state.count;
    input[(size_t) (i & mask)] = x;
    state.smoothState += (x - state.smoothState) * smoothCoef;
    smoothed[(size_t) (i & mask)] = state.smoothState;
    state.envelope = std::max (std::abs (x), state.envelope * envDecay);
    state.zeroRun = x == 0.0f ? std::min (state.zeroRun + 1, mask + 1) : 0;
    ++state.count;
}

// The period for this sample; a request that disappears is held for holdSamples.
inline float PitchShifter::choosePeriod() noexcept
{
    float p;
    if (periodRequest > 0.0f) // false for NaN
    {
        p = std::min (periodRequest, (float) ((mask + 1) / 8)); // far below any voice
        state.heldPeriod = p;
        state.holding = true;
        state.holdCount = 0;
    }
    else if (state.holding && ++state.holdCount <= holdSamples)
    {
        p = state.heldPeriod;
    }
    else
    {
        state.holding = false;
        p = (dryCrossfade && state.mix > 0.0f) ? state.heldPeriod : 0.0f;
    }
    state.period = p;
    return p;
}

// Lays every grain whose left half reaches the output position o.
inline void PitchShifter::layGrains (float p, bool voiced, int64_t o, int64_t i) noexcept
{
    const bool fullyDry = dryCrossfade && state.mix <= 0.0f;
    for (;;)
    {
        int L;
        if (state.lastHop > 0)
            L = std::min (maxHalf, state.lastHop);
        else
            L = voiced ? std::min (maxHalf, (int) p) : maxHalf;
        if (o < state.synthPos - L)
            break;

        const int64_t ahead = state.synthPos - o;
        const int B = ahead <= 7 ? 8 : (int) std::min<int64_t> (L, ahead);
        const int leftTaper = state.lastTaper > 0 ? std::min (B, state.lastTaper) : B;

        if (! (voiced && layMarkedGrain (p, B, leftTaper, o, i, fullyDry)))
            layPlainGrain (B, leftTaper, o, i);
    }
}

// A grain cut around the pitch mark that fits the analysis position; false when no mark is usable.
bool PitchShifter::layMarkedGrain (float p, int B, int leftTaper, int64_t o, int64_t i, bool fullyDry) noexcept
{
    const double shiftRatio = ratio;
    const double speed = std::max ((double) formant, 1.0);
    const double a = (state.lastMark < 0.0 || fullyDry) ? (double) state.synthPos + state.hopFrac + state.drift : state.analysisPos;
    const int need = std::min (std::max (8, (int) std::ceil (p / shiftRatio)), maxHalf);
    const double limit =
        (double) (i - (int64_t) std::ceil (need * speed) - (int64_t) std::ceil (std::max (-state.deviation, 0.0)) - 3);

    // The mark nearest to `target` not after the limit; returns its age or -1.
    auto nearestMark = [this, limit] (double target) {
        int best = -1;
        double bestDistance = std::numeric_limits<double>::max();
        for (int age = 0; age < state.markCount; ++age)
        {
            const double pos = markAt (age);
            if (pos > limit)
                continue;
            const double d = std::abs (pos - target);
            if (d < bestDistance)
            {
                bestDistance = d;
                best = age;
            }
            else if (pos < target)
            {
                break;
            }
        }
        return best;
    };
    auto localPeriod = [this] (int age) { return age > 0 ? markAt (age - 1) - markAt (age) : 0.0; };
    auto inRange = [p] (double g) { return g > 0.7 * p && g < 1.4 * p; };

    int age = nearestMark (std::round (a));
    if (state.lastMark >= 0.0 && ! fullyDry)
    {
        const int preferred = nearestMark (state.lastMark + state.lastMarkPeriod);
        if (preferred >= 0 && preferred != age && markAt (preferred) > state.lastMark
            && std::abs (markAt (preferred) - a) <= 0.7 * p)
            age = preferred;
    }

    bool usable = age >= 0 && std::abs (markAt (age) - a) <= 2.0 * p;
    if (usable && strictPeriod)
        usable = inRange (localPeriod (age)) || inRange (state.measuredPeriod);
    if (! usable)
        return false;

    const double m = markAt (age);
    double G = localPeriod (age);
    if (! inRange (G))
        G = inRange (state.measuredPeriod) ? state.measuredPeriod : (double) p;
    const double markPeriod = G;
    // Carrying a curve on past the newest mark, and the catch-up, follow the marks fully up to
    // 3 cents of roughness and not at all from 9 on, where they would only amplify the jitter.
    // A correction leans on the detector's period from 2 cents on, fully from 7.
    const double roughness = markRoughness();
    const double smoothness = std::clamp ((9.0 - roughness) / 6.0, 0.0, 1.0);
    // The pitch the output should have between this grain and the next is the input's there.
    // Jittering marks tell nothing past the newest: their period is read two thirds of a period
    // before the grain instead, between marks already found, so that the output repeats the
    // input's own period-to-period jitter at a steady delay rather than a varying one.
    const double smoothAt = (double) state.synthPos + 0.5 * G / shiftRatio;
    const double roughAt = (double) state.synthPos - (2.0 / 3.0) * G;
    const double readAt = smoothAt + (roughAt - smoothAt) * (1.0 - smoothness);
    const double jitter = pullJitter ? std::clamp ((roughness - 2.0) / 5.0, 0.0, 1.0) : 0.0;
    const double atGrain = periodAt (readAt, p, smoothness);
    if (atGrain > 0.0)
        G = atGrain;

    // The periods of the last hops were mostly carried on past the newest mark. Read again now
    // that newer marks are in, they give what those hops should have been; this hop makes up
    // the difference, so that the grains keep in phase with the input's pitch. A large change
    // is a mark that moved, not the pitch: at most 2 % of the period is made up, and less as the
    // marks jitter, where the difference is mostly that jitter.
    double catchUp = 0.0;
    if (atGrain > 0.0 && state.lastMark >= 0.0 && ! fullyDry)
    {
        for (int k = 0; k < state.hopReads; ++k)
        {
            const double now = periodAt (state.hopReadAt[(size_t) k], p, smoothness);
            if (now > 0.0)
            {
                catchUp += now - state.hopReadPeriod[(size_t) k];
                state.hopReadPeriod[(size_t) k] = now;
            }
        }
        catchUp = std::clamp (catchUp, -0.02 * G, 0.02 * G) * smoothness;
        state.hopReadAt[1] = state.hopReadAt[0];
        state.hopReadPeriod[1] = state.hopReadPeriod[0];
        state.hopReads = std::min (state.hopReads + 1, (int) state.hopReadAt.size());
    }
    else
    {
        state.hopReads = atGrain > 0.0 ? 1 : 0;
    }
    state.hopReadAt[0] = readAt;
    state.hopReadPeriod[0] = atGrain;

    // Lay the grain at the period of its own input: the detector's period describes older
    // input. The blend pulls it toward the detector's period, which the correction's ratio
    // was computed for; for a correction also as far as the marks jitter, since a held note's
    // jitter carried into the grain spacing only spreads the corrected pitch.
    const double blend = periodBlend + (1.0 - periodBlend) * jitter;
    double P = G + (p - G) * blend;
    if (strictPeriod)
    {
        if (state.lastMark >= 0.0)
        {
            const double d = m - state.lastMark - state.lastMarkPeriod;
            if (std::abs (d) < 0.25 * p)
                state.deviation += (1.0 - periodBlend) * d;
        }
    }
    if (state.lastMark < 0.0 || fullyDry)
    {
        const double oldAnalysis = state.analysisPos;
        state.analysisPos = m;
        state.deviation = m - oldAnalysis;
    }
    const double Q = std::abs (state.deviation) > 0.75 * p ? 0.0 : state.deviation;
    state.lastMark = m;
    state.lastMarkPeriod = markPeriod;

    const double U = m - state.hopFrac - Q;
    state.grainOffset = U - (double) state.synthPos;
    const double c = fullyDry ? 0.0 : std::clamp (0.25 * Q, -0.003 * P, 0.003 * P);
    state.deviation = Q - c;

    const double analysisPeriod = P;
    P = (P + (1.0 - periodBlend) * catchUp) / shiftRatio;
    state.analysisPos += std::max (P, 8.0);
    const double h = state.hopFrac + std::max (P + c, 8.0);
    const int H = (int) std::floor (h);
    state.hopFrac = h - H;

    const int64_t available = floorToInt64 (((double) i - U - 2.0) / speed);
    // A grain reaches one analysis period to each side at most, so that a lowered
    // voice does not carry the neighbouring pulses along.
    const int64_t reach = std::min<int64_t> ((int64_t) H, (int64_t) std::ceil (analysisPeriod));
    const int R = available <= 7 ? 8 : (int) std::min<int64_t> (reach, available);

    // The next grain's left half is at most maxHalf long. When that, or the input
    // at hand, keeps the halves from meeting as raised-cosine halves (periods
    // longer than maxHalf), the right half stays flat and fades where the next left
    // half rises, so that the two add up to one instead of leaving a dip.
    const int nextLeft = std::min (maxHalf, R);
    const bool plain = R >= reach && nextLeft >= reach;
    const int rightTaper = plain ? R : std::clamp (R + nextLeft - H, std::min (R, minSeamFade), R);

    layGrain (state.synthPos, U, B, leftTaper, R, rightTaper, o, i);
    state.synthPos += H;
    state.lastHop = R;
    state.lastTaper = rightTaper;
    return true;
}

// Without a usable mark: a grain read straight from the drifted dry position.
void PitchShifter::layPlainGrain (int B, int leftTaper, int64_t o, int64_t i) noexcept
{
    const double speed = std::max ((double) formant, 1.0);
    const double from = (double) state.synthPos + state.drift;
    int64_t R = floorToInt64 (((double) i - from - 2.0) / speed);
    if (R <= 7)
        R = 8;
    R = std::min<int64_t> (R, maxHalf);
    // At rest (quiet and unvoiced since forgetVoice(), so no drift; no formant) a plain grain
    // reads the output's own samples, so where its seams fall leaves the sound as it is: they keep
    // to a grid of the running position, and a shifter started later at the same position meets
    // the same grains after a pause. Unvoiced stretches of speech keep their grains' phase. The
    // grid starts where reset() puts the first grain.
    if (state.resting && state.drift == 0.0 && speed == 1.0 && R == maxHalf)
    {
        const int64_t off = ((state.synthPos + R - (startIndex - window)) % maxHalf + maxHalf) % maxHalf;
        R = R - off >= 8 ? R - off : (R - off + maxHalf) / 2;
    }
    layGrain (state.synthPos, from, B, leftTaper, (int) R, (int) R, o, i);
    state.synthPos += R;
    state.lastMark = -1.0;
    state.deviation = 0.0;
    state.lastHop = (int) R;
    state.lastTaper = (int) R;
}

// The overlap-added output at o, normalised by the window weights; the cell is freed for reuse.
inline float PitchShifter::takeOutput (int64_t o) noexcept
{
    const size_t cell = (size_t) (o & mask);
    const float psola = outSum[cell] / std::max (1.0f, weightSum[cell]);
    outSum[cell] = 0.0f;
    weightSum[cell] = 0.0f;
    return psola;
}

// The dry read follows the grains' offset while voiced, so the crossfade lines up with them, and
// drifts back to zero otherwise.
inline void PitchShifter::updateDrift (bool voiced) noexcept
{
    if (voiced && (! dryCrossfade || state.mix > 0.0f))
    {
        double d = std::clamp (state.grainOffset, (double) -maxHalf, (double) (window - maxHalf - 3));
        if (dryCrossfade && state.mix < 1.0f)
            d = std::clamp (d, state.drift - 0.02, state.drift + 0.02);
        state.drift = d;
    }
    else if (! voiced && state.envelope < 0.001f)
    {
        state.drift = 0.0;
    }
    else
    {
        state.drift -= std::clamp (state.drift, -0.003, 0.003);
    }
}

// Fades to the plain delayed input while no shift is needed: above 6 cents the shifted voice
// takes over, below 3 cents for quietLimit samples the dry one comes back.
inline float PitchShifter::crossfadeDry (float psola, int64_t o, int64_t i) noexcept
{
    followShiftSize (1);

    const float goal = (active && state.shifting && state.holding) ? 1.0f : 0.0f;
    state.mix = goal > state.mix ? std::min (goal, state.mix + mixStep) : std::max (goal, state.mix - mixStep);

    if (state.mix >= 1.0f)
        return psola;
    const float dry = readInput ((double) o + state.drift, i);
    return dry * (1.0f - state.mix) + psola * state.mix;
}

// Every output sum from `from` to `to` is +0 (the weights may be anything).
bool PitchShifter::outputCellsClear (int64_t from, int64_t to) const noexcept
{
    uint32_t bits = 0;
    for (int64_t e = from; e <= to; ++e)
    {
        uint32_t a;
        std::memcpy (&a, &outSum[(size_t) (e & mask)], sizeof (a));
        bits |= a;
    }
    return bits == 0;
}

bool PitchShifter::processSilence (const float* x, int n) noexcept
{
    if (input.empty() || n <= 0 || ! restingAllowed)
        return false;
    sanitiseSettings();

    // At rest: no voice, no drift, an envelope under the voice's, no formant; the last grain on
    // the resting grid, whose plain grains read the input at whole positions; the dry crossfade
    // closed and staying closed; the smoothed copy standing still; the input silent for a window
    // already, so that every read of this block meets zeros.
    const float smoothNext = state.smoothState + (0.0f - state.smoothState) * smoothCoef;
    if (! state.resting || state.drift != 0.0 || ! (state.envelope < 0.001f) || state.holding || periodRequest > 0.0f
        || formant != 1.0f || state.lastHop != maxHalf || state.lastTaper != maxHalf || maxHalf <= 7
        || ! mirel::dsp::sameBits (smoothNext, state.smoothState) || state.zeroRun < window)
        return false;
    if (dryCrossfade && (! mirel::dsp::sameBits (state.mix, 0.0f) || (state.shifting && state.quietCount > quietLimit)))
        return false;
    if (! mirel::dsp::allZero (x, n))
        return false;

    // The grains process() would lay, on local copies: each must be a resting grain of the grid.
    const int64_t o0 = state.count - window;
    int64_t synthPos = state.synthPos;
    int64_t headroom = state.readHeadroom;
    std::array<int64_t, 4> centres = state.pendingCentre, at = state.pendingAt;
    int pending = state.pendingGrains;
    int laid = 0;
    while (synthPos - maxHalf < o0 + n)
    {
        const int64_t o = std::max (o0, synthPos - maxHalf);
        const int64_t i = o + window;
        if (synthPos - o != maxHalf)
            return false;
        const double from = (double) synthPos;
        int64_t R = floorToInt64 (((double) i - from - 2.0) / 1.0);
        if (R <= 7)
            R = 8;
        R = std::min<int64_t> (R, maxHalf);
        if (R != maxHalf || ((synthPos + R - (startIndex - window)) % maxHalf + maxHalf) % maxHalf != 0)
            return false;
        headroom = std::min (headroom, i - (synthPos + R));
        if (pending == (int) centres.size())
        {
            std::rotate (centres.begin(), centres.begin() + 1, centres.end());
            std::rotate (at.begin(), at.begin() + 1, at.end());
            --pending;
        }
        centres[(size_t) pending] = synthPos;
        at[(size_t) pending] = i;
        ++pending;
        ++laid;
        synthPos += R;
    }
    // The sums still ahead must be +0: grains laid before the rest may have read older input.
    if (! state.cellsClear && ! outputCellsClear (o0, state.synthPos))
        return false;

    // The block as process() would run it.
    for (int k = 0; k < n; ++k)
    {
        const size_t cell = (size_t) ((state.count + k) & mask);
        input[cell] = x[k];
        smoothed[cell] = state.smoothState;
        const size_t out = (size_t) ((o0 + k) & mask);
        outSum[out] = 0.0f;
        weightSum[out] = 0.0f;
    }
    // The envelope decays on silence until it reaches 0.
    for (int k = 0; k < n && state.envelope != 0.0f; ++k)
        state.envelope = std::max (0.0f, state.envelope * envDecay);
    state.count += n;
    state.zeroRun = std::min (state.zeroRun + n, mask + 1);
    state.period = 0.0f;
    state.synthPos = synthPos;
    if (laid > 0)
    {
        state.lastMark = -1.0;
        state.deviation = 0.0;
    }
    state.pendingCentre = centres;
    state.pendingAt = at;
    state.pendingGrains = pending;
    state.cellsClear = true;
    // The dry read at each output position.
    state.readHeadroom = std::min (headroom, (int64_t) window);
    if (dryCrossfade)
        followShiftSize (n);
    return true;
}

// The crossfade's view of the shift over n samples of the same settings: above 6 cents the shifted
// voice is wanted, below 3 cents for quietLimit samples the dry one comes back.
inline void PitchShifter::followShiftSize (int n) noexcept
{
    if (formant != state.cachedFormant)
    {
        state.cachedFormant = formant;
        state.formantCents = std::abs (1200.0f * std::log2 (std::max (formant, 0.25f)));
    }
    const float size = std::max (state.formantCents, shiftCents);
    if (size > 6.0f)
    {
        state.shifting = true;
        state.quietCount = 0;
    }
    else if (size >= 3.0f)
    {
        state.quietCount = 0;
    }
    else if (state.shifting)
    {
        if ((int64_t) state.quietCount + n > quietLimit)
        {
            state.quietCount = quietLimit + 1;
            state.shifting = false;
        }
        else
        {
            state.quietCount += n;
        }
    }
}

// The weights of the resting grains processSilence() passed over, for the cells from o on, laid
// as process() would have laid them (they read zeros).
void PitchShifter::layPendingGrains (int64_t o) noexcept
{
    for (int g = 0; g < state.pendingGrains; ++g)
    {
        const int64_t centre = state.pendingCentre[(size_t) g];
        if (centre + maxHalf >= o)
            layGrain (centre, (double) centre, maxHalf, maxHalf, maxHalf, maxHalf, o, state.pendingAt[(size_t) g]);
    }
    state.pendingGrains = 0;
}
