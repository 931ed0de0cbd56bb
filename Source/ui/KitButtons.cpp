/*
 * Implements three controls that take their palette colours from the look-and-feel on each paint:
 * a button with icon and label, a block of wrapped text with bold markup, and a wrapping row of
 * clickable chips. Measuring and painting share the same helpers, so the sizes reported to a
 * parent match what is drawn. When the text or the chips change, the control calls its parent's
 * resized, because its preferred height may have changed while the parent's own size has not.
 */
#include "ui/KitButtons.h"

#include "ModernLookAndFeel.h"
#include "ui/Icons.h"
#include "ui/KitDrawing.h"
#include "ui/KitText.h"

#include <cmath>

namespace mrlive::kit
{
namespace
{
const juce::Font& labelFont()
{
    static const juce::Font font (11.5f, juce::Font::bold);
    return font;
}

int labelWidth (const juce::String& text)
{
    // Rounded up, so that a box of this width never cuts the last fraction of a pixel.
    return (int) std::ceil (labelFont().getStringWidthFloat (text));
}

juce::Colour brighter (juce::Colour c)
{
    // Divides each channel's distance to white by 1.1: 145 is 110 away, which becomes 100, giving
    // 155. A channel at 255 stays there, and alpha is kept.
    auto up = [] (juce::uint8 v) { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - (float) v) / 1.1f); };
    return juce::Colour (up (c.getRed()), up (c.getGreen()), up (c.getBlue()), c.getAlpha());
}

juce::Colour darker (juce::Colour c)
{
    // Divides the channel itself by 1.1, so 110 becomes 100; alpha is kept here too.
    auto down = [] (juce::uint8 v) { return (juce::uint8) juce::roundToInt ((float) v / 1.1f); };
    return juce::Colour (down (c.getRed()), down (c.getGreen()), down (c.getBlue()), c.getAlpha());
}

juce::Rectangle<float> insetOutline (float x, float y, float w, float h)
{
    // A one-pixel stroke is centred on its path, so moving the path in by half a pixel fills whole
    // pixels inside the box. A box 100 x 28 gives a path 99 x 27 starting at 0.5, 0.5.
    return { x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f) };
}

juce::TextLayout layoutMarkup (const juce::String& text, float fontHeight, juce::Colour colour, float width)
{
    juce::TextLayout layout;
    // The huge height leaves the width as the only limit, so lines are never dropped for lack of
    // height.
    layout.createLayout (parseBoldMarkup (text, colour, fontHeight), width, 10000000.0f);
    return layout;
}
} // namespace

// ---------------------------------------------------------------- Btn

