// The music video file, written with the render job's calling order and read back by ffprobe and
// ffmpeg: streams, time stamps, key frames, pictures and sound, and the failures.

#include "support/FfmpegDecode.h"
#include "support/FfmpegVideo.h"
#include "support/TempFolder.h"
#include "platform/PixelConvert.h"
#include "video/Mp4Writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// One call of the writer's sampleSeen hook, kept so tests can check what was handed to each
// stream. Both time and duration count units of 100 ns, 10,000,000 to the second.
struct Timed
{
    juce::uint32 stream;
    juce::int64 time, duration;
    size_t bytes;
};

// Fills the whole buffer with luma, then overwrites everything from w * h on with U, V pairs. A 64
// x 64 frame is 4,096 luma bytes and 2,048 chroma bytes. Both sides must be even, or the plane
// sizes do not add up.
std::vector<juce::uint8> solidNv12 (int w, int h, juce::uint8 y, juce::uint8 u, juce::uint8 v)
{
    std::vector<juce::uint8> frame ((size_t) w * (size_t) h * 3 / 2, y);
    for (size_t i = (size_t) w * (size_t) h; i + 1 < frame.size(); i += 2)
        frame[i] = u, frame[i + 1] = v;
    return frame;
}

// A solid BGRA frame converted to NV12 as the render job converts its frames.
std::vector<juce::uint8> solidFromBgra (int w, int h, juce::uint8 r, juce::uint8 g, juce::uint8 b)
{
    std::vector<juce::uint8> bgra ((size_t) w * (size_t) h * 4);
    for (size_t i = 0; i < bgra.size(); i += 4)
        bgra[i] = b, bgra[i + 1] = g, bgra[i + 2] = r, bgra[i + 3] = 255;
    std::vector<juce::uint8> nv12 ((size_t) w * (size_t) h * 3 / 2);
    // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and this
    // function has to return one.
    EXPECT_TRUE (mirel::platform::convertBgraToNv12 (bgra.data(), w * 4, w, h, nv12.data()));
    return nv12;
}

using FrameMaker = std::function<std::vector<juce::uint8> (juce::int64)>;
using SoundMaker = std::function<float (int channel, juce::int64 frame)>;

// Writes a clip as the render job does: audio queued up to 2 s ahead in blocks of at most 4,096
// frames, each frame written, then audio flushed to 0.1 s past it. Returns finish's result.
struct ClipResult
{
    // Two flags, so that a caller can tell a file that was not opened from one that opened and
    // then failed on a write or at the end.
    bool opened = false, finished = false;
    juce::String error;
    std::vector<Timed> samples;
    // The peak over the clip, measured just before each video frame is written.
    size_t largestQueue = 0; // frames
};

