#include "ui/ToolWindow.h"

#include "platform/WindowUtilities.h"

namespace
{
void* nativeHandleOf (juce::Component& component)
{
    auto* top = component.isOnDesktop() ? &component : component.getTopLevelComponent();
    auto* peer = top != nullptr ? top->getPeer() : nullptr;
    return peer != nullptr ? peer->getNativeHandle() : nullptr;
}
} // namespace

void makeToolWindow (juce::Component& component, bool acceptsClicks)
{
    component.setWantsKeyboardFocus (false);
    component.setMouseClickGrabsKeyboardFocus (false);
    // Before the window exists: JUCE cannot change this on a live X11 window without making a new one.
    component.setAlwaysOnTop (true);
    // Not windowIsTemporary: on X11 that is an override-redirect window that no window manager keeps above.
    int flags = juce::ComponentPeer::windowIgnoresKeyPresses;
    if (! acceptsClicks)
        flags |= juce::ComponentPeer::windowIgnoresMouseClicks;
    component.addToDesktop (flags);
    applyToolWindowStyle (component);
}

void applyToolWindowStyle (juce::Component& component)
{
    if (auto* handle = nativeHandleOf (component))
    {
        mirel::platform::makeTopmostToolWindow (handle);
        mirel::platform::ignoreFocusRequests (handle);
    }
}

void raiseToolWindow (juce::Component& component)
{
    if (auto* handle = nativeHandleOf (component))
        mirel::platform::raiseWithoutActivating (handle);
    // JUCE routes the mouse by its own window order, where a window added later sits above even
    // one kept on top: where they overlap, this one would get no mouse events.
    auto* top = component.isOnDesktop() ? &component : component.getTopLevelComponent();
    if (auto* peer = top != nullptr ? top->getPeer() : nullptr)
        peer->handleBroughtToFront();
}

void showToolWindow (juce::Component& component)
{
    component.setVisible (true);
    component.repaint();
    if (auto* peer = component.getPeer())
        peer->performAnyPendingRepaintsNow();
    raiseToolWindow (component);
}

bool isBehindAnotherWindow (juce::Component& component)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        auto* c = desktop.getComponent (i);
        if (c == &component)
            return false;
        auto* peer = c->getPeer();
        if (c->isVisible() && peer != nullptr
            && (peer->getStyleFlags() & juce::ComponentPeer::windowIgnoresMouseClicks) == 0)
            return true;
    }
    return false;
}
