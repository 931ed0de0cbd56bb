/*
 * Draws and runs the kit's value controls: a segmented choice, an on/off switch, and two rows that
 * pair text with a slider or a switch. Column widths and title heights come from helpers that
 * measuring, layout and painting share, so text wraps in paint as it was measured. User input
 * reaches the control's state first and the owner's callback after that, so a callback reads the
 * new value. Colours are read from the look and feel's palette at paint time through a plain
 * pointer, so the look and feel must outlive the controls.
 */
#include "ui/KitControls.h"

#include "ModernLookAndFeel.h"
#include "ui/Icons.h"
#include "ui/KitDrawing.h"
#include "ui/KitText.h"

#include <cmath>

namespace mrlive::kit
{
namespace
{
// Nearest whole number, halves to even (the default rounding mode).
juce::String rounded (double v)
{
    // 2.5 gives "2" and 3.5 gives "4". The integer cast also drops the sign of a negative zero, so
    // -0.3 reads "0", not "-0".
    return juce::String ((juce::int64) std::nearbyint (v));
}

// A stroke is centred on its path, so the 1 px outline moves in by half a pixel: a box from 0 to
// 10 is stroked along 0.5 and 9.5 and stays inside. Boxes under 1 px get size 0 instead of a
// negative one.
juce::Rectangle<float> insetOutline (juce::Rectangle<float> r)
{
    return { r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f), juce::jmax (r.getHeight() - 1.0f, 0.0f) };
}
} // namespace

// Negative numbers bring their own minus sign, so the signed formats add only the plus.
juce::String formatSliderValue (double v, int format)
{
    switch (format)
    {
        case 0: return rounded (v) + " px";
        case 1: return (v > 0.0 ? "+" : "") + rounded (v) + " px";
        // The value is a fraction: 0.125 becomes 12.5 and shows "12 %".
        case 2: return rounded (v * 100.0) + " %";
        case 3: return juce::String (v, 2) + "x";
        // The plus starts above 0.004, so 0.003 shows "0" while 0.12 shows "+12".
        case 4: return (v > 0.004 ? "+" : "") + rounded (v * 100.0);
        case 5: return juce::String (v, 2);
        case 6: return (v > 0.0 ? "+" : "") + rounded (v) + " ms";
        default: return juce::String (v);
    }
}

// ---------------------------------------------------------------- Seg

Seg::Seg (ModernLookAndFeel& lookAndFeel) : lf (&lookAndFeel) {}

void Seg::setOptions (std::vector<Item> newItems)
{
    items = std::move (newItems);
    // The old index could highlight an unrelated segment of the new list. The selected index is
    // kept; if it lies outside the new list, no segment is drawn as selected.
    hovered = -1;
    repaint();
}

juce::Font Seg::font() const
{
    return juce::Font (compact ? 11.5f : 12.5f, juce::Font::bold);
}

// Label rounded up, plus padding, plus 19 for an icon: a compact segment with a 30.2 px label and
// an icon needs 31 + 18 + 19 = 68.
int Seg::naturalWidth (const Item& item) const
{
    return (int) std::ceil (font().getStringWidthFloat (item.label)) + (compact ? 18 : 24) + (item.hasIcon ? 19 : 0);
}

int Seg::getPreferredWidth() const
{
    int w = 6;
    for (auto& item : items)
        w += naturalWidth (item) + 2;
    return w;
}

std::vector<juce::Rectangle<int>> Seg::layoutSegments() const
{
    std::vector<juce::Rectangle<int>> boxes;
    if (items.empty())
        return boxes;

    const int n = (int) items.size();
    double sum = 0.0;
    for (auto& item : items)
        sum += naturalWidth (item);
    // Natural widths are scaled to fill what remains after 3 px at each end and 2 px between
    // segments, together 2n + 4. With 40 and 59 in a 206 px control, 198 px remain and k is 2:
    // boxes of 80 at 3 and 118 at 85, ending at 203.
    const double k = sum > 0.0 ? (double) (getWidth() - 2 * n - 4) / sum : 1.0;

    double x = 3.0;
    for (auto& item : items)
    {
        const double w = naturalWidth (item) * k;
        // Only the box is rounded; x stays fractional, so rounding errors do not add up along the
        // row.
        boxes.emplace_back ((int) std::lround (x), 3, (int) std::lround (w), (int) std::lround (getHeight() - 6.0));
        x += w + 2.0;
    }
    return boxes;
}

