#pragma once

#include "takes/export/AudioExporter.h"
#include "takes/export/LameLibrary.h"
#include "platform/CheckedFileOutputStream.h"

// Constant bit rate MP3 through LAME: an ID3v2 tag first, the LAME tag frame written back over
// the encoder's placeholder when finished.
class Mp3Writer : public AudioExporter::Writer
{
public:
    // A writer on the opened stream with LAME's settings made; null with the error text set.
    static std::unique_ptr<Mp3Writer> create (const LameApi& lame, std::unique_ptr<mirel::platform::CheckedFileOutputStream> stream,
                                              const juce::File& path, double sampleRate, int kbps, const ExportTags& tags,
                                              juce::String& error);
    ~Mp3Writer() override;

    bool write (const float* left, const float* right, int numSamples) override;
    bool finish() override;

private:
    Mp3Writer (const LameApi& lame, std::unique_ptr<mirel::platform::CheckedFileOutputStream> stream, lame_t encoder);

    const LameApi& api;
    std::unique_ptr<mirel::platform::CheckedFileOutputStream> file;
    lame_t encoder;
    juce::HeapBlock<unsigned char> bytes;
    size_t capacity = 0;
    juce::int64 audioStart = 0;

    unsigned char* room (size_t size);
};
