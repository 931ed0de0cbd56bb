#pragma once

#include "takes/TakeEdit.h"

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

struct AlignResult
{
    bool success = false;
    double musicMatch = 0.0; // 0 to 1
    juce::String error;
};

// Aligns the new take to the target by the music and adds it as a comp of the target's
// "take.json". False with the error text when it cannot.
bool compStretchFromTake (const PunchInRequest& request, const juce::File& newTakeFolder, TakeEdit::Comp& comp,
                          AlignResult& result, juce::String& error);
