#pragma once

// A take editor on a benchmark take, its timer stopped, once the preview's first read has ended.

#include "PluginProcessor.h"
#include "takes/editor/ui/TakeEditor.h"
#include "ModernLookAndFeel.h"

#include "../tests/support/MessagePump.h"

#include <memory>

namespace benchsupport
{
struct BenchTakeEditor
{
    explicit BenchTakeEditor (const juce::File& takeFolder)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        processor->takePlayer.prepare (48000.0, 512);
        editor = std::make_unique<TakeEditor> (*processor, lf, takeFolder);
        editor->stopTimer();
        mireltest::pumpUntil ([this] { return editor->isLoaded() || editor->getStatusText().isNotEmpty(); }, 120000);
    }
    ~BenchTakeEditor()
    {
        editor.reset();
        processor.reset();
    }

    std::unique_ptr<LarimonAudioProcessor> processor;
    ModernLookAndFeel lf;
    std::unique_ptr<TakeEditor> editor;
};
} // namespace benchsupport
