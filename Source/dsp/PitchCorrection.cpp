#include "dsp/PitchCorrection.h"

#include "Scales.h"
#include "dsp/VoiceEffects.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr float holdLimit = 0.015f; // seconds a lost pitch keeps the last shift

bool inScale (int note, int mask) noexcept
{
    return ((mask >> pitchClassOf (note)) & 1) != 0;
}

float towards (float value, float goal, float factor) noexcept
{
    return value + (goal - value) * factor;
}
} // namespace

int harmonyNote (int note, int voice, int mask) noexcept
{
    switch (voice)
    {
        case 0: return inScale (note + 3, mask) && ! inScale (note + 4, mask) ? note + 3 : note + 4;
        case 1: return inScale (note + 6, mask) && ! inScale (note + 7, mask) ? note + 6 : note + 7;
        case 2: return inScale (note - 4, mask) && ! inScale (note - 3, mask) ? note - 4 : note - 3;
        case 3: return note - 12;
        case 4: return note + 12;
        default: return note;
    }
}

void PitchCorrection::configureTuneShifter (PitchShifter& shifter) noexcept
{
    shifter.dryCrossfade = true;
    shifter.holdMs = 15.0f;
}

void PitchCorrection::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 48000.0;
    trackedHz = 0.0f;
    octaveCount = 0;
    stability = 0.0f;
    shiftRatio = 1.0f;
    resetCorrection();

    harmonyRatio = 1.0f;
    harmonyLevel = 0.0f;
    harmonyLevelGoal = 0.0f;
    harmonyBaseNote = -1;
    harmonyRunning = false;
    harmonyRequested = false;
}

void PitchCorrection::resetCorrection() noexcept
{
    lastShiftCents = 0.0f;
    holdTime = holdLimit;
    correctionIntegral = 0.0f;
    correctionRaw = 0.0f;
    depth = 1.0f;
    smootherReady = false;
    currentNote = -1;
    timeOnNote = 0.0f;
}

