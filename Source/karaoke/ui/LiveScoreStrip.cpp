/*
 * Draws the live score strip: score, grade badge, pitch trail, combo and a remark.
 * drawLiveScoreStrip lays it out in one pass, with slots taken from the left, a block for combo
 * and remark held against the right, and the trail in what is left between them. The values come
 * from the scorer, and the trail also reads the detected key from the processor. Painting has a
 * side effect: the width kept for the remark is stored back in the scorer for the next paint.
 */
#include "karaoke/ui/LiveScoreStrip.h"

#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "dsp/Scales.h"
#include "karaoke/LiveScorer.h"
#include "ui/Icons.h"
#include "ui/TextMeasure.h"

#include <cmath>

namespace karaokescore
{
namespace
{
constexpr int shrinkAllowance = 80;

// The detected key's mask, or -1 without one.
int detectedKeyMask (LarimonAudioProcessor& processor)
{
    const auto& key = processor.keyAnalysis;
    if (key.keyStatus.load() != 2)
        return -1;
    return scalePitchClassMask (key.detectedKey.load(), key.detectedScale.load(), 0);
}
} // namespace

// Keeps the width steady while remarks change, so the trail beside it does not jump. With 200
// reserved, a need of 210 grows it to 210, 130 leaves it at 200, and 110 shrinks it to 110 because
// 200 is more than 110 + 80.
int keptRemarkWidth (int reserved, int needed) noexcept
{
    return reserved < needed || reserved > needed + shrinkAllowance ? needed : reserved;
}

void drawGradeBadge (juce::Graphics& g, juce::Rectangle<float> area, int gradeIndex, const juce::String& text)
{
    const auto& colours = karaokeGradeColours[(size_t) juce::jlimit (0, 5, gradeIndex)];
    g.setGradientFill (juce::ColourGradient (colours.light, area.getTopLeft(), colours.deep, area.getBottomRight(), false));
    g.fillRoundedRectangle (area, 7.0f);
    g.setColour (colours.text);
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawText (text, area, juce::Justification::centred, false);
}

void drawPitchTrail (juce::Graphics& g, juce::Rectangle<float> area, ModernLookAndFeel& lookAndFeel,
                     LiveScorer& scorer, LarimonAudioProcessor& processor)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    if (w <= 60.0f)
        return;
    // About one point for 2 px of width, within 60 to 240: 300 px gives 150 points. The loop below
    // reads indices 0 to n - 1, so pitchTrail (n) must return at least n values.
    const int n = juce::jlimit (60, 240, (int) w / 2);
    const auto points = scorer.pitchTrail (n);

    float lowest = 0.0f, highest = 0.0f;
    for (float p : points)
        if (p > 0.0f)
        {
            lowest = lowest > 0.0f ? juce::jmin (lowest, p) : p;
            highest = juce::jmax (highest, p);
        }
    if (lowest <= 0.0f || lowest == highest)
    {
        lowest = 57.0f;
        highest = 69.0f;
    }
    double low = std::floor (lowest) - 2.0, high = std::ceil (highest) + 2.0;
    // The range spans at least 12, which keeps small wobbles small and the divisor in yOf away
    // from 0. Pitches from 60.3 to 62.5 give 58 to 65, which is widened around 61.5 to 55.5 and
    // 67.5.
    if (high - low < 12.0)
    {
        const double middle = (low + high) / 2.0;
        low = middle - 6.0;
        high = middle + 6.0;
    }
    const auto yOf = [&] (double m) { return (float) (y + h - (m - low) / (high - low) * h); };

    const auto& palette = lookAndFeel.palette;
    const int mask = detectedKeyMask (processor);
    if (mask >= 0)
    {
        g.setColour (palette.cardBorder);
        for (int note = (int) std::ceil (low); note <= (int) std::floor (high); ++note)
            if ((mask >> pitchClassOf (note)) & 1)
                g.fillRect (x, yOf (note) - 0.5f, w, 1.0f);
    }

    const float step = w / (float) juce::jmax (n - 1, 1);
    // -1 has all its bits set, so without a key it is replaced by 0 before it is used as a mask.
    const int judgeMask = mask >= 0 ? mask : 0;
    for (int i = 1; i < n; ++i)
    {
        const float a = points[(size_t) i - 1], b = points[(size_t) i];
        // A segment needs a pitch at both ends, so silences leave gaps in the line.
        if (a <= 0.0f || b <= 0.0f)
            continue;
        // The segment is judged by its end point: 0.3 or less from the snapped note counts as on
        // the note.
        const bool onNote = std::abs (b - (float) snapToScale (b, judgeMask)) <= 0.3f;
        g.setColour (onNote ? palette.accentCyan : palette.accentAmber);
        g.drawLine (x + (float) (i - 1) * step, yOf (a), x + (float) i * step, yOf (b), 2.2f);
    }
}

