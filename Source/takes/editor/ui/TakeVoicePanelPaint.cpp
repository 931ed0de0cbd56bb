// The take voice panel's drawing.

#include "takes/editor/ui/TakeVoicePanel.h"

#include "I18n.h"
#include "services/JsonFields.h"
#include "takes/analysis/CleanupSettings.h"
#include "takes/editor/TakeChain.h"
#include "takes/ui/RecordingsBrowser.h"
#include "ui/Icons.h"
#include "ui/KitText.h"

#include <cmath>

namespace voicepaneldrawing
{
// Built from UTF-8 explicitly, because the plain char constructor of juce::String expects ASCII.
const juce::String voiceMinusSign (juce::CharPointer_UTF8 ("\xe2\x88\x92"));

juce::Font voicePanelBold (float h) { return juce::Font (h, juce::Font::bold); }

// Rounds to a whole number, so 34.6 reads "35 %".
juce::String percentText (double value) { return juce::String (juce::roundToInt (value)) + " %"; }

// Wrapped by word from 'top' down; what passes the area's bottom is cut off.
void drawVoicePanelText (juce::Graphics& g, juce::Rectangle<int> area, int top, const juce::String& text, const juce::Font& font,
                         juce::Colour ink)
{
    // The saved state puts the clip region back on return. Without it, everything painted
    // afterwards would be confined to this area.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area);
    mrlive::kit::drawText (g, text, font, ink, area.withTrimmedTop (top).toFloat(), juce::Justification::topLeft);
}
} // namespace voicepaneldrawing

using namespace voicepaneldrawing;

// Reads the slider and not the stored settings, so the text follows a drag at once. Breath shows
// "Off" below 2, the same limit cleanupRowMoved() uses when it stores 0. The doubler and exciter
// show "Off" at 0, while the other rows show "0 %".
juce::String TakeVoicePanel::valueText (const SliderRow& row) const
{
    const int v = juce::roundToInt (row.slider.getValue());
    if (row.id == "breath")
        return v >= 2 ? voiceMinusSign + juce::String (v) + " dB" : TRANS ("Off");
    if (v == 0 && (row.id == "X_DOUBLER" || row.id == "X_EXCITER"))
        return TRANS ("Off");
    return percentText (v);
}

// Draws the icon, label, note and value around the slider, which is a child component and paints
// itself. The positions come from the slider's bounds, so resized() must have run first.
void TakeVoicePanel::paintRow (juce::Graphics& g, const SliderRow& row, const juce::String& value) const
{
    const auto& pal = host.palette;
    const float a = row.enabled ? 1.0f : 0.45f;
    auto r = row.bounds;
    StudioIcons::drawIcon (g, row.icon, r.removeFromLeft (16).withSizeKeepingCentre (16, 16).toFloat(),
                           pal.textSecondary.withMultipliedAlpha (a), 1.7f);
    r.removeFromLeft (8);
    // The label ends 4 pixels before the slider and is never wider than 150. In a normal column
    // that leaves 146; in a very narrow one the width stops at 0 and does not go negative.
    const int zoneWidth = juce::jmin (150, juce::jmax (0, row.slider.getX() - r.getX() - 4));
    const auto zone = r.withWidth (zoneWidth);
    g.setColour (pal.textPrimary.withMultipliedAlpha (a));
    g.setFont (voicePanelBold (13.0f));
    if (row.note.isEmpty())
        g.drawFittedText (row.label, zone, juce::Justification::centredLeft, 2, 0.85f);
    else
    {
        // With a note the zone is halved: the label keeps one line at the bottom of the upper half
        // and the note gets up to two smaller lines below. The note is not dimmed with the row,
        // since it explains why the row is off.
        auto upper = zone;
        const auto lower = upper.removeFromBottom (zone.getHeight() / 2);
        g.drawFittedText (row.label, upper, juce::Justification::bottomLeft, 1, 0.8f);
        g.setColour (pal.textMuted);
        g.setFont (juce::Font (11.0f));
        g.drawFittedText (row.note, lower, juce::Justification::topLeft, 2, 0.85f);
    }
    // This is the strip of up to 56 pixels that resized() kept free at the right of the slider.
    const auto valueZone = row.bounds.withLeft (row.slider.getRight());
    g.setColour (pal.textSecondary.withMultipliedAlpha (a));
    g.setFont (juce::Font (12.5f));
    g.drawFittedText (value, valueZone.withTrimmedLeft (2), juce::Justification::centredRight, 1, 0.8f);
}

