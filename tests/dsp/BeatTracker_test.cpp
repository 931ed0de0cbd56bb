#include "dsp/BeatTracker.h"

#include "MidiBacking.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 12000.0;

// Clicks: bursts of noise with a short rise and decay, one per beat, starting at firstBeat.
std::vector<float> clickTrack (double bpm, double seconds, double firstBeat = 0.25, double sr = rate, double riseSeconds = 0.02)
{
    std::vector<float> out ((size_t) (seconds * sr), 0.0f);
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const double period = 60.0 / bpm;
    for (double t = firstBeat; t < seconds; t += period)
    {
        const size_t start = (size_t) std::llround (t * sr);
        const size_t len = (size_t) (0.06 * sr);
        const float rise = (float) (riseSeconds * sr), decay = (float) (0.01 * sr);
        for (size_t i = 0; i < len && start + i < out.size(); ++i)
        {
            const float x = (float) i;
            const float env = x < rise ? x / rise : std::exp (-(x - rise) / decay);
            out[start + i] += 0.8f * noise (rng) * env;
        }
    }
    return out;
}

// Feeds in chunks as the live feed does.
void feed (BeatTracker& tracker, const std::vector<float>& samples, double sr = rate, int chunk = 4096)
{
    for (size_t pos = 0; pos < samples.size(); pos += (size_t) chunk)
        tracker.pushSamples (samples.data() + pos, (int) std::min<size_t> ((size_t) chunk, samples.size() - pos), sr);
}

// Distance (s) from t to the nearest beat of the grid.
double gridError (double t, double beatTime, double period)
{
    const double x = (t - beatTime) / period;
    return std::abs (x - std::round (x)) * period;
}
} // namespace

TEST (BeatTracker, HannWindow)
{
    const auto w = makeHannWindow (512);
    ASSERT_EQ (w.size(), 512u);
    EXPECT_EQ (w[0], 0.0f);
    EXPECT_NEAR (w[511], 0.0f, 1e-6f);
    EXPECT_NEAR (w[255], 1.0f, 2e-5f);
    EXPECT_NEAR (w[256], 1.0f, 2e-5f);
    EXPECT_NEAR (w[128], 0.5f - 0.5f * std::cos (6.2831853f * 128.0f / 511.0f), 1e-6f);
    const auto two = makeHannWindow (2);
    EXPECT_EQ (two[0], 0.0f);
    EXPECT_NEAR (two[1], 0.0f, 1e-6f);
}

TEST (BeatTracker, ClickTracksGiveTheirTempoAndGrid)
{
    // A strictly even click at 150 BPM lies 37.5 onset frames apart at 12000 Hz; the whole-frame lags
    // 37 and 38 each catch only part of it, and the preference for moderate tempi then picks the
    // half tempo (75 BPM), whose lag 75 is exact. Both are the same grid; 150 BPM is read at 16000 Hz.
    struct Case { double bpm, sampleRate, readBpm; };
    const std::vector<Case> cases {
        { 90, rate, 90 }, { 120, rate, 120 }, { 150, rate, 75 }, { 150, 16000.0, 150 }, { 140, rate, 140 },
    };
    for (const auto& c : cases)
    {
        BeatTracker tracker;
        const auto clicks = clickTrack (c.bpm, 12.0, 0.25, c.sampleRate);
        const auto settle = (size_t) (3.9 * c.sampleRate);

        feed (tracker, std::vector<float> (clicks.begin(), clicks.begin() + (std::ptrdiff_t) settle), c.sampleRate);
        EXPECT_FALSE (tracker.valid) << c.bpm << ": not before 4 s of onsets";

        feed (tracker, std::vector<float> (clicks.begin() + (std::ptrdiff_t) settle, clicks.end()), c.sampleRate);
        ASSERT_TRUE (tracker.valid) << c.bpm;
        EXPECT_NEAR (tracker.period / (60.0 / c.readBpm), 1.0, 0.01) << c.bpm << " BPM read " << 60.0 / tracker.period;
        EXPECT_GT (tracker.confidence, 0.5f) << c.bpm;
        EXPECT_NEAR (tracker.now, 12.0, 1e-3);
        // the grid sits on the clicks (within two onset hops and the click's rise)
        EXPECT_LT (gridError (0.25, tracker.beatTime, tracker.period), 2 * 128 / c.sampleRate + 0.025) << c.bpm;
        const double fps = c.sampleRate / 128;
        EXPECT_GE (tracker.period, std::floor (fps / 3) / fps - 0.5 / fps);
        EXPECT_LE (tracker.period, std::ceil (fps) / fps + 0.5 / fps);
    }
}

