#pragma once

#include <juce_graphics/juce_graphics.h>

class LarimonAudioProcessor;
class ModernLookAndFeel;

namespace karaokescore
{
class LiveScorer;

// The running score, grade, pitch trail, combo and last remark in one card.
void drawLiveScoreStrip (juce::Graphics& g, juce::Rectangle<int> area, ModernLookAndFeel& lookAndFeel,
                         LiveScorer& scorer, LarimonAudioProcessor& processor);

// The grade chip in the grade's colours (index clamped to 0..5).
void drawGradeBadge (juce::Graphics& g, juce::Rectangle<float> area, int gradeIndex, const juce::String& text);

// Key lanes (when a key is detected) and the recent sung pitch; nothing at 60 px wide or less.
void drawPitchTrail (juce::Graphics& g, juce::Rectangle<float> area, ModernLookAndFeel& lookAndFeel,
                     LiveScorer& scorer, LarimonAudioProcessor& processor);

// The width the strip reserves for a remark needing `needed` px: it grows at once and shrinks
// only when it would shrink by more than 80 px.
int keptRemarkWidth (int reserved, int needed) noexcept;
} // namespace karaokescore
