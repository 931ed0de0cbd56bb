#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <functional>
#include <memory>

class HelpFooter;
class LarimonAudioProcessor;
class ModernLookAndFeel;

// How many of the four music tools are switched on (0..4); a missing parameter counts as off.
int countMusicToolsOn (const LarimonAudioProcessor& processor);

// The four music tools (auto balance, song leveller, vocal reducer, small speakers) as cards in
// a two-by-two grid, each with its switch, live status, explanation and controls.
class MusicToolsPanel : public juce::Component
{
public:
    MusicToolsPanel (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel);
    ~MusicToolsPanel() override;

    static int cardHeight (int card, int cardWidth);
    juce::String statusText (int card) const;
    // The status lines of the balance (giving-way depth in dB) and of the leveller.
    static juce::String givingWayText (float depthDb);
    static juce::String levellerText (float songLufs, float gainDb);
    juce::String sliderValueText (int slider) const;
    bool isToolOn (int card) const;
    juce::Slider& getSlider (int k) { return sliders[(size_t) k]; }

    struct CardLayout
    {
        juce::Rectangle<int> bounds, toggle, status;
        int explanationTop = 0, explanationHeight = 0, controlsTop = 0, contentX = 0, contentWidth = 0, titleHeight = 0;
    };
    const CardLayout& getCard (int card) const { return cards[(size_t) card]; }
    juce::Rectangle<int> getTargetButton (int k) const { return targets[(size_t) k]; }
    juce::Rectangle<int> getLinkArea() const { return link; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    float value (const char* id) const;
    void setWithGesture (const char* id, float plain);

    LarimonAudioProcessor& processor;
    ModernLookAndFeel& lf;
    std::array<juce::Slider, 4> sliders;
    std::array<std::unique_ptr<juce::SliderParameterAttachment>, 4> attachments;
    std::array<CardLayout, 4> cards;
    std::array<juce::Rectangle<int>, 3> targets;
    juce::Rectangle<int> link;
    int hoveredTarget = -1;
    bool linkHovered = false;
};

// The "Music tools" tab: the panel over a help footer; the status lines follow the music.
class MusicToolsPage : public juce::Component, private juce::Timer
{
public:
    MusicToolsPage (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel);
    ~MusicToolsPage() override;

    MusicToolsPanel& getPanel() { return *panel; }
    void resized() override;

private:
    void timerCallback() override;

    LarimonAudioProcessor& processor;
    ModernLookAndFeel& lf;
    std::unique_ptr<MusicToolsPanel> panel;
    std::unique_ptr<HelpFooter> footer;
};

// The chip on the Music EQ page that tells how many tools are on and opens their tab.
class ToolsChip : public juce::Component, private juce::Timer
{
public:
    ToolsChip (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel);
    ~ToolsChip() override;

    std::function<void()> onClick;
    juce::String getText() const;
    int getCount() const noexcept { return count; }

    void paint (juce::Graphics& g) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void timerCallback() override;

private:
    LarimonAudioProcessor& processor;
    ModernLookAndFeel& lf;
    int count = 0;
    bool hovered = false;
};
