#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "dsp/MultiBandEq.h"

#include <functional>
#include <stdexcept>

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

// A number on the command line: digits, sign, point and exponent only, at least one digit, finite.
bool parseNumber (const juce::String& text, double& value);
bool parseNumber (const juce::String& text, float& value);

// A key: "C", "F#", "Bb" (any case) or 0..11; -1 when not a key.
int parseKey (const juce::String& text);
// A scale by name ("major", "harmonic-minor", "Minor Pentatonic") or index, Custom left out; -1
// when not a scale.
int parseScale (const juce::String& text);

// An equaliser band "type/frequency/gain/q", optionally followed by "/off".
bool parseBand (const juce::String& text, EqBand& band);

// Prints "usage: mirel-dsp " and the line to the error output; returns 2, the exit code of a wrong command line.
int usage (const char* line);

// A file a command cannot read; the tool prints the reason and exits with 2.
struct RefusedInput : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// readWav for a command: on failure it throws RefusedInput with the reason.
bool loadWav (const juce::String& path, juce::AudioBuffer<float>& buffer, double& sampleRate);

// loadWav for the voice stages: only mono or stereo files above 8000 Hz; prints why not.
bool loadVoiceWav (const juce::String& path, juce::AudioBuffer<float>& buffer, double& sampleRate);

// writeWav for a command: on failure "cannot write PATH" goes to the error output and false comes back.
bool saveWav (const juce::String& path, const juce::AudioBuffer<float>& buffer, double sampleRate);

// A copy of the file followed by `latency` samples of silence, so a delayed stage can flush.
juce::AudioBuffer<float> withTrailingSilence (const juce::AudioBuffer<float>& buffer, int latency);

// The processed copy with its first `latency` samples dropped, back to `length` samples.
juce::AudioBuffer<float> withoutLeadingDelay (const juce::AudioBuffer<float>& work, int latency, int length);

// The average of all channels over [start, start + n) into mono.
void mixToMono (const juce::AudioBuffer<float>& buffer, int start, int n, float* mono);
} // namespace mireldsp