Btn::Btn (ModernLookAndFeel& lookAndFeel, int iconNumber, const juce::String& label, int variantNumber)
    : juce::Button (label), lf (&lookAndFeel), icon (iconNumber), variant (variantNumber)
{
    setButtonText (label);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

int Btn::getIdealWidth() const
{
    const auto label = getButtonText();
    // The 39 are 19 for the icon and its gap plus 10 of padding on each side. A label 61 wide
    // gives a button of 100. Without a label the button is 28 wide, enough for the 14-pixel icon
    // with 7 on each side.
    return label.isEmpty() ? 28 : labelWidth (label) + 39;
}

void Btn::setIcon (int number)
{
    if (number == icon)
        return;
    icon = number;
    repaint();
}

void Btn::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& p = lf->palette;
    const bool enabled = isEnabled();
    const float a = disabledFactor (*this);
    const auto box = insetOutline (0.0f, 0.0f, (float) getWidth(), (float) getHeight());

    // Colours are built up in order: variant, toggle state, hover, press. Each step works on the
    // result of the one before, so the order matters. A colour left unset is transparent; a
    // transparent border is not drawn.
    juce::Colour fill, border, ink;
    if (variant == 0)
    {
        fill = p.raisedTop;
        border = p.comboBorder;
        ink = p.textPrimary;
    }
    else if (variant == 1)
    {
        fill = p.accentBlue;
        ink = p.onAccent;
    }
    else
    {
        ink = p.textPrimary;
    }

    // The toggled look replaces the variant's colours completely, with the accent at about 18 %
    // for the fill and 60 % for the border.
    if (getToggleState())
    {
        fill = p.accentBlue.withAlpha ((juce::uint8) 46);
        border = p.accentBlue.withAlpha ((juce::uint8) 153);
        ink = p.accentText;
    }

    if (highlighted && enabled)
    {
        if (variant == 1)
            fill = brighter (fill);
        else if (fill.isTransparent())
            fill = p.controlHover;
        else
            fill = fill.interpolatedWith (p.controlHover, 0.6f);
    }
    if (down && enabled)
        fill = darker (fill);

    g.setColour (scaledAlpha (fill, a));
    g.fillRoundedRectangle (box, 7.0f);
    if (! border.isTransparent())
    {
        g.setColour (scaledAlpha (border, a));
        g.drawRoundedRectangle (box, 7.0f, 1.0f);
    }

    const auto label = getButtonText();
    const float w = (float) getWidth(), h = (float) getHeight();
    // Icon and label are centred as one block. For the 100-wide button with a label of 61, cw is
    // 80 and left is 10, the same padding getIdealWidth allows for.
    const float cw = label.isEmpty() ? 14.0f : (float) labelWidth (label) + 19.0f;
    const float left = w / 2.0f - cw / 2.0f;
    const auto colour = scaledAlpha (ink, a);

    if (label.isEmpty())
    {
        StudioIcons::drawIcon (g, icon, { left, h / 2.0f - 7.0f, 14.0f, 14.0f }, colour, 1.9f);
        return;
    }

    StudioIcons::drawIcon (g, icon, { left, h / 2.0f - 6.5f, 13.0f, 13.0f }, colour, 1.9f);
    g.setColour (colour);
    g.setFont (labelFont());
    g.drawText (label, juce::Rectangle<float> (left + 19.0f, 0.5f, w - 1.0f, h - 1.0f), juce::Justification::centredLeft, false);
}

// ---------------------------------------------------------------- Note

Note::Note (ModernLookAndFeel& lookAndFeel, const juce::String& t, float height)
    : lf (&lookAndFeel), text (t), fontHeight (height)
{
    // Clicks on the note go to whatever lies behind it.
    setInterceptsMouseClicks (false, false);
}

void Note::setText (const juce::String& newText)
{
    // Setting the same text again costs no repaint and no new parent layout, so a parent may do it
    // from its own resized without looping.
    if (newText == text)
        return;
    text = newText;
    repaint();
    if (auto* parent = getParentComponent())
        parent->resized();
}

void Note::setTextColour (juce::Colour colour)
{
    textColour = colour;
    repaint();
}

void Note::setTint (bool on, juce::Colour tintColour)
{
    tinted = on;
    tint = tintColour;
    repaint();
}

int Note::getPreferredHeight (int width)
{
    if (text.isEmpty())
        return 0;
    // Must wrap at the same width as paint, or the height would not fit the text. A tinted note
    // 200 wide wraps at 180, and text 28 high then needs 44. The colour passed for measuring has
    // no effect on the height.
    const float w = (float) juce::jmax (tinted ? width - 20 : width, 10);
    const int h = (int) std::ceil (layoutMarkup (text, fontHeight, juce::Colours::black, w).getHeight());
    return h + (tinted ? 16 : 2);
}

void Note::paint (juce::Graphics& g)
{
    const auto& p = lf->palette;
    const float w = (float) getWidth(), h = (float) getHeight();
    juce::Rectangle<float> area (0.0f, 0.0f, w, h);

    if (tinted)
    {
        // A fully transparent tint stands for the palette's accent colour.
        const auto t = tint.getAlpha() == 0 ? p.accentBlue : tint;
        g.setColour (t.withAlpha ((juce::uint8) 26));
        g.fillRoundedRectangle (area, 8.0f);
        g.setColour (t.withAlpha ((juce::uint8) 89));
        g.drawRoundedRectangle (insetOutline (0.0f, 0.0f, w, h), 8.0f, 1.0f);
        area = { 10.0f, 8.0f, juce::jmax (w - 20.0f, 0.0f), juce::jmax (h - 16.0f, 0.0f) };
    }

    if (text.isEmpty() || area.getWidth() <= 0.0f)
        return;

    // A fully transparent textColour means none was chosen; the palette then decides, with
    // stronger text on a tinted background.
    const auto colour = textColour.getAlpha() != 0 ? textColour : (tinted ? p.textPrimary : p.textMuted);
    const auto layout = layoutMarkup (text, fontHeight, colour, area.getWidth());
    layout.draw (g, area);
}

