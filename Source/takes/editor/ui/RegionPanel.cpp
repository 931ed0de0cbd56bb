/*
 * Lets the user edit a private copy of one take region through four sliders, and paints everything
 * around them. The constructor fills the sliders from the copy; a slider move runs changed(),
 * which writes the sliders back into the copy and passes it to onRegionChanged. onBeforeChange
 * comes first, once for a whole drag or once for a change made without one, so the opener can keep
 * the old state. resized() computes the rectangles that paint() and the mouse handlers read, so
 * the clear button is hit-tested by hand; the sliders are the only child components.
 */
#include "takes/editor/ui/RegionPanel.h"

#include "I18n.h"
#include "takes/editor/BackingRenderState.h"
#include "ui/Icons.h"
#include "ui/TextMeasure.h"

#include <cmath>

namespace
{
juce::Font panelFont (float h, bool bold = true) { return juce::Font (h, bold ? juce::Font::bold : juce::Font::plain); }

juce::String clearText() { return TRANS ("Clear region"); }
} // namespace

RegionPanel::RegionPanel (ModernLookAndFeel& paletteOwner, const TakeEdit::Region& r, const juce::String& n)
    : host (paletteOwner), region (r), note (n)
{
    struct RowSetup
    {
        const char* label;
        int icon;
        bool isDb;
        float value;
    };
    // The order is fixed: changed() reads the rows back by index as voice, music, reverb and echo.
    // NEEDS_TRANS only marks the labels for translation; the lookup is the TRANS in the loop.
    const std::array<RowSetup, 4> setups { { { NEEDS_TRANS ("Voice"), 0, true, region.voiceDb },
                                        { NEEDS_TRANS ("Music"), 11, true, region.musicDb },
                                        { NEEDS_TRANS ("Reverb"), 15, false, region.reverbSend },
                                        { NEEDS_TRANS ("Echo"), 88, false, region.echoSend } } };
    for (size_t i = 0; i < rows.size(); ++i)
    {
        auto& row = rows[i];
        row.label = TRANS (setups[i].label);
        row.icon = setups[i].icon;
        row.isDb = setups[i].isDb;
        // A note switches off the two sends, while the gains stay usable.
        row.enabled = row.isDb || note.isEmpty();
        auto& s = row.slider;
        s.setSliderStyle (juce::Slider::LinearHorizontal);
        s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        if (row.isDb)
        {
            s.setRange (-24.0, 12.0, 0.5);
            s.setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
        }
        else
        {
            s.setRange (0.0, 100.0, 1.0);
        }
        // The range has to be set first, because the slider clamps and snaps the value to it: 3.3
        // dB shows as 3.5. The region copy keeps 3.3 until the first change. The value is set
        // silently, so opening the panel doesn't count as an edit.
        s.setValue (setups[i].value, juce::dontSendNotification);
        s.setEnabled (row.enabled);
        s.setAlpha (row.enabled ? 1.0f : 0.4f);
        s.onDragStart = [this] {
            dragging = true;
            if (onBeforeChange)
                onBeforeChange();
        };
        s.onDragEnd = [this] { dragging = false; };
        s.onValueChange = [this] { changed(); };
        addAndMakeVisible (s);
    }
    // The size comes last because it triggers resized(), which places the sliders set up above.
    setSize (420, note.isEmpty() ? 272 : 310);
}

RegionPanel::~RegionPanel() = default;

// Runs for a move of any slider and reports the whole region, not just the value that moved.
void RegionPanel::changed()
{
    // In a drag, onDragStart has already made this call. Repeating it here would give one undo
    // step per mouse move.
    if (! dragging && onBeforeChange)
        onBeforeChange();
    region.voiceDb = (float) rows[0].slider.getValue();
    region.musicDb = (float) rows[1].slider.getValue();
    // A disabled send is written as 0 whatever its slider still shows.
    region.reverbSend = rows[2].enabled ? (float) rows[2].slider.getValue() : 0.0f;
    region.echoSend = rows[3].enabled ? (float) rows[3].slider.getValue() : 0.0f;
    if (onRegionChanged)
        onRegionChanged (region);
    // The value texts are painted by the panel, not by the sliders, so moving a slider alone
    // wouldn't refresh them.
    repaint();
}

