// The Tune page's live pitch view and the now readout.
#include "ui/pages/TunePage.h"

#include "ModernLookAndFeel.h"
#include "dsp/ParamIDs.h"
#include "presets/VoiceProfiles.h"
#include "I18n.h"

#include <cmath>

// The sign comes from the raw value and the digits from the magnitude, so the number never brings
// its own hyphen. The minus is the typographic U+2212 character, written as UTF-8 bytes. For
// example, -12.6 gives a minus sign followed by 13.
juce::String signedCentsText (float cents)
{
    const auto sign = cents >= 0.0f ? juce::String ("+") : juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
    return sign + juce::String ((int) std::nearbyint (std::abs (cents)));
}

NowReadout computeNowReadout (PitchFrame frame, float tuningOffsetCents)
{
    NowReadout r;
    // Written as a negated comparison so that a NaN voice counts as unvoiced too. The result then
    // keeps its default values, and paintNowReadout goes by the voiced flag.
    if (! (frame.voice > 0.0f))
        return r;
    // Converts cents to semitones and limits the shift to half a semitone either way; 30 cents
    // becomes 0.3. The note numbers below all sit on a grid moved by this amount.
    const float b = juce::jlimit (-0.5f, 0.5f, tuningOffsetCents / 100.0f);
    r.voiced = true;
    r.hasTarget = frame.target > 0.0f;
    // The target, when there is one, decides which note is named, so the cents show the distance
    // from the note being aimed at. With b at 0, a voice of 60.7 and a target of 60 read as note
    // 60, +70 cents. Without a target the same voice rounds to 61 and reads -30 cents.
    const float c = r.hasTarget ? frame.target : frame.voice;
    r.note = (int) std::round (c - b);
    r.voiceCents = (frame.voice - ((float) r.note + b)) * 100.0f;
    r.outCents = (frame.corrected - ((float) r.note + b)) * 100.0f;
    return r;
}

float nowMeterFraction (float cents)
{
    // Maps -50, 0 and +50 cents to 0, 0.5 and 1. Larger errors stay pinned at an end of the meter.
    return juce::jlimit (-50.0f, 50.0f, cents) / 100.0f + 0.5f;
}

juce::Colour voiceCentsColour (const ThemePalette& p, float cents)
{
    const float a = std::abs (cents);
    // Both limits are inclusive: exactly 10 cents is still green and exactly 25 is still amber.
    return a <= 10.0f ? p.accentGreen : a <= 25.0f ? p.accentAmber : p.accentRed;
}

// Returns the semitone lines for a window of 14 semitones around centre. Higher notes get a
// smaller y: with centre 60, b 0 and a plot 280 high, note 60 lands 140 below the top, halfway
// down. paintPitchView computes the same window for the traces, so the 7.0f must change in both
// places.
std::vector<PitchGridLine> pitchGridLines (float centre, float b, int mask, juce::Rectangle<float> plot)
{
    std::vector<PitchGridLine> lines;
    const float lo = centre - 7.0f, hi = centre + 7.0f;
    // Goes one note past each end because b can shift a line by half a semitone. Some lines
    // therefore fall outside the plot, and the caller has to clip them.
    for (int u = (int) std::floor (lo) - 1; u <= (int) std::ceil (hi) + 1; ++u)
    {
        PitchGridLine line;
        line.note = u;
        line.y = plot.getY() + plot.getHeight() - ((float) u + b - lo) / (hi - lo) * plot.getHeight();
        // The remainder of a negative number is negative in C++, so 12 is added before the second
        // remainder: -1 becomes 11.
        const int pitchClass = ((u % 12) + 12) % 12;
        // Bit 0 of the mask stands for C, bit 1 for C sharp and so on up to bit 11 for B.
        line.allowed = (mask >> pitchClass) & 1;
        // Lines within 4 pixels of the plot's top or bottom get no label, as the text would be cut
        // off. C is labelled even when the mask excludes it, to keep an octave landmark.
        line.labelled = line.y > plot.getY() + 4.0f && line.y < plot.getBottom() - 4.0f && (line.allowed || pitchClass == 0);
        lines.push_back (line);
    }
    return lines;
}

