// The render job from take folders written here to MP4 files read back by ffprobe and ffmpeg:
// takes, rates, the clip and its fades, length, picture against sound, cancelling and failures.

#include "support/FfmpegDecode.h"
#include "support/FfmpegVideo.h"
#include "support/MirelDspRun.h"
#include "support/TempFolder.h"
#include "support/WavFiles.h"
#include "VideoFrameFixtures.h"
#include "takes/TakeAudio.h"
#include "takes/TakeFiles.h"
#include "takes/TakeMixer.h"
#include "video/VideoClip.h"
#include "video/VideoFrameRenderer.h"
#include "video/VideoRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
using Sample = std::function<float (int channel, juce::int64 i, double rate)>;

// The channels get different pitches, so they can be told apart. A sample depends only on its
// index and rate, which lets the resampling test compute the same tone at another rate as its
// reference.
float sine (int channel, juce::int64 i, double rate)
{
    return 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (channel == 0 ? 440.0 : 660.0) * (double) i / rate);
}

juce::AudioBuffer<float> sound (double rate, juce::int64 frames, const Sample& sample)
{
    // AudioBuffer counts samples in int, hence the casts; the longest sound made here, 36 s at 48
    // kHz, is 1,728,000 frames.
    juce::AudioBuffer<float> b (2, (int) frames);
    for (int c = 0; c < 2; ++c)
        for (juce::int64 i = 0; i < frames; ++i)
            b.setSample (c, (int) i, sample (c, i, rate));
    return b;
}

// A take folder with "Mix.wav" of that many frames.
juce::File mixTake (const juce::File& parent, const juce::String& name, double rate, juce::int64 frames, const Sample& sample = sine)
{
    // No "Exports" folder is made, so the tests can tell whether a render created one.
    const auto folder = parent.getChildFile (name);
    EXPECT_TRUE (folder.createDirectory().wasOk());
    mireltest::saveWav (folder.getChildFile ("Mix.wav"), sound (rate, frames, sample), rate);
    return folder;
}

// Plain fallback background and nothing over it, square and small: the cheapest frames.
VideoProject plainProject (VideoProject::Range range = VideoProject::Range::full)
{
    auto p = videotest::bareProject (VideoProject::Background::video);
    p.ratio = VideoProject::Ratio::square;
    // Quality 0 with the square ratio gives 720 x 720, the size the probes below expect.
    p.quality = 0;
    p.range = range;
    return p;
}

VideoRenderRequest requestFor (const juce::File& take, const VideoProject& project)
{
    VideoRenderRequest r;
    r.takeFolder = take;
    r.project = project;
    // The edit is read when the request is built, so the take's files must be in place before this
    // call.
    r.takeEdit = loadTakeEdit (take);
    r.outputFile = take.getChildFile ("Exports").getChildFile ("Clip.mp4");
    return r;
}

// "Clip.mp4" gives "Clip.part.mp4" beside it. The name has to match the one the renderer writes,
// or the checks that no part file is left would pass for nothing; the test with the blocked final
// name finds the file under this name.
juce::File partOf (const juce::File& output)
{
    return output.getSiblingFile (output.getFileNameWithoutExtension() + ".part.mp4");
}

// Takes the first stream of the type that has the field. ffprobe gives nb_frames as a text and
// width as a number, and both come back as bare text, so 720 compares as "720". A failed probe or
// a missing field gives an empty text, which fails the comparison without throwing.
std::string streamField (const nlohmann::json& probe, const char* type, const char* field)
{
    if (probe.is_object() && probe.contains ("streams"))
        for (const auto& s : probe["streams"])
            if (s.value ("codec_type", std::string()) == type && s.contains (field))
                return s[field].is_string() ? s[field].get<std::string>() : s[field].dump();
    return {};
}

