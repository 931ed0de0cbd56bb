// The header's actions, the theme and the language.
#include "ui/PluginEditor.h"

#include "PluginProcessor.h"

void LarimonAudioProcessorEditor::themeChanged()
{
    applyTheme();
}

void LarimonAudioProcessorEditor::applyTheme()
{
    // 1. palette
    const auto& palette = theme::presetById (theme::ensureLoaded().current.load()).palette;
    lookAndFeel->applyPalette (palette);
    darkPalette = palette.isDark;

    // 2. knob fills
    const std::pair<juce::Slider*, juce::Colour> fills[] = {
        { &musicVolumeKnob, palette.catMusic },  { &micVolumeKnob, palette.catVoice },
        { &compAmountKnob, palette.catVoice },   { &deessAmountKnob, palette.catVoice },
        { &shortReverbKnob, palette.catSpace },  { &longReverbKnob, palette.catSpace },
        { &echoKnob, palette.catEcho },          { &tuneAmountKnob, palette.catTune },
        { &harmonyLevelKnob, palette.catHarmony }
    };
    for (auto& [knob, colour] : fills)
        knob->setColour (juce::Slider::rotarySliderFillColourId, colour);

    // 3. combo boxes, then the key and scale boxes for the AI Key
    for (auto* combo : { &presetCombo, &keyCombo, &scaleCombo, &tuneModeCombo, &eqPresetCombo, &compModeCombo,
                         &reverbModeCombo })
    {
        combo->setColour (juce::ComboBox::backgroundColourId, palette.comboBg);
        combo->setColour (juce::ComboBox::outlineColourId, palette.comboBorder);
        combo->setColour (juce::ComboBox::textColourId, palette.textPrimary);
        combo->setColour (juce::ComboBox::arrowColourId, palette.textSecondary);
    }
    restyleKeyCombos();

    // 4. the one text button
    advancedButton.setColour (juce::TextButton::buttonColourId, palette.comboBg);
    advancedButton.setColour (juce::TextButton::textColourOffId, palette.textPrimary);
    advancedButton.setColour (juce::TextButton::textColourOnId, palette.textPrimary);

    // The modal host is a window of its own.
    if (studioModal != nullptr)
    {
        studioModal->sendLookAndFeelChange();
        studioModal->repaint();
    }
    sendLookAndFeelChange();
    repaint();
}

void LarimonAudioProcessorEditor::restyleKeyCombos()
{
    const auto& p = lookAndFeel->palette;
    for (auto* combo : { &keyCombo, &scaleCombo })
    {
        if (aiKeyActive)
        {
            combo->setColour (juce::ComboBox::backgroundColourId,
                              p.comboBg.interpolatedWith (p.emerald, darkPalette ? 0.28f : 0.18f));
            combo->setColour (juce::ComboBox::outlineColourId, p.emerald.withAlpha ((juce::uint8) 0x8c));
            combo->setColour (juce::ComboBox::textColourId, p.okText);
            combo->setColour (juce::ComboBox::arrowColourId, p.mint);
        }
        else
        {
            combo->setColour (juce::ComboBox::backgroundColourId, p.comboBg);
            combo->setColour (juce::ComboBox::outlineColourId, p.comboBorder);
            combo->setColour (juce::ComboBox::textColourId, p.textPrimary);
            combo->setColour (juce::ComboBox::arrowColourId, p.textSecondary);
        }
        combo->repaint();
    }
}

void LarimonAudioProcessorEditor::applyWindowFrameTheme() {}

void LarimonAudioProcessorEditor::setTheme (int themeId)
{
    const bool same = theme::ensureLoaded().current.load() == themeId;
    theme::setCurrent (themeId);
    if (same)
        applyTheme();
}

void LarimonAudioProcessorEditor::showThemeMenu() {}

void LarimonAudioProcessorEditor::languageChanged()
{
    if (studioModal != nullptr)
        studioModal->close();
    refreshComboTexts();
    refreshDeviceStatus();
    resized();
    repaint();
}

void LarimonAudioProcessorEditor::refreshNotificationState() {}

void LarimonAudioProcessorEditor::openUpdateDialog (bool checkNow)
{
    juce::ignoreUnused (checkNow);
}
