// Thumbnails of clips made by the ffmpeg program, against what ffmpeg itself shows of them.

#include "ui/live/FirstVideoFrame.h"
#include "camera/linux/VideoDecoder.h"
#include "FfmpegVideo.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
struct Clips
{
    mireltest::ScopedTempFolder temp { "mirel-first-frames" };
    juce::String failures;
    bool made = false;

    juce::File file (const char* name) const { return temp.folder.getChildFile (name); }

    bool run (const juce::StringArray& command) { return mireltest::runToSuccess (command, failures); }

    bool clip (const char* name, const juce::String& source, juce::StringArray extra = {})
    {
        juce::StringArray command { "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source, "-c:v", "libx264", "-preset", "veryfast",
                                    "-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709" };
        command.addArray (extra);
        command.add (file (name).getFullPathName());
        return run (command);
    }

    Clips()
    {
        // A grey picture with a red square in its top-left corner, to see where the corner goes.
        const juce::String marked = "color=c=gray:size=1920x1080:rate=25:duration=1.5,drawbox=x=0:y=0:w=240:h=240:color=red:t=fill";
        made = clip ("long.mp4", "testsrc2=size=1920x1080:rate=25:duration=10")
               && clip ("short.mp4", "testsrc2=size=640x360:rate=25:duration=0.4")
               && clip ("marked.mp4", marked)
               // As a phone writes a portrait video: shown turned a quarter clockwise.
               && run ({ "ffmpeg", "-v", "error", "-y", "-i", file ("marked.mp4").getFullPathName(), "-c", "copy", "-metadata:s:v:0",
                         "rotate=270", file ("portrait.mp4").getFullPathName() })
               && clip ("wide.mp4", "testsrc2=size=4000x1000:rate=25:duration=0.2")
               && clip ("strip.mp4", "testsrc2=size=4000x100:rate=25:duration=0.2")
               && clip ("indexed-at-end.mp4", "testsrc2=size=640x360:rate=25:duration=2")
               && run ({ "/usr/bin/convert", "-size", "64x48", "xc:rgb(200,100,50)", file ("picture.png").getFullPathName() });
        made = made && file ("notes.txt").replaceWithText ("not a video at all\n") && file ("empty.mp4").create();
        // The index of an MP4 written by ffmpeg lies at its end: half of the file has none.
        juce::MemoryBlock whole;
        made = made && file ("indexed-at-end.mp4").loadFileAsData (whole)
               && file ("cut.mp4").replaceWithData (whole.getData(), whole.getSize() / 2);
        // A raw video whose header claims 16,000 x 16,000: a gigabyte a frame, were it believed.
        made = made && file ("huge.y4m").replaceWithText ("YUV4MPEG2 W16000 H16000 F25:1 Ip A1:1 C420jpeg\nFRAME\n" + juce::String::repeatedString ("x", 4096));
    }
};

const Clips& clips()
{
    static const Clips c;
    return c;
}

// What the ffmpeg program shows of a clip: the first frame from `seek` (none: from the start),
// turned as the clip says, as BGRA (BT.709, limited range), then averaged down to width x height.
juce::MemoryBlock shownByFfmpeg (const juce::File& clip, const char* seek, int width, int height)
{
    juce::StringArray command { "ffmpeg", "-v", "error" };
    if (seek != nullptr)
        command.addArray ({ "-ss", seek });
    const auto raw = clip.getSiblingFile (clip.getFileNameWithoutExtension() + ".bgra");
    command.addArray ({ "-i", clip.getFullPathName(), "-frames:v", "1", "-vf",
                        "scale=in_color_matrix=bt709:in_range=tv,format=bgra,scale=" + juce::String (width) + ":" + juce::String (height)
                            + ":flags=area",
                        "-pix_fmt", "bgra", "-f", "rawvideo", "-y", raw.getFullPathName() });
    juce::ChildProcess p;
    juce::MemoryBlock bytes;
    if (p.start (command) && p.waitForProcessToFinish (60000))
        raw.loadFileAsData (bytes);
    raw.deleteFile();
    return bytes;
}

// The largest difference of any channel between the image and BGRA rows of its size.
int largestDifference (const juce::Image& image, const juce::MemoryBlock& bgra)
{
    if (bgra.getSize() != (size_t) image.getWidth() * (size_t) image.getHeight() * 4)
        return 256;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto* expected = static_cast<const juce::uint8*> (bgra.getData());
    int largest = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            for (int c = 0; c < 4; ++c)
                largest = std::max (largest, std::abs ((int) data.getPixelPointer (x, y)[c] - (int) expected[((size_t) y * (size_t) image.getWidth() + (size_t) x) * 4 + (size_t) c]));
    return largest;
}

bool isRed (juce::Colour c)
{
    return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60;
}
} // namespace