// Shared by the preset box, the chips and the interval button. It knows nothing of enabled states,
// so callers pass 'hovered' as false for a control that cannot be used.
void TakeVoicePanel::paintBox (juce::Graphics& g, juce::Rectangle<int> area, bool hovered) const
{
    const auto& pal = host.palette;
    const auto r = area.toFloat();
    g.setColour (hovered ? pal.controlHover : pal.comboBg);
    g.fillRoundedRectangle (r, 7.0f);
    g.setColour (hovered ? pal.accentBlue.withMultipliedAlpha (0.7f) : pal.comboBorder);
    g.drawRoundedRectangle (r.reduced (0.5f), 7.0f, 1.0f);
}

void TakeVoicePanel::paintChip (juce::Graphics& g, juce::Rectangle<int> area, int icon, const juce::String& text,
                                bool enabled, bool hovered) const
{
    const auto& pal = host.palette;
    const bool lit = hovered && enabled;
    paintBox (g, area, lit);
    const auto ink = (lit ? pal.accentBlue : pal.textPrimary).withMultipliedAlpha (enabled ? 1.0f : 0.45f);
    // Keeps icon and text together in the middle of the chip. For a chip at its measured width of
    // 150 the group is the smaller of 130 and 122, which leaves 14 pixels on each side.
    const int groupWidth = juce::jmin (area.getWidth() - 20, RecordingsBrowser::chipWidthFor (text) - 28);
    auto group = area.withSizeKeepingCentre (juce::jmax (0, groupWidth), area.getHeight());
    StudioIcons::drawIcon (g, icon, group.removeFromLeft (14).withSizeKeepingCentre (14, 14).toFloat(), ink, 1.8f);
    group.removeFromLeft (7);
    g.setColour (ink);
    g.setFont (voicePanelBold (12.5f));
    // Two spare pixels on each side keep small measuring differences from squeezing the text.
    g.drawFittedText (text, group.expanded (2, 0), juce::Justification::centredLeft, 1, 0.9f);
}

void TakeVoicePanel::paintSwitch (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, bool on,
                                  bool hovered) const
{
    const auto& pal = host.palette;
    const bool lit = hovered && hasDryVoice;
    const auto r = area.toFloat();
    g.setColour (lit ? pal.controlHover : pal.comboBg);
    g.fillRoundedRectangle (r, 7.0f);
    // Being on decides the border before hovering does, so a lit switch keeps its look under the
    // mouse.
    g.setColour (on ? pal.accentBlue.withMultipliedAlpha (0.8f) : (lit ? pal.accentBlue.withMultipliedAlpha (0.6f) : pal.comboBorder));
    g.drawRoundedRectangle (r.reduced (0.5f), 7.0f, 1.0f);
    const auto ink = (on ? pal.accentBlue : pal.textPrimary).withMultipliedAlpha (hasDryVoice ? 1.0f : 0.45f);
    auto inner = area.withTrimmedLeft (10);
    StudioIcons::drawIcon (g, on ? 158 : 157, inner.removeFromLeft (14).withSizeKeepingCentre (14, 14).toFloat(), ink, 1.8f);
    inner.removeFromLeft (7);
    g.setColour (ink);
    g.setFont (voicePanelBold (12.5f));
    // Two lines are allowed because resized() may have made the switch narrower than its text.
    g.drawFittedText (text, inner.withTrimmedRight (6), juce::Justification::centredLeft, 2, 0.85f);
}

void TakeVoicePanel::paintHeading (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text) const
{
    const auto& pal = host.palette;
    g.setColour (pal.comboBorder);
    // The line sits 4 pixels below the top of the area and the text starts at 10, so a heading of
    // 34 has 24 left for its text.
    g.fillRect (area.getX(), area.getY() + 4, area.getWidth(), 1);
    g.setColour (pal.textPrimary);
    g.setFont (voicePanelBold (13.5f));
    g.drawFittedText (text, area.withTrimmedTop (10), juce::Justification::centredLeft, 1, 0.85f);
}

