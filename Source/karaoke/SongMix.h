#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <vector>

// Turns the playing song's key and effect markers into processor parameters: the music
// transposition follows the song's key plus the key changes passed so far, and a running effect
// marker switches its effect on, put back when it ends unless the user moved it meanwhile.
// Message thread only.
class KaraokeSongMix
{
public:
    // Effect kinds: vibrato ending, lofi, big reverb, harmony (marker types 1 to 4).
    static constexpr int kindCount = 4;
    static constexpr int noTranspose = -1000;

    // The marker state at the playback position.
    struct State
    {
        int keyShift = 0; // semitones of the key changes in force
        bool vibratoEnding = false;
        bool lofi = false;
        bool bigReverb = false;
        bool harmony = false;

        bool flag (int kind) const;
    };

    explicit KaraokeSongMix (juce::AudioProcessorValueTreeState& processorParameters);
    ~KaraokeSongMix();

    // Sets the plain value (snapped to the range) as a user change: gesture, host notified.
    // Nothing for an unknown id.
    void setParameter (const juce::String& id, float plainValue);
    // Remembers the current value and the one set, then sets it.
    void setRemembered (int kind, const juce::String& id, float plainValue);
    void applyEffect (int kind);
    // Puts back, newest first, what the kind set and the user left alone.
    void restoreEffect (int kind);
    // Follows the state: the transposition when the wanted value changed, effects as they start
    // and end.
    void songMixFor (const State& state, int songTranspose);
    // Every effect restored and off; the transposition stays.
    void restoreAll();

    bool effectOn (int kind) const { return lastState.flag (kind); }

    // The "MUSIC_TRANSPOSE" value set last; noTranspose for none, so the next call sets it.
    int appliedTranspose = noTranspose;

private:
    struct Remembered
    {
        juce::String id;
        float before = 0.0f;
        float set = 0.0f;
    };

    float currentValue (const juce::String& id) const;

    juce::AudioProcessorValueTreeState& parameters;
    std::array<std::vector<Remembered>, kindCount> remembered;
    State lastState;

    JUCE_DECLARE_NON_COPYABLE (KaraokeSongMix)
};
