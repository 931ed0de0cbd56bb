// The effect row's combo boxes: their texts in the current language.
#include "ui/main/PluginEditor.h"

#include "PluginProcessor.h"
#include "ui/main/EffectChoices.h"

void LarimonAudioProcessorEditor::refreshComboTexts()
{
    refreshPresetList (false);

    const std::pair<ModalComboBox*, juce::StringArray> lists[] = {
        { &scaleCombo, effectchoices::scaleItems() },       { &tuneModeCombo, effectchoices::tuneModeItems() },
        { &eqPresetCombo, effectchoices::eqPresetItems() }, { &compModeCombo, effectchoices::compModeItems() },
        { &reverbModeCombo, effectchoices::reverbTypeItems() }
    };
    for (auto& [combo, items] : lists)
    {
        // Clearing drops the selection, so the id is kept and set again once the new texts are in.
        // Ids count from 1 in list order, so an id holds its place whatever the language; 0 means
        // nothing was selected. No listener is told, as the choice itself has not changed.
        const int selected = combo->getSelectedId();
        combo->clear (juce::dontSendNotification);
        combo->addItemList (items, 1);
        if (selected != 0)
            combo->setSelectedId (selected, juce::dontSendNotification);
    }
    advancedButton.setButtonText (TRANS ("Advanced"));
}

void LarimonAudioProcessorEditor::applyTuneModeChoice (int mode)
{
    processor.applyTuneModePreset (mode);
}
