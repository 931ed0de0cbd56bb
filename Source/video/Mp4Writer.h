#pragma once

#include "platform/Mp4File.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

// The music video file: one H.264 stream of NV12 frames and one AAC stereo stream of 16-bit PCM in
// MPEG-4. One writer lives on one thread (the render job's worker): it is opened, fed samples in
// time order and finished, or destroyed on cancel. Times and durations are in 100 ns units.
struct Mp4Writer
{
    struct Settings
    {
        int width = 0, height = 0; // above 0 and even
        int fps = 30;
        int videoBitRate = 0;
        double sampleRate = 48000.0; // 44,100 or 48,000
        int audioBitRate = 192000;
    };

    mirel::platform::Mp4Output writer;
    juce::uint32 videoStream = 0, audioStream = 1;
    Settings settings;
    juce::int64 videoFramesWritten = 0; // the caller adds 1 after each video sample written
    juce::int64 audioFramesWritten = 0;
    juce::uint32 ditherState = 22222;
    std::vector<juce::uint8> nv12; // the caller sizes it to width * height * 3 / 2
    std::vector<juce::int16> pendingPcm; // interleaved left, right
    juce::uint64 pendingRead = 0; // frames at the front of pendingPcm already written
    juce::String firstError;

    // Sees every sample handed to writeSample (stream, time, duration, bytes); for tests.
    std::function<void (juce::uint32, juce::int64, juce::int64, size_t)> sampleSeen;

    // A writer ready for samples, or null with the error text. An existing regular file (or a
    // symbolic link itself) at the path is removed first.
    static std::unique_ptr<Mp4Writer> open (const juce::String& path, const Settings& settings, juce::String& error);
    // Writes one sample: NV12 bytes on the video stream, interleaved 16-bit stereo on the audio one.
    bool writeSample (juce::uint32 stream, const void* bytes, size_t byteCount, juce::int64 time, juce::int64 duration);
    // Quantises with dither and queues; false only for a null writer.
    static bool writeAudio (Mp4Writer* writer, const float* left, const float* right, int frameCount);
    // Writes queued audio until audioFramesWritten reaches the limit (a negative limit: everything).
    bool flushAudio (juce::int64 frameLimit);
    // Writes the rest of the audio, ends the file and frees the writer; a null writer succeeds.
    static bool finish (std::unique_ptr<Mp4Writer> writer, juce::String& error);
    // Frees everything without ending the file, which stays on disk for the caller.
    static void destroy (std::unique_ptr<Mp4Writer> writer);
};

// The text followed by " (0x", the code as 8 lower-case hexadecimal digits, and ")".
juce::String hresultText (const juce::String& text, int code);
