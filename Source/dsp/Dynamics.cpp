#include "dsp/Dynamics.h"
#include "dsp/RestingBlocks.h"
#include "dsp/FastDecibels.h"
#include "dsp/NonFinite.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

float snapToZero (float v) noexcept
{
    return std::abs (v) <= 1e-8f ? 0.0f : v;
}

float dbToGain (float db) noexcept
{
    return db <= -100.0f ? 0.0f : std::pow (10.0f, db / 20.0f);
}

// dbToGain (-reductionDb), without the power at no reduction (where it is exactly 1).
float reductionGain (float reductionDb) noexcept
{
    return reductionDb == 0.0f ? 1.0f : dbToGain (-reductionDb);
}

// reductionGain for the per-sample path, without the library's power.
float fastReductionGain (float reductionDb) noexcept
{
    return reductionDb == 0.0f ? 1.0f : (-reductionDb <= -100.0f ? 0.0f : mirel::dsp::fastPow10 (-reductionDb / 20.0f));
}

// A power safely below `db`: an envelope under it reads below `db` in 10 log10, so the dB level
// need not be taken there.
float powerBelowDb (float db) noexcept
{
    return std::pow (10.0f, (db - 1.0f) / 10.0f);
}

struct CompMode
{
    float ratioScale, gainAttackMs, gainReleaseMs;
};

constexpr CompMode compModes[4] = {
    { 1.0f, 5.0f, 120.0f },  // Vocal
    { 0.7f, 15.0f, 250.0f }, // Soft
    { 1.2f, 25.0f, 90.0f },  // Punchy
    { 1.4f, 2.0f, 180.0f },  // Broadcast
};

// One-pole coefficient 1 - exp(-1/(t*fs)) for a time in seconds; 1 when the rate is not positive.
double onePoleCoefficient (double seconds, double sampleRate) noexcept
{
    if (sampleRate <= 0.0 || seconds <= 0.0)
        return 1.0;
    return 1.0 - std::exp (-1.0 / (seconds * sampleRate));
}

// The envelope's release step toward silence, as the per-sample loops take it.
float releasedTowardZero (float env, float coef) noexcept
{
    return env + (0.0f - env) * coef;
}

using mirel::dsp::allZero;
using mirel::dsp::sameBits;
} // namespace

//==============================================================================
void VoiceGate::prepare (double sampleRate) noexcept
{
    gateRate = sampleRate;
    envAttack = (float) onePoleCoefficient (0.002, sampleRate);
    envRelease = (float) onePoleCoefficient (0.040, sampleRate);
    gateOpenCoef = (float) onePoleCoefficient (0.0015, sampleRate);
    gateCloseCoef = (float) onePoleCoefficient (0.140, sampleRate);
    holdSamples = std::max (0, (int) (0.07 * sampleRate));
    reset();
}

void VoiceGate::setParameters (float gateThreshDb, float gateRangeDb) noexcept
{
    gateThreshold = gateThreshDb;
    gateCloseThreshold = gateThreshDb - 4.0f;
    openPower = std::pow (10.0f, gateThreshold / 10.0f);
    closePower = std::pow (10.0f, gateCloseThreshold / 10.0f);
    const float range = std::min (gateRangeDb, 0.0f);
    gateFloor = range <= -100.0f ? 0.0f : std::pow (10.0f, range / 20.0f);
    quietPower = quietShortcut ? powerBelowDb (std::min (gateThreshold, gateCloseThreshold)) : 0.0f;
}

