/*
 * Builds one score moment from constants alone, so pages that draw it look the same on every run.
 * The kind chooses the grade and whether there is a pitch figure; the other fields are the same
 * for all kinds.
 */
#pragma once

// A score card with every field filled: a result (kind 0), combo (1) or high-note (2) moment.

#include "karaoke/LiveScorer.h"

#include <cmath>

namespace gallery
{
inline karaokescore::ScoreMoment sampleScoreCard (int kind)
{
    karaokescore::ScoreMoment card;
    card.kind = kind;
    card.score = 86.4f;
    card.gradeIndex = kind == 0 ? 3 : 5;
    card.combo = 12;
    card.noteName = "G#4";
    card.timeText = "1:42";
    // The literal is split before the "a" because a hex escape takes in every hex digit that
    // follows: \xb0a would be read as one number.
    card.song = juce::String (juce::CharPointer_UTF8 ("M\xc6\xb0""a Tr\xc3\xaan Ph\xe1\xbb\x91 Hu\xe1\xba\xbf (Karaoke)"));
    card.singer = "Lan Anh";
    card.date = "18/12/2026";
    card.text = juce::String (juce::CharPointer_UTF8 (
        "Gi\xe1\xbb\x8dng h\xc3\xa1t v\xe1\xbb\xabng v\xc3\xa0ng, gi\xe1\xbb\xaf n\xe1\xbb\x91t r\xe1\xba\xa5t t\xe1\xbb\x91t. "
        "L\xe1\xba\xa7n sau th\xe1\xbb\xad l\xc3\xaan cao h\xc6\xa1n m\xe1\xbb\x99t ch\xc3\xbat nh\xc3\xa9!"));
    // Every 23 points start with three zeros (0 to 2, 23 to 25, 46 to 48, 69 to 71) as gaps; the
    // rest swing between 57 and 67.
    for (int i = 0; i < 90; ++i)
        card.trail.push_back (i % 23 < 3 ? 0.0f : 62.0f + 5.0f * std::sin ((float) i * 0.17f));
    // Only a result has a pitch figure; the other kinds carry -1.
    card.pitch = kind == 0 ? 88.6f : -1.0f;
    card.stability = 74.2f;
    card.autotuneGain = 3;
    return card;
}
} // namespace gallery