ClipResult writeClip (const juce::File& file, const Mp4Writer::Settings& settings, double seconds, const FrameMaker& frame,
                      const SoundMaker& sound)
{
    ClipResult result;
    auto writer = Mp4Writer::open (file.getFullPathName(), settings, result.error);
    if (writer == nullptr)
        return result;
    result.opened = true;
    // The hook refers to result on this stack frame, so the writer has to be done before the
    // function returns; finish takes it over below.
    writer->sampleSeen = [&result] (juce::uint32 s, juce::int64 t, juce::int64 d, size_t b) { result.samples.push_back ({ s, t, d, b }); };
    const auto frames = (juce::int64) std::llround (seconds * settings.fps);
    const auto totalAudio = (juce::int64) std::llround (seconds * settings.sampleRate);
    juce::int64 queued = 0;
    std::vector<float> left (4096), right (4096);
    for (juce::int64 k = 0; k < frames; ++k)
    {
        // The audio position to reach before frame k: at 48 kHz 96,000 frames for k = 0 and
        // 144,000 for k = 30. The cap at totalAudio means that a clip of up to 2 s has its whole
        // sound queued before the first picture.
        const auto ahead = std::min (totalAudio, (juce::int64) std::llround (((double) k / settings.fps + 2.0) * settings.sampleRate));
        while (queued < ahead)
        {
            // The last block takes what is left: 96,000 frames are 23 blocks of 4,096 and one of
            // 1,792. After that each video frame at 30 fps adds a single block of 1,600 until the
            // sound ends.
            const int n = (int) std::min<juce::int64> (4096, ahead - queued);
            for (int i = 0; i < n; ++i)
                left[(size_t) i] = sound (0, queued + i), right[(size_t) i] = sound (1, queued + i);
            Mp4Writer::writeAudio (writer.get(), left.data(), right.data(), n);
            queued += n;
        }
        // pendingPcm interleaves left and right, so half its size is the number of frames. Taken
        // after queueing and before the flush, where the queue is at its longest.
        result.largestQueue = std::max (result.largestQueue, writer->pendingPcm.size() / 2);
        const auto pixels = frame (k);
        const auto time = k * 10000000 / settings.fps;
        // The next frame's start less this one's, not a rounded 1 / fps, so the rounding cannot
        // add up to a gap or an overlap. At 30 fps frame 2 starts at 666,666 and lasts 333,334,
        // ending exactly where frame 3 starts at 1,000,000.
        const auto duration = (k * 10000000 + 10000000) / settings.fps - time;
        // A failed write ends the loop but not the function: finish still runs below, takes the
        // writer and reports through result.error.
        if (! writer->writeSample (writer->videoStream, pixels.data(), pixels.size(), time, duration))
            break;
        // Counted before the flush, since the flush position is worked out from it. After the
        // first frame that is (1 / 30 + 0.1) * 48,000 = 6,400 audio frames.
        writer->videoFramesWritten += 1;
        writer->flushAudio (std::llround (((double) writer->videoFramesWritten / settings.fps + 0.1) * settings.sampleRate));
    }
    result.finished = Mp4Writer::finish (std::move (writer), result.error);
    return result;
}

// Settings that open accepts for even sizes and a rate of 44.1 or 48 kHz. The video bit rate grows
// with the picture: 1920 x 1080 gives 8,294,400 bit/s, 64 x 64 gives 16,384.
Mp4Writer::Settings settingsOf (int w, int h, double rate)
{
    Mp4Writer::Settings s;
    s.width = w;
    s.height = h;
    s.fps = 30;
    s.videoBitRate = w * h * 4;
    s.sampleRate = rate;
    s.audioBitRate = 192000;
    return s;
}

float silence (int, juce::int64) { return 0.0f; }

// ffprobe writes some numbers as JSON strings, such as nb_frames, and others as plain numbers,
// such as width; both come back as a double. A missing key gives -1, which matches none of the
// expected values, so the check on it fails with a readable number instead of an exception.
double numberOf (const nlohmann::json& stream, const char* key)
{
    if (! stream.contains (key))
        return -1;
    const auto& v = stream[key];
    return v.is_string() ? std::stod (v.get<std::string>()) : v.get<double>();
}
} // namespace

TEST (Mp4Writer, BadSettingsTouchNoFile)
{
    const mireltest::ScopedTempFolder temp ("mirel-mp4-bad");
    const auto file = temp.folder.getChildFile ("clip.mp4");
    // The text stands in for a user's existing file. It is read again after each refused open,
    // which shows that the settings are checked before the path is opened or emptied.
    ASSERT_TRUE (file.replaceWithText ("kept as it is"));
    struct Row
    {
        int w, h, fps;
        double rate;
        const char* error;
    };
    // One fault to a row: an odd width, a zero width, a zero height, a zero frame rate, which
    // shares the size error, and two sample rates. 44100.5 catches a check that would round or
    // truncate the rate before comparing it.
    const Row rows[] = { { 1081, 1920, 30, 48000, "bad video size" }, { 0, 1920, 30, 48000, "bad video size" },
                         { 1080, 0, 30, 48000, "bad video size" },    { 1080, 1920, 0, 48000, "bad video size" },
                         { 720, 1280, 30, 44100.5, "AAC needs 44.1 or 48 kHz" }, { 720, 1280, 30, 96000, "AAC needs 44.1 or 48 kHz" } };
    for (const auto& row : rows)
    {
        auto settings = settingsOf (row.w, row.h, row.rate);
        settings.fps = row.fps;
        juce::String error;
        EXPECT_EQ (Mp4Writer::open (file.getFullPathName(), settings, error), nullptr);
        EXPECT_EQ (error, row.error);
        EXPECT_EQ (file.loadFileAsString(), "kept as it is");
    }
    // The code is printed as an unsigned 32-bit number: -5 is 2^32 - 5, or 0xfffffffb.
    EXPECT_EQ (hresultText ("MP4 writer", -5), "MP4 writer (0xfffffffb)");
}