float VoiceGate::processSample (float x) noexcept
{
    const float power = x * x;
    state.gateEnv += (power - state.gateEnv) * (power > state.gateEnv ? envAttack : envRelease);
    // Below quietPower the level is under both thresholds.
    const bool quiet = state.gateEnv < quietPower;
    const float level = std::max (state.gateEnv, 1e-12f); // as a power

    float goal;
    if (! quiet && level > openPower)
    {
        state.holdCounter = holdSamples;
        state.gateOpen = true;
        goal = 1.0f;
    }
    else if (state.gateOpen)
    {
        goal = 1.0f;
        if (quiet || level < closePower)
        {
            if (state.holdCounter >= 1)
            {
                --state.holdCounter;
            }
            else
            {
                state.gateOpen = false;
                goal = gateFloor;
            }
        }
    }
    else
    {
        goal = gateFloor;
    }

    state.gateGainValue += (goal - state.gateGainValue) * (goal > state.gateGainValue ? gateOpenCoef : gateCloseCoef);
    return state.gateGainValue;
}

bool VoiceGate::processSilence (const float* x, float* gated, int n) noexcept
{
    const float env = state.gateEnv, gain = state.gateGainValue;
    if (! restingAllowed || state.gateOpen || ! (env >= 0.0f) || std::signbit (env)
        || ! sameBits (releasedTowardZero (env, envRelease), env))
        return false;
    // Closed and staying closed: the goal is the floor, which the gain has reached.
    const bool quiet = env < quietPower;
    if (! quiet && std::max (env, 1e-12f) > openPower)
        return false;
    const float next = gain + (gateFloor - gain) * (gateFloor > gain ? gateOpenCoef : gateCloseCoef);
    if (! sameBits (next, gain) || ! allZero (x, n))
        return false;
    for (int i = 0; i < n; ++i)
        gated[i] = x[i] * gain;
    return true;
}

//==============================================================================
void VoiceCompressor::prepare (double sampleRate) noexcept
{
    compDetector.rate = sampleRate;
    compDetector.attack = (float) onePoleCoefficient (0.001, sampleRate);
    compDetector.release = (float) onePoleCoefficient (0.030, sampleRate);
    compDetector.gainAttack = (float) onePoleCoefficient (0.005, sampleRate);
    compDetector.gainRelease = (float) onePoleCoefficient (0.120, sampleRate);
    reset();
}

void VoiceCompressor::setParameters (float compAmount, int compMode, float compThreshDb, float compRatio,
                                     float compMakeupDb, float makeupCapDb, bool bypass) noexcept
{
    const auto& mode = compModes[std::clamp (compMode, 0, 3)];
    const float w = compAmount / 50.0f;
    const float ratio = std::clamp ((mode.ratioScale * compRatio - 1.0f) * w + 1.0f, 1.0f, 20.0f);

    compDetector.gainAttack = (float) onePoleCoefficient (mode.gainAttackMs * 0.001, compDetector.rate);
    compDetector.gainRelease = (float) onePoleCoefficient (mode.gainReleaseMs * 0.001, compDetector.rate);
    compThreshold = compThreshDb - 4.0f * std::max (w - 1.0f, 0.0f);
    compSlope = 1.0f - 1.0f / ratio;
    compMakeupGain = dbToGain (std::min (makeupCapDb, std::min (1.5f, w) * compMakeupDb));
    active = ! bypass && compAmount > 1.0f;
    // reductionForOverDb gives 0 at 3 dB or more under the threshold.
    quietPower = quietShortcut ? powerBelowDb (compThreshold - 3.0f) : 0.0f;
}

float VoiceCompressor::reductionForOverDb (float over) const noexcept
{
    if (over >= 3.0f)
        return over * compSlope;
    if (over > -3.0f)
        return (over + 3.0f) * (over + 3.0f) * compSlope / 12.0f;
    return 0.0f;
}

float VoiceCompressor::reductionForLevel (float level) const noexcept
{
    return level < quietPower ? 0.0f : reductionForOverDb (10.0f * mirel::dsp::fastLog10 (std::max (level, 1e-12f)) - compThreshold);
}

