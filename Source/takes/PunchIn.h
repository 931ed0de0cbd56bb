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

namespace TakeEdit
{
// One comp or punch-in segment of a take's "take.json".
struct Comp
{
    juce::String file;
    double at = 0.0;
    double fadeMs = 20.0;
    juce::String source;
    double start = 0.0;
    bool punch = false;
};
} // namespace TakeEdit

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
