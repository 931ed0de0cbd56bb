#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <memory>

namespace mirel::audio
{
// The formats sound files from outside are read in: WAV, AIFF, FLAC, Ogg Vorbis, and MP3
// through libmpg123.
void registerReadableFormats (juce::AudioFormatManager& formats);

// Header limits every reader of outside sound files keeps to.
constexpr unsigned int maxReadableChannels = 8;
constexpr double minReadableRate = 8000.0;
constexpr double maxReadableRate = 384000.0;

// A reader whose header was checked: 1 to 8 channels, a rate from 8000 to 384000 Hz, a sample
// size the reader knows, and at least one frame. `frames` is the header's length bounded (in
// 64 bits) by what the stream's bytes can hold. The format is the one the stream's first bytes
// name (WAV, AIFF, FLAC, Ogg, or MPEG audio by an ID3 tag or a frame sync): a stream that reader
// refuses is refused.
struct CheckedAudioReader
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 frames = 0;
    // No reader because the header's length is more than the stream can hold at all (a damaged
    // or crafted file rather than no sound file).
    bool damaged = false;
};

// Null reader when the stream is no readable sound file or its header is refused.
CheckedAudioReader openCheckedAudioReader (std::unique_ptr<juce::InputStream> input);
// The same through formats the caller registered with registerReadableFormats (and keeps).
CheckedAudioReader openCheckedAudioReader (juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> input);
CheckedAudioReader openCheckedAudioReader (const juce::File& file);

// Reads a whole file into a buffer with the file's channels. Refuses, with the reason in
// `error`, what the checked reader refuses, a header giving more frames than the file holds,
// and more than 2^28 samples (1 GiB as float).
bool readWholeAudioFile (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate, juce::String& error);
} // namespace mirel::audio
