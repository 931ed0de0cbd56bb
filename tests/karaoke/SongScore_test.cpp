/*
 * Checks how sung phrases become a song score, by filling a SungNoteTracker by hand and comparing
 * what computeSongScore returns with figures worked out beforehand. Pitch is rated by the distance
 * to the nearest allowed note, and the total is a weighted mean of the parts that could be
 * measured, where -1 marks a timing or melody that could not. The melody tests also call
 * melodyMatchScore and rasteriseMelody, which work on a grid of 50 ms cells and find the lag and
 * octave at which the singing fits the reference. The melody result is cached in the tracker, so a
 * score call can change what the next one returns.
 */
#include "karaoke/SongScore.h"

#include "ScoredSongs.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

using namespace karaokescore;
using mireltest::randomMelody;
using mireltest::singBack;

namespace
{
// One bit per pitch class with C as bit 0: 0x0AB5 sets bits 0, 2, 4, 5, 7, 9 and 11. A mask of -1
// stands for no known key, which is not the same as allNotes: the two round a halfway pitch
// differently.
constexpr int cMajor = 0x0AB5;
constexpr int allNotes = 0x0FFF;

SungNote phrase (float start, float duration, float pitch, int keyMask = -1)
{
    return mireltest::sungPhrase (start, duration, pitch, keyMask);
}

// A tracker holding `count` in-tune phrases of `duration` and enough voice to count.
SungNoteTracker trackerWith (int count, float duration = 1.0f, float voiced = 20.0f)
{
    SungNoteTracker t;
    // Starts are 2 s apart, so phrases of the default 1 s do not overlap.
    for (int i = 0; i < count; ++i)
        t.notes.push_back (phrase ((float) i * 2.0f, duration, 60.0f));
    t.voicedSeconds = voiced;
    return t;
}
} // namespace

// What the tracker counted by itself (marks, combo, music time, key) is passed on even without
// phrases, while the rated parts stay at 0.
TEST (SongScore, NoPhrasesGivesAnEmptyScore)
{
    SungNoteTracker t;
    t.markCounts = { 1, 2, 3, 4 };
    t.bestCombo = 3;
    t.voicedSeconds = 9.0f;
    t.musicSeconds = 30.0f;
    t.keyMask = cMajor;
    const auto s = computeSongScore (t, true);
    EXPECT_FALSE (s.valid);
    EXPECT_TRUE (s.keyKnown);
    EXPECT_EQ (s.total, 0.0f);
    EXPECT_EQ (s.pitch, 0.0f);
    EXPECT_EQ (s.stability, 0.0f);
    EXPECT_EQ (s.expression, 0.0f);
    EXPECT_EQ (s.coverage, 0.0f);
    // -1 means not measured, which takes the part out of the total; a 0 would count as a bad
    // result.
    EXPECT_EQ (s.timing, -1.0f);
    EXPECT_EQ (s.melody, -1.0f);
    EXPECT_EQ (s.gradeIndex, 0);
    // The sum of the four mark counts, 1 + 2 + 3 + 4.
    EXPECT_EQ (s.windowCount, 10);
    EXPECT_EQ (s.maxCombo, 3);
    EXPECT_EQ (s.markCounts[3], 4);
    EXPECT_EQ (s.musicSeconds, 30.0f);
}

TEST (SongScore, ValidNeedsTenPhrasesAndEightSecondsOfVoice)
{
    struct Case
    {
        int phrases;
        float voiced;
        bool valid;
    };
    // Both limits are inclusive, and each is missed once by itself: 9 phrases with enough voice,
    // then 7.9 s with enough phrases.
    for (const auto& c : { Case { 10, 8.0f, true }, Case { 9, 8.0f, false }, Case { 10, 7.9f, false }, Case { 30, 60.0f, true } })
    {
        auto t = trackerWith (c.phrases, 1.0f, c.voiced);
        const auto s = computeSongScore (t, false);
        EXPECT_EQ (s.valid, c.valid) << c.phrases << " phrases, " << c.voiced << " s";
        EXPECT_EQ (s.phraseCount, c.phrases);
    }
}