// The test's own mixdown of the take under its edit.
void ownMix (const juce::File& take, const TakeEdit& edit, std::vector<float>& left, std::vector<float>& right)
{
    // ASSERT leaves only this helper, not the test that called it, so after a failure the caller
    // goes on with vectors that may be empty and has to check their size before indexing.
    const auto files = resolveTakeFiles (take);
    TakeAudio audio;
    juce::String error;
    ASSERT_TRUE (loadTakeAudio (audio, files, error, {}, {})) << error;
    ASSERT_TRUE (renderTakeMix (files, edit, audio,
                                [&] (const float* l, const float* r, int n)
                                {
                                    // The mix arrives in blocks, which are put end to end into one
                                    // vector per channel.
                                    left.insert (left.end(), l, l + n);
                                    right.insert (right.end(), r, r + n);
                                    return true;
                                },
                                {}, error))
        << error;
}

// The lag (decoded index minus reference index) within ±limit that correlates best on the left channel.
int bestLag (const std::vector<float>& decoded, const std::vector<float>& reference, juce::int64 from, juce::int64 count, int limit)
{
    // The decoded sound is interleaved stereo and the reference a single channel, hence the index
    // times two. A positive lag means that the decoded sound comes late. The starting score is so
    // low that the first lag is taken even when its sum is negative, and on a tie the smaller lag
    // stays.
    int best = 0;
    double bestScore = -1e300;
    for (int lag = -limit; lag <= limit; ++lag)
    {
        double s = 0;
        for (juce::int64 i = from; i < from + count; ++i)
        {
            const auto d = i + lag;
            // Samples that the shift moves outside either vector are left out of the sum, so a
            // window close to an end still works.
            if (d >= 0 && (size_t) (d * 2) < decoded.size() && (size_t) i < reference.size())
                s += (double) decoded[(size_t) d * 2] * reference[(size_t) i];
        }
        if (s > bestScore)
            bestScore = s, best = lag;
    }
    return best;
}

double rms (const std::vector<float>& v, juce::int64 from, juce::int64 count, int stride = 1, int offset = 0)
{
    // For interleaved sound a stride of 2 with offset 0 picks the left channel. Indexes are not
    // checked, so the caller must keep the window inside the vector. A count of 0 gives 0, not a
    // division by zero.
    double s = 0;
    for (juce::int64 i = from; i < from + count; ++i)
        s += (double) v[(size_t) (i * stride + offset)] * v[(size_t) (i * stride + offset)];
    return std::sqrt (s / (double) std::max<juce::int64> (count, 1));
}

std::vector<juce::File> everyFile (const juce::File& folder)
{
    // Searches subfolders too and returns files only.
    std::vector<juce::File> out;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true))
        out.push_back (f);
    return out;
}
} // namespace

