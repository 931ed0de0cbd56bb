#pragma once

// The processor as the offline tests drive it: made with a wrapper type, prepared for a rate and
// block size, parameters set by ID in real units, blocks run through processBlock.

#include "PluginProcessor.h"

#include <memory>

struct ProcessorHarness
{
    using Wrapper = juce::AudioProcessor::WrapperType;

    std::unique_ptr<LarimonAudioProcessor> processor;
    juce::MidiBuffer midi;

    // A processor made as a host of this type would make it (not prepared).
    static std::unique_ptr<LarimonAudioProcessor> make (Wrapper type = juce::AudioProcessor::wrapperType_Undefined)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
        auto p = std::make_unique<LarimonAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        return p;
    }

    // Prepared for the rate and block; channels 1 makes the buses mono.
    ProcessorHarness (double rate, int block, int channels = 2) : processor (make())
    {
        if (channels == 1)
        {
            juce::AudioProcessor::BusesLayout mono;
            mono.inputBuses.add (juce::AudioChannelSet::mono());
            mono.outputBuses.add (juce::AudioChannelSet::mono());
            processorAcceptedLayout = processor->setBusesLayout (mono);
        }
        processor->prepareToPlay (rate, block);
    }

    void set (const char* id, float value)
    {
        auto* p = processor->parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void process (juce::AudioBuffer<float>& buffer) { processor->processBlock (buffer, midi); }

    bool processorAcceptedLayout = true;
};