juce::String RegionPanel::formatTime (double seconds)
{
    // Rounding to whole tenths comes before the split into minutes and seconds. 59.96 s becomes
    // 600 tenths and so 01:00.0; rounding the seconds afterwards would give 00:60.0. Negative
    // times count as 0.
    const auto tenths = (juce::int64) std::llround (juce::jmax (0.0, seconds) * 10.0);
    const auto minutes = tenths / 600, rest = tenths % 600;
    return juce::String (minutes).paddedLeft ('0', 2) + ":" + juce::String (rest / 10).paddedLeft ('0', 2) + "."
           + juce::String (rest % 10);
}

juce::String RegionPanel::title() const
{
    return TRANS ("Region %1 to %2").replace ("%1", formatTime (region.start)).replace ("%2", formatTime (region.end));
}

juce::String RegionPanel::valueText (int row) const
{
    // A row outside 0 to 3 is clamped to the nearest one.
    const auto& r = rows[(size_t) juce::jlimit (0, 3, row)];
    const auto v = (float) r.slider.getValue();
    if (r.isDb)
        return formatDb (v);
    if (v < 0.5f)
        return TRANS ("Off");
    return juce::String ((int) std::lround (v)) + " %";
}

void RegionPanel::resized()
{
    const int w = juce::jmax (0, getWidth() - 28), h = juce::jmax (0, getHeight() - 12);
    int y = 6, remaining = h;
    // Cuts the next strip off the top. When the height runs out, strips get shorter and then empty
    // instead of running past the bottom inset.
    const auto take = [&] (int wanted) {
        const int got = juce::jmin (remaining, wanted);
        const juce::Rectangle<int> area (14, y, w, got);
        y += got;
        remaining -= got;
        return area;
    };
    headerArea = take (36);
    for (auto& row : rows)
    {
        row.bounds = take (44);
        const int rw = row.bounds.getWidth();
        // The label column takes 114 px and the value column up to 64 px, and the slider gets what
        // is left: a 392 px row gives 214 px. In a narrow row the slider shrinks to nothing before
        // the value column does.
        const int sliderWidth = juce::jmax (0, rw - 114 - juce::jmin (juce::jmax (0, rw - 114), 64));
        row.slider.setBounds (row.bounds.getX() + juce::jmin (rw, 114), row.bounds.getY() + (row.bounds.getHeight() - 28) / 2,
                              sliderWidth, 28);
    }
    noteArea = note.isNotEmpty() ? take (38) : juce::Rectangle<int>();
    // At the panel's own height of 272 px the inner height is 260 px. The header and rows use 36 +
    // 176, so the footer gets 48 px of the 52 it asks for.
    const auto footer = take (52);
    // The 49 px around the translated text are what paint() uses: a 14 px inset, a 14 px icon, a 7
    // px gap and 14 px at the right. Change them together.
    const int buttonWidth = juce::jmin (w, textmeasure::width (clearText(), panelFont (12.5f)) + 49);
    buttonArea = { footer.getRight() - buttonWidth, footer.getY() + (footer.getHeight() - 30) / 2, buttonWidth, 30 };
    footnoteArea = footer.withRight (juce::jmax (footer.getX(), buttonArea.getX() - 10));
}

