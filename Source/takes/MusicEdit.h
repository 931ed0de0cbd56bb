#pragma once

#include "dsp/MultiBandEq.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>

// The take's backing-music edit: the "music" value of "take.json".
struct MusicEdit
{
    static constexpr int numBands = 8;

    MusicEdit();

    bool eq = false;
    std::array<EqBand, numBands> bands;
    juce::String eqName;
    float vocalReduce = 0.0f; // percent, 0..100
    float levelLufs = 0.0f;   // 0 = no levelling, else -30..-6

    bool hasEdit() const { return eq || vocalReduce > 0.0f || levelLufs < 0.0f; }

    // Any value; missing or wrong parts keep their defaults, numbers are limited.
    static MusicEdit fromVar (const juce::var& value);
    // Void without an edit, else an object of the parts in use.
    juce::var toVar() const;
};

// What "analysis/music.json" holds under "key" while "Backing (edited).wav" is current; empty when
// the value holds no edit. Equivalent values give the same key.
juce::String makeMusicKey (const juce::var& music);

struct BackingResult
{
    float inLufs = -200.0f; // after EQ and reduction, before levelling
    float outLufs = -200.0f;
    float gainDb = 0.0f;
    bool mono = false; // the reduction found the song mono and left it alone
};

// The whole edit over two channels in place.
BackingResult processBacking (float* left, float* right, int numSamples, double sampleRate, const MusicEdit& edit);

// The byte range of the "data" chunk of a WAV file on the descriptor: RIFF, or RF64 (the form the
// framework writes past 4 GiB) with the length from its "ds64" chunk. False for anything else.
bool findWavData (int fd, juce::int64& offset, juce::int64& size);

// Renders "Backing.wav" with the music edit into "analysis/Backing (edited).wav" and
// "analysis/music.json", unless that pair is current already. The file is processed in passes of
// blocks, never held whole. False with a translated error; the cancel check may be empty.
bool renderBackingEdit (const juce::File& takeFolder, const juce::var& music, juce::String& error,
                        const std::function<bool()>& cancelled = {});
