#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class LarimonAudioProcessor;
class ModernLookAndFeel;

namespace karaokescore
{
class ScorePill;
}

// The "Sing Karaoke" window: a frameless desktop window with a title bar of its own (icon, title,
// route status, score pill and six round buttons) over the karaoke content. It moves by its title
// bar, resizes at its edges, maximises on a double-click and goes full screen on request.
class KaraokeWindow : public juce::Component, public juce::TooltipClient
{
public:
    class Content;
    class StatusPill;
    class ToastLayer;
    class CloseConfirm;

    enum TitleButton
    {
        none = -1,
        back = 0,
        reload = 1,
        songPanel = 2,
        close = 3,
        fullScreen = 4,
        mainWindow = 5
    };

    KaraokeWindow (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel);
    // With content of the caller's making (pictures and tests without a web view).
    using ContentMaker = std::function<std::unique_ptr<Content> (LarimonAudioProcessor&, ModernLookAndFeel&)>;
    KaraokeWindow (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel, const ContentMaker& makeContent);
    ~KaraokeWindow() override;

    // Set by the main window; each may stay empty.
    std::function<void()> onClose, onRecordToggle, onOpenRecordings, onMakeVideo, onShowMainWindow;
    std::function<void (juce::Rectangle<int> screenArea)> onSingerMenu, onScoreSettings;
    std::function<void()> onToggleScoring;
    // Pauses the karaoke video; may be left empty.
    std::function<void()> pauseHook;

    // Opens the window centred on `near` (or the primary display) the first time, then raises it.
    void showNear (juce::Component* near);
    // The close button: at once without a video, else after a confirmation.
    void requestClose();
    void closeNow();
    void toggleFullScreen();
    bool isFullScreen() const;
    // The title of the song now playing; empty while an advertisement plays.
    juce::String currentSongTitle() const;
    // A toast over the window while it shows, else the program's toast.
    void showToast (int kind, const juce::String& title, const juce::String& message, int durationMs);
    // Takes the route status from the content; lays the pills out again when the width changed.
    void updateStatusPill();
    void layoutTitlePills();
    int titleButtonAt (juce::Point<int> p) const;
    // Where the title text stops: left of the main-window button or of a visible pill.
    int titleRightEdge() const;

    Content* getContent() const { return content.get(); }
    StatusPill& getStatusPill() const { return *statusPill; }
    karaokescore::ScorePill& getScorePill() const { return *scorePill; }
    ToastLayer* getToastLayer() const { return toastLayer.get(); }
    CloseConfirm* getCloseConfirm() const { return closeConfirm.get(); }
    juce::Rectangle<int> getButtonBounds (int button) const { return buttons[(size_t) button]; }
    const juce::ComponentBoundsConstrainer& getConstrainer() const { return constrainer; }
    juce::Rectangle<int> getRestoreBounds() const { return restoreBounds; }
    int getHoveredButton() const { return hovered; }
    int getPillLayoutCount() const { return pillLayouts; }

    juce::String getTooltip() override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

    static constexpr int titleHeight = 38, openWidth = 1440, openHeight = 960, minWidth = 1100, minHeight = 760;

private:
    void setHovered (int button);
    void repaintTitle();
    // New content in place of the one a close stopped.
    void restartContent();

    LarimonAudioProcessor& processor;
    ModernLookAndFeel& lookAndFeel;
    ContentMaker contentMaker;
    std::unique_ptr<Content> content;
    bool contentStopped = false;
    std::unique_ptr<CloseConfirm> closeConfirm;
    std::unique_ptr<StatusPill> statusPill;
    std::unique_ptr<karaokescore::ScorePill> scorePill;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    std::unique_ptr<ToastLayer> toastLayer;
    juce::ComponentBoundsConstrainer constrainer;
    juce::ResizableBorderComponent border { this, &constrainer };
    juce::ComponentDragger dragger;
    bool dragging = false;
    juce::Rectangle<int> restoreBounds;
    std::array<juce::Rectangle<int>, 6> buttons;
    int hovered = none;
    bool closeHover = false;
    int pillLayouts = 0;

    JUCE_DECLARE_NON_COPYABLE (KaraokeWindow)
};

// The audio-route status in the title bar: a dot, an icon and a text, with its detail as tooltip.
class KaraokeWindow::StatusPill : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit StatusPill (ModernLookAndFeel& lookAndFeel);

    // 0 for an empty text, else the text's width in a bold 12 px font and 58 px around it.
    int preferredWidth() const;
    const juce::String& getText() const { return text; }
    juce::Colour getDotColour() const { return dotColour; }
    // Changes what differs and repaints; false when nothing did.
    bool set (const juce::String& newText, juce::Colour newColour, const juce::String& detail);
    int getPaintCount() const { return paints; }

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }

private:
    ModernLookAndFeel& lookAndFeel;
    juce::String text;
    juce::Colour dotColour { 0u };
    int paints = 0;
};

// A see-through window under the title bar that carries the toasts sent to the karaoke window.
class KaraokeWindow::ToastLayer : public juce::Component, public juce::Timer
{
public:
    explicit ToastLayer (KaraokeWindow& owner);

    // Under the title bar, at most 640 px wide and 92 px high, centred on the window.
    static juce::Rectangle<int> placeFor (juce::Rectangle<int> ownerScreenBounds);
    void place();

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void timerCallback() override;

    // The part of the window shown without a compositor (physical pixels).
    juce::Rectangle<int> visibleArea { -1, -1, 0, 0 };

private:
    KaraokeWindow& owner;
};

// The modal question before a playing song is stopped: "Keep singing" or "Close the window".
class KaraokeWindow::CloseConfirm : public juce::Component
{
public:
    CloseConfirm (ModernLookAndFeel& lookAndFeel, std::function<void (bool close)> onResult);
    ~CloseConfirm() override;

    // Only the first call acts: leaves the modal state, hides and posts the result.
    void dismiss (bool result);

    std::function<void (bool)> onResult;
    bool roundedCorners = true;
    // The window under it, drawn first when no compositor blends the dimming with it.
    juce::Image backdrop;

    juce::Rectangle<int> getCardBounds() const { return card; }
    juce::Rectangle<int> getKeepBounds() const { return keepButton; }
    juce::Rectangle<int> getCloseBounds() const { return closeButton; }
    bool isDismissed() const { return dismissed; }

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void inputAttemptWhenModal() override;

private:
    void drawButton (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label, bool primary) const;

    ModernLookAndFeel& lookAndFeel;
    juce::Rectangle<int> card, keepButton, closeButton;
    juce::Point<int> lastMouse { -1, -1 };
    bool dismissed = false;
};
