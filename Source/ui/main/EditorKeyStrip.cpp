// The knobs, their typed values and the singer buttons of the key row.
#include "ui/main/PluginEditor.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "platform/NumberText.h"
#include "quick/ui/QuickControlsPanel.h"

#include <cmath>

juce::Slider* LarimonAudioProcessorEditor::knobSlider (int index)
{
    // This order defines the knob index. The cells and value labels in the layout, the enabled
    // flags in refreshKnobStates() and editingKnob all count the same way, so a knob can be moved
    // only in all of them together.
    juce::Slider* const knobs[] = { &musicVolumeKnob, &micVolumeKnob, &compAmountKnob,
                                    &deessAmountKnob, &shortReverbKnob, &longReverbKnob,
                                    &echoKnob,        &tuneAmountKnob,  &harmonyLevelKnob };
    return index >= 0 && index < 9 ? knobs[index] : nullptr;
}

bool LarimonAudioProcessorEditor::quickPanelKnobsOpen() const
{
    return quickControlsPanel != nullptr && quickControlsPanel->isExpanded();
}

void LarimonAudioProcessorEditor::syncKnobsWithQuickSwitches() {}
void LarimonAudioProcessorEditor::refreshKnobStates()
{
    bool shown = true;
    // Knobs are hidden only by a panel that exists and is collapsed; without a panel they stay
    // visible.
    if (quickControlsPanel != nullptr && ! quickPanelKnobsOpen())
    {
        // The card closed under a half-typed value: drop it.
        if (editingKnob >= 0)
            cancelKnobValueEdit();
        requestRepaint (layout.knobCard);
        shown = false;
    }
    // A parameter that cannot be found counts as switched off.
    auto on = [this] (const char* id) {
        auto* raw = processor.parameters.getRawParameterValue (id);
        return raw != nullptr && raw->load() > 0.5f;
    };
    const bool musicOn = ! processor.controls.musicMuted.load();
    const bool micOn = ! processor.controls.micMuted.load();
    // One flag for each knob, in knobSlider() order. Both reverb knobs hang on the same switch.
    const bool enabled[9] = { musicOn, micOn, micOn, micOn, on (ParamIDs::REVERB_ON), on (ParamIDs::REVERB_ON),
                              on (ParamIDs::ECHO_ON), on (ParamIDs::TUNE_ON), on (ParamIDs::HARMONY_ON) };
    for (int i = 0; i < 9; ++i)
        if (auto* knob = knobSlider (i))
        {
            knob->setVisible (shown);
            knob->setEnabled (enabled[i]);
        }
}

void LarimonAudioProcessorEditor::commitKnobValueEdit()
{
    if (editingKnob < 0)
        return;
    auto* slider = knobSlider (editingKnob);
    // Cleared before the field is hidden: hiding it can take its focus away, and onFocusLost calls
    // this method again. The second call then stops at the first test.
    editingKnob = -1;
    auto& editor = knobEditor();
    const auto text = editor.getText().trim();
    editor.setVisible (false);
    const double typed = mirel::platform::doubleFromText (text);
    // Empty or unreadable text leaves the knob as it was. A number out of range is limited, so 250
    // on a knob that ends at 100 sets 100.
    if (slider != nullptr && text.isNotEmpty() && ! std::isnan (typed))
        slider->setValue (juce::jlimit (slider->getMinimum(), slider->getMaximum(), typed), juce::sendNotificationSync);
    requestRepaint (layout.knobCard);
}

void LarimonAudioProcessorEditor::cancelKnobValueEdit()
{
    const int was = editingKnob;
    // Reset before hiding, so the focus callback finds no edit in progress and does not commit the
    // text being dropped.
    editingKnob = -1;
    if (knobValueEditor != nullptr)
        knobValueEditor->setVisible (false);
    if (was >= 0 && was < 9)
        repaint (layout.knobValueLabels[(size_t) was]);
}