TEST (Mp4Writer, FramesConvertByBlocksOfFour)
{
    // Four different pixels of one block: their own lumas, the truncated averages' chroma.
    const juce::uint8 block[] = { 10, 20, 30, 255, 200, 100, 50, 255, 0, 255, 7, 255, 91, 33, 250, 255 };
    // Two by two pixels give four luma bytes and one U, V pair.
    std::vector<juce::uint8> nv12 (6);
    ASSERT_TRUE (mirel::platform::convertBgraToNv12 (block, 8, 2, 2, nv12.data()));
    // The weights add up to 220, so white gives (220 * 255 + 128) >> 8 = 219, plus 16 = 235, the
    // top of video range. The first pixel gives (1410 + 3140 + 160 + 128) >> 8 = 18, plus 16 = 34.
    const auto luma = [] (int b, int g, int r) { return ((47 * r + 157 * g + 16 * b + 128) >> 8) + 16; };
    EXPECT_EQ (nv12[0], luma (10, 20, 30));
    EXPECT_EQ (nv12[1], luma (200, 100, 50));
    EXPECT_EQ (nv12[2], luma (0, 255, 7));
    EXPECT_EQ (nv12[3], luma (91, 33, 250));
    // The averages are b = 75, g = 102 and r = 84. U is then -2530 / 256 + 128 = 119, because C++
    // division truncates towards zero; a right shift would round down to -10 and give 118.
    // Changing one for the other in the converter would break this test.
    const int b = (10 + 200 + 0 + 91) >> 2, g = (20 + 100 + 255 + 33) >> 2, r = (30 + 50 + 7 + 250) >> 2;
    EXPECT_EQ (nv12[4], juce::jlimit (16, 240, (112 * b - 87 * g - 26 * r + 128) / 256 + 128));
    EXPECT_EQ (nv12[5], juce::jlimit (16, 240, (112 * r - 102 * g - 10 * b + 128) / 256 + 128));

    // A 4 x 2 picture: one chroma row, the left block's pair before the right one's.
    std::vector<juce::uint8> picture (4 * 2 * 4, 0);
    // Rows are 16 bytes apart. The left half stays all zero, alpha included, and is still expected
    // as plain black.
    for (int y = 0; y < 2; ++y)
        for (int x = 2; x < 4; ++x)
            picture[(size_t) (y * 16 + x * 4 + 2)] = 255, picture[(size_t) (y * 16 + x * 4 + 3)] = 255; // red on the right
    std::vector<juce::uint8> out (12);
    ASSERT_TRUE (mirel::platform::convertBgraToNv12 (picture.data(), 16, 4, 2, out.data()));
    // Two luma rows, then the chroma row. Red has luma (47 * 255 + 128) / 256 = 47, plus 16 = 63,
    // U = 128 - 25 = 103 and V = 128 + 112 = 240. Black is 16 with neutral chroma of 128.
    const std::vector<juce::uint8> expected { 16, 16, 63, 63, 16, 16, 63, 63, 128, 128, 103, 240 };
    EXPECT_EQ (out, expected);
}

