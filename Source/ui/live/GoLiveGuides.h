#pragma once

#include <juce_core/juce_core.h>

#include <array>

// Steps for going live with Mirel's camera and Mix Out in a streaming application. Steps are
// English and may hold "**" bold marks; they are translated when shown.
struct GoLiveGuide
{
    const char* appName;
    const char* const* steps;
    int numSteps;
};

inline constexpr int numGoLiveGuides = 3;

// 0 "TikTok LIVE", 1 "OBS", 2 "Streamlabs": the order of the Output screen's choices.
extern const std::array<GoLiveGuide, numGoLiveGuides> goLiveGuides;

// The guide's translated steps as numbered lines ("1.  step\n"); empty for an unknown index.
juce::String goLiveGuideText (int app);
