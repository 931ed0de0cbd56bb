#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Sizes, disk estimates and folder rules of takes.
namespace takes
{
// Whole MB below 1 GB, GB with one decimal below 100 GB, whole GB above (1 MB = 2^20 bytes).
juce::String formatSizeText (juce::int64 bytes);
// "99+ h" from 99 hours, whole hours " h" from one hour (rounded), else whole minutes " min"
// (rounded, at least 1).
juce::String formatDurationEstimate (double seconds);

// Bytes a take writes per sample frame: 6 for Mix.wav, 8 more for bit 2, 4 for bit 4, 8 for bit 8.
int recordingBytesPerFrame (int mask);
// Seconds of recording that fit in the free bytes at the rate; a rate of 0 (no device yet) gives
// an unbounded figure when anything is free.
double recordingSecondsThatFit (juce::int64 freeBytes, int mask, double sampleRate);

// Bytes free to the user on the volume of the folder, asked of its nearest existing ancestor;
// 0 when unknown.
juce::int64 freeBytesForFolder (const juce::File& folder);

// The karaoke song's title as a folder name: trimmed, the characters " # @ , ; : < > * ^ | ? \ /
// and control characters removed, at most 80 characters, no leading dots, no trailing dots or
// blanks. Empty when nothing usable is left (also for a name made of dots).
juce::String takeNameFromTitle (const juce::String& title);
// Moves the take folder to the title's name in the same parent ("Name", "Name (2)", ...). The new
// folder on success, otherwise the folder unchanged.
juce::File renameTakeToTitle (const juce::File& takeFolder, const juce::String& title);

// A folder that may be deleted as a take: its real path is a direct child of the root, it is no
// symbolic link, and it holds "recording.json" or one of the four stems.
bool isDeletableTake (const juce::File& takeFolder, const juce::File& recordingsRoot);

// Take folders of the root that hold at least one .wav file, newest first (by their record's or
// folder's modification time); at most limit (0 or less: all).
juce::Array<juce::File> listTakeFolders (const juce::File& recordingsRoot, int limit);
// The take folders of the recordings folder with something to play (a mix, or a vocal and a
// backing), newest first by takeTimeMs (folder), at most limit (a negative limit: none).
juce::Array<juce::File> listTakesForVideo (int limit);

// The .wav files directly in the folder and their total size.
struct WavFileCount
{
    int count = 0;
    juce::int64 bytes = 0;
};
WavFileCount countTakeFiles (const juce::File& takeFolder);
} // namespace takes
