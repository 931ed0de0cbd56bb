/*
 * Turns a voice effect mode into pitch and formant factors for the tune shifter, and runs the
 * filter effects on audio in place. A filter effect passes through high-pass, peak and low-pass in
 * series, then a tanh saturator. VoiceFxFilters remembers which mode its coefficients belong to
 * and designs them again only when the mode changes; mode 0 there marks them as forgotten. Monster
 * uses both halves: a pitch effect and filters.
 */
#include "dsp/VoiceEffects.h"
#include "dsp/NonFinite.h"

#include <algorithm>
#include <cmath>

namespace voicefx
{
PitchEffect pitchEffectFor (int mode) noexcept
{
    // Semitones become a frequency ratio: 7 gives 2^(7/12), about 1.498, and -5 gives about 0.749.
    auto make = [] (float semitones, float formant) {
        return PitchEffect { std::pow (2.0f, semitones / 12.0f), std::clamp (formant, 0.55f, 1.85f), true };
    };
    switch (mode)
    {
        case babyVoice: return make (3.5f, 1.26f);
        case chipmunk:  return make (7.0f, 1.48f);
        case ceoDeep:   return make (-3.0f, 0.8f);
        case monster:   return make (-5.0f, 0.72f);
        default:        return {};
    }
}

bool usesFilters (int mode) noexcept
{
    return mode == lofi || mode == pkMegaphone || mode == monster;
}

bool disablesStrictPeriod (int mode) noexcept
{
    return mode == remix;
}
} // namespace voicefx

namespace
{
constexpr double pi = 3.14159265358979323846;

struct FilterSet
{
    double highPassHz, highPassQ, peakHz, peakQ, peakGain, lowPassHz, lowPassQ;
};

// Must return a set for each mode that usesFilters() accepts, because design() dereferences the
// result without a null test.
const FilterSet* filterSetFor (int mode) noexcept
{
    static constexpr FilterSet lofi { 320.0, 0.75, 1200.0, 1.2, 1.5, 3600.0, 0.85 };
    static constexpr FilterSet megaphone { 520.0, 0.9, 1650.0, 2.0, 2.5, 2800.0, 0.95 };
    static constexpr FilterSet monster { 80.0, 0.707, 220.0, 1.1, 2.0, 4200.0, 0.75 };
    switch (mode)
    {
        case voicefx::lofi:        return &lofi;
        case voicefx::pkMegaphone: return &megaphone;
        case voicefx::monster:     return &monster;
        default:                   return nullptr;
    }
}

juce::IIRCoefficients highPass (double rate, double fc, double q) noexcept
{
    // Bilinear transform, with the tangent placing the corner exactly at fc. The values are in the
    // order b0, b1, b2, a0, a1, a2; the numerator sums to zero, so DC is removed.
    const double k = std::tan (pi * fc / rate);
    const double d = 1.0 / (1.0 + k / q + k * k);
    return { d, -2.0 * d, d, 1.0, 2.0 * d * (k * k - 1.0), d * (1.0 - k / q + k * k) };
}

juce::IIRCoefficients lowPass (double rate, double fc, double q) noexcept
{
    // Here k is the reciprocal of the high-pass one. Numerator and denominator both sum to 4d,
    // which gives unity gain at DC.
    const double k = 1.0 / std::tan (pi * fc / rate);
    const double d = 1.0 / (1.0 + k / q + k * k);
    return { d, 2.0 * d, d, 1.0, 2.0 * d * (1.0 - k * k), d * (1.0 - k / q + k * k) };
}
} // namespace

void VoiceFxFilters::prepare (double rate)
{
    sampleRate = rate;
    // Clearing the mode also forces a new design at this rate in the next filter block.
    reset();
}

void VoiceFxFilters::reset() noexcept
{
    fxHighPass.reset();
    fxLowPass.reset();
    fxPeak.reset();
    fxFilterMode = 0;
    fxLfoPhase = 0.0;
}

void VoiceFxFilters::design (int mode) noexcept
{
    const auto* set = filterSetFor (mode);
    // Keep every corner below Nyquist: a 4200 Hz low-pass would be unstable at 8 kHz.
    auto corner = [this] (double hz) { return std::min (hz, 0.45 * sampleRate); };
    // State left by another effect's coefficients would ring through the new ones.
    fxHighPass.reset();
    fxLowPass.reset();
    fxPeak.reset();
    fxHighPass.setCoefficients (highPass (sampleRate, corner (set->highPassHz), set->highPassQ));
    // The peak gain is a linear factor, not decibels: 2.0 is about +6 dB.
    fxPeak.setCoefficients (juce::IIRCoefficients::makePeakFilter (sampleRate, corner (set->peakHz), set->peakQ,
                                                                   (float) set->peakGain));
    fxLowPass.setCoefficients (lowPass (sampleRate, corner (set->lowPassHz), set->lowPassQ));
    fxFilterMode = mode;
}

void VoiceFxFilters::process (float* data, int n, int mode) noexcept
{
    const mirel::dsp::FiniteBlockGuard guard (*this, data, nullptr, n);
    if (guard.skip)
        return;
    if (! voicefx::usesFilters (mode) || sampleRate <= 0.0)
    {
        fxFilterMode = 0;
        return;
    }
    // An unchanged mode keeps its filter state, so consecutive blocks join without a break.
    if (mode != fxFilterMode)
        design (mode);

    // The three filters are linear and in series, so they can run block by block.
    fxHighPass.processSamples (data, n);
    fxPeak.processSamples (data, n);
    fxLowPass.processSamples (data, n);

    switch (mode)
    {
        case voicefx::lofi:
            for (int i = 0; i < n; ++i)
                data[i] = 0.82f * std::tanh (1.6f * data[i]);
            break;
        case voicefx::pkMegaphone:
            for (int i = 0; i < n; ++i)
                data[i] = 0.68f * std::tanh (3.4f * data[i]);
            break;
        default: // Monster: the drive wobbles at 38 Hz
        {
            // The phase step per sample: at 48 kHz one wobble lasts about 1263 samples. The drive
            // swings between 0.56 and 1.0, and the phase is kept across blocks so that the wobble
            // does not jump at their edges.
            const double step = 2.0 * pi * 38.0 / sampleRate;
            for (int i = 0; i < n; ++i)
            {
                const float drive = 0.78f + 0.22f * (float) std::sin (fxLfoPhase);
                data[i] = 0.8f * std::tanh (2.0f * data[i] * drive);
                fxLfoPhase += step;
                if (fxLfoPhase > 2.0 * pi)
                    fxLfoPhase -= 2.0 * pi;
            }
            break;
        }
    }
}
