#pragma once

#include "ModernLookAndFeel.h"
#include "presets/ui/PresetPicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class LarimonAudioProcessor;

// The take editor's Voice tab: the take's voice chain (a preset, the two chips, eight level rows
// and the voice colour) over the dry-voice clean-up. It stores nothing: every change goes out
// through onBeforeChange and then onChainChanged or onCleanupChanged, and the host hands the new
// values back. Message thread only.
class TakeVoicePanel : public juce::Component
{
public:
    TakeVoicePanel (ModernLookAndFeel& host, LarimonAudioProcessor& processor);
    ~TakeVoicePanel() override;

    // Set by the host, then refreshControls.
    juce::var chain;           // void: the take renders as recorded
    juce::var recordingParams; // the parameters recorded with the take
    bool notesFixedByHand = false;
    bool hasDryVoice = true; // false: the panel only shows

    std::function<void()> onBeforeChange;
    std::function<void (const juce::var&)> onChainChanged, onCleanupChanged;

    void refreshControls();
    void setCleanup (const juce::var& settings, const juce::String& report);
    void setStatus (const juce::String& text, bool isError);
    static int preferredWidth();

    struct SliderRow
    {
        juce::String id, label;
        int icon = 0;
        juce::String switchId;
        juce::Slider slider;
        juce::Rectangle<int> bounds;
        bool enabled = true;
        juce::String note;
    };

    // The actions behind the chips, switches and the interval button.
    void useAsRecorded();
    void useCurrentSettings();
    void toggleCleanupSwitch (bool plosives);
    void openHarmonyMenu();
    void setHarmonyInterval (int interval);
    // Six items, ids 1..6 for the intervals 0..5, the current one ticked.
    juce::PopupMenu harmonyMenu() const;
    float snapToParameter (const juce::String& id, float value) const;

    // The preset box and its picker.
    juce::String chainSourceLabel() const;
    int selectedPresetNumber() const;
    std::vector<PresetPicker::Entry> buildPresetItems() const;
    void showPresetPicker();
    void applyPreset (int number);
    void togglePresetFavourite (const juce::String& key);
    PresetPicker* getPresetPicker() const { return picker.get(); }

    enum Target
    {
        noTarget = 0,
        presetTarget,
        asRecordedTarget,
        useCurrentTarget,
        plosivesTarget,
        clicksTarget,
        intervalTarget
    };
    int targetAt (juce::Point<int> p) const;
    juce::Rectangle<int> targetArea (int target) const;
    int getHover() const { return hover; }

    SliderRow* findRow (const juce::String& id) const;
    // The text at the row's right end: "35 %", "Off", "−6 dB".
    juce::String valueText (const SliderRow& row) const;
    const juce::var& getCleanup() const { return cleanup; }
    const juce::String& getStatusText() const { return statusText; }
    bool isStatusError() const { return statusIsError; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    using Rows = std::vector<std::unique_ptr<SliderRow>>;
    SliderRow& addRow (Rows& rows, const juce::String& id, const char* label, int icon, const juce::String& switchId,
                       double low, double high, double step);
    juce::var base() const;
    float liveValue (const juce::String& id) const;
    void chainRowMoved (SliderRow& row);
    void colourRowMoved (SliderRow& row);
    void cleanupRowMoved (SliderRow& row);
    void changeChain (const juce::var& next, bool refresh);
    juce::String helpText() const;
    void paintRow (juce::Graphics& g, const SliderRow& row, const juce::String& value) const;
    void paintBox (juce::Graphics& g, juce::Rectangle<int> area, bool hovered) const;
    void paintChip (juce::Graphics& g, juce::Rectangle<int> area, int icon, const juce::String& text, bool enabled,
                    bool hovered) const;
    void paintSwitch (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, bool on, bool hovered) const;
    void paintHeading (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text) const;

    ModernLookAndFeel& host;
    LarimonAudioProcessor& processor;
    juce::var cleanup;
    juce::String cleanupReport, statusText;
    bool statusIsError = false;
    Rows chainRows, cleanupRows, colourRows;
    std::unique_ptr<PresetPicker> picker;
    int hover = noTarget;
    bool dragging = false;

    juce::Rectangle<int> titleArea, presetBox, asRecordedChip, useCurrentChip, helpArea, statusArea, cleanupHeading,
        plosivesChip, clicksChip, measuredArea, colourHeading, harmonyRow, intervalButton;

    JUCE_DECLARE_NON_COPYABLE (TakeVoicePanel)
};
