// The sung-note feed of the analysis tick, the tracker's reset and the score settings setter.
#include "AnalysisTick.h"
#include "AppSettings.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>
#include <cmath>

using mireltest::analysisTick;
using mireltest::realParam;
using mireltest::setRealParam;

namespace
{
// Frames of 10 ms: voiced at the note, unvoiced for 0.
void pushFrames (LarimonAudioProcessor& p, float note, int count)
{
    // The scoped write hands out the free slots, going on at the start of the ring when it wraps.
    // The frames count as ready once the scope ends with this function, so a reader never sees a
    // slot before it is filled.
    auto& fifo = p.pitchFifos.pitchFrameFifo;
    const auto scope = fifo.write (count);
    scope.forEach ([&] (int slot) { p.pitchFifos.pitchFrames[slot] = { note, note, -20.0f, 0.01f }; });
}

// The expected mask comes from a fresh tracker. The tests therefore check which key and scale
// reached the processor's tracker, not how a key is turned into a mask.
int maskOf (int key, int scale)
{
    SungNoteTracker t;
    t.setKeyMask (key, scale);
    return t.keyMask;
}

// Deletes the settings file on both ends of a scope, so a test starts with nothing stored and
// leaves nothing behind, also when an ASSERT returns early.
struct SettingsReset
{
    SettingsReset() { settingsFileLocation().deleteFile(); }
    ~SettingsReset() { settingsFileLocation().deleteFile(); }
};
} // namespace

