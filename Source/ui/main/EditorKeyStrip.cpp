// The knobs, their typed values and the singer buttons of the key row.
#include "ui/PluginEditor.h"

juce::Slider* LarimonAudioProcessorEditor::knobSlider (int index)
{
    juce::Slider* const knobs[] = { &musicVolumeKnob, &micVolumeKnob, &compAmountKnob,
                                    &deessAmountKnob, &shortReverbKnob, &longReverbKnob,
                                    &echoKnob,        &tuneAmountKnob,  &harmonyLevelKnob };
    return index >= 0 && index < 9 ? knobs[index] : nullptr;
}

bool LarimonAudioProcessorEditor::quickPanelKnobsOpen() const
{
    return false;
}

void LarimonAudioProcessorEditor::syncKnobsWithQuickSwitches() {}
void LarimonAudioProcessorEditor::refreshKnobStates() {}
void LarimonAudioProcessorEditor::commitKnobValueEdit() {}

void LarimonAudioProcessorEditor::cancelKnobValueEdit()
{
    const int was = editingKnob;
    editingKnob = -1;
    knobValueEditor.setVisible (false);
    if (was >= 0 && was < 9)
        repaint (layout.knobValueLabels[(size_t) was]);
}

void LarimonAudioProcessorEditor::layoutSingerButtons() {}
