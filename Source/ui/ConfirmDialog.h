#pragma once

#include "ModernLookAndFeel.h"

#include <functional>

// The content of every yes/no question: an icon badge, a bold title, a message with "**" bold
// passages and bullet lines, a cancel button and a confirm button. It sets its own height from
// its width and never closes anything itself: its callbacks do.
class ConfirmDialog : public juce::Component
{
public:
    struct Options
    {
        // 0 ordinary (Enter confirms), 1 destructive (red, Enter does nothing); others draw as 0
        // and act as 1.
        int kind = 0;
        int icon = 57;
        juce::String title, message;
        juce::StringArray bullets;
        juce::String confirmText;
        int confirmIcon = 46;
        juce::String cancelText; // empty: "Cancel"
    };

    ConfirmDialog (ModernLookAndFeel* lookAndFeel, Options options, std::function<void()> onConfirm,
                   std::function<void()> onCancel);
    ~ConfirmDialog() override;

    const Options& getOptions() const { return options; }
    juce::Rectangle<int> getCancelBounds() const { return cancelBounds; }
    juce::Rectangle<int> getConfirmBounds() const { return confirmBounds; }
    juce::Rectangle<int> getTextBounds() const { return textBounds; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

private:
    juce::TextLayout bodyLayout (int width) const;

    ModernLookAndFeel* lookAndFeel;
    Options options;
    std::function<void()> onConfirm, onCancel;
    juce::Rectangle<int> iconBounds, textBounds, cancelBounds, confirmBounds;
    int hover = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfirmDialog)
};

// What is running when the user asks to quit.
struct QuitState
{
    bool recording = false;
    bool onAir = false;
    bool karaoke = false;
    juce::String unsavedSettingsFile; // the settings file when it could not be written
    bool virtualCamera = false;       // live apps get Mirel Camera's picture from this program
};

ConfirmDialog::Options makeQuitConfirmOptions (QuitState state);