TEST (BeatTracker, SilenceAndBadRatesAreInvalid)
{
    BeatTracker silent;
    silent.pushSilence (10.0);
    EXPECT_FALSE (silent.valid);
    EXPECT_EQ (silent.confidence, 0.0f);
    EXPECT_EQ (silent.getSampleRate(), 12000.0); // no rate yet: runs at 12000 Hz
    EXPECT_NEAR (silent.now, 10.0, 1e-9);
    EXPECT_FALSE (silent.getOnsets().empty());

    // a tempo that was found goes invalid again when the music stops for good
    BeatTracker stopped;
    feed (stopped, clickTrack (120, 8));
    ASSERT_TRUE (stopped.valid);
    stopped.pushSilence (9.0);
    EXPECT_FALSE (stopped.valid);
    EXPECT_EQ (stopped.confidence, 0.0f);

    BeatTracker lowRate;
    const auto clicks = clickTrack (120, 8, 0.25, 1000.0);
    feed (lowRate, clicks, 1000.0);
    EXPECT_EQ (lowRate.getSampleRate(), 0.0);
    EXPECT_EQ (lowRate.now, 0.0);
    EXPECT_TRUE (lowRate.getOnsets().empty());
    lowRate.pushSilence (0.0);
    lowRate.pushSilence (-1.0);
    EXPECT_EQ (lowRate.now, 0.0);
}

// Music after a silence longer than the analysis window has the onsets it would have after
// silence alone: the silence leaves no trace of what played before it, at the same rate or after
// a rate change.
TEST (BeatTracker, MusicAfterSilenceReadsAsAfterSilenceAlone)
{
    struct Case { double silenceSeconds, firstRate; };
    for (const auto& c : std::vector<Case> { { 0.5, rate }, { 3.0, rate }, { 1.0, 16000.0 } })
    {
        const auto before = clickTrack (120, 3.78, 0.25, c.firstRate); // ends inside a click
        const auto after = clickTrack (90, 6, 0.1);
        BeatTracker played, quiet;
        feed (played, before, c.firstRate);
        feed (quiet, std::vector<float> (before.size(), 0.0f), c.firstRate);
        for (auto* t : { &played, &quiet })
        {
            t->pushSilence (c.silenceSeconds);
            feed (*t, after);
        }
        const auto& a = played.getOnsets();
        const auto& b = quiet.getOnsets();
        ASSERT_EQ (a.size(), b.size()) << c.silenceSeconds;
        float largest = 0.0f;
        for (size_t i = a.size() - (size_t) (after.size() / 128); i < a.size(); ++i)
        {
            EXPECT_EQ (a[i].flux, b[i].flux) << c.silenceSeconds << " s, frame " << i;
            largest = std::max (largest, a[i].flux);
        }
        EXPECT_GT (largest, 1.0f);
    }
}

TEST (BeatTracker, RateChangeRestartsTheOnsets)
{
    BeatTracker tracker;
    feed (tracker, clickTrack (120, 6));
    ASSERT_TRUE (tracker.valid);
    const auto clicks = clickTrack (120, 3, 0.25, 24000.0);
    tracker.pushSamples (clicks.data(), 4096, 24000.0);
    // the clock keeps its time across the change; the onsets start again
    EXPECT_NEAR (tracker.now, 6.0 + 4096 / 24000.0, 1e-6);
    EXPECT_EQ (tracker.getOnsets().size(), (size_t) (4096 / 128));
}

TEST (BeatTracker, TempoChangesAreFollowed)
{
    // After 12 s at 120 BPM the clicks change tempo. 123 BPM (2.4 % faster) is followed; 90 BPM
    // (a jump of more than 4 %) replaces the period in one estimate, never passing the values between.
    struct Case { double bpm; bool jumps; };
    for (const auto& c : std::vector<Case> { { 123, false }, { 90, true } })
    {
        BeatTracker tracker;
        feed (tracker, clickTrack (120, 12));
        ASSERT_NEAR (tracker.period, 0.5, 0.005);
        const double target = 60.0 / c.bpm;
        const auto next = clickTrack (c.bpm, 16, 0.1);
        int between = 0;
        for (size_t pos = 0; pos + 6000 <= next.size(); pos += 6000)
        {
            tracker.pushSamples (next.data() + pos, 6000, rate);
            const double lo = std::min (0.5, target), hi = std::max (0.5, target);
            const double margin = 0.15 * (hi - lo);
            if (tracker.period > lo + margin && tracker.period < hi - margin)
                ++between;
        }
        EXPECT_NEAR (tracker.period / target, 1.0, 0.01) << c.bpm;
        if (c.jumps)
        {
            EXPECT_EQ (between, 0) << c.bpm;
        }
    }
}

