#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace mireltest
{
// The visible popup menu window on the desktop, if any.
inline juce::Component* openMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isVisible())
            return c;
    return nullptr;
}
} // namespace mireltest
