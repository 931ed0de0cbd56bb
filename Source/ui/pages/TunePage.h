#pragma once

#include "PluginProcessor.h"
#include "audio/PitchHistoryReader.h"
#include "ui/HelpFooter.h"
#include "ui/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class ModernLookAndFeel;

// The translated mode labels in button order: "Off", "Classic", "Natural", "Hard Tune", "Custom".
juce::StringArray tuneModeLabels();
// The AUTOTUNE_MODE value of mode button 0..4 (3, 0, 1, 2, 4).
int tuneModeOfButton (int button);

// The text under a knob for its parameter and value: "Instant", "N ms" or "N%".
juce::String knobValueText (const juce::String& parameterId, double value);

// "+" or the minus sign, then |cents| rounded (halves to even).
juce::String signedCentsText (float cents);

// What the readout at the top right shows for a frame and a tuning offset in cents.
struct NowReadout
{
    bool voiced = false;
    bool hasTarget = false;
    int note = 0;            // MIDI note named
    float voiceCents = 0.0f; // voice from the note
    float outCents = 0.0f;   // corrected output from the note
};
NowReadout computeNowReadout (PitchFrame frame, float tuningOffsetCents);
// Pitch class 0..11 of a pitch with the tuning offset applied, -1 for none.
int pitchClassOf (float pitch, float tuningOffsetCents);
// Where a marker sits along the readout's meter, 0..1 (cents limited to ±50).
float nowMeterFraction (float cents);
// Colour token of the voice cents: up to 10 green, up to 25 amber, above red.
juce::Colour voiceCentsColour (const ThemePalette& palette, float cents);

// One line of the pitch view's note grid.
struct PitchGridLine
{
    int note = 0;
    float y = 0.0f;
    bool allowed = false;
    bool labelled = false;
};
std::vector<PitchGridLine> pitchGridLines (float centre, float offsetSemitones, int allowedMask, juce::Rectangle<float> plot);
// The joined pieces of one trace (frames with a value above 0); a lone value makes no piece.
juce::Path pitchTracePath (const std::vector<PitchFrame>& frames, float PitchFrame::* field, juce::Rectangle<float> plot,
                           float lo, float hi);

// What a range measurement found so far.
struct VoiceRangeMeasurement
{
    bool ready = false;
    bool tooNarrow = false;
    float seconds = 0.0f;
    float low10 = 0.0f, high90 = 0.0f;
    NoteRange range, comfort;
};
VoiceRangeMeasurement measureVoiceRange (const VoiceRangeHistogram& histogram);

// The pitch-correction page: mode buttons, the live pitch view and readout, the singer's voice
// range, key, scale, the A4 box, the note keyboard and the five knobs. Every control acts at once on
// the processor's parameters.
class TunePage : public juce::Component, private juce::Timer
{
public:
    enum class HoverTarget : int
    {
        none, modeButton, keyDown, keyUp, scalePrevious, scaleNext, tuningDown, tuningUp, keyboardKey,
        singerPrimary, singerSecondary, singerMenu
    };
    enum class SingerState : int { idle, measuring, naming, confirmOverwrite };

    struct Knob : public juce::Slider
    {
        std::unique_ptr<juce::SliderParameterAttachment> attachment; // null without the parameter
        juce::String parameterId, label;
        bool switchesToCustom = false;
    };

    struct Layout
    {
        juce::Rectangle<int> modeRow, nowPanel, pitchView, singerRow, keyRow, scaleRow;
        std::array<juce::Rectangle<int>, 5> modeButtons, knobCells;
        juce::Rectangle<int> keyDown, keyUp, scalePrevious, scaleNext;
        juce::Rectangle<int> keyboard, tuningBox, tuningDown, tuningUp;
        std::array<juce::Rectangle<int>, 12> keys; // by semitone, C = 0
        juce::Rectangle<int> singerPrimary, singerSecondary, singerMenu, nameEditor;
    };

    // The row's texts as painted.
    struct SingerRowTexts
    {
        juce::String title, subtitle;
        juce::Colour subtitleColour;
        bool subtitleBold = false;
    };

    // `clock` gives milliseconds that never go back (the high-resolution counter by default).
    TunePage (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel, std::function<double()> clock = {});
    ~TunePage() override;

    static constexpr int designWidth = 860, designHeight = 642;

    // Starts a range measurement to be saved for this singer (empty: a new singer).
    void startMeasuring (const juce::String& singerId);