TEST (Mp4Writer, DitherStaysWithinOneStep)
{
    // No file is opened: writeAudio just converts to 16 bits and appends to pendingPcm, so a
    // default writer is enough.
    Mp4Writer writer;
    std::vector<float> zeros (2000, 0.0f), plus (2000, 1.0f), minus (2000, -1.0f);
    ASSERT_TRUE (Mp4Writer::writeAudio (&writer, zeros.data(), zeros.data(), 2000));
    for (const auto v : writer.pendingPcm)
        ASSERT_TRUE (v >= -1 && v <= 1) << v;
    // Without this the full-scale loop below would also read the samples of silence.
    writer.pendingPcm.clear();
    Mp4Writer::writeAudio (&writer, plus.data(), minus.data(), 2000);
    for (size_t i = 0; i < writer.pendingPcm.size(); i += 2)
    {
        // Full scale may come down by one step of dither but must not go past 32767, where a
        // 16-bit value would wrap to a large negative one and be heard as a click.
        EXPECT_TRUE (writer.pendingPcm[i] == 32766 || writer.pendingPcm[i] == 32767) << writer.pendingPcm[i];
        EXPECT_LE (writer.pendingPcm[i + 1], -32766) << "from -32768";
    }
    // No frames is a success that does nothing, while a missing writer is a failure.
    EXPECT_TRUE (Mp4Writer::writeAudio (&writer, zeros.data(), zeros.data(), 0));
    EXPECT_FALSE (Mp4Writer::writeAudio (nullptr, zeros.data(), zeros.data(), 10));
}

TEST (Mp4Writer, TimeStampsTileWithoutGaps)
{
    const mireltest::ScopedTempFolder temp ("mirel-mp4-times");
    const auto file = temp.folder.getChildFile ("clip.mp4");
    juce::String error;
    auto writer = Mp4Writer::open (file.getFullPathName(), settingsOf (64, 64, 48000), error);
    ASSERT_NE (writer, nullptr) << error;
    std::vector<Timed> seen;
    writer->sampleSeen = [&seen] (juce::uint32 s, juce::int64 t, juce::int64 d, size_t b) { seen.push_back ({ s, t, d, b }); };
    std::vector<float> zeros (10000, 0.0f);
    Mp4Writer::writeAudio (writer.get(), zeros.data(), zeros.data(), 10000);
    // A position of -1 asks for everything queued, the short last block included.
    ASSERT_TRUE (writer->flushAudio (-1));
    ASSERT_EQ (seen.size(), 3u);
    // Each time is the frame position * 10,000,000 / 48,000, truncated: 4,096 gives 853,333 and
    // 8,192 gives 1,706,666. The sound ends at 2,083,333, so the last block lasts 376,667, and
    // each block starts where the one before it ends.
    const juce::int64 times[] = { 0, 853333, 1706666 }, durations[] = { 853333, 853333, 376667 };
    const size_t counts[] = { 4096, 4096, 1808 };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (seen[i].stream, writer->audioStream);
        EXPECT_EQ (seen[i].time, times[i]);
        EXPECT_EQ (seen[i].duration, durations[i]);
        // Four bytes to a frame: two channels of 16 bits.
        EXPECT_EQ (seen[i].bytes, counts[i] * 4);
    }
    EXPECT_TRUE (writer->pendingPcm.empty()) << "all written: emptied";
    ASSERT_TRUE (Mp4Writer::finish (std::move (writer), error)) << error;

    const auto clip = writeClip (file, settingsOf (64, 64, 48000), 1.0, [] (juce::int64) { return solidNv12 (64, 64, 16, 128, 128); },
                                 silence);
    ASSERT_TRUE (clip.finished) << clip.error;
    std::vector<Timed> video;
    // The writer is gone by now and its videoStream with it, so this relies on video being stream
    // 0.
    for (const auto& s : clip.samples)
        if (s.stream == 0)
            video.push_back (s);
    ASSERT_EQ (video.size(), 30u);
    const juce::int64 videoTimes[] = { 0, 333333, 666666, 1000000 }, videoDurations[] = { 333333, 333333, 333334, 333333 };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (video[i].time, videoTimes[i]);
        EXPECT_EQ (video[i].duration, videoDurations[i]);
    }
    // So far the times were those handed to the encoder; from here they are read back from the
    // finished file.
    const auto packets = mireltest::probePackets (file, "v:0");
    ASSERT_EQ (packets.size(), 30u);
    std::vector<double> pts;
    for (const auto& p : packets)
    {
        pts.push_back (p.pts);
        EXPECT_NEAR (p.duration, 1.0 / 30.0, 1e-4);
    }
    // Packets are stored in decoding order, which differs from display order if the encoder uses
    // B-frames, so the times are sorted before they are compared.
    std::sort (pts.begin(), pts.end());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR (pts[i], (double) i / 30.0, 1e-4);
}

