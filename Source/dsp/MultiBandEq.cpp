#include "dsp/MultiBandEq.h"
#include "dsp/NonFinite.h"
#include "dsp/VectorLanes.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Lower bound of a target frequency before its logarithm is taken; the design clamps at 10 Hz.
constexpr float minLogFrequency = 1.0f;

inline float flushTiny (float v) noexcept { return std::abs (v) <= 1.0e-8f ? 0.0f : v; }
} // namespace

MultiBandEq::MultiBandEq (int count)
    : bandCount (std::clamp (count, 1, maxBands))
{
    for (auto& s : state.smoothed)
    {
        s.logFrequency = std::log (1000.0f);
        s.gainDb = 0.0f;
        s.logQ = std::log (0.707f);
    }
}

EqBand MultiBandEq::defaultVoiceBand (int index)
{
    static constexpr EqBand rows[numDefaultVoiceBands] = {
        { 0, 70.0f, 0.0f, 0.707f, true },
        { 1, 110.0f, -2.0f, 0.707f, true },
        { 2, 380.0f, -1.5f, 1.1f, true },
        { 2, 1200.0f, 0.0f, 1.0f, true },
        { 2, 2800.0f, 3.0f, 1.0f, true },
        { 3, 8500.0f, 4.0f, 0.707f, true },
    };
    return rows[std::clamp (index, 0, numDefaultVoiceBands - 1)];
}

void MultiBandEq::prepare (double rate)
{
    sampleRate = rate > 8000.0 ? rate : 48000.0;
    smoothCoef = (float) (1.0 - std::exp (-(double) stepSamples / (0.02 * sampleRate)));
    for (int i = 0; i < maxBands; ++i)
        bands[(size_t) i] = defaultVoiceBand (i);
    reset();
}

void MultiBandEq::reset() noexcept
{
    state = {};
    for (int b = 0; b < maxBands; ++b)
    {
        const auto& t = bands[(size_t) b];
        auto& s = state.smoothed[(size_t) b];
        s.logFrequency = std::log (std::max (t.frequency, minLogFrequency));
        s.gainDb = t.gain;
        s.logQ = std::log (std::max (t.q, 0.05f));
        s.fade = t.on ? 1.0f : 0.0f;
        s.activeType = t.type;
        state.coeffs[(size_t) b] = toCoeffs (designBand (s.activeType, std::exp ((double) s.logFrequency),
                                                   s.gainDb, std::exp ((double) s.logQ), sampleRate));
    }
}

MultiBandEq::Design MultiBandEq::designBand (int type, double f, double gainDb, double q, double rate) noexcept
{
    const double A = std::pow (10.0, gainDb / 40.0);
    double g = std::tan (pi * std::clamp (f, 10.0, 0.49 * rate) / rate);
    const double qq = std::max (q, 0.05);
    double k = 1.0 / qq;
    Design d {};

    switch (type)
    {
        case 0: // Low Cut
            d.m0 = 1.0; d.m1 = -k; d.m2 = -1.0;
            break;
        case 1: // Low Shelf
            g /= std::sqrt (A);
            d.m0 = 1.0; d.m1 = k * (A - 1.0); d.m2 = A * A - 1.0;
            break;
        case 3: // High Shelf
            g *= std::sqrt (A);
            d.m0 = A * A; d.m1 = k * (1.0 - A) * A; d.m2 = 1.0 - A * A;
            break;
        case 4: // High Cut
            d.m0 = 0.0; d.m1 = 0.0; d.m2 = 1.0;
            break;
        default: // Bell
            k = 1.0 / (qq * A);
            d.m0 = 1.0; d.m1 = k * (A * A - 1.0); d.m2 = 0.0;
            break;
    }

    d.g = g;
    d.k = k;
    return d;
}

MultiBandEq::Coeffs MultiBandEq::toCoeffs (const Design& d) noexcept
{
    Coeffs c;
    const double a1 = 1.0 / (1.0 + d.g * (d.g + d.k));
    const double a2 = d.g * a1;
    c.a1 = (float) a1;
    c.a2 = (float) a2;
    c.a3 = (float) (d.g * a2);
    c.m0 = (float) d.m0;
    c.m1 = (float) d.m1;
    c.m2 = (float) d.m2;
    return c;
}

