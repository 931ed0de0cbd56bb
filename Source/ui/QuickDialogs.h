#pragma once

#include "ModernLookAndFeel.h"

#include <functional>

namespace QuickDialogs
{
// One-line text box with a "Save" button: the content of every rename dialog. Return saves;
// Escape is left to the dialog around it. The text is passed on unchanged.
class RenameBox : public juce::Component,
                  private juce::FocusChangeListener
{
public:
    RenameBox (ModernLookAndFeel* lookAndFeel, juce::String initialText, std::function<void (juce::String)> onSave,
               int maxLength);
    ~RenameBox() override;

    void parentHierarchyChanged() override;
    void resized() override;

    juce::TextEditor& getEditor() { return editor; }
    juce::TextButton& getSaveButton() { return saveButton; }

private:
    void save();
    void globalFocusChanged (juce::Component* focused) override;

    bool edited = false;

    ModernLookAndFeel* lookAndFeel;
    juce::TextEditor editor;
    juce::TextButton saveButton;
    std::function<void (juce::String)> onSave;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenameBox)
};
} // namespace QuickDialogs
