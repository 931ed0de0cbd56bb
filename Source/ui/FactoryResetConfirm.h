#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class ModernLookAndFeel;

// The question whether to restore the factory settings: a red warning header, what goes back to
// default and what stays, and the buttons "Cancel" and "Restore and restart". It only reports
// the answer; the caller sets the width, the height follows from the layout. There is no keyboard
// handling, and it never closes its host.
class FactoryResetConfirm : public juce::Component
{
public:
    FactoryResetConfirm (ModernLookAndFeel* lookAndFeel, std::function<void()> onConfirm, std::function<void()> onCancel);
    ~FactoryResetConfirm() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<void()> onConfirm, onCancel;

    const juce::StringArray& getResetItems() const { return resetItems; }
    const juce::StringArray& getKeptItems() const { return keptItems; }

    juce::Rectangle<int> getHeaderBounds() const { return headerBounds; }
    juce::Rectangle<int> getResetBox() const { return resetBox; }
    juce::Rectangle<int> getKeptBox() const { return keptBox; }
    juce::Rectangle<int> getCancelBounds() const { return cancelBounds; }
    juce::Rectangle<int> getConfirmBounds() const { return confirmBounds; }
    // 0 = none, 1 = over "Cancel", 2 = over "Restore and restart".
    int getHover() const { return hover; }

    // Height of a list's rows when its column is this wide.
    static int listHeight (const juce::StringArray& items, int columnWidth);

private:
    void paintList (juce::Graphics&, juce::Rectangle<int> box, const juce::StringArray& items, const juce::String& heading,
                    int icon, juce::Colour colour) const;

    ModernLookAndFeel* lookAndFeel;
    juce::StringArray resetItems, keptItems;
    juce::TextLayout bodyLayout;
    juce::Rectangle<int> headerBounds, resetBox, keptBox, cancelBounds, confirmBounds;
    int hover = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FactoryResetConfirm)
};