PitchCorrection::Block PitchCorrection::update (const PitchReading& reading, const VoiceChainParams& p, int n,
                                                PitchShifter& tuneShifter, PitchShifter& harmonyShifter) noexcept
{
    Block out;
    const float T = (float) (std::max (n, 1) / sampleRate);
    const bool running = ! p.bypass && ! p.inputMuted;
    const bool active = running && p.tuneOn && p.autotuneMode != 3 && p.autotuneAmount > 1.0f;
    const int mask = p.scaleMask;

    // 1. Tracking with the octave-jump guard.
    if (reading.voiced && reading.pitchHz > 0.0f)
    {
        const float dist = trackedHz > 0.0f ? std::abs (12.0f * std::log2 (reading.pitchHz / trackedHz)) : 99.0f;
        if (dist > 9.0f && dist < 15.0f)
        {
            if (++octaveCount >= 4)
            {
                trackedHz = reading.pitchHz;
                octaveCount = 0;
            }
        }
        else
        {
            octaveCount = 0;
            trackedHz = dist > 1.0f ? reading.pitchHz : std::sqrt (trackedHz * reading.pitchHz);
        }
    }
    else
    {
        trackedHz = 0.0f;
        octaveCount = 0;
    }
    const float h = trackedHz > 0.0f ? 69.0f + 12.0f * std::log2 (trackedHz / 440.0f) : 0.0f;

    float r = 1.0f;
    float shift = 0.0f; // this block's correction in cents (held during a hold)
    bool hasTarget = false;
    float target = 0.0f;

    if (! active)
    {
        // 2.
        resetCorrection();
    }
    else if (trackedHz > 0.0f)
    {
        // 3.1-3.3 Two cascaded 2 Hz smoothers and their speed.
        const float a = (float) std::exp (-T * twoPi * 2.0);
        if (! smootherReady || std::abs (h - smooth2) > 1.0f)
        {
            smooth1 = smooth2 = previousSmooth = h;
            smootherReady = true;
            stability = 0.0f;
        }
        smooth1 += (h - smooth1) * (1.0f - a);
        smooth2 += (smooth1 - smooth2) * (1.0f - a);
        const float speed = std::abs (smooth2 - previousSmooth) / T;
        previousSmooth = smooth2;

        // 3.4-3.5 Stability and the centre pitch.
        if (speed < 3.0f && std::abs (h - smooth2) < 0.6f)
            stability = towards (stability, 1.0f, 1.0f - std::exp (-T / 0.15f));
        else
            stability = towards (stability, 0.0f, 1.0f - std::exp (-T / 0.02f));
        const float c = h + (smooth2 - h) * stability;

        // 3.6 Target note; a note sung close to a pitch outside the scale may stay there.
        const float sung = c - p.tuningOffset;
        int v = snapToScale (sung, mask);
        if (p.retuneSpeed >= 5.0f)
        {
            const int w = (int) std::lround (sung);
            const float near = w == currentNote ? 0.35f : 0.25f;
            if (! inScale (w, mask) && std::abs (sung - (float) w) < near)
                v = w;
        }
        target = (float) v + p.tuningOffset;
        hasTarget = true;

        // 3.7-3.9 Time on the note, time held stable and the glide centre.
        if (v == currentNote)
        {
            timeOnNote += T;
        }
        else
        {
            currentNote = v;
            timeOnNote = 0.0f;
            correctionIntegral = 0.0f;
            correctionRaw = 0.0f;
        }
        if (timeOnNote <= 0.0f)
            stableTime = 0.0f;
        if (stability > 0.8f)
            stableTime += T;
        if (stableTime <= 0.0f)
            glideCentre = c;
        else
            glideCentre = towards (glideCentre, c, 1.0f - std::exp (-T / std::clamp (stableTime, 0.05f, 0.4f)));

        // 3.10 Flex: notes sung far from the target are corrected less.
        const float q = std::clamp ((std::abs (target - glideCentre) - 0.4f) / 0.3f, 0.0f, 1.0f);
        const float keep = 1.0f - (p.flexTune / 100.0f) * q * q * (3.0f - 2.0f * q);

        // 3.11-3.12 Retune, humanize and vibrato.
        const float g = p.retuneSpeed < 1.5f ? 1.0f : 1.0f - std::exp (-T / (p.retuneSpeed * 0.001f));
        correctionIntegral += (keep * 100.0f * (target - glideCentre) - correctionIntegral) * g;
        correctionRaw = correctionIntegral - (1.0f - p.humanize / 100.0f) * keep * 100.0f * (c - glideCentre)
                        - (1.0f - p.vibrato / 100.0f) * 100.0f * (h - c);

        // 3.13 Depth: slides and unclear notes pass, except at the hardest speeds.
        const float motion = std::clamp ((speed - 3.0f) * 0.25f, 0.0f, 1.0f);
        const float sure = std::clamp ((reading.clarity - 0.8f) / 0.12f, 0.0f, 1.0f);
        const float goal = p.retuneSpeed < 5.0f ? 1.0f : std::min (sure, 1.0f - motion);
        const float tau = goal < depth ? 0.02f : 0.08f;
        depth = towards (depth, goal, 1.0f - std::exp (-T / tau));

        // 3.14
        shift = std::clamp (correctionRaw * depth * p.autotuneAmount / 100.0f, -600.0f, 600.0f);
        r = std::pow (2.0f, shift / 1200.0f);
        lastShiftCents = shift;
        holdTime = 0.0f;
        out.correctionCents = shift;
    }
    else if (holdTime < holdLimit)
    {
        // 4. A short gap keeps the last shift.
        shift = lastShiftCents;
        r = std::pow (2.0f, shift / 1200.0f);
        holdTime += T;
        out.correctionCents = shift;
    }
    else
    {
        resetCorrection();
    }

    // 5. Voice-effect pitch and formant, and the smoothed total ratio.
    const auto fx = running ? voicefx::pitchEffectFor (p.voiceFxMode) : voicefx::PitchEffect {};
    const float ratioGlide = 1.0f - std::exp (-T / 0.005f);
    shiftRatio = towards (shiftRatio, fx.pitchFactor * r, ratioGlide);

    // 6. Tune shifter.
    const float periodSamples = trackedHz >= 60.0f ? (float) (sampleRate / trackedHz) : 0.0f;
    tuneShifter.active = active || fx.active;
    tuneShifter.formant = std::clamp (fx.formantFactor, 0.55f, 1.85f);
    tuneShifter.strictPeriod = p.retuneSpeed >= 5.0f && ! voicefx::disablesStrictPeriod (p.voiceFxMode);
    tuneShifter.periodBlend = active ? std::clamp ((1.0f - p.vibrato / 100.0f) * p.autotuneAmount / 100.0f, 0.0f, 1.0f)
                                     : 0.0f;
    tuneShifter.periodRequest = periodSamples;
    tuneShifter.ratio = std::clamp (shiftRatio, 0.5f, 2.0f);
    tuneShifter.shiftCents = std::abs (1200.0f * std::log2 (tuneShifter.ratio));

    // 7. Harmony.
    harmonyRequested = running && p.harmonyOn;
    float ratioGoal = harmonyRatio;
    bool sounds = false;
    if (harmonyRequested && trackedHz > 0.0f)
    {
        const float base = shift / 100.0f + h - p.tuningOffset;
        if (harmonyBaseNote < 0 || std::abs (base - (float) harmonyBaseNote) > 0.7f)
            harmonyBaseNote = snapToScale (base, mask);
        const int interval = harmonyNote (harmonyBaseNote, p.harmonyVoice, mask) - harmonyBaseNote;
        ratioGoal = std::pow (2.0f, ((float) interval + shift / 100.0f) / 12.0f);
        sounds = true;
    }
    else
    {
        harmonyBaseNote = -1;
    }
    harmonyRatio = towards (harmonyRatio, ratioGoal, ratioGlide);
    harmonyLevelGoal = sounds ? p.harmonyMix * 0.8f / 100.0f : 0.0f;

    if (harmonyRequested && ! harmonyRunning)
    {
        harmonyShifter.reset();
        harmonyRunning = true;
    }
    harmonyShifter.active = harmonyRequested;
    harmonyShifter.periodRequest = periodSamples;
    harmonyShifter.ratio = std::clamp (harmonyRatio, 0.5f, 2.0f);
    harmonyShifter.shiftCents = std::abs (1200.0f * std::log2 (harmonyShifter.ratio));
    harmonyShifter.formant = 1.0f;
    harmonyShifter.strictPeriod = false;
    harmonyShifter.periodBlend = 0.0f;

    // 8. Meters.
    out.detectedHz = trackedHz;
    out.detectedNote = h;
    out.targetNote = hasTarget ? target : 0.0f;
    out.correcting = active;
    out.harmonyRequested = harmonyRequested;
    out.harmonySounds = sounds;
    return out;
}
