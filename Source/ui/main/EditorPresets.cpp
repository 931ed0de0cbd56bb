// The preset list in the key row and the described menus of the mode combos.
#include "ui/PluginEditor.h"

#include "PluginProcessor.h"

void LarimonAudioProcessorEditor::refreshPresetList (bool quietly)
{
    juce::ignoreUnused (quietly);
}

void LarimonAudioProcessorEditor::syncPresetSelection() {}
void LarimonAudioProcessorEditor::showPresetPicker() {}
void LarimonAudioProcessorEditor::showPresetActions() {}
void LarimonAudioProcessorEditor::layoutPresetCell() {}

void LarimonAudioProcessorEditor::showDescribedMenu (ModalComboBox& combo, std::function<juce::String (int)> describe,
                                                     std::function<void (int)> onChosen)
{
    juce::ignoreUnused (combo, describe, onChosen);
}
