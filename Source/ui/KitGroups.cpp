/*
 * Builds the kit's grouping pieces: headings, fixed-height areas, sections and cards. Sections and
 * cards each hold a stack of rows, whose preferred height plus their own margins gives the height
 * they ask for. The parent sets the bounds, resized places the stack, and paint draws around it.
 * The margins appear in all three steps, so they have to be changed together.
 */
#include "ui/KitGroups.h"

#include "ModernLookAndFeel.h"
#include "ui/Icons.h"
#include "ui/KitDrawing.h"
#include "ui/KitText.h"

#include <cmath>

namespace mrlive::kit
{
// ---------------------------------------------------------------- Heading

Heading::Heading (ModernLookAndFeel& lookAndFeel, const juce::String& titleText, int iconNumber, bool withIcon)
    : lf (&lookAndFeel), title (titleText), icon (iconNumber), hasIcon (withIcon)
{
    // Clicks pass through to whatever lies behind the heading.
    setInterceptsMouseClicks (false, false);
}

int Heading::getTitleWidth (int width) const
{
    // The note takes its own width plus an 8 px gap, the icon 12 + 5. A 200 px heading with an
    // icon and a 40 px note leaves 200 - 17 - 48 = 135 for the title.
    const int note = trailingNote.isEmpty() ? 0 : (int) std::ceil (juce::Font (11.0f).getStringWidthFloat (trailingNote)) + 8;
    return juce::jmax (width - (hasIcon ? 17 : 0) - note, 20);
}

int Heading::getPreferredHeight (int width)
{
    // The 6 px are the 3 above and below the title in paint. 22 is the line height on which icon
    // and note are centred, so both stay at the top when the title wraps.
    return juce::jmax (textHeight (title, juce::Font (11.5f, juce::Font::bold), getTitleWidth (width)) + 6, 22);
}

void Heading::paint (juce::Graphics& g)
{
    const auto& p = lf->palette;
    float x = 0.0f;
    if (hasIcon)
    {
        StudioIcons::drawIcon (g, icon, { 0.0f, 5.0f, 12.0f, 12.0f }, p.textMuted, 1.9f);
        x = 17.0f;
    }
    drawText (g, title, juce::Font (11.5f, juce::Font::bold), p.textMuted,
              { x, 3.0f, (float) getTitleWidth (getWidth()), (float) getHeight() - 6.0f }, juce::Justification::centredLeft);

    if (trailingNote.isNotEmpty())
    {
        g.setColour (p.textMuted);
        g.setFont (juce::Font (11.0f));
        g.drawText (trailingNote, juce::Rectangle<int> (0, 0, getWidth(), 22), juce::Justification::centredRight, false);
    }
}

// ---------------------------------------------------------------- Fixed

Fixed::Fixed (int h) : height (h) {}

// JUCE calls this when the size changes, so an onLayout assigned later first runs at the next
// resize.
void Fixed::resized()
{
    if (onLayout)
        onLayout (getLocalBounds());
}

// ---------------------------------------------------------------- Section

Section::Section (ModernLookAndFeel& lookAndFeel, bool withDivider) : lf (&lookAndFeel), divider (withDivider)
{
    addAndMakeVisible (stack);
}

int Section::getPreferredHeight (int width)
{
    // The 14 px for the divider must match the stack's top in resized.
    return stack.getPreferredHeight (width) + (divider ? 14 : 0);
}

void Section::resized()
{
    const int top = divider ? 14 : 0;
    stack.setBounds (0, top, getWidth(), juce::jmax (getHeight() - top, 0));
    // setBounds skips resized when the size is unchanged; the direct call places the rows again
    // even then.
    stack.resized();
}

void Section::paint (juce::Graphics& g)
{
    if (! divider)
        return;
    g.setColour (lf->palette.sectionBorder);
    g.fillRect (0, 4, getWidth(), 1);
}

// ---------------------------------------------------------------- Card

Card::Card (ModernLookAndFeel& lookAndFeel, int iconNumber, const juce::String& titleText)
    : lf (&lookAndFeel), icon (iconNumber), title (titleText)
{
    addAndMakeVisible (stack);
}

void Card::setHeaderComponent (juce::Component* component, int width)
{
    // The old component is detached, not deleted, and only if it has not been given another parent
    // meanwhile.
    if (headerComponent != nullptr && headerComponent != component && headerComponent->getParentComponent() == this)
        removeChildComponent (headerComponent);
    headerComponent = component;
    headerComponentWidth = component != nullptr ? width : 0;
    // Nothing is laid out here: the component gets its place at the card's next resized.
    if (component != nullptr)
        addAndMakeVisible (component);
}

int Card::getTitleHeight (int width) const
{
    // The title starts at 35, so taking off 50 ends it 1 px before the header component. The
    // minimum of 26 is that component's height.
    return juce::jmax (textHeight (title, juce::Font (13.5f, juce::Font::bold), juce::jmax (width - headerWidth() - 50, 20)) + 6, 26);
}

int Card::getPreferredHeight (int width)
{
    // 36 is 22 above the stack, counted without the title, and 14 below. A 26 px title and a 100
    // px stack give 162, with the stack from 48 to 148.
    return getTitleHeight (width) + stack.getPreferredHeight (width - 28) + 36;
}

void Card::resized()
{
    const int w = getWidth();
    if (headerComponent != nullptr)
        headerComponent->setBounds (w - headerWidth() - 14, 13, headerWidth(), 26);
    const int th = getTitleHeight (w);
    stack.setBounds (14, th + 22, w - 28, stack.getPreferredHeight (w - 28));
    stack.resized();
}

void Card::paint (juce::Graphics& g)
{
    const auto& p = lf->palette;
    const int w = getWidth();
    drawCard (g, p, getLocalBounds().toFloat(), 10.0f);
    StudioIcons::drawIcon (g, icon, { 14.0f, 20.0f, 14.0f, 14.0f }, p.accentCyan, 1.9f);
    // Width and height repeat the measured ones, so a wrapped title fits above the stack.
    drawText (g, title, juce::Font (13.5f, juce::Font::bold), p.textPrimary,
              { 35.0f, 14.0f, (float) juce::jmax (w - headerWidth() - 50, 20), (float) getTitleHeight (w) },
              juce::Justification::centredLeft);
}
} // namespace mrlive::kit
