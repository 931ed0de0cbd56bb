// Pointer and keyboard input on the painted surface.
#include "ui/PluginEditor.h"

#include "PluginProcessor.h"
#include "ui/StudioToast.h"

void LarimonAudioProcessorEditor::mouseMove (const juce::MouseEvent&) {}
void LarimonAudioProcessorEditor::mouseExit (const juce::MouseEvent&) {}

void LarimonAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getEventRelativeTo (this).getPosition();
    if (handlePromptClick (p))
        return;
    if (StudioToast::handleClick (p, this))
    {
        repaint();
        return;
    }
    if (layout.closeButton.contains (p))
        return closeFromDrawnButton();
    if (layout.themeButton.contains (p))
        return showThemeMenu();
    if (layout.versionChip.contains (p))
        return toggleUpdatePopover();
    if (layout.notificationsButton.contains (p))
        return toggleNotificationPanel();
    if (context.application && layout.assistantButton.contains (p))
        return showAssistantPanel (! inputs.assistantVisible);
    if (layout.singTab.contains (p))
        return showPage (0, false);
    if (layout.liveTab.contains (p))
        return showPage (1, false);
    if (layout.levelAdviceChip.contains (p))
        return applyLevelAdvice();
    if (layout.tracksButton.contains (p) || (e.mods.isPopupMenu() && layout.recordButton.contains (p)))
        return showRecordMenu();
    if (layout.recordButton.contains (p))
        return toggleRecording();
    if (layout.takesButton.contains (p))
        return openRecordings ({}, false);
    if (layout.makeVideoButton.contains (p))
        return openVideoMaker ({}, this);
    // The program's way to its sound card settings until the audio menus come.
    if (context.deviceHolder && layout.audioButton.contains (p))
        showAudioSettings();
}

void LarimonAudioProcessorEditor::mouseDrag (const juce::MouseEvent&) {}
void LarimonAudioProcessorEditor::mouseUp (const juce::MouseEvent&) {}
void LarimonAudioProcessorEditor::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}

bool LarimonAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    return processor.quickActions != nullptr && processor.quickActions->handleKeyPress (key);
}

void LarimonAudioProcessorEditor::beginWindowDrag (juce::Point<int> editorPosition)
{
    juce::ignoreUnused (editorPosition);
}

void LarimonAudioProcessorEditor::dragWindowTo (juce::Point<int> editorPosition)
{
    juce::ignoreUnused (editorPosition);
}