void drawLiveScoreStrip (juce::Graphics& g, juce::Rectangle<int> area, ModernLookAndFeel& lookAndFeel,
                         LiveScorer& scorer, LarimonAudioProcessor& processor)
{
    const auto& palette = lookAndFeel.palette;
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto card = area.toFloat();
    g.setColour (palette.cardBgTop);
    g.fillRoundedRectangle (card, 12.0f);
    g.setColour (palette.cardBorder);
    g.drawRoundedRectangle ({ card.getX() + 0.5f, card.getY() + 0.5f, juce::jmax (card.getWidth() - 1.0f, 0.0f),
                              juce::jmax (card.getHeight() - 1.0f, 0.0f) },
                            12.0f, 1.0f);

    const auto& score = scorer.currentResult();
    const bool scored = score.windowCount > 0;
    // Dashes until a window has been scored; a total that is not finite has no meaningful rounded
    // value.
    const auto scoreText = scored && std::isfinite (score.total) ? juce::String (juce::roundToInt (score.total))
                                                                 : juce::String ("--");

    int cursor = x + 14;
    int left = w >= 29 ? w - 28 : 0;
    const auto take = [&] (int wanted) {
        const int slot = juce::jmin (left, wanted);
        const juce::Rectangle<int> r (cursor, y, slot, h);
        cursor += slot;
        left -= slot;
        return r;
    };

    const juce::Font scoreFont (26.0f, juce::Font::bold);
    // Reserves room for "100" whatever the score, so what follows does not move as digits come and
    // go.
    const auto scoreSlot = take (textmeasure::width ("100", scoreFont) + 4);
    g.setColour (palette.textPrimary);
    g.setFont (scoreFont);
    g.drawText (scoreText, scoreSlot, juce::Justification::centredLeft, false);

    const auto outOf = take (34);
    g.setColour (palette.textMuted);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText ("/100", outOf, juce::Justification::centredLeft, false);

    take (6);
    const auto gradeSlot = take (44).toFloat();
    const auto badge = juce::Rectangle<float> (juce::jmin (44.0f, gradeSlot.getWidth()), juce::jmin (24.0f, (float) h))
                           .withCentre (gradeSlot.getCentre());
    if (scored)
    {
        drawGradeBadge (g, badge, score.gradeIndex, gradeName (score.gradeIndex));
    }
    else
    {
        g.setColour (palette.comboBg);
        g.fillRoundedRectangle (badge, 7.0f);
    }
    take (14);

    const int restX = cursor, rest = left;
    const auto remark = scorer.lastShout.text.isNotEmpty() ? scorer.lastShout.text
                        : scorer.challengeText.isNotEmpty() ? scorer.challengeText
                                                            : TRANS ("Sing along, Mirel is listening");
    const juce::Font remarkFont (12.5f);
    scorer.stripTextWidth = keptRemarkWidth (scorer.stripTextWidth, textmeasure::width (remark, remarkFont) + 4);
    const int kept = scorer.stripTextWidth;

    // The remark gets its kept width, capped at half the rest but with at least 60 px, plus 52 px
    // for the combo. With a rest of 400 and 150 kept the block is 202 px; with 300 kept it is 200
    // + 52 = 252.
    const int block = juce::jmin (rest, juce::jmax (60, juce::jmin (kept, juce::jmax (rest / 2, 60))) + 52);
    const int blockX = restX + rest - block;
    const int comboWidth = juce::jmin (52, block);
    StudioIcons::drawIcon (g, 28, juce::Rectangle<float> ((float) blockX + 1.0f, (float) y + (float) (h - 14) / 2.0f, 14.0f, 14.0f),
                           palette.accentAmber, 2.0f);
    g.setColour (palette.accentAmber);
    g.setFont (juce::Font (12.5f, juce::Font::bold));
    g.drawText ("x" + juce::String (scorer.combo), juce::Rectangle<int> (blockX + 20, y, juce::jmax (comboWidth - 20, 0), h),
                juce::Justification::centredLeft, false);
    if (block > 52)
    {
        g.setColour (palette.textSecondary);
        g.setFont (remarkFont);
        g.drawText (remark, juce::Rectangle<int> (blockX + 52, y, block - 52, h), juce::Justification::centredLeft, true);
    }

    // With a rest of 400 and a block of 202 the trail gets 182 px; drawPitchTrail draws nothing at
    // 60 px or less.
    const int trailWidth = blockX - 16 - restX;
    if (trailWidth > 0)
        drawPitchTrail (g, juce::Rectangle<float> ((float) restX, (float) y + 8.0f, (float) trailWidth, (float) juce::jmax (h - 16, 0)),
                        lookAndFeel, scorer, processor);
}
} // namespace karaokescore
