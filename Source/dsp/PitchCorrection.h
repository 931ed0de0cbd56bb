#pragma once

#include "dsp/PitchShifter.h"
#include "dsp/VoiceChainParams.h"
#include "dsp/VoiceEffects.h"

// The harmony note for a base MIDI note under an allowed-pitch-class mask; `voice` is the
// "HARMONY_VOICE" choice (0 3rd Up, 1 5th Up, 2 3rd Down, 3 Octave Down, 4 Octave Up).
int harmonyNote (int note, int voice, int mask) noexcept;

// One detector result as the control reads it.
struct PitchReading
{
    float pitchHz = 0.0f;
    float clarity = 0.0f;
    bool voiced = false;
};

// Per-block pitch correction and harmony control: turns the detector's latest result into the
// settings of the tune shifter and the harmony shifter. Plain object, one thread at a time.
class PitchCorrection
{
public:
    // What one block decided, for the chain's meters and its sample loop.
    struct Block
    {
        float detectedHz = 0.0f;      // tracked pitch, 0 when none
        float detectedNote = 0.0f;    // the same as a MIDI note, 0 when none
        float correctionCents = 0.0f; // the correction applied (or held) in this block
        float targetNote = 0.0f;      // target note plus the tuning offset, 0 when none
        bool correcting = false;      // correction is active
        bool harmonyRequested = false;
        bool harmonySounds = false;
    };

    // The tune shifter's fixed behaviour: dry crossfade and a 15 ms period hold. Call before
    // the shifter's prepare().
    static void configureTuneShifter (PitchShifter& shifter) noexcept;

    // Stores the rate and resets.
    void prepare (double sampleRate) noexcept;

    // Forgets the tracked pitch, the correction and the harmony voice.
    void reset() noexcept { state = {}; }

    // One block of n samples: tracking, correction, harmony; writes both shifters' settings and
    // resets the harmony shifter when the harmony voice starts.
    Block update (const PitchReading& reading, const VoiceChainParams& params, int n,
                  PitchShifter& tuneShifter, PitchShifter& harmonyShifter) noexcept;

    // The harmony level for the next sample: glides 0.3 % per sample toward this block's goal.
    float nextHarmonyLevel() noexcept
    {
        state.harmonyLevel += (state.harmonyLevelGoal - state.harmonyLevel) * 0.003f;
        return state.harmonyLevel;
    }

    // After the block: the harmony voice stops once it is no longer requested and silent.
    void finishBlock() noexcept
    {
        if (state.harmonyRunning && ! state.harmonyRequested && state.harmonyLevel < 1e-4f)
            state.harmonyRunning = false;
    }

    bool isHarmonyRunning() const noexcept { return state.harmonyRunning; }
    float getHarmonyLevel() const noexcept { return state.harmonyLevel; }
    float getHarmonyLevelGoal() const noexcept { return state.harmonyLevelGoal; }
    float getHarmonyRatio() const noexcept { return state.harmonyRatio; }
    int getHarmonyBaseNote() const noexcept { return state.harmonyBaseNote; }
    float getShiftRatio() const noexcept { return state.shiftRatio; }
    float getTrackedHz() const noexcept { return state.trackedHz; }
    float getDepth() const noexcept { return state.depth; }

private:
    void resetCorrection() noexcept;

    // The stages of update(), in order.
    float trackPitch (const PitchReading& reading) noexcept;
    float centrePitch (float h, float T, float& speed) noexcept;
    int chooseTargetNote (float sung, float retuneSpeed, int mask) const noexcept;
    void followNote (int v, float c, float T) noexcept;
    float retune (float target, float c, float h, float speed, float clarity, const VoiceChainParams& p,
                  float T) noexcept;
    void setTuneShifter (PitchShifter& tuneShifter, const VoiceChainParams& p, bool active,
                         const voicefx::PitchEffect& fx, float periodSamples) const noexcept;
    bool updateHarmony (PitchShifter& harmonyShifter, const VoiceChainParams& p, bool running, float h, float shift,
                        float ratioGlide, float periodSamples) noexcept;

    static constexpr float holdLimit = 0.015f; // seconds a lost pitch keeps the last shift
    // A leap has landed once the pitch moves slower than this (semitones per second), measured
    // over spans of about one detector hop (seconds).
    static constexpr float landingSpeed = 7.5f;
    static constexpr float landingSpan = 0.005f;

    double sampleRate = 48000.0;

    // Running state; reset() and prepare() start it from these values.
    struct State
    {
        // correction
        float trackedHz = 0.0f;
        int octaveCount = 0;
        float smooth1 = 0.0f, smooth2 = 0.0f, previousSmooth = 0.0f;
        bool smootherReady = false;
        bool landing = false;      // the slow line restarts at each block of a leap
        bool moving = false;       // the pitch moved faster than landingSpeed in the last span
        float landingFrom = 0.0f;  // pitch (MIDI) at the start of the span
        float landingClock = 0.0f; // seconds into the span
        float stability = 0.0f;
        int currentNote = -1;
        float timeOnNote = 0.0f;
        float stableTime = 0.0f;
        float glideCentre = 0.0f;
        float correctionIntegral = 0.0f;
        float correctionRaw = 0.0f;
        float depth = 1.0f;
        float lastShiftCents = 0.0f;
        float holdTime = holdLimit; // a gap holds only after a tracked pitch
        float shiftRatio = 1.0f;

        // harmony
        float harmonyRatio = 1.0f;
        float harmonyLevel = 0.0f;
        float harmonyLevelGoal = 0.0f;
        int harmonyBaseNote = -1;
        bool harmonyRunning = false;
        bool harmonyRequested = false;
    } state;
};
