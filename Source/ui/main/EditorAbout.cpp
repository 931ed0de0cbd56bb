// The About section's page and the factory reset question.
#include "ui/PluginEditor.h"

std::unique_ptr<juce::Component>
    LarimonAudioProcessorEditor::makeAboutPage (juce::Component::SafePointer<LarimonAudioProcessorEditor> window)
{
    juce::ignoreUnused (window);
    return {};
}

void LarimonAudioProcessorEditor::confirmFactoryReset() {}