TEST (PluginProcessorSungNotes, TrackerGetsTheKeyTuningAndTransposition)
{
    struct Case
    {
        const char* name;
        bool aiKey;
        int seedKey, seedScale; // a song key the detector holds, or -1
        int key, scale;         // KEY and SCALE set before the tick
        float tuning;
        // -1 has every bit set. It is expected for the chromatic scale and also while the detector
        // holds no key yet.
        int mask;
        float trackerTuning;
    };
    // KEY and SCALE differ from the seeded song key in the rows that have one, so the mask shows
    // which source was used. With the AI key on, 9 and 1 must win over 2 and 0; with it off, the
    // held song key must be ignored.
    const Case cases[] = {
        { "AI key listening", true, -1, 0, 2, 0, 10.0f, -1, 10.0f },
        { "AI key holding A minor", true, 9, 1, 2, 0, -20.0f, maskOf (9, 1), -20.0f },
        { "AI key off: KEY and SCALE", false, 9, 1, 2, 0, 50.0f, maskOf (2, 0), 50.0f },
        { "AI key off, chromatic", false, -1, 0, 7, 2, 0.0f, -1, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LarimonAudioProcessor p;
        setRealParam (p, ParamIDs::AI_KEY, c.aiKey ? 1.0f : 0.0f);
        p.seedSongKey (c.seedKey, c.seedScale);
        setRealParam (p, ParamIDs::KEY, (float) c.key);
        setRealParam (p, ParamIDs::SCALE, (float) c.scale);
        p.keyAnalysis.keyDetector.tuningKnown = true; // the AI key tuning follow writes this
        // The detector and TUNING_OFFSET get the same cents. If the tick copies the detected
        // tuning into the parameter, the value stays the same and one expectation serves both AI
        // key states.
        p.keyAnalysis.keyDetector.tuningCents = c.tuning;
        setRealParam (p, ParamIDs::TUNING_OFFSET, c.tuning);
        // No frames are queued here: one tick must hand over key, tuning and transposition even
        // without pitch input.
        analysisTick (p);
        EXPECT_EQ (p.sungNotes.keyMask, c.mask);
        EXPECT_EQ (p.sungNotes.tuningCents, c.trackerTuning);
        EXPECT_EQ (p.sungNotes.transpose, 0);
    }

    // The followed transposition, and the detected key moved with it.
    LarimonAudioProcessor p;
    setRealParam (p, ParamIDs::AI_KEY, 1.0f);
    p.seedSongKey (9, 1);
    // No audio block runs in this test, so the flag that the transposition is heard is set by
    // hand.
    p.blockStatus.transposeApplies.store (true);
    setRealParam (p, ParamIDs::MUSIC_TRANSPOSE, -3.0f);
    analysisTick (p);
    EXPECT_EQ (p.sungNotes.transpose, -3);
    // The detected key 9 moved by -3 is 6, and the scale stays 1.
    EXPECT_EQ (p.sungNotes.keyMask, maskOf (6, 1));
}

TEST (PluginProcessorSungNotes, FramesFeedTheTrackerUnlessPaused)
{
    LarimonAudioProcessor p;
    // 50 frames of 10 ms make the 0.5 s expected on the tracker's clock. No music level is set
    // yet, so musicSeconds has to stay at 0.
    pushFrames (p, 60.0f, 50);
    analysisTick (p);
    EXPECT_NEAR (p.sungNotes.clock, 0.5f, 1e-4f);
    EXPECT_TRUE (p.sungNotes.noteOpen());
    EXPECT_EQ (p.sungNotes.musicSeconds, 0.0f);

    // One channel's meter is enough to count as music. The next 25 frames add 0.25 s to
    // musicSeconds, and the clock reaches 0.75 s.
    p.meters.musicMeterRight.store (0.5f); // music playing
    pushFrames (p, 60.0f, 25);
    analysisTick (p);
    EXPECT_NEAR (p.sungNotes.musicSeconds, 0.25f, 1e-4f);

    // While paused, the tick still empties the fifo but the clock stays at 0.75 s. Frames left
    // waiting would otherwise be taken as fresh singing after the pause.
    p.sungNotes.paused = true;
    pushFrames (p, 62.0f, 25);
    analysisTick (p);
    EXPECT_NEAR (p.sungNotes.clock, 0.75f, 1e-4f);
    EXPECT_EQ (p.pitchFifos.pitchFrameFifo.getNumReady(), 0); // dropped

    p.sungNotes.paused = false;
    // These frames are still queued when the reset comes, without a tick in between. The reset
    // must drop them itself, or the next tick would feed old singing into the cleared tracker.
    pushFrames (p, 62.0f, 25);
    p.resetSungNotes();
    EXPECT_EQ (p.pitchFifos.pitchFrameFifo.getNumReady(), 0);
    EXPECT_EQ (p.sungNotes.clock, 0.0f);
    // Goes back together with the clock: a stale value here would make the next step of sung time
    // negative.
    EXPECT_EQ (p.sungNoteFeed.lastSungTime, 0.0);
}

TEST (PluginProcessorSungNotes, WithoutMusicTheBeatClockFollowsTheSungTime)
{
    LarimonAudioProcessor p;
    auto& beat = p.keyAnalysis.beatTracker;
    double expected = 0.0, sung = 0.0;
    // Counting 10 ms for each frame, the steps are 1.0, 0.05, 1.0 and 0.3 s. The beat clock should
    // then end at 2.3 s while the tracker's clock is at 2.35 s. The odd count, 5, is the voiced
    // one.
    for (const int frames : { 100, 5, 100, 30 })
    {
        pushFrames (p, frames % 2 == 0 ? 0.0f : 57.0f, frames);
        analysisTick (p);
        const double step = p.sungNotes.clock - sung; // moved along only for more than 0.1 s
        if (step > 0.1)
            expected += step;
        // Moves on after a skipped step too, so the short 0.05 s is lost to the beat clock and not
        // added to the next step.
        sung = p.sungNotes.clock;
        EXPECT_NEAR (beat.now, expected, 1.0e-3) << frames;
        EXPECT_EQ (p.sungNoteFeed.lastSungTime, (double) p.sungNotes.clock);
    }
    EXPECT_FALSE (beat.valid);
    EXPECT_EQ (p.sungNotes.beatPeriod, 0.0);
}

TEST (PluginProcessorSungNotes, PageClockIsCurrentForOneSecond)
{
    LarimonAudioProcessor p;
    analysisTick (p);
    EXPECT_FALSE (p.sungNotes.songClockValid);

    // The page reports a song time now and then; the tick carries it on by the time passed since
    // the report. That is why the checks below allow 0.2 s and not an exact 30.
    p.reportPageSongTime (30.0);
    pushFrames (p, 60.0f, 20);
    analysisTick (p);
    ASSERT_TRUE (p.sungNotes.songClockValid);
    EXPECT_NEAR (p.sungNotes.songTimeLast, 30.0, 0.2);
    EXPECT_NEAR (p.sungNotes.songTimeFirst, 30.0, 0.2);
    // The offset is song time minus the tracker's clock. 20 frames put that clock at 0.2 s, so a
    // song time of 30.0 gives about 29.8.
    EXPECT_NEAR (p.sungNotes.songClockOffset, p.sungNotes.songTimeLast - 0.2, 1e-6);

    // Bad reports from the page are ignored.
    for (const double bad : { std::nan (""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() })
    {
        // A bad value must leave the last good report in force. The wider 0.5 s leaves room for
        // the time these extra ticks take.
        p.reportPageSongTime (bad);
        analysisTick (p);
        EXPECT_TRUE (std::isfinite (p.sungNotes.songTimeLast));
        EXPECT_TRUE (std::isfinite (p.sungNotes.songClockOffset));
        EXPECT_NEAR (p.sungNotes.songTimeLast, 30.0, 0.5);
    }

    // The stamp is in milliseconds; moving it back ages the report without a real wait.
    p.sungNoteFeed.pageClockStamp -= 1001.0; // the last report is more than a second old
    analysisTick (p);
    EXPECT_FALSE (p.sungNotes.songClockValid);

    p.reportPageSongTime (12.0); // a seek back
    analysisTick (p);
    EXPECT_TRUE (p.sungNotes.songClockValid);
    // The first song time must start over at 12 instead of keeping the 30 from before the clock
    // ran out.
    EXPECT_NEAR (p.sungNotes.songTimeFirst, 12.0, 0.2);
}

TEST (PluginProcessorSungNotes, ScoreSettingsReachTheTrackerAndOnlyTheProgramsFile)
{
    for (const auto type : { juce::AudioProcessor::wrapperType_Standalone, juce::AudioProcessor::wrapperType_VST3 })
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (type));
        // Declared before the processor and therefore destroyed after it, so the file is deleted
        // last, when the processor is gone.
        SettingsReset reset;
        const bool program = type == juce::AudioProcessor::wrapperType_Standalone;
        auto p = ProcessorHarness::make (type);
        // Counts are compared with this start value, so changes made during construction do not
        // matter.
        const int changes = p->scoreSettingsChangeCount;

        p->setScoreSettings (ScoreSettings {}); // the same as now
        EXPECT_EQ (p->scoreSettingsChangeCount, changes);
        EXPECT_FALSE (openSettingsFile()->containsKey (scoreSettingsKey));

        ScoreSettings s;
        s.enabled = true;
        s.style = "hai_huoc";
        s.strictness = 5;
        // Set by hand so that the clearing shows: new settings must make the tracker drop its
        // cached melody.
        p->sungNotes.melodyCacheValid = true;
        p->setScoreSettings (s);
        EXPECT_EQ (p->scoreSettingsChangeCount, changes + 1);
        EXPECT_EQ (p->scoreSettings.strictness, 5); // kept as given; the tracker clamps
        EXPECT_EQ (p->sungNotes.strictness, 2);
        EXPECT_FALSE (p->sungNotes.melodyCacheValid);
        EXPECT_TRUE (p->scoreSettings.enabled);

        const auto stored = openSettingsFile()->getValue (scoreSettingsKey);
        EXPECT_EQ (stored.isNotEmpty(), program);
        if (program)
        {
            EXPECT_FALSE (stored.containsAnyOf ("\r\n"));
            // The expected side goes through toVar and fromVar as well, so whatever that
            // conversion does to a value such as the strictness of 5 applies to both sides.
            EXPECT_TRUE (ScoreSettings::fromJsonText (stored) == ScoreSettings::fromVar (s.toVar()));
        }

        // Equal again: nothing written, nothing counted.
        const auto modified = settingsFileLocation().getLastModificationTime();
        // Moves the file's time 10 s back. A rewrite would bring it to the present, which shows
        // even where file times are coarse.
        settingsFileLocation().setLastModificationTime (modified - juce::RelativeTime::seconds (10));
        p->setScoreSettings (s);
        EXPECT_EQ (p->scoreSettingsChangeCount, changes + 1);
        if (program)
        {
            EXPECT_EQ (settingsFileLocation().getLastModificationTime(), modified - juce::RelativeTime::seconds (10));
        }
    }
}
