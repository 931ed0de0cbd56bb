#include "dsp/SungNoteTracker.h"

#include "dsp/Scales.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
constexpr float frame = 0.005f;
constexpr int cMajor = 0x0AB5;

// Frames of a sung curve: pitch as a function of the time within the note.
void sing (SungNoteTracker& t, float seconds, const std::function<float (float)>& pitchAt, float level = -20.0f)
{
    const int n = (int) std::lround (seconds / frame);
    for (int i = 0; i < n; ++i)
        t.pushFrame (pitchAt ((float) i * frame), 0.0f, level, frame, true);
}

void sing (SungNoteTracker& t, float seconds, float pitch, float level = -20.0f)
{
    sing (t, seconds, [pitch] (float) { return pitch; }, level);
}

void rest (SungNoteTracker& t, float seconds)
{
    const int n = (int) std::lround (seconds / frame);
    for (int i = 0; i < n; ++i)
        t.pushFrame (0.0f, 0.0f, -90.0f, frame, false);
}

SungNote note (float pitch, float duration, int keyMask = cMajor)
{
    SungNote n;
    n.pitch = n.targetPitch = pitch;
    n.duration = duration;
    n.keyMask = keyMask;
    return n;
}

// One phrase of notes scored at once; returns the new event (or none).
bool scorePhrase (SungNoteTracker& t, std::vector<SungNote> phrase, ScoreEvent* out = nullptr)
{
    const size_t before = t.events.size();
    for (auto& n : phrase)
        t.notes.push_back (n);
    t.scoreNewNotes();
    if (t.events.size() == before && before < SungNoteTracker::maxEvents)
        return false;
    if (out != nullptr)
        *out = t.events.back();
    return true;
}
} // namespace

TEST (SungNoteTracker, NotesOpenCloseAndSplit)
{
    SungNoteTracker t;

    // 0.1 s between pauses leaves no note but still counts
    rest (t, 0.1f);
    sing (t, 0.1f, 60.0f);
    rest (t, 0.1f);
    EXPECT_TRUE (t.notes.empty());
    EXPECT_NEAR (t.clock, 0.3f, 1e-4f);
    EXPECT_NEAR (t.voicedSeconds, 0.1f, 1e-4f);

    // a jump of more than 0.7 semitone splits; 0.6 does not
    sing (t, 0.3f, 60.0f);
    sing (t, 0.3f, 60.6f);
    sing (t, 0.3f, 61.5f);
    rest (t, 0.05f);
    ASSERT_EQ (t.notes.size(), 2u);
    EXPECT_NEAR (t.notes[0].start, 0.3f, 1e-4f);
    EXPECT_NEAR (t.notes[0].duration, 0.6f, 1e-4f);
    EXPECT_FLOAT_EQ (t.notes[0].pitch, 60.6f); // upper middle of an even count
    EXPECT_NEAR (t.notes[1].start, 0.9f, 1e-4f);
    EXPECT_FLOAT_EQ (t.notes[1].pitch, 61.5f);

    // 0.05 s of pause closed the note without ending the phrase
    EXPECT_TRUE (t.events.empty());
    EXPECT_EQ (t.scoredNotes, 0u);
    rest (t, 0.35f);
    EXPECT_EQ (t.scoredNotes, 2u);
    EXPECT_EQ (t.events.size(), 1u);

    // a note longer than 30 s is split there
    t.reset();
    sing (t, 31.0f, 64.0f);
    rest (t, 0.05f);
    ASSERT_EQ (t.notes.size(), 2u);
    EXPECT_NEAR (t.notes[0].duration, 30.005f, 0.01f);
    EXPECT_NEAR (t.notes[1].start, t.notes[0].duration, 0.002f);
}