    // The controls' actions.
    void clickMode (int button);
    void stepKey (int delta);
    void stepScale (int delta);
    void stepTuningOffset (int delta);
    void toggleNote (int semitone);
    void clickSingerPrimary();
    void clickSingerSecondary();
    void submitName();
    void showSingerMenu();
    // What the singer menu's choice does (1.. a singer of the list, 1000 a new singer).
    void singerMenuChosen (int id);

    // One timer step: copies the history, follows the voice, updates a measurement, repaints.
    void tick();

    const Layout& getLayout() const noexcept { return layout; }
    HoverTarget getHoverTarget() const noexcept { return hoverTarget; }
    int getHoverIndex() const noexcept { return hoverIndex; }
    Knob& getKnob (int index) noexcept { return knobs[(size_t) index]; }
    HelpFooter& getFooter() noexcept { return footer; }
    juce::TextEditor& getNameEditor() noexcept { return nameEditor; }
    SingerState getSingerState() const noexcept { return singerState; }
    const VoiceRangeMeasurement& getMeasurement() const noexcept { return measurement; }
    const juce::String& getSelectedSingerId() const noexcept { return selectedSingerId; }
    const juce::String& getOverwriteSingerId() const noexcept { return overwriteSingerId; }
    int getMeasurementNumber() const noexcept { return measurementNumber; }
    // The progress bar's fill while measuring, 0..1 (12 s of singing fill it).
    float measureProgress() const;
    float getViewCentre() const noexcept { return viewCentre; }
    const std::vector<PitchFrame>& getFrames() const noexcept { return frames; }
    PitchFrame getCurrentFrame() const noexcept { return currentFrame; }
    // The translated labels of the row's primary and secondary buttons (secondary may be empty).
    juce::String primaryLabel() const;
    juce::String secondaryLabel() const;
    SingerRowTexts singerRowTexts() const;
    // The zone shown on the pitch view (low < high when there is one) and its label.
    NoteRange rangeZone (juce::String* label = nullptr) const;
    // The pitch view's plot area.
    juce::Rectangle<float> pitchPlot() const;
    // A4 box title, value text and reference line as painted.
    juce::String tuningTitle() const;
    juce::String tuningValueText() const;
    juce::String tuningReferenceText() const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override { tick(); }

    void updateHover (juce::Point<int> position);
    float parameterValue (const char* id, float fallback) const;
    void setParameterWithGesture (const char* id, float plainValue);
    void switchToCustom();

    void stopMeasuring();
    void updateMeasurement();
    void prepareNaming();
    void enterNaming();
    void saveVoiceRange (const juce::String& singerId);
    void layoutSingerRow();
    void showNameEditor (bool enabled);
    void hideNameEditor();
    double nowMs() const { return clock(); }
    const SingerProfile* activeSinger() const;

    void paintModeButtons (juce::Graphics&) const;
    void paintNowReadout (juce::Graphics&) const;
    void paintPitchView (juce::Graphics&) const;
    void paintRangeZone (juce::Graphics&, juce::Rectangle<float> plot, float lo, float hi) const;
    void paintSingerRow (juce::Graphics&) const;
    void paintKeyAndScale (juce::Graphics&) const;
    void paintKeyboard (juce::Graphics&) const;
    void paintKnobTexts (juce::Graphics&) const;
    void paintArrow (juce::Graphics&, juce::Rectangle<int> area, bool left, bool hovered) const;
    void paintPill (juce::Graphics&, juce::Rectangle<int> area, const juce::String& text, bool filled, bool hovered) const;

    LarimonAudioProcessor& processor;
    ModernLookAndFeel& lookAndFeel;
    std::function<double()> clock;
    HelpFooter footer;
    std::array<Knob, 5> knobs;
    Layout layout;
    HoverTarget hoverTarget = HoverTarget::none;
    int hoverIndex = -1;

    std::vector<PitchFrame> frames;
    std::array<float, 160> voicedScratch {};
    float viewCentre = 57.0f;
    PitchFrame currentFrame;

    SingerState singerState = SingerState::idle;
    int measurementNumber = 0;
    VoiceRangeMeasurement measurement;
    NoteRange resultRange, resultComfort;
    juce::String selectedSingerId, overwriteSingerId, lastSavedName;
    double lastSaveTime = 0.0;
    juce::TextEditor nameEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunePage)
};