TEST (Mp4Writer, RoundTripsThroughAnIndependentDecoder)
{
    const mireltest::ScopedTempFolder temp ("mirel-mp4-trip");
    struct Row
    {
        int w, h;
        double rate;
    };
    for (const Row row : { Row { 720, 1280, 48000 }, Row { 1920, 1080, 44100 } })
    {
        SCOPED_TRACE (juce::String (row.w) + "x" + juce::String (row.h) + " at " + juce::String (row.rate));
        const auto file = temp.folder.getChildFile ("clip-" + juce::String (row.w) + ".mp4");
        // A warm frame, then a frame of another colour every second, converted from BGRA.
        const auto grey = solidFromBgra (row.w, row.h, 200, 120, 60), other = solidFromBgra (row.w, row.h, 40, 90, 220);
        // The other colour falls on frames 15, 45 and so on up to 285, half way between whole
        // seconds, so it does not coincide with an expected key frame.
        const auto clip = writeClip (file, settingsOf (row.w, row.h, row.rate), 10.0,
                                     [&] (juce::int64 k) { return k % 30 == 15 ? other : grey; },
                                     [&] (int c, juce::int64 n) { return 0.3f * std::sin ((float) n * (c == 0 ? 0.05f : 0.07f)); });
        ASSERT_TRUE (clip.finished) << clip.error;

        const auto probed = mireltest::probeStreams (file);
        ASSERT_TRUE (probed.contains ("streams")) << file.getFullPathName();
        nlohmann::json video, audio;
        // The conditional yields a reference to one of the two objects, and the stream is assigned
        // to that one.
        for (const auto& s : probed["streams"])
            (s.value ("codec_type", std::string()) == "video" ? video : audio) = s;
        EXPECT_EQ (video.value ("codec_name", std::string()), "h264");
        EXPECT_EQ (video.value ("profile", std::string()), "High");
        EXPECT_EQ (video.value ("pix_fmt", std::string()), "yuv420p");
        EXPECT_EQ (video.value ("color_range", std::string()), "tv");
        EXPECT_EQ (video.value ("color_space", std::string()), "bt709");
        EXPECT_EQ (video.value ("color_transfer", std::string()), "bt709");
        EXPECT_EQ (video.value ("color_primaries", std::string()), "bt709");
        EXPECT_EQ (video.value ("r_frame_rate", std::string()), "30/1");
        EXPECT_EQ (numberOf (video, "nb_frames"), 300);
        EXPECT_EQ ((int) numberOf (video, "width"), row.w);
        EXPECT_NEAR (numberOf (probed["format"], "duration"), 10.0, 0.0011);
        EXPECT_EQ (audio.value ("codec_name", std::string()), "aac");
        EXPECT_EQ (audio.value ("profile", std::string()), "LC");
        EXPECT_EQ (numberOf (audio, "sample_rate"), row.rate);
        EXPECT_EQ (numberOf (audio, "channels"), 2);
        // An encoder holds its bit rate on average, so 5 % either way is allowed: 182,400 to
        // 201,600 bit/s.
        EXPECT_NEAR (numberOf (audio, "bit_rate"), 192000, 0.05 * 192000);

        const auto keys = mireltest::keyFrameTimes (file);
        // Key frames at 0, 2, 4, 6 and 8 s, one in 60 frames. The sudden changes of colour must
        // not add others.
        ASSERT_EQ (keys.size(), 5u);
        for (size_t i = 0; i < keys.size(); ++i)
            EXPECT_NEAR (keys[i], 2.0 * (double) i, 1e-3);

        const auto frames = mireltest::decodeNv12Frames (file, row.w, row.h);
        ASSERT_EQ (frames.size(), 300u);
        // The first frame, one of the other colour, and the last, which would be missing or wrong
        // if the encoder were not drained at the end.
        for (const size_t k : { (size_t) 0, (size_t) 15, (size_t) 299 })
        {
            const auto* p = static_cast<const juce::uint8*> (frames[k].getData());
            const auto& expected = k % 30 == 15 ? other : grey;
            const size_t middle = (size_t) (row.h / 2) * (size_t) row.w + (size_t) row.w / 2;
            // A chroma row is also row.w bytes long, but there are half as many rows, so h / 4 is
            // the middle one. row.w / 2 has to be even for the index to land on U with V after it;
            // it is 360 and 960 here.
            const size_t chroma = (size_t) row.w * (size_t) row.h + (size_t) (row.h / 4) * (size_t) row.w + (size_t) row.w / 2;
            // Lossy coding may move a flat colour slightly, but a wrong matrix or range would move
            // it by more than two steps.
            EXPECT_NEAR (p[middle], expected[middle], 2) << k;
            EXPECT_NEAR (p[chroma], expected[chroma], 2) << k;
            EXPECT_NEAR (p[chroma + 1], expected[chroma + 1], 2) << k;
        }
    }
}

