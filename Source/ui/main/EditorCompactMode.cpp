// Compact mode: the main window steps aside for the edge bar.
#include "ui/PluginEditor.h"

void LarimonAudioProcessorEditor::enterCompactMode() {}
void LarimonAudioProcessorEditor::leaveCompactMode() {}
