#pragma once

#include <juce_core/juce_core.h>

// A phrase the take editor asked to sing again: the next saved take goes into the target take.
struct PunchInRequest
{
    bool armed = false;
    juce::File targetFolder;
    double start = 0.0, end = 0.0; // seconds
};

// The process-wide request (message thread).
PunchInRequest& pendingPunchIn();
