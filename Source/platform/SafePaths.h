#pragma once

#include <juce_core/juce_core.h>

// Paths named by files from outside (a shared take folder's documents), kept inside their folder.
namespace mirel::platform
{
// A relative path of "/"-separated parts: not empty, no leading "/", no part empty, "." or "..",
// none starting with "~", none holding "\", ":", NUL or a control character.
bool isSafeRelativePath (const juce::String& relative);

// The folder's path with the relative path appended; the empty file when the path is not safe or
// the folder is the empty file. (juce::File::getChildFile reads "~x" as a home folder and "/x" as
// an absolute path.)
juce::File safeChildFile (const juce::File& folder, const juce::String& relative);

// The file's real path (symbolic links, "." and ".." resolved); the empty file when it does not
// exist.
juce::File realPathOf (const juce::File& file);

// A regular file whose real path lies inside the folder's real path.
bool isInsideFolder (const juce::File& file, const juce::File& folder);
} // namespace mirel::platform
