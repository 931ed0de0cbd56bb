#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The take folders of the recordings root as the recordings list shows them.
namespace takes
{
// One listed take.
struct ListedTake
{
    juce::File folder;
    juce::String name;          // the folder's own name
    juce::int64 timeMs = 0;     // when the take was made, ms since 1970
    double seconds = 0.0;       // length of the first stem, 0 when unknown
    juce::Array<juce::File> stems; // the stems that exist, in takeStemNames order
    juce::int64 totalBytes = 0; // every regular file under the folder
    bool hasSettings = false;   // "recording.json" exists as a file
};

// "Mix.wav", "Vocal (processed).wav", "Backing.wav", "Vocal (dry).wav".
const juce::StringArray& takeStemNames();

// The stem files of the folder that exist, in takeStemNames order.
juce::Array<juce::File> existingStems (const juce::File& folder);

// When the take was made: the folder's birth time where the file system keeps one, else
// "startedAt" of its "recording.json", else the time in a "Take %Y-%m-%d %H-%M-%S" name, else the
// first stem's modification time; 0 when none is known. Without useBirthTime the folder is read as
// on a file system that keeps no birth time.
juce::int64 takeTimeMs (const juce::File& folder, const juce::File& firstStem, bool useBirthTime = true);
// The folder's birth time in ms, 0 when the file system gives none.
juce::int64 birthTimeMs (const juce::File& file);

// The summed size of the regular files under the folder; links are neither followed nor counted.
juce::int64 regularFilesSize (const juce::File& folder);

// Takes of the root newest first, at most limit; the folder to leave out (the take being
// recorded) is matched by its exact path.
std::vector<ListedTake> scanTakeFolders (const juce::File& root, const juce::File& leaveOut, int limit = 300,
                                         bool useBirthTime = true);

// A folder name the user may give a take: not empty, no leading "." or "~", no control character.
bool isAcceptableTakeName (const juce::String& name);
} // namespace takes
