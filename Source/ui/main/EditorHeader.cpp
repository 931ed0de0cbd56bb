// The header's actions, the theme and the language.
#include "ui/main/PluginEditor.h"

#include "PluginProcessor.h"
#include "platform/WindowUtilities.h"
#include "ui/ChoiceMenu.h"
#include "ui/main/EditorMenus.h"

void LarimonAudioProcessorEditor::themeChanged()
{
    applyTheme();
}

void LarimonAudioProcessorEditor::applyTheme()
{
    // 1. palette
    const auto& palette = theme::presetById (theme::ensureLoaded().current.load()).palette;
    // The palette and darkPalette come first because later steps read them back:
    // restyleKeyCombos() and applyWindowFrameTheme() take their colours from lookAndFeel->palette
    // and not from the local reference.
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
    // Must follow the loop, which has just given the key and scale boxes the plain colours. The
    // other way round, the AI Key tint would be lost with each theme change.
    restyleKeyCombos();

    // 4. the one text button
    advancedButton.setColour (juce::TextButton::buttonColourId, palette.comboBg);
    advancedButton.setColour (juce::TextButton::textColourOffId, palette.textPrimary);
    advancedButton.setColour (juce::TextButton::textColourOnId, palette.textPrimary);

    // 5, 6. the other top-level windows, and the dialog windows' backgrounds
    auto* ownWindow = getTopLevelComponent();
    // Counting down means a window that closes during its own update cannot make the loop skip
    // another. An index past the end gives null, which is tested below. The editor's own window is
    // left out because the editor sends its change itself at the end.
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
    {
        auto* window = juce::Desktop::getInstance().getComponent (i);
        if (window == nullptr || window == ownWindow)
            continue;
        window->sendLookAndFeelChange();
        window->repaint();
    }
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
        {
            dialog->setBackgroundColour (palette.sectionBg);
            // An opaque component promises to fill its whole area, so the flag has to follow the
            // colour: with a translucent section colour, what lies behind must be drawn too.
            dialog->setOpaque (palette.sectionBg.isOpaque());
            dialog->repaint();
        }

    // 7, 8. the native frame, then the whole window
    applyWindowFrameTheme();
    // Last, so that children reacting to the change already find the new palette, the combo
    // colours and the frame in place.
    sendLookAndFeelChange();
    requestRepaint();
}

// Uses the colours of the current palette, so it can run alone when aiKeyActive changes as well as
// within applyTheme(). The plain branch sets all four colours back, leaving nothing of the tint.
void LarimonAudioProcessorEditor::restyleKeyCombos()
{
    const auto& p = lookAndFeel->palette;
    for (auto* combo : { &keyCombo, &scaleCombo })
    {
        if (aiKeyActive)
        {
            // Mixes emerald into the normal background, more strongly on dark themes. With opaque
            // colours, a channel of 40 against 140 in emerald becomes about 68 at 0.28 and 58 at
            // 0.18.
            combo->setColour (juce::ComboBox::backgroundColourId,
                              p.comboBg.interpolatedWith (p.emerald, darkPalette ? 0.28f : 0.18f));
            // 0x8c is 140 of 255, so the outline is about 55 percent opaque.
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

// Does nothing unless the program owns the window, so a host's frame is left alone.
void LarimonAudioProcessorEditor::applyWindowFrameTheme()
{
    if (! context.application)
        return;
    auto* window = findParentComponentOfClass<juce::DocumentWindow>();
    if (window == nullptr)
        return;
    ++counts.frameThemes;
    // The editor draws the frame itself.
    window->setTitleBarButtonsRequired (0, false);
    window->setTitleBarHeight (0);
    window->resized();
    window->setBackgroundColour (lookAndFeel->palette.windowBgBottom);

    auto* peer = window->getPeer();
    // A window that is not on the desktop yet has no peer. The native settings are skipped then,
    // and keptAboveApplied stays as it was, so a later call still sends them.
    if (peer == nullptr)
        return;
    // Remembers the last state sent as 0 or 1, so that a mere theme change does not send the same
    // request again.
    if (refresh.keptAboveApplied != (alwaysOnTop ? 1 : 0))
    {
        refresh.keptAboveApplied = alwaysOnTop ? 1 : 0;
        mirel::platform::setKeptAbove (peer->getNativeHandle(), alwaysOnTop);
    }
    // X11 has no frame-attribute call: the variant property is what managers read for dark frames.
    mirel::platform::setThemeVariant (peer->getNativeHandle(), darkPalette);
}

void LarimonAudioProcessorEditor::setTheme (int themeId)
{
    // Read before setCurrent() replaces the id. Choosing the current theme again still restyles
    // everything from here; for a different one the styling is left to themeChanged().
    const bool same = theme::ensureLoaded().current.load() == themeId;
    theme::setCurrent (themeId);
    if (same)
        applyTheme();
}

void LarimonAudioProcessorEditor::showThemeMenu()
{
    const auto ids = theme::allPresetIds();
    auto menu = mainwindow::buildThemeMenu (ids, theme::ensureLoaded().current.load());
    juce::Component::SafePointer<LarimonAudioProcessorEditor> safeThis (this);
    // Menu results count from 1 and the list from 0, so result 3 picks ids[2]; 0 is a menu closed
    // without a choice. The lambda keeps its own copy of the list, so the numbers still fit when
    // the answer comes.
    showIconPopupMenu (std::move (menu), this, localAreaToGlobal (layout.themeButton), [safeThis, ids] (int r) {
        if (safeThis != nullptr && r >= 1 && r <= ids.size())
            safeThis->setTheme (ids[r - 1]);
    });
}

void LarimonAudioProcessorEditor::languageChanged()
{
    // An open dialog is closed instead of having its texts replaced in place.
    if (studioModal != nullptr)
        studioModal->close();
    refreshComboTexts();
    // The microphone setup overlay relabels itself when it comes.
    refreshDeviceStatus();
    // New texts can differ in length, so the layout runs again before the repaint.
    resized();
    requestRepaint();
}

void LarimonAudioProcessorEditor::refreshNotificationState()
{
    syncNotifications();
}