// ---------------------------------------------------------------- Chips

Chips::Chips (ModernLookAndFeel& lookAndFeel) : lf (&lookAndFeel) {}

void Chips::setItems (std::vector<juce::String> newLabels)
{
    labels = std::move (newLabels);
    // The old hover index could point at another chip or past the end. The selected index is left
    // alone and marks whichever label now has that position.
    hovered = -1;
    repaint();
    if (auto* parent = getParentComponent())
        parent->resized();
}

// The one source of chip positions for height, painting and hit testing, worked out anew from the
// current width on each call.
std::vector<juce::Rectangle<int>> Chips::layoutChips (int width) const
{
    std::vector<juce::Rectangle<int>> boxes;
    boxes.reserve (labels.size());
    int x = 0, y = 0;
    for (auto& label : labels)
    {
        const int c = labelWidth (label) + 22;
        // The x > 0 test keeps a chip wider than the row from leaving an empty row before it; its
        // box is cut to the width instead. Example: width 200 and labels 60, 70 and 50 wide give
        // chips of 82, 92 and 72. The first two start at 0 and 88, the third would end at 258 and
        // goes to the next row at y 30.
        if (x > 0 && x + c > width)
        {
            y += 30;
            x = 0;
        }
        boxes.emplace_back (x, y, juce::jmin (width, c), 26);
        x += c + 6;
    }
    return boxes;
}

int Chips::getPreferredHeight (int width)
{
    const auto boxes = layoutChips (width);
    // Rows only move downwards, so the last chip has the lowest bottom edge; two rows give 30 + 26
    // = 56.
    return boxes.empty() ? 0 : boxes.back().getBottom();
}

void Chips::paint (juce::Graphics& g)
{
    const auto& p = lf->palette;
    const auto boxes = layoutChips (getWidth());
    g.setFont (labelFont());
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        const auto b = boxes[i].toFloat();
        const bool isSelected = (int) i == selected;
        const auto shape = insetOutline (b.getX(), b.getY(), b.getWidth(), b.getHeight());
        // Half the outline's height makes the ends full semicircles: 12.5 for a chip 26 high.
        const float radius = (b.getHeight() - 1.0f) / 2.0f;

        // Selection wins over hover, so a selected chip looks the same under the mouse.
        g.setColour (isSelected ? p.accentBlue.withAlpha ((juce::uint8) 46) : ((int) i == hovered ? p.controlHover : p.insetBg));
        g.fillRoundedRectangle (shape, radius);
        g.setColour (isSelected ? p.accentBlue.withAlpha ((juce::uint8) 153) : p.insetBorder);
        g.drawRoundedRectangle (shape, radius, 1.0f);

        g.setColour (isSelected ? p.accentText : p.textSecondary);
        g.drawText (labels[i], juce::Rectangle<float> (b.getX() + 11.5f, b.getY() + 0.5f, juce::jmax (b.getWidth() - 12.0f, 0.0f),
                                                       b.getHeight() - 1.0f),
                    juce::Justification::centredLeft, false);
    }
}

int Chips::chipAt (juce::Point<int> point) const
{
    const auto boxes = layoutChips (getWidth());
    for (size_t i = 0; i < boxes.size(); ++i)
        if (boxes[i].contains (point))
            return (int) i;
    // Also the answer for the gaps between chips and between rows.
    return -1;
}

void Chips::setHovered (int index)
{
    // Mouse moves arrive constantly; only a change of chip sets the cursor and repaints.
    if (index == hovered)
        return;
    hovered = index;
    setMouseCursor (index >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void Chips::mouseMove (const juce::MouseEvent& e)
{
    setHovered (chipAt (e.getPosition()));
}

void Chips::mouseExit (const juce::MouseEvent&)
{
    setHovered (-1);
}

void Chips::mouseUp (const juce::MouseEvent& e)
{
    // The chip under the release counts, wherever the press began. The selection is not changed
    // here, only reported through onClick.
    const int index = chipAt (e.getPosition());
    if (index >= 0 && onClick)
        onClick (index);
}
} // namespace mrlive::kit
