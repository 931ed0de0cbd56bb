/*
 * Declares the card together with the state its pages share: the current page and step, the clock
 * stamps, the measured result and the copies of what it overrides. startFresh opens a session, the
 * timer and the input handlers move it along, and finish settles the settings and fades the card
 * out until onClosed fires. Several members mean something only while their companion flag is set,
 * so each pair has to change together.
 */
#pragma once

#include "audio/MicCalibrator.h"
#include "ui/HelpFooter.h"
#include "audio/ui/calibration/FeedbackTest.h"
#include "audio/ui/calibration/PillButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class LarimonAudioProcessor;
class ModernLookAndFeel;

// The floating card that runs the automatic microphone setup (and the speaker feedback test)
// on the live engine. A borderless top-level window over the main window; message thread only.
class CalibrationOverlay : public juce::Component, private juce::Timer
{
public:
    // The values index the button table in refreshButtons, so their order must match its rows.
    enum class Page { intro = 0, getReady, measuring, analysing, results, failed, feedbackIntro, feedbackRunning,
                      feedbackResult };

    CalibrationOverlay (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel);
    ~CalibrationOverlay() override;

    // Begins a new session on the intro page. Also works after an earlier session has closed,
    // because finish and the fade leave no settings held.
    void startFresh();
    void setPage (Page page);
    void refreshButtons();
    void finish (bool keep);
    double secondsOnPage() const;

    // Either may be empty. onClosed fires at the end of the closing fade; onMeasureVoiceRange
    // fires right after finish (true), while the card is still fading.
    std::function<void()> onClosed, onMeasureVoiceRange;
    // Becomes null when the window is deleted, in which case the card is centred on the primary
    // display.
    juce::Component::SafePointer<juce::Component> mainWindow;

    // Seams: the monotonic clock in milliseconds and whether a window of this process is in front.
    std::function<double()> clock;
    // An empty function counts as being in front.
    std::function<bool()> isForeground;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void timerCallback() override;

    // The three measuring steps.
    struct StepInfo
    {
        // The countdown is time on the page, while neededSec is compared with the audio actually
        // collected.
        double countdownSec, neededSec;
        const char* title;
        const char* instruction;
    };
    static const StepInfo& stepInfo (int step);

    // Places the card (the main window's display, size by speaker mode) and shows it on the desktop.
    void placeOnScreen();

    // Held by reference, so both must outlive the overlay; the destructor still uses the
    // processor.
    LarimonAudioProcessor& processor;
    ModernLookAndFeel& lookAndFeel;
    MicCalibrator calibrator;
    HelpFooter helpFooter;

    Page page = Page::intro;
    int step = 0;
    // Stamps in milliseconds from now(), comparable with one another but not with the time of day.
    double pageStartMs = 0.0, openStartMs = 0.0, closeStartMs = 0.0;
    bool closing = false;
    MicCalibrationResult result;
    // Valid only while haveBefore is set, which lasts from the first successful analysis until the
    // result is accepted or undone.
    MicSettings beforeSettings;
    bool haveBefore = false, showingAfter = true;
    // savedMusicMute means something only while musicMuteHeld is set.
    bool savedMusicMute = false, musicMuteHeld = false;
    // Smoothed copies of the live levels for drawing, with -90 dB as the resting value. Decisions
    // use the calibrator's own levels.
    float displayedLevelDb = -90.0f, displayedPeakDb = -90.0f;
    // The most audio seen in the current step and when it last grew, for stall detection, then the
    // last moment a voice was heard.
    double bestProgressSec = 0.0, bestProgressMs = 0.0, lastVoiceMs = 0.0;
    bool keptAbove = false;

    // The speaker feedback test (CalibrationOverlayFeedback.cpp).
    FeedbackTestState feedbackTest;
    // The notches from before the test, valid while notchBackupHeld is set. Repeating the test
    // keeps the first backup, so leaving without keeping goes back to the session's original
    // notches.
    FeedbackNotches notchBackup = FeedbackTestState::emptySlots();
    bool notchBackupHeld = false;
    double lastTickMs = 0.0;
    // 0 until the running test reports its first howl.
    float displayedHowlHz = 0.0f;

    void startFeedbackTest();
    void feedbackTick (double nowMs);
    void stopFeedbackTest();

    juce::Rectangle<int> cardArea, contentArea, closeArea, voiceRangeArea, feedbackArea;
    bool closeHover = false, voiceRangeHover = false, feedbackHover = false;

    PillButton primary, secondary, before, after;

private:
    double now() const;
    bool speakerModeOn() const;
    void holdMusicMute();
    void restoreMusicMute();
    void startMeasurement();
    void tickMeasuring (double nowMs);
    void finishAnalysis();
    void showBeforeAfter (bool showAfter);
    void primaryClicked();
    void secondaryClicked();
    void applyKeptAbove (bool above);
    void resetResult();
    float collectedSeconds() const;
    void stopFeedbackTestByUser();
    // Test mode off at gain 0, dynamic notches cleared, a held notch backup handed back.
    void endFeedbackTestForGood();

    // Page drawing (CalibrationOverlayPages.cpp).
    void paintStepper (juce::Graphics&, juce::Rectangle<float> area, double ms) const;
    void paintPage (juce::Graphics&, juce::Rectangle<int> content, double ms);
    void paintIntro (juce::Graphics&, juce::Rectangle<int> r) const;
    void paintGetReady (juce::Graphics&, juce::Rectangle<int> r) const;
    void paintMeasuring (juce::Graphics&, juce::Rectangle<int> r, double ms) const;
    void paintLevelMeter (juce::Graphics&, juce::Rectangle<float> r) const;
    void paintAnalysing (juce::Graphics&, juce::Rectangle<int> r, double ms) const;
    void paintResults (juce::Graphics&, juce::Rectangle<int> r);
    void paintOptionCard (juce::Graphics&, juce::Rectangle<int> r, juce::Colour accent, bool hovered, int icon,
                          const char* title, const char* description, int lines, bool optionalChip) const;
    void paintGateIndicator (juce::Graphics&) const;
    void paintFailed (juce::Graphics&, juce::Rectangle<int> r) const;
    void paintFeedbackIntro (juce::Graphics&, juce::Rectangle<int> r) const;
    void paintFeedbackRunning (juce::Graphics&, juce::Rectangle<int> r, double ms) const;
    void paintFeedbackResult (juce::Graphics&, juce::Rectangle<int> r) const;
    void paintNotchChips (juce::Graphics&, juce::Rectangle<float> row) const;
    void paintNoteBox (juce::Graphics&, juce::Rectangle<float> box, int icon, const juce::String& text, int lines) const;

    juce::ComponentDragger dragger;
    // Set only by a press on the header, so a drag that begins elsewhere does not move the card.
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CalibrationOverlay)
};
