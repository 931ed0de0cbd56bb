#pragma once

#include <juce_core/juce_core.h>

namespace mrlive
{
// One event of the stage log.
struct StageLogEntry
{
    int size = 0;         // 0 small, 1 medium, 2 large gift
    juce::String viewer;  // trimmed, may be empty
    juce::String text;    // translated outcome
    bool tookEffect = true; // false when the hall was full
};
} // namespace mrlive
