#include "dsp/PitchCorrection.h"

#include "dsp/Scales.h"
#include "dsp/VoiceEffects.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;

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
    reset();
}

void PitchCorrection::resetCorrection() noexcept
{
    state.lastShiftCents = 0.0f;
    state.holdTime = holdLimit;
    state.correctionIntegral = 0.0f;
    state.correctionRaw = 0.0f;
    state.depth = 1.0f;
    state.smootherReady = false;
    state.currentNote = -1;
    state.timeOnNote = 0.0f;
}

PitchCorrection::Block PitchCorrection::update (const PitchReading& reading, const VoiceChainParams& p, int n,
                                                PitchShifter& tuneShifter, PitchShifter& harmonyShifter) noexcept
{
    Block out;
    const float T = (float) (std::max (n, 1) / sampleRate);
    const bool running = ! p.bypass && ! p.inputMuted;
    const bool active = running && p.tuneOn && p.autotuneMode != 3 && p.autotuneAmount > 1.0f;

    const float h = trackPitch (reading);

    float r = 1.0f;
    float shift = 0.0f; // this block's correction in cents (held during a hold)
    bool hasTarget = false;
    float target = 0.0f;

    if (! active)
    {
        resetCorrection();
    }
    else if (state.trackedHz > 0.0f)
    {
        float speed = 0.0f;
        const float c = centrePitch (h, T, speed);
        const int v = chooseTargetNote (c - p.tuningOffset, p.retuneSpeed, p.scaleMask);
        target = (float) v + p.tuningOffset;
        hasTarget = true;
        followNote (v, c, T);

        shift = retune (target, c, h, speed, reading.clarity, p, T);
        r = std::pow (2.0f, shift / 1200.0f);
        state.lastShiftCents = shift;
        state.holdTime = 0.0f;
        out.correctionCents = shift;
    }
    else if (state.holdTime < holdLimit)
    {
        // A short gap keeps the last shift.
        shift = state.lastShiftCents;
        r = std::pow (2.0f, shift / 1200.0f);
        state.holdTime += T;
        out.correctionCents = shift;
    }
    else
    {
        resetCorrection();
    }

    // The voice effect's pitch and formant, and the smoothed total ratio.
    const auto fx = running ? voicefx::pitchEffectFor (p.voiceFxMode) : voicefx::PitchEffect {};
    const float ratioGlide = 1.0f - std::exp (-T / 0.005f);
    state.shiftRatio = towards (state.shiftRatio, fx.pitchFactor * r, ratioGlide);

    const float periodSamples = state.trackedHz >= 60.0f ? (float) (sampleRate / state.trackedHz) : 0.0f;
    setTuneShifter (tuneShifter, p, active, fx, periodSamples);
    const bool sounds = updateHarmony (harmonyShifter, p, running, h, shift, ratioGlide, periodSamples);

    out.detectedHz = state.trackedHz;
    out.detectedNote = h;
    out.targetNote = hasTarget ? target : 0.0f;
    out.correcting = active;
    out.harmonyRequested = state.harmonyRequested;
    out.harmonySounds = sounds;
    return out;
}

// Follows the detector's pitch; a leap of more than 9 semitones from a tracked pitch is taken only
// after four blocks in a row: a voice does not leap that far between two blocks, a reading of a
// harmonic (twice, three or four times the pitch, as in a fading breathy note's last frames) or of
// a subharmonic does. Returns the tracked pitch as a MIDI note, 0 when none.
float PitchCorrection::trackPitch (const PitchReading& reading) noexcept
{
    if (reading.voiced && reading.pitchHz > 0.0f)
    {
        const float dist = state.trackedHz > 0.0f ? std::abs (12.0f * std::log2 (reading.pitchHz / state.trackedHz)) : 99.0f;
        if (state.trackedHz > 0.0f && dist > 9.0f)
        {
            if (++state.octaveCount >= 4)
            {
                state.trackedHz = reading.pitchHz;
                state.octaveCount = 0;
            }
        }
        else
        {
            state.octaveCount = 0;
            state.trackedHz = dist > 1.0f ? reading.pitchHz : std::sqrt (state.trackedHz * reading.pitchHz);
        }
    }
    else
    {
        state.trackedHz = 0.0f;
        state.octaveCount = 0;
    }
    return state.trackedHz > 0.0f ? 69.0f + 12.0f * std::log2 (state.trackedHz / 440.0f) : 0.0f;
}

