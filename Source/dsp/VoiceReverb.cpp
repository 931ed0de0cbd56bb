#include "dsp/VoiceReverb.h"
#include "dsp/RestingBlocks.h"
#include "dsp/NonFinite.h"
#include "dsp/VectorLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;

const ReverbSettings modeTable[VoiceReverb::numModes] = {
    { "Room", 8.0, 18.0, 22.0, 48.0, 0.85, 6500.0, 200.0, 9000.0, 0.2, 0.55, 0.55f, 0.8f, 4.0f },
    { "Hall", 22.0, 45.0, 60.0, 140.0, 2.3, 5000.0, 180.0, 8500.0, 0.4, 0.5, 0.35f, 1.0f, 6.0f },
    { "Plate", 4.0, 28.0, 32.0, 78.0, 1.7, 9500.0, 220.0, 12000.0, 0.3, 0.7, 0.2f, 1.0f, 5.0f },
    { "Lush Echo", 30.0, 50.0, 70.0, 150.0, 2.8, 4200.0, 180.0, 7500.0, 0.45, 0.45, 0.3f, 1.0f, 8.0f },
};

float onePole (double seconds, double rate) noexcept
{
    return (float) (1.0 - std::exp (-1.0 / (seconds * rate)));
}

float snap (float v) noexcept
{
    return std::abs (v) <= 1e-8f ? 0.0f : v;
}

// Linear congruential generator seeded by the mode, so a design is repeatable.
struct DesignRandom
{
    uint32_t x;

    explicit DesignRandom (int mode) : x ((uint32_t) mode * 7919u + 2654435769u) {}

    double next() noexcept
    {
        x = 1664525u * x + 1013904223u;
        return (double) (x >> 8) / 16777216.0;
    }
};

// snap() of four values.
inline Floats4 snap4 (Floats4 v) noexcept
{
    Ints4 bits;
    std::memcpy (&bits, &v, sizeof bits);
    Floats4 magnitude;
    const Ints4 magnitudeBits = bits & 0x7fffffff;
    std::memcpy (&magnitude, &magnitudeBits, sizeof magnitude);
    return magnitude <= 1e-8f ? Floats4 {} : v;
}

// sin(phase) for phases in [0, 2 pi), given x = (float) (phase - pi): odd Taylor series to x^11
// after folding into [-pi/2, pi/2]; error below 1e-7, far below what a modulated delay can hear.
inline Floats4 sinOfFolded (Floats4 x) noexcept
{
    // sin(phase) = -sin(x)
    constexpr float half = (float) (0.5 * pi), whole = (float) pi;
    x = x > half ? whole - x : (x < -half ? -whole - x : x);
    const Floats4 x2 = x * x;
    const Floats4 s = x * (1.0f + x2 * (-1.0f / 6.0f + x2 * (1.0f / 120.0f + x2 * (-1.0f / 5040.0f
                              + x2 * (1.0f / 362880.0f + x2 * (-1.0f / 39916800.0f))))));
    return -s;
}

inline void loadColumn (const float* row, int i, float& v) noexcept { v = row[i]; }
inline void loadColumn (const float* row, int i, Floats4& v) noexcept { std::memcpy (&v, row + i, sizeof v); }
inline void storeColumn (float* row, int i, float v) noexcept { row[i] = v; }
inline void storeColumn (float* row, int i, Floats4 v) noexcept { std::memcpy (row + i, &v, sizeof v); }

// The 8-point Hadamard transform scaled by 1/sqrt(8) of the values at i in eight rows (of one
// sample, or of four at once), in place; the last butterflies scale as they go.
template <typename V>
inline void hadamardColumns (float* const* rows, int i) noexcept
{
    V v[8];
    for (int k = 0; k < 8; ++k)
        loadColumn (rows[k], i, v[k]);
    auto& [v0, v1, v2, v3, v4, v5, v6, v7] = v;
    const auto butterfly = [] (V& a, V& b) {
        const V x = a, y = b;
        a = x + y;
        b = x - y;
    };
    butterfly (v0, v1);
    butterfly (v2, v3);
    butterfly (v4, v5);
    butterfly (v6, v7);
    butterfly (v0, v2);
    butterfly (v1, v3);
    butterfly (v4, v6);
    butterfly (v5, v7);
    constexpr float scale = 0.35355339059327373f;
    const auto scaled = [] (V& a, V& b) {
        const V x = a, y = b;
        a = (x + y) * scale;
        b = (x - y) * scale;
    };
    scaled (v0, v4);
    scaled (v1, v5);
    scaled (v2, v6);
    scaled (v3, v7);
    for (int k = 0; k < 8; ++k)
        storeColumn (rows[k], i, v[k]);
}

