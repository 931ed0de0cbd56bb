#pragma once

#include <juce_core/juce_core.h>

namespace assistant
{
// What the assistant may read and change of the window's appearance. Texts are keys: a theme
// key ("obsidian"), a text size ("normal", "large", "extraLarge"), a language code ("en", "vi").
class UiHost
{
public:
    virtual ~UiHost() = default;
    virtual juce::String theme() = 0;
    virtual void setTheme (const juce::String& key) = 0;
    virtual juce::String textSize() = 0;
    virtual void setTextSize (const juce::String& size) = 0;
    virtual juce::String language() = 0;
    virtual void setLanguage (const juce::String& code) = 0;
};
} // namespace assistant
