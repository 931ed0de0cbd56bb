#pragma once

#include <juce_core/juce_core.h>
#include <vector>

// One singer and the measured voice range (MIDI note numbers).
struct SingerProfile
{
    juce::String id, name;
    float rangeLow = 0.0f, rangeHigh = 0.0f;
    float comfortLow = 0.0f, comfortHigh = 0.0f;
    juce::int64 measured = 0; // ms since 1970 of the last measurement, 0 = never
};

struct VoiceProfiles
{
    std::vector<SingerProfile> singers;
    juce::String main; // id of the main singer

    const SingerProfile* find (const juce::String& id) const;

    // Writes "voice_profiles.json"; true on success.
    bool save (const juce::File& file) const;
};

// The profiles in the file; an empty list and main id when it is missing or unreadable.
VoiceProfiles loadVoiceProfiles (const juce::File& file);

// "voice_profiles.json" in the application data folder.
juce::File voiceProfilesFile();

// Line breaks and tabs become blanks, runs of blanks collapse to one, ends trimmed.
juce::String sanitisePresetName (const juce::String& text);
