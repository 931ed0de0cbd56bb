#pragma once

#include "karaoke/LiveScorer.h"
#include "karaoke/SongScore.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class ModernLookAndFeel;

namespace karaokescore
{
// A result card's metric rows in order: Pitch, Melody (when measured), Steadiness, Expression,
// Coverage, Timing (when measured).
std::vector<std::pair<juce::String, float>> scoreMetricRows (const SongScore& score);

struct ScoreTag
{
    juce::String label;
    int tone; // 0 green, 1 secondary, 2 amber
};
// The tags under the total: best, autotune gain, combo.
std::vector<ScoreTag> scoreResultTags (const ScoreResult& result);

// The end-of-song result over the whole window: the result card with a count down to the next
// song, and the share panel with a score card preview, copy, save and show in folder.
// Message thread only; its owner deletes it, usually from one of its closing callbacks.
class ScoreResultView : public juce::Component, private juce::Timer
{
public:
    static constexpr double countDownSeconds = 15.0;
    static constexpr int tickMs = 33;

    ScoreResultView (ModernLookAndFeel& paletteOwner, LiveScorer& scorer, ScoreResult&& result);
    ~ScoreResultView() override;

    std::function<void()> onSingAgain, onNextSong, onClose;
    std::function<void (bool)> onSingerNameChanged;
    std::function<void (const juce::String&)> onRemarkChanged;

    // Covers the screen area of the window's top-level component, modal, with the keyboard focus.
    void showOver (juce::Component& topLevel);
    // Opens the share panel on the song result's card.
    void shareResult();
    void openShare (const ScoreMoment& card);

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void timerCallback() override;

    struct ClickRegion
    {
        int x, y, w, h;
        std::function<void()> action;
        juce::String label;
    };
    // As last painted, in the order they were added.
    const std::vector<ClickRegion>& clickRegions() const { return regions; }

    // The result card's full height for a card width.
    int contentHeight (int cardWidth) const;
    juce::Rectangle<int> cardBounds() const { return card; }

    bool isShareOpen() const { return shareOpen != 0; }
    bool isClosing() const { return closing; }
    double countDownLeft() const { return countDown; }
    const juce::String& currentRemark() const { return remark; }
    const juce::String& statusText() const { return status; }
    const ScoreMoment& currentCard() const { return shareCard; }
    const juce::Image& shareImage() const { return shared; }
    const juce::Image& previewImage() const { return preview; }
    const std::vector<juce::Image>& momentThumbnails() const { return thumbnails; }
    int imageSize() const { return sizeIndex; }
    bool showsSingerName() const { return result.showName; }

    // The line under the share buttons; cleared 5 s later.
    void setStatus (const juce::String& text);

    // Pictures of the view: when 0 or more, the animations stand at that many seconds.
    double fixedSeconds = -1.0;

private:
    void closeThen (std::function<void()> callback);
    void renderShareImage();
    void chooseImageSize (int index);
    void toggleSingerName();
    void copyShareImage();
    juce::File saveShareImageFile();
    void saveShareImage();
    void showShareImageInFolder();
    double secondsShown() const;
    bool mouseOverCard() const;

    void paintResult (juce::Graphics& g, juce::Rectangle<int> inner);
    void paintShare (juce::Graphics& g, juce::Rectangle<int> inner);
    void addRegion (juce::Rectangle<int> r, std::function<void()> action, const juce::String& label);
    void drawButton (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& label, int style,
                     std::function<void()> action, float progress);
    void drawIconButton (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& label, int style, int icon,
                         std::function<void()> action);
    void drawChoiceChip (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& label, bool selected,
                         std::function<void()> action);
    bool hovered (juce::Rectangle<int> r) const;

    ModernLookAndFeel& lookAndFeel;
    LiveScorer& liveScorer;
    ScoreResult result;
    juce::String remark;
    std::vector<ClickRegion> regions;
    juce::Point<int> mouse { -1, -1 };
    juce::Rectangle<int> card;
    bool roundedBackdrop = false;
    // What the window under it showed, drawn first when no compositor blends the dimming with it.
    juce::Image backdrop;
    bool closing = false;
    double shownAt = 0.0;
    double countDown = countDownSeconds;
    bool held = false;
    std::vector<ScoreMoment> moments;
    std::vector<juce::Image> thumbnails;
    ScoreMoment shareCard;
    int shareOpen = 0;
    int sizeIndex = 0;
    juce::Image shared, preview;
    juce::String status;
    double statusAt = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScoreResultView)
};

// The chip rectangles of a flow layout over the width, relative to its area.
std::vector<juce::Rectangle<int>> layoutChips (const juce::StringArray& labels, const juce::Font& font, int width, int chipHeight);
} // namespace karaokescore
