#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class ModernLookAndFeel;

namespace assistant::ui
{
// The assistant's provider settings. This version has no providers: the page says so.
class AssistantSettingsPage : public juce::Component
{
public:
    explicit AssistantSettingsPage (ModernLookAndFeel& paletteOwner);

    void paint (juce::Graphics&) override;

    // The provider settings changed.
    std::function<void()> onSettingsChanged;

private:
    ModernLookAndFeel& lookAndFeel;
};
} // namespace assistant::ui
