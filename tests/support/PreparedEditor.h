#pragma once

// A processor prepared at a rate (480-sample blocks) with its main window shown on the desktop;
// the window goes first, then the processor releases its resources.

#include "ProcessorHarness.h"
#include "ui/main/PluginEditor.h"

#include <memory>

namespace mireltest
{
struct PreparedEditor
{
    explicit PreparedEditor (double rate = 48000.0, LarimonAudioProcessorEditor::Context context = {})
        : processor (ProcessorHarness::make())
    {
        processor->setRateAndBufferSizeDetails (rate, 480);
        processor->prepareToPlay (rate, 480);
        editor = std::make_unique<LarimonAudioProcessorEditor> (*processor, context);
        editor->setVisible (true);
        editor->addToDesktop (0);
    }

    ~PreparedEditor()
    {
        editor.reset();
        processor->releaseResources();
    }

    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<LarimonAudioProcessorEditor> editor;
};
} // namespace mireltest
