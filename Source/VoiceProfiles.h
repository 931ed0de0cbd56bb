#pragma once

#include <juce_core/juce_core.h>
#include <vector>

// One singer and the range of their voice (MIDI note numbers).
struct SingerProfile
{
    juce::String id;
    juce::String name;
    float rangeLow = 0.0f;    // outer limits
    float rangeHigh = 0.0f;
    float comfortLow = 0.0f;  // the comfortable part
    float comfortHigh = 0.0f;
    juce::int64 measured = 0; // milliseconds since 1970 of the last measurement; 0 = never
};

// The singer list and the id of the main singer.
struct VoiceProfiles
{
    std::vector<SingerProfile> singers;
    juce::String main;
};