// Two cascaded 2 Hz smoothers give the pitch's slow line and its speed; the more stable the
// voice, the more the centre pitch leans on the slow line. A leap starts the slow line again at
// the pitch, and again each block while the pitch still moves on towards its new note, so that
// it starts from the note landed on rather than from the middle of the leap.
float PitchCorrection::centrePitch (float h, float T, float& speed) noexcept
{
    const float a = (float) std::exp (-T * twoPi * 2.0);
    const bool leap = ! state.smootherReady || std::abs (h - state.smooth2) > 1.0f;
    state.landingClock += T;
    if (leap)
    {
        state.landingFrom = h;
        state.landingClock = 0.0f;
        state.moving = true;
    }
    else if (state.landingClock >= landingSpan)
    {
        state.moving = std::abs (h - state.landingFrom) > landingSpeed * state.landingClock;
        state.landingFrom = h;
        state.landingClock = 0.0f;
    }
    state.landing = leap || (state.landing && state.moving);
    if (state.landing)
    {
        state.smooth1 = state.smooth2 = state.previousSmooth = h;
        state.smootherReady = true;
        state.stability = 0.0f;
    }
    state.smooth1 += (h - state.smooth1) * (1.0f - a);
    state.smooth2 += (state.smooth1 - state.smooth2) * (1.0f - a);
    speed = std::abs (state.smooth2 - state.previousSmooth) / T;
    state.previousSmooth = state.smooth2;

    if (speed < 3.0f && std::abs (h - state.smooth2) < 0.6f)
        state.stability = towards (state.stability, 1.0f, 1.0f - std::exp (-T / 0.15f));
    else
        state.stability = towards (state.stability, 0.0f, 1.0f - std::exp (-T / 0.02f));
    return h + (state.smooth2 - h) * state.stability;
}

// The scale note for the sung pitch; at the slower speeds a note sung close to a pitch outside
// the scale may stay there.
int PitchCorrection::chooseTargetNote (float sung, float retuneSpeed, int mask) const noexcept
{
    int v = snapToScale (sung, mask);
    if (retuneSpeed >= 5.0f)
    {
        const int w = (int) std::lround (sung);
        const float near = w == state.currentNote ? 0.35f : 0.25f;
        if (! inScale (w, mask) && std::abs (sung - (float) w) < near)
            v = w;
    }
    return v;
}

// Time on the target note, time held stable and the glide centre.
void PitchCorrection::followNote (int v, float c, float T) noexcept
{
    if (v == state.currentNote)
    {
        state.timeOnNote += T;
    }
    else
    {
        state.currentNote = v;
        state.timeOnNote = 0.0f;
        state.correctionIntegral = 0.0f;
        state.correctionRaw = 0.0f;
    }
    if (state.timeOnNote <= 0.0f)
        state.stableTime = 0.0f;
    if (state.stability > 0.8f)
        state.stableTime += T;
    if (state.stableTime <= 0.0f)
        state.glideCentre = c;
    else
        state.glideCentre = towards (state.glideCentre, c, 1.0f - std::exp (-T / std::clamp (state.stableTime, 0.05f, 0.4f)));
}

