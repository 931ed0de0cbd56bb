#pragma once

#include "ModernLookAndFeel.h"
#include "quick/QuickActions.h"
#include "ui/ChoiceMenu.h"

#include <array>
#include <functional>

class LarimonAudioProcessor;
class StudioModal;

// The strip of the main window with the six quick switches as cards, each with a live level bar,
// and the Talk / Sing switch above them. Clicks switch, the wheel turns a card's level, the
// menus pick styles and levels and set shortcuts. Every value lives in QuickActions or in the
// processor's parameters. Message thread only.
class QuickControlsPanel : public juce::Component, public juce::Timer, public juce::ChangeListener
{
public:
    enum class HitKind { None, Card, CardMenu, Switch };

    struct Hit
    {
        HitKind kind = HitKind::None;
        int index = -1; // the card's quick switch; for the switch 0 = Sing half, 1 = Talk half
        bool operator== (const Hit& o) const { return kind == o.kind && index == o.index; }
        bool operator!= (const Hit& o) const { return ! operator== (o); }
    };

    QuickControlsPanel (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel, StudioModal& modal);
    ~QuickControlsPanel() override;

    // After a click switched a card or Talk / Sing, and when the expanded flag changed.
    std::function<void()> onChanged;
    // Right-click on the Music or Mic card.
    std::function<void (QuickActions::Toggle)> onRoutingMenu;
    // "Music EQ" (true) or "Voice EQ" (false) was chosen.
    std::function<void (bool music)> onOpenEq;
    // A press where the panel shows nothing, and the drag that follows it.
    std::function<void (const juce::MouseEvent&)> onBackgroundMouseDown;
    std::function<void (const juce::MouseEvent&)> onBackgroundMouseDrag;
    // Areas, in panel coordinates, where clicks go through to the component beneath.
    juce::Array<juce::Rectangle<int>> passThroughAreas;
    // Shows a menu and reports the chosen id; ChoiceMenu::show at the mouse pointer unless replaced.
    std::function<void (const ChoiceMenu&, std::function<void (int)>)> showMenu;

    void setExpanded (bool on);
    bool isExpanded() const { return expanded; }

    // Layout and hit test, in panel coordinates.
    juce::Rectangle<int> getCardBounds (int kind) const;
    juce::Rectangle<int> getSwitchBounds() const { return switchBounds; }
    Hit hitAt (juce::Point<int> point) const;
    static int positionOf (int kind);

    // The menus and what their choices do.
    ChoiceMenu makeCardMenu (int kind) const;
    ChoiceMenu makeTalkMenu() const;
    void cardMenuChosen (int kind, int id);
    void talkMenuChosen (int id);
    // The step of a three-step list nearest the value (0, 1 or 2); ties go to the lower step.
    static int nearestStep (float value, float a, float b, float c);

    // Meters: the smoothed level and peak of a card, 0..1.
    void updateMeters();
    float getLevel (int kind) const { return level[(size_t) kind]; }
    float getPeak (int kind) const { return peak[(size_t) kind]; }
    bool metersStarted() const { return lastMusicVolume >= 0.0f; }

    // What a card shows.
    juce::String valueText (int kind) const;
    bool isDimmedByTalkPreview (int kind) const;
    Hit getHover() const { return hover; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    static constexpr int tickMs = 33, quietTickMs = 99, hiddenTickMs = 1000;
    void visibilityChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    struct CardLook;

    void openCardMenu (int kind);
    void openTalkMenu();
    void openShortcutCapture (const juce::String& title, std::function<bool (const juce::KeyPress&)> onKey);
    float parameterValue (const char* id) const;
    void setPlainValue (const char* id, float value);
    int stateHash() const;
    void paintCard (juce::Graphics&, int kind, bool dimmed) const;
    void paintSwitch (juce::Graphics&) const;

    LarimonAudioProcessor& processor;
    QuickActions& quickActions;
    ModernLookAndFeel& lookAndFeel;
    StudioModal& modal;
    bool backgroundDrag = false;
    bool expanded = true;
    juce::Rectangle<int> cardsArea, switchBounds;
    int cardWidth = 120, cardHeight = 46;
    Hit hover;
    int lastStateHash = 0;
    int stillTicks = 0; // ticks since the shown state last changed
    std::array<float, 6> level {}, peak {}, peakDecay {};
    std::array<int, 6> peakHold {};
    float lastMusicVolume = -1.0f, lastMicVolume = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuickControlsPanel)
};
