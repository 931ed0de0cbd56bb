#include "quick/ui/EdgeBarDropGuide.h"

#include "platform/WindowUtilities.h"
#include "ui/ToolWindow.h"

EdgeBar::DropGuide::DropGuide (EdgeBar& owner) : bar (owner)
{
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
    setSize (10, 10);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setAlwaysOnTop (true);
    // Unmanaged (override-redirect), so no window-manager frame catches the clicks it lets
    // through; it is only shown during a drag and raised each time it appears.
    addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses
                  | juce::ComponentPeer::windowIgnoresMouseClicks);
    applyToolWindowStyle (*this);
    // JUCE only drops the events of a window that ignores clicks; an empty input shape lets
    // the X server hand them to the window below.
    mirel::platform::passMouseThrough (getWindowHandle());
}

void EdgeBar::DropGuide::paint (juce::Graphics& g)
{
    const auto& palette = bar.paletteOwner.palette;
    const auto area = getLocalBounds().toFloat().reduced (1.0f);
    g.setColour (palette.accentCyan.withAlpha ((juce::uint8) 36));
    g.fillRoundedRectangle (area, cornerRadius + 5.0f);
    g.setColour (palette.accentCyan.withAlpha ((juce::uint8) 230));
    g.drawRoundedRectangle (area, cornerRadius + 5.0f, 2.0f);
}