// Silence, with the envelope and the reduction standing still under their release steps (with
// denormals flushed a decayed value stops short of 0) and no reduction asked for: every sample
// stays as it is, times a gain of about 1.
bool VoiceCompressor::restsThrough (const float* y, int n) const noexcept
{
    const float env = state.compEnv, reduction = state.compReductionDb;
    if (! restingAllowed || ! (env >= 0.0f && reduction >= 0.0f) || std::signbit (env) || std::signbit (reduction))
        return false;
    if (! sameBits (releasedTowardZero (env, compDetector.release), env) || reductionForLevel (env) != 0.0f
        || ! sameBits (releasedTowardZero (reduction, compDetector.gainRelease), reduction))
        return false;
    const float gain = fastReductionGain (reduction) * compMakeupGain;
    return std::isfinite (gain) && gain >= 0.0f && allZero (y, n);
}

float VoiceCompressor::processSample (float y) noexcept
{
    processBlock (&y, 1);
    return y;
}

// The levels' logarithms and the gains are independent from sample to sample: taken in passes
// of their own, they overlap instead of waiting for each other.
void VoiceCompressor::processBlock (float* y, int n) noexcept
{
    if (restsThrough (y, n))
        return;
    constexpr int chunk = 64;
    float level[chunk];
    for (int start = 0; start < n; start += chunk)
    {
        const int count = std::min (chunk, n - start);
        float* x = y + start;
        for (int i = 0; i < count; ++i)
        {
            const float power = x[i] * x[i];
            state.compEnv += (power - state.compEnv) * (power > state.compEnv ? compDetector.attack : compDetector.release);
            level[i] = state.compEnv;
        }
        for (int i = 0; i < count; ++i)
            level[i] = reductionForLevel (level[i]);
        for (int i = 0; i < count; ++i)
        {
            const float goal = level[i];
            state.compReductionDb += (goal - state.compReductionDb)
                                     * (goal > state.compReductionDb ? compDetector.gainAttack : compDetector.gainRelease);
            level[i] = state.compReductionDb;
        }
        for (int i = 0; i < count; ++i)
            x[i] = x[i] * fastReductionGain (level[i]) * compMakeupGain;
    }
}

//==============================================================================
void DeEsser::prepare (double sampleRate) noexcept
{
    rate = sampleRate;
    // The crossover needs a rate; a missing one designs it as at 48 kHz.
    const double designRate = sampleRate > 0.0 ? sampleRate : 48000.0;
    crossoverHz = std::min (0.45 * designRate, 4800.0);
    const double g = std::tan (pi * crossoverHz / designRate);
    const double kd = 1.0 / 0.707;
    k = (float) kd;
    const double c1 = 1.0 / (1.0 + g * (g + kd));
    a1 = (float) c1;
    a2 = (float) (g * c1);
    a3 = (float) (g * g * c1);

    envAttack = (float) onePoleCoefficient (0.0005, sampleRate);
    envRelease = (float) onePoleCoefficient (0.040, sampleRate);
    grAttack = (float) onePoleCoefficient (0.0003, sampleRate);
    grRelease = (float) onePoleCoefficient (0.060, sampleRate);

    reset();
}

void DeEsser::setAmount (float deEssAmount) noexcept
{
    const float a = std::clamp (deEssAmount, 0.0f, 100.0f) / 100.0f;
    maxReductionDb = 14.0f * a;
    thresholdDb = -4.0f - 8.0f * a;
    thresholdRatio = std::pow (10.0f, thresholdDb / 10.0f);
}

void DeEsser::split (Split& st, float x, float& low, float& high) noexcept
{
    const float d = x - st.s2;
    const float bp = a1 * st.s1 + a2 * d;
    const float lp = st.s2 + a2 * st.s1 + a3 * d;
    st.s1 = snapToZero (2.0f * bp - st.s1);
    st.s2 = snapToZero (2.0f * lp - st.s2);
    low = k * bp + lp;
    high = x - low;
    state.lastLowPass = lp;
}