TEST (Mp4Writer, PictureAndSoundStayTogether)
{
    const mireltest::ScopedTempFolder temp ("mirel-mp4-sync");
    const auto file = temp.folder.getChildFile ("sync.mp4");
    const auto black = solidNv12 (128, 96, 16, 128, 128), white = solidNv12 (128, 96, 235, 128, 128);
    // Frame 30 at 30 fps and audio frame 48,000 at 48 kHz are both at 1.000 s, so any offset
    // between the streams shows as a difference below.
    const auto clip = writeClip (file, settingsOf (128, 96, 48000), 3.0, [&] (juce::int64 k) { return k == 30 ? white : black; },
                                 [] (int, juce::int64 n) { return n >= 48000 && n < 48010 ? 0.9f : 0.0f; });
    ASSERT_TRUE (clip.finished) << clip.error;

    const auto frames = mireltest::decodeNv12Frames (file, 128, 96);
    ASSERT_EQ (frames.size(), 90u);
    int whiteFrame = -1;
    // Looks at the luma of the centre pixel, 64 across and 48 down, half way between black and
    // white. The last bright frame wins, so white that lingered into frame 31 would be reported as
    // 31.
    for (size_t k = 0; k < frames.size(); ++k)
        if (static_cast<const juce::uint8*> (frames[k].getData())[128 * 48 + 64] > 128)
            whiteFrame = (int) k;
    EXPECT_EQ (whiteFrame, 30) << "the white frame at 1.000 s";

    const auto sound = mireltest::decodeWithFfmpeg (file);
    ASSERT_GT (sound.size(), 2u * 48000);
    size_t loudest = 0;
    // Steps over pairs and so compares the left channel alone; loudest is an index into the
    // interleaved samples and is halved to get frames.
    for (size_t i = 0; i < sound.size(); i += 2)
        if (std::abs (sound[i]) > std::abs (sound[loudest]))
            loudest = i;
    // 0.001 s is 48 frames, wide enough for the 10 frames of the click and the smearing of a lossy
    // codec.
    EXPECT_NEAR ((double) (loudest / 2) / 48000.0, 1.0, 0.001) << "the click at 1.000 s";
}

