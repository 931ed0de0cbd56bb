#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class ModernLookAndFeel;
class ScaledTooltipWindow;

namespace mrlive
{
// The Livestream page's window of its own (for a second screen): a borderless desktop window
// with a 38 px header (put back, show the main window), a 6 px resizing border, a header drag
// and a double-click maximise. It shows the page but never owns it.
class LiveWindow : public juce::Component, public juce::TooltipClient
{
public:
    explicit LiveWindow (ModernLookAndFeel& lookAndFeel);
    ~LiveWindow() override;

    static constexpr int headerHeight = 38, minWidth = 760, minHeight = 600;

    // Shows the page in the window; on the first showing the saved bounds, when they meet a
    // display, else a default size centred on the main window (or the main display).
    void showWithPage (juce::Component* page, juce::Rectangle<int> savedBounds, juce::Component* mainWindow);

    // 0 the show-main-window button, 1 the put-back button, -1 neither.
    int hitTestButtons (juce::Point<int> point) const;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void moved() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    juce::String getTooltip() override;
    // The window manager's close request changes nothing: the page puts the window away.
    void userTriedToCloseWindow() override {}

    const juce::ComponentBoundsConstrainer& getConstrainer() const { return constrainer; }

    juce::String subtitle;
    std::function<void()> onPutBack;
    std::function<void()> onShowMainWindow;
    std::function<void (juce::Rectangle<int>)> onBoundsChanged;

    juce::Rectangle<int> showMainButton, putBackButton, restoreBounds;
    int hoveredButton = -1;
    bool dragging = false;

private:
    void repaintHeader();
    void reportBounds();

    ModernLookAndFeel& lf;
    juce::Component* content = nullptr;
    juce::ComponentBoundsConstrainer constrainer;
    juce::ResizableBorderComponent resizer { this, &constrainer };
    juce::ComponentDragger dragger;
    std::unique_ptr<ScaledTooltipWindow> tooltipWindow;
};
} // namespace mrlive
