#pragma once

#include "ModernLookAndFeel.h"

#include <functional>

class QuickActions;

namespace QuickDialogs
{
// The dialog in which the user presses the key combination of a shortcut. While it is open every
// global hotkey of the quick actions is released, so that the keys reach it. An acceptable key
// goes to onKey, which stores it and returns false when the system refused it as a global
// hotkey: the dialog then complains and waits for another key; otherwise onDone closes it.
class ShortcutCapture : public juce::Component
{
public:
    ShortcutCapture (ModernLookAndFeel& lookAndFeel, QuickActions& quickActions, juce::KeyPress initialKey,
                     std::function<bool (const juce::KeyPress&)> onKey, std::function<void()> onDone);
    ~ShortcutCapture() override;

    // F1 to F24 and the keypad's digits with any modifiers; a printable key with Ctrl or Alt.
    static bool isAcceptable (const juce::KeyPress& key);

    void mouseDown (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

    const juce::KeyPress& getKey() const { return key; }
    const juce::String& getMessage() const { return message; }

private:
    void setSuspended (bool on);
    void takeFocusOnceShown (int attemptsLeft);

    ModernLookAndFeel& lookAndFeel;
    QuickActions& quickActions;
    juce::KeyPress key;
    std::function<bool (const juce::KeyPress&)> onKey;
    std::function<void()> onDone;
    juce::String message;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShortcutCapture)
};
} // namespace QuickDialogs