void MultiBandEq::process (float* left, float* right, int numSamples) noexcept
{
    const mirel::dsp::FiniteBlockGuard guard (*this, left, right, numSamples);
    if (guard.skip)
        return;
    if (left == nullptr || numSamples <= 0)
        return;

    for (int start = 0; start < numSamples; start += stepSamples)
    {
        const int len = std::min (stepSamples, numSamples - start);

        for (int b = 0; b < bandCount; ++b)
        {
            const auto& t = bands[(size_t) b];
            auto& s = state.smoothed[(size_t) b];

            if (s.activeType == t.type)
            {
                s.fade += ((t.on ? 1.0f : 0.0f) - s.fade) * smoothCoef;
            }
            else
            {
                s.fade -= 4.0f * smoothCoef * s.fade;
                if (s.fade < 0.02f)
                {
                    s.activeType = t.type;
                    state.left[(size_t) b] = {};
                    state.right[(size_t) b] = {};
                }
            }

            if (t.frequency != s.targetFrequency)
            {
                s.targetFrequency = t.frequency;
                s.logTargetFrequency = std::log (std::max (t.frequency, minLogFrequency));
            }
            if (t.q != s.targetQ)
            {
                s.targetQ = t.q;
                s.logTargetQ = std::log (std::max (t.q, 0.05f));
            }
            s.logFrequency += (s.logTargetFrequency - s.logFrequency) * smoothCoef;
            s.gainDb += (t.gain - s.gainDb) * smoothCoef;
            s.logQ += (s.logTargetQ - s.logQ) * smoothCoef;

            // The glides settle on fixed values: from then on the design stays as it is.
            if (s.activeType != s.designedType || s.logFrequency != s.designedLogFrequency
                || s.gainDb != s.designedGainDb || s.logQ != s.designedLogQ)
            {
                s.designedType = s.activeType;
                s.designedLogFrequency = s.logFrequency;
                s.designedGainDb = s.gainDb;
                s.designedLogQ = s.logQ;
                state.coeffs[(size_t) b] = toCoeffs (designBand (s.activeType, std::exp ((double) s.logFrequency),
                                                           s.gainDb, std::exp ((double) s.logQ), sampleRate));
            }
        }

        // Silence through a band at rest stays silence: such bands are left out.
        auto isSilent = [len] (const float* x) {
            for (int i = 0; i < len; ++i)
                if (x[i] != 0.0f)
                    return false;
            return true;
        };
        bool silent = isSilent (left + start) && (right == nullptr || isSilent (right + start));
        int running[maxBands];
        int count = 0;
        for (int b = 0; b < bandCount; ++b)
        {
            const auto& t = bands[(size_t) b];
            const auto& s = state.smoothed[(size_t) b];
            if (s.fade <= 1.0e-4f && s.activeType == t.type && ! t.on)
                continue;
            const auto& l = state.left[(size_t) b];
            const auto& r = state.right[(size_t) b];
            if (silent && l.s1 == 0.0f && l.s2 == 0.0f && (right == nullptr || (r.s1 == 0.0f && r.s2 == 0.0f)))
                continue;
            silent = false;
            running[count++] = b;
        }
        if (right != nullptr)
            filterBands (running, count, left + start, right + start, len);
        else
            filterBands (running, count, left + start, nullptr, len);
    }
}

namespace
{

// The bands of one channel as lanes of up to two vectors of four, band j in lane j: at each step
// every lane takes what the lane before it gave at the step before, so all bands run at once,
// band j on the sample j steps behind band 0. Each lane's arithmetic is the band's own.
struct BandLanes
{
    static constexpr int maxVectors = 2;
    Floats4 a1[maxVectors], a2[maxVectors], a3[maxVectors], m0[maxVectors], m1[maxVectors], m2[maxVectors],
        fade[maxVectors];
    Floats4 lane[maxVectors]; // lane indexes
};

struct LaneState
{
    Floats4 s1[BandLanes::maxVectors], s2[BandLanes::maxVectors];
    Floats4 out[BandLanes::maxVectors]; // each lane's latest output
};

// {a[3], b[0], b[1], b[2]}: b moved up a lane, with a's last lane in front.
inline Floats4 shiftIn (Floats4 a, Floats4 b) noexcept { return pickLanes<3, 4, 5, 6> (a, b); }

// One step of all lanes: lane 0 takes x; lanes whose sample lies outside 0 .. n - 1 (filling
// and draining) keep their state. Returns the output of the lane `last`.
template <int vectors, bool masked>
inline float stepLanes (const BandLanes& k, LaneState& st, float x, int t, int n, int last) noexcept
{
    Floats4 in[vectors];
    const Floats4 newest = Floats4 {} + x;
    in[0] = shiftIn (newest, st.out[0]);
    if constexpr (vectors > 1)
        in[1] = shiftIn (st.out[0], st.out[1]);
    for (int v = 0; v < vectors; ++v)
    {
        const Floats4 xv = in[v], s1 = st.s1[v], s2 = st.s2[v];
        const Floats4 d = xv - s2;
        const Floats4 bp = k.a1[v] * s1 + k.a2[v] * d;
        const Floats4 lp = s2 + k.a2[v] * s1 + k.a3[v] * d;
        const Floats4 n1 = 2.0f * bp - s1;
        const Floats4 n2 = 2.0f * lp - s2;
        const Floats4 y = k.m0[v] * xv + k.m1[v] * bp + k.m2[v] * lp;
        const Floats4 o = xv + (y - xv) * k.fade[v];
        if constexpr (masked)
        {
            // The lane's sample t - lane lies in 0 .. n - 1.
            const Floats4 tf = Floats4 {} + (float) t;
            const Ints4 on = (k.lane[v] <= tf) & (k.lane[v] > tf - (float) n);
            st.s1[v] = on ? n1 : s1;
            st.s2[v] = on ? n2 : s2;
            st.out[v] = on ? o : st.out[v];
        }
        else
        {
            st.s1[v] = n1;
            st.s2[v] = n2;
            st.out[v] = o;
        }
    }
    return st.out[last / 4][last % 4];
}

// Runs the lanes over n samples of one channel, or of two side by side (right may be null).
template <int vectors>
void runLanes (const BandLanes& k, LaneState& sl, LaneState& sr, float* left, float* right, int n, int count) noexcept
{
    const int last = count - 1;
    const bool two = right != nullptr;
    int t = 0;
    // Filling: the later lanes have no sample yet.
    for (; t < std::min (last, n); ++t)
    {
        stepLanes<vectors, true> (k, sl, left[t], t, n, last);
        if (two)
            stepLanes<vectors, true> (k, sr, right[t], t, n, last);
    }
    if (two)
        for (; t < n; ++t)
        {
            const float yl = stepLanes<vectors, false> (k, sl, left[t], t, n, last);
            const float yr = stepLanes<vectors, false> (k, sr, right[t], t, n, last);
            left[t - last] = yl;
            right[t - last] = yr;
        }
    else
        for (; t < n; ++t)
            left[t - last] = stepLanes<vectors, false> (k, sl, left[t], t, n, last);
    // Draining: the earlier lanes are done.
    for (; t < n + last; ++t)
    {
        const float yl = stepLanes<vectors, true> (k, sl, 0.0f, t, n, last);
        const float yr = two ? stepLanes<vectors, true> (k, sr, 0.0f, t, n, last) : 0.0f;
        if (t - last >= 0)
        {
            left[t - last] = yl;
            if (two)
                right[t - last] = yr;
        }
    }
}
} // namespace

