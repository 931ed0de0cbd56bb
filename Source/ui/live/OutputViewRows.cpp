/*
 * Draws and measures the three kinds of row that the Go live screen fills with live data: the
 * virtual camera's status, a table of labels and values, and a meter with a bar. The owner writes
 * the public fields and then calls repaint(), as nothing here notices a changed field. Each row
 * also answers getPreferredHeight() for a given width, and its paint code uses the same helpers
 * and fonts, so the measured and drawn sizes agree. Change a font or margin in both places.
 */
#include "ui/live/OutputView.h"

#include "ModernLookAndFeel.h"
#include "ui/KitText.h"
#include "ui/live/LiveContext.h"

#include <cmath>

namespace mrlive
{
namespace
{
juce::Font plain (float height) { return juce::Font (height, juce::Font::plain); }
juce::Font bold (float height) { return juce::Font (height, juce::Font::bold); }
// Rounds up, since a box cut down to whole pixels would be narrower than its text.
int ceilWidth (const juce::Font& font, const juce::String& text) { return (int) std::ceil (font.getStringWidthFloat (text)); }
} // namespace

//==============================================================================
OutputView::VirtualCameraRow::VirtualCameraRow (LiveContext& c) : context (&c), toggle (c.lookAndFeel)
{
    addAndMakeVisible (toggle);
}

// The 90 px are 32 on the left for the dot and 58 on the right for the 46 px toggle and a gap of
// 12. The floor of 20 keeps the wrapping width positive before the row has been laid out.
int OutputView::VirtualCameraRow::getDetailHeight (int width) const
{
    return juce::jmax (16, kit::textHeight (detailText, plain (11.5f), juce::jmax (width - 90, 20)));
}

// The 36 px are the 27 above the detail text and 9 below. One line of 16 gives exactly 52; a
// detail of 30 gives 66.
int OutputView::VirtualCameraRow::getPreferredHeight (int width) { return juce::jmax (52, getDetailHeight (width) + 36); }

void OutputView::VirtualCameraRow::resized() { toggle.setBounds (getWidth() - 46, (getHeight() - 52) / 2, 46, 52); }

void OutputView::VirtualCameraRow::paint (juce::Graphics& g)
{
    const auto& pal = context->lookAndFeel.palette;
    const int w = getWidth(), h = getHeight();
    g.setColour (pal.insetBg);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 9.0f);

    // State 2 is green and 1 is amber; any other value is muted. Green also gets the ring below.
    g.setColour (state == 2 ? pal.accentGreen : state == 1 ? pal.accentAmber : pal.textMuted);
    g.fillEllipse (12.0f, (float) h / 2.0f - 5.0f, 10.0f, 10.0f);
    if (state == 2)
    {
        g.setColour (pal.accentGreen.withAlpha ((juce::uint8) 0x4C));
        g.drawEllipse (9.0f, (float) h / 2.0f - 8.0f, 16.0f, 16.0f, 2.0f);
    }

    g.setColour (pal.textPrimary);
    g.setFont (bold (13.5f));
    g.drawText ("Mirel Camera", juce::Rectangle<int> (32, 8, juce::jmax (w - 90, 0), 18), juce::Justification::centredLeft, true);

    kit::drawText (g, detailText, plain (11.5f), state == 1 ? pal.warnText : pal.textMuted,
                   juce::Rectangle<float> (32.0f, 27.0f, (float) juce::jmax (w - 90, 0), (float) getDetailHeight (w)),
                   juce::Justification::topLeft);
}

//==============================================================================
OutputView::KeyValues::KeyValues (LiveContext& c) : context (&c) { setInterceptsMouseClicks (false, false); }

int OutputView::KeyValues::valueWidth (const juce::String& value) const { return ceilWidth (bold (12.0f), value) + 8; }

// Adds 6 px of air to a wrapped label but never goes under 22, so single-line rows stay evenly
// spaced.
int OutputView::KeyValues::rowHeight (const juce::String& key, int keyWidth) const
{
    return juce::jmax (22, kit::textHeight (key, plain (12.0f), keyWidth) + 6);
}

int OutputView::KeyValues::getPreferredHeight (int width)
{
    int total = 0;
    // The value's width is taken off first and the label wraps in what is left, at least 20 px. A
    // longer value can therefore make its row taller, which is why the owner compares heights
    // after replacing the rows.
    for (const auto& [key, value] : rows)
        total += rowHeight (key, juce::jmax (width - valueWidth (value), 20));
    return total;
}

void OutputView::KeyValues::paint (juce::Graphics& g)
{
    const auto& pal = context->lookAndFeel.palette;
    const int w = getWidth();
    int y = 0;
    for (const auto& [key, value] : rows)
    {
        const int vw = valueWidth (value);
        const int kw = juce::jmax (w - vw, 20);
        const int rh = rowHeight (key, kw);
        kit::drawText (g, key, plain (12.0f), pal.textSecondary, juce::Rectangle<int> (0, y, kw, rh).toFloat(),
                       juce::Justification::centredLeft);
        g.setColour (pal.textPrimary);
        g.setFont (bold (12.0f));
        g.drawText (value, juce::Rectangle<int> (w - vw, y, vw, rh), juce::Justification::centredRight, false);
        y += rh;
    }
}

//==============================================================================
OutputView::Meter::Meter (LiveContext& c, const juce::String& labelText) : context (&c), label (labelText)
{
    setInterceptsMouseClicks (false, false);
}

// The label gets 42 % of the width, up to 110 px: 84 at a width of 200, and 110 from 262 upwards.
int OutputView::Meter::labelWidth (int width) const { return juce::jmin ((int) ((double) width * 0.42), 110); }

int OutputView::Meter::getPreferredHeight (int width)
{
    return juce::jmax (22, kit::textHeight (label, plain (12.0f), labelWidth (width)) + 6);
}

void OutputView::Meter::paint (juce::Graphics& g)
{
    const auto& pal = context->lookAndFeel.palette;
    const int w = getWidth(), h = getHeight();
    const int L = labelWidth (w);
    // The minimum of 62 lets bars in meters of equal width end at the same place while their
    // values are short.
    const int V = juce::jmax (62, ceilWidth (bold (11.5f), valueText) + 4);

    kit::drawText (g, label, plain (12.0f), pal.textSecondary, juce::Rectangle<int> (0, 0, L, h).toFloat(),
                   juce::Justification::centredLeft);

    // The 8 px are a gap of 4 on each side of the bar. At a width of 300 with a 62 px value, the
    // bar is 300 - 62 - 110 - 8 = 120 wide. With no space left, it is skipped and the texts
    // remain.
    const float T = (float) (w - V - L - 8);
    if (T > 0.0f)
    {
        const juce::Rectangle<float> track ((float) L + 4.0f, (float) h / 2.0f - 3.0f, T, 6.0f);
        g.setColour (pal.insetBg);
        g.fillRoundedRectangle (track, 3.0f);
        g.setColour (warning ? pal.accentAmber : pal.accentGreen);
        // The lower limit leaves a sliver visible at zero, 2.4 px of a 120 px bar, and the upper
        // one stops a value beyond full scale from drawing over the number.
        g.fillRoundedRectangle (track.withWidth (T * juce::jlimit (0.02f, 1.0f, fraction)), 3.0f);
    }

    g.setColour (warning ? pal.warnText : pal.textPrimary);
    g.setFont (bold (11.5f));
    g.drawText (valueText, juce::Rectangle<int> (w - V, 0, V, h), juce::Justification::centredRight, false);
}
} // namespace mrlive
