/*
 * Places, draws and closes a popover card whose size and content come from virtual methods. showAt
 * stores the anchor, joins the parent and registers a desktop-wide mouse listener; updatePosition
 * turns the anchor into bounds and an arrow position, which paint then uses. Escape and a press
 * outside both end in dismiss, which undoes what showAt set up.
 */
#include "ui/HeaderPopover.h"

#include <cmath>

HeaderPopover::HeaderPopover (ModernLookAndFeel& o) : owner (o)
{
    outsideClick = std::make_unique<OutsideClick> (*this);
    setWantsKeyboardFocus (true);
    setAlwaysOnTop (true);
}

HeaderPopover::~HeaderPopover()
{
    // The desktop keeps a plain pointer to the listener, so it must be taken off the list before
    // it is freed.
    juce::Desktop::getInstance().removeGlobalMouseListener (outsideClick.get());
    outsideClick.reset();
}

juce::Colour HeaderPopover::getOutlineColour() { return owner.palette.popupBorder; }

// May be called again while the card is open, for example with another anchor: the parent is
// joined only if it differs, and the listener is removed before it is added, so it is registered
// once. popoverShown comes last, when bounds and focus are set.
void HeaderPopover::showAt (juce::Component& parent, juce::Rectangle<int> anchorBounds, bool right)
{
    anchor = anchorBounds;
    alignRight = right;
    if (getParentComponent() != &parent)
        parent.addAndMakeVisible (this);
    auto& desktop = juce::Desktop::getInstance();
    desktop.removeGlobalMouseListener (outsideClick.get());
    desktop.addGlobalMouseListener (outsideClick.get());
    updatePosition();
    setVisible (true);
    toFront (true);
    grabKeyboardFocus();
    popoverShown();
}

void HeaderPopover::updatePosition()
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    // The card starts 4 below the anchor and leaves 15 free at the parent's bottom edge; taller
    // content is cut to that height.
    const int w = getPopoverWidth();
    const int top = anchor.getBottom() + 4;
    const int available = parent->getHeight() - top - 15;
    const int h = juce::jmin (available, getContentHeight (available));

    // Example, right-aligned: anchor x 600, width 40, card width 300, parent width 800. The wanted
    // left edge is 640 + 10 - 300 = 350, inside the limits 8 and 492, so the arrow sits at 620 -
    // 350 = 270 within the card.
    const int wanted = alignRight ? anchor.getRight() + 10 - w : anchor.getX() - 14;
    const int cardLeft = wanted < 8 ? 8 : juce::jmin (wanted, juce::jmax (8, parent->getWidth() - w - 8));

    arrowX = anchor.getX() + anchor.getWidth() / 2 - cardLeft;
    // Keeps the arrow off the rounded corners: 16 to 284 for a card 300 wide.
    arrowX = arrowX <= 15 ? 16 : juce::jmin (arrowX, w - 16);

    setBounds (cardLeft - sideMargin, top, w + 2 * sideMargin, h + topMargin + bottomMargin);
}

void HeaderPopover::dismiss()
{
    juce::Desktop::getInstance().removeGlobalMouseListener (outsideClick.get());
    // Read before hiding, so that onDismiss runs only when an open card closes and a second
    // dismiss stays silent.
    const bool wasVisible = isVisible() && getParentComponent() != nullptr;
    setVisible (false);
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    if (wasVisible && onDismiss)
        onDismiss();
}

bool HeaderPopover::hitTest (int x, int y)
{
    // Leaves the side margins, which hold only shadow, to whatever lies behind the card.
    return x >= sideMargin && x < getWidth() - sideMargin && y >= 0 && y < getHeight() - topMargin;
}

bool HeaderPopover::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown()
        && ! mods.isAltDown())
    {
        dismiss();
        return true;
    }
    return false;
}

