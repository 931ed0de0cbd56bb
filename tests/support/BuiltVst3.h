#pragma once

#include "BuildPaths.h"
#include "TestEnv.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <memory>

namespace mireltest
{
// The built VST3 loaded through JUCE's own host code, as a digital audio workstation loads it;
// null with the reason in error when the bundle does not hold exactly one plug-in class.
inline std::unique_ptr<juce::AudioPluginInstance> loadBuiltVst3 (double rate, int block, juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, MIREL_VST3_PATH);
    if (found.size() != 1)
    {
        error = "expected one plug-in class, found " + juce::String (found.size());
        return nullptr;
    }
    return format.createInstanceFromDescription (*found[0], rate, block, error);
}
} // namespace mireltest