TEST (VideoRender, TakesOfEveryKindAndTheirShortestLength)
{
    mireltest::ScopedTempFolder temp ("video-render");

    // Only the processed vocal: nothing to make a video from, and no Exports folder.
    const auto vocalOnly = temp.folder.getChildFile ("Vocal only");
    // The vocal lasts a full second, so the refusal cannot come from the length rule tested next.
    ASSERT_TRUE (vocalOnly.createDirectory().wasOk());
    mireltest::saveWav (vocalOnly.getChildFile ("Vocal (processed).wav"), sound (48000, 48000, sine), 48000);
    auto result = renderVideo (requestFor (vocalOnly, plainProject()), {});
    // A failure has both flags false and an error text; a cancel during the frames sets its own
    // flag and leaves the text empty.
    EXPECT_FALSE (result.ok);
    EXPECT_FALSE (result.cancelled);
    EXPECT_EQ (result.error, TRANS ("This take has no audio to make a video from."));
    EXPECT_FALSE (vocalOnly.getChildFile ("Exports").exists());

    // 0.99 s is too short.
    const auto shortTake = mixTake (temp.folder, "Short", 48000, 47520);
    result = renderVideo (requestFor (shortTake, plainProject()), {});
    EXPECT_EQ (result.error, TRANS ("The edited take is shorter than one second."));
    EXPECT_FALSE (result.ok || result.cancelled);
    EXPECT_FALSE (shortTake.getChildFile ("Exports").exists());

    // Exactly 1.0 s: 30 frames; the take's own files byte for byte as they were; the progress
    // values in their phases.
    const auto second = mixTake (temp.folder, "Second", 48000, 48000);
    // The edit and the settings are written first, so the comparison covers them as well as the
    // sound.
    ASSERT_TRUE (loadTakeEdit (second).save (second));
    ASSERT_TRUE (plainProject().save (second));
    // The snapshot is taken before the render, so the new video is not among the files compared
    // afterwards.
    std::map<juce::String, juce::MemoryBlock> before;
    for (const auto& f : everyFile (second))
        f.loadFileAsData (before[f.getFullPathName()]);
    std::vector<double> seen;
    const auto request = requestFor (second, plainProject());
    // Returning true lets the render go on; the cancel test returns false to stop it.
    result = renderVideo (request, [&] (double p) { seen.push_back (p); return true; });
    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_TRUE (result.error.isEmpty());
    EXPECT_NEAR (result.clipSeconds, 1.0, 1e-9);
    EXPECT_EQ (result.clipStart, 0.0);
    EXPECT_FALSE (partOf (request.outputFile).exists());
    const auto probe = mireltest::probeStreams (request.outputFile);
    // 1.0 s at 30 frames a second.
    EXPECT_EQ (streamField (probe, "video", "nb_frames"), "30");
    EXPECT_EQ (streamField (probe, "video", "width"), "720");
    EXPECT_EQ (streamField (probe, "video", "height"), "720");
    for (const auto& [path, bytes] : before)
    {
        juce::MemoryBlock now;
        EXPECT_TRUE (juce::File (path).loadFileAsData (now));
        EXPECT_TRUE (now == bytes) << path;
    }
    ASSERT_FALSE (seen.empty());
    EXPECT_TRUE (std::is_sorted (seen.begin(), seen.end()));
    EXPECT_EQ (seen.front(), 0.0);
    EXPECT_EQ (seen.back(), 1.0);
    // The value 0.15 is looked up exactly, which works only while the renderer reports that very
    // number. It parts the reading and mixing, at 0.12 or less, from the frames.
    const auto at15 = std::find (seen.begin(), seen.end(), 0.15);
    ASSERT_NE (at15, seen.end());
    EXPECT_TRUE (std::all_of (seen.begin(), at15, [] (double p) { return p <= 0.12; }));
    // The predicate accepts everything, so this counts the reports after 0.15: one for each of the
    // 30 frames, the last being 1.0.
    EXPECT_EQ (std::count_if (at15 + 1, seen.end(), [] (double) { return true; }), 30);

    // Vocal with backing, mixed.
    const auto lines = temp.folder.getChildFile ("Lines");
    ASSERT_TRUE (lines.createDirectory().wasOk());
    // 72,000 frames at 48 kHz are 1.5 s, which makes the 45 frames checked below.
    mireltest::saveWav (lines.getChildFile ("Vocal (processed).wav"), sound (48000, 72000, sine), 48000);
    mireltest::saveWav (lines.getChildFile ("Backing.wav"), mireltest::stereoNoise (72000, 0.1f, 5), 48000);
    const auto linesRequest = requestFor (lines, plainProject());
    result = renderVideo (linesRequest, {});
    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_EQ (streamField (mireltest::probeStreams (linesRequest.outputFile), "video", "nb_frames"), "45");
    const auto decoded = mireltest::decodeWithFfmpeg (linesRequest.outputFile);
    // Both channels are measured together over the whole length, which shows only that the result
    // is not silent.
    EXPECT_GT (rms (decoded, 0, (juce::int64) decoded.size()), 0.01);
}

