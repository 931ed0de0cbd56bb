/*
 * Declares one component that serves two equalisers, with the constructor's music flag choosing
 * between them for the page's whole life. EqWindow owns the page and deletes it on a tab change,
 * so switching between voice and music builds a new page. What the user does leaves through two
 * callbacks, onChange and onOpenMusicTools, which the owner sets after construction. The computed
 * rectangles sit together in one Layout, which callers can read through getLayout.
 */
#pragma once

#include "dsp/MultiBandEq.h"
#include "ui/pages/EqGraph.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <functional>
#include <memory>

class HelpFooter;
class PresetPicker;
class ToolsChip;

// The page that edits the voice EQ (6 bands) or the Music EQ (8 bands): the detailed graph,
// the band cells, the filter types, three knobs and (Music EQ) the header with the on switch,
// the speaker profile and the compare button.
class EqPage : public juce::Component, private juce::Timer
{
public:
    enum class HoverTarget
    {
        none,
        band,
        bandPower,
        filterType,
        bandSwitch,
        resetBand,
        musicEqSwitch,
        compare,
        profile
    };

    // The processor and the look and feel are kept as references, so both must outlive the page.
    EqPage (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel, bool music);
    // Defined in the source file because HelpFooter, PresetPicker and ToolsChip are only forward
    // declared here, and unique_ptr needs the full type to delete them.
    ~EqPage() override;

    // EqWindow passes onChange on for the voice page only, and answers onOpenMusicTools by
    // replacing this page, which it defers until the callback has returned.
    std::function<void()> onChange, onOpenMusicTools;

    void selectBand (int band);
    int getSelectedBand() const noexcept { return selected; }
    bool isMusic() const noexcept { return music; }
    int getBandCount() const noexcept { return music ? 8 : 6; }
    EqBand defaultBand (int band) const;

    // One change gesture on the parameter with a plain value.
    void setParameter (const juce::String& id, float value);

    juce::String profileLabel() const;
    void toggleProfilePicker();
    PresetPicker* getProfilePicker() const { return picker.get(); }
    bool isCompareHeld() const noexcept { return compareHeld; }
    bool showsHeadphonesNote() const noexcept { return noteShown; }

    static juce::String frequencyText (float hz);
    static juce::String gainText (float db);
    static juce::String qText (float q);
    static juce::String headphonesNoteText();

    // Layout, in page coordinates.
    struct Layout
    {
        juce::Rectangle<int> musicSwitch, profile, compare, note, graph, chip, footer, info, bandSwitch, resetBand;
        std::array<juce::Rectangle<int>, 8> cells, power;
        std::array<juce::Rectangle<int>, 5> types;
        std::array<juce::Rectangle<int>, 3> knobCells, knobs;
    };
    const Layout& getLayout() const { return layout; }
    EqGraph& getGraph() { return *graph; }
    // k must be 0 to 2; the array access has no range check.
    juce::Slider& getKnob (int k) { return knobs[(size_t) k]; }
    ToolsChip* getChip() const { return chip.get(); }

    void layoutPage();
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void timerCallback() override;

private:
    juce::String bandId (int band, const char* suffix) const;
    EqBand currentBand (int band) const;
    bool flagOn (const char* id) const;
    bool enabled() const;
    void hoverAt (juce::Point<int> p);
    void releaseCompare();
    void showPicker();
    void paintHeader (juce::Graphics& g);
    void drawNote (juce::Graphics& g);
    void drawToggleButton (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& text, bool on,
                           bool hover, juce::Colour colour);

    LarimonAudioProcessor& processor;
    ModernLookAndFeel& lf;
    const bool music;
    std::unique_ptr<EqGraph> graph;
    std::array<juce::Slider, 3> knobs;
    // Declared after knobs on purpose: members are destroyed in reverse order, so each attachment
    // detaches from its slider while that slider still exists.
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 3> attachments;
    int selected = 0;
    HoverTarget hover = HoverTarget::none;
    int hoverIndex = -1;
    bool compareHeld = false;
    std::unique_ptr<ToolsChip> chip;
    std::unique_ptr<PresetPicker> picker;
    juce::String profileText;
    bool noteShown = false;
    bool attaching = false;
    std::unique_ptr<HelpFooter> footer;
    Layout layout;

    // Lets deferred code hold a reference that turns null once the page is deleted, as happens on
    // a tab change.
    JUCE_DECLARE_WEAK_REFERENCEABLE (EqPage)
    JUCE_DECLARE_NON_COPYABLE (EqPage)
};
