#pragma once

#include "dsp/SungNoteTracker.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <utility>
#include <vector>

namespace karaokescore
{
// A song's score so far, computed from the sung-note tracker. A plain value.
struct SongScore
{
    bool valid = false;    // at least 8 s of voice and 10 phrases
    bool keyKnown = false;
    float total = 0.0f;
    int gradeIndex = 0;
    float pitch = 0.0f, stability = 0.0f, expression = 0.0f, coverage = 0.0f;
    float timing = -1.0f;  // -1 = not measured
    float melody = -1.0f;  // -1 = not measured
    float correctedTotal = 0.0f;
    float inTuneShare = 0.0f;
    float meanOffsetCents = 0.0f;
    float offKeyShare = 0.0f;
    float highestInTunePitch = 0.0f;
    float longestPhrase = 0.0f;
    int phraseCount = 0;
    int vibratoPhrases = 0;
    int windowCount = 0;
    int maxCombo = 0;
    std::array<int, 4> markCounts {}; // Missed, Okay, Great, Perfect
    float voicedSeconds = 0.0f;
    float musicSeconds = 0.0f;
    float beatsPerMinute = 0.0f;
    int timedPhrases = 0;
    float melodyOverlap = 0.0f;
};

// A finished song on its way to the result view, the score card and the overlay.
struct ScoreResult
{
    SongScore score;
    juce::String singer, song, nameOnImage;
    bool newBest = false;
    float previousBest = -1.0f; // -1 = none
    bool hasNextSong = false;
    bool waitForClose = false;
    juce::String remarkStyle;
    bool showName = true;
    bool shareOnly = false;
};

// final: the end-of-song result (phrases sung without a key take the current key, and the melody
// match is recomputed).
SongScore computeSongScore (SungNoteTracker& tracker, bool final);

// (score 0..100 or -1 when not measured, overlap). Reads and updates the tracker's melody cache.
std::pair<float, float> melodyMatchScore (SungNoteTracker& tracker, bool force);

// Writes value into the 50 ms cells of grid covered by [start, start + length] seconds after
// origin, shifted by offset cells.
void rasteriseMelody (std::vector<float>& grid, double origin, double start, double length, float value, int offset);

int gradeIndexForScore (float total) noexcept;
juce::String gradeName (int index);

struct GradeColours
{
    juce::Colour light, deep, text;
};

// By grade index, C to SSS.
extern const std::array<GradeColours, 6> karaokeGradeColours;
} // namespace karaokescore
