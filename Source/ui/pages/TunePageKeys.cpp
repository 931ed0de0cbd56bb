// Key and scale steppers, the A4 box and the note keyboard of the Tune page.
#include "ui/pages/TunePage.h"

#include "ModernLookAndFeel.h"
#include "dsp/ParamIDs.h"
#include "I18n.h"

#include <cmath>

namespace
{
// The SCALE value whose notes come from a freely chosen mask; it is also the index of "Custom" in
// the name table below.
constexpr int customScale = 5;
const char* const keyNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

juce::String scaleName (int scale)
{
    static const char* const names[7] = { "Major", "Minor", "Chromatic", "Major Pentatonic", "Minor Pentatonic", "Custom",
                                          "Harmonic Minor" };
    // Keeps the table index valid: 9 is shown as "Harmonic Minor". Only "Custom" is translated;
    // the other names are shown as written.
    scale = juce::jlimit (0, 6, scale);
    return scale == customScale ? TRANS ("Custom") : juce::String (names[scale]);
}

juce::Colour lightened (juce::Colour c)
{
    // Takes each channel about 11 % of the way to white: 0 becomes 27, 100 becomes 117 and 255
    // stays. Alpha is kept.
    auto channel = [] (juce::uint8 v) { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - (float) v) * 0.89285713f); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}
} // namespace

int pitchClassOf (float pitch, float tuningOffsetCents)
{
    // Written as a negated test so that NaN is turned away along with zero and negative values.
    if (! (pitch > 0.0f))
        return -1;
    // The offset moves the whole note grid by up to half a semitone. With +40 cents a pitch of
    // 60.6 becomes 60.2 and counts as C (0); without the offset it would round to C#.
    const float b = juce::jlimit (-0.5f, 0.5f, tuningOffsetCents / 100.0f);
    const int r = (int) std::round (pitch - b);
    // The second modulo keeps the result in 0..11 even if r is -1, since % keeps the sign in C++.
    return ((r % 12) + 12) % 12;
}

void TunePage::stepKey (int delta)
{
    const int key = (int) parameterValue (ParamIDs::KEY, 0.0f);
    // Wraps both ways: one step down from C (0) gives 11, B.
    const int newKey = ((key + delta) % 12 + 12) % 12;
    // A custom scale is a set of fixed notes, so it has to be moved along with the key. In the
    // other scales setting KEY is enough.
    if ((int) parameterValue (ParamIDs::SCALE, 0.0f) == customScale)
    {
        const int mask = processor.getAllowedNoteMask();
        const int s = ((delta % 12) + 12) % 12;
        // Rotates the 12 note bits; notes pushed past B come back in at C. One step up turns C
        // major, 0xAB5, into 0x56B, the notes of C# major. A step down is a rotation by 11.
        processor.setCustomScale (((mask << s) | (mask >> (12 - s))) & 0xFFF);
    }
    setParameterWithGesture (ParamIDs::KEY, (float) newKey);
    repaint();
}

void TunePage::stepScale (int delta)
{
    const int scale = (int) parameterValue (ParamIDs::SCALE, 0.0f);
    const int newScale = ((scale + delta) % 7 + 7) % 7;
    // Custom starts from the notes allowed at this moment, so stepping onto it keeps the current
    // set as the base for editing. The other scales only need their number: 6 steps up to 0, and 0
    // steps down to 6.
    if (newScale == customScale)
        processor.setCustomScale (processor.getAllowedNoteMask());
    else
        setParameterWithGesture (ParamIDs::SCALE, (float) newScale);
    repaint();
}

void TunePage::stepTuningOffset (int delta)
{
    // Rounds to a whole cent before stepping, so an offset of 12.4 goes up to 13. At either limit
    // a further step leaves the value at 50 or -50.
    const float value = juce::jlimit (-50.0f, 50.0f, std::nearbyint (parameterValue (ParamIDs::TUNING_OFFSET, 0.0f)) + (float) delta);
    setParameterWithGesture (ParamIDs::TUNING_OFFSET, value);
    repaint();
}

void TunePage::toggleNote (int semitone)
{
    if (semitone < 0 || semitone > 11)
        return;
    // Flips one bit of the notes allowed now, whichever scale they come from: C major, 0xAB5, with
    // semitone 1 becomes 0xAB7.
    const int mask = (processor.getAllowedNoteMask() ^ (1 << semitone)) & 0xFFF;
    // An empty mask is refused, so the last allowed note cannot be switched off.
    if (mask != 0)
        processor.setCustomScale (mask);
    repaint();
}

