#pragma once

#include "services/JsonWriter.h"

#include <juce_core/juce_core.h>

// The small JSON stores of the presets: read whole, written whole through a temporary file.
namespace presetstore
{
struct ReadResult
{
    juce::var root;     // the parsed object; void when missing or broken
    bool broken = false; // the file exists but is not a JSON object
    juce::String error;  // why it is broken (English)
};

// A missing path, file or a folder in its place reads as void without an error.
ReadResult read (const juce::File& file);

// Writes the value multi-line with CR LF (or as one line) through the atomic-write helper. A file
// in the way that does not parse is moved aside first and kept; false when that or the write fails.
bool write (const juce::File& file, const juce::var& root, JsonLayout layout = JsonLayout::multiLine);
} // namespace presetstore