TEST (SungNoteTracker, NoteRecordsTheContext)
{
    SungNoteTracker t;
    t.setKeyMask (9, ScaleIndex::minor);
    t.tuningCents = 12.0f;
    t.transpose = 2;
    t.songClockValid = true;
    t.songClockOffset = 100.0;
    sing (t, 0.4f, [] (float x) { return 62.0f + (x < 0.2f ? 0.0f : 0.02f); }, -18.0f);
    t.pushFrame (62.0f, 61.5f, -30.0f, 0.1f, false); // one long frame with a corrected pitch
    rest (t, 0.05f);
    ASSERT_EQ (t.notes.size(), 1u);
    const auto& n = t.notes[0];
    EXPECT_EQ (n.keyMask, cMajor | (1 << 6) | (1 << 8)); // A minor with F# and G#
    EXPECT_EQ (n.tuningCents, 12.0f);
    EXPECT_NEAR (n.songStart, 100.0f, 1e-3f);
    EXPECT_NEAR (n.songPitch, n.pitch - 2.0f, 1e-5f);
    EXPECT_NEAR (n.duration, 0.5f, 1e-4f);
    EXPECT_NEAR (n.level, (80 * -18.0f - 30.0f) / 81.0f, 1e-3f);
    EXPECT_FALSE (n.vibrato);
    EXPECT_EQ (n.beatPhase, -1.0f);

    // key masks of every scale
    struct Case { int tonic, scale, mask; };
    for (const auto& c : std::vector<Case> { { 0, 0, cMajor }, { 0, 1, 0x05AD | (1 << 9) | (1 << 11) },
                                             { 0, 6, 0x05AD | (1 << 9) | (1 << 11) }, { 0, 2, -1 }, { 0, 3, -1 },
                                             { 0, 5, -1 }, { -1, 0, -1 } })
    {
        t.setKeyMask (c.tonic, c.scale);
        EXPECT_EQ (t.keyMask, c.mask) << c.tonic << " " << c.scale;
    }
}

TEST (SungNoteTracker, BeatPhaseOfTheNoteStart)
{
    struct Case { double period; float confidence; float restBefore; float length; float phase; };
    const std::vector<Case> cases {
        { 0.5, 0.5f, 0.1f, 0.3f, 0.6f },   // (1.0 - 0.1) / 0.25 = 3.6
        { 0.8, 0.5f, 0.1f, 0.3f, 0.5f },   // slow beat: quarters, (0.9) / 0.2 = 4.5
        { 0.5, 0.3f, 0.1f, 0.3f, -1.0f },  // beat not trusted
        { 0.0, 0.9f, 0.1f, 0.3f, -1.0f },  // no beat
        { 0.5, 0.5f, 0.0f, 0.2f, -1.0f },  // no gap before it and shorter than 0.25 s
        { 0.5, 0.5f, 0.0f, 0.3f, 0.6f },   // no gap but long enough
    };
    for (const auto& c : cases)
    {
        SungNoteTracker t;
        t.beatPeriod = c.period;
        t.beatTime = 0.1;
        t.beatConfidence = c.confidence;
        sing (t, 0.9f, 55.0f);
        if (c.restBefore > 0)
            rest (t, c.restBefore);
        else
            sing (t, 0.1f, 55.0f);
        sing (t, c.length, 58.0f); // a jump, so without a rest the note follows at once
        rest (t, 0.05f);
        ASSERT_EQ (t.notes.size(), 2u);
        EXPECT_NEAR (t.notes[1].start, 1.0f, 1e-4f);
        EXPECT_NEAR (t.notes[1].beatPhase, c.phase, 1e-3f) << c.period << " " << c.confidence << " " << c.restBefore;
    }
}

TEST (SungNoteTracker, VibratoTest)
{
    struct Case { float rateHz, depthSemitones, seconds; bool vibrato; };
    const std::vector<Case> cases {
        { 5.5f, 0.4f, 1.2f, true },
        { 5.5f, 0.4f, 0.5f, false },  // too short
        { 5.5f, 0.0f, 1.2f, false },  // steady
        { 5.5f, 0.05f, 1.2f, false }, // too shallow
        { 12.0f, 0.4f, 1.2f, false }, // a trill, too fast
        { 2.0f, 0.4f, 1.2f, false },  // too slow
    };
    for (const auto& c : cases)
    {
        SungNoteTracker t;
        sing (t, c.seconds, [&c] (float x) { return 60.0f + c.depthSemitones * std::sin (6.2831853f * c.rateHz * x); });
        rest (t, 0.05f);
        ASSERT_EQ (t.notes.size(), 1u) << c.rateHz;
        EXPECT_EQ (t.notes[0].vibrato, c.vibrato) << c.rateHz << " Hz, " << c.depthSemitones << " st, " << c.seconds << " s";
    }
}