// With the states at 0 silence passes as it is (either zero) and leaves them at 0. With a
// reduction to make, the levels must give none and stand still under their release (with
// denormals flushed a decayed level stops short of 0); the output is then +0, as the loop
// writes it.
bool DeEsser::restsThrough (float* left, float* right, int n, float quietHighPower) noexcept
{
    const auto& s = state;
    if (! restingAllowed || s.left.s1 != 0.0f || s.left.s2 != 0.0f || s.right.s1 != 0.0f || s.right.s2 != 0.0f)
        return false;
    const bool reducing = maxReductionDb > 0.0f;
    if (reducing
        && (s.reductionDb != 0.0f || ! (s.highEnv >= 0.0f && s.fullEnv >= 0.0f)
            || ! sameBits (releasedTowardZero (s.highEnv, envRelease), s.highEnv)
            || ! sameBits (releasedTowardZero (s.fullEnv, envRelease), s.fullEnv)
            || reductionGoal (s.highEnv, s.fullEnv, quietHighPower) != 0.0f))
        return false;
    if (! allZero (left, n) || ! allZero (right, n))
        return false;
    state.lastLowPass = 0.0f;
    state.reductionDb = 0.0f;
    if (reducing)
    {
        std::fill (left, left + n, 0.0f);
        if (right != nullptr)
            std::fill (right, right + n, 0.0f);
    }
    return true;
}

// The reduction the levels ask for: above -60 dB, twice the dB the high band's share stands
// over the threshold; the dB are taken only where the share passes it.
float DeEsser::reductionGoal (float highEnv, float fullEnv, float quietHighPower) const noexcept
{
    const float highPowerShifted = highEnv + 1e-12f;
    if (highEnv >= quietHighPower && highPowerShifted > 1e-6f)
    {
        const float share = highPowerShifted / (fullEnv + 1e-12f);
        if (share > thresholdRatio)
            return std::min (20.0f * std::log10 (share) - 2.0f * thresholdDb, maxReductionDb);
    }
    return 0.0f;
}

void DeEsser::process (float* left, float* right, int n) noexcept
{
    const mirel::dsp::FiniteBlockGuard guard (*this, left, right, n);
    if (guard.skip)
        return;
    state.peakReductionDb = 0.0f;
    if (left == nullptr)
        return;

    float low = 0.0f, high = 0.0f;
    // The high band is under -60 dB below this power.
    const float quietHighPower = quietShortcut ? powerBelowDb (-60.0f) - 1e-12f : 0.0f;

    if (restsThrough (left, right, n, quietHighPower))
        return;

    if (maxReductionDb <= 0.0f)
    {
        // Pass through, but keep the crossover state running.
        for (int i = 0; i < n; ++i)
        {
            split (state.left, left[i], low, high);
            if (right != nullptr)
                split (state.right, right[i], low, high);
        }
        state.reductionDb = 0.0f;
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const float x = left[i];
        split (state.left, x, low, high);

        const float highPower = high * high;
        state.highEnv += (highPower - state.highEnv) * (highPower > state.highEnv ? envAttack : envRelease);
        const float fullPower = x * x;
        state.fullEnv += (fullPower - state.fullEnv) * (fullPower > state.fullEnv ? envAttack : envRelease);

        const float goal = reductionGoal (state.highEnv, state.fullEnv, quietHighPower);

        state.reductionDb += (goal - state.reductionDb) * (goal > state.reductionDb ? grAttack : grRelease);
        // A reduction under a millionth of a dB takes the gain less than a float's step from 1.
        if (state.reductionDb < 1e-6f)
            state.reductionDb = 0.0f;
        state.peakReductionDb = std::max (state.peakReductionDb, state.reductionDb);
        // The gain applies to everything above the low-pass: the high-pass part alone is too
        // far out of phase with the rest near the crossover to take a sibilant down.
        const float g = reductionGain (state.reductionDb);
        left[i] = state.lastLowPass + (x - state.lastLowPass) * g;

        if (right != nullptr)
        {
            float lowR = 0.0f, highR = 0.0f;
            split (state.right, right[i], lowR, highR);
            right[i] = state.lastLowPass + (right[i] - state.lastLowPass) * g;
        }
    }
}
