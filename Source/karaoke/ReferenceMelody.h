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
// One line: {"v": 1, "total", "singer", "at", "notes"}, each note "start,length,pitch;" with two decimals.
juce::String melodyToJson (const ReferenceMelody& melody);
// The melody of the text, or an empty one when anything in it is wrong.
ReferenceMelody melodyFromJson (const juce::String& text);
ReferenceMelody melodyFromJson (const void* data, size_t size);
ReferenceMelody loadMelody (const juce::String& videoId);
// False for an unaccepted id, fewer than 20 notes or a failed write (the old file stays).
bool saveMelody (const juce::String& videoId, const ReferenceMelody& melody);