// 8-point Hadamard transform scaled by 1/sqrt(8), in place.
inline void hadamard8 (float* v) noexcept
{
    for (int span = 1; span < 8; span <<= 1)
        for (int i = 0; i < 8; i += span << 1)
            for (int j = i; j < i + span; ++j)
            {
                const float a = v[j], b = v[j + span];
                v[j] = a + b;
                v[j + span] = a - b;
            }
    constexpr float scale = 0.35355339059327373f;
    for (int i = 0; i < 8; ++i)
        v[i] *= scale;
}
} // namespace

ReverbSettings ReverbSettings::forMode (int m) noexcept
{
    return modeTable[std::clamp (m, 0, VoiceReverb::numModes - 1)];
}

//==============================================================================
void VoiceReverb::DelayLine::allocate (int maxLength)
{
    int size = 1;
    while (size <= maxLength + 3)
        size <<= 1;
    data.assign ((size_t) size, 0.0f);
    mask = size - 1;
    write = 0;
}

void VoiceReverb::DelayLine::clear() noexcept
{
    std::fill (data.begin(), data.end(), 0.0f);
    write = 0;
}

bool VoiceReverb::DelayLine::newestAreZero (int n) const noexcept
{
    n = std::min (n, mask + 1);
    for (int i = 1; i <= n; ++i)
        if (data[(size_t) ((write - i) & mask)] != 0.0f)
            return false;
    return true;
}

//==============================================================================
void VoiceReverb::prepare (double newRate)
{
    sampleRate = newRate > 8000.0 ? newRate : 48000.0;
    const double fs = sampleRate;

    preDelay.allocate ((int) std::ceil (0.04 * fs));
    for (auto& d : diffusion)
        d.line.allocate ((int) std::ceil (0.06 * fs));
    for (auto& f : fdn)
        f.line.allocate ((int) std::ceil (0.17 * fs));

    sendCoef = onePole (0.03, fs);
    inputAttack = onePole (0.010, fs);
    inputRelease = onePole (0.040, fs);
    duckAttack = onePole (0.020, fs);
    duckRelease = onePole (0.180, fs);
    prepared = true;

    if (mode < 0)
        mode = 1;
    mode = std::clamp (mode, 0, numModes - 1);
    settings = ReverbSettings::forMode (mode);
    design();
    reset();
}

void VoiceReverb::reset() noexcept
{
    clearNetwork();
    sendSmoothed = send;
}

void VoiceReverb::clearNetwork() noexcept
{
    preDelay.clear();
    for (auto& d : diffusion)
        d.line.clear();
    for (auto& f : fdn)
    {
        f.line.clear();
        f.damp = 0.0f;
    }
    highPass.reset();
    lowPass.reset();
    inputEnv = 0.0f;
    duckGain = 1.0f;
    duckDb = 0.0f;
    quietSamples = std::numeric_limits<int>::max();
    frozen = false;
}

bool VoiceReverb::networkIsQuiet() const noexcept
{
    return quietSamples >= quietReach && inputEnv == 0.0f && duckDb == 0.0f;
}

void VoiceReverb::glideSend (int n) noexcept
{
    // A step that leaves the glide where it is leaves it there for good (it may stop a little
    // short of the send, where a step no longer moves it).
    float next = sendSmoothed + (send - sendSmoothed) * sendCoef;
    if (std::abs (send - next) < 1e-7f)
        next = send;
    if (mirel::dsp::sameBits (next, sendSmoothed))
        return;
    for (int i = 0; i < n; ++i)
    {
        sendSmoothed += (send - sendSmoothed) * sendCoef;
        if (std::abs (send - sendSmoothed) < 1e-7f)
            sendSmoothed = send;
    }
}