void Seg::paint (juce::Graphics& g)
{
    const auto& p = lf->palette;
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (p.insetBg);
    g.fillRoundedRectangle (bounds, 8.0f);
    g.setColour (p.insetBorder);
    g.drawRoundedRectangle (insetOutline (bounds), 8.0f, 1.0f);

    const auto boxes = layoutSegments();
    const auto f = font();
    g.setFont (f);
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        const auto& item = items[i];
        const auto b = boxes[i].toFloat();
        const float e = item.enabled ? 1.0f : 0.45f;
        const bool isSelected = (int) i == selected;
        const bool isHovered = (int) i == hovered && item.enabled;

        // Selection wins over hover. A disabled segment can still be the selected one and keeps
        // its raised box, with dimmed text and icon.
        if (isSelected)
        {
            g.setColour (p.raisedTop);
            g.fillRoundedRectangle (b, 6.0f);
            g.setColour (p.cardBorder);
            g.drawRoundedRectangle (insetOutline (b), 6.0f, 1.0f);
        }
        else if (isHovered)
        {
            g.setColour (p.controlHover);
            g.fillRoundedRectangle (b, 6.0f);
        }

        // Icon and label are centred as one block, measured as in naturalWidth.
        const float labelW = std::ceil (f.getStringWidthFloat (item.label));
        const float cw = labelW + (item.hasIcon ? 19.0f : 0.0f);
        float left = b.getX() + b.getWidth() / 2.0f - cw / 2.0f;

        if (item.hasIcon)
        {
            auto path = StudioIcons::getIcon (item.icon);
            // Brings a 24-unit icon down to 13 px and centres it vertically. The path is scaled
            // before stroking, so the line stays 1.9 px wide; the 19 px step is the icon plus a 6
            // px gap.
            path.applyTransform (juce::AffineTransform::scale (13.0f / 24.0f)
                                     .translated (left, b.getY() + b.getHeight() / 2.0f - 6.5f));
            g.setColour (scaledAlpha (isSelected ? p.accentCyan : p.textSecondary, e));
            g.strokePath (path, juce::PathStrokeType (1.9f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            left += 19.0f;
        }

        g.setColour (scaledAlpha (isSelected || isHovered ? p.textPrimary : p.textSecondary, e));
        g.drawText (item.label, juce::Rectangle<float> (left, b.getY(), labelW + 2.0f, b.getHeight()),
                    juce::Justification::centredLeft, false);
    }
}

// Gives -1 in the border and in the gaps between segments as well as outside.
int Seg::segmentAt (juce::Point<int> point) const
{
    const auto boxes = layoutSegments();
    for (size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i].contains (point))
            return (int) i;
    return -1;
}

