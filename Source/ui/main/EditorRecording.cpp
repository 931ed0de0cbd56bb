// Audio Rec, the tracks per take and the way back to the last take.
#include "ui/PluginEditor.h"

#include "PluginProcessor.h"
#include "ui/main/MainWindowFunctions.h"

void LarimonAudioProcessorEditor::toggleRecording() {}
void LarimonAudioProcessorEditor::toggleRecordingForKaraoke() {}
void LarimonAudioProcessorEditor::toggleRecordingFromBar() {}

void LarimonAudioProcessorEditor::cycleTracksPerTake()
{
    if (mainwindow::isRecording (processor))
        return;
    const int current = mainwindow::stemPresetIndex (processor.getRecordStems());
    const int next = current == 0 || current == 4 ? 1 : current + 1;
    processor.setRecordStems (mainwindow::stemPresetMasks[next - 1]);
    repaint();
}

void LarimonAudioProcessorEditor::openLastTake() {}
void LarimonAudioProcessorEditor::bringMainWindowBack() {}
