/*
 * Holds one background at a time: a still picture kept as a single frame, or a video decoded by a
 * job on its own queue. Opening closes the previous source, picks the kind from the extension and
 * publishes the new one under the mutex once it is ready. The render thread then pulls frames by
 * asking for the current one, which advances the video when a frame is due. Reading a picture,
 * waiting for a video to open and joining its queue happen with the mutex released, so they do not
 * stall rendering.
 */
#include "camera/linux/BackgroundPlayerLinux.h"

#include "platform/FfmpegLibrary.h"
#include "platform/Files.h"
#include "platform/JobQueue.h"
#include "platform/PictureReader.h"

#include <chrono>
#include <cstring>

namespace mrcam::lx
{
bool isPicturePath (const juce::String& path)
{
    // A missing character gives -1. In "/home/a.b/clip" the last dot is at 7 and the last slash at
    // 9, so the dot belongs to a folder and the file has no extension.
    const int dot = path.lastIndexOfChar ('.'), slash = path.lastIndexOfChar ('/');
    if (dot < 0 || slash > dot)
        return false;
    const auto extension = path.substring (dot).toLowerCase();
    for (const char* picture : { ".png", ".jpg", ".jpeg", ".heic", ".heif", ".webp", ".tif", ".tiff", ".bmp", ".gif" })
        if (extension == picture)
            return true;
    return false;
}

BackgroundPlayerLinux::BackgroundPlayerLinux() = default;

BackgroundPlayerLinux::~BackgroundPlayerLinux() { close(); }

juce::String BackgroundPlayerLinux::open (const juce::String& file)
{
    // Closing comes before the checks, so a rejected path also leaves the player empty instead of
    // showing the old background.
    close();
    // Only a regular file: a FIFO or device named by a scene would hold the caller.
    if (file.isEmpty() || ! juce::File::isAbsolutePath (file) || ! mirel::platform::isRegularFile (juce::File (file)))
        return TRANS ("file not found");
    return isPicturePath (file) ? openPicture (file) : openVideo (file);
}

juce::String BackgroundPlayerLinux::openPicture (const juce::String& file)
{
    const auto result = mirel::platform::readPicture (juce::File (file));
    if (! result.image.isValid())
        return result.error;
    const int w = result.image.getWidth(), h = result.image.getHeight();
    auto frame = std::make_shared<Frame> (FrameFormat::bgra, w, h);
    const juce::Image::BitmapData pixels (result.image, juce::Image::BitmapData::readOnly);
    // Copied row by row because image and frame each have their own stride; a row 100 pixels wide
    // copies 400 bytes and leaves any padding alone.
    for (int y = 0; y < h; ++y)
        std::memcpy (frame->writablePlane (0) + (size_t) y * (size_t) frame->stride (0), pixels.getLinePointer (y), (size_t) w * 4);
    frame->markFilled();
    std::lock_guard<std::mutex> lock (mutex);
    picture = FrameRef (std::move (frame), w, h);
    openPath = file;
    return {};
}

juce::String BackgroundPlayerLinux::openVideo (const juce::String& file)
{
    if (! mirel::platform::ffmpegLibrary().loaded)
        return TRANS ("the background video cannot be played (FFmpeg libraries missing)");
    auto video = std::make_shared<VideoDecoder> (file, speed.load(), decoderSeams);
    auto result = video->openResultFuture();
    auto queue = std::make_unique<mirel::platform::JobQueue> ("Camera video");
    // The job holds its own reference to the decoder, which therefore outlives this function when
    // the open times out.
    queue->post ([video] (mirel::platform::JobQueue::Control&) { video->run(); });
    if (result.wait_for (std::chrono::milliseconds (openTimeoutMs)) != std::future_status::ready)
    {
        // The job ends by itself once its open returns: it sees the stop and leaves.
        video->stop();
        queue->shutdown (0);
        return TRANS ("the video takes too long to open");
    }
    const auto text = result.get();
    if (text.isNotEmpty())
    {
        queue->shutdown (BackgroundPlayerLinux::openTimeoutMs);
        return text;
    }
    // The members are set only after a successful open, so a timeout or an error leaves the player
    // closed.
    std::lock_guard<std::mutex> lock (mutex);
    decoder = std::move (video);
    decodeQueue = std::move (queue);
    openPath = file;
    return {};
}

void BackgroundPlayerLinux::setSpeed (float factor)
{
    const float clamped = juce::jlimit (0.0f, 4.0f, factor);
    // Stored even with no decoder, since the next openVideo starts from this value. A factor of 5
    // becomes 4, and -1 becomes 0.
    speed = clamped;
    std::lock_guard<std::mutex> lock (mutex);
    if (decoder != nullptr)
        decoder->setRate (clamped);
}

void BackgroundPlayerLinux::close()
{
    std::shared_ptr<VideoDecoder> video;
    std::unique_ptr<mirel::platform::JobQueue> queue;
    {
        std::lock_guard<std::mutex> lock (mutex);
        // Once these are moved out, currentFrame returns an empty frame, while isOpen stays true
        // until the path is cleared after the join.
        video = std::move (decoder);
        queue = std::move (decodeQueue);
        picture.reset();
        lastFrame.reset();
        lastMediaTime = 0;
    }
    if (video != nullptr)
        video->stop();
    // Joined with the lock released, so the render thread never waits behind it.
    if (queue != nullptr)
        queue->shutdown (openTimeoutMs);
    std::lock_guard<std::mutex> lock (mutex);
    openPath.clear();
}

bool BackgroundPlayerLinux::isOpen()
{
    std::lock_guard<std::mutex> lock (mutex);
    return openPath.isNotEmpty();
}

juce::String BackgroundPlayerLinux::path()
{
    std::lock_guard<std::mutex> lock (mutex);
    return openPath;
}

FrameRef BackgroundPlayerLinux::currentFrame()
{
    std::lock_guard<std::mutex> lock (mutex);
    if (! picture.isEmpty())
        return picture;
    if (decoder == nullptr)
        return {};
    // An empty result means no new frame is due, so the last one is repeated; before the first
    // frame that is empty too.
    auto due = decoder->takeDueFrame();
    if (! due.frame.isEmpty())
    {
        lastFrame = std::move (due.frame);
        lastMediaTime = due.mediaTime;
    }
    return lastFrame;
}

juce::int64 BackgroundPlayerLinux::shownMediaTime()
{
    std::lock_guard<std::mutex> lock (mutex);
    return lastMediaTime;
}

juce::int64 BackgroundPlayerLinux::clockMediaTime()
{
    std::lock_guard<std::mutex> lock (mutex);
    return decoder != nullptr ? decoder->clockPosition() : 0;
}
} // namespace mrcam::lx