void Seg::setHovered (int index)
{
    if (index == hovered)
        return;
    hovered = index;
    // The -1 test must come first, since the index is used to look up the item. A disabled segment
    // is recorded as hovered but gets the normal cursor.
    const bool hand = index >= 0 && items[(size_t) index].enabled;
    setMouseCursor (hand ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void Seg::mouseMove (const juce::MouseEvent& e)
{
    setHovered (segmentAt (e.getPosition()));
}

void Seg::mouseExit (const juce::MouseEvent&)
{
    setHovered (-1);
}

void Seg::mouseUp (const juce::MouseEvent& e)
{
    const auto point = e.getPosition();
    // JUCE sends the release to the component where the press began, even when the mouse has left
    // it; such a release chooses nothing.
    if (point.x < 0 || point.y < 0 || point.x >= getWidth() || point.y >= getHeight())
        return;
    const int index = segmentAt (point);
    if (index < 0 || ! items[(size_t) index].enabled)
        return;

    // The new index is stored before the callback so that the owner sees it. Clicking the segment
    // already selected calls nothing.
    const int previous = selected;
    selected = index;
    repaint();
    if (index != previous && onChange)
        onChange (index);
}

// ---------------------------------------------------------------- Switch

Switch::Switch (ModernLookAndFeel& lookAndFeel) : lf (&lookAndFeel)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void Switch::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto& p = lf->palette;
    const float a = disabledFactor (*this);
    const bool on = getToggleState();
    // A 34 by 20 track centred in whatever size the owner gives.
    const juce::Rectangle<float> track ((float) getWidth() / 2.0f - 17.0f, (float) getHeight() / 2.0f - 10.0f, 34.0f, 20.0f);

    g.setColour (scaledAlpha (on ? p.accentBlue : p.knobTrack, a));
    g.fillRoundedRectangle (track, 10.0f);

    if (highlighted && isEnabled())
    {
        g.setColour (p.accentCyan.withAlpha ((juce::uint8) 89));
        g.drawRoundedRectangle ({ track.getX() - 1.0f, track.getY() - 1.0f, 36.0f, 22.0f }, 11.0f, 1.0f);
    }

    // The knob has a radius of 8, so centres at 10 and 24 leave 2 px to the track's ends: 10 - 8 =
    // 2 and 34 - (24 + 8) = 2.
    const float cx = track.getX() + (on ? 24.0f : 10.0f), cy = track.getY() + 10.0f;
    g.setColour (scaledAlpha (juce::Colours::white, a));
    g.fillEllipse (cx - 8.0f, cy - 8.0f, 16.0f, 16.0f);
}

// ---------------------------------------------------------------- SliderRow

SliderRow::SliderRow (ModernLookAndFeel& lookAndFeel, const juce::String& labelText, double minimum, double maximum,
                      double step, int valueFormat, int wantedLabelWidth)
    : slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox),
      lf (&lookAndFeel), label (labelText), format (valueFormat), labelWidth (wantedLabelWidth)
{
    slider.setRange (minimum, maximum, step);
    // Turning the wheel over the slider must not change its value.
    slider.setScrollWheelEnabled (false);
    slider.onValueChange = [this]
    {
        // The value text is painted by the row, not by the slider, so the row has to repaint too.
        repaint();
        if (onChange)
            onChange (slider.getValue());
    };
    slider.onDragEnd = [this]
    {
        if (onDragEnd)
            onDragEnd();
    };
    addAndMakeVisible (slider);
}

void SliderRow::setValue (double value)
{
    // An update from code during a drag would pull the thumb away from the user's mouse.
    if (slider.isMouseButtonDown())
        return;
    slider.setValue (value, juce::dontSendNotification);
    // The silent change above does not run onValueChange, so the text is refreshed here.
    repaint();
}

int SliderRow::getLabelColumnWidth (int width) const
{
    // The label gets its wanted width up to a third of the row: 120 wanted in a 300 px row gives
    // 100. Rows under 168 px use a fixed 56.
    const int third = width / 3;
    return third > 55 ? juce::jmin (labelWidth, third) : 56;
}

int SliderRow::getPreferredHeight (int width)
{
    const int lw = getLabelColumnWidth (width);
    // The 6 px gap to the slider must match paint, or the label could wrap into more lines than
    // were measured. 26 is the slider's height.
    return juce::jmax (textHeight (label, juce::Font (12.0f), lw - 6) + 8, 26);
}

void SliderRow::resized()
{
    const int w = getWidth();
    const int lw = getLabelColumnWidth (w);
    // The last 46 px belong to the value text, and 102 is 56 + 46. With a 90 px label column in a
    // 300 px row the slider runs from 90 to 254.
    const int sw = w / 3 > 55 ? juce::jmax (w - lw - 46, 20) : juce::jmax (w - 102, 20);
    slider.setBounds (lw, (getHeight() - 26) / 2, sw, 26);
}

