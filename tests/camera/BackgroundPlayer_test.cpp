// Background pictures and videos: clips of every codec made by the ffmpeg program, opened,
// compared with what ffmpeg decodes, played by the clock, looped, closed while busy.

#include "camera/PlayerLinux.h"
#include "camera/linux/BackgroundPlayerLinux.h"
#include "platform/JobQueue.h"
#include "support/FfmpegVideo.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <sys/stat.h>
#include <thread>

using mrcam::lx::BackgroundPlayerLinux;

using mireltest::within;

namespace
{
// Tells whether the program succeeded. failures is passed through so that a test can print it when
// the clips could not be made.
bool run (const juce::StringArray& command, juce::String& failures)
{
    return mireltest::runToSuccess (command, failures);
}

// The files the tests play, made on the spot so that none has to be stored with the code. A test
// checks made first, since a missing file would otherwise look like a player error.
struct Clips
{
    mireltest::ScopedTempFolder temp { "mirel-clips" };
    juce::String failures;
    bool made = false;

    juce::File file (const char* name) const { return temp.folder.getChildFile (name); }

    // Encodes a moving test pattern at 30 frames a second. The codec options go after the input
    // and before the output name, because ffmpeg applies options to the file that follows them.
    bool clip (const char* name, const char* size, double seconds, juce::StringArray codec)
    {
        juce::StringArray command { "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                    juce::String ("testsrc2=size=") + size + ":rate=30:duration=" + juce::String (seconds) };
        command.addArray (codec);
        command.add (file (name).getFullPathName());
        return run (command, failures);
    }

    Clips()
    {
        // Marks the colours as BT.709. The frame comparison converts its reference with that
        // matrix, so the player has to learn from the file to use the same one.
        const juce::StringArray bt709 { "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709" };
        auto h264 = juce::StringArray { "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p" };
        h264.addArray (bt709);
        // The chain stops at the first command that fails. 1080 is not a multiple of 16, so H.264
        // stores 1088 lines and the player has to hide the extra eight.
        made = clip ("h264.mp4", "1920x1080", 2, h264)
               && clip ("vp9.webm", "640x360", 1, { "-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "500k" })
               && clip ("hevc.mp4", "640x360", 1, { "-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=error" })
               && clip ("mpeg4.avi", "320x240", 1, { "-c:v", "mpeg4" }) && clip ("mjpeg.avi", "320x240", 1, { "-c:v", "mjpeg" })
               && clip ("one-frame.mp4", "320x240", 1, { "-frames:v", "1", "-c:v", "libx264" })
               && run ({ "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac", file ("sound.m4a").getFullPathName() },
                       failures)
               && run ({ "/usr/bin/convert", "-size", "64x48", "xc:rgb(200,100,50)", file ("photo.PNG").getFullPathName() }, failures)
               && run ({ "/usr/bin/convert", "-size", "64x48", "xc:rgb(200,100,50)", "jpg:" + file ("photo.jfif").getFullPathName() },
                       failures)
               && run ({ "/usr/bin/convert", "-size", "16x12", "xc:red", "xc:blue", "-loop", "0", file ("two.gif").getFullPathName() },
                       failures);
        // The fixed seed writes the same noise each run, so the file cannot turn into something
        // readable by chance on one run only.
        juce::Random random (5);
        juce::MemoryBlock noise (8192);
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        made = made && file ("x.mp4").replaceWithData (noise.getData(), noise.getSize());
        // A picture too wide to read, written by JUCE (ImageMagick's policy stops at 16,000).
        juce::Image wide (juce::Image::ARGB, 16385, 1, true);
        juce::FileOutputStream out (file ("wide.png"));
        made = made && out.openedOk() && juce::PNGImageFormat().writeImageToStream (wide, out);
    }
};

// Made at the first call and then shared by the tests in the process, because encoding takes time.
// Tests may add files to the folder but must leave these as they are.
const Clips& clips()
{
    static const Clips c;
    return c;
}

// The first frame of a video as the ffmpeg program decodes it, BGRA.
juce::MemoryBlock firstFrameByFfmpeg (const juce::File& clip)
{
    const auto raw = clip.getSiblingFile ("first.bgra");
    juce::ChildProcess p;
    juce::MemoryBlock bytes;
    // The raw output has no header, so a full frame is exactly width * height * 4 bytes. If the
    // program fails or runs out of time the block stays empty, which the caller notices by its
    // size.
    if (p.start (juce::StringArray { "ffmpeg", "-v", "error", "-y", "-i", clip.getFullPathName(), "-frames:v", "1", "-vf",
                                     "scale=in_color_matrix=bt709:in_range=tv:flags=neighbor+accurate_rnd+full_chroma_inp", "-pix_fmt",
                                     "bgra", "-f", "rawvideo", raw.getFullPathName() })
        && p.waitForProcessToFinish (60000))
        raw.loadFileAsData (bytes);
    raw.deleteFile();
    return bytes;
}

// Waits (up to 5 s) for a frame of the player's video.
mrcam::FrameRef firstFrameOf (mrcam::BackgroundPlayer& player)
{
    // The decoder delivers on its own time, so an empty frame just after open is normal. If the
    // time runs out the result is empty too, and a caller that needs a picture has to check it.
    for (int i = 0; i < 500; ++i)
    {
        auto frame = player.currentFrame();
        if (! frame.isEmpty())
            return frame;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    return {};
}

} // namespace

TEST (BackgroundPlayer, OpensEveryCodecAndRefusesWhatIsNoVideo)
{
    const auto& c = clips();
    ASSERT_TRUE (c.made) << c.failures;
    struct Row
    {
        const char* file;
        int w, h;
    };
    for (const Row row : { Row { "h264.mp4", 1920, 1080 }, Row { "vp9.webm", 640, 360 }, Row { "hevc.mp4", 640, 360 },
                           Row { "mpeg4.avi", 320, 240 }, Row { "mjpeg.avi", 320, 240 }, Row { "photo.PNG", 64, 48 } })
    {
        SCOPED_TRACE (row.file);
        BackgroundPlayerLinux player;
        // open reports by text: an empty string is success, anything else is the reason for the
        // refusal.
        ASSERT_EQ (player.open (c.file (row.file).getFullPathName()), "");
        EXPECT_TRUE (player.isOpen());
        EXPECT_EQ (player.path(), c.file (row.file).getFullPathName());
        const auto frame = firstFrameOf (player);
        ASSERT_FALSE (frame.isEmpty());
        EXPECT_EQ (frame.width(), row.w) << "the visible size";
        EXPECT_EQ (frame.height(), row.h);
        EXPECT_EQ (frame->format(), mrcam::FrameFormat::bgra);
        // The bytes of a pixel are B, G, R, A, so index 3 is the alpha of the top left pixel.
        EXPECT_EQ (frame->plane (0)[3], 255) << "opaque";
    }

    // Takes a fresh player for each path, so nothing left from an earlier clip can hide a refusal
    // that leaves the player half open.
    const auto refusal = [] (const juce::String& path) {
        BackgroundPlayerLinux player;
        const auto text = player.open (path);
        EXPECT_FALSE (player.isOpen()) << path;
        EXPECT_TRUE (player.currentFrame().isEmpty());
        return text;
    };
    EXPECT_EQ (refusal (c.file ("sound.m4a").getFullPathName()), "no video track");
    const auto noise = refusal (c.file ("x.mp4").getFullPathName());
    // Only the two ends of the text are compared; the error number between them is left open.
    EXPECT_TRUE (noise.startsWith ("cannot open the video (0x") && noise.endsWith ("): not a file FFmpeg can read")) << noise;
    EXPECT_EQ (refusal (c.file ("wide.png").getFullPathName()), "cannot read the picture");
    const auto fifo = c.temp.folder.getChildFile ("pipe.mp4");
    // Opening a pipe that nobody writes to would block, so a path that exists but is not a regular
    // file has to be turned down before it is read.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    for (const auto& path : { juce::String(), c.temp.folder.getFullPathName(), c.file ("missing.mp4").getFullPathName(), fifo.getFullPathName() })
        EXPECT_EQ (refusal (path), "file not found") << path;
    fifo.deleteFile();

    // The extension decides between picture and video: "jfif" is tried as a video, a file without
    // one in a folder with a dot is a video.
    EXPECT_FALSE (mrcam::lx::isPicturePath (c.file ("photo.jfif").getFullPathName()));
    EXPECT_TRUE (mrcam::lx::isPicturePath ("/a/b/photo.PNG"));
    EXPECT_FALSE (mrcam::lx::isPicturePath ("/a.b/clip"));
    const auto dotted = c.temp.folder.getChildFile ("a.b");
    ASSERT_TRUE (dotted.createDirectory());
    // The copy has no extension, so the format can only be recognised from the content.
    ASSERT_TRUE (c.file ("mpeg4.avi").copyFileTo (dotted.getChildFile ("clip")));
    BackgroundPlayerLinux player;
    EXPECT_EQ (player.open (dotted.getChildFile ("clip").getFullPathName()), "");
    EXPECT_EQ (firstFrameOf (player).width(), 320);

    // An animated GIF shows its first frame for ever.
    ASSERT_EQ (player.open (c.file ("two.gif").getFullPathName()), "");
    // The second picture of the GIF is blue. Moving on to it would swap the two values checked
    // below, red at index 2 and blue at index 0.
    for (int i = 0; i < 3; ++i)
    {
        const auto frame = player.currentFrame();
        ASSERT_FALSE (frame.isEmpty());
        EXPECT_EQ (frame->plane (0)[2], 255) << "red";
        EXPECT_EQ (frame->plane (0)[0], 0);
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}

TEST (BackgroundPlayer, TheFirstFrameIsWhatFfmpegDecodes)
{
    const auto& c = clips();
    ASSERT_TRUE (c.made) << c.failures;
    BackgroundPlayerLinux player;
    // Set before open, so the clock stands at 0 and the first frame is still the one shown however
    // late it is fetched.
    player.setSpeed (0.0f);
    ASSERT_EQ (player.open (c.file ("h264.mp4").getFullPathName()), "");
    const auto frame = firstFrameOf (player);
    ASSERT_EQ (frame.width(), 1920);
    const auto reference = firstFrameByFfmpeg (c.file ("h264.mp4"));
    ASSERT_EQ (reference.getSize(), (size_t) 1920 * 1080 * 4);
    const auto* ref = static_cast<const juce::uint8*> (reference.getData());
    int largest[4] = {};
    for (int y = 0; y < 1080; ++y)
    {
        // Rows of the player's frame may be padded, so they are found by the stride. The reference
        // is packed without gaps.
        const auto* row = frame->plane (0) + (size_t) y * (size_t) frame->stride (0);
        // Bytes repeat in fours, so x % 4 is the channel. The largest error is kept for each one,
        // which tells a wrong matrix from an error in a single colour.
        for (int x = 0; x < 1920 * 4; ++x)
            largest[x % 4] = std::max (largest[x % 4], std::abs ((int) row[x] - (int) ref[(size_t) y * 1920 * 4 + (size_t) x]));
    }
    // Two converters may round differently, so up to two steps out of 255 are accepted.
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_LE (largest[channel], 2) << "channel " << channel << " (B, G, R, A)";
}

TEST (BackgroundPlayer, TheClockFollowsTheSpeedAndLoops)
{
    const auto& c = clips();
    ASSERT_TRUE (c.made) << c.failures;
    BackgroundPlayerLinux player;
    // The factor is limited to 0 to 4, so -1 becomes 0 and 9 becomes 4.
    player.setSpeed (-1.0f);
    EXPECT_EQ (player.speedFactor(), 0.0f);
    player.setSpeed (9.0f);
    EXPECT_EQ (player.speedFactor(), 4.0f);

    // Speed 0: the first frame for ever.
    player.setSpeed (0.0f);
    ASSERT_EQ (player.open (c.file ("mpeg4.avi").getFullPathName()), "");
    const auto first = firstFrameOf (player);
    ASSERT_FALSE (first.isEmpty());
    EXPECT_EQ (player.shownMediaTime(), 0);
    std::this_thread::sleep_for (std::chrono::milliseconds (150));
    // The very same frame object is expected, not just an equal picture.
    EXPECT_EQ (player.currentFrame().get(), first.get());
    EXPECT_EQ (player.shownMediaTime(), 0);

    // A speed change keeps the position: it moves by at most about a frame.
    player.setSpeed (1.0f);
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    // A frame is fetched before each reading, so that the time belongs to the picture now due.
    player.currentFrame();
    const auto before = player.shownMediaTime();
    player.setSpeed (2.0f);
    player.currentFrame();
    // Media time is in units of 100 ns, so a frame at 30 a second is about 333,333. Working out
    // the 0.3 s already played again at double speed would jump by about 3,000,000, far beyond the
    // 666,668 allowed.
    EXPECT_LE (player.shownMediaTime() - before, 2 * 333334);

    // A one-frame clip loops: its media time grows by its duration each pass.
    ASSERT_EQ (player.open (c.file ("one-frame.mp4").getFullPathName()), "");
    player.setSpeed (1.0f);
    firstFrameOf (player);
    juce::int64 seen = player.shownMediaTime();
    EXPECT_TRUE (within (3000, [&] {
        player.currentFrame();
        const auto now = player.shownMediaTime();
        if (now != seen)
        {
            // A poll may miss a pass, so the growth can be several durations at once but must be a
            // whole number of them.
            EXPECT_EQ ((now - seen) % 333333, 0) << now << " after " << seen;
            seen = now;
        }
        return seen >= 3 * 333333;
    })) << seen;

    // Reopened after close, the same file plays from its start.
    player.close();
    EXPECT_FALSE (player.isOpen());
    ASSERT_EQ (player.open (c.file ("mpeg4.avi").getFullPathName()), "");
    // Called only to wait until a frame is there; the time is read afterwards.
    firstFrameOf (player);
    EXPECT_EQ (player.shownMediaTime(), 0);
}

TEST (BackgroundPlayer, ASlowDecoderSlowsTheVideoInsteadOfJumping)
{
    const auto& c = clips();
    ASSERT_TRUE (c.made) << c.failures;
    BackgroundPlayerLinux player;
    // Half the clip's rate: a frame every 66 ms.
    player.setDecoderSeams ({ {}, [] { std::this_thread::sleep_for (std::chrono::milliseconds (66)); } });
    // The second seam set above runs for each decoded frame and has to be in place before the
    // decoder starts.
    ASSERT_EQ (player.open (c.file ("mpeg4.avi").getFullPathName()), "");
    firstFrameOf (player);
    juce::int64 largestLead = 0;
    // About 1.5 s of polling. At half the rate a clock that ignored the decoder would get some
    // 0.75 s ahead, or 7,500,000 units, well over the limit of 5,770,000 below.
    for (int i = 0; i < 150; ++i)
    {
        player.currentFrame();
        largestLead = std::max (largestLead, player.clockMediaTime() - player.shownMediaTime());
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    // Half a second, plus one poll and one frame.
    EXPECT_LE (largestLead, 5000000 + 100000 + 670000);
}

TEST (BackgroundPlayer, CloseAndSlowOpensLeaveNoThreadBehind)
{
    const auto& c = clips();
    ASSERT_TRUE (c.made) << c.failures;
    {
        // The decoder waits on a full queue (nobody takes frames): close is prompt.
        BackgroundPlayerLinux player;
        ASSERT_EQ (player.open (c.file ("mpeg4.avi").getFullPathName()), "");
        // Gives the decoder time to fill its queue. Closing earlier might find it still busy and
        // not test the wait.
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        const auto start = std::chrono::steady_clock::now();
        player.close();
        // The close has to wake the waiting decoder, since no frame will be taken to make room.
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (1000));
    }

    // An open held past its 10 s: the time-out text, and the job ends once the open lets go.
    std::promise<void> release;
    // A shared future can be copied into the seam, so the decoder's thread holds its own and does
    // not depend on this local.
    auto released = release.get_future().share();
    BackgroundPlayerLinux player;
    player.setDecoderSeams ({ [released] { released.wait(); }, {} });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ (player.open (c.file ("mpeg4.avi").getFullPathName()), "the video takes too long to open");
    // The full time must have passed, which shows that the refusal came from the time-out and not
    // from another error.
    EXPECT_GE (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (BackgroundPlayerLinux::openTimeoutMs));
    EXPECT_FALSE (player.isOpen());
    // open has returned, but its job is still stuck in the seam and is counted as left behind.
    EXPECT_GE (mirel::platform::JobQueue::lingeringThreads(), 1);
    // Has to come after the checks above, because it frees the job. The count must then fall to
    // zero without any further call to the player.
    release.set_value();
    EXPECT_TRUE (within (5000, [] { return mirel::platform::JobQueue::lingeringThreads() == 0; }));
}

TEST (BackgroundPlayer, TheWrapperForwardsAndTheNoPlayerRefuses)
{
    const auto& c = clips();
    ASSERT_TRUE (c.made) << c.failures;
    // The clip is a good one, so the refusal cannot be due to the file.
    mrcam::NoPlayer none;
    EXPECT_EQ (none.open (c.file ("mpeg4.avi").getFullPathName()), "no OpenGL 4.3 device");
    EXPECT_FALSE (none.isOpen());
    EXPECT_EQ (none.path(), "");
    EXPECT_TRUE (none.currentFrame().isEmpty());

    auto list = std::make_shared<mrcam::PlayerList>();
    {
        // The player enters itself in the list when built and leaves it when destroyed. The inner
        // block ends its life before the final check.
        mrcam::PlayerLinux player (list);
        EXPECT_EQ (list->players.size(), 1u);
        ASSERT_EQ (player.open (c.file ("mpeg4.avi").getFullPathName()), "");
        EXPECT_TRUE (player.isOpen());
        EXPECT_EQ (player.path(), c.file ("mpeg4.avi").getFullPathName());
        EXPECT_EQ (player.rememberedFile(), c.file ("mpeg4.avi").getFullPathName());
        player.setSpeed (7.0f);
        EXPECT_EQ (player.rememberedSpeedFactor(), 7.0f) << "kept as given; the inner player clamps";
        // A failed open on a player that was already showing a clip closes that clip and forgets
        // its path, so the old file is not kept as a fallback.
        EXPECT_NE (player.open (c.file ("x.mp4").getFullPathName()), "");
        EXPECT_EQ (player.rememberedFile(), "");
        EXPECT_FALSE (player.isOpen());
    }
    EXPECT_TRUE (list->players.empty());
}
