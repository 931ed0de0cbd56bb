#pragma once

#include <juce_core/juce_core.h>

class LarimonAudioProcessor;

// The session file: exactly the processor's state blob, as hosts and the autosave keep it.
namespace mainwindow
{
// Larger files are refused unread: no state blob comes near this size.
constexpr juce::int64 maxStateFileBytes = 16 * 1024 * 1024;

enum class StateLoad
{
    loaded,
    unreadable, // missing, not a plain file, unreadable or over the size limit
    refused     // read, but the processor's state restore refused the blob and changed nothing
};

// Reads the whole file and hands it to the processor's state restore. Message thread.
StateLoad loadStateFile (LarimonAudioProcessor& processor, const juce::File& file);

// Replaces the file's contents with the state blob (through a temporary file).
bool saveStateFile (LarimonAudioProcessor& processor, const juce::File& file);
} // namespace mainwindow
