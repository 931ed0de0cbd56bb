#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace mireltest
{
// The left channel of a sound file; empty when it cannot be read.
inline std::vector<float> readWavLeft (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples(), 0, true, true);
    return { b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples() };
}

// Writes the buffer as a WAV file in place of any file there (32-bit float unless bits says).
inline void saveWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate, int bits = 32)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) buffer.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
}

// Two channels of independent uniform noise in [-amp, amp], the same for the same seed.
inline juce::AudioBuffer<float> stereoNoise (int frames, float amp, unsigned seed)
{
    juce::AudioBuffer<float> b (2, frames);
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> d (-amp, amp);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            b.setSample (c, i, d (gen));
    return b;
}
} // namespace mireltest