TEST (SungNoteTracker, PitchScoreByStrictness)
{
    struct Case { int strictness; float cents; float score; };
    const std::vector<Case> cases {
        { 1, 10, 100 }, { 1, 35, 50 }, { 1, 60, 0 }, { 1, 0, 100 }, { 1, -35, 50 },
        { 0, 20, 100 }, { 0, 55, 50 }, { 0, 90, 0 },
        { 2, 5, 100 }, { 2, 22.5f, 50 }, { 2, 40, 0 },
    };
    for (const auto& c : cases)
    {
        SungNoteTracker t;
        t.setStrictness (c.strictness);
        ScoreEvent e;
        ASSERT_TRUE (scorePhrase (t, { note (69.0f + c.cents / 100.0f, 0.6f) }, &e)); // A: no neighbour in the key
        EXPECT_NEAR (e.score, c.score, 0.05f) << "strictness " << c.strictness << ", " << c.cents << " cents";
    }

    // the note's tuning is taken off first; without a key the nearest semitone is the target
    SungNoteTracker t;
    ScoreEvent e;
    auto tuned = note (64.2f, 0.6f);
    tuned.tuningCents = 20.0f;
    ASSERT_TRUE (scorePhrase (t, { tuned }, &e));
    EXPECT_NEAR (e.score, 100.0f, 0.05f);
    ASSERT_TRUE (scorePhrase (t, { note (61.0f, 0.6f, -1) }, &e)); // C# is not in C major, but no key is set
    EXPECT_NEAR (e.score, 100.0f, 0.05f);
    ASSERT_TRUE (scorePhrase (t, { note (61.0f, 0.6f) }, &e));
    EXPECT_NEAR (e.score, 0.0f, 0.05f);

    // strictness is clamped
    t.setStrictness (5);
    EXPECT_EQ (t.strictness, 2);
    t.setStrictness (-1);
    EXPECT_EQ (t.strictness, 0);
}

TEST (SungNoteTracker, SteadinessCountsFromThreeTenths)
{
    // A glide 59.5 -> 60.5 is centred on 60 but unsteady: it costs only notes of 0.3 s or more.
    auto glide = [] (float length) { return [length] (float x) { return 59.5f + x / length; }; };
    SungNoteTracker t;
    sing (t, 0.6f, glide (0.6f));
    rest (t, 0.4f);
    ASSERT_EQ (t.events.size(), 1u);
    EXPECT_GT (t.notes[0].spreadCents, 10.0f);
    EXPECT_LT (t.events[0].score, 95.0f);
    EXPECT_GT (t.events[0].score, 80.0f);

    SungNoteTracker shortNotes;
    for (int i = 0; i < 3; ++i)
    {
        sing (shortNotes, 0.25f, glide (0.25f));
        rest (shortNotes, 0.05f);
    }
    rest (shortNotes, 0.35f);
    ASSERT_EQ (shortNotes.notes.size(), 3u);
    EXPECT_GT (shortNotes.notes[0].spreadCents, 10.0f);
    ASSERT_EQ (shortNotes.events.size(), 1u);
    EXPECT_NEAR (shortNotes.events[0].score, 100.0f, 0.5f);
}

TEST (SungNoteTracker, MarksAndCombos)
{
    // A phrase of a perfect note and a wrong one: the score is the perfect share of the time.
    auto phrase = [] (double perfectSeconds, double wrongSeconds) {
        std::vector<SungNote> p { note (60.0f, (float) perfectSeconds) };
        if (wrongSeconds > 0)
            p.push_back (note (61.0f, (float) wrongSeconds));
        return p;
    };
    struct Step { double perfect, wrong; int mark, combo; };
    const std::vector<Step> steps {
        { 0.5625, 0.0625, 3, 1 }, // 90: Perfect
        { 0.75, 0.25, 2, 2 },     // 75: Great
        { 0.749, 0.251, 1, 0 },   // 74.9: Okay resets the combo
        { 1.0, 0.0, 3, 1 },
        { 0.5, 0.5, 0, 0 },       // 50: Missed
        { 1.0, 0.0, 3, 1 },
        { 1.0, 0.0, 3, 2 },
        { 1.0, 0.0, 3, 3 },
    };
    SungNoteTracker t;
    for (const auto& s : steps)
    {
        ScoreEvent e;
        ASSERT_TRUE (scorePhrase (t, phrase (s.perfect, s.wrong), &e));
        EXPECT_EQ (e.kind, 0);
        EXPECT_EQ (e.mark, s.mark) << e.score;
        EXPECT_EQ (e.combo, s.combo) << e.score;
        EXPECT_EQ (t.combo, s.combo);
    }
    EXPECT_EQ (t.bestCombo, 3);
    EXPECT_EQ (t.markCounts, (std::array<int, 4> { 1, 1, 1, 5 }));
    EXPECT_EQ (t.phraseLevels.size(), steps.size());

    // a phrase under 0.5 s is consumed without a trace
    const auto counts = t.markCounts;
    EXPECT_FALSE (scorePhrase (t, phrase (0.2, 0.2)));
    EXPECT_EQ (t.scoredNotes, t.notes.size());
    EXPECT_EQ (t.combo, 3);
    EXPECT_EQ (t.markCounts, counts);
    EXPECT_EQ (t.events.size(), steps.size());
}

