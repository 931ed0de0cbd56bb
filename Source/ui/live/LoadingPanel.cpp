/*
 * Paints an icon that turns one step per timer tick above a line of text; the constructor starts
 * no timer, so the icon stands still until one is started.
 */
#include "ui/live/LoadingPanel.h"

#include "ModernLookAndFeel.h"
#include "ui/Icons.h"

namespace mrlive
{
LoadingPanel::LoadingPanel (ModernLookAndFeel& lookAndFeel) : lf (lookAndFeel)
{
    setInterceptsMouseClicks (false, false);
}

void LoadingPanel::paint (juce::Graphics& g)
{
    const auto& pal = lf.palette;
    const float w = (float) getWidth(), h = (float) getHeight();
    g.fillAll (pal.windowBgTop);
    {
        // Keeps the rotation off the text. The pivot, h / 2 - 16, is the icon's own centre: -29 +
        // 13.
        juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::rotation (angle, w / 2.0f, h / 2.0f - 16.0f));
        StudioIcons::strokeIcon (g, 62, { w / 2.0f - 13.0f, h / 2.0f - 29.0f, 26.0f, 26.0f }, pal.accentCyan, 2.2f);
    }
    g.setColour (pal.textSecondary);
    g.setFont (juce::Font (13.0f));
    g.drawText (TRANS ("Preparing Livestream..."), juce::Rectangle<float> (0.0f, h / 2.0f + 6.0f, w, 22.0f),
                juce::Justification::centred, true);
}

void LoadingPanel::timerCallback()
{
    // About 14 degrees, so 25 ticks make roughly one turn.
    angle += 0.25f;
    repaint();
}
} // namespace mrlive