TEST (BeatTracker, ResetReturnsToTheStart)
{
    BeatTracker tracker;
    feed (tracker, clickTrack (120, 6));
    tracker.reset();
    EXPECT_FALSE (tracker.valid);
    EXPECT_EQ (tracker.period, 0.5);
    EXPECT_EQ (tracker.beatTime, 0.0);
    EXPECT_EQ (tracker.confidence, 0.0f);
    EXPECT_EQ (tracker.now, 0.0);
    EXPECT_EQ (tracker.getSampleRate(), 0.0);
    EXPECT_TRUE (tracker.getOnsets().empty());
}

namespace
{
// aubio's whole-file tempo of a sound file, or 0.
double aubioTempo (const juce::File& wav)
{
    const auto aubio = mireltest::findProgram ("aubio");
    if (! aubio.existsAsFile())
        return 0.0;
    juce::ChildProcess process;
    if (! process.start (juce::StringArray { aubio.getFullPathName(), "tempo", wav.getFullPathName() },
                         juce::ChildProcess::wantStdOut))
        return 0.0;
    const auto lines = juce::StringArray::fromLines (process.readAllProcessOutput().trim());
    process.waitForProcessToFinish (60000);
    const auto last = lines.isEmpty() ? juce::String() : lines[lines.size() - 1];
    return last.contains ("bpm") ? last.getDoubleValue() : 0.0;
}

double trackFile (const juce::File& wav)
{
    double rate = 0.0;
    const auto mono = mireltest::readMonoQuarterRate (wav, rate);
    BeatTracker tracker;
    feed (tracker, mono, rate);
    return tracker.valid ? 60.0 / tracker.period : 0.0;
}
} // namespace

TEST (BeatTracker, RenderedBackingsAgreeWithAubio)
{
    const auto missing = mireltest::fluidSynthMissing();
    if (missing.isNotEmpty())
        GTEST_SKIP() << missing;
    if (! mireltest::findProgram ("aubio").existsAsFile())
        GTEST_SKIP() << "aubio-tools is not installed";

    const auto dir = mireltest::testHome().getChildFile ("beats");
    dir.createDirectory();
    // At 150 BPM the tracker settles on the half tempo (see the click tracks above): the same grid,
    // with the note phases measured in quarters of the longer beat.
    struct Case { double bpm, readBpm; };
    std::printf ("%8s %10s %10s\n", "BPM", "tracker", "aubio");
    for (const auto& c : std::vector<Case> { { 90, 90 }, { 120, 120 }, { 150, 75 } })
    {
        const double bpm = c.bpm;
        mireltest::Backing backing;
        backing.bpm = bpm;
        backing.bars = (int) std::ceil (bpm / 60.0 * 20.0 / 4.0); // about 20 s
        backing.chords = { { 60, 64, 67 }, { 65, 69, 72 }, { 67, 71, 74 }, { 60, 64, 67 } };
        const auto wav = dir.getChildFile ("backing" + juce::String ((int) bpm) + ".wav");
        juce::String error;
        ASSERT_TRUE (mireltest::renderBacking (backing, wav, 48000.0, error)) << error;

        const double ours = trackFile (wav), theirs = aubioTempo (wav);
        std::printf ("%8.1f %10.2f %10.2f\n", bpm, ours, theirs);
        EXPECT_NEAR (ours / c.readBpm, 1.0, 0.01) << bpm;
        EXPECT_NEAR (theirs / bpm, 1.0, 0.02) << bpm;
        EXPECT_NEAR (ours / theirs * bpm / c.readBpm, 1.0, 0.02) << bpm;
    }

    // the bare click tracks, side by side (aubio's own tempo stage is not asserted on them)
    for (double bpm : { 90.0, 120.0, 150.0 })
    {
        const auto clicks = clickTrack (bpm, 20.0, 0.25, 48000.0);
        juce::AudioBuffer<float> buffer (1, (int) clicks.size());
        buffer.copyFrom (0, 0, clicks.data(), (int) clicks.size());
        const auto wav = dir.getChildFile ("clicks" + juce::String ((int) bpm) + ".wav");
        wav.deleteFile();
        {
            juce::WavAudioFormat format;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format.createWriterFor (new juce::FileOutputStream (wav), 48000.0, 1, 16, {}, 0));
            ASSERT_NE (writer, nullptr);
            writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        }
        std::printf ("%8.1f %10.2f %10.2f  (clicks)\n", bpm, trackFile (wav), aubioTempo (wav));
    }
}
