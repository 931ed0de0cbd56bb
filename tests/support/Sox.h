#pragma once

#include "ChildProcesses.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <vector>

namespace mireltest
{
inline juce::File soxProgram() { return juce::File ("/usr/bin/sox"); }

// Runs sox with the arguments (no shell); its output goes to a log beside the first file named
// in them, or to /dev/null. True when it ended with 0 within 60 s.
inline bool runSox (const juce::StringArray& args, const juce::File& log = juce::File ("/dev/null"))
{
    const int child = spawn (soxProgram(), args, {}, log);
    int code = -1;
    return child >= 0 && waitFor (child, 60000, &code) && code == 0;
}

// The 32-bit floats of a raw file (as sox writes "-t raw -e floating-point -b 32").
inline std::vector<float> readRawFloats (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    std::vector<float> out (data.getSize() / sizeof (float));
    std::memcpy (out.data(), data.getData(), out.size() * sizeof (float));
    return out;
}

// A sound file's samples, every channel, as floats.
inline juce::AudioBuffer<float> readSoundFile (const juce::File& file, double* rate = nullptr)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    if (rate != nullptr)
        *rate = reader->sampleRate;
    return buffer;
}
} // namespace mireltest