void RegionPanel::paint (juce::Graphics& g)
{
    const auto& pal = host.palette;

    StudioIcons::drawIcon (g, 132, headerArea.withWidth (16).withSizeKeepingCentre (16, 16).toFloat(), pal.accentBlue, 1.9f);
    g.setColour (pal.textPrimary);
    g.setFont (panelFont (13.5f));
    g.drawText (title(), headerArea.withTrimmedLeft (24), juce::Justification::centredLeft, true);

    for (int i = 0; i < (int) rows.size(); ++i)
    {
        const auto& row = rows[(size_t) i];
        const float a = row.enabled ? 1.0f : 0.45f;
        StudioIcons::drawIcon (g, row.icon, row.bounds.withWidth (16).withSizeKeepingCentre (16, 16).toFloat(),
                               pal.textSecondary.withMultipliedAlpha (a), 1.9f);
        g.setColour (pal.textPrimary.withMultipliedAlpha (a));
        g.setFont (panelFont (13.0f));
        g.drawFittedText (row.label, row.bounds.withTrimmedLeft (24).withWidth (90), juce::Justification::centredLeft, 2);
        g.setColour (pal.textSecondary.withMultipliedAlpha (a));
        g.setFont (panelFont (12.5f, false));
        g.drawText (valueText (i), row.bounds.withTrimmedLeft (juce::jmax (0, row.bounds.getWidth() - 64)),
                    juce::Justification::centredRight, false);
    }

    if (note.isNotEmpty())
    {
        const auto& last = rows.back().bounds;
        juce::AttributedString text;
        text.append (note, panelFont (11.5f, false), pal.warnText);
        text.setWordWrap (juce::AttributedString::byWord);
        juce::TextLayout layout;
        // The wrap width leaves out the 24 px icon column, so it matches the area the note is
        // drawn into.
        layout.createLayout (text, (float) juce::jmax (0, last.getWidth() - 24));
        layout.draw (g, noteArea.withTrimmedLeft (24).toFloat());
    }

    {
        juce::AttributedString text;
        text.append (TRANS ("Gains fade over 20 ms at the edges. Reverb and Echo send this stretch of the voice; their tails ring on after it."),
                     panelFont (11.5f, false), pal.textMuted);
        text.setWordWrap (juce::AttributedString::byWord);
        juce::TextLayout layout;
        layout.createLayout (text, (float) footnoteArea.getWidth());
        layout.draw (g, footnoteArea.withTrimmedTop (4).toFloat());
    }

    if (! buttonArea.isEmpty())
    {
        const auto r = buttonArea.toFloat();
        g.setColour (clearHovered ? pal.controlHover : pal.comboBg);
        g.fillRoundedRectangle (r, 7.0f);
        g.setColour (clearHovered ? pal.accentRed.withAlpha ((juce::uint8) 178) : pal.comboBorder);
        g.drawRoundedRectangle (r.reduced (0.5f), 7.0f, 1.0f);
        const auto content = clearHovered ? pal.accentRed : pal.textPrimary;
        auto inner = buttonArea.withTrimmedLeft (14);
        StudioIcons::drawIcon (g, 68, inner.removeFromLeft (14).withSizeKeepingCentre (14, 14).toFloat(), content, 1.9f);
        inner.removeFromLeft (7);
        g.setColour (content);
        g.setFont (panelFont (12.5f));
        g.drawText (clearText(), inner, juce::Justification::centredLeft, false);
    }
}

void RegionPanel::mouseMove (const juce::MouseEvent& e)
{
    const bool over = buttonArea.contains (e.getPosition());
    // Moves that don't cross the button's edge end here, so they cause no repaint.
    if (over == clearHovered)
        return;
    clearHovered = over;
    setMouseCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint (buttonArea);
}

// No further mouseMove arrives once the pointer has left the panel, so the highlight has to be
// dropped here.
void RegionPanel::mouseExit (const juce::MouseEvent&)
{
    if (! clearHovered)
        return;
    clearHovered = false;
    repaint (buttonArea);
}

void RegionPanel::mouseDown (const juce::MouseEvent& e)
{
    // Acts on the press, not on the release.
    if (buttonArea.contains (e.getPosition()) && onClear)
        onClear();
}
