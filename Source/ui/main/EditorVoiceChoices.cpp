// The voice row's six choices, the key and scale menu and its short text.
#include "ui/main/PluginEditor.h"

#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "quick/QuickActions.h"
#include "ui/main/EffectChoices.h"

#include <array>
#include <cmath>

namespace
{
using Curve = std::array<float, 4>;
// Each curve holds the four arguments of applyEqPreset in their order. A curve is always applied
// together with its EQ_PRESET number, so that the number and the bands agree.
constexpr Curve flatCurve { 0.0f, 0.0f, 0.0f, 0.0f };
constexpr Curve vocalBright { -3.0f, -2.0f, 4.5f, 6.0f };
constexpr Curve warmBody { 2.5f, 1.0f, 1.5f, 1.0f };
constexpr Curve deMud { -5.0f, -4.5f, 2.0f, 3.0f };

// The raw value is a float, so it is rounded before it is compared with cell numbers. An unknown
// id reads as 0, the same as "no effect".
int roundedParameter (const LarimonAudioProcessor& p, const char* id)
{
    auto* raw = p.parameters.getRawParameterValue (id);
    return raw != nullptr ? juce::roundToInt (raw->load()) : 0;
}
} // namespace

// Takes the value in the parameter's own units and converts it to the 0 to 1 range that hosts use:
// in a linear range from 0 to 100, 32 becomes 0.32. An unknown id is ignored.
void LarimonAudioProcessorEditor::setParameterPlain (const char* id, float value)
{
    if (auto* param = processor.parameters.getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Only switches on, never off, and treats any toggle other than Tune as reverb. The change message
// tells the listeners of the quick actions, which may not exist yet.
void LarimonAudioProcessorEditor::setQuickSwitchOn (int toggle)
{
    setParameterPlain (toggle == QuickActions::Tune ? ParamIDs::TUNE_ON : ParamIDs::REVERB_ON, 1.0f);
    if (processor.quickActions != nullptr)
        processor.quickActions->sendChangeMessage();
}

// Must mirror chooseVoiceChoice: the cell that sets a mode is the one that lights up for it.
bool LarimonAudioProcessorEditor::isVoiceChoiceActive (int cell) const
{
    if (cell < 0 || cell > 5)
        return false;
    const int a = roundedParameter (processor, ParamIDs::VOICE_FX_MODE);
    const int b = roundedParameter (processor, ParamIDs::EQ_PRESET);
    // On the second page cells 1 to 5 stand for modes 6 to 10, so cell 3 is lit by mode 8. Cell 0
    // means mode 0 on both pages.
    if (paintState.voiceRowPage == 1)
        return cell == 0 ? a == 0 : a == cell + 5;
    if (cell == 0)
        return a == 0 && b == 0;
    // The EQ preset counts only while no effect mode is set. Mode 0 with preset 2 lights cell 2,
    // but mode 4 with preset 2 lights cell 4 alone.
    if (cell <= 3)
        return a == cell || (a == 0 && b == cell);
    return a == cell;
}

void LarimonAudioProcessorEditor::chooseVoiceChoice (int cell, bool rightButton)
{
    if (cell < 0 || cell > 5)
        return;
    using namespace ParamIDs;
    // Read before anything is written, so the toggles below compare with the mode from before the
    // click.
    const int a = roundedParameter (processor, VOICE_FX_MODE);
    auto curve = [this] (const Curve& c) { processor.equaliserBands.applyEqPreset (c[0], c[1], c[2], c[3]); };

    if (paintState.voiceRowPage == 1)
    {
        // A click on the active cell turns it off: with mode 0, cell 3 gives 8, and a second click
        // gives 0 again.
        const int value = cell == 0 || a == cell + 5 ? 0 : cell + 5;
        setParameterPlain (VOICE_FX_MODE, (float) value);
        // Modes 6, 7 and 8 bring their own EQ; 0, 9 and 10 leave the EQ as it is.
        if (value == 8)
        {
            setParameterPlain (EQ_PRESET, 2.0f);
            curve (warmBody);
        }
        else if (value == 6 || value == 7)
        {
            setParameterPlain (EQ_PRESET, 1.0f);
            curve (vocalBright);
        }
    }
    else
    {
        // A right click here opens the editor and changes no setting. On cell 4 it has no page of
        // its own and acts like a left click.
        if (rightButton && cell <= 3)
            return openEqWindow (1);
        if (rightButton && cell == 5)
            return openTunePage();

        if (cell == 0)
        {
            setParameterPlain (VOICE_FX_MODE, 0.0f);
            setParameterPlain (EQ_PRESET, 0.0f);
            curve (flatCurve);
        }
        else if (cell <= 3)
        {
            // Mode and preset get the same number, and a second click sets them again instead of
            // switching off.
            setParameterPlain (VOICE_FX_MODE, (float) cell);
            setParameterPlain (EQ_PRESET, (float) cell);
            curve (cell == 1 ? vocalBright : cell == 2 ? warmBody : deMud);
        }
        else if (cell == 4)
            setParameterPlain (VOICE_FX_MODE, a == 4 ? 0.0f : 4.0f);
        else if (a == 5)
        {
            setParameterPlain (VOICE_FX_MODE, 0.0f);
            setParameterPlain (AUTOTUNE_MODE, 0.0f);
            processor.applyTuneModePreset (0);
        }
        else
        {
            setParameterPlain (VOICE_FX_MODE, 5.0f);
            setQuickSwitchOn (QuickActions::Tune);
            setParameterPlain (AUTOTUNE_MODE, 2.0f);
            processor.applyTuneModePreset (2);
            // Written after applyTuneModePreset, so that 95 is the final amount whatever the
            // preset sets.
            setParameterPlain (AUTOTUNE_AMOUNT, 95.0f);
            setParameterPlain (EQ_PRESET, 1.0f);
            curve (vocalBright);
            setQuickSwitchOn (QuickActions::Reverb);
            // Only a low echo is raised: 10 becomes 32, while 40 stays as the user set it.
            if (echoKnob.getValue() < 25.0)
                setParameterPlain (ECHO_MIX, 32.0f);
        }
    }
    refreshKnobStates();
    requestRepaint();
}

//==============================================================================
juce::PopupMenu LarimonAudioProcessorEditor::buildKeyScaleMenu() const
{
    // The item ids carry the choice to applyKeyScaleMenuResult: 1 to 12 are the ids of keyCombo,
    // and scales get 100 added so the two cannot collide. 0 must stay unused because JUCE returns
    // it when the menu is dismissed.
    juce::PopupMenu menu;
    menu.addSectionHeader (TRANS ("Key"));
    const auto& notes = effectchoices::noteNames();
    for (int i = 0; i < 12; ++i)
        menu.addItem (i + 1, notes[i], true, keyCombo.getSelectedId() == i + 1);
    menu.addColumnBreak();
    menu.addSectionHeader (TRANS ("Scale"));
    for (int i = 0; i < scaleCombo.getNumItems(); ++i)
    {
        const int id = scaleCombo.getItemId (i);
        menu.addItem (100 + id, scaleCombo.getItemText (i), true, scaleCombo.getSelectedId() == id);
    }
    return menu;
}

void LarimonAudioProcessorEditor::showKeyScaleMenu()
{
    const auto options = juce::PopupMenu::Options()
                             .withTargetScreenArea (localAreaToGlobal (layout.keySelector))
                             .withMinimumWidth (layout.keySelector.getWidth());
    // The menu returns at once and answers later, when the editor may already be gone, hence the
    // weak pointer.
    buildKeyScaleMenu().showMenuAsync (options, [weak = juce::Component::SafePointer<LarimonAudioProcessorEditor> (this)] (
                                                    int result) {
        if (auto* w = weak.getComponent())
            w->applyKeyScaleMenuResult (result);
    });
}

void LarimonAudioProcessorEditor::applyKeyScaleMenuResult (int result)
{
    if (result <= 0)
        return;
    // Reached only after a real choice, so dismissing the menu leaves this setting alone.
    setAiKey (false);
    if (result <= 100)
    {
        keyCombo.setSelectedId (result, juce::sendNotificationSync);
        // Id 3 is the chromatic scale, value 2 in scaleShortName, whose text names no key. Picking
        // a key there moves to id 1, so that the key counts.
        if (scaleCombo.getSelectedId() == 3)
            scaleCombo.setSelectedId (1, juce::sendNotificationSync);
    }
    else
        scaleCombo.setSelectedId (result - 100, juce::sendNotificationSync);
    requestRepaint (layout.keyRow);
}

juce::String LarimonAudioProcessorEditor::scaleShortName (int key, int scale)
{
    // The second modulo handles negative keys, for which C++ gives a negative remainder: -1
    // becomes 11, and 14 becomes 2.
    const int k = ((key % 12) + 12) % 12;
    const auto name = effectchoices::noteNames()[k];
    switch (scale)
    {
        case 2: return "Chromatic";
        case 3: return name + " Maj Pent";
        case 4: return name + " Min Pent";
        case 5: return "Custom";
        case 6: return name + " Harm Minor";
        default: return effectchoices::keyName (k, juce::jmax (0, scale));
    }
}

juce::String LarimonAudioProcessorEditor::currentKeyScaleText() const
{
    // Combo ids start at 1 and the values at 0. With nothing selected both arguments are -1, which
    // scaleShortName turns into key 11 and scale 0.
    return scaleShortName (keyCombo.getSelectedId() - 1, scaleCombo.getSelectedId() - 1);
}
