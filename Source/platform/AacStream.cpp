/*
 * Turns planar stereo floats into AAC packets in an FFmpeg output context. Samples written go into
 * a queue, drainQueue cuts them into encoder frames, and encodeAndWrite sends each frame and moves
 * the resulting packets to the muxer. Finishing does the same for the short rest and then sends
 * the null frame that ends the encoder. open must succeed first, since the other steps use its
 * queue, frame and packet unchecked.
 */
#include "platform/AacStream.h"

#include <cmath>

namespace mirel::platform
{
namespace
{
const FfmpegApi& ff() { return ffmpegLibrary(); }
} // namespace

juce::int16 quantiseTo16Bits (float sample, juce::uint32& ditherState)
{
    const auto draw = [&ditherState] {
        ditherState = ditherState * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly and give 0 up to but not including 1: state 0 steps
        // to 1013904223, which gives 3960563 / 16777216, about 0.236.
        return (float) (ditherState >> 8) / 16777216.0f;
    };
    const float u1 = draw();
    const float u2 = draw();
    // Clamped before the cast, which is undefined outside the 16-bit range: sample 1.0 with a
    // dither of 0.6 rounds to 32768 and is held at 32767.
    return (juce::int16) juce::jlimit (-32768.0f, 32767.0f, std::round (u1 - u2 + sample * 32767.0f));
}

int encodeAndWrite (AVFormatContext* format, AVCodecContext* encoder, AVStream* stream, AVPacket* packet, AVFrame* frame,
                    juce::int64 packetDuration)
{
    int r = ff().avcodec_send_frame (encoder, frame);
    if (r < 0)
        return r;
    for (;;)
    {
        r = ff().avcodec_receive_packet (encoder, packet);
        // The encoder wants more input, or has given its last packet after the null frame; neither
        // is an error.
        if (r == AVERROR (EAGAIN) || r == AVERROR_EOF)
            return 0;
        if (r < 0)
            return r;
        if (packet->duration <= 0 && packetDuration > 0)
            packet->duration = packetDuration;
        // Writing the header may have changed the stream's time base, so the encoder's sample
        // counts are converted for each packet.
        ff().av_packet_rescale_ts (packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        r = ff().av_interleaved_write_frame (format, packet);
        ff().av_packet_unref (packet);
        if (r < 0)
            return r;
        if (format->pb != nullptr && format->pb->error < 0)
            return format->pb->error;
    }
}

AacStream::~AacStream()
{
    // Without the libraries the function pointers are null, and nothing can have been allocated.
    if (! ff().loaded)
        return;
    ff().av_packet_free (&packet);
    ff().av_frame_free (&frame);
    if (fifo != nullptr)
        ff().av_audio_fifo_free (fifo);
    ff().avcodec_free_context (&encoder);
}

int AacStream::open (AVFormatContext* format, int sampleRate, int bitRate)
{
    const AVCodec* codec = ff().avcodec_find_encoder_by_name ("aac");
    if (codec == nullptr)
        return AVERROR_ENCODER_NOT_FOUND;
    stream = ff().avformat_new_stream (format, nullptr);
    encoder = ff().avcodec_alloc_context3 (codec);
    if (stream == nullptr || encoder == nullptr)
        return AVERROR (ENOMEM);
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder->bit_rate = bitRate;
    encoder->sample_rate = sampleRate;
    ff().av_channel_layout_default (&encoder->ch_layout, 2);
    encoder->time_base = AVRational { 1, sampleRate };
    if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int r = ff().avcodec_open2 (encoder, codec, nullptr);
    if (r < 0 || (r = ff().avcodec_parameters_from_context (stream->codecpar, encoder)) < 0)
        return r;
    stream->time_base = encoder->time_base;

    // The frame size is known only once the encoder is open.
    fifo = ff().av_audio_fifo_alloc (AV_SAMPLE_FMT_FLTP, 2, encoder->frame_size);
    frame = ff().av_frame_alloc();
    packet = ff().av_packet_alloc();
    if (fifo == nullptr || frame == nullptr || packet == nullptr)
        return AVERROR (ENOMEM);
    frame->nb_samples = encoder->frame_size;
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = sampleRate;
    if ((r = ff().av_channel_layout_copy (&frame->ch_layout, &encoder->ch_layout)) < 0)
        return r;
    return ff().av_frame_get_buffer (frame, 0);
}

int AacStream::drainQueue (AVFormatContext* format, bool all)
{
    // With a frame size of 1024, 2500 queued samples give two frames stamped 0 and 1024; the other
    // 452 wait for more input, or go out at 2048 when all is set.
    while (ff().av_audio_fifo_size (fifo) >= encoder->frame_size || (all && ff().av_audio_fifo_size (fifo) > 0))
    {
        const int n = std::min (ff().av_audio_fifo_size (fifo), encoder->frame_size);
        // The encoder may still hold the previous frame's buffer, which must not be overwritten.
        int r = ff().av_frame_make_writable (frame);
        if (r < 0)
            return r;
        frame->nb_samples = n;
        if (ff().av_audio_fifo_read (fifo, reinterpret_cast<void**> (frame->data), n) != n)
            return AVERROR (EIO);
        frame->pts = pts;
        pts += n;
        if ((r = encodeAndWrite (format, encoder, stream, packet, frame)) < 0)
            return r;
    }
    return 0;
}

int AacStream::write (AVFormatContext* format, const float* const* planes, int numSamples)
{
    if (numSamples < 1)
        return 0;
    void* data[] = { const_cast<float*> (planes[0]), const_cast<float*> (planes[1]) };
    if (ff().av_audio_fifo_write (fifo, data, numSamples) != numSamples)
        return AVERROR (ENOMEM);
    return drainQueue (format, false);
}

int AacStream::finish (AVFormatContext* format)
{
    const int r = drainQueue (format, true);
    return r < 0 ? r : encodeAndWrite (format, encoder, stream, packet, nullptr);
}
} // namespace mirel::platform
