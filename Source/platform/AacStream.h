#pragma once

#include "platform/FfmpegLibrary.h"

namespace mirel::platform
{
// The 16-bit quantisation of the AAC writers: a triangular dither of plus or minus one step (two
// draws of a linear congruential generator per sample), halves away from zero, clamped.
juce::int16 quantiseTo16Bits (float sample, juce::uint32& ditherState);

// Sends a frame (null: the end) to an encoder and writes every packet it gives back into its
// stream of the output context; a packet without a duration gets packetDuration (in the encoder's
// time base) when that is above 0. Returns 0 or the failing AVERROR.
int encodeAndWrite (AVFormatContext* format, AVCodecContext* encoder, AVStream* stream, AVPacket* packet, AVFrame* frame,
                    juce::int64 packetDuration = 0);

// A stereo AAC stream of FFmpeg's own encoder in an output context: planar float input collected
// into the encoder's frame size, time stamps counted in samples. Used on one thread.
struct AacStream
{
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    juce::int64 pts = 0;

    AacStream() = default;
    ~AacStream();
    AacStream (const AacStream&) = delete;
    AacStream& operator= (const AacStream&) = delete;

    // Adds the stream to the context (before its header is written); 0 or an AVERROR.
    int open (AVFormatContext* format, int sampleRate, int bitRate);
    // Queues planar samples and encodes the whole frames; 0 or an AVERROR.
    int write (AVFormatContext* format, const float* const* planes, int numSamples);
    // Encodes the short rest and drains the encoder; 0 or an AVERROR.
    int finish (AVFormatContext* format);

private:
    int drainQueue (AVFormatContext* format, bool all);
};
} // namespace mirel::platform
