#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace mirel::platform
{
// An MP4 file of one H.264 stream (libx264, fed NV12 frames) and one stereo AAC stream (FFmpeg's
// own encoder, fed 16-bit samples), through FFmpeg loaded at run time. Used on one thread.
struct Mp4OutputState;
struct Mp4OutputStateDeleter
{
    void operator() (Mp4OutputState*) const;
};
using Mp4Output = std::unique_ptr<Mp4OutputState, Mp4OutputStateDeleter>;

struct Mp4OutputSettings
{
    int width = 0, height = 0, fps = 30, videoBitRate = 0;
    int sampleRate = 48000, audioBitRate = 192000;
};

// An open file, or null with ffmpegResult set to the failing AVERROR (0 when FFmpeg or its H.264
// encoder is missing).
Mp4Output openMp4Output (const char* utf8Path, const Mp4OutputSettings& settings, int& ffmpegResult);
// One NV12 frame (the Y rows, then the interleaved UV rows, each lineBytes apart) at frame index
// pts; 0 or the failing AVERROR.
int writeMp4Video (Mp4OutputState* state, const juce::uint8* nv12, int lineBytes, juce::int64 pts);
// Interleaved stereo 16-bit frames, appended to the audio stream; 0 or the failing AVERROR.
int writeMp4Audio (Mp4OutputState* state, const juce::int16* interleaved, int frames);
// Drains both encoders, writes the end of the file and closes it; 0 or the first failing AVERROR.
// Without it the state is freed with no end written.
int finishMp4Output (Mp4OutputState* state);
// FFmpeg's text of a result.
juce::String ffmpegErrorText (int result);
} // namespace mirel::platform