TEST (FirstVideoFrame, ThumbnailsAreWhatFfmpegShowsAtOneSecondOrTheStart)
{
    const auto& c = clips();
    ASSERT_TRUE (c.made) << c.failures;

    // 1080p: the frame at one second, 384 x 216.
    const auto thumbnail = decodeFirstVideoFrame (c.file ("long.mp4"));
    ASSERT_TRUE (thumbnail.isValid());
    EXPECT_EQ (thumbnail.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (thumbnail.getWidth(), 384);
    EXPECT_EQ (thumbnail.getHeight(), 216);
    EXPECT_LE (largestDifference (thumbnail, shownByFfmpeg (c.file ("long.mp4"), "1", 384, 216)), 6);
    EXPECT_GT (largestDifference (thumbnail, shownByFfmpeg (c.file ("long.mp4"), nullptr, 384, 216)), 6) << "not the first frame";
    EXPECT_EQ (thumbnail.getPixelAt (10, 10).getAlpha(), 255);

    // Shorter than a second: the first pass finds nothing, the second gives the first frame.
    const auto brief = decodeFirstVideoFrame (c.file ("short.mp4"));
    ASSERT_TRUE (brief.isValid());
    EXPECT_EQ (brief.getWidth(), 384);
    EXPECT_EQ (brief.getHeight(), 216);
    EXPECT_LE (largestDifference (brief, shownByFfmpeg (c.file ("short.mp4"), nullptr, 384, 216)), 6);
}

TEST (FirstVideoFrame, TurnedAsTheClipSaysAndShrunkWithinItsBounds)
{
    const auto& c = clips();
    ASSERT_TRUE (c.made) << c.failures;

    // Stored 1920 x 1080, shown 1080 x 1920 by ffmpeg with the corner at the top right.
    const auto streams = mireltest::probeStreams (c.file ("portrait.mp4"));
    ASSERT_TRUE (streams.contains ("streams")) << streams.dump();
    const auto& video = streams["streams"][0];
    EXPECT_EQ (video.value ("width", 0), 1920);
    EXPECT_EQ (video.value ("height", 0), 1080);
    ASSERT_TRUE (video.contains ("side_data_list")) << video.dump();
    EXPECT_EQ (video["side_data_list"][0].value ("rotation", 0), -90) << "ffprobe's angle is counter-clockwise";
    const auto shown = shownByFfmpeg (c.file ("portrait.mp4"), nullptr, 1080, 1920);
    ASSERT_EQ (shown.getSize(), (size_t) 1080 * 1920 * 4);
    const auto* shownPixels = static_cast<const juce::uint8*> (shown.getData());
    EXPECT_TRUE (isRed (juce::Colour (shownPixels[(20 * 1080 + 1060) * 4 + 2], shownPixels[(20 * 1080 + 1060) * 4 + 1],
                                      shownPixels[(20 * 1080 + 1060) * 4 + 0])))
        << "ffmpeg shows the corner at the top right";

    const auto portrait = decodeFirstVideoFrame (c.file ("portrait.mp4"));
    ASSERT_TRUE (portrait.isValid());
    EXPECT_EQ (portrait.getWidth(), 121) << "1080 x 216 / 1920";
    EXPECT_EQ (portrait.getHeight(), 216);
    EXPECT_TRUE (isRed (portrait.getPixelAt (portrait.getWidth() - 5, 5))) << portrait.getPixelAt (portrait.getWidth() - 5, 5).toString();
    for (const auto corner : { juce::Point<int> (5, 5), juce::Point<int> (5, 210), juce::Point<int> (115, 210) })
        EXPECT_FALSE (isRed (portrait.getPixelAt (corner.x, corner.y))) << corner.toString();

    // The same clip unturned keeps its corner.
    const auto landscape = decodeFirstVideoFrame (c.file ("marked.mp4"));
    ASSERT_TRUE (landscape.isValid());
    EXPECT_EQ (landscape.getWidth(), 384);
    EXPECT_TRUE (isRed (landscape.getPixelAt (5, 5)));
    EXPECT_FALSE (isRed (landscape.getPixelAt (378, 5)));

    // At most 432 wide; a picture no taller than 216 keeps its size.
    const auto wide = decodeFirstVideoFrame (c.file ("wide.mp4"));
    EXPECT_EQ (wide.getWidth(), 432);
    EXPECT_EQ (wide.getHeight(), 216);
    const auto strip = decodeFirstVideoFrame (c.file ("strip.mp4"));
    EXPECT_EQ (strip.getWidth(), 4000);
    EXPECT_EQ (strip.getHeight(), 100);
}

TEST (FirstVideoFrame, WhatIsNoVideoGivesANullImage)
{
    const auto& c = clips();
    ASSERT_TRUE (c.made) << c.failures;
    const auto fifo = c.file ("pipe.mp4");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    for (const char* name : { "picture.png", "notes.txt", "cut.mp4", "empty.mp4", "missing.mp4", "pipe.mp4", "huge.y4m" })
        EXPECT_TRUE (decodeFirstVideoFrame (c.file (name)).isNull()) << name;
    EXPECT_TRUE (decodeFirstVideoFrame (c.temp.folder).isNull()) << "a folder";
    EXPECT_TRUE (decodeFirstVideoFrame (juce::File()).isNull());
    fifo.deleteFile();

    // The decoder refuses the lying header before it makes a decoder for it.
    mrcam::lx::VideoDecoder decoder (c.file ("huge.y4m").getFullPathName(), 1.0f);
    const auto refusal = decoder.openReader();
    EXPECT_TRUE (refusal.startsWith ("cannot decode the video (")) << refusal;
}