TEST (Mp4Writer, TwoSinesComeBackOnTheirChannels)
{
    const mireltest::ScopedTempFolder temp ("mirel-mp4-sines");
    const auto file = temp.folder.getChildFile ("sines.mp4");
    const auto tone = [] (int c, juce::int64 n) {
        // The sine is worked out in double and made a float last, so the phase stays exact to the
        // end of the clip.
        return 0.4f * (float) std::sin (2 * juce::MathConstants<double>::pi * (c == 0 ? 440.0 : 1250.0) * (double) n / 48000.0);
    };
    const auto clip = writeClip (file, settingsOf (64, 64, 48000), 2.0, [] (juce::int64) { return solidNv12 (64, 64, 16, 128, 128); }, tone);
    ASSERT_TRUE (clip.finished) << clip.error;
    const auto sound = mireltest::decodeWithFfmpeg (file);
    const auto frames = (juce::int64) sound.size() / 2;
    // AAC codes blocks of 1,024 frames, so the length may differ by up to one block.
    EXPECT_LE (std::abs (frames - 96000), 1024);
    // The lag that best aligns the left channel (the edit list hides the encoder's priming: within
    // half a period of its tone), then the error of both channels at it.
    int bestLag = 0;
    double best = -1;
    // One period of 440 Hz is about 109 frames, so 50 either way stays below half a period and one
    // lag alone gives the best match. A wider search could settle on a neighbouring period.
    for (int lag = -50; lag <= 50; ++lag)
    {
        double dot = 0;
        for (juce::int64 n = 4000; n < 8000; ++n)
            if (n + lag >= 0 && n + lag < frames)
                dot += sound[(size_t) (2 * (n + lag))] * tone (0, n);
        if (dot > best)
            best = dot, bestLag = lag;
    }
    for (int c = 0; c < 2; ++c)
    {
        double signal = 0, noise = 0, crossed = 0;
        // Leaves out the start and the end of the clip, where the codec has no full neighbouring
        // blocks to work with.
        for (juce::int64 n = 4000; n < 90000; ++n)
        {
            const auto m = n + bestLag;
            if (m < 0 || m >= frames)
                continue;
            // The same lag serves both channels, so a delay between left and right counts as
            // noise. The third value is the tone of the opposite channel.
            const double got = sound[(size_t) (2 * m + c)], want = tone (c, n), other = tone (1 - c, n);
            signal += want * want;
            noise += (got - want) * (got - want);
            crossed += (got - other) * (got - other);
        }
        const double snr = 10 * std::log10 (signal / noise);
        // 20 dB means that the tone has at least 100 times the energy of the error.
        EXPECT_GE (snr, 20.0) << "channel " << c;
        EXPECT_GT (crossed, noise * 10) << "channels not swapped";
    }
}

