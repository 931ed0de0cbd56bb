#pragma once

#include "ModernLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class LarimonAudioProcessor;

// The one-line notice beside the take preview controls: the preview reaches the livestream too,
// or nothing plays while a take records; while the preview plays, Mic and Music switches (the
// quick controls' own) let the user hear the take alone. The switches are placed while painting.
class OnAirStrip : public juce::Component, public juce::SettableTooltipClient, public juce::Timer
{
public:
    OnAirStrip (LarimonAudioProcessor& processor, ModernLookAndFeel& paletteOwner);
    ~OnAirStrip() override;

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void timerCallback() override;

    // How a switch is drawn.
    struct ChipLook
    {
        int icon;
        juce::Colour ink, outline;
    };
    // How the notice is drawn; icon -1 for none.
    struct NoticeLook
    {
        juce::String text;
        juce::Colour colour;
        int icon;
        bool bold;
    };
    static ChipLook chipLook (bool mic, bool on, const ThemePalette& palette);
    static NoticeLook noticeLook (bool recording, bool onAir, const ThemePalette& palette);
    static int chipWidth (const juce::String& label);
    // The notice as it fits on two lines of the width: whole; else its state (the text before the
    // first colon) with its last sentence, the instruction; else that sentence alone.
    static juce::String fittedNotice (const juce::String& text, const juce::Font& font, int width);

    int hitTest (juce::Point<int> point) const;
    void setHover (int target);

    LarimonAudioProcessor& processor;
    ModernLookAndFeel& paletteOwner;
    juce::Rectangle<int> micChip, musicChip;
    int hover = 0;
    bool onAir = false;
    bool micOn = true;
    bool musicOn = true;
    bool recording = false;
    // The whole notice while the strip shows a shorter one (its tooltip then), else empty.
    juce::String cutNotice;

private:
    void drawChip (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label, const ChipLook& look,
                   bool hovered) const;

    JUCE_DECLARE_NON_COPYABLE (OnAirStrip)
};
