#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace mireltest
{
// x as a mono WAV of 32-bit float samples, its folder made when missing; false when it could not
// be written.
inline bool writeFloatWav (const juce::File& file, const std::vector<float>& x, double rate)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate, 1, 32, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    const float* channels[] = { x.data() };
    return writer->writeFromFloatArrays (channels, 1, (int) x.size());
}
} // namespace mireltest