TEST (Mp4Writer, FailuresAreSaidAndLeaveOtherFilesAlone)
{
    const mireltest::ScopedTempFolder temp ("mirel-mp4-fail");
    // A file system limit smaller than the clip, in a child: a write or the end fails, and the
    // text is that first failure's.
    const auto limited = temp.folder.getChildFile ("limited.mp4");
    const auto said = temp.folder.getChildFile ("said.txt");
    // The size limit and the signal setting apply to a whole process, so they are made in a child
    // and leave the other tests as they were.
    const pid_t child = ::fork();
    if (child == 0)
    {
        // By default SIGXFSZ kills the process at the limit. Ignored, the write fails with an
        // error instead, which is what the writer has to report.
        std::signal (SIGXFSZ, SIG_IGN);
        // In bytes. At the set rates 5 s come to about 192,000 bytes of video and 120,000 of
        // sound, well past this.
        struct rlimit limit { 200000, 200000 };
        ::setrlimit (RLIMIT_FSIZE, &limit);
        const auto noise = [] (int, juce::int64 n) { return (float) ((n * 7919) % 2001 - 1000) / 1200.0f; };
        juce::Random random (3);
        const auto clip = writeClip (limited, settingsOf (320, 240, 48000), 5.0,
                                     [&] (juce::int64) {
                                         std::vector<juce::uint8> f (320 * 240 * 3 / 2);
                                         // Random pictures hardly compress, so the encoder cannot
                                         // stay far below its bit rate and slip under the limit.
                                         // The fixed seed repeats the same pictures on each run.
                                         random.fillBitsRandomly (f.data(), f.size());
                                         return f;
                                     },
                                     noise);
        // The child's memory is its own, so the error text goes back through a file and the
        // verdict through the exit code. Leaving by _exit keeps the child from running the rest of
        // the test program.
        said.replaceWithText (clip.error);
        ::_exit (clip.opened && ! clip.finished ? 0 : 1);
    }
    int status = 0;
    ::waitpid (child, &status, 0);
    // A child killed by a signal fails here too, since WIFEXITED is then false.
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << said.loadFileAsString();
    const auto text = said.loadFileAsString();
    // Which part meets the limit first depends on buffering, so any of the three names is
    // accepted, each followed by its code.
    EXPECT_TRUE (text.startsWith ("H.264 encoder (0x") || text.startsWith ("AAC encoder (0x") || text.startsWith ("MP4 writer (0x"))
        << text;

    // A path whose folder cannot be made: the open's error with its code.
    const auto blocker = temp.folder.getChildFile ("not-a-folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    juce::String error;
    EXPECT_EQ (Mp4Writer::open (blocker.getChildFile ("clip.mp4").getFullPathName(), settingsOf (64, 64, 48000), error), nullptr);
    EXPECT_TRUE (error.startsWith ("H.264 / AAC encoder (0x")) << error;

    // Destroyed: the file stays for the caller, and is no video.
    const auto abandoned = temp.folder.getChildFile ("abandoned.mp4");
    auto writer = Mp4Writer::open (abandoned.getFullPathName(), settingsOf (64, 64, 48000), error);
    ASSERT_NE (writer, nullptr) << error;
    const auto frame = solidNv12 (64, 64, 16, 128, 128);
    // One frame goes in first, so that destroy is tried on a writer already in use.
    ASSERT_TRUE (writer->writeSample (writer->videoStream, frame.data(), frame.size(), 0, 333333));
    Mp4Writer::destroy (std::move (writer));
    EXPECT_TRUE (abandoned.existsAsFile());
    EXPECT_FALSE (mireltest::probeStreams (abandoned).contains ("streams"));

    // A link at the path is replaced; the file it pointed to is left as it was.
    const auto target = temp.folder.getChildFile ("precious.txt");
    const auto link = temp.folder.getChildFile ("linked.mp4");
    ASSERT_TRUE (target.replaceWithText ("precious"));
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    const auto clip = writeClip (link, settingsOf (64, 64, 48000), 0.5, [&] (juce::int64) { return frame; }, silence);
    EXPECT_TRUE (clip.finished) << clip.error;
    EXPECT_EQ (target.loadFileAsString(), "precious");
    EXPECT_FALSE (link.isSymbolicLink());
    // And a folder at the path is never removed.
    const auto folder = temp.folder.getChildFile ("folder.mp4");
    ASSERT_TRUE (folder.createDirectory());
    EXPECT_EQ (Mp4Writer::open (folder.getFullPathName(), settingsOf (64, 64, 48000), error), nullptr);
    EXPECT_TRUE (folder.isDirectory());
}

TEST (Mp4Writer, QueuedAudioStaysWithinSecondsWhateverTheClipLength)
{
    const mireltest::ScopedTempFolder temp ("mirel-mp4-queue");
    const auto file = temp.folder.getChildFile ("long.mp4");
    const auto frame = solidNv12 (32, 32, 16, 128, 128);
    const auto clip = writeClip (file, settingsOf (32, 32, 48000), 180.0, [&] (juce::int64) { return frame; }, silence);
    ASSERT_TRUE (clip.finished) << clip.error;
    // The whole sound is 8,640,000 frames and the bound is 148,800. Queueing runs 2 s ahead of the
    // picture, which leaves 1.1 s for sound not yet flushed; a queue that was not drained would
    // soon pass it.
    EXPECT_LE (clip.largestQueue, (size_t) (3.1 * 48000));
}