void SliderRow::paint (juce::Graphics& g)
{
    const auto& p = lf->palette;
    const float a = disabledFactor (*this);
    const int w = getWidth(), h = getHeight();
    const int lw = getLabelColumnWidth (w);

    drawText (g, label, juce::Font (12.0f), scaledAlpha (p.textSecondary, a), { 0.0f, 0.0f, (float) (lw - 6), (float) h },
              juce::Justification::centredLeft);

    g.setColour (scaledAlpha (p.textPrimary, a));
    g.setFont (juce::Font (11.5f, juce::Font::bold));
    g.drawText (getValueText(), juce::Rectangle<int> (w - 46, 0, 46, h), juce::Justification::centredRight, false);
}

// ---------------------------------------------------------------- ToggleRow

ToggleRow::ToggleRow (ModernLookAndFeel& lookAndFeel, const juce::String& titleText, const juce::String& detailText)
    : toggle (lookAndFeel), lf (&lookAndFeel), title (titleText), detail (detailText)
{
    // JUCE flips the toggle state before onClick, so the new state is passed on.
    toggle.onClick = [this]
    {
        if (onChange)
            onChange (toggle.getToggleState());
    };
    addAndMakeVisible (toggle);
}

int ToggleRow::getTitleHeight (int width) const
{
    // 46 is the switch's 40 px plus a 6 px gap.
    const int t = textHeight (title, juce::Font (12.5f, juce::Font::bold), juce::jmax (width - 46, 10));
    return t < 18 ? 17 : t;
}

int ToggleRow::getPreferredHeight (int width)
{
    const int t = getTitleHeight (width);
    if (detail.isEmpty())
        return juce::jmax (t + 10, 28);

    juce::TextLayout layout;
    // The colour has no effect on the height; font size and width must match those in paint. The
    // huge height limit lets the text wrap freely.
    layout.createLayout (parseBoldMarkup (detail, juce::Colours::black, 11.0f), (float) juce::jmax (width - 48, 10), 10000000.0f);
    // The 8 px are 4 above the detail and 4 below: a 17 px title and a detail of 26.4 px give 17 +
    // 27 + 8 = 52.
    return t + (int) std::ceil (layout.getHeight()) + 8;
}

// With a detail the switch stays beside the title at the top; without one it is centred in the
// row.
void ToggleRow::resized()
{
    const int w = getWidth();
    if (detail.isNotEmpty())
        toggle.setBounds (w - 40, 4, 40, 24);
    else
        toggle.setBounds (w - 40, (getHeight() - 28) / 2, 40, 28);
}

void ToggleRow::paint (juce::Graphics& g)
{
    const auto& p = lf->palette;
    const float a = disabledFactor (*this);
    const int w = getWidth(), h = getHeight();
    const juce::Font titleFont (12.5f, juce::Font::bold);

    if (detail.isEmpty())
    {
        drawText (g, title, titleFont, scaledAlpha (p.textPrimary, a), { 0.0f, 0.0f, (float) (w - 46), (float) h },
                  juce::Justification::centredLeft);
        return;
    }

    const int t = getTitleHeight (w);
    drawText (g, title, titleFont, scaledAlpha (p.textPrimary, a), { 0.0f, 3.0f, (float) (w - 46), (float) t },
              juce::Justification::centredLeft);

    // Measuring uses at least 10 px, but painting skips the detail when no width is left.
    const float dw = (float) (w - 48);
    if (dw <= 0.0f)
        return;
    juce::TextLayout layout;
    layout.createLayout (parseBoldMarkup (detail, scaledAlpha (p.textMuted, a), 11.0f), dw, 10000000.0f);
    layout.draw (g, { 0.0f, (float) (t + 4), dw, (float) juce::jmax (h - t - 4, 0) });
}
} // namespace mrlive::kit
