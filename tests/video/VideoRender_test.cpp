// The render job from take folders written here to MP4 files read back by ffprobe and ffmpeg:
// takes, rates, the clip and its fades, length, picture against sound, cancelling and failures.

#include "support/FfmpegDecode.h"
#include "support/FfmpegVideo.h"
#include "support/TempFolder.h"
#include "support/WavFiles.h"
#include "takes/TakeAudio.h"
#include "takes/TakeFiles.h"
#include "takes/TakeMixer.h"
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

float sine (int channel, juce::int64 i, double rate)
{
    return 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (channel == 0 ? 440.0 : 660.0) * (double) i / rate);
}

juce::AudioBuffer<float> sound (double rate, juce::int64 frames, const Sample& sample)
{
    juce::AudioBuffer<float> b (2, (int) frames);
    for (int c = 0; c < 2; ++c)
        for (juce::int64 i = 0; i < frames; ++i)
            b.setSample (c, (int) i, sample (c, i, rate));
    return b;
}

// A take folder with "Mix.wav" of that many frames.
juce::File mixTake (const juce::File& parent, const juce::String& name, double rate, juce::int64 frames, const Sample& sample = sine)
{
    const auto folder = parent.getChildFile (name);
    EXPECT_TRUE (folder.createDirectory().wasOk());
    mireltest::saveWav (folder.getChildFile ("Mix.wav"), sound (rate, frames, sample), rate);
    return folder;
}

// Plain fallback background and nothing over it: the cheapest frames.
VideoProject plainProject (VideoProject::Range range = VideoProject::Range::full)
{
    VideoProject p;
    p.background = VideoProject::Background::video;
    p.spectrum = VideoProject::Visual::none;
    p.title = {};
    p.watermark = false;
    p.showProgress = false;
    p.slowZoom = false;
    p.ratio = VideoProject::Ratio::square;
    p.quality = 0;
    p.range = range;
    return p;
}

VideoRenderRequest requestFor (const juce::File& take, const VideoProject& project)
{
    VideoRenderRequest r;
    r.takeFolder = take;
    r.project = project;
    r.takeEdit = loadTakeEdit (take);
    r.outputFile = take.getChildFile ("Exports").getChildFile ("Clip.mp4");
    return r;
}

juce::File partOf (const juce::File& output)
{
    return output.getSiblingFile (output.getFileNameWithoutExtension() + ".part.mp4");
}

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
    const auto files = resolveTakeFiles (take);
    TakeAudio audio;
    juce::String error;
    ASSERT_TRUE (loadTakeAudio (audio, files, error, {}, {})) << error;
    ASSERT_TRUE (renderTakeMix (files, edit, audio,
                                [&] (const float* l, const float* r, int n)
                                {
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
    int best = 0;
    double bestScore = -1e300;
    for (int lag = -limit; lag <= limit; ++lag)
    {
        double s = 0;
        for (juce::int64 i = from; i < from + count; ++i)
        {
            const auto d = i + lag;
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
    double s = 0;
    for (juce::int64 i = from; i < from + count; ++i)
        s += (double) v[(size_t) (i * stride + offset)] * v[(size_t) (i * stride + offset)];
    return std::sqrt (s / (double) std::max<juce::int64> (count, 1));
}

std::vector<juce::File> everyFile (const juce::File& folder)
{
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
    ASSERT_TRUE (vocalOnly.createDirectory().wasOk());
    mireltest::saveWav (vocalOnly.getChildFile ("Vocal (processed).wav"), sound (48000, 48000, sine), 48000);
    auto result = renderVideo (requestFor (vocalOnly, plainProject()), {});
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
    ASSERT_TRUE (loadTakeEdit (second).save (second));
    ASSERT_TRUE (plainProject().save (second));
    std::map<juce::String, juce::MemoryBlock> before;
    for (const auto& f : everyFile (second))
        f.loadFileAsData (before[f.getFullPathName()]);
    std::vector<double> seen;
    const auto request = requestFor (second, plainProject());
    result = renderVideo (request, [&] (double p) { seen.push_back (p); return true; });
    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_TRUE (result.error.isEmpty());
    EXPECT_NEAR (result.clipSeconds, 1.0, 1e-9);
    EXPECT_EQ (result.clipStart, 0.0);
    EXPECT_FALSE (partOf (request.outputFile).exists());
    const auto probe = mireltest::probeStreams (request.outputFile);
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
    const auto at15 = std::find (seen.begin(), seen.end(), 0.15);
    ASSERT_NE (at15, seen.end());
    EXPECT_TRUE (std::all_of (seen.begin(), at15, [] (double p) { return p <= 0.12; }));
    EXPECT_EQ (std::count_if (at15 + 1, seen.end(), [] (double) { return true; }), 30);

    // Vocal with backing, mixed.
    const auto lines = temp.folder.getChildFile ("Lines");
    ASSERT_TRUE (lines.createDirectory().wasOk());
    mireltest::saveWav (lines.getChildFile ("Vocal (processed).wav"), sound (48000, 72000, sine), 48000);
    mireltest::saveWav (lines.getChildFile ("Backing.wav"), mireltest::stereoNoise (72000, 0.1f, 5), 48000);
    const auto linesRequest = requestFor (lines, plainProject());
    result = renderVideo (linesRequest, {});
    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_EQ (streamField (mireltest::probeStreams (linesRequest.outputFile), "video", "nb_frames"), "45");
    const auto decoded = mireltest::decodeWithFfmpeg (linesRequest.outputFile);
    EXPECT_GT (rms (decoded, 0, (juce::int64) decoded.size()), 0.01);
}

TEST (VideoRender, RatesKeptOrResampledTo48k)
{
    std::vector<float> ramp (32001);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = sine (0, (juce::int64) i, 32000);
    resampleChannel (ramp, 32000, 48000);
    ASSERT_EQ (ramp.size(), (size_t) 48001); // floor (32,001 x 1.5)
    // The same sine at 48 kHz, behind by the interpolator's latency (a few samples).
    double err = 1e9;
    for (int lag = 0; lag <= 5; ++lag)
    {
        double e = 0;
        for (size_t i = 100; i + 100 < ramp.size(); ++i)
            e = std::max (e, (double) std::abs (ramp[i] - sine (0, (juce::int64) i - lag, 48000)));
        err = std::min (err, e);
    }
    EXPECT_LT (err, 0.01);
    std::vector<float> same { 1, 2, 3 };
    resampleChannel (same, 44100, 44100);
    EXPECT_EQ (same, (std::vector<float> { 1, 2, 3 }));

    mireltest::ScopedTempFolder temp ("video-rates");
    const struct
    {
        double rate;
        const char* encoded;
    } cases[] = { { 44100, "44100" }, { 32000, "48000" }, { 48000, "48000" } };
    for (const auto& c : cases)
    {
        const auto take = mixTake (temp.folder, juce::String ((int) c.rate), c.rate, (juce::int64) (c.rate * 1.2));
        const auto request = requestFor (take, plainProject());
        const auto result = renderVideo (request, {});
        ASSERT_TRUE (result.ok) << c.rate << ": " << result.error;
        EXPECT_EQ (streamField (mireltest::probeStreams (request.outputFile), "audio", "sample_rate"), c.encoded) << c.rate;
        EXPECT_NEAR (result.clipSeconds, 1.2, 1e-4) << c.rate;
    }
}
