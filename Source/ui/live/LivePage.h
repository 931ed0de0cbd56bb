#pragma once

#include "camera/EngineStatus.h"
#include "ui/live/LiveContext.h"
#include "ui/main/LivePageBase.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class LarimonAudioProcessor;
class ModernLookAndFeel;

namespace mrlive
{
class LiveOnboarding;
class LiveWindow;
class LoadingPanel;

// The Livestream page: a 44 px strip of tabs, first-time chips and the detach button over the
// five screens, the camera pill of the main window's header, and the quality notices of the
// camera engine. It owns the live studio context and, after the first detach, its own window.
class LivePage : public LivePageBase,
                 public juce::TooltipClient,
                 public juce::Timer,
                 public juce::ChangeListener
{
public:
    LivePage (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel);
    LivePage (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel, LiveContext::Options options);
    ~LivePage() override;

    // What the main window calls.
    CameraPill getCameraPill() const override { return pill; }
    int turnVirtualCameraOn() override;
    void turnVirtualCameraOff() override;
    void showScreen (Screen screen) override;
    bool isVirtualCameraOn() const override;
    bool isDetached() const override { return detached; }
    void bringDetachedWindowToFront() override;

    void createViews();
    void refreshCameraPill();
    void detachToWindow();
    void attachToMainWindow();

    // The notices of the engine's adaptive quality: each compares its counters in the status
    // with the ones seen last and shows a toast for a change.
    void showAiQualityNotice (const mrcam::EngineStatus& status);
    void showAmbientQualityNotice (const mrcam::EngineStatus& status);
    void showStageNotices (const mrcam::EngineStatus& status);
    void showPictureNotices (const mrcam::EngineStatus& status);

    // Strip item codes: tabs 0..4, chips 10..13, the detach button 20, nothing -1.
    static constexpr int chipItem = 10, detachItem = 20;
    int hitTestStrip (juce::Point<int> point) const;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    juce::String getTooltip() override;
    void visibilityChanged() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    juce::Component* view (Screen screen) const { return views[(size_t) screen].get(); }

    // Members in declaration order; views and tests read them.
    LarimonAudioProcessor& processor;
    ModernLookAndFeel& lookAndFeel;
    std::unique_ptr<LiveContext> context;
    std::unique_ptr<LiveWindow> window;
    std::unique_ptr<LiveOnboarding> onboarding;
    bool detached = false;
    bool liveStateSavePending = false;
    juce::Rectangle<int> detachButton;
    std::array<std::unique_ptr<juce::Component>, 5> views; // in Screen order, null until createViews
    std::unique_ptr<LoadingPanel> loadingPanel;
    Screen currentScreen = Screen::edit;
    CameraPill pill = CameraPill::offPill();
    int lastAiEvents = 0, lastAmbientEvents = 0, lastStageEvents = 0, lastPictureEvents = 0, lastGpuResets = 0;
    bool stageNoticeShown = false;
    std::array<juce::Rectangle<int>, 5> tabRects;
    std::array<juce::Rectangle<int>, 4> chipRects;
    int hoveredItem = -1;

private:
    void finishStartup();
    void updatePageVisible();
    void repaintStrip();
    void toast (int kind, const juce::String& title, const juce::String& message);

    JUCE_DECLARE_NON_COPYABLE (LivePage)
};

// The page for the main window (the program's page hook).
std::unique_ptr<LivePageBase> createLivePage (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel);

// Parses "x y width height" (any of ",; \t\r\n" between them, missing numbers 0).
juce::Rectangle<int> parseWindowBounds (const juce::String& text);
} // namespace mrlive
