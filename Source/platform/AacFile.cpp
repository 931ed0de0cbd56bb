#include "platform/AacFile.h"

#include "platform/FfmpegLibrary.h"

#include <cmath>
#include <vector>

namespace mirel::platform
{
namespace
{
const FfmpegApi& ff() { return ffmpegLibrary(); }
} // namespace

struct AacSinkState
{
    AVFormatContext* format = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    bool headerWritten = false, finished = false, failed = false;
    juce::int64 pts = 0;
    juce::uint32 dither = 22222;
    std::vector<float> planes[2];

    ~AacSinkState()
    {
        ff().av_packet_free (&packet);
        ff().av_frame_free (&frame);
        if (fifo != nullptr)
            ff().av_audio_fifo_free (fifo);
        ff().avcodec_free_context (&encoder);
        if (format != nullptr)
        {
            if (format->pb != nullptr)
                ff().avio_closep (&format->pb);
            ff().avformat_free_context (format);
        }
    }

    // One draw of the dither generator, 0..1.
    float draw()
    {
        dither = dither * 1664525u + 1013904223u;
        return (float) (dither >> 8) / 16777216.0f;
    }

    bool ioOk() const { return format != nullptr && format->pb != nullptr && format->pb->error == 0; }

    // Sends a frame (null: the end) and writes every packet the encoder gives back.
    bool encode (AVFrame* input)
    {
        if (ff().avcodec_send_frame (encoder, input) < 0)
            return false;
        for (;;)
        {
            const int r = ff().avcodec_receive_packet (encoder, packet);
            if (r == AVERROR (EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0)
                return false;
            ff().av_packet_rescale_ts (packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            const int w = ff().av_interleaved_write_frame (format, packet);
            ff().av_packet_unref (packet);
            if (w < 0 || ! ioOk())
                return false;
        }
    }

    // Encodes whole frames from the queue; with all, the short rest too.
    bool drainQueue (bool all)
    {
        while (ff().av_audio_fifo_size (fifo) >= encoder->frame_size || (all && ff().av_audio_fifo_size (fifo) > 0))
        {
            const int n = std::min (ff().av_audio_fifo_size (fifo), encoder->frame_size);
            if (ff().av_frame_make_writable (frame) < 0)
                return false;
            frame->nb_samples = n;
            if (ff().av_audio_fifo_read (fifo, reinterpret_cast<void**> (frame->data), n) != n)
                return false;
            frame->pts = pts;
            pts += n;
            if (! encode (frame))
                return false;
        }
        return true;
    }
};

void AacSinkStateDeleter::operator() (AacSinkState* state) const
{
    finishAacSink (state);
    delete state;
}

namespace
{
juce::String encoderError (int result)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ff().av_strerror (result, text, sizeof (text));
    juce::Logger::writeToLog ("AAC encoder: " + juce::String::fromUTF8 (text));
    return "AAC encoder (0x" + juce::String::toHexString ((int) (juce::uint32) result).paddedLeft ('0', 8) + ")";
}
} // namespace

AacSink openAacSinkWriter (const char* utf8Path, double sampleRate, int bitRate, const juce::StringPairArray& tags,
                           juce::String& error)
{
    if (sampleRate != 44100.0 && sampleRate != 48000.0)
    {
        error = "AAC needs 44.1 or 48 kHz";
        return nullptr;
    }
    if (! ff().loaded)
    {
        error = TRANS ("M4A encoder (FFmpeg) not found. Reinstall Mirel Studio or export MP3 / WAV.");
        return nullptr;
    }
    const int rate = (int) sampleRate;
    AacSink sink (new AacSinkState());
    auto& s = *sink;
    const auto fail = [&] (int result) {
        error = encoderError (result);
        s.finished = true; // nothing to finish
        return nullptr;
    };

    int r = ff().avformat_alloc_output_context2 (&s.format, nullptr, "ipod", utf8Path);
    if (r < 0 || s.format == nullptr)
        return fail (r < 0 ? r : AVERROR (ENOMEM));
    const AVCodec* codec = ff().avcodec_find_encoder_by_name ("aac");
    if (codec == nullptr)
        return fail (AVERROR_ENCODER_NOT_FOUND);
    s.stream = ff().avformat_new_stream (s.format, nullptr);
    s.encoder = ff().avcodec_alloc_context3 (codec);
    if (s.stream == nullptr || s.encoder == nullptr)
        return fail (AVERROR (ENOMEM));
    s.encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    s.encoder->bit_rate = bitRate;
    s.encoder->sample_rate = rate;
    ff().av_channel_layout_default (&s.encoder->ch_layout, 2);
    s.encoder->time_base = AVRational { 1, rate };
    if ((s.format->oformat->flags & AVFMT_GLOBALHEADER) != 0)
        s.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((r = ff().avcodec_open2 (s.encoder, codec, nullptr)) < 0)
        return fail (r);
    if ((r = ff().avcodec_parameters_from_context (s.stream->codecpar, s.encoder)) < 0)
        return fail (r);
    s.stream->time_base = s.encoder->time_base;

    s.fifo = ff().av_audio_fifo_alloc (AV_SAMPLE_FMT_FLTP, 2, s.encoder->frame_size);
    s.frame = ff().av_frame_alloc();
    s.packet = ff().av_packet_alloc();
    if (s.fifo == nullptr || s.frame == nullptr || s.packet == nullptr)
        return fail (AVERROR (ENOMEM));
    s.frame->nb_samples = s.encoder->frame_size;
    s.frame->format = AV_SAMPLE_FMT_FLTP;
    s.frame->sample_rate = rate;
    if ((r = ff().av_channel_layout_copy (&s.frame->ch_layout, &s.encoder->ch_layout)) < 0 || (r = ff().av_frame_get_buffer (s.frame, 0)) < 0)
        return fail (r);

    if ((r = ff().avio_open (&s.format->pb, utf8Path, AVIO_FLAG_WRITE)) < 0)
        return fail (r);
    for (const auto* key : { "title", "artist", "comment" })
        if (const auto value = tags.getValue (key, {}); value.isNotEmpty())
            if ((r = ff().av_dict_set (&s.format->metadata, key, value.toRawUTF8(), 0)) < 0)
                return fail (r);
    if ((r = ff().avformat_write_header (s.format, nullptr)) < 0)
        return fail (r);
    s.headerWritten = true;
    return sink;
}

bool writeAacSamples (AacSinkState* state, const float* left, const float* right, int numSamples)
{
    if (state == nullptr || state->finished)
        return false;
    if (numSamples < 1)
        return true;
    if (state->failed)
        return false;
    // Quantised to 16 bits as the encoder of a 16-bit input would get them, left then right.
    for (auto& plane : state->planes)
        plane.resize ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        for (int c = 0; c < 2; ++c)
        {
            const float x = c == 0 ? left[i] : right[i];
            const float d1 = state->draw();
            const float d2 = state->draw();
            const auto q = juce::jlimit (-32768.0f, 32767.0f, std::round (x * 32767.0f + d1 - d2));
            state->planes[c][(size_t) i] = q / 32768.0f;
        }
    void* planes[] = { state->planes[0].data(), state->planes[1].data() };
    if (ff().av_audio_fifo_write (state->fifo, planes, numSamples) != numSamples || ! state->drainQueue (false))
        state->failed = true;
    return ! state->failed;
}

bool finishAacSink (AacSinkState* state)
{
    if (state == nullptr || state->finished)
        return false;
    state->finished = true;
    bool ok = ! state->failed && state->drainQueue (true) && state->encode (nullptr);
    ok = state->headerWritten && ff().av_write_trailer (state->format) == 0 && ok;
    ok = state->ioOk() && ok;
    ok = ff().avio_closep (&state->format->pb) == 0 && ok;
    return ok;
}
} // namespace mirel::platform
