/*
 * Draws a two-part pill button and turns a mouse release into one of two callbacks, split at the
 * arrow's left edge. It keeps no on/off state: paint() asks isOn each time, so an owner that
 * changes the state elsewhere has to repaint the pill.
 */
#include "karaoke/ui/ScorePill.h"

#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "ui/Icons.h"

namespace karaokescore
{
ScorePill::ScorePill (ModernLookAndFeel& lf) : lookAndFeel (lf)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip (TRANS ("Score your singing: remarks over the video while you sing, a score card when the song ends.")
                + "\n" + TRANS ("The arrow opens the score settings."));
}

juce::Rectangle<int> ScorePill::pillBounds() const
{
    // A component 40 px high puts the pill at y = 7. One lower than 26 px gives a negative y, so
    // the pill is cut off evenly at top and bottom.
    return { 0, (getHeight() - pillHeight) / 2, getWidth(), pillHeight };
}

void ScorePill::paint (juce::Graphics& g)
{
    const auto& palette = lookAndFeel.palette;
    const int w = getWidth();
    const auto pill = pillBounds().toFloat();
    const float top = pill.getY();
    const bool on = isOn != nullptr && isOn();
    const bool hover = isMouseOver();

    if (on)
        g.setColour (palette.accentAmber.withAlpha (hover ? 0.22f : 0.14f));
    else
        g.setColour (hover ? palette.controlHover : palette.comboBg);
    g.fillRoundedRectangle (pill, 13.0f);

    g.setColour (on ? palette.accentAmber.withAlpha ((juce::uint8) 0xbf) : palette.comboBorder);
    // Inset by half a pixel and 25 px high, so the outline lies along the edge of the 26 px fill
    // rather than outside it.
    g.drawRoundedRectangle ({ 0.5f, top + 0.5f, (float) juce::jmax (w - 1, 0), 25.0f }, 13.0f, 1.2f);

    const auto foreground = on ? palette.accentAmber : palette.textSecondary;
    const int arrow = juce::jmin (w, arrowWidth);
    const float arrowX = (float) (w - arrow);

    g.setColour (foreground.withAlpha ((juce::uint8) 0x59));
    g.fillRect (arrowX, top + 6.0f, 1.0f, 14.0f);
    StudioIcons::drawIcon (g, 8, { arrowX + (float) (arrow - 12) / 2.0f - 2.0f, top + 7.0f, 12.0f, 12.0f }, foreground, 2.0f);

    // Leaves 12 px at the left, 22 for the arrow and 4 spare. At width 120 the content is 82: icon
    // 14, gap 7, and text from 33 to 94, short of the divider at 98. The limits shrink icon, gap
    // and text to zero in turn, so a narrow pill gets no negative sizes.
    const float content = (float) juce::jmax (w - 38, 0);
    const float iconWidth = juce::jmin (content, 14.0f);
    StudioIcons::drawIcon (g, 103, { 12.0f, top + 6.0f, iconWidth, 14.0f }, foreground, 2.0f);
    const float gap = juce::jmin (7.0f, content - iconWidth);
    const float textX = 12.0f + iconWidth + gap;
    g.setColour (foreground);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText (TRANS ("Score"), juce::Rectangle<float> (textX, top, content - iconWidth - gap, pill.getHeight()),
                juce::Justification::centredLeft, false);
}

void ScorePill::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void ScorePill::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void ScorePill::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // A release outside the pill does nothing, which lets the user drag away to cancel.
    if (! pillBounds().contains (p))
        return;
    const juce::Component::SafePointer<ScorePill> self (this); // a callback may delete the pill
    // At width 120, x = 97 toggles and x = 98 opens the settings, matching the drawn divider.
    if (p.x < getWidth() - arrowWidth)
    {
        if (onToggle != nullptr)
            onToggle();
    }
    else if (onSettings != nullptr)
    {
        onSettings();
    }
    if (self != nullptr)
        repaint();
}
} // namespace karaokescore
