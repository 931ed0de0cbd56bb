#pragma once

#include "takes/export/AudioExporter.h"
#include "platform/CheckedFileOutputStream.h"

#include <juce_audio_formats/juce_audio_formats.h>

// Stereo PCM WAV through the framework's writer: 24-bit plain (format 3) or 16-bit with
// triangular dither (format 4), the tags as INAM, IART and CMNT.
class WavWriter : public AudioExporter::Writer
{
public:
    // A writer on the opened stream; error set and openedOk false when the framework refuses.
    WavWriter (std::unique_ptr<mirel::platform::CheckedFileOutputStream> stream, double sampleRate, int bitsPerSample,
               const ExportTags& tags);
    ~WavWriter() override;

    bool openedOk() const { return writer != nullptr; }
    bool write (const float* left, const float* right, int numSamples) override;
    bool finish() override;

private:
    std::unique_ptr<mirel::platform::CheckedFileOutputStream> file;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    bool dither;
    juce::AudioBuffer<float> scratch;
    juce::Random generator { 19794 };
};
