#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The "VOICE_FX_MODE" characters. Pitch effects are carried out by the tune shifter;
// filter effects run on the processed voice after the chain's sample loop.
namespace voicefx
{
enum Mode
{
    originalVoice = 0,
    vocalBright = 1,
    warmBody = 2,
    deMud = 3,
    lofi = 4,
    remix = 5,
    babyVoice = 6,
    chipmunk = 7,
    ceoDeep = 8,
    pkMegaphone = 9,
    monster = 10
};

struct PitchEffect
{
    float pitchFactor = 1.0f;   // multiplies the correction ratio
    float formantFactor = 1.0f; // already clamped to 0.55..1.85
    bool active = false;        // the tune shifter runs even with correction off
};

PitchEffect pitchEffectFor (int mode) noexcept;

bool usesFilters (int mode) noexcept;

// Remix turns the tune shifter's strict period tracking off.
bool disablesStrictPeriod (int mode) noexcept;
} // namespace voicefx

// The three filters and waveshaper of the Lofi, PK Megaphone and Monster effects.
struct VoiceFxFilters
{
    // Clears the filters, the mode and the modulation phase.
    void prepare (double sampleRate);

    // In place. For modes 4, 9 and 10 filters and saturates; in any other mode the audio
    // is left alone and the filters are forgotten, so they restart from silence.
    void process (float* data, int n, int mode) noexcept;

    // Clears the filters, the mode and the modulation phase.
    void reset() noexcept;

    // For bypass and muted input: the next filter effect starts from cleared filters.
    void forget() noexcept { fxFilterMode = 0; }

    double sampleRate = 48000.0;
    juce::IIRFilter fxHighPass, fxLowPass, fxPeak;
    int fxFilterMode = 0; // 0 = none set
    double fxLfoPhase = 0.0;

private:
    void design (int mode) noexcept;
};