TEST (VideoRender, RatesKeptOrResampledTo48k)
{
    // 32,001 x 1.5 = 48,001.5, so this length tells rounding down from rounding to the nearest,
    // which would give 48,002.
    std::vector<float> ramp (32001);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = sine (0, (juce::int64) i, 32000);
    resampleChannel (ramp, 32000, 48000);
    ASSERT_EQ (ramp.size(), (size_t) 48001); // floor (32,001 x 1.5)
    // The same sine at 48 kHz, behind by the interpolator's latency (a few samples).
    double err = 1e9;
    // For each lag the largest error counts, and the lag with the smallest of these is kept. A
    // hundred samples at both ends are left out, where the interpolator lacks neighbours on one
    // side.
    for (int lag = 0; lag <= 5; ++lag)
    {
        double e = 0;
        for (size_t i = 100; i + 100 < ramp.size(); ++i)
            e = std::max (e, (double) std::abs (ramp[i] - sine (0, (juce::int64) i - lag, 48000)));
        err = std::min (err, e);
    }
    EXPECT_LT (err, 0.01);
    std::vector<float> same { 1, 2, 3 };
    // Equal rates must leave the samples exactly as they are, without the interpolator's delay.
    resampleChannel (same, 44100, 44100);
    EXPECT_EQ (same, (std::vector<float> { 1, 2, 3 }));

    mireltest::ScopedTempFolder temp ("video-rates");
    const struct
    {
        // 44.1 kHz and 48 kHz are kept; 32 kHz is raised to 48 kHz.
        double rate;
        const char* encoded;
    } cases[] = { { 44100, "44100" }, { 32000, "48000" }, { 48000, "48000" } };
    for (const auto& c : cases)
    {
        // The cast cuts off the fraction, so a product just below a whole number loses a frame. At
        // 44.1 kHz that is about 0.00002 s, well within the tolerance on the length.
        const auto take = mixTake (temp.folder, juce::String ((int) c.rate), c.rate, (juce::int64) (c.rate * 1.2));
        const auto request = requestFor (take, plainProject());
        const auto result = renderVideo (request, {});
        ASSERT_TRUE (result.ok) << c.rate << ": " << result.error;
        EXPECT_EQ (streamField (mireltest::probeStreams (request.outputFile), "audio", "sample_rate"), c.encoded) << c.rate;
        EXPECT_NEAR (result.clipSeconds, 1.2, 1e-4) << c.rate;
    }
}

namespace
{
// Two chirps: tonal (kind to AAC) yet with one clear lag.
float chirps (int channel, juce::int64 i, double rate)
{
    // A steady sine matches itself again after every period, so its lag would be ambiguous. Here
    // the phase (f + 7t)t makes the pitch f + 14t, so the left channel's main tone climbs from 220
    // Hz to 724 Hz over 36 s, while the second tone falls.
    const double t = (double) i / rate;
    const double f = channel == 0 ? 220.0 : 330.0;
    return 0.25f * (float) (std::sin (2.0 * juce::MathConstants<double>::pi * (f + 7.0 * t) * t)
                            + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * (3.1 * f - 3.0 * t) * t));
}

// The lower limit keeps silence from giving a division by zero or the logarithm of zero; two
// silences compare as 0 dB.
double decibels (double a, double b) { return 20.0 * std::log10 (std::max (a, 1e-12) / std::max (b, 1e-12)); }
} // namespace