// The member pointer lets one routine trace any pitch field of the frames. A value of 0 or below
// is a gap, so 60, 61, 0, 62, 63 gives two separate strokes. Frames are spread evenly by index
// over the full width.
juce::Path pitchTracePath (const std::vector<PitchFrame>& frames, float PitchFrame::* field, juce::Rectangle<float> plot,
                           float lo, float hi)
{
    juce::Path path;
    const int n = (int) frames.size();
    // Guards both divisions in pointAt: by n - 1 and by hi - lo.
    if (n < 2 || ! (hi > lo))
        return path;
    auto pointAt = [&] (int j) {
        const float v = frames[(size_t) j].*field;
        return juce::Point<float> (plot.getX() + (float) j * plot.getWidth() / (float) (n - 1),
                                   plot.getY() + plot.getHeight() - (v - lo) / (hi - lo) * plot.getHeight());
    };
    bool open = false;
    for (int j = 1; j < n; ++j)
    {
        // A segment needs two neighbouring pitched frames, so a lone one draws nothing.
        if (frames[(size_t) j].*field > 0.0f && frames[(size_t) (j - 1)].*field > 0.0f)
        {
            if (! open)
                path.startNewSubPath (pointAt (j - 1));
            path.lineTo (pointAt (j));
            open = true;
        }
        else
        {
            open = false;
        }
    }
    return path;
}

juce::Rectangle<float> TunePage::pitchPlot() const
{
    const auto view = layout.pitchView;
    // The gutter on the left holds the note names. A view 400 wide gives a plot 342 wide, starting
    // 52 in and leaving 6 free on the right.
    const int g = juce::jmin (view.getWidth(), 46);
    return juce::Rectangle<int> (view.getX() + g + 6, view.getY() + 8, juce::jmax (view.getWidth() - g - 12, 0),
                                 juce::jmax (view.getHeight() - 16, 0))
        .toFloat();
}

