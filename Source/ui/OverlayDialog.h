#pragma once

#include "ModernLookAndFeel.h"

#include <functional>
#include <memory>

// A dialog card with a title band and a content component, shown inside a window: it covers
// its parent with a blurred, tinted picture of it, fades in, and closes on Escape, its close
// button or a click outside the card. It owns itself and is deleted when it closes or its
// parent goes.
class OverlayDialog : public juce::Component, private juce::ComponentListener, private juce::Timer
{
public:
    static juce::Component::SafePointer<OverlayDialog> show (juce::Component& parent, ModernLookAndFeel* lookAndFeel,
                                                             juce::String title, int icon,
                                                             std::unique_ptr<juce::Component> content, int width,
                                                             std::function<void()> onClose);

    ~OverlayDialog() override;

    // Closes without running onClose; safe to call more than once.
    void dismiss();

    juce::Rectangle<int> getCardBounds() const { return cardBounds; }
    juce::Component* getContent() const { return content.get(); }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

private:
    OverlayDialog (juce::Component& parent, ModernLookAndFeel* lookAndFeel, juce::String title, int icon,
                   std::unique_ptr<juce::Component> content, int width, std::function<void()> onClose);

    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component&) override;
    void timerCallback() override;

    void layOut();
    void closeByUser();
    juce::Rectangle<int> closeButtonBounds() const;

    ModernLookAndFeel* lookAndFeel;
    juce::Component::SafePointer<juce::Component> parent;
    juce::String title;
    int icon;
    std::unique_ptr<juce::Component> content;
    int width;
    std::function<void()> onClose;
    juce::Image snapshot;
    juce::Rectangle<int> cardBounds;
    bool closeHover = false;
    bool closing = false;
    bool layingOut = false;
    double fadeStart = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverlayDialog)
};