void VoiceReverb::setMode (int m) noexcept
{
    m = std::clamp (m, 0, numModes - 1);
    if (m == mode)
        return;
    mode = m;
    settings = ReverbSettings::forMode (m);
    design();
}

void VoiceReverb::design() noexcept
{
    if (! prepared)
        return;

    const double fs = sampleRate;
    DesignRandom random (mode);

    const int preDelayCapacity = preDelay.mask - 3;
    preDelaySamples = std::clamp ((int) (settings.preDelayMs * fs / 1000.0), 0, preDelayCapacity);

    const int diffusionCapacity = diffusion[0].line.mask - 3;
    for (int s = 0; s < numStages; ++s)
    {
        const double g = settings.diffusionMs * fs / 1000.0 / (double) (1 << (3 - s));
        for (int j = 0; j < numLines; ++j)
        {
            auto& d = diffusion[(size_t) (s * numLines + j)];
            const double u = random.next();
            d.length = std::clamp ((int) (g / 8.0 * (j + u)), 1, diffusionCapacity);
            d.sign = random.next() < 0.5 ? -1.0f : 1.0f;
        }
    }

    // The modulated read reaches at most two samples beyond the nominal length.
    const double fdnCapacity = (double) (fdn[0].line.mask - 3) - 2.0;
    const double lmin = std::min (settings.fdnMinMs * fs / 1000.0, fdnCapacity);
    const double lmax = std::clamp (settings.fdnMaxMs * fs / 1000.0, lmin, fdnCapacity);
    for (int i = 0; i < numLines; ++i)
    {
        auto& f = fdn[(size_t) i];
        const double u1 = random.next(), u2 = random.next(), u3 = random.next();
        const double h = std::clamp (((u1 - 0.5) * 0.3 + i) / 7.0, 0.0, 1.0);
        const double length = std::clamp (lmin * std::pow (lmax / lmin, h), lmin, lmax);
        f.length = (float) length;
        f.gain = (float) std::pow (10.0, -3.0 * length / (1.25 * settings.rt60Seconds * fs));
        f.phase = u2 * twoPi;
        f.rate = (0.8 + 0.4 * u3) * twoPi * settings.modRateHz / fs;
    }

    // The farthest any read reaches back: the modulated read of the longest line.
    quietReach = preDelaySamples + 1;
    for (const auto& d : diffusion)
        quietReach = std::max (quietReach, d.length + 1);
    for (const auto& f : fdn)
        quietReach = std::max (quietReach, (int) std::ceil (f.length) + 3);

    modDepthSamples = (float) (settings.modDepthMs * fs / 1000.0);
    dampCoef = (float) (1.0 - std::exp (-twoPi * settings.dampingHz / fs));

    // A chunk's reads of a feedback line lie before the chunk, and its pushes into a diffusion
    // line overwrite nothing a read of the same chunk still needs.
    chunkLength = maxChunk;
    for (const auto& f : fdn)
        chunkLength = std::min (chunkLength, (int) std::floor (f.length - 2.0f * modDepthSamples) - 1);
    for (const auto& d : diffusion)
        chunkLength = std::min (chunkLength, d.line.mask + 1 - d.length);
    chunkLength = std::max (1, chunkLength);

    {
        const double k = std::tan (pi * settings.highPassHz / fs);
        const double d = 1.0 / (1.0 + k / 0.707 + k * k);
        highPass.setCoefficients (juce::IIRCoefficients { d, -2.0 * d, d, 1.0, 2.0 * d * (k * k - 1.0), d * (1.0 - k / 0.707 + k * k) });
    }
    {
        const double f = std::min (0.45 * fs, settings.lowPassHz);
        const double k = 1.0 / std::tan (pi * f / fs);
        const double d = 1.0 / (1.0 + k / 0.707 + k * k);
        lowPass.setCoefficients (juce::IIRCoefficients { d, 2.0 * d, d, 1.0, 2.0 * d * (1.0 - k * k), d * (1.0 - k / 0.707 + k * k) });
    }
}

