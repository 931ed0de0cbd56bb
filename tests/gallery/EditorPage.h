#pragma once

#include "PluginProcessor.h"
#include "ui/main/PluginEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace gallery
{
// A page that owns a processor at 48 kHz and its 920-px main window (program or plug-in, with a
// device holder in the program), at the page's top left or, for a modal centred on the window
// and taller or wider than it, in the middle of the page.
class EditorPage : public juce::Component
{
public:
    explicit EditorPage (bool program, bool centredVertically = false) : centred (centredVertically)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        processor->setRateAndBufferSizeDetails (48000.0, 480);
        editor = std::make_unique<LarimonAudioProcessorEditor> (*processor,
                                                                LarimonAudioProcessorEditor::Context { program, program });
        editor->setSize (920, editor->getHeight());
        addAndMakeVisible (*editor);
    }

    ~EditorPage() override
    {
        editor.reset();
        processor.reset();
    }

    void resized() override
    {
        editor->setBounds (centred ? juce::jmax (0, (getWidth() - editor->getWidth()) / 2) : 0,
                           centred ? (getHeight() - editor->getHeight()) / 2 : 0, editor->getWidth(), editor->getHeight());
    }

    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<LarimonAudioProcessorEditor> editor;

private:
    bool centred = false;
};
} // namespace gallery
