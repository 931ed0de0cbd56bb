#include "CameraFilter/VideoModes.h"

namespace mrcam::ds
{
const std::array<VideoMode, 6> videoModes { {
    { 1080, 1920, PixelFormat::nv12 },
    { 1920, 1080, PixelFormat::nv12 },
    { 1080, 1920, PixelFormat::yuy2 },
    { 1920, 1080, PixelFormat::yuy2 },
    { 1080, 1920, PixelFormat::rgb32 },
    { 1920, 1080, PixelFormat::rgb32 },
} };

int modeIndexOf (PixelFormat format, int width, int height)
{
    for (std::size_t i = 0; i < videoModes.size(); ++i)
    {
        const auto& m = videoModes[i];
        if (m.format == format && m.width == width && m.height == (height < 0 ? -height : height))
            return int (i);
    }
    return -1;
}

int orientedModeIndex (int position, bool landscapeFirst)
{
    return landscapeFirst ? (position ^ 1) : position;
}

bool channelSendsLandscape()
{
    FrameChannelReader reader;
    if (! reader.open ("MirelCamera"))
        return false;
    FrameView view;
    const bool landscape = reader.readLatest (view) && view.height < view.width;
    reader.close();
    return landscape;
}
} // namespace mrcam::ds
