#pragma once

#include <juce_core/juce_core.h>
#include <atomic>

class LarimonAudioProcessor;

// The quick-controls model: switches, pad slots and their global hotkeys.
class QuickActions
{
public:
    explicit QuickActions (LarimonAudioProcessor& processor);
    ~QuickActions(); // releases the hotkeys

    // Pads started since construction (a press that stops a playing pad does not count).
    std::atomic<int> padStartCount { 0 };

private:
    LarimonAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE (QuickActions)
};