// This block's correction in cents: flex, retune speed, humanize, vibrato and depth.
float PitchCorrection::retune (float target, float c, float h, float speed, float clarity, const VoiceChainParams& p,
                               float T) noexcept
{
    // Flex: notes sung far from the target are corrected less.
    const float q = std::clamp ((std::abs (target - state.glideCentre) - 0.4f) / 0.3f, 0.0f, 1.0f);
    const float keep = 1.0f - (p.flexTune / 100.0f) * q * q * (3.0f - 2.0f * q);

    const float g = p.retuneSpeed < 1.5f ? 1.0f : 1.0f - std::exp (-T / (p.retuneSpeed * 0.001f));
    state.correctionIntegral += (keep * 100.0f * (target - state.glideCentre) - state.correctionIntegral) * g;
    state.correctionRaw = state.correctionIntegral - (1.0f - p.humanize / 100.0f) * keep * 100.0f * (c - state.glideCentre)
                    - (1.0f - p.vibrato / 100.0f) * 100.0f * (h - c);

    // Depth: slides and unclear notes pass, except at the hardest speeds.
    const float motion = std::clamp ((speed - 3.0f) * 0.25f, 0.0f, 1.0f);
    const float sure = std::clamp ((clarity - 0.8f) / 0.12f, 0.0f, 1.0f);
    const float goal = p.retuneSpeed < 5.0f ? 1.0f : std::min (sure, 1.0f - motion);
    const float tau = goal < state.depth ? 0.02f : 0.08f;
    state.depth = towards (state.depth, goal, 1.0f - std::exp (-T / tau));

    return std::clamp (state.correctionRaw * state.depth * p.autotuneAmount / 100.0f, -600.0f, 600.0f);
}

void PitchCorrection::setTuneShifter (PitchShifter& tuneShifter, const VoiceChainParams& p, bool active,
                                      const voicefx::PitchEffect& fx, float periodSamples) const noexcept
{
    tuneShifter.active = active || fx.active;
    tuneShifter.formant = std::clamp (fx.formantFactor, 0.55f, 1.85f);
    tuneShifter.strictPeriod = p.retuneSpeed >= 5.0f && ! voicefx::disablesStrictPeriod (p.voiceFxMode);
    tuneShifter.periodBlend = active ? std::clamp ((1.0f - p.vibrato / 100.0f) * p.autotuneAmount / 100.0f, 0.0f, 1.0f)
                                     : 0.0f;
    tuneShifter.pullJitter = active;
    tuneShifter.periodRequest = periodSamples;
    tuneShifter.ratio = std::clamp (state.shiftRatio, 0.5f, 2.0f);
    tuneShifter.shiftCents = std::abs (1200.0f * std::log2 (tuneShifter.ratio));
}

// The harmony note over the corrected pitch, its ratio and level, and the harmony shifter's
// settings; the shifter starts fresh when the harmony voice starts. Returns whether it sounds.
bool PitchCorrection::updateHarmony (PitchShifter& harmonyShifter, const VoiceChainParams& p, bool running, float h,
                                     float shift, float ratioGlide, float periodSamples) noexcept
{
    const int mask = p.scaleMask;
    state.harmonyRequested = running && p.harmonyOn;
    float ratioGoal = state.harmonyRatio;
    bool sounds = false;
    if (state.harmonyRequested && state.trackedHz > 0.0f)
    {
        const float base = shift / 100.0f + h - p.tuningOffset;
        if (state.harmonyBaseNote < 0 || std::abs (base - (float) state.harmonyBaseNote) > 0.7f)
            state.harmonyBaseNote = snapToScale (base, mask);
        const int interval = harmonyNote (state.harmonyBaseNote, p.harmonyVoice, mask) - state.harmonyBaseNote;
        ratioGoal = std::pow (2.0f, ((float) interval + shift / 100.0f) / 12.0f);
        sounds = true;
    }
    else
    {
        state.harmonyBaseNote = -1;
    }
    state.harmonyRatio = towards (state.harmonyRatio, ratioGoal, ratioGlide);
    state.harmonyLevelGoal = sounds ? p.harmonyMix * 0.8f / 100.0f : 0.0f;

    if (state.harmonyRequested && ! state.harmonyRunning)
    {
        harmonyShifter.reset();
        state.harmonyRunning = true;
    }
    harmonyShifter.active = state.harmonyRequested;
    harmonyShifter.periodRequest = periodSamples;
    harmonyShifter.ratio = std::clamp (state.harmonyRatio, 0.5f, 2.0f);
    harmonyShifter.shiftCents = std::abs (1200.0f * std::log2 (harmonyShifter.ratio));
    harmonyShifter.formant = 1.0f;
    harmonyShifter.strictPeriod = false;
    harmonyShifter.periodBlend = 0.0f;
    harmonyShifter.pullJitter = false;
    return sounds;
}