TEST (VideoRender, AClipIsCutFromTheMixAndFadedAndTheWholeTakeIsNot)
{
    mireltest::ScopedTempFolder temp ("video-clip");
    const double rate = 48000;
    // With 36 s of sound, a 30 s clip from 2.5 s ends at 32.5 s, so neither its start nor its
    // length has to give way.
    const auto take = mixTake (temp.folder, "Long", rate, (juce::int64) (rate * 36), chirps);
    auto project = plainProject (VideoProject::Range::thirtySeconds);
    project.rangeStart = 2.5;
    const auto request = requestFor (take, project);
    const auto result = renderVideo (request, {});
    ASSERT_TRUE (result.ok) << result.error;
    // Both values can be held exactly in a double, so they are compared without a tolerance.
    EXPECT_EQ (result.clipStart, 2.5);
    EXPECT_EQ (result.clipSeconds, 30.0);

    std::vector<float> left, right;
    ownMix (take, request.takeEdit, left, right);
    // In samples the clip starts at 120,000 and is 1,440,000 long, which ends inside the 1,728,000
    // of the take. The check below guards the iterators that cut out the reference.
    const auto first = std::llround (result.clipStart * rate);
    const auto m = std::llround (result.clipSeconds * rate);
    ASSERT_LE (first + m, (juce::int64) left.size());
    std::vector<float> reference (left.begin() + first, left.begin() + first + m);
    const auto decoded = mireltest::decodeWithFfmpeg (request.outputFile);
    ASSERT_GE ((juce::int64) decoded.size() / 2, m);
    // The lag is measured over the second that starts in the middle of the clip, where neither
    // fade reaches. It makes up for any delay from encoding, and the later comparisons all add it
    // to the decoded index.
    const int lag = bestLag (decoded, reference, m / 2, 48000, 2048);
    EXPECT_LE (std::abs (lag), 2048);

    // Away from the ramps: the mix itself.
    const juce::int64 F = 14400, G = 72000;
    double signal = 0, noise = 0;
    // The extra 2,000 samples keep the window clear of both ramps. AAC is lossy, so the samples
    // are not compared one by one; 20 dB means that the difference holds at most a hundredth of
    // the signal's power.
    for (juce::int64 i = F + 2000; i < m - G - 2000; ++i)
    {
        const double d = decoded[(size_t) (i + lag) * 2] - reference[(size_t) i];
        signal += (double) reference[(size_t) i] * reference[(size_t) i];
        noise += d * d;
    }
    EXPECT_GE (10.0 * std::log10 (signal / std::max (noise, 1e-12)), 20.0);

    // The ramps follow i / F and k / G (in windows where the gain is above 0.1).
    const int w = 480;
    // Windows of 480 samples are 10 ms. The expected gain is that of the window's middle: the
    // first starts at 1,440 and gives (1,440 + 240) / 14,400, or about 0.117.
    for (juce::int64 at = F / 10; at + w <= F; at += w)
    {
        const double gain = ((double) at + w / 2.0) / (double) F;
        EXPECT_NEAR (decibels (rms (decoded, at + lag, w, 2), rms (reference, at, w) * gain), 0.0, 1.0) << "fade-in at " << at;
    }
    // k counts back from the end of the clip. The first window, at k = 7,200, covers the samples
    // from m - 7,680 to m - 7,200 and expects 7,440 / 72,000, or about 0.103. One window in four
    // is measured.
    for (juce::int64 k = G / 10; k + w <= G; k += 4 * w)
    {
        const auto at = m - k - w;
        const double gain = ((double) k + w / 2.0) / (double) G;
        EXPECT_NEAR (decibels (rms (decoded, at + lag, w, 2), rms (reference, at, w) * gain), 0.0, 1.0) << "fade-out at " << k;
    }
    EXPECT_LT (std::abs (decoded[(size_t) lag * 2]), 0.02f);
    EXPECT_LT (std::abs (decoded[(size_t) (m - 1 + lag) * 2]), 0.02f);

    // The whole take: no fade, its first 0.3 s as the mix.
    const auto whole = mixTake (temp.folder, "Whole", rate, (juce::int64) (rate * 1.5), chirps);
    const auto wholeRequest = requestFor (whole, plainProject());
    ASSERT_TRUE (renderVideo (wholeRequest, {}).ok);
    std::vector<float> wl, wr;
    ownMix (whole, wholeRequest.takeEdit, wl, wr);
    const auto wholeDecoded = mireltest::decodeWithFfmpeg (wholeRequest.outputFile);
    // The lag is measured in the second half-second, past the stretch under test, so that a wrong
    // fade-in could not disturb it.
    const int wholeLag = bestLag (wholeDecoded, wl, 24000, 24000, 2048);
    // These windows lie where a clip would still be fading in. A fade would leave the first at
    // 1,200 / 14,400 of its level, about 22 dB down, far outside the 1 dB allowed.
    for (juce::int64 at = 960; at + w <= 14400; at += 4 * w)
        EXPECT_NEAR (decibels (rms (wholeDecoded, at + wholeLag, w, 2), rms (wl, at, w)), 0.0, 1.0) << "start at " << at;
}

