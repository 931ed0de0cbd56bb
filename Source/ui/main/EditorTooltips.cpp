// Tooltips of the main window's painted controls, chosen by the layout's rectangles.
#include "ui/main/PluginEditor.h"

#include "GlobalHotkeys.h"
#include "ui/main/MainWindowFunctions.h"

// Finds the tooltip for a mouse position by testing the layout's rectangles one after another; the
// first one that contains the point decides, and a point outside them gives an empty text, for
// which JUCE shows no tooltip. getTooltip passes the current mouse position and an empty key press
// to tooltipAt, which does the work. Texts that depend on recording, pinning or updates are chosen
// at the moment of the call, so nothing has to be kept in step.
juce::String LarimonAudioProcessorEditor::getTooltip()
{
    // The record shortcut comes with the quick actions; until then there is none.
    return tooltipAt (getMouseXYRelative(), juce::KeyPress());
}

juce::String LarimonAudioProcessorEditor::tooltipAt (juce::Point<int> pos, const juce::KeyPress& recordShortcut)
{
    const auto& L = layout;
    // A control without an area in the current layout has an empty rectangle and never matches.
    auto in = [&] (const juce::Rectangle<int>& r) { return ! r.isEmpty() && r.contains (pos); };
    auto withShortcut = [&] (const juce::String& text) {
        // An invalid key press, such as getTooltip passes, leaves the text without the shortcut in
        // brackets.
        return recordShortcut.isValid() ? text + " (" + hotkeyDisplayText (recordShortcut) + ")" : text;
    };

    if (in (L.recordButton))
        return withShortcut (mainwindow::isRecording (processor) ? TRANS ("Stop and preview the take") : TRANS ("Record"));
    if (in (L.tracksButton))
        return TRANS ("Tracks each take records");
    if (in (L.makeVideoButton))
        return TRANS ("Make a video from the newest take");
    if (in (L.takesButton))
        return TRANS ("Recordings: listen, edit, make a video");
    if (in (L.shareButton))
        return TRANS ("Share presets with the community");
    if (in (L.notificationsButton))
        return TRANS ("Notifications");
    if (in (L.pinButton))
        return alwaysOnTop ? TRANS ("Unpin the window") : TRANS ("Keep the window on top");
    if (in (L.compactModeButton))
        return TRANS ("Compact mode: a small row of buttons above every window instead of this window");
    if (in (L.assistantButton))
        return inputs.assistantVisible ? TRANS ("Hide the Mirel Assistant")
                                       : TRANS ("Mirel Assistant: describe the voice you want");
    // Without an update the chip has no tooltip and the tests go on.
    if (in (L.versionChip) && updateAvailable)
        return updateRequired ? TRANS ("Update required") : TRANS ("A new version is available");
    if (in (L.eqButton))
        return TRANS ("Edit EQ");
    if (in (L.tuneButton))
        return TRANS ("Edit Tune");
    // Only needed while the button is drawn without its label.
    if (in (L.scoreButton) && ! L.scoreLabelShown)
        return TRANS ("Score");
    if (in (L.pkEffectsButton) && ! L.pkEffectsLabelShown)
        return TRANS ("PK Effects");
    if (in (L.liveStatusPill))
    {
        const auto pill = livePage != nullptr ? livePage->getCameraPill() : mrlive::CameraPill::offPill();
        // States other than 1 and 2 offer to turn the camera on.
        const auto state = pill.state == 1   ? TRANS ("click to turn it off")
                           : pill.state == 2 ? TRANS ("click to see what it needs")
                                             : TRANS ("click to turn it on");
        return pill.label + " - " + state;
    }
    return {};
}
