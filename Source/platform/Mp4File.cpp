/*
 * Encodes NV12 pictures and 16-bit stereo samples into one MP4 file, calling FFmpeg through a
 * table of functions loaded at run time. Opening builds the whole state in a fixed order, ending
 * with the file and its header; the write calls then feed the two encoders, and finishing drains
 * them before the trailer is written and the file closed. One frame, one packet and the sample
 * planes are reused by successive calls, so calls on a state must not overlap. Failures travel as
 * negative AVERROR values.
 */
#include "platform/Mp4File.h"

#include "platform/AacStream.h"
#include "platform/FfmpegLibrary.h"


#include <cstring>
#include <vector>

namespace mirel::platform
{
namespace
{
const FfmpegApi& ff() { return ffmpegLibrary(); }
} // namespace

// Owns its FFmpeg objects, except videoStream, which belongs to format and is freed with it.
struct Mp4OutputState
{
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVStream* videoStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    AacStream audio;
    bool headerWritten = false, finished = false;
    std::vector<float> planes[2];

    // The encoders (audio destroyed after this body) do not need the context.
    ~Mp4OutputState()
    {
        // FFmpeg's free functions accept null pointers, so a state left half built by a failed
        // open can be destroyed too.
        ff().av_packet_free (&packet);
        ff().av_frame_free (&frame);
        ff().avcodec_free_context (&video);
        if (format != nullptr)
        {
            // avformat_free_context does not close the file. After finishMp4Output pb is already
            // null, so it is not closed twice.
            if (format->pb != nullptr)
                ff().avio_closep (&format->pb);
            ff().avformat_free_context (format);
        }
    }

    // Writes are buffered, so a disk error can surface here although the encoding call succeeded.
    // Reads as 0 once the file is closed.
    int ioError() const { return format != nullptr && format->pb != nullptr ? format->pb->error : 0; }
};

void Mp4OutputStateDeleter::operator() (Mp4OutputState* state) const { delete state; }

juce::String ffmpegErrorText (int result)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (ff().loaded)
        ff().av_strerror (result, text, sizeof (text));
    return juce::String::fromUTF8 (text);
}

Mp4Output openMp4Output (const char* utf8Path, const Mp4OutputSettings& settings, int& ffmpegResult)
{
    ffmpegResult = 0;
    if (! ff().loaded)
        return nullptr;
    const AVCodec* h264 = ff().avcodec_find_encoder_by_name ("libx264");
    if (h264 == nullptr)
        return nullptr;
    Mp4Output output (new Mp4OutputState());
    auto& s = *output;
    // A null pointer without an error code is passed as 0 and becomes ENOMEM. Returning destroys
    // output and with it all that was built so far.
    const auto fail = [&] (int result) {
        ffmpegResult = result < 0 ? result : AVERROR (ENOMEM);
        return nullptr;
    };

    int r = ff().avformat_alloc_output_context2 (&s.format, nullptr, "mp4", utf8Path);
    if (r < 0 || s.format == nullptr)
        return fail (r);

    s.videoStream = ff().avformat_new_stream (s.format, nullptr);
    s.video = ff().avcodec_alloc_context3 (h264);
    if (s.videoStream == nullptr || s.video == nullptr)
        return fail (0);
    auto& v = *s.video;
    v.width = settings.width;
    v.height = settings.height;
    // One tick is one frame: at 30 fps, pts 45 is shown at 1.5 s.
    v.time_base = AVRational { 1, settings.fps };
    v.framerate = AVRational { settings.fps, 1 };
    v.pix_fmt = AV_PIX_FMT_NV12;
    v.bit_rate = settings.videoBitRate;
    v.rc_max_rate = settings.videoBitRate;
    // Two seconds of data at the peak rate: 8000000 bit/s gives a 16000000 bit buffer.
    v.rc_buffer_size = 2 * settings.videoBitRate;
    v.gop_size = 2 * settings.fps;
    // These only label the samples, nothing is converted: the caller's NV12 must already be BT.709
    // in limited range.
    v.color_primaries = AVCOL_PRI_BT709;
    v.color_trc = AVCOL_TRC_BT709;
    v.colorspace = AVCOL_SPC_BT709;
    v.color_range = AVCOL_RANGE_MPEG;
    v.sample_aspect_ratio = AVRational { 1, 1 };
    // The encoder's own threads, as many as the cores the process may use: frames are encoded while
    // the caller draws the next ones.
    v.thread_count = 0;
    // MP4 keeps the H.264 parameter sets in its header, not in the stream. The flag must be set
    // before the encoder is opened.
    if ((s.format->oformat->flags & AVFMT_GLOBALHEADER) != 0)
        v.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // A key frame exactly every two seconds: no extra ones at scene cuts.
    if ((r = ff().av_opt_set (v.priv_data, "preset", "veryfast", 0)) < 0 || (r = ff().av_opt_set (v.priv_data, "profile", "high", 0)) < 0
        || (r = ff().av_opt_set (v.priv_data, "x264-params", "scenecut=0", 0)) < 0)
        return fail (r);
    if ((r = ff().avcodec_open2 (s.video, h264, nullptr)) < 0)
        return fail (r);
    // Copied after opening, since only then does the encoder have its parameter sets.
    if ((r = ff().avcodec_parameters_from_context (s.videoStream->codecpar, s.video)) < 0)
        return fail (r);
    // A request only: the muxer may choose another time base when it writes the header.
    s.videoStream->time_base = v.time_base;
    s.videoStream->avg_frame_rate = v.framerate;
    s.videoStream->sample_aspect_ratio = v.sample_aspect_ratio;

    if ((r = s.audio.open (s.format, settings.sampleRate, settings.audioBitRate)) < 0)
        return fail (r);

    s.frame = ff().av_frame_alloc();
    s.packet = ff().av_packet_alloc();
    if (s.frame == nullptr || s.packet == nullptr)
        return fail (0);
    s.frame->format = AV_PIX_FMT_NV12;
    s.frame->width = settings.width;
    s.frame->height = settings.height;
    s.frame->color_primaries = AVCOL_PRI_BT709;
    s.frame->color_trc = AVCOL_TRC_BT709;
    s.frame->colorspace = AVCOL_SPC_BT709;
    s.frame->color_range = AVCOL_RANGE_MPEG;
    if ((r = ff().av_frame_get_buffer (s.frame, 0)) < 0)
        return fail (r);

    // Opened last, so a failure in the encoder setup leaves an existing file at the path
    // untouched.
    if ((r = ff().avio_open (&s.format->pb, utf8Path, AVIO_FLAG_WRITE)) < 0)
        return fail (r);
    if ((r = ff().avformat_write_header (s.format, nullptr)) < 0)
        return fail (r);
    s.headerWritten = true;
    return output;
}

