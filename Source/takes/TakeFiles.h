#pragma once

#include <limits>

#include "takes/TakeEdit.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// The playable audio of one take folder: the stems, or their edited renders while those are
// current. A plain value that owns only file names.
struct TakeFiles
{
    juce::File folder;
    juce::File mix;             // "Mix.wav", or the empty file
    juce::File vocal;           // "Vocal (processed).wav" or its current edited render, or the empty file
    juce::File backing;         // "Backing.wav" or its current edited render, or the empty file
    bool vocalEdited = false;   // vocal is "analysis/Vocal (edited).wav"
    bool backingEdited = false; // backing is "analysis/Backing (edited).wav"

    // Both vocal and backing exist as files.
    bool hasLines() const;
    // 2 with lines, else 1 with a mix, else 0.
    int kind() const;
    // With lines 0 is the vocal and 1 the backing; without, 0 is the mix; the empty file otherwise.
    juce::File lineFile (int index) const;
};

// The take's files under the document in its "take.json". Without "render.json" and "music.json"
// in "analysis" only file attributes are looked at.
TakeFiles resolveTakeFiles (const juce::File& takeFolder);
// The take's files under the given, possibly unsaved, document.
TakeFiles resolveTakeFilesWithEdits (const juce::File& takeFolder, const TakeEdit& edit);

// What "analysis/render.json" holds under "key" while "Vocal (edited).wav" is current; empty when
// the document has no render edits.
juce::String makeRenderKey (const TakeEdit& edit);

// The "key" of "analysis/render.json": the render key the edited vocal was made from; empty when the
// file is missing, unreadable or holds no key text.
juce::String readRenderKey (const juce::File& takeFolder);

// The named child of the folder when it exists and is no folder, else the empty file.
juce::File existingTakeFile (const juce::File& folder, const juce::String& name);

// "analysis/Backing (edited).wav" is the current render of the music edit.
bool isBackingEditCurrent (const juce::File& takeFolder, const juce::var& musicEdit);

// The longest take read: every take reader counts its frames in an int.
constexpr juce::int64 longestTakeFrames = std::numeric_limits<int>::max();
// A checked reader of a take's audio file (the shared folder's headers are outside input), its
// length bounded by what the file holds and by longestTakeFrames; none when the file can't be
// opened or is refused. `damaged` tells a header that claims more than the file can hold.
struct TakeSound
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    bool damaged = false;
};
TakeSound openTakeSound (const juce::File& file);
std::unique_ptr<juce::AudioFormatReader> takeAudioFormats (const juce::File& file);
// "Can't read %file%: it is damaged or too long", translated, with the file's name.
juce::String damagedTakeFileText (const juce::File& file);
// Reads the whole file, its first `channels` channels (a mono file gives one), in chunks into a
// buffer that grows with what was read. False when it can't: with the damaged text in error for
// a damaged header, a length past what a read may hold (2^31 samples) or an allocation that
// fails; with error empty for a missing or unreadable file (each caller says that its own way).
bool readWholeTakeFile (const juce::File& file, int channels, juce::AudioBuffer<float>& buffer, double& sampleRate,
                        juce::String& error);
// A voice file's first channel (readable, 1 to 2^31 - 1 frames), with its rate; false when not.
bool readVoiceFirstChannel (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate);
bool readVoiceFirstChannel (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate,
                            juce::String& error);

// Reads n samples from start into the two channels of buffer (cleared first; past the end stays
// silent); a mono file feeds both. False when the reader fails.
bool readTakeChunk (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer, juce::int64 start, int n);