void HeaderPopover::paint (juce::Graphics& g)
{
    const auto& p = owner.palette;
    const float w = (float) getWidth(), h = (float) getHeight();
    // arrowX counts from the card's left edge, while painting counts from the component's, which
    // lies sideMargin further left.
    const float ax = (float) (arrowX + sideMargin);

    juce::Path outline;
    outline.addRoundedRectangle (14.0f, 7.0f, w - 28.0f, h - 21.0f, 12.0f);
    outline.addTriangle (ax - 7.0f, 7.5f, ax + 7.0f, 7.5f, ax, 0.0f);

    juce::DropShadow (juce::Colours::black.withAlpha (0.45f), 18, { 0, 8 }).drawForPath (g, outline);
    g.setColour (p.popupBg);
    g.fillPath (outline);

    const auto edge = getOutlineColour();
    g.setColour (edge);
    g.drawRoundedRectangle (14.5f, 7.5f, juce::jmax (0.0f, w - 29.0f), juce::jmax (0.0f, h - 22.0f), 12.0f, 1.0f);
    // Paints over the piece of the card's top edge under the arrow, so that card and arrow share
    // one outline.
    g.setColour (p.popupBg);
    g.drawLine (ax - 6.0f, 7.5f, ax + 6.0f, 7.5f, 2.0f);
    g.setColour (edge);
    g.drawLine (ax - 7.0f, 7.5f, ax, 0.5f, 1.0f);
    g.drawLine (ax, 0.5f, ax + 7.0f, 7.5f, 1.0f);

    paintContent (g, { sideMargin, topMargin, getWidth() - 2 * sideMargin, getHeight() - topMargin - bottomMargin });
}

void HeaderPopover::OutsideClick::mouseDown (const juce::MouseEvent& e)
{
    auto* parent = popover.getParentComponent();
    if (! popover.isVisible() || parent == nullptr)
        return;

    const auto screen = e.eventComponent != nullptr ? e.eventComponent->localPointToGlobal (e.getPosition())
                                                     : e.getScreenPosition();

    if (popover.getScreenBounds().contains (screen))
    {
        const auto local = popover.getLocalPoint (nullptr, screen);
        // A press in the shadow margin lies within the bounds but still counts as outside.
        if (popover.hitTest (local.x, local.y))
            return;
    }
    const auto anchorOnScreen = parent->localAreaToGlobal (popover.anchor);
    // Presses on the anchor are left to the button there; closing here as well would interfere
    // with its own click.
    if (anchorOnScreen.contains (screen))
        return;

    // dismiss unregisters this listener and runs onDismiss, so it waits until the mouse event is
    // over. The weak reference covers a popover deleted in between.
    juce::WeakReference<HeaderPopover> weak (&popover);
    juce::MessageManager::callAsync ([weak] {
        if (auto* p = weak.get())
            p->dismiss();
    });
}

float perceivedBrightness (juce::Colour c)
{
    // The weights add up to 1, so black gives 0 and white gives 1.
    const float r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

juce::Colour popoverAccent (const ThemePalette& p)
{
    return perceivedBrightness (p.popupBg) < 0.5f ? p.amber : p.cautionDeep;
}

juce::Colour popoverAccentText (const ThemePalette& p)
{
    return perceivedBrightness (p.popupBg) < 0.5f ? p.amber.brighter (0.1f) : p.cautionDeep.darker (0.5f);
}

namespace headerpopover
{
int countWrappedLines (const juce::String& text, const juce::Font& font, int width, int maxLines)
{
    if (text.isEmpty())
        return 0;
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText (font, text, 0.0f, 0.0f, (float) juce::jmax (width, 10), juce::Justification::left);
    int lines = 0;
    float lastBaseline = 0.0f;
    // A glyph starts a new line when its baseline is more than half the font height lower. At
    // height 12, baselines 10, 10 and 24 make two lines.
    const float step = font.getHeight() * 0.5f;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        const float baseline = glyphs.getGlyph (i).getBaselineY();
        if (lines == 0 || baseline > lastBaseline + step)
        {
            ++lines;
            lastBaseline = baseline;
        }
    }
    // Text that is not empty but yields no glyphs still takes one line.
    return lines == 0 ? 1 : juce::jmin (lines, maxLines);
}
} // namespace headerpopover
