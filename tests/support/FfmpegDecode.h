#pragma once

// A written sound file decoded by the ffmpeg command-line tool (an independent decoder) into
// interleaved stereo floats; empty when ffmpeg fails.

#include <juce_core/juce_core.h>

#include <cstring>
#include <vector>

namespace mireltest
{
inline std::vector<float> decodeWithFfmpeg (const juce::File& file)
{
    const auto raw = file.getSiblingFile (file.getFileNameWithoutExtension() + ".decoded.f32");
    juce::ChildProcess ffmpeg;
    if (! ffmpeg.start (juce::StringArray { "ffmpeg", "-v", "error", "-y", "-i", file.getFullPathName(), "-f", "f32le",
                                            "-ac", "2", raw.getFullPathName() })
        || ! ffmpeg.waitForProcessToFinish (60000) || ffmpeg.getExitCode() != 0)
        return {};
    juce::MemoryBlock bytes;
    raw.loadFileAsData (bytes);
    raw.deleteFile();
    std::vector<float> out (bytes.getSize() / sizeof (float));
    if (! out.empty())
        std::memcpy (out.data(), bytes.getData(), out.size() * sizeof (float));
    return out;
}
} // namespace mireltest
