#pragma once

#include "karaoke/LiveScorer.h"
#include "karaoke/ScoreSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class LarimonAudioProcessor;
class ModernLookAndFeel;

namespace karaokescore
{
class FloatingScoreWindow;
class ScorePopoutWindow;
class ScoreResultView;

// Scoring outside the karaoke window, in the program only: songs found by the presence of
// music, scored live on the floating card and sent to the overlay server; the score menu of
// the main window, its toasts, the OBS link and the score pop-out window. Message thread only.
class ScoreHub : private juce::Timer
{
public:
    // Menu item ids.
    enum Item
    {
        scoreMySinging = 1,
        styleFirst = 100,       // + the style's place in the remark bank
        strictnessFirst = 200,  // + 0, 1, 2
        nextSongAfter15s = 300,
        waitUntilClosed = 301,
        showNameOnImages = 400,
        addOwnRemarks = 401,
        scoreForObs = 500,
        copyTheObsLink = 501,
        openTheScoreWindow = 502,
        chromaGreen = 503,
        allThemesInBrowser = 504,
        themeFirst = 600        // + the theme's place in listUserScoreThemes
    };

    ScoreHub (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel, juce::Component& mainWindow);
    ~ScoreHub();

    // "Score my singing" is on in the processor's score settings, or the demo mode is on.
    bool isScoringOn() const;
    // Stores the flag when it changes and shows the on/off toast at the anchor.
    void setScoringEnabled (bool on, juce::Component* toastAnchor);
    // The score menu, shown asynchronously at the screen area; the owner anchors the toasts.
    void buildSettingsSection (juce::Rectangle<int> screenArea, juce::Component* owner);
    juce::PopupMenu buildMenu();
    void handleMenuChoice (int item, juce::Component* toastAnchor);

    // True when the overlay server runs (started now if needed, and "overlayOn" stored); else a toast.
    bool startOverlayServerOrWarn (juce::Component* toastAnchor);
    // The items of "OBS and the score window".
    void copyObsLink (int item, juce::Component* toastAnchor);
    // The chosen overlay theme when it still exists, else "mirel".
    juce::String themeId() const;
    // A new pop-out window on the chosen theme (keeping an open one's bounds), when the server runs.
    void openScoreWindow();
    void closeScoreWindow();
    ScorePopoutWindow* scoreWindowShown() const { return scoreWindow.get(); }

    // One step of the song flow (the 100 ms timer runs it, once a second while scoring is off).
    void tick();

    bool isSongRunning() const { return songRunning; }
    FloatingScoreWindow* card() const { return floatingCard.get(); }
    ScoreResultView* resultViewShown() const { return resultView.get(); }
    const juce::String& currentSongTitle() const { return songTitle; }
    const juce::String& lastResultRemark() const { return lastRemark; }

    LiveScorer liveScorer;

    // Milliseconds of a monotonic clock and seconds of the wall clock (the demo's music); tests
    // may replace them.
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
    std::function<double()> wallClockSeconds = [] { return juce::Time::currentTimeMillis() / 1000.0; };

private:
    // With scoring off it only looks for scoring being switched on.
    static constexpr int tickMs = 100, scoringOffTickMs = 1000;
    static constexpr double songStartSeconds = 1.0, songEndSeconds = 6.0;

    void timerCallback() override;
    bool demoMode() const { return liveScorer.demoMode; }
    bool musicPresent() const;
    bool overlayAvailable() const;
    void send (const juce::String& event, const juce::var& payload);
    void songStarted();
    void buildResult();
    void anotherRemark (const SongScore& score);
    void openResultView (const SongScore& score);
    void goIdle();
    void pushState();
    RemarkContext singerAndSong() const;
    void makeCard();
    void sendResult (const SongScore& score);

    ScoreSettings settings() const;
    void store (const ScoreSettings& changed);
    void showScoringToast (bool on, juce::Component* anchor);

    LarimonAudioProcessor& processor;
    ModernLookAndFeel& lookAndFeel;
    juce::Component& mainWindow;
    std::unique_ptr<FloatingScoreWindow> floatingCard;
    std::unique_ptr<ScorePopoutWindow> scoreWindow;
    std::unique_ptr<ScoreResultView> resultView;
    bool songRunning = false, wasOff = false;
    double idleMusicSeconds = 0.0, silenceSeconds = 0.0;
    double songStartMs = 0.0, lastTickMs = 0.0;
    juce::String songTitle, lastRemark;
    std::shared_ptr<bool> alive { std::make_shared<bool> (true) }; // posted calls after the hub went do nothing

    JUCE_DECLARE_NON_COPYABLE (ScoreHub)
};

// Writes the starter remarks file when none exists (never touching one that does), then opens
// it with the default program. False when it could not be written; it is opened all the same.
bool writeRemarksTemplate();
} // namespace karaokescore
