#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class HelpFooter;
class LarimonAudioProcessor;
class ModernLookAndFeel;
class QuickActions;
class SoundEffectsPanel;
class StudioModal;

// The floating "PK Sound Effects" window: borderless, with its own header, dragged by the header
// and resized from every edge. It keeps its bounds in the quick controls, floats above the
// program's windows while the program is in front, and plays pads from bare number keys.
class SoundEffectsWindow : public juce::Component, private juce::Timer
{
public:
    SoundEffectsWindow (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel, StudioModal& modal);
    ~SoundEffectsWindow() override;

    // Places the window (stored bounds, else centred on the anchor, which may be null) and shows it.
    void open (juce::Component* anchor);
    // Hides a visible window, storing pending bounds at once, then calls onClose.
    void close();

    // Called after the window hid itself.
    std::function<void()> onClose;

    static constexpr int openWidth = 640, openHeight = 430, minWidth = 240, minHeight = 210;

    // Where the window opens: the stored rectangle grown to the minimum about its centre and
    // fitted into the user area it meets most, else a 640 x 430 box (shrunk to fit) centred on
    // the anchor's centre or on the main area. userAreas[0] is the main display's.
    static juce::Rectangle<int> openingBounds (juce::Rectangle<int> stored, std::optional<juce::Point<int>> anchorCentre,
                                               const std::vector<juce::Rectangle<int>>& userAreas);

    // Whether the subtitle fits beside the title in a header this wide.
    static bool subtitleFits (int width);

    juce::Rectangle<int> getCloseButtonArea() const { return closeButtonArea; }
    SoundEffectsPanel& getContent() { return *panel; }
    bool isTicking() const { return isTimerRunning(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void moved() override;
    // Escape closes; bare keys play pads; the rest are the program's shortcuts.
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    // Close button hover and press, header dragging.
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // Bare keys play pads: as the panel says.
    bool numberKeysActive() const;

private:
    // JUCE's border resizer drawing nothing.
    class EdgeResizer : public juce::ResizableBorderComponent
    {
    public:
        using juce::ResizableBorderComponent::ResizableBorderComponent;
        void paint (juce::Graphics&) override {}
    };

    void timerCallback() override;
    void storeBounds();
    void applyKeptAbove (bool above);

    ModernLookAndFeel& lookAndFeel;
    std::unique_ptr<HelpFooter> footer;
    QuickActions* quickActions;
    std::unique_ptr<SoundEffectsPanel> panel;
    juce::ComponentBoundsConstrainer constrainer;
    std::unique_ptr<EdgeResizer> resizer;
    juce::ComponentDragger dragger;
    bool dragging = false, closeHovered = false, keptAbove = false, keptAboveSent = false;
    juce::Rectangle<int> closeButtonArea;
    int saveCountdown = 0;
    juce::Array<int> heldKeys; // played a pad and still held down

    JUCE_DECLARE_NON_COPYABLE (SoundEffectsWindow)
};
