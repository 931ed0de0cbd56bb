/*
 * Lays out rows from top to bottom at the heights they report for a given width, and puts such a
 * stack in a scrolling panel with an optional title band. Heights flow upwards: the panel asks its
 * stack, which asks its visible rows, and then bounds flow back down. Measuring and placing must
 * therefore agree on the width and on which rows are visible. Owners set the panel's public fields
 * directly and call resized() for the new layout to take effect.
 */
#include "ui/KitLayout.h"

#include "ModernLookAndFeel.h"
#include "ui/Icons.h"
#include "ui/KitDrawing.h"
#include "ui/KitText.h"

namespace mrlive::kit
{
Row* Stack::add (std::unique_ptr<Row> row)
{
    auto* plain = row.get();
    if (plain == nullptr)
        return nullptr;
    plain->setVisible (true);
    addChildComponent (plain);
    plain->toFront (false);
    children.push_back (std::move (row));
    return plain;
}

void Stack::clear()
{
    removeAllChildren();
    children.clear();
}

// Hidden rows count for neither height nor gap: visible rows of 20, 30 and 40 with a gap of 10
// need 90 + 20 = 110, and an empty stack needs 0 rather than -10.
int Stack::getPreferredHeight (int width)
{
    int total = 0, visible = 0;
    for (auto& child : children)
        if (child->isVisible())
        {
            total += child->getPreferredHeight (width);
            ++visible;
        }
    return total + gap * juce::jmax (0, visible - 1);
}

void Stack::resized()
{
    int y = 0;
    for (auto& child : children)
    {
        if (! child->isVisible())
            continue;
        const int h = child->getPreferredHeight (getWidth());
        child->setBounds (0, y, juce::jmax (getWidth(), 0), juce::jmax (h, 0));
        y += h + gap;
    }
}

Column::Column (ModernLookAndFeel& lookAndFeel, const juce::String& titleText, int iconNumber)
    : title (titleText), lf (&lookAndFeel), icon (iconNumber)
{
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (8);
    viewport.setViewedComponent (&content, false);
    content.addAndMakeVisible (stack);
    addAndMakeVisible (viewport);
}

void Column::setTitle (const juce::String& newTitle)
{
    title = newTitle;
    repaint();
}

// The 21 covers the 14 px icon and 7 px before the text. A width of 300 with padding 12 and an 80
// px header component leaves 300 - 24 - 88 - 21 = 167.
int Column::titleWidth() const
{
    const int extra = headerComponent != nullptr ? headerWidth + 8 : 0;
    return juce::jmax (getWidth() - 2 * padding - extra - 21, 20);
}

int Column::getHeaderHeight() const
{
    if (title.isEmpty())
        return 0;
    return juce::jmax (textHeight (title, juce::Font (13.0f, juce::Font::bold), titleWidth()) + 20, 38);
}

void Column::resized()
{
    const int h = getHeaderHeight();

    if (headerComponent != nullptr)
    {
        if (headerComponent->getParentComponent() != this)
            addAndMakeVisible (headerComponent);
        headerComponent->setBounds (getWidth() - headerWidth - padding, 6, headerWidth, 26);
    }

    if (card)
        viewport.setBounds (1, h + 1, juce::jmax (getWidth() - 2, 0), juce::jmax (juce::jmax (getHeight() - h, 0) - 2, 0));
    else
        viewport.setBounds (0, h, getWidth(), juce::jmax (getHeight() - h, 0));

    // Measured first without a scroll bar; if that overflows, the rows lose 8 px to the bar and
    // are measured again, since narrower text may wrap to more lines.
    const int iw = viewport.getWidth() - 2 * padding;
    const bool scrolling = viewport.getHeight() < stack.getPreferredHeight (iw) + 2 * padding;
    const int sw = scrolling ? iw - 8 : iw;
    const int sh = stack.getPreferredHeight (sw);

    content.setSize (viewport.getWidth() - (scrolling ? 8 : 0), sh + 2 * padding);
    stack.setBounds (padding, title.isEmpty() ? padding : 6, sw, sh);
    // setBounds calls resized() only on a size change, so this places the rows anew when the
    // stack's own size stays the same.
    stack.resized();
}

void Column::paint (juce::Graphics& g)
{
    const auto& palette = lf->palette;
    if (card)
        drawCard (g, palette, getLocalBounds().toFloat(), 10.0f);

    if (title.isEmpty())
        return;

    StudioIcons::drawIcon (g, icon, { (float) padding, 12.0f, 14.0f, 14.0f }, palette.accentCyan, 1.9f);

    const int band = getHeaderHeight();
    const float w = (float) titleWidth();
    const juce::Font titleFont (13.0f, juce::Font::bold);
    if (band == 38)
        drawText (g, title, titleFont, palette.textPrimary, { (float) padding + 21.0f, 0.0f, w, 38.0f },
                  juce::Justification::centredLeft);
    else
        drawText (g, title, titleFont, palette.textPrimary, { (float) padding + 21.0f, 10.0f, w, (float) band - 20.0f },
                  juce::Justification::topLeft);

    if (subtitle.isNotEmpty() && headerComponent == nullptr)
    {
        g.setColour (palette.textMuted);
        g.setFont (juce::Font (11.0f));
        g.drawText (subtitle, juce::Rectangle<int> (0, 0, getWidth() - padding, 38), juce::Justification::centredRight, false);
    }

    g.setColour (palette.sectionBorder);
    g.fillRect (1, band - 1, getWidth() - 2, 1);
}
} // namespace mrlive::kit
