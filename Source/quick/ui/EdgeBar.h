#pragma once

#include "ModernLookAndFeel.h"
#include "quick/EdgeBarSettings.h"
#include "presets/ui/PresetPicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class LarimonAudioProcessor;

// Top-left of a bar of w × h for the placement in the area: docked 14 px off its edge, free
// kept 8 px inside, or at the right edge, centred, without a stored free position.
juce::Point<int> edgeBarPosition (const edgebar::Placement& placement, int w, int h, juce::Rectangle<int> area);

// The user area of the display whose total area holds the point "x y" of screenText, else of the
// main (first) display; x 0, y 0, 1440 × 900 without displays.
juce::Rectangle<int> edgeBarScreenArea (const juce::String& screenText, const juce::Array<juce::Displays::Display>& displays);

// The compact mode's window: a strip of round buttons that floats above other applications,
// docked to a screen edge or free, and never takes the focus. Message thread only.
class EdgeBar : public juce::Component, public juce::Timer
{
public:
    using Placement = edgebar::Placement;
    using Edge = edgebar::Edge;
    using Align = edgebar::Align;
    using WheelMode = edgebar::WheelMode;
    using ButtonKind = edgebar::ButtonKind;
    enum ItemType { Grip = 0, Logo, Separator, Button };
    static constexpr int gripCode = 100, logoCode = 101;

    // One cell of the strip, in unscaled bar pixels.
    struct Item
    {
        ItemType type = Button;
        int kind = -1;
        int x = 0, y = 0, width = 0, height = 0;
    };

    class Flyout;
    class DropGuide;

    // What a change made from the bar altered.
    enum ChangeType { None = 0, Level, Switch, Preset, Speakers, Talk };

    // The sound before a preset was applied.
    struct PresetSnapshot
    {
        std::vector<std::pair<juce::String, float>> values; // studio-preset parameters, plain values
        float studioPreset = 0.0f;
        juce::String userPreset, onlineKey, onlineName;
        juce::NamedValueSet reference; // properties of "PresetReference"
    };

    // One change made from the bar, which its flyout names and can undo.
    struct Change
    {
        ChangeType type = None;
        int kind = 1;
        float oldValue = 0.0f, newValue = 0.0f;
        bool onBefore = true, onAfter = true;
        PresetSnapshot snapshot;
        juce::String presetName;
    };

    EdgeBar (LarimonAudioProcessor& processor, ModernLookAndFeel& paletteOwner);
    ~EdgeBar() override;

    // Installed by the main window right after construction; an empty one does nothing.
    std::function<void()> onOpenFullWindow, onRecord, onOpenRecordings, onCustomise, onQuit, onAskSpeakersOn;
    std::function<void (bool)> onSetSpeakers;
    std::function<bool()> isSpeakersOn;
    std::function<std::vector<PresetPicker::Entry>()> getPresets;
    std::function<int()> getCurrentPreset;
    std::function<void (int)> onApplyPreset;
    std::function<void()> onPresetRestored, onToggleKaraoke;
    std::function<bool()> isKaraokeOpen;
    std::function<void()> onToggleScoring;
    std::function<bool()> isScoringOn;

    // Milliseconds (Time::getMillisecondCounterHiRes unless a test sets another clock).
    std::function<double()> clock;
    // The displays, with their user areas; the desktop's unless a test sets a list.
    std::function<juce::Array<juce::Displays::Display>()> listDisplays;

    void showBar();
    // After a settings change: closes the flyout, lays out again and places the bar.
    void reloadAndPlace();
    void relayout();
    void placeOnScreen();
    juce::Rectangle<int> screenArea() const;
    bool isVertical() const;
    // The code of the item at an unscaled point: the kind, gripCode, logoCode, or -1.
    int itemAt (juce::Point<int> unscaled) const;
    juce::Rectangle<int> itemScreenBounds (int code) const;
    // One fade step toward the target opacity.
    void updateOpacity();
    bool isTakeJustSaved() const;

    // Button state.
    bool isButtonOn (int kind) const;
    float levelOf (int kind) const;
    float levelMaxOf (int kind) const;
    int buttonIcon (int kind) const;
    juce::Colour buttonColour (int kind) const;

    // The bar pulses and stays opaque until then (ms of the clock).
    double highlightUntil = 0.0;
    // The Rec button shows a saved take until then.
    double takeSavedUntil = 0.0;

    float getScale() const { return scale; }
    float getOpacity() const { return opacity; }
    juce::Point<int> getNaturalSize() const { return { naturalWidth, naturalHeight }; }
    const std::vector<Item>& getItems() const { return items; }
    double now() const;

