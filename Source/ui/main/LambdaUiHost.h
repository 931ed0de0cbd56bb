/*
 * Adapts the assistant's host interface to six replaceable callables, run synchronously on the
 * calling thread.
 */
#pragma once

#include "assistant/UiHost.h"

#include <functional>

// The window's assistant host: each operation forwards to one callable (empty ones do nothing).
class LambdaUiHost : public assistant::UiHost
{
public:
    // Whatever these callables capture must outlive their last call. Nothing here locks, so do not
    // replace one while another thread may be calling it.
    std::function<juce::String()> getTheme;
    std::function<void (const juce::String&)> applyTheme;
    std::function<juce::String()> getTextSize;
    std::function<void (const juce::String&)> applyTextSize;
    std::function<juce::String()> getLanguage;
    std::function<void (const juce::String&)> applyLanguage;

    // An empty string can mean an unset callable as well as an empty answer from one.
    juce::String theme() override { return getTheme ? getTheme() : juce::String(); }
    void setTheme (const juce::String& key) override { if (applyTheme) applyTheme (key); }
    juce::String textSize() override { return getTextSize ? getTextSize() : juce::String(); }
    void setTextSize (const juce::String& size) override { if (applyTextSize) applyTextSize (size); }
    juce::String language() override { return getLanguage ? getLanguage() : juce::String(); }
    void setLanguage (const juce::String& code) override { if (applyLanguage) applyLanguage (code); }
};
