#pragma once

#include "karaoke/LiveScorer.h"
#include "karaoke/SongScore.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

class LarimonAudioProcessor;
class ModernLookAndFeel;

namespace karaokescore
{
// The small always-on-top score card of songs scored outside the karaoke window: the running
// score, grade, combo, pitch lanes and the last shout; at the song end a result card with a
// 20 s count down that pauses under the mouse. Dragged by its body. Message thread only.
class FloatingScoreWindow : public juce::Component, private juce::Timer
{
public:
    static constexpr int liveWidth = 340, liveHeight = 124, resultWidth = 400;
    static constexpr double resultSeconds = 20.0;

    FloatingScoreWindow (ModernLookAndFeel& lookAndFeel, LiveScorer& scorer, LarimonAudioProcessor& processor);
    ~FloatingScoreWindow() override;

    void setShout (const ScoreShout& newShout);
    // Result mode on the score and remark, counting down from 20 s.
    void showResult (const SongScore& result, const juce::String& remarkText);
    void setRemark (const juce::String& remarkText);

    // The result card's height for the current remark: 172 to 234.
    int resultHeight() const;
    // Live mode at 340 x 124, keeping the top-left; no callback.
    void showLiveCard();
    // Live mode, then onResultClosed.
    void closeResult();
    // Inside the user area (less 8 px) of the display holding the card, shrunk when larger.
    void keepOnScreen();

    // The shout's opacity at the clock's time: 1 up to 4 s, 0 from 5 s.
    float shoutOpacity() const;
    bool isShowingResult() const { return showingResult; }
    bool isHovered() const { return hoverPosition.has_value(); }
    // No more count down or repaints (a still picture of the card).
    void stopTicking() { stopTimer(); }
    double secondsLeft() const { return resultSecondsLeft; }

    juce::String songTitle;
    ScoreShout shout;
    double shoutTimeMs = 0.0;
    bool showingResult = false;
    SongScore score;
    juce::String remark;
    double resultShownMs = 0.0;
    double resultSecondsLeft = resultSeconds;

    std::function<void (juce::Point<int>)> onMoved;
    std::function<void()> onShare, onAnotherRemark, onClose, onResultClosed;

    // Milliseconds of a monotonic clock; tests may replace it.
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };

    struct HitArea
    {
        juce::Rectangle<int> area;
        std::function<void()> action;
    };
    // As last painted.
    const std::vector<HitArea>& clickAreas() const { return hitAreas; }

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    // One 50 ms step of the count down and the repaint.
    void timerCallback() override;

private:
    void paintLiveCard (juce::Graphics& g, juce::Rectangle<int> body);
    void paintResultCard (juce::Graphics& g, juce::Rectangle<int> body);
    void drawCardButton (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, bool primary,
                         std::function<void()> action);
    bool hovered (juce::Rectangle<int> area) const;
    void resizeKeepingTopLeft (int w, int h);

    ModernLookAndFeel& lookAndFeel;
    LiveScorer& liveScorer;
    LarimonAudioProcessor& processor;
    std::vector<HitArea> hitAreas;
    std::optional<juce::Point<int>> hoverPosition;
    bool clickHandled = false;
    juce::ComponentDragger dragger;

    JUCE_DECLARE_NON_COPYABLE (FloatingScoreWindow)
};

// The pill colours of a shout kind (fill, text); unknown kinds take those of "ok".
std::pair<juce::Colour, juce::Colour> shoutColours (const juce::String& kind);
} // namespace karaokescore
