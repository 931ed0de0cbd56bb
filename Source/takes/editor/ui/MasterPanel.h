#pragma once

#include "ModernLookAndFeel.h"
#include "takes/MusicEdit.h"
#include "ui/ChoiceMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class LarimonAudioProcessor;

// The "Song colour & music" tab of the take editor: the song colour (a preset and its amount) over
// the backing-music edit (music EQ, vocal reduction, song leveller). It never writes the take: new
// values go out through the callbacks and come back through setSettings. Message thread only.
class MasterPanel : public juce::Component
{
public:
    MasterPanel (ModernLookAndFeel& host, LarimonAudioProcessor& processor);

    // The take's "master" and "music" values; sliders keep their place while one is dragged.
    void setSettings (const juce::var& master, const juce::var& music, bool hasLines);
    void setColourStatus (const juce::String& text);
    void setBackingStatus (const juce::String& text, bool isError);

    std::function<void()> onBeforeChange;
    std::function<void (const juce::var&)> onMasterChanged;
    std::function<void (const juce::var&)> onMusicChanged;

    // The actions behind the chips, the menu and the button.
    void setPreset (int preset);
    void setLeveller (int chip);
    void setMusicEqProfile (const juce::String& profileId);
    void useCurrentMusicSettings();
    void openMusicEqMenu();

    // "Off", "Music EQ of the main window", a profile's name or "Custom", translated.
    static juce::String musicEqLabel (const MusicEdit& music);
    // The Music EQ menu: "Off" (id 1), then the profiles by group (ids 100 + table row).
    ChoiceMenu musicEqMenu() const;
    // The menu's sections in two columns, each section whole in one, the columns as even as they
    // can be.
    static juce::PopupMenu inTwoColumns (const ChoiceMenu& menu);
    // Targets of the leveller chips 0..3 (0 = off) and their labels.
    static float levellerTarget (int chip);
    static juce::String levellerLabel (int chip);
    static int chipWidth (const juce::String& text);

    const juce::var& getMaster() const { return master; }
    const juce::var& getMusic() const { return music; }
    const juce::String& getColourStatus() const { return colourStatus; }
    const juce::String& getBackingStatus() const { return backingStatus; }
    bool isBackingStatusError() const { return backingStatusIsError; }
    juce::Slider& getAmountSlider() { return amountSlider; }
    juce::Slider& getVocalSlider() { return vocalSlider; }
    int getHoverId() const { return hoverId; }
    // Layout: the chips of the presets and the leveller, the Music EQ box and the button.
    juce::Rectangle<int> presetChip (int i) const;
    juce::Rectangle<int> levellerChip (int j) const;
    juce::Rectangle<int> eqBox() const { return eqBoxArea; }
    juce::Rectangle<int> useCurrentButton() const { return useCurrentArea; }
    // 0 nothing, 1 the EQ box, 2 the button, 100 + i a preset chip, 200 + j a leveller chip.
    int itemAt (juce::Point<int> p) const;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    struct Row
    {
        juce::Rectangle<int> label, control, value;
    };
    int currentPreset() const;
    float currentAmount() const;
    void setHover (int id);
    void amountMoved();
    void vocalMoved();
    void changeMusic (const MusicEdit& edit);
    void paintSliderRow (juce::Graphics& g, const ThemePalette& pal, const Row& row, int icon, const juce::String& label,
                         const juce::String& value) const;
    void paintRowLabel (juce::Graphics& g, const ThemePalette& pal, juce::Rectangle<int> area, int icon,
                        const juce::String& label) const;
    void paintChip (juce::Graphics& g, const ThemePalette& pal, juce::Rectangle<int> area, int icon, const juce::String& text,
                    bool chosen, bool hovered) const;

    ModernLookAndFeel& host;
    LarimonAudioProcessor& processor;
    juce::var master, music;
    bool hasLines = false;
    bool dragging = false;
    juce::Slider amountSlider, vocalSlider;
    juce::String colourStatus, backingStatus;
    bool backingStatusIsError = false;
    int hoverId = 0;

    juce::Rectangle<int> heading, description, presetDescription, colourStatusArea, backingHeading, backingDescription,
        levellerLabelArea, backingStatusArea, eqLabelArea, eqBoxArea, useCurrentArea;
    Row amountRow, vocalRow;
    std::vector<juce::Rectangle<int>> presetChips, levellerChips;

    JUCE_DECLARE_NON_COPYABLE (MasterPanel)
};
