/*
 * Copies NV12 camera pictures, a luma plane and a half-height plane of interleaved chroma, into
 * pooled frames of one fixed size. toFrame checks and maps a GStreamer sample, then passes its
 * planes to upload for the copying. A size refused by the constructor makes both return empty
 * frames.
 */
#include "camera/linux/CameraFramePool.h"

#include <gst/gst.h>
#include <gst/video/video.h>

#include <cstring>

namespace mrcam::lx
{
CameraFramePool::CameraFramePool (int width, int height)
    : frameWidth (width), frameHeight (height), pool (FrameFormat::nv12, width, height, mostFrames)
{
    // One chroma row serves two luma rows: at height 721 the 360 chroma rows would cover just 720.
    if (width < 1 || height < 1 || (width % 2) != 0 || (height % 2) != 0)
        problem = "NV12 needs an even, non-zero size (got " + juce::String (width) + "x" + juce::String (height) + ")";
}

FrameRef CameraFramePool::upload (const std::uint8_t* y, int yStride, const std::uint8_t* uv, int uvStride,
                                  FrameColourTag tag)
{
    if (problem.isNotEmpty() || y == nullptr || uv == nullptr || yStride < frameWidth || uvStride < frameWidth)
        return {};
    auto frame = pool.acquire();
    if (frame == nullptr)
        return {};
    auto* yOut = frame->writablePlane (0);
    auto* uvOut = frame->writablePlane (1);
    const int yOutStride = frame->stride (0), uvOutStride = frame->stride (1);
    for (int row = 0; row < frameHeight; ++row)
        std::memcpy (yOut + (size_t) row * (size_t) yOutStride, y + (size_t) row * (size_t) yStride, (size_t) frameWidth);
    // Half as many chroma pairs of two bytes still fill frameWidth bytes: 1920x1080 has 540 rows
    // of 1920.
    for (int row = 0; row < frameHeight / 2; ++row)
        std::memcpy (uvOut + (size_t) row * (size_t) uvOutStride, uv + (size_t) row * (size_t) uvStride, (size_t) frameWidth);
    frame->setColourTag (tag);
    return FrameRef (std::shared_ptr<const Frame> (std::move (frame)), frameWidth, frameHeight);
}

FrameRef CameraFramePool::toFrame (GstSample* sample, FrameColourTag tag)
{
    if (problem.isNotEmpty() || sample == nullptr)
        return {};
    GstBuffer* buffer = gst_sample_get_buffer (sample);
    GstCaps* caps = gst_sample_get_caps (sample);
    if (buffer == nullptr || caps == nullptr)
        return {};
    GstVideoInfo info;
    gst_video_info_init (&info);
    // A larger picture is cropped to its top left corner; a smaller one would make upload read
    // past its planes.
    if (! gst_video_info_from_caps (&info, caps) || GST_VIDEO_INFO_FORMAT (&info) != GST_VIDEO_FORMAT_NV12
        || GST_VIDEO_INFO_WIDTH (&info) < frameWidth || GST_VIDEO_INFO_HEIGHT (&info) < frameHeight)
        return {};
    GstVideoFrame mapped;
    if (! gst_video_frame_map (&mapped, &info, buffer, GST_MAP_READ))
        return {};
    // The planes are readable only while mapped. upload copies them, so the frame outlives the
    // unmap; the sample stays the caller's to release.
    auto frame = upload (static_cast<const std::uint8_t*> (GST_VIDEO_FRAME_PLANE_DATA (&mapped, 0)),
                         GST_VIDEO_FRAME_PLANE_STRIDE (&mapped, 0),
                         static_cast<const std::uint8_t*> (GST_VIDEO_FRAME_PLANE_DATA (&mapped, 1)),
                         GST_VIDEO_FRAME_PLANE_STRIDE (&mapped, 1), tag);
    gst_video_frame_unmap (&mapped);
    return frame;
}
} // namespace mrcam::lx
