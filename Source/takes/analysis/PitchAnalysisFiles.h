#pragma once

#include "takes/analysis/PitchAnalysis.h"

// The pitch analysis kept in the take folder ("analysis/pitch.bin" and "analysis/notes.json"),
// current while the voice file it was made from is unchanged.
namespace pitchanalysis
{
// MD5 of the whole voice file as 32 lowercase hex digits; empty for no path, a missing file or a
// folder; 32 zeros when the file can't be opened.
juce::String hashDryVocal (const juce::File& voiceFile);
// Writes both files (pitch.bin first, notes.json last); true when both were written.
bool writePitchAnalysis (const juce::File& takeFolder, const Result& result, const juce::String& dryHash);
// Reads a current pair; the result is replaced only on success.
bool readPitchAnalysis (const juce::File& takeFolder, const juce::String& expectedHash, Result& result);
// The stored analysis when current, else the voice file analysed and stored. Empty with the error
// set on failure.
Result analysePitchJob (const juce::File& takeFolder, const juce::File& voiceFile, juce::String& error,
                        const CancelCheck& cancelled);
} // namespace pitchanalysis
