#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace assistant
{
// One parameter as the assistant sees it.
struct ParamDescription
{
    juce::String id;
    int kind = 0; // 0 continuous, 1 choice, 2 switch
    double min = 0.0, max = 1.0;
    juce::StringArray choices;
    juce::String name; // at most 64 characters
};

// A description for every listed ID that names a parameter of the tree; others are skipped.
std::map<juce::String, ParamDescription> buildParamDescriptions (const juce::AudioProcessorValueTreeState& tree,
                                                                 const juce::StringArray& ids);
} // namespace assistant
