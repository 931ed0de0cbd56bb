#include "PluginProcessor.h"
#include "ui/PluginEditor.h"

LarimonAudioProcessor::LarimonAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

LarimonAudioProcessor::~LarimonAudioProcessor() = default;

void LarimonAudioProcessor::prepareToPlay (double, int) {}
void LarimonAudioProcessor::releaseResources() {}

bool LarimonAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void LarimonAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    for (int ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
}

juce::AudioProcessorEditor* LarimonAudioProcessor::createEditor()
{
    return new LarimonAudioProcessorEditor (*this);
}

void LarimonAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree state ("Parameters");
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void LarimonAudioProcessor::setStateInformation (const void*, int) {}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new LarimonAudioProcessor();
}