TEST (VideoRender, TenSecondsOfFramesAndSoundLineUp)
{
    mireltest::ScopedTempFolder temp ("video-length");
    const double rate = 48000;
    // Silent but for a loud burst from 5.00 s.
    const auto take = mixTake (temp.folder, "Burst", rate, (juce::int64) (rate * 10), [] (int c, juce::int64 i, double r) {
        // The burst runs from sample 240,000 up to 264,000, so it lasts from 5.0 s to 5.5 s. Its
        // sharp start can be found in the sound as well as in the picture.
        return i >= 240000 && i < 264000 ? 0.7f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (c == 0 ? 300.0 : 500.0) * (double) i / r)
                                         : 0.0f;
    });
    auto project = plainProject();
    // The bars are the only thing over the background that follows the sound, and in opaque white
    // they make their area brighter as soon as the burst begins.
    project.spectrum = VideoProject::Visual::bars;
    project.spectrumColour = 0xffffffff;
    const auto request = requestFor (take, project);
    const auto result = renderVideo (request, {});
    ASSERT_TRUE (result.ok) << result.error;

    EXPECT_EQ (streamField (mireltest::probeStreams (request.outputFile), "video", "nb_frames"), "300");
    const auto packets = mireltest::probePackets (request.outputFile, "v:0");
    ASSERT_EQ (packets.size(), (size_t) 300);
    // Packets are stored in decoding order, which need not be the order of display, so the largest
    // time is looked for and not simply the last one.
    double lastPts = 0;
    for (const auto& p : packets)
        lastPts = std::max (lastPts, p.pts);
    // The first frame is shown at 0, so the last of 300 starts at 299 / 30, about 9.967 s.
    EXPECT_NEAR (lastPts, 299.0 / 30.0, 1e-3);

    const auto decoded = mireltest::decodeWithFfmpeg (request.outputFile);
    const auto frames = (juce::int64) decoded.size() / 2;
    // AAC packs sound in blocks of 1,024 samples, so the decoded sound may run past the 480,000 by
    // up to one block of padding.
    EXPECT_GE (frames, 480000);
    EXPECT_LE (frames, 480000 + 1024);
    juce::int64 onset = -1;
    // The loop ends at the first loud sample of the left channel. Without one, onset stays -1 and
    // the check below fails. The 300 Hz burst passes 0.05 within a few samples, so the threshold
    // hardly shifts the 2 ms allowed.
    for (juce::int64 i = 0; i < frames && onset < 0; ++i)
        if (std::abs (decoded[(size_t) i * 2]) > 0.05f)
            onset = i;
    EXPECT_NEAR ((double) onset / rate, 5.0, 0.002);

    // The visualiser's rectangle, each frame averaged to one grey pixel by ffmpeg.
    VideoFrameRenderer renderer;
    // A renderer prepared with the same project, size and length gives the place of the bars, so
    // the test follows the layout and holds no coordinates of its own.
    renderer.prepare (project, 720, 720, {}, result.clipSeconds);
    // The layout uses fractions while the crop needs whole pixels, so the area is widened to whole
    // ones and then cut to the frame.
    const auto area = renderer.layout.visual.getSmallestIntegerContainer().getIntersection ({ 0, 0, 720, 720 });
    ASSERT_FALSE (area.isEmpty());
    const auto raw = temp.folder.getChildFile ("visual.gray");
    juce::String failures;
    // Scaling to 1 x 1 by area gives the average of the crop, and one grey byte is written per
    // frame; the file is therefore 300 bytes long and byte f belongs to frame f.
    ASSERT_TRUE (mireltest::runToSuccess ({ "ffmpeg", "-v", "error", "-y", "-i", request.outputFile.getFullPathName(), "-vf",
                                            "crop=" + juce::String (area.getWidth()) + ":" + juce::String (area.getHeight()) + ":"
                                                + juce::String (area.getX()) + ":" + juce::String (area.getY()) + ",scale=1:1:flags=area",
                                            "-f", "rawvideo", "-pix_fmt", "gray", raw.getFullPathName() },
                                          failures))
        << failures;
    juce::MemoryBlock grey;
    ASSERT_TRUE (raw.loadFileAsData (grey));
    ASSERT_EQ (grey.getSize(), (size_t) 300);
    const auto* level = static_cast<const juce::uint8*> (grey.getData());
    int brightened = -1;
    // The first frame, drawn in silence, is the base; the first frame more than 12 levels above it
    // counts as the burst. 5.0 s x 30 is frame 150, with one frame allowed either way.
    for (int f = 0; f < 300 && brightened < 0; ++f)
        if (level[f] > level[0] + 12)
            brightened = f;
    EXPECT_NEAR (brightened, 150, 1);
}

