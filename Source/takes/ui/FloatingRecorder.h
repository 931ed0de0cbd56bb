#pragma once

#include "ModernLookAndFeel.h"

#include <array>
#include <functional>
#include <memory>

class LarimonAudioProcessor;

// The state properties of the floating record button.
int readFloatingRecorderMode (LarimonAudioProcessor& processor);     // 0 while recording, 1 always, 2 never
int readFloatingRecorderSize (LarimonAudioProcessor& processor);     // 0..3
bool readFloatingRecorderSnap (LarimonAudioProcessor& processor);    // false when unset
float readFloatingRecorderOpacity (LarimonAudioProcessor& processor); // 0.2..1, default 0.8

// The tracks chip's number: n for the stem masks 1, 3, 11, 15 (n = 1..4) of the mask with bit 1
// set and only bits 2, 4 and 8 kept; "0" for any other.
juce::String tracksPerTakeText (int stemMask);

// The floating recorder's tip: the look-and-feel's tooltip in a window of its own.
class TipBubble : public juce::Component
{
public:
    explicit TipBubble (ModernLookAndFeel& lookAndFeel);
    void paint (juce::Graphics& g) override;

    ModernLookAndFeel& lookAndFeel;
    juce::String text;
};

// A small bar above every other window that never takes the focus: start and stop a take, see
// the microphone, reach the saved take. Sizes are design units, drawn scaled by `scale`.
class FloatingRecorder : public juce::Component, private juce::Timer
{
public:
    enum State { idle = 0, recording = 1, saved = 2 };
    enum class Area { none = 0, card = 1, logo = 2, record = 3, tracks = 4, stop = 5, openTake = 6, hide = 7 };

    FloatingRecorder (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel);
    ~FloatingRecorder() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void moved() override;

    int contentWidth() const;
    void updateLayout();
    Area areaAt (juce::Point<float> unitPoint) const;
    juce::String tipTextFor (Area area) const;
    void updateTip (double now);
    void updateVisibility();
    void clampToScreen();
    void snapToEdge();
    void savePosition();
    void hideTip();
    bool isMicSilent (double now) const;

    // One tick of the timer: every 33 ms while shown, every 250 ms while hidden (a take that
    // starts shows it within that).
    void tick();
    static constexpr int shownTickMs = 33, hiddenTickMs = 250;
    // Hidden updates before the window's repaint timer rests, and between rests while hidden.
    static constexpr int restAfterTicks = 3, restAgainTicks = 10;

    std::function<void()> onRecord, onTracks, onShowApp, onOpenTake;

    LarimonAudioProcessor& processor;
    ModernLookAndFeel& lookAndFeel;
    juce::Image logo;
    State state = idle;
    double elapsedSeconds = 0.0;
    double savedUntilMs = 0.0;
    double silenceSinceMs = -1.0;
    bool wasRecording = false;
    bool warned = false; // the microphone warning showed at the last tick
    bool inputAreaFramed = false; // the window manager's frame has the input shape too
    bool hiddenByUser = false;
    bool hovered = false;
    bool suppressed = false;
    bool rightAnchored = true;
    Area hoverArea = Area::none, pressArea = Area::none, tipArea = Area::none;
    double hoverSinceMs = 0.0;
    std::unique_ptr<TipBubble> tip;
    juce::String tipText;
    bool pressed = false;
    float currentAlpha = 1.0f;
    std::array<float, 5> levels {};
    juce::ComponentDragger dragger;
    bool dragging = false;
    float scale = 1.0f;
    bool repaintTimerResting = false; // the native window's repaint timer, while hidden
    int hiddenTicks = 0;              // updates since it was hidden or moved while hidden (or last rested)
    // The window's repaint timer, counted between updates: awake again while it should rest (the
    // server's answer to a hide, a move or the window manager's reparenting woke it).
    int repaintTicks = 0;
    std::unique_ptr<juce::VBlankAttachment> repaintTimerWatch;

    struct Layout
    {
        juce::Rectangle<int> card, content, grip, logoButton, recordPill, tracksChip, status, time, stopButton,
            openTakeButton, hideButton;
        int warning = 0; // the microphone warning laid out, and so drawn: 0 none, 1 silent, 2 off
    } layout;

    // Design units to the native window's pixels: the size step's scale, the desktop's (the
    // program's text size) and the display's.
    float unitsToPixels() const;
    // What shows of the window without a compositing manager, in design units: the card as drawn
    // and, while hovered, the hide button.
    juce::Path visibleOutline() const;

    // Milliseconds of a monotonic clock; tests may replace it.
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };

private:
    void timerCallback() override { tick(); }
    void restorePosition();
    void updateOpacity();
    // 0 without a microphone warning, 1 for "Mic is silent", 2 for "Mic is off".
    int warningKind() const;
    bool micMuted() const;
    // The card as drawn: with its grip while hovered or dragged.
    juce::Rectangle<int> cardShape() const;
    void paintIdle (juce::Graphics& g);
    void paintRecording (juce::Graphics& g);
    void paintSaved (juce::Graphics& g);
    void applyAlpha();
    // The window takes the mouse only where hitTest does, so the margin passes clicks on; without
    // a compositing manager it shows only the card.
    void updateShape();
    void setCursorFor (Area area);

    JUCE_DECLARE_NON_COPYABLE (FloatingRecorder)
};
