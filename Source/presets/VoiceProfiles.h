#pragma once

#include "presets/PresetNames.h"

#include <juce_core/juce_core.h>
#include <vector>

// A span of MIDI notes (60 = middle C, fractions allowed); valid only when low < high.
struct NoteRange
{
    float low = 0.0f, high = 0.0f;
};

// One singer and the measured voice.
struct SingerProfile
{
    juce::String id, name;
    NoteRange range;   // the whole reach
    NoteRange comfort; // the comfortable zone
    juce::int64 measured = 0; // ms since 1970 of the last measurement, 0 = not known
};

// The singers of "voice_profiles.json" and the id of the main one.
struct VoiceProfiles
{
    std::vector<SingerProfile> singers;
    juce::String main; // empty exactly when there are no singers (after a load)

    // The first singer with exactly this id, or null.
    const SingerProfile* findById (const juce::String& id) const;
    // The first singer whose name equals the cleaned name without regard to case, or null.
    const SingerProfile* findByName (const juce::String& name) const;

    // Writes the whole store (CR LF line ends); true when the file was written.
    bool save (const juce::File& file) const;
};

// The profiles in the file; an empty store when it is missing, a folder or broken.
VoiceProfiles loadVoiceProfiles (const juce::File& file);

// "voice_profiles.json" in the application data folder.
juce::File voiceProfilesFile();

NoteRange readNoteRange (const juce::var& value);
// {"low", "high"}, each rounded to hundredths.
juce::var noteRangeToVar (NoteRange range);

// "C4" for 60, "C#4" for 61, "C-1" for 0, "B-2" for -1 (sharps only).
juce::String midiNoteName (float note);
// The names of low and high joined by " – ".
juce::String voiceRangeText (NoteRange range);