void VoiceReverb::advanceOscillators (int64_t n) noexcept
{
    // All eight phases step together: eight independent chains instead of one long one.
    std::array<double, numLines> phase, rate;
    for (int k = 0; k < numLines; ++k)
    {
        phase[(size_t) k] = fdn[(size_t) k].phase;
        rate[(size_t) k] = fdn[(size_t) k].rate;
    }
    for (int64_t i = 0; i < n; ++i)
        for (int k = 0; k < numLines; ++k)
        {
            auto& p = phase[(size_t) k];
            p += rate[(size_t) k];
            if (p >= twoPi)
                p -= twoPi;
        }
    for (int k = 0; k < numLines; ++k)
        fdn[(size_t) k].phase = phase[(size_t) k];
}

void VoiceReverb::process (float* left, float* right, int n) noexcept
{
    const mirel::dsp::FiniteBlockGuard guard (*this, left, right, n);
    if (guard.skip)
        return;
    if (! prepared || left == nullptr || n <= 0)
        return;

    // No send: the output is the input. The network stops and starts again empty.
    resting = false;
    if (restingAllowed && send == 0.0f && sendSmoothed == 0.0f)
    {
        advanceOscillators (n);
        frozen = frozen || ! networkIsQuiet();
        resting = true;
        return;
    }
    if (frozen)
        clearNetwork();

    const bool silentInput = mirel::dsp::allZero (left, n) && mirel::dsp::allZero (right, n);
    if (restingAllowed && silentInput && networkIsQuiet())
    {
        // Silence in and nothing ringing: every line would take in and give out zeros.
        advanceOscillators (n);
        glideSend (n);
        std::fill (left, left + n, 0.0f);
        if (right != nullptr)
            std::fill (right, right + n, 0.0f);
        resting = true;
        return;
    }

    // The lines' longer reads reach back past what the cache still holds from the last blocks.
    constexpr int nearReach = 512;
    for (const auto& d : diffusion)
        if (d.length > nearReach)
            d.line.prefetch (n, d.length);
    for (const auto& f : fdn)
        f.line.prefetch (n + 32, (int) f.length + 2); // and the reach of the modulation

    const juce::ScopedNoDenormals noDenormals;
    for (int done = 0; done < n;)
    {
        const int count = std::min (n - done, chunkLength);
        processChunk (left + done, right != nullptr ? right + done : nullptr, count);
        done += count;
    }

    bool quiet = silentInput && preDelay.newestAreZero (n);
    for (size_t k = 0; quiet && k < diffusion.size(); ++k)
        quiet = diffusion[k].line.newestAreZero (n);
    for (size_t k = 0; quiet && k < fdn.size(); ++k)
        quiet = fdn[k].damp == 0.0f && fdn[k].line.newestAreZero (n);
    quietSamples = quiet ? quietSamples + n : 0;
}

