#pragma once

#include <juce_core/juce_core.h>

namespace mirel::platform
{
// Writes the whole file through a hidden temporary file beside it and a rename, so a reader never
// sees half a file and a failed write leaves the old one. Creates the parent folder. The temporary
// file is opened with the mode (less the umask), so the file has it from its first byte.
bool writeFileAtomically (const juce::File& target, const void* data, size_t size, int mode = 0644);
bool writeFileAtomically (const juce::File& target, const juce::String& text, int mode = 0644);

// Moves a broken file aside as "<name>.broken-<timestamp>" so that it is not overwritten.
// Returns the new location (or a non-existent file when the move failed).
juce::File keepBrokenFileAside (const juce::File& file);
} // namespace mirel::platform