// The bands in series, each its own trapezoidal state-variable recursion, all bands of a channel
// at once (see BandLanes), the two channels side by side; the states are flushed after the step.
void MultiBandEq::filterBands (const int* running, int count, float* left, float* right, int n) noexcept
{
    if (count == 0)
        return;
    BandLanes k {};
    LaneState l {}, r {};
    for (int j = 0; j < BandLanes::maxVectors * 4; ++j)
    {
        const int v = j / 4, e = j % 4;
        k.lane[v][e] = (float) j;
        if (j >= count)
            continue; // lanes past the last band stay zero and pass their input through
        const int b = running[j];
        const auto& c = state.coeffs[(size_t) b];
        k.a1[v][e] = c.a1;
        k.a2[v][e] = c.a2;
        k.a3[v][e] = c.a3;
        k.m0[v][e] = c.m0;
        k.m1[v][e] = c.m1;
        k.m2[v][e] = c.m2;
        k.fade[v][e] = state.smoothed[(size_t) b].fade;
        l.s1[v][e] = state.left[(size_t) b].s1;
        l.s2[v][e] = state.left[(size_t) b].s2;
        r.s1[v][e] = state.right[(size_t) b].s1;
        r.s2[v][e] = state.right[(size_t) b].s2;
    }
    if (count > 4)
        runLanes<2> (k, l, r, left, right, n, count);
    else
        runLanes<1> (k, l, r, left, right, n, count);
    for (int j = 0; j < count; ++j)
    {
        const int b = running[j], v = j / 4, e = j % 4;
        state.left[(size_t) b] = { flushTiny (l.s1[v][e]), flushTiny (l.s2[v][e]) };
        if (right != nullptr)
            state.right[(size_t) b] = { flushTiny (r.s1[v][e]), flushTiny (r.s2[v][e]) };
    }
}

float MultiBandEq::bandResponseDb (const EqBand& band, double rate, double frequency)
{
    return BandResponse (band, rate).atDb (frequency);
}

MultiBandEq::BandResponse::BandResponse (const EqBand& band, double sampleRate) : on (band.on)
{
    if (! on)
        return;
    rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    const auto d = designBand (band.type, band.frequency, band.gain, band.q, rate);
    g = d.g;
    k = d.k;
    m0 = d.m0;
    m1 = d.m1;
    m2 = d.m2;
}

float MultiBandEq::BandResponse::atDb (double frequency) const noexcept
{
    if (! on)
        return 0.0f;
    const double w = std::tan (pi * std::clamp (frequency, 1.0, 0.4999 * rate) / rate) / g;
    const std::complex<double> s (0.0, w);
    const std::complex<double> D (1.0 - w * w, k * w);
    const auto H = m0 + m1 * s / D + m2 / D;
    return (float) (20.0 * std::log10 (std::max (std::abs (H), 1.0e-9)));
}
