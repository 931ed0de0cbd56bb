// The prompt card about the microphone and the sound card.
#include "ui/PluginEditor.h"

void LarimonAudioProcessorEditor::refreshPrompt() {}

int LarimonAudioProcessorEditor::promptCardHeight (int contentWidth) const
{
    juce::ignoreUnused (contentWidth);
    return inputs.promptKind != 0 ? 64 : 0;
}

juce::StringArray LarimonAudioProcessorEditor::promptButtonTexts() const
{
    return { {}, {}, {} };
}
