#pragma once

#include "takes/export/ExportFormats.h"

#include <memory>

namespace AudioExporter
{
// Takes the stereo mix block by block and writes one export file. Used by one thread.
class Writer
{
public:
    // Closes the file also without finish.
    virtual ~Writer() = default;
    // Appends one block of stereo samples in -1..+1 at the export rate; false on any failure.
    virtual bool write (const float* left, const float* right, int numSamples) = 0;
    // Completes and closes the file; true when it was completed without error.
    virtual bool finish() = 0;
};
} // namespace AudioExporter

struct LameApi;
const LameApi& lameLibrary();

// The writer of the format (0..4) for a new file at path, or null with the error text set. MP3
// goes through the given LAME (by default the process-wide one).
std::unique_ptr<AudioExporter::Writer> createExportWriter (int format, const juce::File& path, double sampleRate,
                                                          const ExportTags& tags, juce::String& error,
                                                          const LameApi& lame = lameLibrary());
