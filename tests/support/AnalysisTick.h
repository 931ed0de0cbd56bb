#pragma once

// The processor's 250 ms analysis tick driven by hand, and parameters read and set in real units.

#include "PluginProcessor.h"
#include "ProcessorParameters.h"

namespace mireltest
{
inline void analysisTick (LarimonAudioProcessor& p)
{
    static_cast<juce::Timer&> (p).timerCallback();
}

// Counts what the host is told.
struct HostNotifications : juce::AudioProcessorListener
{
    int changes = 0, begins = 0, ends = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
};
} // namespace mireltest
