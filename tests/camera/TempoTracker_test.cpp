#include "camera/TempoTracker.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace mrcam;

namespace
{
// A music level with a sharp attack on every beat and a decay, sampled at 30 values a second.
float pulseLevel (double t, double bpm, double firstBeat)
{
    const double period = 60.0 / bpm;
    const double since = std::fmod (t - firstBeat + 100.0 * period, period);
    return (float) (0.1 + 0.8 * std::exp (-since * 12.0));
}
} // namespace

TEST (TempoTracker, LocksOntoOnsetTrainsWithTheirPhase)
{
    for (double bpm : { 96.0, 120.0, 150.0 })
    {
        SCOPED_TRACE (bpm);
        TempoTracker tracker;
        const double start = 3.0, firstBeat = 3.21;
        int values = 0;
        for (int frame = 0; frame < 30 * 20; ++frame)
        {
            const double t = start + (frame + 0.5) / 30.0;
            tracker.addLevel (t, pulseLevel (t, bpm, firstBeat));
            ++values;
            if (values < 150)
            {
                EXPECT_FALSE (tracker.locked) << values;
                EXPECT_FLOAT_EQ (tracker.tempo(), 96.0f);
            }
        }
        ASSERT_TRUE (tracker.locked);
        EXPECT_NEAR (tracker.musicBpm, bpm, 1.0);
        EXPECT_FLOAT_EQ (tracker.tempo(), tracker.musicBpm);

        // A beat falls within a frame of a pulse; at 96 BPM (18.75 frames a beat) the sampled
        // pulses themselves wander by a frame.
        const double period = 60.0 / bpm;
        const double frames = bpm == 96.0 ? 1.5 : 1.0;
        double offset = std::fmod (tracker.beatReference - firstBeat, period);
        if (offset > period / 2)
            offset -= period;
        if (offset < -period / 2)
            offset += period;
        EXPECT_LE (std::abs (offset), frames / 30.0 + 1e-6) << tracker.beatReference;

        // The tempo of the beat position follows the music.
        const double later = start + 20.0;
        EXPECT_NEAR (tracker.beatPosition (later + 60.0) - tracker.beatPosition (later), tracker.musicBpm, 1e-3);

        // More than 4 s of silence unlocks, and the estimates that follow keep it so.
        double t = start + 20.0;
        const double lastOnset = tracker.lastOnset;
        for (; t - lastOnset <= 3.95; t += 1.0 / 30.0)
            tracker.addLevel (t, 0.0f);
        EXPECT_TRUE (tracker.locked);
        for (; t - lastOnset <= 9.0; t += 1.0 / 30.0)
        {
            tracker.addLevel (t, 0.0f);
            if (t - lastOnset > 4.0)
            {
                EXPECT_FALSE (tracker.locked) << t - lastOnset;
            }
        }
        tracker.manualBpm = 110.0f;
        EXPECT_FLOAT_EQ (tracker.tempo(), 110.0f);
    }
}

TEST (TempoTracker, NoiseNeverLocksAndFollowMusicOffUsesTheManualTempo)
{
    for (int seed : { 1, 2, 3 })
    {
        TempoTracker tracker;
        juce::Random random (seed);
        for (int frame = 0; frame < 30 * 30; ++frame)
        {
            tracker.addLevel (frame / 30.0, 0.2f + 0.6f * random.nextFloat());
            EXPECT_FALSE (tracker.locked) << "seed " << seed << " frame " << frame;
        }
        EXPECT_EQ (tracker.onsets.size(), 300u);
    }

    TempoTracker manual;
    manual.followMusic = false;
    manual.manualBpm = 128.0f;
    for (int frame = 0; frame < 30 * 10; ++frame)
        manual.addLevel (frame / 30.0, pulseLevel (frame / 30.0, 120.0, 0.0));
    EXPECT_TRUE (manual.locked);
    EXPECT_FLOAT_EQ (manual.tempo(), 128.0f);
    manual.beatReference = 1.0;
    EXPECT_NEAR (manual.beatPosition (16.0), 32.0, 1e-9);
}

TEST (TempoTracker, HistoryFillsSkippedFramesAndRestartsAfterAGap)
{
    TempoTracker tracker;
    tracker.addLevel (1.0, 0.5f);           // frame 30
    tracker.addLevel (1.01, 0.9f);          // the same frame: the larger onset
    ASSERT_EQ (tracker.onsets.size(), 1u);
    EXPECT_NEAR (tracker.onsets.back(), 0.5f, 1e-6);
    tracker.addLevel (1.0 + 4.0 / 30.0, 0.9f); // frame 34: three zeros, then 0
    EXPECT_EQ (tracker.onsets.size(), 5u);
    tracker.addLevel (0.5, 1.0f);              // an earlier frame adds nothing
    EXPECT_EQ (tracker.onsets.size(), 5u);
    EXPECT_EQ (tracker.lastFrame, 34);
    tracker.addLevel (4.0, 0.2f);              // more than 60 frames later: a new history
    EXPECT_EQ (tracker.onsets.size(), 1u);
    EXPECT_EQ (tracker.lastFrame, 120);
}