TEST (SungNoteTracker, PhraseLevelIsDurationWeighted)
{
    SungNoteTracker t;
    auto a = note (60.0f, 0.25f), b = note (62.0f, 0.75f);
    a.level = -10.0f;
    b.level = -30.0f;
    ASSERT_TRUE (scorePhrase (t, { a, b }));
    ASSERT_EQ (t.phraseLevels.size(), 1u);
    EXPECT_NEAR (t.phraseLevels[0], -25.0f, 1e-4f);
}

TEST (SungNoteTracker, EventQueueKeepsTheNewest64)
{
    SungNoteTracker t;
    for (int i = 0; i < 65; ++i)
        scorePhrase (t, { note (60.0f, 1.0f) });
    ASSERT_EQ (t.events.size(), 64u);
    EXPECT_EQ (t.events.front().combo, 2); // the first phrase's event was pushed out
    EXPECT_EQ (t.events.back().combo, 65);

    // a reader that drains the front keeps the queue short
    t.events.erase (t.events.begin(), t.events.begin() + 60);
    scorePhrase (t, { note (60.0f, 1.0f) });
    EXPECT_EQ (t.events.size(), 5u);
}

TEST (SungNoteTracker, HighNoteRule)
{
    struct Case { std::vector<float> before; float held; float tuning; bool fires; const char* what; };
    const std::vector<Case> cases {
        { { 60, 62, 64, 65, 67 }, 67.0f, 0, true, "five notes, at the top" },
        { { 60, 62, 64, 65 }, 67.0f, 0, false, "only four notes before it" },
        { { 60, 62, 64, 65, 69 }, 67.0f, 0, false, "below the 80th percentile" },
        { { 60, 62, 64, 65, 67 }, 66.5f, 0, false, "off the scale" },
        { { 60, 62, 64, 65, 67 }, 67.2f, 20, true, "in tune after the tuning" },
    };
    for (const auto& c : cases)
    {
        SungNoteTracker t;
        t.setKeyMask (0, ScaleIndex::major);
        t.tuningCents = c.tuning;
        for (float p : c.before)
        {
            sing (t, 0.3f, p + c.tuning / 100.0f);
            rest (t, 0.05f);
        }
        sing (t, 1.4f, c.held);
        EXPECT_TRUE (t.events.empty()) << c.what << ": not before 1.5 s";
        sing (t, 3.0f, c.held);
        int highNotes = 0;
        for (const auto& e : t.events)
            if (e.kind == 1)
            {
                ++highNotes;
                EXPECT_NEAR (e.pitch, c.held - c.tuning / 100.0f, 1e-4f) << c.what;
                EXPECT_NEAR (e.time, t.clock - 4.4f + 1.5f, 0.01f) << c.what; // made 1.5 s into the note
            }
        EXPECT_EQ (highNotes, c.fires ? 1 : 0) << c.what;
    }
}

TEST (SungNoteTracker, ResetKeepsStrictnessAndPause)
{
    SungNoteTracker t;
    t.setStrictness (2);
    t.paused = true;
    t.melodyCacheValid = true;
    t.setReferenceMelody ({ { 1.0f, 0.5f, 60.0f } });
    EXPECT_FALSE (t.melodyCacheValid);
    t.melodyCacheValid = true;
    sing (t, 0.5f, 60.0f);
    t.reset();
    EXPECT_EQ (t.strictness, 2);
    EXPECT_TRUE (t.paused);
    EXPECT_FALSE (t.melodyCacheValid);
    EXPECT_EQ (t.melodyCacheScore, -1.0f);
    EXPECT_TRUE (t.referenceMelody.empty());
    EXPECT_FALSE (t.noteOpen());
    EXPECT_EQ (t.clock, 0.0f);
    EXPECT_EQ (t.keyMask, -1);
    EXPECT_TRUE (t.gapSeen);
    EXPECT_EQ (t.unvoicedSeconds, 1.0e9f);

    // frames of no length change nothing
    t.pushFrame (60.0f, 0.0f, -20.0f, 0.0f, true);
    t.pushFrame (60.0f, 0.0f, -20.0f, -1.0f, true);
    EXPECT_EQ (t.clock, 0.0f);
    EXPECT_FALSE (t.noteOpen());
}
