#pragma once

#include <juce_core/juce_core.h>

namespace mirel::platform
{
// Writes the whole file through a hidden temporary file beside it and a rename, so a reader never
// sees half a file and a failed write leaves the old one. Creates the parent folder.
bool writeFileAtomically (const juce::File& target, const void* data, size_t size);
bool writeFileAtomically (const juce::File& target, const juce::String& text);

// Moves a broken file aside as "<name>.broken-<timestamp>" so that it is not overwritten.
// Returns the new location (or a non-existent file when the move failed).
juce::File keepBrokenFileAside (const juce::File& file);
} // namespace mirel::platform
