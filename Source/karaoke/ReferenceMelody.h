#pragma once

#include "dsp/SungNoteTracker.h"

#include <juce_core/juce_core.h>

#include <vector>

// The notes of a song's best kept performance, against which later singing is rated. One file
// per song: "<videoId>.json" in the folder "Melodies" of the application data.
struct ReferenceMelody
{
    float total = 0.0f; // score of the performance, 0..100
    juce::String singer; // display name
    juce::int64 at = 0;  // ms since 1970
    std::vector<MelodyNote> notes;

    static constexpr int maxSingerLength = 60;
    static constexpr size_t maxNotes = 20000;
    static constexpr size_t minSavedNotes = 20;
    static constexpr juce::int64 maxFileBytes = 2 * 1024 * 1024;
};

// The song's melody file; an empty File when the id is no video id.
juce::File melodyFileFor (const juce::String& videoId);
// The notes as the file keeps them: two decimals, only those that are valid notes then (a length
// of 0.004 would be 0.00 and make the whole file unreadable).
std::vector<MelodyNote> writtenNotes (const ReferenceMelody& melody);
// One line: {"v": 1, "total", "singer", "at", "notes"}, each note "start,length,pitch;" with two decimals.
juce::String melodyToJson (const ReferenceMelody& melody);
// The melody of the text, or an empty one when anything in it is wrong.
ReferenceMelody melodyFromJson (const juce::String& text);
ReferenceMelody melodyFromJson (const void* data, size_t size);
ReferenceMelody loadMelody (const juce::String& videoId);
// False for an unaccepted id, fewer than 20 written notes or a failed write (the old file stays).
bool saveMelody (const juce::String& videoId, const ReferenceMelody& melody);
