#pragma once

// The processor's parameters read and set by ID in real (not normalised) units.

#include "PluginProcessor.h"

namespace mireltest
{
inline float realParam (const LarimonAudioProcessor& p, const juce::String& id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

// Through the normalised, host-notifying setter, as a host or the editor sets it.
inline void setRealParam (LarimonAudioProcessor& p, const juce::String& id, float value)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}
} // namespace mireltest
