#pragma once

#include "dsp/MultiBandEq.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>

// The equaliser settings of the processor as band records read straight from the raw
// parameter values, the EQ_PRESET shapes and the Music EQ speaker profiles.
// getMusicEqBand() may be called on the audio thread; everything else runs on the message thread.
class EqualiserBands
{
public:
    // Keeps a pointer to the raw value of each band parameter of the tree.
    explicit EqualiserBands (juce::AudioProcessorValueTreeState& state);

    // Voice band index 0..5 (clamped); the default voice band when its parameters are missing.
    EqBand getVoiceEqBand (int index) const noexcept;

    // Music band index 0..7 (clamped); the default Music EQ band when its parameters are missing.
    EqBand getMusicEqBand (int index) const noexcept;

    // Sets the six voice bands to their defaults with these gains (dB) for bands 2, 3, 5 and 6.
    void applyEqPreset (float gain2, float gain3, float gain5, float gain6);

    // Sets the eight Music EQ bands to a built-in profile, switches the Music EQ on and
    // remembers the profile. False when no profile has exactly this id.
    bool applyMusicEqProfile (const juce::String& profileId);

    // The remembered profile id (state property "musicEqProfile"), empty when none.
    juce::String getMusicEqProfile() const;

    // True when the current Music EQ bands no longer match the remembered profile.
    bool isMusicEqProfileEdited() const;

private:
    struct BandValues
    {
        std::atomic<float>* on = nullptr;
        std::atomic<float>* type = nullptr;
        std::atomic<float>* frequency = nullptr;
        std::atomic<float>* gain = nullptr;
        std::atomic<float>* q = nullptr;

        bool complete() const noexcept { return on && type && frequency && gain && q; }
        EqBand read() const noexcept;
    };

    void setWithGesture (const juce::String& id, float value);

    juce::AudioProcessorValueTreeState& state;
    std::array<BandValues, 6> voiceBands;
    std::array<BandValues, 8> musicBands;
};
