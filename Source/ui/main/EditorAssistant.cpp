// The assistant panel's host.
#include "ui/PluginEditor.h"

void LarimonAudioProcessorEditor::closeAssistantPanel() {}
void LarimonAudioProcessorEditor::layoutAssistantPanel() {}
