#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// One step of a level meter's smoothing: 0.72 of the old value, 0.28 of the new reading,
// which is taken as 0..1.
inline void smoothMeter (std::atomic<float>& meter, float reading) noexcept
{
    meter.store (meter.load() * 0.72f + juce::jlimit (0.0f, 1.0f, reading) * 0.28f);
}
