#pragma once

#include <juce_core/juce_core.h>
#include <atomic>

class LarimonAudioProcessor;
class SfxEngine;

// The quick-controls model: switches, pad slots and their global hotkeys.
class QuickActions
{
public:
    QuickActions (LarimonAudioProcessor& processor, SfxEngine& sfxEngine);
    ~QuickActions(); // releases the hotkeys

    // Pads started since construction (a press that stops a playing pad does not count).
    std::atomic<int> padStartCount { 0 };

private:
    LarimonAudioProcessor& processor;
    SfxEngine& sfxEngine;

    JUCE_DECLARE_NON_COPYABLE (QuickActions)
};