int writeMp4Video (Mp4OutputState* s, const juce::uint8* nv12, int lineBytes, juce::int64 pts)
{
    if (s == nullptr || s->finished)
        return AVERROR (EINVAL);
    // The encoder may still hold the previous picture's buffer; this takes a new one then, so the
    // copy below cannot alter it.
    int r = ff().av_frame_make_writable (s->frame);
    if (r < 0)
        return r;
    const int w = s->frame->width, h = s->frame->height;
    // Row by row, because FFmpeg's rows may be padded to a length other than lineBytes.
    for (int y = 0; y < h; ++y)
        std::memcpy (s->frame->data[0] + (size_t) y * (size_t) s->frame->linesize[0], nv12 + (size_t) y * (size_t) lineBytes, (size_t) w);
    const auto* uv = nv12 + (size_t) h * (size_t) lineBytes;
    for (int y = 0; y < h / 2; ++y)
        std::memcpy (s->frame->data[1] + (size_t) y * (size_t) s->frame->linesize[1], uv + (size_t) y * (size_t) lineBytes, (size_t) w);
    s->frame->pts = pts;
    r = encodeAndWrite (s->format, s->video, s->videoStream, s->packet, s->frame, 1);
    return r < 0 ? r : s->ioError();
}

int writeMp4Audio (Mp4OutputState* s, const juce::int16* interleaved, int frames)
{
    if (s == nullptr || s->finished)
        return AVERROR (EINVAL);
    for (auto& plane : s->planes)
        plane.resize ((size_t) std::max (frames, 0));
    // Splits the channels and scales to floats: -32768 becomes -1.0 and 16384 becomes 0.5.
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            s->planes[c][(size_t) i] = (float) interleaved[2 * i + c] / 32768.0f;
    const float* planes[] = { s->planes[0].data(), s->planes[1].data() };
    const int r = s->audio.write (s->format, planes, frames);
    return r < 0 ? r : s->ioError();
}

int finishMp4Output (Mp4OutputState* s)
{
    if (s == nullptr || s->finished)
        return AVERROR (EINVAL);
    // Set before draining, so that even a failed finish cannot be repeated or written after.
    s->finished = true;
    // A null frame tells the encoder that no more come, and it gives up the pictures it held back.
    int first = encodeAndWrite (s->format, s->video, s->videoStream, s->packet, nullptr, 1);
    const auto keep = [&first] (int r) {
        if (first >= 0 && r < 0)
            first = r;
    };
    keep (s->audio.finish (s->format));
    // Only after both drains: the trailer step completes the index of the packets written.
    keep (s->headerWritten ? ff().av_write_trailer (s->format) : AVERROR (EINVAL));
    // Asked before avio_closep, which sets pb to null.
    keep (s->ioError());
    keep (ff().avio_closep (&s->format->pb));
    return first < 0 ? first : 0;
}
} // namespace mirel::platform
