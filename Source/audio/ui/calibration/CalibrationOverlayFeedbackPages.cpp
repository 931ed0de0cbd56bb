// Drawing of the three pages of the speaker feedback test.
#include "CalibrationOverlay.h"

#include "ModernLookAndFeel.h"
#include "ui/Icons.h"
#include "audio/ui/calibration/CalibrationDrawing.h"

#include <cmath>

using namespace calibration;

namespace
{
using J = juce::Justification;
using RectF = juce::Rectangle<float>;
} // namespace

// Draws an amber note with its icon centred in height. The text starts 48 pixels in, clear of the
// icon, and ends 14 before the right edge. Callers cut the box to the space left on the page, so a
// height of 0 is normal here and draws nothing.
void CalibrationOverlay::paintNoteBox (juce::Graphics& g, RectF box, int icon, const juce::String& text, int lines) const
{
    const auto& pal = lookAndFeel.palette;
    if (box.getHeight() <= 0.0f)
        return;
    g.setColour (pal.accentAmber.withAlpha (pal.isDark ? 0.14f : 0.10f));
    g.fillRoundedRectangle (box, 10.0f);
    StudioIcons::drawIcon (g, icon, { box.getX() + 14.0f, box.getCentreY() - 9.0f, 18.0f, 18.0f }, pal.accentAmber, 1.8f);
    drawLabel (g, text, 12.0f, false, pal.textPrimary, { box.getX() + 48.0f, box.getY() + 4.0f, box.getWidth() - 62.0f, box.getHeight() - 8.0f },
               J::centredLeft, lines);
}

// Draws the active slots from left to right, each chip as wide as its text plus 20 and 6 apart.
void CalibrationOverlay::paintNotchChips (juce::Graphics& g, RectF row) const
{
    const auto& pal = lookAndFeel.palette;
    float x = row.getX();
    for (const auto& s : feedbackTest.slots)
    {
        if (! s.active)
            continue;
        const auto text = formatHz (s.hz) + "  " + formatDb (s.depthDb, 0);
        const float w = textWidth (text, 11.5f, true) + 20.0f;
        // The first chip that does not fit ends the row, so none is cut off. In a row of 412 with
        // chips of 100, three end at 312 and a fourth would end at 418, so it is left out.
        if (x + w > row.getRight())
            break;
        const RectF chip (x, row.getY(), w, 26.0f);
        g.setColour (pal.comboBg);
        g.fillRoundedRectangle (chip, 13.0f);
        g.setColour (pal.comboBorder);
        g.drawRoundedRectangle (chip.reduced (0.5f), 13.0f, 1.0f);
        drawLabel (g, text, 11.5f, true, pal.textPrimary, chip, J::centred);
        x += w + 6.0f;
    }
}

// Stacks a heading, an explanation, three numbered rows and a warning from top to bottom, with y
// as the running position. What does not fit at the bottom is left out rather than squeezed.
void CalibrationOverlay::paintFeedbackIntro (juce::Graphics& g, juce::Rectangle<int> ri) const
{
    const auto& pal = lookAndFeel.palette;
    const auto r = ri.toFloat();
    float y = r.getY() + 8.0f;
    drawLabel (g, TRANS ("Feedback test: about 20 seconds"), 15.0f, true, pal.textPrimary, { r.getX(), y, r.getWidth(), 24.0f }, J::centredLeft);
    y += 24.0f;
    drawLabel (g, TRANS ("Mirel raises the voice level step by step until the speakers start to howl, blocks each spot it finds, and tells you how much room you have."),
               12.5f, false, pal.textSecondary, { r.getX(), y, r.getWidth(), 36.0f }, J::topLeft, 2);
    y += 36.0f + 10.0f;
    static const char* const rows[] = {
        NEEDS_TRANS ("Put the mic where you will sing and set the speakers to the volume you will use"),
        NEEDS_TRANS ("If your sound card sends the mic straight to the speakers (direct monitor), turn that off"),
        NEEDS_TRANS ("Stay quiet and keep away from the mic until the test ends"),
    };
    // The rows are 48 high at a pitch of 56. If one would cross the bottom edge, the page ends
    // there, warning box included.
    for (int i = 0; i < 3; ++i, y += 56.0f)
    {
        if (y + 48.0f > r.getBottom())
            return;
        const RectF row (r.getX(), y, r.getWidth(), 48.0f);
        g.setColour (pal.cardBgTop);
        g.fillRoundedRectangle (row, 10.0f);
        g.setColour (pal.cardBorder);
        g.drawRoundedRectangle (row.reduced (0.5f), 10.0f, 1.0f);
        const RectF disc (r.getX() + 14.0f, row.getCentreY() - 13.0f, 26.0f, 26.0f);
        g.setColour (pal.accentCyan.withAlpha (0.14f));
        g.fillEllipse (disc);
        drawLabel (g, juce::String (i + 1), 12.5f, true, pal.accentCyan, disc, J::centred);
        drawLabel (g, TRANS (rows[i]), 12.5f, false, pal.textPrimary, { r.getX() + 54.0f, y, r.getWidth() - 68.0f, 48.0f }, J::centredLeft, 2);
    }
    // The loop has already added a gap of 8 after the last row; this reduces it to 4. With the
    // content starting at y 108, the last row ends at 346 and the box begins at 350.
    y += 4.0f - 8.0f;
    const RectF box (r.getX(), y, r.getWidth(), juce::jmax (0.0f, juce::jmin (52.0f, r.getBottom() - y)));
    paintNoteBox (g, box, 56, TRANS ("You will hear short howls, kept under -12 dBFS. Press Stop or Esc at any time. Background music is paused during the test."), 3);
}

