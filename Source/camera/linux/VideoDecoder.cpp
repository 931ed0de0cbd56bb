/*
 * Decodes one video into BGRA frames and plays them against a clock. On the decoding thread, run
 * opens the file, publishes the outcome and stays in decodeLoop, where readSample feeds packets to
 * the codec, converts each picture with sampleToFrame and queues it. Other threads take frames and
 * move the clock through takeDueFrame, clockPosition and setRate. The mutex guards the queue, the
 * clock and the stop flag; the FFmpeg objects and the pass counters have no lock, so one thread at
 * a time must use them. openReader must succeed before readSample.
 */
#include "camera/linux/VideoDecoder.h"

#include "platform/FfmpegLibrary.h"

#include <chrono>
#include <cmath>
#include <cstring>

namespace mrcam::lx
{
namespace
{
const mirel::platform::FfmpegApi& ff() { return mirel::platform::ffmpegLibrary(); }

juce::String hexCode (int code) { return mirel::platform::ffmpegResultHex (code); }

bool isFullRange (const AVFrame& f)
{
    // The YUVJ formats carry full range in the format itself, so they count even when the range
    // field is not set.
    return f.color_range == AVCOL_RANGE_JPEG || f.format == AV_PIX_FMT_YUVJ420P || f.format == AV_PIX_FMT_YUVJ422P
           || f.format == AV_PIX_FMT_YUVJ444P;
}

// The frame's matrix (swscale's constant); unspecified: BT.709 from 720 lines up, BT.601 below.
int matrixOf (const AVFrame& f)
{
    if (f.colorspace == AVCOL_SPC_BT709)
        return SWS_CS_ITU709;
    if (f.colorspace == AVCOL_SPC_BT470BG || f.colorspace == AVCOL_SPC_SMPTE170M)
        return SWS_CS_ITU601;
    // Every other tag lands here too: a 1280x720 frame gets BT.709, a 640x480 one BT.601.
    return f.height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
}
} // namespace

juce::String codecName (int avCodecId)
{
    switch ((AVCodecID) avCodecId)
    {
        case AV_CODEC_ID_H264: return "H.264";
        case AV_CODEC_ID_HEVC: return "HEVC";
        case AV_CODEC_ID_VP9: return "VP9";
        case AV_CODEC_ID_MPEG4: return "MPEG-4";
        case AV_CODEC_ID_MJPEG: return "Motion JPEG";
        default: break;
    }
    // The names above need no library; the descriptor lookup calls into FFmpeg and has to wait for
    // a successful load.
    if (ff().loaded)
        if (const auto* descriptor = ff().avcodec_descriptor_get ((AVCodecID) avCodecId))
            return juce::String (descriptor->name);
    return "?";
}

VideoDecoder::VideoDecoder (const juce::String& file, float initialRate, Seams testSeams)
    : path (file), seams (std::move (testSeams)), rate (initialRate)
{
}

// Takes no lock and joins no thread, so the decoding job must have ended before this runs. It also
// cleans up after an open that failed halfway, when some of the pointers are still null.
VideoDecoder::~VideoDecoder()
{
    queue.clear();
    pool.reset();
    if (! ff().loaded)
        return;
    if (scaler != nullptr)
        ff().sws_freeContext (scaler);
    ff().av_packet_free (&packet);
    ff().av_frame_free (&decoded);
    ff().avcodec_free_context (&codec);
    if (format != nullptr)
        ff().avformat_close_input (&format);
}

// A steady clock, so that a change of the system time does not make the video jump.
double VideoDecoder::nowMs() const
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Uses codecLabel, which openReader sets once it has found the video stream.
juce::String VideoDecoder::decoderErrorText (int code) const
{
    if (code == AVERROR_DECODER_NOT_FOUND)
        return TRANS ("no %codec% decoder on this PC (%code%): convert the video to H.264")
            .replace ("%codec%", codecLabel)
            .replace ("%code%", hexCode (code));
    return TRANS ("cannot decode the video (%codec%, %code%)").replace ("%codec%", codecLabel).replace ("%code%", hexCode (code));
}

juce::String VideoDecoder::open()
{
    if (seams.beforeOpen)
        seams.beforeOpen();
    const auto error = openReader();
    return error.isNotEmpty() ? error : decodeFirstFrame();
}

juce::String VideoDecoder::openReader()
{
    const auto cannotOpen = [] (int code) {
        return TRANS ("cannot open the video (%code%): not a file FFmpeg can read").replace ("%code%", hexCode (code));
    };
    // On failure FFmpeg frees the context and sets format back to null, so the destructor has
    // nothing to close.
    int r = ff().avformat_open_input (&format, path.toRawUTF8(), nullptr, nullptr);
    if (r < 0)
        return cannotOpen (r);
    if ((r = ff().avformat_find_stream_info (format, nullptr)) < 0)
        return cannotOpen (r);
    // Both -1 values leave the choice of stream to FFmpeg.
    streamIndex = ff().av_find_best_stream (format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (streamIndex < 0)
        return TRANS ("no video track");
    // The demuxer hands out the video's packets alone.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if ((int) i != streamIndex)
            format->streams[i]->discard = AVDISCARD_ALL;
    const auto* stream = format->streams[streamIndex];
    codecLabel = codecName (stream->codecpar->codec_id);
    // A header that claims a picture larger than any read here allocates nothing.
    const auto width = (juce::int64) stream->codecpar->width, height = (juce::int64) stream->codecpar->height;
    if (width > maxSide || height > maxSide || width * height > maxPixels)
        return decoderErrorText (AVERROR_INVALIDDATA);
    const AVCodec* decoder = ff().avcodec_find_decoder (stream->codecpar->codec_id);
    if (decoder == nullptr)
        return decoderErrorText (AVERROR_DECODER_NOT_FOUND);
    codec = ff().avcodec_alloc_context3 (decoder);
    if (codec == nullptr)
        return decoderErrorText (AVERROR (ENOMEM));
    if ((r = ff().avcodec_parameters_to_context (codec, stream->codecpar)) < 0)
        return decoderErrorText (r);
    // The codec's own pictures obey the same limit, whatever the container said.
    codec->max_pixels = maxPixels;
    if ((r = ff().avcodec_open2 (codec, decoder, nullptr)) < 0)
        return decoderErrorText (r);
    timeBase = av_q2d (stream->time_base);
    decoded = ff().av_frame_alloc();
    packet = ff().av_packet_alloc();
    if (decoded == nullptr || packet == nullptr)
        return decoderErrorText (AVERROR (ENOMEM));
    return {};
}

bool VideoDecoder::seekTo (double seconds, int maxSkipped)
{
    if (format == nullptr || codec == nullptr || streamIndex < 0 || timeBase <= 0)
        return false;
    // Stream times need not begin at zero, so the file's start is added. With a start of 1.4 s, a
    // request for 2 s and ticks of 1/90000 s, target is 3.4 * 90000 = 306000 and skipBefore
    // becomes 34000000.
    const double start = format->start_time != AV_NOPTS_VALUE ? (double) format->start_time / AV_TIME_BASE : 0.0;
    const auto target = (juce::int64) std::llround ((start + seconds) / timeBase);
    if (ff().av_seek_frame (format, streamIndex, target, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    // The codec still holds pictures from the old position, and after draining it takes no new
    // packets until it is flushed.
    ff().avcodec_flush_buffers (codec);
    draining = false;
    // With passFrames at 0, the next decoded frame sets the start of the pass anew.
    passStart = passEnd = 0;
    passFrames = 0;
    skipBefore = (juce::int64) std::llround ((start + seconds) * 1.0e7);
    // A limit of zero or less drops nothing, so playback then begins at the key frame itself.
    skipsLeft = std::max (0, maxSkipped);
    std::lock_guard<std::mutex> lock (mutex);
    queue.clear();
    return true;
}

int VideoDecoder::displayRotation() const
{
    if (format == nullptr || streamIndex < 0)
        return 0;
    size_t size = 0;
    const auto* data = ff().av_stream_get_side_data (format->streams[streamIndex], AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (data == nullptr || size < 9 * sizeof (int32_t))
        return 0;
    // Copied out because the side data is plain bytes with no promise of int32_t alignment.
    int32_t matrix[9];
    std::memcpy (matrix, data, sizeof (matrix));
    // FFmpeg's angle is counter-clockwise.
    const double counterClockwise = ff().av_display_rotation_get (matrix);
    // A matrix that cannot be inverted gives NaN, which lround must not receive.
    if (! std::isfinite (counterClockwise))
        return 0;
    // Rounds to quarter turns and brings negatives into 0 to 3. An angle of -90 gives 1 and so 90
    // degrees; an angle of 90 gives -1, then 3, and so 270 degrees.
    const auto quarterTurns = (int) std::lround (-counterClockwise / 90.0);
    return ((quarterTurns % 4 + 4) % 4) * 90;
}

bool VideoDecoder::isPictureContainer() const
{
    if (format == nullptr || format->iformat == nullptr || format->iformat->name == nullptr)
        return false;
    const juce::String name (format->iformat->name);
    // FFmpeg names its single-picture readers after the format, as in "png_pipe".
    return name.endsWith ("_pipe") || name == "image2" || name == "image2pipe" || name == "gif" || name == "apng";
}

// Ignores the playback clock, and wakes the decoder, which may be waiting for room in the queue.
VideoDecoder::QueuedFrame VideoDecoder::takeQueuedFrame()
{
    std::lock_guard<std::mutex> lock (mutex);
    if (queue.empty())
        return {};
    auto front = std::move (queue.front());
    queue.pop_front();
    condition.notify_one();
    return front;
}

juce::String VideoDecoder::decodeFirstFrame()
{
    juce::String error;
    // Skipped frames, foreign packets and rewinds each use up an attempt, so a file that yields no
    // picture ends with an error instead of holding up the open.
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        const int result = readSample (error);
        if (result == 0)
            return {};
        if (result == 3)
            return error;
    }
    return TRANS ("the video gives no frame");
}

int VideoDecoder::readSample (juce::String& error)
{
    if (seams.beforeSample)
        seams.beforeSample();
    // Asks the codec for a picture before feeding it, since one packet may yield several pictures
    // or none; input is read only when it answers EAGAIN.
    for (;;)
    {
        int r = ff().avcodec_receive_frame (codec, decoded);
        if (r == 0)
        {
            const auto ticks = decoded->best_effort_timestamp != AV_NOPTS_VALUE ? decoded->best_effort_timestamp : decoded->pts;
            // Ticks become 100 ns units. A frame without any time stamp is placed where the
            // previous one ended.
            const auto time = ticks != AV_NOPTS_VALUE ? (juce::int64) std::llround ((double) ticks * timeBase * 1.0e7) : passEnd;
            auto duration = (juce::int64) std::llround ((double) decoded->pkt_duration * timeBase * 1.0e7);
            // Without a usable duration a frame counts as 33.3 ms, so the pass still gets a length
            // and the next loop does not start on top of the last frame.
            if (duration <= 0)
                duration = 333333;
            if (passFrames == 0)
                passStart = passEnd = time;
            // The pass spans from its earliest frame to the latest end; that span is what the
            // timeline advances by at the loop.
            passStart = std::min (passStart, time);
            passEnd = std::max (passEnd, time + duration);
            // Frames before a seek's time are decoded and dropped (a tenth of a millisecond early
            // still counts as on time).
            if (skipsLeft > 0 && time < skipBefore - 1000)
            {
                // A dropped frame still counts for the pass, or reaching the end while skipping
                // would be taken for a video without frames.
                --skipsLeft;
                ++passFrames;
                ff().av_frame_unref (decoded);
                return 1;
            }
            // The first frame kept ends the skipping for good. Otherwise the next loop, whose
            // stream times start low again, would lose frames too.
            skipsLeft = 0;
            auto frame = sampleToFrame (*decoded, error);
            ff().av_frame_unref (decoded);
            if (frame.isEmpty())
                return 3;
            ++passFrames;
            // Locked only for the push, so decoding and conversion do not hold up the threads that
            // take frames. The limit of maxQueued is kept by decodeLoop, not here.
            std::lock_guard<std::mutex> lock (mutex);
            queue.push_back ({ timelineOffset + time - passStart, std::move (frame) });
            return 0;
        }
        // The codec has handed out its last picture, so the pass is complete.
        if (r == AVERROR_EOF)
        {
            // Without this check a file with no pictures would rewind forever.
            if (passFrames == 0)
            {
                error = TRANS ("the video has no frames");
                return 3;
            }
            // Three frames of 333333 from time 0 end at 999999, so the first frame of the next
            // pass is queued at 999999 and media times keep rising.
            timelineOffset += passEnd - passStart;
            passStart = passEnd = 0;
            passFrames = 0;
            const auto* stream = format->streams[streamIndex];
            // Here the start is in the stream's own ticks, as the seek on this stream expects,
            // unlike the file's start time in seekTo.
            const auto start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
            if ((r = ff().av_seek_frame (format, streamIndex, start, AVSEEK_FLAG_BACKWARD)) < 0)
            {
                error = TRANS ("cannot loop the video (seek %code%)").replace ("%code%", hexCode (r));
                return 3;
            }
            // A drained codec answers end of file until it is flushed.
            ff().avcodec_flush_buffers (codec);
            draining = false;
            return 2;
        }
        if (r != AVERROR (EAGAIN))
        {
            error = decoderErrorText (r);
            return 3;
        }
        // The decoder wants input.
        r = ff().av_read_frame (format, packet);
        // Once draining has begun, a read error means no more input, as the end of the file does.
        if (r == AVERROR_EOF || (r < 0 && draining))
        {
            draining = true;
            // The null packet tells the codec to give out the pictures it still holds back.
            // AVERROR_EOF only says that it was told before.
            if ((r = ff().avcodec_send_packet (codec, nullptr)) < 0 && r != AVERROR_EOF)
            {
                error = decoderErrorText (r);
                return 3;
            }
            continue;
        }
        if (r < 0)
        {
            error = decoderErrorText (r);
            return 3;
        }
        // Returning instead of reading on lets decodeLoop look at the stop flag between packets.
        if (packet->stream_index != streamIndex)
        {
            ff().av_packet_unref (packet);
            return 1;
        }
        r = ff().avcodec_send_packet (codec, packet);
        // The codec keeps its own reference to the data, and the packet has to be empty before the
        // next read fills it.
        ff().av_packet_unref (packet);
        if (r < 0 && r != AVERROR (EAGAIN))
        {
            error = decoderErrorText (r);
            return 3;
        }
    }
}

// Converts one decoded picture into a pooled BGRA frame of the same size. On failure it returns an
// empty frame with error set, which readSample passes on as result 3.
FrameRef VideoDecoder::sampleToFrame (const AVFrame& picture, juce::String& error)
{
    const int w = picture.width, h = picture.height;
    if (w > maxSide || h > maxSide || (juce::int64) w * h > maxPixels)
    {
        error = decoderErrorText (AVERROR_INVALIDDATA);
        return {};
    }
    if (w <= 0 || h <= 0)
    {
        error = pool == nullptr ? TRANS ("cannot decode the video (no output size)") : TRANS ("cannot decode the video (format change)");
        return {};
    }
    // A size change mid-stream goes on at the new size, in a pool of its own.
    if (pool == nullptr || w != frameWidth || h != frameHeight)
    {
        frameWidth = w;
        frameHeight = h;
        // The queue's four, the frame shown and those the engine holds.
        pool = std::make_shared<FramePool> (FrameFormat::bgra, w, h, 12);
    }
    auto frame = pool->acquire();
    if (frame == nullptr)
    {
        error = TRANS ("cannot make a picture for the video");
        return {};
    }
    auto* out = frame->writablePlane (0);
    const int outStride = frame->stride (0);
    // swscale with the frame's own matrix and range, rounding exactly (this libyuv renders
    // saturated BT.709 blues up to 14 levels dark).
    if (scaler == nullptr || picture.format != scalerFormat || w != scalerWidth || h != scalerHeight
        || picture.colorspace != scalerColourSpace || picture.color_range != scalerRange)
    {
        // Matrix and range are set when the scaler is made, so a change in either needs a new one
        // even at the same size and format.
        if (scaler != nullptr)
            ff().sws_freeContext (scaler);
        // Input and output sizes are equal, so this only converts colour and point sampling loses
        // no detail.
        scaler = ff().sws_getContext (w, h, (AVPixelFormat) picture.format, w, h, AV_PIX_FMT_BGRA,
                                      SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
        // Output is full range. The last three values leave brightness, contrast and saturation
        // unchanged, 1 << 16 being 1.0 in fixed point.
        if (scaler != nullptr)
            ff().sws_setColorspaceDetails (scaler, ff().sws_getCoefficients (matrixOf (picture)), isFullRange (picture) ? 1 : 0,
                                           ff().sws_getCoefficients (SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        // Stored even if no scaler could be made; the null pointer alone makes the next picture
        // try again.
        scalerFormat = picture.format;
        scalerWidth = w;
        scalerHeight = h;
        scalerColourSpace = picture.colorspace;
        scalerRange = picture.color_range;
    }
    int r = -1;
    if (scaler != nullptr)
    {
        uint8_t* planes[4] = { out, nullptr, nullptr, nullptr };
        int strides[4] = { outStride, 0, 0, 0 };
        // swscale returns the number of lines written; fewer than h counts as failure.
        r = ff().sws_scale (scaler, picture.data, picture.linesize, 0, h, planes, strides) == h ? 0 : -1;
        // Makes each pixel opaque whatever swscale wrote there: alpha is the fourth byte, so pixel
        // 2 has it at offset 11 of the row.
        for (int y = 0; r == 0 && y < h; ++y)
        {
            auto* row = out + (size_t) y * (size_t) outStride;
            for (int x = 0; x < w; ++x)
                row[(size_t) x * 4 + 3] = 255;
        }
    }
    if (r != 0)
    {
        error = decoderErrorText (AVERROR (EINVAL));
        return {};
    }
    frame->markFilled();
    return FrameRef (std::move (frame), w, h);
}

// Call it once per decoder, as the promise takes only one value. An exception during the open
// becomes an error text, so whoever waits on the future gets an answer.
void VideoDecoder::run()
{
    juce::String text;
    try
    {
        text = open();
    }
    catch (...)
    {
        text = TRANS ("cannot open the video");
    }
    openResult.set_value (text);
    if (text.isNotEmpty())
        return;
    try
    {
        decodeLoop();
    }
    catch (...)
    {
        // The video stays on its last frame.
    }
}

void VideoDecoder::decodeLoop()
{
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock (mutex);
            // Waits while maxQueued frames are queued, which bounds memory. The lock is released
            // before decoding, because readSample takes the same mutex.
            condition.wait (lock, [this] { return stopRequested || (int) queue.size() < maxQueued; });
            if (stopRequested)
                return;
        }
        juce::String error;
        if (readSample (error) == 3)
            return;
    }
}

// Only asks: a sample being read is finished first, and the caller has to wait for the job by
// itself.
void VideoDecoder::stop()
{
    std::lock_guard<std::mutex> lock (mutex);
    stopRequested = true;
    condition.notify_all();
}

VideoDecoder::QueuedFrame VideoDecoder::takeDueFrame()
{
    std::unique_lock<std::mutex> lock (mutex);
    const double now = nowMs();
    if (! clockStarted)
    {
        if (queue.empty())
            return {};
        // The clock starts with the first frame at hand, so time spent opening the file does not
        // count as playback.
        clockStarted = true;
        baseMedia = queue.front().mediaTime;
        baseMs = now;
    }
    // A millisecond is 10000 units of 100 ns: 100 ms at rate 2 moves the target on by 2000000, or
    // 200 ms of video.
    const auto target = baseMedia + (juce::int64) ((now - baseMs) * 10000.0 * (double) rate);
    FrameRef due;
    juce::int64 dueTime = 0;
    bool removed = false;
    // Frames already overtaken are dropped here, since each later one replaces due.
    while (! queue.empty() && queue.front().mediaTime <= target)
    {
        due = std::move (queue.front().frame);
        dueTime = queue.front().mediaTime;
        queue.pop_front();
        removed = true;
    }
    // With a target of 9000000 and a newest due frame at 3000000, the gap of 6000000 exceeds half
    // a second, and the clock restarts from 3000000.
    if (removed)
    {
        // A decoder that falls behind slows the video instead of making it jump.
        if (target - dueTime > 5000000)
        {
            baseMs = now;
            baseMedia = dueTime;
        }
        condition.notify_one();
    }
    // With nothing due the time is 0, which is also a valid media time, so callers must test the
    // frame.
    return { dueTime, std::move (due) };
}

juce::int64 VideoDecoder::clockPosition()
{
    std::lock_guard<std::mutex> lock (mutex);
    if (! clockStarted)
        return queue.empty() ? 0 : queue.front().mediaTime;
    return baseMedia + (juce::int64) ((nowMs() - baseMs) * 10000.0 * (double) rate);
}

void VideoDecoder::setRate (float newRate)
{
    std::lock_guard<std::mutex> lock (mutex);
    if (clockStarted)
    {
        // The time played so far is added at the old rate before the new one applies. After one
        // second at rate 1, baseMedia grows by 10000000 and only later time runs at newRate.
        const double now = nowMs();
        baseMedia += (juce::int64) ((now - baseMs) * 10000.0 * (double) rate);
        baseMs = now;
    }
    rate = newRate;
}
} // namespace mrcam::lx