void TakeVoicePanel::paint (juce::Graphics& g)
{
    const auto& pal = host.palette;
    // Dims only what is drawn here directly. Rows, chips and switches work out their own dimming
    // from their enabled state or from hasDryVoice.
    const float a = hasDryVoice ? 1.0f : 0.45f;

    g.setColour (pal.textPrimary);
    // Must stay the same font and text that resized() measured for titleArea, otherwise the title
    // is shortened or leaves a gap before the preset box.
    g.setFont (voicePanelBold (13.5f));
    g.drawText (TRANS ("Voice chain of this take"), titleArea, juce::Justification::centredLeft, true);

    // Preset box.
    if (! presetBox.isEmpty())
    {
        // The hover is still tracked when the take has no dry voice, so it is masked here to avoid
        // a highlight on a box that cannot be used.
        paintBox (g, presetBox, hover == presetTarget && hasDryVoice);
        const auto ink = pal.textPrimary.withMultipliedAlpha (a);
        auto inner = presetBox.reduced (12, 0);
        StudioIcons::drawIcon (g, 36, inner.removeFromLeft (15).withSizeKeepingCentre (15, 15).toFloat(), ink, 1.8f);
        StudioIcons::drawIcon (g, 8, inner.removeFromRight (14).withSizeKeepingCentre (14, 14).toFloat(), ink, 1.8f);
        g.setColour (ink);
        g.setFont (voicePanelBold (13.0f));
        g.drawFittedText (chainSourceLabel(), inner.withTrimmedLeft (8).withTrimmedRight (6), juce::Justification::centredLeft, 2,
                          0.85f);
    }
    // Enabled under the same condition that useAsRecorded() checks: there must be a chain to drop.
    paintChip (g, asRecordedChip, 107, TRANS ("As recorded"), hasDryVoice && isJsonObject (chain), hover == asRecordedTarget);
    paintChip (g, useCurrentChip, 61, TRANS ("Use current settings"), hasDryVoice, hover == useCurrentTarget);

    // Without a dry voice the help text becomes the explanation for the disabled panel, so it is
    // drawn in the warning colour.
    drawVoicePanelText (g, helpArea, 4, helpText(), juce::Font (12.5f), hasDryVoice ? pal.textSecondary : pal.warnText);
    if (statusText.isNotEmpty())
        drawVoicePanelText (g, statusArea, 6, statusText, juce::Font (12.5f), statusIsError ? pal.errorText : pal.textSecondary);

    for (const auto& row : chainRows)
        paintRow (g, *row, valueText (*row));

    paintHeading (g, cleanupHeading, TRANS ("Clean up the dry voice"));
    for (const auto& row : cleanupRows)
        paintRow (g, *row, valueText (*row));
    // The switch states are read from cleanup at each paint, which is why a change to it has to be
    // followed by a repaint.
    const auto settings = CleanupSettings::fromVar (cleanup);
    paintSwitch (g, plosivesChip, TRANS ("Reduce plosives"), settings.plosives, hover == plosivesTarget);
    paintSwitch (g, clicksChip, TRANS ("Remove mouth clicks"), settings.clicks, hover == clicksTarget);
    // The line stays blank while no clean-up is on. Once one is on, the report is shown, or a
    // placeholder as long as the report is empty.
    if (settings.anyOn())
        drawVoicePanelText (g, measuredArea, 3, cleanupReport.isNotEmpty() ? cleanupReport : TRANS ("Measured when the voice is rendered"),
                     juce::Font (12.0f), pal.textMuted);

    paintHeading (g, colourHeading, TRANS ("More voice colour"));
    for (const auto& row : colourRows)
        paintRow (g, *row, valueText (*row));

    // Harmony by the notes.
    if (! harmonyRow.isEmpty())
    {
        // Drawn by hand because this row has a button in place of a slider. The icon, gap and
        // label width repeat those of paintRow(), so it lines up with the rows around it.
        auto r = harmonyRow;
        StudioIcons::drawIcon (g, 155, r.removeFromLeft (16).withSizeKeepingCentre (16, 16).toFloat(),
                               pal.textSecondary.withMultipliedAlpha (a), 1.7f);
        r.removeFromLeft (8);
        g.setColour (pal.textPrimary);
        g.setFont (voicePanelBold (13.0f));
        g.drawFittedText (TRANS ("Harmony by the notes"), r.withWidth (juce::jmin (150, intervalButton.getX() - r.getX() - 4)),
                          juce::Justification::centredLeft, 2, 0.85f);
        // In a short panel the button can be cut away completely while part of the row is still
        // visible, so it has its own check.
        if (! intervalButton.isEmpty())
        {
            paintBox (g, intervalButton, hover == intervalTarget && hasDryVoice);
            auto inner = intervalButton.reduced (12, 0);
            const auto ink = pal.textPrimary.withMultipliedAlpha (a);
            StudioIcons::drawIcon (g, 8, inner.removeFromRight (14).withSizeKeepingCentre (14, 14).toFloat(), ink, 1.8f);
            g.setColour (ink);
            g.setFont (voicePanelBold (13.0f));
            // Reads the interval just as harmonyMenu() does, so the button names the item the menu
            // ticks. A chain without the value counts as interval 0.
            g.drawFittedText (harmonyIntervalName (juce::roundToInt (chainNumber (chain, "X_HARMONY", 0.0f))),
                              inner.withTrimmedRight (6), juce::Justification::centredLeft, 1, 0.85f);
        }
    }
}