// Puts the gain ring on the left and the status column on the right, both centred on the same
// height. The lowest 70 pixels stay free for the line with the remaining time.
void CalibrationOverlay::paintFeedbackRunning (juce::Graphics& g, juce::Rectangle<int> ri, double ms) const
{
    const auto& pal = lookAndFeel.palette;
    const auto r = ri.toFloat();
    const auto& t = feedbackTest;
    const float col = juce::jmin (r.getWidth(), 220.0f), ringH = juce::jmax (0.0f, r.getHeight() - 70.0f);
    // The ring shrinks with the page but stops growing at a radius of 78. A ring area 100 high
    // gives 42, one 362 high gives the full 78.
    const float cx = r.getX() + col / 2.0f, cy = r.getY() + ringH / 2.0f, radius = juce::jmin (0.42f * ringH, 78.0f);
    // Maps the test gain from -12..+12 dB to 0..1: 0 dB gives 0.5. The halo behind the ring grows
    // from 6 to 16 pixels beyond it and gets stronger along the same scale, so a rising gain can
    // be seen as well as read.
    const float q = juce::jlimit (0.0f, 1.0f, (t.gainDb + 12.0f) / 24.0f);
    const float halo = radius + 6.0f + 10.0f * q;
    g.setColour (pal.accentCyan.withAlpha (0.06f + 0.14f * q));
    g.fillEllipse (cx - halo, cy - halo, 2.0f * halo, 2.0f * halo);
    // The ring shows the share of the 20 s limit that has passed, while the number inside it shows
    // the gain.
    drawProgressRing (g, pal, { cx, cy }, radius, 8.0f, (float) t.elapsedSec / 20.0f, pal.accentCyan);
    // Takes the number in front of the space, so "+3 dB" becomes "+3"; the unit is drawn smaller
    // on its own line below.
    const auto gain = formatDb (t.gainDb, 0, true).upToFirstOccurrenceOf (" ", false, false);
    drawLabel (g, gain, 30.0f, true, pal.textPrimary, { cx - 70.0f, cy - 24.0f, 140.0f, 36.0f }, J::centred);
    drawLabel (g, "dB", 11.0f, true, pal.textMuted, { cx - 50.0f, cy + 12.0f, 100.0f, 14.0f }, J::centred);
    drawLabel (g, TRANS ("test gain"), 11.0f, false, pal.textMuted, { cx - 50.0f, cy + 28.0f, 100.0f, 14.0f }, J::centred);

    const float x2 = r.getX() + col + 12.0f, w2 = juce::jmax (0.0f, r.getWidth() - col - 24.0f);
    // The column starts 80 above the middle of the ring, or at the top edge if the ring area is
    // too low for that.
    float y = r.getY() + juce::jmax (0.0f, ringH / 2.0f - 80.0f);
    const RectF badge (x2, y, juce::jmin (110.0f, w2), 22.0f);
    g.setColour (pal.accentCyan.withAlpha (0.14f));
    g.fillRoundedRectangle (badge, 11.0f);
    // The dot pulses between 0.55 and full opacity, about once every 785 ms.
    g.setColour (pal.accentCyan.withAlpha (0.55f + 0.45f * (0.5f + 0.5f * (float) std::sin (0.008 * ms))));
    g.fillEllipse (badge.getX() + 10.0f, badge.getCentreY() - 3.5f, 7.0f, 7.0f);
    drawLabel (g, TRANS ("MEASURING"), 10.5f, true, pal.accentCyan, badge.withTrimmedLeft (24.0f), J::centredLeft);
    y += 32.0f;
    drawLabel (g, TRANS ("Stay quiet"), 19.0f, true, pal.textPrimary, { x2, y, w2, 28.0f }, J::centredLeft);
    y += 28.0f;
    // Needs both a frequency to show and a howl counted by the test. A report that the test did
    // not count leaves the text about raising the level.
    const auto status = displayedHowlHz > 0.0f && t.howlCount > 0
                            ? TRANS ("Blocked a howl at %hz%. Going on a little more quietly.").replace ("%hz%", formatHz (displayedHowlHz))
                            : TRANS ("Raising the voice level step by step.");
    drawLabel (g, status, 13.0f, false, pal.textSecondary, { x2, y, w2, 40.0f }, J::topLeft, 2);
    y += 48.0f;
    drawLabel (g, TRANS ("SPOTS BLOCKED: %n% OF 4").replace ("%n%", juce::String (t.activeSlots())), 10.5f, true, pal.textMuted, { x2, y, w2, 16.0f }, J::centredLeft);
    y += 20.0f;
    paintNotchChips (g, { x2, y, w2, 26.0f });
    // Rounded up and kept at 0 or above: after 7.3 s it reads 13, and it reaches 0 only when the
    // full 20 s have passed.
    drawLabel (g, TRANS ("At most %n% s more").replace ("%n%", juce::String (juce::jmax (0, (int) std::ceil (20.0 - t.elapsedSec)))),
               11.5f, false, pal.textMuted, { r.getX(), r.getBottom() - 54.0f + 36.0f, r.getWidth(), 18.0f }, J::centredLeft);
}

