/*
 * Turns an early frame of a video into a small upright picture. decodeFirstVideoFrame() wraps
 * decode(), which checks and opens the file, has firstFrame() seek and read, and hands the frame
 * to thumbnailOf() for scaling and turning. The decoder lives only for one call, and the file's
 * functions keep no state between calls. A failure at any step ends in a null image without saying
 * why.
 */
#include "ui/live/FirstVideoFrame.h"

#include "camera/linux/VideoDecoder.h"
#include "platform/FfmpegLibrary.h"
#include "platform/Files.h"

#include <libyuv/rotate_argb.h>

namespace
{
constexpr double seekSeconds = 1.0;
constexpr int readsPerPass = 30;
constexpr int thumbnailHeight = 216;
constexpr int maxThumbnailWidth = 432;

// Up to readsPerPass reads; the first frame that comes out, or none.
mrcam::FrameRef readPass (mrcam::lx::VideoDecoder& decoder)
{
    for (int read = 0; read < readsPerPass; ++read)
    {
        juce::String error;
        // 0 means a frame is ready to be taken, 1 means read again, and anything else ends the
        // pass with no frame. The error text is dropped.
        const int result = decoder.readSample (error);
        if (result == 0)
            return decoder.takeQueuedFrame().frame;
        if (result != 1)
            return {};
    }
    return {};
}

mrcam::FrameRef firstFrame (mrcam::lx::VideoDecoder& decoder)
{
    // A file that cannot seek is read from the start at once.
    const bool seeked = decoder.seekTo (seekSeconds, readsPerPass - 1);
    auto frame = readPass (decoder);
    // A video shorter than a second can give nothing after the first seek, so it is tried again
    // from the start. If that seek failed, the first pass has already read from the start and a
    // second would gain nothing.
    if (frame.isEmpty() && seeked && decoder.seekTo (0.0, 0))
        frame = readPass (decoder);
    return frame;
}

// BGRA averaged over the area each target pixel covers (swscale's area filter).
bool scaleByArea (const std::uint8_t* source, int sourceStride, int sourceWidth, int sourceHeight, std::uint8_t* target,
                  int targetStride, int targetWidth, int targetHeight)
{
    const auto& ff = mirel::platform::ffmpegLibrary();
    auto* scaler = ff.sws_getContext (sourceWidth, sourceHeight, AV_PIX_FMT_BGRA, targetWidth, targetHeight, AV_PIX_FMT_BGRA,
                                      SWS_AREA | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (scaler == nullptr)
        return false;
    const std::uint8_t* in[4] = { source, nullptr, nullptr, nullptr };
    const int inStrides[4] = { sourceStride, 0, 0, 0 };
    std::uint8_t* out[4] = { target, nullptr, nullptr, nullptr };
    const int outStrides[4] = { targetStride, 0, 0, 0 };
    // sws_scale returns the number of rows written, so anything but the full height counts as a
    // failure. The scaler is freed either way.
    const bool scaled = ff.sws_scale (scaler, in, inStrides, 0, sourceHeight, out, outStrides) == targetHeight;
    ff.sws_freeContext (scaler);
    return scaled;
}

juce::Image thumbnailOf (const mrcam::Frame& frame, int width, int height, int rotation)
{
    // A quarter turn swaps the sides, and the limits apply to the picture as shown. A stored 1920
    // x 1080 frame with rotation 90 is shown as 1080 x 1920, shrinks to 121 x 216, and is
    // therefore scaled to 216 x 121 before turning.
    const bool across = rotation % 180 != 0;
    int shownWidth = across ? height : width, shownHeight = across ? width : height;
    // Pictures of 216 pixels or less in height keep their size, and the width limit is not applied
    // to them.
    if (shownHeight > thumbnailHeight)
    {
        // The product is computed in 64 bits so large sizes cannot overflow. The lower limit keeps
        // a very narrow picture at least one pixel wide.
        shownWidth = juce::jlimit (1, maxThumbnailWidth, (int) ((juce::int64) shownWidth * thumbnailHeight / shownHeight));
        shownHeight = thumbnailHeight;
    }
    // Scaled as stored, then turned.
    const int storedWidth = across ? shownHeight : shownWidth, storedHeight = across ? shownWidth : shownHeight;
    // Not cleared, since the scaler fills every row or the image is thrown away.
    juce::Image stored (juce::Image::ARGB, storedWidth, storedHeight, false);
    {
        // The inner block ends the write access before the pixels are returned or read for
        // turning.
        juce::Image::BitmapData out (stored, juce::Image::BitmapData::writeOnly);
        if (! scaleByArea (frame.plane (0), frame.stride (0), width, height, out.data, out.lineStride, storedWidth, storedHeight))
            return {};
    }
    if (rotation == 0)
        return stored;
    juce::Image shown (juce::Image::ARGB, shownWidth, shownHeight, false);
    {
        const juce::Image::BitmapData in (stored, juce::Image::BitmapData::readOnly);
        juce::Image::BitmapData out (shown, juce::Image::BitmapData::writeOnly);
        // Any rotation other than 0, 90 or 180 is treated as 270. ARGBRotate takes the size of the
        // source, hence the stored sides.
        const auto mode = rotation == 90 ? libyuv::kRotate90 : rotation == 180 ? libyuv::kRotate180 : libyuv::kRotate270;
        if (libyuv::ARGBRotate (in.data, in.lineStride, out.data, out.lineStride, storedWidth, storedHeight, mode) != 0)
            return {};
    }
    return shown;
}

juce::Image decode (const juce::File& file)
{
    // Only a regular file: a FIFO or a device would block the thread.
    if (! mirel::platform::isRegularFile (file) || ! mirel::platform::ffmpegLibrary().loaded)
        return {};
    mrcam::lx::VideoDecoder decoder (file.getFullPathName(), 1.0f);
    // openReader() returns an error text, and an empty one means the file opened.
    if (decoder.openReader().isNotEmpty() || decoder.isPictureContainer())
        return {};
    const auto frame = firstFrame (decoder);
    // Scaling reads plane 0 as BGRA, so a frame in any other format must stop here.
    if (frame.isEmpty() || frame->format() != mrcam::FrameFormat::bgra || frame.width() <= 0 || frame.height() <= 0)
        return {};
    return thumbnailOf (*frame.get(), frame.width(), frame.height(), decoder.displayRotation());
}
} // namespace

juce::Image decodeFirstVideoFrame (const juce::File& file)
{
    try
    {
        return decode (file);
    }
    catch (...)
    {
        return {};
    }
}
