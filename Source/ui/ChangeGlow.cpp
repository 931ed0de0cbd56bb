/*
 * Draws a fading glow around given areas as a click-through overlay. glow stores the areas and
 * start time, a timer repaints about 30 times a second, and paint derives the strength from the
 * elapsed time.
 */
#include "ui/ChangeGlow.h"

#include "ModernLookAndFeel.h"

namespace assistant::ui
{
ChangeGlow::ChangeGlow (ModernLookAndFeel& lf) : lookAndFeel (&lf)
{
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

double ChangeGlow::now() const
{
    return clock ? clock() : juce::Time::getMillisecondCounterHiRes();
}

void ChangeGlow::glow (const juce::Array<juce::Rectangle<int>>& newAreas)
{
    // A new call replaces the running glow and restarts its fade.
    areas = newAreas;
    startMs = now();
    setVisible (! areas.isEmpty());
    if (! areas.isEmpty())
        startTimer (33);
    toFront (false);
    repaint();
}

float ChangeGlow::strengthAt (double elapsedMs)
{
    // Full strength lasts 495 ms, then falls linearly to zero at 1500 ms; at 750 ms t is 0.5 and
    // the result about 0.75.
    const double t = elapsedMs / 1500.0;
    if (t >= 1.0)
        return 0.0f;
    if (t < 0.33)
        return 1.0f;
    return (float) juce::jmax (0.0, 1.0 - (t - 0.33) / 0.67);
}

void ChangeGlow::paint (juce::Graphics& g)
{
    const float b = strengthAt (now() - startMs);
    if (b <= 0.0f)
        return;

    const auto colour = lookAndFeel->palette.catViolet;
    for (auto& area : areas)
    {
        const juce::Rectangle<float> box ((float) area.getX() - 3.0f, (float) area.getY() - 3.0f,
                                          (float) juce::jmax (0, area.getWidth() + 6), (float) juce::jmax (0, area.getHeight() + 6));
        // Goes from the widest, faintest ring to the tightest, strongest one: 4.5 px out at alpha
        // 0.08, then 3 px at 0.16 and 1.5 px at 0.24.
        for (int i = 1; i <= 3; ++i)
        {
            const float l = (float) (4 - i);
            g.setColour (colour.withAlpha ((float) i * 0.08f * b));
            g.drawRoundedRectangle (box.expanded (1.5f * l), 10.0f + l, 2.0f);
        }
        g.setColour (colour.withAlpha (0.75f * b));
        g.drawRoundedRectangle (box, 10.0f, 1.4f);
    }
}

void ChangeGlow::timerCallback()
{
    if (now() - startMs >= 1500.0)
    {
        stopTimer();
        areas.clear();
        setVisible (false);
    }
    repaint();
}
} // namespace assistant::ui
