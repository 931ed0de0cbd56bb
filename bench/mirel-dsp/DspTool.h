#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <functional>

// Runs one DSP stage over a WAV file. Each subcommand registers itself with a Command.
namespace mireldsp
{
using CommandFn = std::function<int (const juce::StringArray& args)>;

struct Command
{
    Command (const char* name, const char* usage, CommandFn fn);
};

struct Registered
{
    juce::String name, usage;
    CommandFn fn;
};

std::vector<Registered>& registry();

// Reads a whole audio file; returns false and sets error when it cannot be read.
bool readWav (const juce::String& path, juce::AudioBuffer<float>& buffer, double& sampleRate, juce::String& error);

// Writes a 32-bit float WAV file; returns false on failure.
bool writeWav (const juce::String& path, const juce::AudioBuffer<float>& buffer, double sampleRate);
} // namespace mireldsp