    // Actions of the buttons; wheelOverButton returns whether a level or a switch changed.
    void clickButton (int kind);
    bool wheelOverButton (int kind, float delta, bool fine, bool modifierHeld, bool inertial, double time);
    void beginLevelChange (int kind);
    void updateLevelChange (int kind);
    void endLevelChange();
    juce::String changeTextFor (int kind) const;
    void undoLastChange();
    void choosePreset (int index);
    PresetSnapshot capturePresetSnapshot() const;
    void restorePresetSnapshot (const PresetSnapshot& snapshot);
    const Change& getLastChange() const { return lastChange; }

    // The flyout beside an item.
    void openFlyout (int code);
    void closeFlyout();
    void refreshFlyout();
    juce::Rectangle<int> flyoutBounds (juce::Point<int> size, int code) const;
    bool flyoutOpensUpward() const;
    Flyout* getFlyout() const { return flyout.get(); }
    int getFlyoutCode() const { return flyoutCode; }
    int getPresetRow() const { return presetRow; }
    const std::vector<PresetPicker::Entry>& getPresetList() const { return presets; }

    void setHoverItem (int code);
    int getHoverItem() const { return hoverItem; }
    void showContextMenu (juce::Point<int> screenPoint);
    // What a chosen item of the right-click menu does: 1 full window, 2 customise, 3 quit.
    void contextMenuChosen (int result);

    // Moving the bar by its grip.
    juce::Rectangle<int> userAreaAt (juce::Point<int> screenPoint, bool& found) const;
    std::pair<Edge, Align> dropTargetAt (juce::Point<int> screenPoint) const;
    void dragTo (juce::Point<int> screenPoint);
    void updateDropGuide (juce::Point<int> screenPoint);
    void dropAt (juce::Point<int> screenPoint);
    bool isDragging() const { return dragging; }
    DropGuide* getDropGuide() const { return dropGuide.get(); }

    // The pointer's screen position and whether a mouse button is held; the real ones unless a
    // test sets others.
    std::function<juce::Point<int>()> pointerPosition;
    std::function<bool()> isMouseButtonDown;

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void timerCallback() override;

private:
    juce::String makePaintSignature() const;
    void followRecorder (double now);
    void makeFlyout();
    void openFlyoutUnlessClosing (int code);
    void scrollPresetListTo (int row);
    juce::Rectangle<int> clampedToUserArea (juce::Rectangle<int> panel) const;

    // Timer steps that the buttons, flyouts and drag handling fill in.
    void finishReleasedDrag (double now);
    void openHoverFlyout (double now);
    void closeLeftFlyout (double now);
    void endIdleLevelChange (double now);

    void paintItem (juce::Graphics& g, const Item& item, const ThemePalette& palette) const;
    void paintButton (juce::Graphics& g, const Item& item, juce::Rectangle<float> iconArea, const ThemePalette& palette) const;
    static const char* logoLabel();
    juce::Rectangle<float> iconAreaOf (const Item& item) const;

    LarimonAudioProcessor& processor;
    ModernLookAndFeel& paletteOwner;
    juce::Image logo;
    Placement placement;
    std::vector<int> buttons;
    std::vector<Item> items;
    bool labels = false;
    float scale = 1.0f;
    int naturalWidth = 0, naturalHeight = 0;
    int hoverItem = -1, pressedItem = -1;
    bool hovered = false, dragging = false;
    juce::Point<int> dragOffset;
    int orientationOverride = -1;
    float opacity = 1.0f;
    int hoverKind = -1;
    double hoverSince = 0.0;
    double lastWheelAt = -1.0e9;
    bool wheelSwallowed = false;
    double micWheelAt = -1.0e9;
    bool micStopArmed = false;
    int presetRow = -1;
    std::vector<PresetPicker::Entry> presets;
    std::unique_ptr<Flyout> flyout;
    std::unique_ptr<DropGuide> dropGuide;
    int flyoutCode = -1;
    double flyoutCloseAt = -1.0;
    bool recording = false;
    juce::String paintSignature;
    Change levelChange, lastChange;
    double levelChangeAt = 0.0;
    bool closingFlyout = false;
    juce::Point<int> pressPoint;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EdgeBar)
};

// "Music 80 % → 65 %", "Background music turned off", "Preset: …"; empty for no change.
juce::String describeChange (const EdgeBar::Change& change);

// The edge nearest to the point: bottom, then top, then right, then left (ties go left, then right, then top).
edgebar::Edge nearestEdgeAt (juce::Point<int> point, juce::Rectangle<int> area);

// The nearest edge and the alignment on it whose docked place is closest, along the edge, to the bar.
std::pair<edgebar::Edge, edgebar::Align> snapTarget (juce::Point<int> point, juce::Rectangle<int> bar, juce::Rectangle<int> area);