// A chunk is never longer than the shortest reach of any line, so each stage runs over the
// whole chunk at once with the arithmetic of the sample-by-sample network, in the same order.
void VoiceReverb::processChunk (float* left, float* right, int n) noexcept
{
    const float duckDepth = settings.duckDepthDb;
    const float lateLevel = settings.lateLevel;
    const float diffusionLevel = settings.diffusionLevel;
    auto& b = chunk;

    // Input level, ducking, band limit and pre-delay.
    for (int i = 0; i < n; ++i)
    {
        const float inL = left[i];
        const float inR = right != nullptr ? right[i] : inL;
        const float x = 0.5f * (inL + inR);
        const float power = x * x;
        inputEnv += (power - inputEnv) * (power > inputEnv ? inputAttack : inputRelease);
        if (inputEnv < 1e-20f)
            inputEnv = 0.0f;
        // 0 dB of ducking at -45 dB input, the full depth from -25 dB on.
        float duckGoal = 0.0f;
        if (inputEnv >= 3.1622777e-3f)
            duckGoal = duckDepth;
        else if (inputEnv > 3.1622776e-5f)
            duckGoal = std::clamp ((10.0f * std::log10 (inputEnv + 1e-12f) + 45.0f) / 20.0f, 0.0f, 1.0f) * duckDepth;
        if (duckGoal != duckDb)
        {
            // Near its goal the step rounds away and the level stays where it is: so does the gain.
            const float moved = snap (duckDb + (duckGoal - duckDb) * (duckGoal > duckDb ? duckAttack : duckRelease));
            if (moved != duckDb)
            {
                duckDb = moved;
                duckGain = duckDb == 0.0f ? 1.0f : std::exp (-0.11512925f * duckDb); // 10^(-dB/20)
            }
        }
        b.duck[(size_t) i] = duckGain;

        const float band = lowPass.process (highPass.process (x));
        preDelay.push (band);
        b.diffused[0][(size_t) i] = preDelay.ago (preDelaySamples);
    }

    // Diffusion: each line delays its chunk, then the lines mix sample by sample.
    for (int j = 1; j < numLines; ++j)
        std::copy (b.diffused[0].begin(), b.diffused[0].begin() + n, b.diffused[(size_t) j].begin());
    for (int st = 0; st < numStages; ++st)
    {
        for (int j = 0; j < numLines; ++j)
        {
            auto& line = diffusion[(size_t) (st * numLines + j)];
            auto* v = b.diffused[(size_t) j].data();
            line.line.pushBlock (v, n);
            line.line.readBlock (v, n, line.length, line.sign);
        }
        // The eight-point Hadamard transform, sample by sample; four samples at a time.
        float* rows[numLines];
        for (int j = 0; j < numLines; ++j)
            rows[j] = b.diffused[(size_t) j].data();
        int i = 0;
        for (; i + 4 <= n; i += 4)
            hadamardColumns<Floats4> (rows, i);
        for (; i < n; ++i)
            hadamardColumns<float> (rows, i);
    }

    // Feedback delay network: every read lies before the chunk. The modulated read positions of
    // all eight lines first, four lines at a time, then each line's reads.
    {
        Doubles2 phase[numLines / 2], rate[numLines / 2];
        Floats4 length[numLines / 4];
        for (int k = 0; k < numLines; ++k)
        {
            phase[k / 2][k % 2] = fdn[(size_t) k].phase;
            rate[k / 2][k % 2] = fdn[(size_t) k].rate;
            length[k / 4][k % 4] = fdn[(size_t) k].length;
        }
        const Floats4 depth = Floats4 {} + modDepthSamples;
        for (int i = 0; i < n; ++i)
        {
            for (auto q = 0; q < numLines / 2; ++q)
            {
                const Doubles2 p = phase[q] + rate[q];
                phase[q] = p >= twoPi ? p - twoPi : p;
            }
            for (int h = 0; h < numLines / 4; ++h)
            {
                const Doubles2 lo = phase[2 * h] - pi, hi = phase[2 * h + 1] - pi;
                const Floats4 x { (float) lo[0], (float) lo[1], (float) hi[0], (float) hi[1] };
                const Floats4 delay = length[h] - (sinOfFolded (x) + 1.0f) * depth;
                const Ints4 whole = __builtin_convertvector (delay, Ints4);
                const Floats4 frac = delay - __builtin_convertvector (whole, Floats4);
                std::memcpy (b.readWhole[(size_t) i].data() + 4 * h, &whole, sizeof (whole));
                std::memcpy (b.readFrac[(size_t) i].data() + 4 * h, &frac, sizeof (frac));
            }
        }
        for (int k = 0; k < numLines; ++k)
            fdn[(size_t) k].phase = phase[k / 2][k % 2];
    }
    {
        // The lines side by side again, four to a vector: eight independent damping recursions
        // instead of one long one, each with the arithmetic of its own line.
        std::array<const float*, numLines> data;
        Ints4 mask[numLines / 4], start[numLines / 4];
        Floats4 damp[numLines / 4], gain[numLines / 4];
        for (int k = 0; k < numLines; ++k)
        {
            const auto& f = fdn[(size_t) k];
            data[(size_t) k] = f.line.data.data();
            mask[k / 4][k % 4] = f.line.mask;
            start[k / 4][k % 4] = f.line.write;
            damp[k / 4][k % 4] = f.damp;
            gain[k / 4][k % 4] = f.gain;
        }
        const float coef = dampCoef;
        for (int i = 0; i < n; ++i)
        {
            for (int h = 0; h < numLines / 4; ++h)
            {
                Ints4 whole;
                Floats4 frac;
                std::memcpy (&whole, b.readWhole[(size_t) i].data() + 4 * h, sizeof (whole));
                std::memcpy (&frac, b.readFrac[(size_t) i].data() + 4 * h, sizeof (frac));
                const Ints4 at = start[h] + i - 2 - whole;
                const Ints4 at0 = at & mask[h], at1 = (at - 1) & mask[h];
                const float* const* d = data.data() + 4 * h;
                Floats4 r0, r1;
                if (at1[0] < mask[h][0] && at1[1] < mask[h][1] && at1[2] < mask[h][2] && at1[3] < mask[h][3])
                {
                    // No read wraps: each line's two samples side by side, one load.
                    double pair[4];
                    for (int e = 0; e < 4; ++e)
                        std::memcpy (pair + e, d[e] + at1[e], sizeof (double));
                    const Floats4 q01 = (Floats4) Doubles2 { pair[0], pair[1] }, q23 = (Floats4) Doubles2 { pair[2], pair[3] };
                    r1 = pickLanes<0, 2, 4, 6> (q01, q23);
                    r0 = pickLanes<1, 3, 5, 7> (q01, q23);
                }
                else
                {
                    r0 = Floats4 { d[0][at0[0]], d[1][at0[1]], d[2][at0[2]], d[3][at0[3]] };
                    r1 = Floats4 { d[0][at1[0]], d[1][at1[1]], d[2][at1[2]], d[3][at1[3]] };
                }
                const Floats4 read = r0 * (1.0f - frac) + r1 * frac;
                damp[h] = snap4 (damp[h] + (read - damp[h]) * coef);
                const Floats4 late = damp[h] * gain[h];
                for (int e = 0; e < 4; ++e)
                    b.late[(size_t) (4 * h + e)][(size_t) i] = late[e];
            }
        }
        for (int k = 0; k < numLines; ++k)
            fdn[(size_t) k].damp = damp[k / 4][k % 4];
    }
    // Sums over the lines, sample by sample, in the lines' order; several samples at once.
    {
        float* __restrict mix = b.mix.data();
        for (int i = 0; i < n; ++i)
            mix[i] = b.late[0][(size_t) i];
        for (int k = 1; k < numLines; ++k)
        {
            const float* __restrict late = b.late[(size_t) k].data();
            for (int i = 0; i < n; ++i)
                mix[i] += late[i];
        }
        for (int i = 0; i < n; ++i)
            mix[i] *= 0.25f;
    }
    for (int k = 0; k < numLines; ++k)
    {
        auto* in = b.feedback.data();
        const auto* late = b.late[(size_t) k].data();
        const auto* d = b.diffused[(size_t) k].data();
        for (int i = 0; i < n; ++i)
            in[i] = late[i] - b.mix[(size_t) i] + 0.5f * d[i];
        fdn[(size_t) k].line.pushBlock (in, n);
    }

    // The wet sums, the even lines left and the odd ones right; several samples at once, in the
    // feedback and mix arrays, which are done with.
    float* __restrict wetLeft = b.feedback.data();
    float* __restrict wetRight = b.mix.data();
    for (int i = 0; i < n; ++i)
        wetLeft[i] = wetRight[i] = 0.0f;
    for (int k = 0; k < numLines; k += 2)
    {
        const float* __restrict lateL = b.late[(size_t) k].data();
        const float* __restrict lateR = b.late[(size_t) k + 1].data();
        const float* __restrict diffL = b.diffused[(size_t) k].data();
        const float* __restrict diffR = b.diffused[(size_t) k + 1].data();
        for (int i = 0; i < n; ++i)
        {
            wetLeft[i] += lateLevel * lateL[i] + diffusionLevel * diffL[i];
            wetRight[i] += lateLevel * lateR[i] + diffusionLevel * diffR[i];
        }
    }

    for (int i = 0; i < n; ++i)
    {
        const float wetL = wetLeft[i], wetR = wetRight[i];

        // Send glide; it lands exactly on its target so a send of 0 is exactly dry.
        sendSmoothed += (send - sendSmoothed) * sendCoef;
        if (std::abs (send - sendSmoothed) < 1e-7f)
            sendSmoothed = send;
        const float w = 0.275f * b.duck[(size_t) i];
        const float dry = 1.0f - 0.15f * sendSmoothed;
        const float inL = left[i];
        if (right != nullptr)
        {
            left[i] = sendSmoothed * wetL * w + dry * inL;
            right[i] = sendSmoothed * wetR * w + dry * right[i];
        }
        else
        {
            left[i] = 0.5f * (wetL + wetR) * w * sendSmoothed + dry * inL;
        }
    }
}