// The rating is 100 up to 10 cents of error and loses 2 points for each cent beyond, down to 0 at
// 60: 35 cents give 100 - 2 x 25 = 50. In tune includes 35 cents, off key starts at 50, and an
// error above 60 cents is left out of the mean offset.
TEST (SongScore, PitchErrorsUnderNormal)
{
    struct Case
    {
        const char* name;
        float pitch;
        int mask;
        // Expected rating from 0 to 100, the two shares from 0 to 1, and the signed offset in
        // cents, positive when sharp.
        float rating, inTune, offKey, offset;
    };
    // With C major, 60.6 snaps to C (C# is not allowed): 60 cents sharp.
    const Case cases[] = {
        { "10 cents", 60.1f, cMajor, 100.0f, 1.0f, 0.0f, 10.0f },
        { "60 cents", 60.6f, cMajor, 0.0f, 0.0f, 1.0f, 60.0f },
        { "61 cents: no offset", 60.61f, cMajor, 0.0f, 0.0f, 1.0f, 0.0f },
        { "35 cents: in tune", 60.35f, cMajor, 50.0f, 1.0f, 0.0f, 35.0f },
        { "36 cents", 59.64f, cMajor, 48.0f, 0.0f, 0.0f, -36.0f },
        { "50 cents: off key", 60.5f, cMajor, 20.0f, 0.0f, 1.0f, 50.0f },
        // Halfway: to the note farther from zero without a key; snapToScale takes the lower.
        { "half, no key", 60.5f, -1, 20.0f, 0.0f, 1.0f, -50.0f },
        { "half, every note allowed", 60.5f, allNotes, 20.0f, 0.0f, 1.0f, 50.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SungNoteTracker t;
        t.notes.push_back (phrase (0.0f, 1.0f, c.pitch, c.mask));
        const auto s = computeSongScore (t, false);
        EXPECT_NEAR (s.pitch, c.rating, 0.01f);
        EXPECT_NEAR (s.inTuneShare, c.inTune, 1e-6f);
        EXPECT_NEAR (s.offKeyShare, c.offKey, 1e-6f);
        EXPECT_NEAR (s.meanOffsetCents, c.offset, 0.01f);
    }

    // The tuning offset moves the target; a 35-cent and a 50-cent phrase both count in the offset.
    SungNoteTracker t;
    // The mean offset is weighted by duration: 1 s at 35 cents and 3 s at 50 cents give 46.25,
    // where a plain mean would give 42.5.
    t.notes = { phrase (0.0f, 1.0f, 60.35f, cMajor), phrase (2.0f, 3.0f, 60.5f, cMajor) };
    EXPECT_NEAR (computeSongScore (t, false).meanOffsetCents, (35.0f + 3.0f * 50.0f) / 4.0f, 0.01f);
    t.notes = { phrase (0.0f, 1.0f, 60.2f, cMajor) };
    // A tuning of 20 cents puts the target at 60.2, so the phrase has no error left.
    t.notes[0].tuningCents = 20.0f;
    EXPECT_NEAR (computeSongScore (t, false).pitch, 100.0f, 0.01f);
}

TEST (SongScore, FinalScoresKeylessPhrasesOnTheCurrentKey)
{
    SungNoteTracker t;
    t.notes = { phrase (0.0f, 1.0f, 60.6f, -1) }; // 40 cents flat of C#, 60 cents sharp of C
    // The key is set on the tracker only; the phrase keeps its own mask of -1, as if it was sung
    // before the key was known.
    t.keyMask = cMajor;
    t.tuningCents = 0.0f;
    // Without the final flag the phrase is judged by its own mask, so the nearest semitone, 61, is
    // the target.
    EXPECT_NEAR (computeSongScore (t, false).meanOffsetCents, -40.0f, 0.01f);
    EXPECT_NEAR (computeSongScore (t, true).meanOffsetCents, 60.0f, 0.01f);
    t.tuningCents = 10.0f; // the current tuning goes with the current key
    // The target is now 60.1, 10 cents above C, which leaves 50 of the 60 cents.
    EXPECT_NEAR (computeSongScore (t, true).meanOffsetCents, 50.0f, 0.01f);
}

// Stability rates the wobble, 100 up to 8 cents and 0 at 60 (34 lies midway and gives 50), then
// scales it by the pitch score. Expression is 55 plus up to 30 for vibrato and up to 15 for
// changes of level; a term with too little to go on gets half its points.
TEST (SongScore, StabilityAndExpression)
{
    struct Case
    {
        const char* name;
        float duration;
        // One entry per phrase, in cents; vibrato must have the same length, since the loop below
        // reads both with one index.
        std::vector<float> wobbles;
        std::vector<bool> vibrato;
        // Phrase levels in dB. They go to the tracker as a list of their own, so their number need
        // not match the phrases.
        std::vector<float> levels;
        float stability; // -1: equals pitch
        float expression;
    };
    const Case cases[] = {
        // Only short phrases: stability is pitch; vibrato term 15; fewer than 3 levels: 7.5.
        { "short phrases", 0.2f, { 100.0f, 100.0f }, { true, true }, { -20.0f, -10.0f }, -1.0f, 55.0f + 15.0f + 7.5f },
        // Long but under 0.6 s: stability counts, vibrato term still 15.
        { "0.3 s phrases", 0.3f, { 34.0f, 34.0f }, { true, true }, {}, 50.0f, 77.5f },
        // Vibrato on 1 of 2 long phrases (over 40 %): all 30; steady levels: 0.
        { "vibrato", 1.0f, { 0.0f, 60.0f }, { true, false }, { -20.0f, -20.0f, -20.0f }, 50.0f, 85.0f },
        // Vibrato on 1 of 5: 30 x 0.5; levels with a deviation of 3 dB: all 15.
        { "some vibrato", 1.0f, { 8.0f, 8.0f, 8.0f, 8.0f, 8.0f }, { true, false, false, false, false }, { -23.0f, -17.0f }, 100.0f,
          55.0f + 15.0f + 7.5f },
        { "dynamics", 1.0f, { 8.0f, 8.0f, 8.0f, 8.0f, 8.0f }, { true, false, false, false, false }, { -23.0f, -17.0f, -23.0f, -17.0f },
          100.0f, 55.0f + 15.0f + 15.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SungNoteTracker t;
        for (size_t i = 0; i < c.wobbles.size(); ++i)
        {
            auto n = phrase ((float) i, c.duration, 60.2f, cMajor); // 20 cents off: pitch 80
            n.spreadCents = c.wobbles[i];
            n.vibrato = c.vibrato[i];
            t.notes.push_back (n);
        }
        t.phraseLevels = c.levels;
        const auto s = computeSongScore (t, false);
        // The wobble of 100 cents in the short case would rate 0 if it counted; equality with
        // pitch shows that it was left out.
        if (c.stability < 0.0f)
            EXPECT_EQ (s.stability, s.pitch);
        else
            EXPECT_NEAR (s.stability, c.stability * s.pitch / 100.0f, 0.5f);
        EXPECT_NEAR (s.expression, c.expression, 1e-3f);
    }
}

// Phases run around a circle from 0 to 1, and singing that is late by a constant amount loses
// nothing. A phrase scores 100 up to 0.08 from the mean phase and 0 from 0.3 on, so 0.2 gives 100
// x (1 - 0.12 / 0.22), about 45.5. At least 12 timed phrases are needed.
TEST (SongScore, TimingCountsOnlyTheSpreadAroundTheMeanPhase)
{
    struct Case
    {
        const char* name;
        std::vector<float> phases;
        float timing;
    };
    const Case cases[] = {
        { "11 timed phrases", std::vector<float> (11, 0.3f), -1.0f },
        { "12 at one phase", std::vector<float> (12, 0.3f), 100.0f },
        // 0.95 and 0.05 lie 0.1 apart around the circle: 0.05 each from the mean.
        { "around the wrap", { 0.95f, 0.05f, 0.95f, 0.05f, 0.95f, 0.05f, 0.95f, 0.05f, 0.95f, 0.05f, 0.95f, 0.05f }, 100.0f },
        // Half a subdivision apart, one at 0.2: the mean phase is 0.2, 0.2 from the first six, 0.3 from the next.
        { "spread", { 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.2f },
          (6.0f * 100.0f * (1.0f - 0.12f / 0.22f) + 100.0f) / 13.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SungNoteTracker t;
        t.beatPeriod = 0.5;
        for (size_t i = 0; i < c.phases.size(); ++i)
        {
            auto n = phrase ((float) i, 0.2f, 60.0f);
            n.beatPhase = c.phases[i];
            t.notes.push_back (n);
        }
        // With this phrase the first case holds 12 phrases but only 11 timed ones, so the limit is
        // shown to go by the timed ones.
        t.notes.push_back (phrase (50.0f, 0.2f, 60.0f)); // not timed
        const auto s = computeSongScore (t, false);
        EXPECT_EQ (s.timedPhrases, (int) c.phases.size());
        EXPECT_NEAR (s.timing, c.timing, 1e-3f);
        // A beat period of 0.5 s is 120 beats a minute; the tempo is reported only along with a
        // timing score.
        EXPECT_EQ (s.beatsPerMinute, s.timing >= 0.0f ? 120.0f : 0.0f);
        // pitch, stability 100; expression 77.5; coverage 100 (no music).
        const float sum = 0.4f * 100.0f + 0.2f * 100.0f + 0.15f * 77.5f + 0.15f * 100.0f;
        // An unmeasured timing takes its weight of 0.1 with it, so the rest is divided by 0.9:
        // 86.625 / 0.9 = 96.25. Counting it as 0 would pull the total down to 86.625.
        if (s.timing < 0.0f)
            EXPECT_NEAR (s.total, sum / 0.9f, 1e-3f);
        else
            EXPECT_NEAR (s.total, sum + 0.1f * s.timing, 1e-3f);
    }
}

// Voice over 35 % of the music is full coverage, and less counts in proportion: 17.5 s of 100 s is
// half of that, so 50. Under 10 s of music there is nothing to compare with and coverage is 100;
// at exactly 10 s the measure applies.
TEST (SongScore, CoverageOfTheMusic)
{
    struct Case
    {
        float music, voiced, coverage;
    };
    for (const auto& c : { Case { 9.9f, 1.0f, 100.0f }, Case { 100.0f, 35.0f, 100.0f }, Case { 100.0f, 17.5f, 50.0f },
                           Case { 100.0f, 80.0f, 100.0f }, Case { 10.0f, 0.0f, 0.0f } })
    {
        auto t = trackerWith (3);
        t.musicSeconds = c.music;
        t.voicedSeconds = c.voiced;
        EXPECT_NEAR (computeSongScore (t, false).coverage, c.coverage, 1e-3f) << c.music << " s of music, " << c.voiced;
    }
}

TEST (SongScore, CorrectedTotalUsesTheCorrectedPitch)
{
    auto sung = trackerWith (12);
    // 30 cents sharp rates 60 and the target, 2 cents off, rates 100. The wobble falls from 30 to
    // 5 cents, so stability rises as well.
    for (auto& n : sung.notes)
    {
        n.pitch = 60.3f;
        n.spreadCents = 30.0f;
        n.targetPitch = 60.02f;
        n.targetSpreadCents = 5.0f;
    }
    sung.phraseLevels = { -20.0f, -18.0f, -22.0f };
    const auto s = computeSongScore (sung, false);

    // The same song sung as the correction made it.
    auto corrected = sung;
    // The copy keeps levels, durations and voiced time, so the two totals can differ only through
    // pitch and wobble.
    for (auto& n : corrected.notes)
    {
        n.pitch = n.targetPitch;
        n.spreadCents = n.targetSpreadCents;
    }
    const auto c = computeSongScore (corrected, false);
    EXPECT_GT (s.correctedTotal, s.total + 10.0f);
    EXPECT_NEAR (s.correctedTotal, c.total, 1e-3f);
    // Here pitch and target are the same, so correcting changes nothing and both totals agree.
    EXPECT_NEAR (c.correctedTotal, c.total, 1e-3f);
}

TEST (SongScore, Highlights)
{
    SungNoteTracker t;
    t.tuningCents = 0.0f;
    t.notes = { phrase (0.0f, 0.3f, 72.2f, cMajor), phrase (1.0f, 0.29f, 74.0f, cMajor), phrase (2.0f, 2.5f, 76.5f, cMajor),
                phrase (5.0f, 0.7f, 67.0f, cMajor), phrase (6.0f, 0.7f, 65.0f, cMajor) };
    // The highest pitch is given without the tuning offset: 72.2 less 10 cents is 72.1.
    t.notes[0].tuningCents = 10.0f;
    t.notes[3].vibrato = true;
    t.notes[1].vibrato = true; // too short to count
    const auto s = computeSongScore (t, false);
    EXPECT_NEAR (s.highestInTunePitch, 72.1f, 1e-4f); // 74 is too short, 76.5 off key
    // The longest phrase is the off-key one, as its length counts whether or not it is in tune.
    EXPECT_EQ (s.longestPhrase, 2.5f);
    EXPECT_EQ (s.vibratoPhrases, 1);
}

// Grades start at 65, 78, 88, 93 and 97, each limit belonging to the higher grade. NaN and
// negative totals end at C, so a broken total still gives a valid index.
TEST (SongScore, Grades)
{
    struct Case
    {
        float total;
        int index;
        const char* name;
    };
    for (const auto& c : { Case { 96.99f, 4, "SS" }, Case { 97.0f, 5, "SSS" }, Case { 100.0f, 5, "SSS" }, Case { 93.0f, 4, "SS" },
                           Case { 88.0f, 3, "S" }, Case { 78.0f, 2, "A" }, Case { 77.99f, 1, "B" }, Case { 65.0f, 1, "B" },
                           Case { 64.99f, 0, "C" }, Case { std::nanf (""), 0, "C" }, Case { -5.0f, 0, "C" } })
    {
        EXPECT_EQ (gradeIndexForScore (c.total), c.index) << c.total;
        EXPECT_EQ (gradeName (gradeIndexForScore (c.total)), c.name) << c.total;
    }
    // An index outside 0 to 5 takes the nearest end.
    EXPECT_EQ (gradeName (-1), "C");
    EXPECT_EQ (gradeName (9), "SSS");
    EXPECT_EQ (karaokeGradeColours[5].deep, juce::Colour (0xffF59E0B));
    EXPECT_EQ (karaokeGradeColours[0].text, juce::Colour (0xff3F0410));
}

// A note fills the cells whose start, a multiple of 50 ms from the grid's origin, lies within it,
// both ends included: 0.01 s to 0.11 s covers the edges at 0.05 and 0.10, so cells 1 and 2.
TEST (SongScore, RasteriseMelodyCoversWholeCells)
{
    struct Case
    {
        double start, length;
        // Added to the cell numbers: cells 0 and 1 land on 3 and 4.
        int offset;
        std::vector<int> cells;
    };
    const Case cases[] = {
        { 0.0, 0.1, 0, { 0, 1, 2 } },
        { 0.01, 0.1, 0, { 1, 2 } },
        { 0.01, 0.03, 0, {} },         // no cell edge covered
        { -1.0, 1.06, 0, { 0, 1 } },   // raised to 0
        { 0.42, 1.0, 0, { 9 } },       // lowered to the last cell
        { 0.0, 0.05, 3, { 3, 4 } },
        { std::nan (""), 1.0, 0, {} }, // nothing from a broken time
    };
    for (const auto& c : cases)
    {
        std::vector<float> grid (10, 0.0f);
        // The origin is 1.0 rather than 0, so the cells are right only if it is subtracted from
        // the note's start.
        rasteriseMelody (grid, 1.0, 1.0 + c.start, c.length, 7.0f, c.offset);
        std::vector<int> got;
        for (int i = 0; i < 10; ++i)
            if (grid[(size_t) i] == 7.0f)
                got.push_back (i);
        EXPECT_EQ (got, c.cells) << c.start << " + " << c.length;
    }
}


// Lags are in cells of 50 ms, from -12 to 12, which is up to 0.6 s early or late; octaves are -12,
// 0 or 12 semitones. The fixed seed makes the random rounds the same on each run.
TEST (SongScore, MelodyIsFoundAtItsLagAndOctave)
{
    juce::Random random (12345);
    // 0.3 s late, an octave up, then random lags and octaves.
    const std::pair<int, int> fixed[] = { { 6, 0 }, { 0, 12 }, { -12, -12 }, { 12, 12 } };
    for (int round = 0; round < 44; ++round)
    {
        SungNoteTracker t;
        t.setReferenceMelody (randomMelody (random, 20.0 + random.nextInt (20)));
        t.songTimeFirst = 0.0;
        // The second after the last note leaves room for the latest lag of 0.6 s; with less, the
        // final cells of a late song could fall outside the window.
        t.songTimeLast = t.referenceMelody.back().start + t.referenceMelody.back().duration + 1.0;
        const bool isFixed = round < (int) std::size (fixed);
        const int k = isFixed ? fixed[round].first : random.nextInt (25) - 12;
        const float o = (float) (isFixed ? fixed[round].second : 12 * (random.nextInt (3) - 1));
        singBack (t, t.referenceMelody, k, o);
        const auto [score, overlap] = melodyMatchScore (t, true);
        // Any other lag or octave loses cells at the ends or the note edges.
        EXPECT_EQ (score, 100.0f) << "lag " << k << ", octave " << o;
        EXPECT_EQ (overlap, 1.0f) << "lag " << k << ", octave " << o;

        // Sung a little off: the same alignment, rated by the difference.
        singBack (t, t.referenceMelody, k, o + 0.35f + 0.575f);
        // 0.35 + 0.575 is 0.925 of a semitone, which loses half the score but must not move the
        // alignment found.
        EXPECT_NEAR (melodyMatchScore (t, true).first, 50.0f, 0.01f) << "lag " << k << ", octave " << o;
    }
}

TEST (SongScore, MelodyMeasureNeedsEnoughCells)
{
    struct Case
    {
        const char* name;
        float melodySeconds; // one note from 1.01 s
        float sungSeconds;   // sung from the same start, exactly
        float score, overlap;
    };
    const Case cases[] = {
        { "99 reference cells", 4.95f, 4.95f, -1.0f, 0.0f },
        { "100 cells, all sung", 5.0f, 5.0f, 100.0f, 1.0f },
        { "100 cells, 19 matched", 5.0f, 0.95f, 0.0f, 0.19f },
        { "100 cells, 20 matched", 5.0f, 1.0f, 100.0f * (0.6f + 0.4f * 0.2f / 0.7f), 0.2f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SungNoteTracker t;
        // The start at 1.01 keeps both ends clear of the cell edges, so rounding cannot change the
        // count: 4.95 s covers edges 21 to 119, which is 99 cells, and 5 s reaches edge 120.
        t.setReferenceMelody ({ { 1.01f, c.melodySeconds, 60.0f } });
        t.songTimeFirst = 0.0;
        t.songTimeLast = 10.0;
        t.notes = { phrase (1.01f, c.sungSeconds, 60.0f) };
        t.notes[0].songStart = 1.01f;
        t.notes[0].songPitch = 60.0f;
        const auto [score, overlap] = melodyMatchScore (t, true);
        EXPECT_NEAR (score, c.score, 1e-3f);
        EXPECT_NEAR (overlap, c.overlap, 1e-6f);
    }

    // No melody or no window: nothing measured, and the cache is left alone.
    SungNoteTracker t;
    t.songTimeFirst = 0.0;
    t.songTimeLast = 10.0;
    EXPECT_EQ (melodyMatchScore (t, true).first, -1.0f);
    t.setReferenceMelody ({ { 1.01f, 6.0f, 60.0f } });
    // A negative first song time means that no window has been set yet.
    t.songTimeFirst = -1.0;
    EXPECT_EQ (melodyMatchScore (t, true).first, -1.0f);
    EXPECT_FALSE (t.melodyCacheValid);
    // A window over 20 minutes is not searched.
    t.songTimeFirst = 0.0;
    t.songTimeLast = 1200.1;
    EXPECT_EQ (melodyMatchScore (t, true).first, -1.0f);
    // Unlike the two cases before, this refusal is stored, so later calls that are not final can
    // answer from the cache.
    EXPECT_TRUE (t.melodyCacheValid);
}

// The cache is keyed on the number of phrases alone. Changed pitches go unnoticed until a phrase
// is added or a final score is asked for.
TEST (SongScore, MelodyCacheLastsUntilAPhraseIsAdded)
{
    juce::Random random (7);
    SungNoteTracker t;
    t.setReferenceMelody (randomMelody (random, 30.0));
    t.songTimeFirst = 0.0;
    t.songTimeLast = 40.0;
    singBack (t, t.referenceMelody, 0, 0.0f);
    t.voicedSeconds = 30.0f;

    EXPECT_EQ (computeSongScore (t, false).melody, 100.0f);
    EXPECT_TRUE (t.melodyCacheValid);
    EXPECT_EQ (t.melodyCacheNoteCount, (uint64_t) t.notes.size());

    // 60 semitones are five whole octaves, so a score of 0 below also shows that the octave search
    // does not reach that far.
    for (auto& n : t.notes)
        n.songPitch += 60.0f; // now far off, but the phrase count is the same
    EXPECT_EQ (computeSongScore (t, false).melody, 100.0f);
    EXPECT_EQ (computeSongScore (t, true).melody, 0.0f); // final recomputes
    for (auto& n : t.notes)
        n.songPitch -= 60.0f;
    // The final call stored its 0, so this one still returns it although the pitches are right
    // again.
    EXPECT_EQ (computeSongScore (t, false).melody, 0.0f);
    // The phrase changes the count and so forces a new search; it has no place in the song, so the
    // overlap stays at 1.
    t.notes.push_back (phrase (100.0f, 0.2f, 60.0f)); // a new phrase
    const auto s = computeSongScore (t, false);
    EXPECT_EQ (s.melody, 100.0f);
    EXPECT_NEAR (s.melodyOverlap, 1.0f, 1e-6f);

    // Melody joins the total with its weight.
    EXPECT_NEAR (s.total, (0.4f * s.pitch + 0.2f * s.stability + 0.15f * s.expression + 0.15f * s.coverage + 0.2f * s.melody) / 1.1f,
                 1e-3f);
}
