#pragma once

#include "assistant/ui/CardContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class ModernLookAndFeel;

namespace assistant::ui
{
// A card in the chat: title, chip, one row per change, notes, a status line and up to five
// buttons. It draws and reports clicks; its owner sets its state.
class PatchCard : public juce::Component
{
public:
    enum Button
    {
        applyButton,
        listenButton,
        undoButton,
        saveButton,
        actionButton,
        numButtons
    };

    PatchCard (ModernLookAndFeel& lookAndFeel, CardContent content);

    std::function<void()> onApply, onListen, onUndo, onSavePreset, onAction;

    const CardContent& getContent() const { return content; }

    void setApplied (bool);
    void setUndone (bool);
    void setHearingBefore (bool);
    void setListenAvailable (bool);
    // An applied card whose change can no longer be taken back hides its Undo.
    void setUndoOffered (bool);
    void addNote (const juce::String& note);
    bool isApplied() const { return applied; }
    bool isUndone() const { return undone; }
    bool isHearingBefore() const { return hearingBefore; }
    bool isListenAvailable() const { return listenAvailable; }
    bool isUndoOffered() const { return undoOffered; }

    // The height the card needs at this width (kept per width and state).
    int getHeightForWidth (int width) const;

    bool isButtonShown (Button) const;
    juce::String buttonLabel (Button) const;
    juce::Rectangle<int> getButtonBounds (Button b) const { return buttonBounds[(size_t) b]; }
    bool isStatusShown() const { return applied || undone; }
    juce::String statusText() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    struct Measure
    {
        int header = 36, chipWidth = 0, buttonRows = 0, height = 0;
        std::vector<int> rowHeights, valueWidths, noteHeights;
        std::array<juce::Rectangle<int>, numButtons> buttons;
    };

    Measure measure (int width) const;
    void stateChanged();
    int buttonAt (juce::Point<int>) const;

    ModernLookAndFeel& lf;
    CardContent content;
    bool applied, undone = false, hearingBefore = false, listenAvailable = true, undoOffered = true;
    int hovered = -1;
    std::array<juce::Rectangle<int>, numButtons> buttonBounds;
    mutable int cachedWidth = -1, cachedHeight = 0, cachedState = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchCard)
};
} // namespace assistant::ui
