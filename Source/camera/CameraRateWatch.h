#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace mrcam
{
// Once a second: does the open camera deliver clearly fewer frames than its nominal rate? Four
// seconds in a row below 75 % raise the verdict, three at 90 % or more clear it.
struct CameraRateWatch
{
    bool slow = false;
    int slowSeconds = 0;
    int goodSeconds = 0;
    int count = 0;                   // measurements since the last reset
    std::array<float, 4> recent {}; // written round-robin at count modulo 4
    juce::String cameraId;
    float nominal = 0.0f;

    // The verdict. Disabled, no nominal rate, another camera or a nominal change above 0.5 fps
    // reset the watch and answer false; the first measurement of a new camera only primes it.
    bool update (float measuredFps, float nominalFps, bool enabled, const juce::String& camera);
    // The mean of the last min (count, 4) measurements; 0 before the first.
    float recentMean() const;
};
} // namespace mrcam