juce::String TunePage::tuningTitle() const
{
    return parameterValue (ParamIDs::AI_KEY, 0.0f) > 0.5f ? TRANS ("Tuning (AI)") : TRANS ("Tuning");
}

juce::String TunePage::tuningValueText() const
{
    const int n = (int) std::nearbyint (parameterValue (ParamIDs::TUNING_OFFSET, 0.0f));
    // Only the plus sign has to be added, as negative numbers bring their own minus; zero is shown
    // without a sign.
    return (n >= 1 ? "+" : "") + juce::String (n) + " ct";
}

juce::String TunePage::tuningReferenceText() const
{
    const int n = (int) std::nearbyint (parameterValue (ParamIDs::TUNING_OFFSET, 0.0f));
    // There are 1200 cents to an octave, so +10 gives 442.5 Hz and -50 gives 427.5 Hz. The divisor
    // must be a floating-point number, or integer division would make the exponent 0.
    return "A4 = " + juce::String (440.0 * std::pow (2.0, n / 1200.0), 1) + " Hz";
}

void TunePage::paintArrow (juce::Graphics& g, juce::Rectangle<int> area, bool left, bool hovered) const
{
    const auto& p = lookAndFeel.palette;
    g.setColour (hovered ? p.accentBlue.withAlpha ((juce::uint8) 38) : p.cardBgBottom);
    g.fillRoundedRectangle (area.toFloat(), 6.0f);
    const auto c = area.toFloat().getCentre();
    // Mirrors the chevron: the tip lies 2.5 px left of the centre for 1 and 2.5 px right of it for
    // -1.
    const float s = left ? 1.0f : -1.0f;
    juce::Path chevron;
    chevron.startNewSubPath (c.x + 2.5f * s, c.y - 5.0f);
    chevron.lineTo (c.x - 2.5f * s, c.y);
    chevron.lineTo (c.x + 2.5f * s, c.y + 5.0f);
    g.setColour (hovered ? p.accentBlue : p.textSecondary);
    g.strokePath (chevron, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void TunePage::paintKeyAndScale (juce::Graphics& g) const
{
    const auto& p = lookAndFeel.palette;
    // Draws one row for both key and scale: the label on the left, then the value, which ends 4 px
    // before the left arrow so that long scale names cannot run under it.
    auto stepper = [&] (juce::Rectangle<int> row, const juce::String& label, const juce::String& value,
                        juce::Rectangle<int> leftArrow, juce::Rectangle<int> rightArrow, HoverTarget leftKind,
                        HoverTarget rightKind) {
        g.setColour (p.comboBg);
        g.fillRoundedRectangle (row.toFloat(), 8.0f);
        g.setColour (p.comboBorder);
        g.drawRoundedRectangle (row.toFloat().reduced (0.5f), 8.0f, 1.0f);
        g.setFont (juce::Font (11.5f));
        g.setColour (p.textSecondary);
        g.drawFittedText (label, row.getX() + 12, row.getY(), 70, row.getHeight(), juce::Justification::centredLeft, 1);
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        g.setColour (p.textPrimary);
        const int x = row.getX() + 84;
        g.drawFittedText (value, x, row.getY(), juce::jmax (0, leftArrow.getX() - 4 - x), row.getHeight(),
                          juce::Justification::centredLeft, 1);
        paintArrow (g, leftArrow, true, hoverTarget == leftKind);
        paintArrow (g, rightArrow, false, hoverTarget == rightKind);
    };
    // The clamp guards the array index, because the value comes straight from the parameter.
    stepper (layout.keyRow, TRANS ("Key"), keyNames[juce::jlimit (0, 11, (int) parameterValue (ParamIDs::KEY, 0.0f))],
             layout.keyDown, layout.keyUp, HoverTarget::keyDown, HoverTarget::keyUp);
    stepper (layout.scaleRow, TRANS ("Scale"), scaleName ((int) parameterValue (ParamIDs::SCALE, 0.0f)), layout.scalePrevious,
             layout.scaleNext, HoverTarget::scalePrevious, HoverTarget::scaleNext);

    // A4 box.
    const auto box = layout.tuningBox;
    g.setColour (p.comboBg);
    g.fillRoundedRectangle (box.toFloat(), 8.0f);
    g.setColour (p.comboBorder);
    g.drawRoundedRectangle (box.toFloat().reduced (0.5f), 8.0f, 1.0f);
    g.setFont (juce::Font (11.0f));
    g.setColour (p.textSecondary);
    g.drawFittedText (tuningTitle(), box.getX() + 8, box.getY(), box.getWidth() - 16, 26, juce::Justification::centred, 2);
    const int n = (int) std::nearbyint (parameterValue (ParamIDs::TUNING_OFFSET, 0.0f));
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    // Zero is drawn in the quieter colour, so an offset in use stands out.
    g.setColour (n != 0 ? p.textPrimary : p.textSecondary);
    // The value gets the space between the arrows, 48 px at width 860; the jmax rules out a
    // negative width.
    const int vx = layout.tuningDown.getRight();
    g.drawFittedText (tuningValueText(), vx, layout.tuningDown.getY(), juce::jmax (0, layout.tuningUp.getX() - vx),
                      layout.tuningDown.getHeight(), juce::Justification::centred, 1);
    paintArrow (g, layout.tuningDown, true, hoverTarget == HoverTarget::tuningDown);
    paintArrow (g, layout.tuningUp, false, hoverTarget == HoverTarget::tuningUp);
    g.setFont (juce::Font (10.5f));
    g.setColour (p.textMuted);
    g.drawFittedText (tuningReferenceText(), box.getX() + 4, 420, box.getWidth() - 8, 24, juce::Justification::centred, 2);

    // Keyboard hint.
    g.setFont (juce::Font (11.0f));
    g.setColour (p.textMuted);
    g.drawFittedText (TRANS ("Click a key on the keyboard to allow or block that note"), layout.keyboard.getX(), 338,
                      layout.keyboard.getWidth(), 22, juce::Justification::centredRight, 1);
}

void TunePage::paintKeyboard (juce::Graphics& g) const
{
    const auto& p = lookAndFeel.palette;
    const int mask = processor.getAllowedNoteMask();
    const float offset = parameterValue (ParamIDs::TUNING_OFFSET, 0.0f);
    // Both pitches get the same tuning offset, so a song tuned slightly high still lights the key
    // that is meant. Without a pitch the result is -1, which matches no key.
    const int sung = pitchClassOf (currentFrame.voice, offset);
    const int target = pitchClassOf (currentFrame.target, offset);
    // White keys first, so the black ones are painted over them; updateHover tests in the opposite
    // order for the same reason.
    static constexpr int order[12] = { 0, 2, 4, 5, 7, 9, 11, 1, 3, 6, 8, 10 };
    for (int k : order)
    {
        const bool black = k == 1 || k == 3 || k == 6 || k == 8 || k == 10;
        const bool allowed = (mask >> k) & 1;
        const auto key = layout.keys[(size_t) k].toFloat();
        auto fill = black ? (allowed ? p.accentBlue : p.keyBlack) : (allowed ? p.keyWhiteOn : p.keyWhite);
        if (hoverTarget == HoverTarget::keyboardKey && hoverIndex == k)
            fill = lightened (fill);
        const float radius = black ? 4.0f : 6.0f;
        g.setColour (fill);
        g.fillRoundedRectangle (key, radius);
        g.setColour (p.cardBorder);
        g.drawRoundedRectangle (key.reduced (0.5f), radius, 1.0f);
        // The ring marks the sung note and the dot below the target note. They are separate tests,
        // so one key can carry both when the voice is on target.
        if (k == sung)
        {
            g.setColour (p.accentCyan);
            g.drawRoundedRectangle (key.reduced (1.5f), radius, 2.2f);
        }
        if (k == target)
        {
            g.setColour (p.accentGreen);
            // On white keys the 7 px dot ends 19 px above the bottom edge, just clear of the 18 px
            // strip with the note name. Black keys have no name, so their dot sits lower.
            const float top = key.getBottom() - (black ? 11.0f : 26.0f);
            g.fillEllipse (key.getCentreX() - 3.5f, top, 7.0f, 7.0f);
        }
        if (! black)
        {
            g.setFont (juce::Font (11.0f, allowed ? juce::Font::bold : juce::Font::plain));
            g.setColour (allowed ? p.accentBlue : p.textMuted);
            g.drawText (keyNames[k], key.withTop (key.getBottom() - 18.0f), juce::Justification::centred, false);
        }
    }
}
