#pragma once

#include "karaoke/LiveScorer.h"

#include <juce_graphics/juce_graphics.h>

namespace karaokescore
{
// Card sizes by index: 0 portrait 4:5 (1080 x 1350), 1 square 1:1 (1080 x 1080), 2 story 9:16
// (1080 x 1920). Any other index is portrait.
int scoreCardHeight (int sizeIndex);

// The shareable picture of a song result or a moment, laid out in 1080-wide card pixels and drawn
// through one scaling by scale (clamped to 0.05..1). Message thread.
juce::Image renderScoreCard (const ScoreMoment& card, int sizeIndex, float scale);

// The same with the given logo picture (an invalid image leaves the logo square empty).
juce::Image renderScoreCardWithLogo (const ScoreMoment& card, int sizeIndex, float scale, const juce::Image& logo);

// The values of a result card's four boxes: pitch, steadiness ("-" when not measured), combo, autotune.
juce::StringArray scoreCardFigures (const ScoreMoment& card);

// The remark as the card draws it at that size: wrapped, at most 4, 2 or 6 lines.
juce::StringArray scoreCardRemarkLines (const ScoreMoment& card, int sizeIndex);

// The card's accent pair: light and strong, by grade for a result, by kind for a moment.
std::pair<juce::Colour, juce::Colour> scoreCardAccents (const ScoreMoment& card);
} // namespace karaokescore