void TunePage::paintPitchView (juce::Graphics& g) const
{
    const auto& p = lookAndFeel.palette;
    const auto view = layout.pitchView;
    const auto viewF = view.toFloat();
    g.setColour (p.cardBgTop);
    g.fillRoundedRectangle (viewF, 10.0f);
    g.setColour (p.cardBorder);
    g.drawRoundedRectangle (viewF.reduced (0.5f), 10.0f, 1.0f);

    // Must equal the gutter in pitchPlot, or the note names would run into the plot.
    const int gutter = juce::jmin (view.getWidth(), 46);
    const auto P = pitchPlot();
    const float lo = viewCentre - 7.0f, hi = viewCentre + 7.0f;
    const float b = juce::jlimit (-0.5f, 0.5f, parameterValue (ParamIDs::TUNING_OFFSET, 0.0f) / 100.0f);

    {
        // Grid lines and traces can reach beyond the plot, so drawing is clipped to the view. The
        // saved state ends with this block, which lifts the clip before the legend.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (view);
        const auto laneColour = p.accentBlue.withAlpha (p.isDark ? 0.10f : 0.06f);
        for (const auto& line : pitchGridLines (viewCentre, b, processor.getAllowedNoteMask(), P))
        {
            if (line.allowed)
            {
                // One semitone of the 14 shown, so neighbouring allowed lanes touch without
                // overlapping.
                const float laneHeight = P.getHeight() / 14.0f;
                g.setColour (laneColour);
                g.fillRect (P.getX(), line.y - laneHeight / 2.0f, P.getWidth(), laneHeight);
            }
            g.setColour (p.cardBorder.withAlpha (line.allowed ? 0.9f : 0.45f));
            g.fillRect (P.getX(), line.y - 0.5f, P.getWidth(), 1.0f);
            if (line.labelled)
            {
                const bool isC = ((line.note % 12) + 12) % 12 == 0;
                g.setFont (juce::Font (10.5f, isC ? juce::Font::bold : juce::Font::plain));
                g.setColour (line.allowed ? p.textSecondary : p.textMuted);
                g.drawText (midiNoteName ((float) line.note), juce::Rectangle<float> ((float) view.getX() + 6.0f, line.y - 7.0f,
                                                                                      (float) (gutter - 8), 14.0f),
                            juce::Justification::centredLeft, false);
            }
        }

        // Drawn after the lanes and before the traces, so the pitch curves stay on top of the
        // tint.
        paintRangeZone (g, P, lo, hi);

        struct Trace
        {
            float PitchFrame::* field;
            juce::Colour colour;
            float width;
        };
        // Array order is paint order: the wide, translucent target goes underneath and the
        // corrected pitch on top.
        const Trace traces[] = { { &PitchFrame::target, p.accentGreen.withAlpha ((juce::uint8) 0x59), 6.0f },
                                 { &PitchFrame::voice, p.textMuted.withAlpha ((juce::uint8) 0xD9), 1.6f },
                                 { &PitchFrame::corrected, p.accentCyan, 2.4f } };
        for (const auto& t : traces)
        {
            const auto path = pitchTracePath (frames, t.field, P, lo, hi);
            if (path.isEmpty())
                continue;
            g.setColour (t.colour);
            g.strokePath (path, juce::PathStrokeType (t.width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    }

    // Legend.
    const float E = P.getX() + P.getWidth() - 290.0f, top = P.getY() + 2.0f;
    const std::pair<const char*, juce::Colour> items[] = { { NEEDS_TRANS ("Your voice"), p.textMuted },
                                                           { NEEDS_TRANS ("Corrected"), p.accentCyan },
                                                           { NEEDS_TRANS ("Target note"), p.accentGreen.withAlpha ((juce::uint8) 0x99) } };
    float used = 0.0f;
    g.setFont (juce::Font (10.5f));
    for (const auto& [text, colour] : items)
    {
        // Three items of 96 use 288 of the 290 pixels. A further item would get only the 2 left
        // over.
        const float w = juce::jmin (96.0f, 290.0f - used);
        if (w <= 0.0f)
            break;
        const float x = E + used;
        g.setColour (colour);
        g.fillRoundedRectangle (x, top + 6.5f, 14.0f, 3.0f, 1.5f);
        g.setColour (p.textSecondary);
        g.drawFittedText (TRANS (text), juce::Rectangle<float> (x + 18.0f, top, juce::jmax (0.0f, w - 18.0f), 16.0f).toNearestInt(),
                          juce::Justification::centredLeft, 1);
        used += w;
    }
}

void TunePage::paintNowReadout (juce::Graphics& g) const
{
    const auto& p = lookAndFeel.palette;
    const auto area = layout.nowPanel;
    const auto r = computeNowReadout (currentFrame, parameterValue (ParamIDs::TUNING_OFFSET, 0.0f));
    if (! r.voiced)
    {
        g.setFont (juce::Font (13.0f));
        g.setColour (p.textMuted);
        g.drawFittedText (TRANS ("Sing to see your pitch"), area, juce::Justification::centredRight, 1);
        return;
    }

    // The panel is cut from left to right: up to 78 pixels for the note, up to 96 for the two
    // cents lines, and what remains for the meter.
    auto rest = area;
    g.setFont (juce::Font (28.0f, juce::Font::bold));
    g.setColour (p.textPrimary);
    g.drawFittedText (midiNoteName ((float) r.note), rest.removeFromLeft (juce::jmin (rest.getWidth(), 78)),
                      juce::Justification::centredLeft, 1);

    auto column = rest.removeFromLeft (juce::jmin (rest.getWidth(), 96));
    const int columnEnd = column.getRight();
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.setColour (voiceCentsColour (p, r.voiceCents));
    g.drawFittedText (TRANS ("Voice") + " " + signedCentsText (r.voiceCents) + " c",
                      column.removeFromTop (juce::jmin (column.getHeight(), 23)), juce::Justification::bottomLeft, 1);
    g.setColour (r.hasTarget ? p.accentCyan : p.textMuted);
    g.drawFittedText (TRANS ("Out") + " " + signedCentsText (r.outCents) + " c", column, juce::Justification::topLeft, 1);

    const int R = rest.getWidth();
    const float barX = (float) columnEnd + 4.0f + (R <= 8 ? (float) (8 - R) / 2.0f : 0.0f);
    // Leaves 4 pixels free on each side: with R at 200 the bar is 192 wide. The width stops at 0
    // when the panel is too narrow.
    const float barW = (float) juce::jmax (0, R - 8);
    const juce::Rectangle<float> bar (barX, (float) area.getCentreY() - 9.0f, barW, 18.0f);
    g.setColour (p.meterOff);
    g.fillRoundedRectangle (bar, 9.0f);
    g.setColour (p.accentGreen.withAlpha ((juce::uint8) 0x40));
    // The bar spans 100 cents, so its middle fifth covers -10 to +10, the same span
    // voiceCentsColour paints green.
    g.fillRoundedRectangle (bar.withSizeKeepingCentre (barW * 0.2f, bar.getHeight()), 4.0f);
    g.setColour (p.textMuted);
    g.fillRect (bar.getCentreX() - 0.5f, bar.getY() - 3.0f, 1.0f, bar.getHeight() + 6.0f);

    auto marker = [&] (float cents, float width, juce::Colour colour) {
        const float x = bar.getX() + nowMeterFraction (cents) * barW;
        g.setColour (colour);
        g.fillRoundedRectangle (x - width / 2.0f, bar.getY() - 4.0f, width, bar.getHeight() + 8.0f, width / 2.0f);
    };
    marker (r.voiceCents, 3.0f, p.textSecondary.withAlpha ((juce::uint8) 0xCC));
    // Without a target only the voice marker is shown. With one, the output marker is drawn last
    // and covers the voice marker where they meet.
    if (r.hasTarget)
        marker (r.outCents, 4.0f, p.accentCyan);
}
