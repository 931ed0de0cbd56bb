#pragma once

#include <juce_core/juce_core.h>

namespace mirel::platform
{
// Moves what the folder holds into `to`, each file to the same relative path, for the one-time
// move of a store to another folder. When `to` does not exist the folder is renamed in one step;
// otherwise, or across file systems, file by file: renamed, or copied, compared and only then
// removed. A file whose place is taken by the same bytes just goes; one whose place is taken by
// anything else, a link, or a file that cannot be moved stays where it is, so a move that stops
// halfway loses nothing and the next call goes on. True when `from` is gone at the end.
bool moveFolderContents (const juce::File& from, const juce::File& to);
} // namespace mirel::platform