TEST (VideoRender, CancelledAtEachPhase)
{
    mireltest::ScopedTempFolder temp ("video-cancel");
    // 96,000 samples are 2 s, or 60 frames.
    const auto take = mixTake (temp.folder, "Take", 48000, 96000);
    const auto request = requestFor (take, plainProject());

    // While the stems are read or mixed: the step's own text, not a silent cancel.
    const std::function<bool (double)> early[] = { [] (double) { return false; },
                                                   [] (double p) { return ! (p > 0.0 && p < 0.15); } };
    for (const auto& answer : early)
    {
        const auto result = renderVideo (request, answer);
        EXPECT_FALSE (result.ok || result.cancelled);
        EXPECT_EQ (result.error, TRANS ("Cancelled"));
        EXPECT_FALSE (take.getChildFile ("Exports").exists());
    }

    // At 0.15: no file at all.
    auto result = renderVideo (request, [] (double p) { return p != 0.15; });
    EXPECT_TRUE (result.cancelled);
    EXPECT_FALSE (result.ok);
    EXPECT_TRUE (result.error.isEmpty());
    EXPECT_FALSE (take.getChildFile ("Exports").exists());

    // After 20 of 60 frames: no part file, the earlier video as it was.
    ASSERT_TRUE (request.outputFile.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (request.outputFile.replaceWithText ("an earlier video"));
    int frames = 0;
    // The counter goes up only for reports above 0.15, so it counts frames, and the twentieth is
    // refused. That it still stands at 20 afterwards shows that no report followed the refusal.
    result = renderVideo (request, [&] (double p) { return p <= 0.15 || ++frames < 20; });
    EXPECT_TRUE (result.cancelled);
    EXPECT_TRUE (result.error.isEmpty());
    EXPECT_EQ (frames, 20);
    EXPECT_FALSE (partOf (request.outputFile).exists());
    EXPECT_EQ (request.outputFile.loadFileAsString(), "an earlier video");
    // The one entry left is the earlier video, so no temporary file under another name remains
    // either.
    EXPECT_EQ (request.outputFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (VideoRender, FailuresKeepOrRemoveTheirFilesAsTheySay)
{
    mireltest::ScopedTempFolder temp ("video-fail");

    // "Exports" is a file: the writer's open error.
    const auto blocked = mixTake (temp.folder, "Blocked", 48000, 48000);
    // A path below a plain file cannot be created, so the writer fails before the first frame.
    ASSERT_TRUE (blocked.getChildFile ("Exports").replaceWithText ("x"));
    auto result = renderVideo (requestFor (blocked, plainProject()), {});
    EXPECT_FALSE (result.ok || result.cancelled);
    // Only the beginning is compared, up to the hexadecimal error code, so the test does not
    // depend on which code it is.
    EXPECT_TRUE (result.error.startsWith ("H.264 / AAC encoder (0x")) << result.error;
    EXPECT_EQ (blocked.getChildFile ("Exports").loadFileAsString(), "x");

    // The final name is a folder with something in it: the part file stays.
    const auto taken = mixTake (temp.folder, "Taken", 48000, 48000);
    const auto request = requestFor (taken, plainProject());
    // A folder that is not empty cannot be replaced by moving a file over it, so the last step
    // fails after the whole video has been encoded. The part file then holds the finished work,
    // which is why it is kept here.
    ASSERT_TRUE (request.outputFile.createDirectory().wasOk());
    ASSERT_TRUE (request.outputFile.getChildFile ("inside.txt").replaceWithText ("kept"));
    result = renderVideo (request, {});
    EXPECT_FALSE (result.ok || result.cancelled);
    EXPECT_EQ (result.error, TRANS ("The video could not be saved to") + " " + request.outputFile.getFullPathName());
    EXPECT_TRUE (partOf (request.outputFile).existsAsFile());
    EXPECT_EQ (request.outputFile.getChildFile ("inside.txt").loadFileAsString(), "kept");

    // A file size limit: the writer's first error, and the part file deleted.
    const auto limited = mixTake (temp.folder, "Limited", 48000, 48000 * 3);
    const auto limitedRequest = requestFor (limited, plainProject());
    const auto said = temp.folder.getChildFile ("said.txt");
    // The limit holds for a whole process, and a lowered hard limit cannot be raised again without
    // privileges. It is therefore set in a child, and the tests that follow keep writing freely.
    const pid_t child = ::fork();
    if (child == 0)
    {
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with an error that the renderer can report.
        std::signal (SIGXFSZ, SIG_IGN);
        // Both the soft and the hard limit are 60,000 bytes, and the video has to grow past that
        // for the test to work; the short error text written afterwards stays far below it.
        struct rlimit limit { 60000, 60000 };
        ::setrlimit (RLIMIT_FSIZE, &limit);
        const auto r = renderVideo (limitedRequest, {});
        // The child has its own copy of the memory, so the text reaches the parent through a file.
        // _exit then leaves at once, without running the test program's own exit handlers a second
        // time.
        said.replaceWithText (r.error);
        ::_exit (! r.ok && ! r.cancelled ? 0 : 1);
    }
    int status = 0;
    ::waitpid (child, &status, 0);
    // The file is read after waitpid, when the child has finished writing it. Exit code 0 means
    // that the render failed as wanted and was not cancelled.
    const auto text = said.loadFileAsString();
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << text;
    // Which of the three meets the limit first depends on when data is passed on to the file, so
    // each of their errors is accepted.
    EXPECT_TRUE (text.startsWith ("H.264 encoder (0x") || text.startsWith ("AAC encoder (0x") || text.startsWith ("MP4 writer (0x"))
        << text;
    EXPECT_FALSE (partOf (limitedRequest.outputFile).exists());
    EXPECT_FALSE (limitedRequest.outputFile.exists());
}

TEST (VideoRender, TheCommandWritesTheFileTheProjectNames)
{
    mireltest::ScopedTempFolder temp ("video-command");
    const auto take = mixTake (temp.folder, "Take 2026-01-02 10-00-00", 48000, 48000);
    VideoProject project;
    project.title = "Song";
    ASSERT_TRUE (project.save (take));
    // The saved project keeps its own ratio, and the command's option replaces it for this run, so
    // the expected path comes from a copy with the square ratio. The scene option is not copied,
    // so the path must not depend on it.
    auto expected = project;
    expected.ratio = VideoProject::Ratio::square;
    const auto output = videoOutputFile (take, expected);
    const auto run = mireltest::runMirelDsp ({ "video", take.getFullPathName(), "--ratio", "1:1", "--quality", "720", "--scene", "city-night" });
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("wrote " + output.getFullPathName())) << run.output;
    EXPECT_TRUE (run.output.contains ("progress 100%")) << run.output;
    const auto probe = mireltest::probeStreams (output);
    EXPECT_EQ (streamField (probe, "video", "width"), "720");
    EXPECT_EQ (streamField (probe, "video", "height"), "720");

    const auto empty = temp.folder.getChildFile ("Empty");
    ASSERT_TRUE (empty.createDirectory().wasOk());
    const auto refused = mireltest::runMirelDsp ({ "video", empty.getFullPathName() });
    // A take without sound only has to give some code other than 0, while a ratio the command does
    // not know, as in the last check, must give exactly 2.
    EXPECT_NE (refused.exitCode, 0);
    EXPECT_TRUE (refused.output.contains ("This take has no audio to make a video from.")) << refused.output;
    EXPECT_FALSE (empty.getChildFile ("Exports").exists());
    EXPECT_EQ (mireltest::runMirelDsp ({ "video", take.getFullPathName(), "--ratio", "2:3" }).exitCode, 2);
}
