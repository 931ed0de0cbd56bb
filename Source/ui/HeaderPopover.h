#pragma once

#include "ModernLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

// The card that drops down under a header button: a rounded card with a soft shadow and an arrow
// pointing up at the button. A child of the window that shows it; closes on a click outside it
// or on Escape. Subclasses give its width, its height and its content.
class HeaderPopover : public juce::Component
{
public:
    explicit HeaderPopover (ModernLookAndFeel& owner);
    ~HeaderPopover() override;

    virtual int getPopoverWidth() = 0;
    virtual int getContentHeight (int availableHeight) = 0;
    virtual void paintContent (juce::Graphics& g, juce::Rectangle<int> cardArea) = 0;
    virtual juce::Colour getOutlineColour();
    virtual void popoverShown() {}

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;

    // anchor: the button's bounds in the parent's coordinates.
    void showAt (juce::Component& parent, juce::Rectangle<int> anchor, bool alignRight);
    void updatePosition();
    void dismiss();

    int getArrowX() const { return arrowX; }
    juce::Rectangle<int> getAnchor() const { return anchor; }

    std::function<void()> onDismiss;

    static constexpr int sideMargin = 14, topMargin = 7, bottomMargin = 14;

protected:
    ModernLookAndFeel& owner;

private:
    class OutsideClick : public juce::MouseListener
    {
    public:
        explicit OutsideClick (HeaderPopover& p) : popover (p) {}
        void mouseDown (const juce::MouseEvent& e) override;

    private:
        HeaderPopover& popover;
    };

    std::unique_ptr<OutsideClick> outsideClick;
    juce::Rectangle<int> anchor;
    bool alignRight = false;
    int arrowX = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (HeaderPopover)
    JUCE_DECLARE_NON_COPYABLE (HeaderPopover)
};

// Shared drawing functions of popover contents.
float perceivedBrightness (juce::Colour colour);
juce::Colour popoverAccent (const ThemePalette& palette);
juce::Colour popoverAccentText (const ThemePalette& palette);

namespace headerpopover
{
// Lines of the text laid out left-aligned in the font at max (width, 10): 0 for an empty text,
// otherwise 1 .. maxLines.
int countWrappedLines (const juce::String& text, const juce::Font& font, int width, int maxLines);
} // namespace headerpopover