// Takes its texts, figures and rating from feedbackVerdict and only arranges them. The blocked
// spots and the note are optional, so y moves on past a part only when it is drawn.
void CalibrationOverlay::paintFeedbackResult (juce::Graphics& g, juce::Rectangle<int> ri) const
{
    const auto& pal = lookAndFeel.palette;
    const auto r = ri.toFloat();
    const auto v = feedbackVerdict (feedbackTest);
    // 2 is red, 1 is amber, and any other value is green. The colour is used for the room figure
    // alone; the other two figures keep fixed colours.
    const juce::Colour colour = v.colour == 2 ? pal.accentRed : v.colour == 1 ? pal.accentAmber : pal.accentGreen;
    float y = r.getY();
    drawLabel (g, v.title, 17.0f, true, pal.textPrimary, { r.getX(), y, r.getWidth(), 24.0f }, J::centredLeft);
    y += 24.0f;
    drawLabel (g, v.message, 12.5f, false, pal.textSecondary, { r.getX(), y, r.getWidth(), 36.0f }, J::topLeft, 2);
    y += 36.0f + 8.0f;
    struct Figure { const char* label; juce::String value; const char* caption; juce::Colour colour; };
    // Labels and captions are untranslated keys that the loop translates, while the values arrive
    // ready to draw.
    const Figure figures[] = {
        { NEEDS_TRANS ("ROOM BEFORE HOWLING"), v.roomFigure, NEEDS_TRANS ("above today's level"), colour },
        { NEEDS_TRANS ("WON BY THE NOTCHES"), v.wonFigure, NEEDS_TRANS ("extra level before howling"), pal.accentCyan },
        { NEEDS_TRANS ("SPOTS BLOCKED"), v.spotsFigure, NEEDS_TRANS ("fixed notches, kept with the session"), pal.accentBlue },
    };
    // Three equal cards with two gaps of 10: a width of 656 gives 212 each. The height is cut to
    // the space left, and at 0 the loop draws no card.
    const float cw = (r.getWidth() - 20.0f) / 3.0f, ch = juce::jmax (0.0f, juce::jmin (92.0f, r.getBottom() - y));
    for (int i = 0; i < 3 && ch > 0.0f; ++i)
    {
        const RectF c (r.getX() + (float) i * (cw + 10.0f), y, cw, ch);
        g.setColour (pal.cardBgTop);
        g.fillRoundedRectangle (c, 10.0f);
        g.setColour (pal.cardBorder);
        g.drawRoundedRectangle (c.reduced (0.5f), 10.0f, 1.0f);
        drawLabel (g, TRANS (figures[i].label), 10.0f, true, pal.textMuted, { c.getX() + 14.0f, c.getY() + 10.0f, c.getWidth() - 28.0f, 14.0f }, J::centredLeft);
        drawLabel (g, figures[i].value, 19.0f, true, figures[i].colour, { c.getX() + 14.0f, c.getY() + 24.0f, c.getWidth() - 28.0f, 28.0f }, J::centredLeft);
        // The caption gets what remains below its start at 54, less a margin of 4, and never a
        // negative height on a shortened card.
        drawLabel (g, TRANS (figures[i].caption), 11.0f, false, pal.textSecondary, { c.getX() + 14.0f, c.getY() + 54.0f, c.getWidth() - 28.0f, juce::jmax (0.0f, ch - 58.0f) }, J::topLeft, 2);
    }
    y += ch + 12.0f;
    // Without an active slot the heading would stand over an empty row, so the whole block is
    // skipped and the note moves up by 56 pixels.
    if (feedbackTest.activeSlots() > 0)
    {
        drawLabel (g, TRANS ("BLOCKED SPOTS"), 10.5f, true, pal.textMuted, { r.getX(), y, r.getWidth(), 16.0f }, J::centredLeft);
        paintNotchChips (g, { r.getX(), y + 18.0f, r.getWidth(), 26.0f });
        y += 16.0f + 2.0f + 26.0f + 12.0f;
    }
    // Limited to the space left above the bottom edge; if none remains, paintNoteBox receives a
    // height of 0 and draws nothing.
    if (v.note.isNotEmpty())
        paintNoteBox (g, { r.getX(), y, r.getWidth(), juce::jmax (0.0f, juce::jmin (48.0f, r.getBottom() - y)) }, 57, v.note, 2);
}
