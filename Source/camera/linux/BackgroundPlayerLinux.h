#pragma once

#include "camera/BackgroundPlayer.h"
#include "camera/linux/VideoDecoder.h"

#include <memory>
#include <mutex>

namespace mirel::platform
{
class JobQueue;
}

namespace mrcam::lx
{
// A background picture or looping video from a file: a picture is read once into one frame, a
// video is decoded by its own job ("Camera video") into a short queue that the render thread's
// requests play by a clock with a speed factor. open, close and setSpeed come from the message
// thread; isOpen and currentFrame from the render thread.
class BackgroundPlayerLinux : public BackgroundPlayer
{
public:
    BackgroundPlayerLinux();
    ~BackgroundPlayerLinux() override;
    BackgroundPlayerLinux (const BackgroundPlayerLinux&) = delete;
    BackgroundPlayerLinux& operator= (const BackgroundPlayerLinux&) = delete;

    juce::String open (const juce::String& path) override;
    void setSpeed (float factor) override;
    void close() override;
    bool isOpen() override;
    juce::String path() override;
    FrameRef currentFrame() override;

    // The speed in force (0..4).
    float speedFactor() const { return speed.load(); }
    // The media time of the video frame shown last, and where the playback clock stands; for tests.
    juce::int64 shownMediaTime();
    juce::int64 clockMediaTime();

    // Test seams handed to every decoder made later.
    void setDecoderSeams (VideoDecoder::Seams seams) { decoderSeams = std::move (seams); }

    static constexpr int openTimeoutMs = 10000;

private:
    juce::String openVideo (const juce::String& path);
    juce::String openPicture (const juce::String& path);

    std::atomic<float> speed { 1.0f };
    std::mutex mutex;
    juce::String openPath;
    std::shared_ptr<VideoDecoder> decoder;
    std::unique_ptr<mirel::platform::JobQueue> decodeQueue;
    FrameRef picture, lastFrame;
    juce::int64 lastMediaTime = 0;
    VideoDecoder::Seams decoderSeams;
};

// True when the path names a picture by its extension (the text after the last "." when the last
// "/" lies before it, any case): png, jpg, jpeg, heic, heif, webp, tif, tiff, bmp, gif.
bool isPicturePath (const juce::String& path);
} // namespace mrcam::lx
