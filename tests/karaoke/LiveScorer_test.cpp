/*
 * Drives the live karaoke scorer against a real audio processor and checks what it shouts, saves,
 * draws and writes as JSON. Tests put notes, events or pitch frames straight into the processor's
 * public state, set a clock by hand, and then call the scorer, so no audio or timer takes part.
 * Polling drains the event queue into shouts, moments and a flash, while the score is read
 * separately through a time-limited cache. The JSON tests compare exact text and also let Python
 * name the value types. Demo mode is tested in child processes for the environment variable and
 * with seeded random draws for the invented events.
 */
#include "karaoke/LiveScorer.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "ProcessorHarness.h"
#include "ScoredSongs.h"
#include "karaoke/JsonNumbers.h"
#include "support/ChildProcesses.h"
#include "support/ParsedJson.h"
#include "support/TempFolder.h"
#include "services/JsonFields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace karaokescore;

namespace
{
// The expected texts hold Vietnamese letters, and JUCE's plain const char* constructor takes ASCII
// only, so such literals have to pass through fromUTF8.
juce::String u (const char* text) { return juce::String::fromUTF8 (text); }

// The first style says nothing but "phrase.good"; the second has a line for every group but "phrase.ok".
const char* const smallBankJson = R"({"styles":[
    {"id":"quiet","lines":{"phrase.good":["Tốt"]}},
    {"id":"t","lines":{"highnote":["Cao quá {singer}"],"combo":["Combo {combo}!"],"phrase.miss":["Trượt rồi"],
                       "phrase.good":["Tốt"],"phrase.perfect":["Đỉnh"]}}]})";

// A processor whose timer is stopped, and its scorer on a clock the test moves.
struct ScorerRig
{
    // The bank is replaced before its random generator is seeded, since the new bank brings its
    // own generator and would discard an earlier seed. Translation is global state, set here so
    // that each rig starts with the English labels.
    ScorerRig()
    {
        i18n::applyTranslation (true);
        processor->stopTimer();
        scorer.clock = [this] { return now; };
        scorer.demoMode = false;
        scorer.remarks = RemarkBank();
        scorer.remarks.random.setSeed (3);
        juce::var root;
        EXPECT_TRUE (parseJsonSafely (u (smallBankJson), root).wasOk());
        EXPECT_TRUE (parseRemarkStyles (scorer.remarks, root));
    }

    // Appends to the queue that the scorer's poll empties, so events are handled in the order they
    // are queued.
    void queue (const ScoreEvent& e) { processor->sungNotes.events.push_back (e); }

    // Takes the value in the parameter's own units. The host call expects a position from 0 to 1,
    // hence the conversion.
    void setParameter (const char* id, float value)
    {
        auto* p = processor->parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // Writes the key result directly instead of analysing audio. Root 9 with scale 1 is reported
    // as "A Minor" in the state JSON.
    void detectKey (int root, int scale)
    {
        processor->keyAnalysis.detectedKey = root;
        processor->keyAnalysis.detectedScale = scale;
        processor->keyAnalysis.keyStatus = 2;
    }

    // Has to stay above the scorer, which keeps working on this processor: members are built in
    // declaration order and destroyed in reverse.
    std::unique_ptr<LarimonAudioProcessor> processor = ProcessorHarness::make();
    double now = 1000.0;
    LiveScorer scorer { *processor };
};

// A phrase event. Marks 0, 2 and 3 lead to the Missed, Great and Perfect shouts, and combo is the
// count after this phrase, which the scorer takes over as its own.
ScoreEvent window (int mark, int combo)
{
    ScoreEvent e;
    e.kind = 0;
    e.mark = mark;
    e.combo = combo;
    e.score = 80.0f;
    return e;
}

// The pitch is a MIDI note number that may have a fraction: 69.4 is named A4 and 72 is C5.
ScoreEvent highNote (float pitch)
{
    ScoreEvent e;
    e.kind = 1;
    e.pitch = pitch;
    return e;
}

// Flattens the list to one string, so a single comparison covers the number, order and content of
// the shouts.
juce::String shoutsText (const std::vector<ScoreShout>& shouts)
{
    juce::StringArray parts;
    for (const auto& s : shouts)
        parts.add (s.kind + "|" + s.label + "|" + s.text);
    return parts.joinIntoString (" / ");
}

// Every field of a moment but the date, which is checked to be today's.
juce::String momentText (const ScoreMoment& m)
{
    EXPECT_EQ (m.date, todayText());
    return juce::StringArray { juce::String (m.kind), juce::String (m.score), juce::String (m.gradeIndex), juce::String (m.combo),
                               m.noteName, m.timeText, m.song, m.singer, m.text, juce::String ((int) m.trail.size()),
                               juce::String (m.pitch), juce::String (m.stability), juce::String (m.autotuneGain) }
        .joinIntoString ("|");
}

// The namespace is spelled out because an unqualified call would find this very function and
// recurse without end.
juce::String jsonText (const juce::var& v)
{
    return karaoke::jsonText (v);
}

// Each property of the object in order as "name:type" from Python's json module, nested objects
// in braces and arrays as list[element types].
juce::String pythonTypes (const juce::var& object)
{
    // Python's parser tells 12 from 12.0, giving int for the first and float for the second, so
    // this shows how a number was written and not just its value. An empty array gives "list[]",
    // and a mixed one lists each type once in sorted order.
    mireltest::ScopedTempFolder folder ("scorer-json");
    const auto file = folder.folder.getChildFile ("state.json");
    EXPECT_TRUE (file.replaceWithText (jsonText (object)));
    const auto out = folder.folder.getChildFile ("types.txt");
    const char* script = R"(import json, sys
def kind(v):
    if isinstance(v, dict):
        return "{" + ",".join(k + ":" + kind(x) for k, x in v.items()) + "}"
    if isinstance(v, list):
        return "list[" + "|".join(sorted(set(kind(x) for x in v))) + "]"
    return type(v).__name__
print(kind(json.load(open(sys.argv[1], encoding="utf-8"))))
)";
    // Starts at -1 so that a child whose exit code never arrives cannot pass for a success. Its
    // output goes to the file, which makes a Python error readable in the failure message.
    int code = -1;
    EXPECT_TRUE (mireltest::waitFor (mireltest::spawn (juce::File ("/usr/bin/python3"), { "-c", script, file.getFullPathName() },
                                                       {}, out),
                                     30000, &code));
    EXPECT_EQ (code, 0) << out.loadFileAsString();
    return out.loadFileAsString().trim();
}
} // namespace

TEST (LiveScorer, EventsMakeShoutsMomentsAndFlashes)
{
    // One row is a single poll: the combo before it, the queued events, then the expected shouts,
    // combo, moment kinds and flash. Moment kind 1 is a combo milestone and kind 2 a high note.
    struct Case
    {
        const char* name;
        const char* style;
        int startCombo;
        std::vector<ScoreEvent> events;
        const char* shouts;
        int combo;
        std::vector<int> momentKinds;
        const char* flash;
    };
    // Combos 5 and 10 are milestones while 4 and 6 are not, and a milestone's shout takes the
    // place of the Great or Perfect one. With the "quiet" style, combo 10 finds no combo line, so
    // nothing is shouted and "phrase.good" is not used instead, yet the moment and the flash still
    // appear.
    const Case cases[] = {
        { "combo 5 on a Great", "t", 4, { window (2, 5) }, "combo|Combo x5|Combo 5!", 5, { 1 }, "Moment captured: combo x5" },
        { "combo 5 on a Perfect", "t", 4, { window (3, 5) }, "combo|Combo x5|Combo 5!", 5, { 1 }, "Moment captured: combo x5" },
        { "combo 4", "t", 3, { window (2, 4) }, "good|Great|Tốt", 4, {}, "" },
        { "combo 6", "t", 5, { window (3, 6) }, "perfect|Perfect|Đỉnh", 6, {}, "" },
        { "a miss resets the combo", "t", 7, { window (0, 0) }, "miss|Missed|Trượt rồi", 0, {}, "" },
        { "marks outside 0..3 are clamped", "t", 0, { window (9, 1), window (-4, 0) }, "perfect|Perfect|Đỉnh / miss|Missed|Trượt rồi", 0, {}, "" },
        { "a high note leaves the combo", "t", 3, { highNote (69.4f) }, "high|High note|Cao quá Lan", 3, { 2 }, "Moment captured: high note" },
        { "a window without a remark line", "t", 0, { window (1, 0) }, "", 0, {}, "" },
        { "a milestone without a remark line", "quiet", 9, { window (2, 10) }, "", 10, { 1 }, "Moment captured: combo x10" },
        { "the second moment's flash stays", "t", 4, { window (2, 5), highNote (72.0f) },
          "combo|Combo x5|Combo 5! / high|High note|Cao quá Lan", 5, { 1, 2 }, "Moment captured: high note" },
        { "the other way round", "t", 9, { highNote (72.0f), window (3, 10) },
          "high|High note|Cao quá Lan / combo|Combo x10|Combo 10!", 10, { 2, 1 }, "Moment captured: combo x10" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScorerRig rig;
        rig.scorer.combo = c.startCombo;
        for (const auto& e : c.events)
            rig.queue (e);
        LiveScorer::PollOutput out;
        // Leftovers from an earlier poll are planted here, because poll must clear the output it
        // is given before filling it.
        out.flash = "stale";
        out.shouts.push_back ({ "x", "y", "z" });
        rig.scorer.poll (out, true, c.style, { "Lan", u ("Bống bống bang bang") }, 65.4);

        EXPECT_TRUE (rig.processor->sungNotes.events.empty());
        EXPECT_EQ (shoutsText (out.shouts), u (c.shouts));
        EXPECT_EQ (rig.scorer.combo, c.combo);
        EXPECT_EQ (out.flash, juce::String (c.flash));
        if (! out.shouts.empty())
        {
            // The last shout is what the state JSON shows later, so it has to match the final one
            // of the poll and stay empty when there was none.
            EXPECT_EQ (rig.scorer.lastShout.text, out.shouts.back().text);
        }
        else
            EXPECT_TRUE (rig.scorer.lastShout.text.isEmpty());
        ASSERT_EQ (rig.scorer.moments.size(), c.momentKinds.size());
        for (size_t i = 0; i < c.momentKinds.size(); ++i)
        {
            // The index i serves events, moments and shouts alike, which works only while each
            // event in a row with moments captures one.
            const int kind = c.momentKinds[i];
            const auto note = kind == 2 ? juce::String (c.events[i].pitch < 70.0f ? "A4" : "C5") : juce::String();
            // Every event of these cases captures a moment. A high note keeps the combo it found.
            const int combo = kind == 2 ? (i == 0 ? c.startCombo : c.events[0].combo) : c.events[i].combo;
            // A live moment carries no score yet, so score and grade are 0 and the pitch and
            // stability read -1. The song time 65.4 becomes 1:05, the trail has 140 points, and a
            // moment without a shout has an empty text.
            EXPECT_EQ (momentText (rig.scorer.moments[i]),
                       juce::String (kind) + "|0|0|" + juce::String (combo) + "|" + note + "|1:05|" + u ("Bống bống bang bang")
                           + "|Lan|" + (i < out.shouts.size() ? out.shouts[i].text : juce::String()) + "|140|-1|-1|0");
        }
    }

    // Labels and flashes in the default language.
    ScorerRig rig;
    // The language is switched back before the comparisons, so they pass only if poll stores
    // finished, translated text. With no singer given, {singer} is filled with "bạn". Combo 3 is
    // no milestone and gives the plain Perfect label.
    i18n::applyTranslation (false);
    rig.queue (window (3, 3));
    rig.queue (window (3, 5));
    rig.queue (highNote (70.0f));
    LiveScorer::PollOutput out;
    rig.scorer.poll (out, true, "t", {}, 0.0);
    i18n::applyTranslation (true);
    EXPECT_EQ (shoutsText (out.shouts), u ("perfect|Hoàn hảo|Đỉnh / combo|Combo x5|Combo 5! / high|Nốt cao|Cao quá bạn"));
    EXPECT_EQ (out.flash, u ("Đã lưu khoảnh khắc: nốt cao"));
}

TEST (LiveScorer, KeepsTheSixNewestMoments)
{
    // Seven milestones over two polls overflow the limit of six by one, so the moment for combo 5
    // is dropped from the front. The shouts count only the second poll's four, since they do not
    // pile up between polls.
    ScorerRig rig;
    LiveScorer::PollOutput out;
    for (int combo : { 5, 10, 15 })
        rig.queue (window (3, combo));
    rig.scorer.poll (out, true, "t", {}, 1.0);
    for (int combo : { 20, 25, 30, 35 })
        rig.queue (window (3, combo));
    rig.scorer.poll (out, true, "t", {}, 2.0);

    ASSERT_EQ (rig.scorer.moments.size(), 6u);
    EXPECT_EQ (rig.scorer.moments.front().combo, 10);
    EXPECT_EQ (rig.scorer.moments.back().combo, 35);
    EXPECT_EQ (out.shouts.size(), 4u);
}

TEST (LiveScorer, AnInactivePollDropsTheQueueWithoutAShout)
{
    // An inactive poll must still empty the queue, or old events would be shouted once scoring
    // resumes. In demo mode it must not schedule an event either, so nextDemoEventMs stays 0.
    for (bool demo : { false, true })
    {
        SCOPED_TRACE (demo ? "demo" : "plain");
        ScorerRig rig;
        rig.scorer.demoMode = demo;
        for (const auto& e : { window (3, 5), highNote (70.0f), window (0, 0) })
            rig.queue (e);
        LiveScorer::PollOutput out;
        rig.scorer.poll (out, false, "t", {}, 10.0);
        EXPECT_TRUE (rig.processor->sungNotes.events.empty());
        EXPECT_TRUE (out.shouts.empty());
        EXPECT_TRUE (out.flash.isEmpty());
        EXPECT_TRUE (rig.scorer.moments.empty());
        EXPECT_EQ (rig.scorer.combo, 0);
        EXPECT_TRUE (rig.scorer.lastShout.text.isEmpty());
        EXPECT_EQ (rig.scorer.nextDemoEventMs, 0.0);
    }
}

TEST (LiveScorer, ResetClearsTheSongAndRecomputesAtOnce)
{
    ScorerRig rig;
    auto& tracker = rig.processor->sungNotes;
    for (int i = 0; i < 3; ++i)
        tracker.notes.push_back (mireltest::sungPhrase ((float) i, 0.8f, 60.0f, -1));
    // The first read fills the cache at the current clock time. A note added afterwards stays
    // unseen at 249 ms and is counted at exactly 250 ms.
    EXPECT_EQ (rig.scorer.currentResult().phraseCount, 3);

    tracker.notes.push_back (mireltest::sungPhrase (4.0f, 0.8f, 60.0f, -1));
    rig.now += 249.0;
    EXPECT_EQ (rig.scorer.currentResult().phraseCount, 3) << "cached";
    rig.now += 1.0;
    EXPECT_EQ (rig.scorer.currentResult().phraseCount, 4) << "250 ms later";

    // The clock does not move from here on, so a count of 5 after the reset can come only from a
    // dropped cache and not from its expiry.
    tracker.notes.push_back (mireltest::sungPhrase (5.0f, 0.8f, 60.0f, -1));
    rig.queue (window (3, 5));
    LiveScorer::PollOutput out;
    rig.scorer.poll (out, true, "t", {}, 3.0);
    // These fields are given values other than their defaults, so that the checks below can tell
    // cleared from never set.
    rig.scorer.challengeText = "Beat 90";
    rig.scorer.stripTextWidth = 120;
    rig.scorer.nextDemoEventMs = 5000.0;
    rig.scorer.reset();
    EXPECT_EQ (rig.scorer.currentResult().phraseCount, 5) << "no wait after a reset";
    EXPECT_TRUE (rig.scorer.moments.empty());
    EXPECT_EQ (rig.scorer.combo, 0);
    EXPECT_TRUE (rig.scorer.lastShout.kind.isEmpty() && rig.scorer.lastShout.label.isEmpty() && rig.scorer.lastShout.text.isEmpty());
    EXPECT_TRUE (rig.scorer.challengeText.isEmpty());
    EXPECT_EQ (rig.scorer.stripTextWidth, 0);
    EXPECT_EQ (rig.scorer.nextDemoEventMs, 5000.0) << "the demo schedule survives";
    // The one entry is the combo line shouted by the poll above.
    EXPECT_EQ (rig.scorer.remarks.recent.size(), 1) << "so does the remark memory";
}

TEST (LiveScorer, PitchTrailFromTheHistory)
{
    ScorerRig rig;
    auto& history = rig.processor->pitchHistory;
    constexpr int size = LarimonAudioProcessor::PitchHistory::size;
    constexpr int start = 700; // the oldest frame; the ring wraps after 324 frames
    // Frame k (oldest first) sings 50 + k / 64; point 10 of 80 (frames 128..139) is voiced in 5 of
    // its 12 frames, point 20 (frames 256..267) in 6 of 12.
    for (int k = 0; k < size; ++k)
    {
        const bool silent = (k >= 128 && k < 135) || (k >= 256 && k < 262);
        // The write index points at the oldest frame, the next to be overwritten. Frame 0 lies at
        // index 700, and with 1024 slots frame 324 wraps to index 0. A value of 0 marks an
        // unvoiced frame, and the steady rise makes any mix-up in order visible.
        history.detected[(start + k) % size] = silent ? 0.0f : 50.0f + (float) k / 64.0f;
    }
    history.writeIndex = start;

    // A second, simple calculation of each point as the mean of its voiced frames. Point 10 of 80
    // has 5 voiced of 12, and 10 < 12 gives 0. Point 20 has 6, and 12 < 12 is false, so it is the
    // mean of frames 262 to 267, about 54.13. A point without voiced frames returns 0 before the
    // division.
    const auto expected = [] (int j, int n) {
        const int from = size * j / n, to = size * (j + 1) / n;
        double sum = 0.0;
        int voiced = 0;
        for (int k = from; k < to; ++k)
            if (! ((k >= 128 && k < 135) || (k >= 256 && k < 262)))
            {
                sum += 50.0 + k / 64.0;
                ++voiced;
            }
        return 2 * voiced < to - from ? 0.0 : sum / voiced;
    };

    const auto trail = rig.scorer.pitchTrail (80);
    ASSERT_EQ (trail.size(), 80u);
    EXPECT_EQ (trail[10], 0.0f) << "voiced in fewer than half its frames";
    EXPECT_NEAR (trail[20], expected (20, 80), 1e-4) << "voiced in exactly half";
    for (int j = 0; j < 80; ++j)
    {
        EXPECT_NEAR (trail[(size_t) j], expected (j, 80), 1e-4) << j;
        // Neighbours are compared only when both are voiced, since a silent point's 0 says nothing
        // about order.
        if (j > 0 && trail[(size_t) j] > 0.0f && trail[(size_t) j - 1] > 0.0f)
        {
            EXPECT_GT (trail[(size_t) j], trail[(size_t) j - 1]) << "oldest first across the wrap";
        }
    }

    // The offset is in cents, so 30 lowers each voiced point by 0.3 semitone. Silent points must
    // stay exactly 0, because -0.3 would no longer read as silence.
    rig.setParameter ("TUNING_OFFSET", 30.0f);
    const auto tuned = rig.scorer.pitchTrail (80);
    for (int j = 0; j < 80; ++j)
        EXPECT_NEAR (tuned[(size_t) j], trail[(size_t) j] == 0.0f ? 0.0f : trail[(size_t) j] - 0.3f, 1e-4) << j;
    // The counts below are compared with the untuned expectation, so the offset has to be gone
    // first.
    rig.setParameter ("TUNING_OFFSET", 0.0f);

    // The request is held between 1 and the 1024 frames of the history, so 5000 gives 1024 points,
    // and 0 or -3 gives one point averaged over the whole ring.
    struct Count { int asked; size_t got; };
    for (const auto& c : { Count { 1024, 1024 }, Count { 5000, 1024 }, Count { 0, 1 }, Count { -3, 1 }, Count { 140, 140 } })
    {
        const auto t = rig.scorer.pitchTrail (c.asked);
        ASSERT_EQ (t.size(), c.got) << c.asked;
        EXPECT_NEAR (t.back(), expected ((int) c.got - 1, (int) c.got), 1e-4) << c.asked;
    }
}

TEST (LiveScorerJson, StateBeforeTheFirstWindowAndWithAKey)
{
    ScorerRig rig;
    const RemarkContext context { "Lan Anh", "Song" };
    // With no scored window the score is null and not 0, though the grade still reads C. Without a
    // key the name and the lanes are empty. Times are rounded: 12.345 to 12.3 and 241.6 to 242.
    const auto before = LiveScorer::stateJson (rig.scorer, *rig.processor, "Nang am", context, {}, 12.345, 241.6);
    juce::String zeros;
    for (int i = 0; i < 80; ++i)
        zeros << (i > 0 ? ", " : "") << "0.0";
    EXPECT_EQ (jsonText (before),
               juce::String ("{\"active\": true, \"song\": \"Nang am\", \"singer\": \"Lan Anh\", \"score\": null, \"grade\": \"C\", "
                  "\"gradeIndex\": 0, \"combo\": 0, \"phrases\": 0, \"key\": \"\", \"trail\": [") + zeros
                   + "], \"lanes\": [], \"last\": null, \"record\": null, \"t\": 12.3, \"dur\": 242}");
    // The time and the trail must stay floats even at 0.0, while the duration is an int.
    EXPECT_EQ (pythonTypes (before),
               "{active:bool,song:str,singer:str,score:NoneType,grade:str,gradeIndex:int,combo:int,phrases:int,key:str,"
               "trail:list[float],lanes:list[],last:NoneType,record:NoneType,t:float,dur:int}");

    // A scored song in A minor with a shout and a record.
    rig.detectKey (9, 1);
    auto& tracker = rig.processor->sungNotes;
    for (int i = 0; i < 12; ++i)
        tracker.notes.push_back (mireltest::sungPhrase ((float) i * 2.0f, 1.0f, 57.0f + (float) (i % 3) * 0.1f, -1));
    // The four counts add up to 6, the windowCount expected further down.
    tracker.markCounts = { 1, 2, 3, 0 };
    tracker.voicedSeconds = 12.0f;
    // With all frames equal, each trail point has the same mean wherever the ring starts, and
    // 57.123 shows the rounding to two decimals.
    for (int k = 0; k < LarimonAudioProcessor::PitchHistory::size; ++k)
        rig.processor->pitchHistory.detected[k] = 57.123f;
    rig.queue (window (3, 5));
    LiveScorer::PollOutput out;
    rig.scorer.poll (out, true, "t", context, 30.0);
    rig.scorer.reset(); // recomputes the score at the next call; the shout is kept below
    rig.scorer.lastShout = { "combo", "Combo x5", u ("Combo 5!") };
    rig.scorer.combo = 5;
    const auto record = makeJsonObject ({ { "best", 91 }, { "holder", "Minh" } });
    const auto state = LiveScorer::stateJson (rig.scorer, *rig.processor, u ("Nắng ấm xa dần"), context, record, 75.06, 200.4);

    // Scores the same tracker directly, so the JSON is held against the scoring function and not
    // against a fixed number that would change with its formula.
    const auto expectedScore = computeSongScore (tracker, false);
    ASSERT_EQ (expectedScore.windowCount, 6);
    EXPECT_EQ ((int) state["score"], (int) std::lround (expectedScore.total));
    EXPECT_EQ ((int) state["gradeIndex"], expectedScore.gradeIndex);
    EXPECT_EQ (state["key"].toString(), "A Minor");
    // A natural minor has the seven pitch classes of the white keys. From 36 to 96, both ends
    // included, that makes five octaves of seven lanes plus the top C, 36 in all.
    juce::StringArray lanes;
    for (const auto& v : *state["lanes"].getArray())
        lanes.add (v.toString());
    // A B C D E F G over 36..96.
    EXPECT_EQ (lanes.joinIntoString (" "),
               "36 38 40 41 43 45 47 48 50 52 53 55 57 59 60 62 64 65 67 69 71 72 74 76 77 79 81 83 84 86 88 89 91 93 95 96");
    const auto trail = state["trail"].getArray();
    ASSERT_EQ (trail->size(), 80);
    EXPECT_EQ (jsonText (trail->getReference (0)), "57.12");
    const auto text = jsonText (state);
    // Reads the title back through a parser, so the check holds whether its letters are written
    // directly or as escapes.
    EXPECT_EQ (mireltest::parsedJson (text)["song"].toString(), u ("Nắng ấm xa dần"));
    EXPECT_TRUE (text.contains (u ("\"last\": {\"kind\": \"combo\", \"label\": \"Combo x5\", \"text\": \"Combo 5!\"}, "
                                   "\"record\": {\"best\": 91, \"holder\": \"Minh\"}, \"t\": 75.1, \"dur\": 200}")))
        << text;
    EXPECT_EQ (pythonTypes (state),
               "{active:bool,song:str,singer:str,score:int,grade:str,gradeIndex:int,combo:int,phrases:int,key:str,"
               "trail:list[float],lanes:list[int],last:{kind:str,label:str,text:str},record:{best:int,holder:str},"
               "t:float,dur:int}");

    // What is not a finite number is written as a number all the same.
    const auto odd = LiveScorer::stateJson (rig.scorer, *rig.processor, "Song", context, "not an object",
                                            std::nan (""), HUGE_VAL);
    EXPECT_TRUE (jsonText (odd).endsWith ("\"record\": null, \"t\": 0.0, \"dur\": 0}")) << jsonText (odd);
}

TEST (LiveScorerJson, ResultObject)
{
    // Timing and melody are left unset and come out as -1, the sign for not measured. The other
    // values are rounded, such as 83.6 to 84 and 91.5 to 92.
    SongScore s;
    s.total = 83.6f;
    s.correctedTotal = 80.2f;
    s.gradeIndex = gradeIndexForScore (s.total);
    s.maxCombo = 17;
    s.pitch = 91.5f;
    s.stability = 77.4f;
    s.expression = 70.0f;
    s.coverage = 100.0f;
    const auto result = LiveScorer::resultJson (s, "Hay lam!", true, "Song", { "Minh", "Song" });
    EXPECT_EQ (jsonText (result),
               juce::String ("{\"total\": 84, \"grade\": \"A\", \"gradeIndex\": 2, \"remark\": \"Hay lam!\", \"combo\": 17, "
                  "\"autotune\": 0, \"newBest\": true, \"song\": \"Song\", \"singer\": \"Minh\", \"metrics\": {\"pitch\": 92, "
                  "\"stability\": 77, \"expression\": 70, \"coverage\": 100, \"timing\": -1, \"melody\": -1}}"));
    EXPECT_EQ (pythonTypes (result),
               "{total:int,grade:str,gradeIndex:int,remark:str,combo:int,autotune:int,newBest:bool,song:str,singer:str,"
               "metrics:{pitch:int,stability:int,expression:int,coverage:int,timing:int,melody:int}}");

    struct Gain { float corrected; int autotune; int momentGain; };
    // The gain comes from the unrounded totals: 88.2 - 83.6 is 4.6 and gives 5, where 88 - 84
    // would give 4. At 84.3 the gain of 0.7 counts as 1 in the moment but 0 in the result object,
    // and a corrected total below the plain one gives 0 in both.
    for (const auto& g : { Gain { 80.2f, 0, 0 }, Gain { 84.3f, 0, 1 }, Gain { 84.6f, 1, 1 }, Gain { 88.2f, 5, 5 } })
    {
        s.correctedTotal = g.corrected;
        s.timing = 64.4f;
        s.melody = 0.0f;
        const auto r = LiveScorer::resultJson (s, "", false, "", {});
        EXPECT_EQ ((int) r["autotune"], g.autotune) << g.corrected;
        EXPECT_EQ ((int) r["metrics"]["timing"], 64);
        EXPECT_EQ ((int) r["metrics"]["melody"], 0) << "measured, not -1";

        ScorerRig rig;
        // Unlike the JSON, the moment keeps fractions, so 83.6 stays 83.6. It takes its combo from
        // maxCombo and has neither a note name nor a time.
        EXPECT_EQ (momentText (rig.scorer.makeResultMoment (s, { "Minh", "Song" }, "Hay")),
                   "0|83.6|2|17|||Song|Minh|Hay|140|91.5|77.4|" + juce::String (g.momentGain))
            << g.corrected;
    }
}

TEST (LiveScorer, SongTimes)
{
    struct Case { double seconds; const char* text; };
    // Seconds are cut and not rounded, so 59.99 stays 0:59. Minutes run on past an hour, giving
    // 60:00, and negative or non-finite times read 0:00.
    for (const auto& c : { Case { 65.4, "1:05" }, Case { 0.0, "0:00" }, Case { 59.99, "0:59" }, Case { -3.0, "0:00" },
                           Case { 3600.0, "60:00" }, Case { std::nan (""), "0:00" }, Case { HUGE_VAL, "0:00" } })
        EXPECT_EQ (formatSongTime (c.seconds), c.text) << c.seconds;
    EXPECT_TRUE (juce::String (todayText()).matchesWildcard ("?" "?/?" "?/?" "???", false)) << todayText();
}

TEST (LiveScorer, MomentsSwapAndMove)
{
    ScoreMoment a, b;
    a.kind = 1;
    a.text = "a";
    a.trail = { 1.0f, 2.0f };
    b.kind = 2;
    b.noteName = "A4";
    // The trails have different lengths, so the checks show that the point lists change places
    // along with the plain fields.
    a.swap (b);
    EXPECT_EQ (a.kind, 2);
    EXPECT_EQ (a.noteName, "A4");
    EXPECT_TRUE (a.trail.empty());
    EXPECT_EQ (b.text, "a");
    EXPECT_EQ (b.trail.size(), 2u);
}

// Run as a child by DemoModeIsExactlyOneReadOnce, with the variable as the parent chose.
TEST (ScoreDemoMode, ChildReadsTheVariable)
{
    const auto expect = juce::SystemStats::getEnvironmentVariable ("MIREL_DEMO_EXPECT", {});
    // In an ordinary run the parent's variable is missing and the test skips, since its outcome
    // would depend on the caller's environment.
    if (expect.isEmpty())
        GTEST_SKIP() << "runs only as the child of DemoModeIsExactlyOneReadOnce";
    // Has to be the first query in the process, as the answer is kept from then on. The variable
    // is then set to the opposite, so a second read of it would show up as a changed answer.
    const bool first = isScoreDemoMode();
    ::setenv ("MIREL_SCORE_DEMO", first ? "0" : "1", 1);
    EXPECT_EQ (first, expect == "on");
    EXPECT_EQ (isScoreDemoMode(), first) << "a change after the first query has no effect";
}

TEST (ScoreDemoMode, DemoModeIsExactlyOneReadOnce)
{
    ::unsetenv ("MIREL_SCORE_DEMO");
    mireltest::ScopedTempFolder folder ("score-demo");
    struct Case { const char* value; bool on; };
    // Only the exact text "1" turns the mode on. An empty value and a missing variable are
    // separate cases, the latter given as nullptr.
    for (const auto& c : { Case { "1", true }, Case { "1 ", false }, Case { "01", false }, Case { "true", false },
                           Case { "", false }, Case { nullptr, false } })
    {
        SCOPED_TRACE (c.value == nullptr ? "unset" : juce::String ("\"") + c.value + "\"");
        juce::StringArray env { juce::String ("MIREL_DEMO_EXPECT=") + (c.on ? "on" : "off") };
        if (c.value != nullptr)
            env.add (juce::String ("MIREL_SCORE_DEMO=") + c.value);
        const auto log = folder.folder.getNonexistentChildFile ("child", ".txt");
        // Starts this same test program again with one test selected, because a process can settle
        // the answer only once and each value needs a fresh one.
        const int child = mireltest::spawn (juce::File::getSpecialLocation (juce::File::currentExecutableFile),
                                            { "--gtest_filter=ScoreDemoMode.ChildReadsTheVariable" }, env, log);
        ASSERT_GT (child, 0);
        int status = -1;
        ASSERT_TRUE (mireltest::waitFor (child, 60000, &status));
        EXPECT_EQ (status, 0) << log.loadFileAsString();
        // An exit status of 0 is not enough, because a skipped test or a filter that matches
        // nothing ends with 0 too. The log must show that one test really passed.
        EXPECT_TRUE (log.loadFileAsString().contains ("[  PASSED  ] 1 test")) << log.loadFileAsString();
    }
}

TEST (LiveScorerDemo, EventsArriveEvery2600To3800Ms)
{
    ScorerRig rig;
    rig.scorer.demoMode = true;
    rig.scorer.random.setSeed (11);
    LiveScorer::PollOutput out;
    std::vector<double> times;
    int highNotes = 0;
    for (int step = 0; step < 60000; ++step)
    {
        rig.now = 1000.0 + step * 10.0; // ten minutes in 10 ms polls
        // A changed schedule is the sign that this poll made a demo event. The flash can then be
        // counted in the same step because each poll clears it first.
        const double scheduled = rig.scorer.nextDemoEventMs;
        rig.scorer.poll (out, true, "t", { "Lan", "Song" }, 1.0);
        if (rig.scorer.nextDemoEventMs != scheduled)
        {
            times.push_back (rig.now);
            highNotes += out.flash == "Moment captured: high note" ? 1 : 0;
        }
    }
    // Ten minutes at no more than about 3.8 seconds apart leave room for at least 157 events, so
    // 150 is a floor with some slack.
    ASSERT_GT (times.size(), 150u);
    EXPECT_EQ (times.front(), 1000.0) << "the first event at the first poll";
    double shortest = 1.0e9, longest = 0.0;
    for (size_t i = 1; i < times.size(); ++i)
    {
        shortest = juce::jmin (shortest, times[i] - times[i - 1]);
        longest = juce::jmax (longest, times[i] - times[i - 1]);
    }
    // An event is noticed at the first poll on or after its due time, so a gap may exceed the
    // drawn wait by up to one 10 ms step but never fall short of it. The two inner bounds show
    // that the waits spread over the whole range.
    EXPECT_GE (shortest, 2600.0);
    EXPECT_LT (shortest, 2700.0);
    EXPECT_LT (longest, 3810.0);
    EXPECT_GT (longest, 3700.0);
    EXPECT_GT (highNotes, 0);

    // The demo score once a shout exists, and the demo trail.
    const auto& score = rig.scorer.currentResult();
    EXPECT_GE (score.windowCount, 1);
    // The demo total swings between 78 and 90 with the clock, one full turn taking about 31
    // seconds, so it must be computed at the current time.
    EXPECT_NEAR (score.total, 84.0 + 6.0 * std::sin (rig.now * 0.0002), 1e-3);
    EXPECT_EQ (score.gradeIndex, gradeIndexForScore (score.total));
    // The demo trail needs some gaps to look like singing, but fewer than 40 of its 140 points may
    // be silent.
    const auto trail = rig.scorer.pitchTrail (140);
    int silent = 0;
    for (float p : trail)
    {
        silent += p == 0.0f ? 1 : 0;
        if (p != 0.0f)
        {
            EXPECT_TRUE (p >= 63.85f && p <= 73.15f) << p;
        }
    }
    EXPECT_GT (silent, 0);
    EXPECT_LT (silent, 40);
}

TEST (LiveScorerDemo, DrawsFollowTheDistribution)
{
    ScorerRig rig;
    rig.scorer.random.setSeed (20261218);
    // Drawing an event must leave the scorer's combo alone: each Great or Perfect among the draws
    // expects 7 + 1 = 8.
    rig.scorer.combo = 7;
    constexpr int draws = 10000;
    int high = 0, windows = 0, perfect = 0, great = 0, okay = 0;
    for (int i = 0; i < draws; ++i)
    {
        const double now = 1000.0 * i;
        const auto e = rig.scorer.nextDemoEvent (now);
        const double wait = rig.scorer.nextDemoEventMs - now;
        ASSERT_TRUE (wait >= 2600.0 && wait < 3800.0) << wait;
        if (e.kind == 1)
        {
            ++high;
            ASSERT_TRUE (e.pitch >= 69.0f && e.pitch <= 73.0f && e.pitch == std::floor (e.pitch)) << e.pitch;
            ASSERT_EQ (e.combo, 0);
            continue;
        }
        ++windows;
        perfect += e.mark == 3 ? 1 : 0;
        great += e.mark == 2 ? 1 : 0;
        okay += e.mark == 1 ? 1 : 0;
        ASSERT_EQ (e.combo, e.mark >= 2 ? 8 : 0) << "the scorer's combo + 1 for Great and Perfect";
    }
    // High notes are a share of all draws, the marks a share of the windows only. The mark limits
    // add up: 0.45 Perfect, 0.35 Great and 0.12 for mark 1, which leaves 0.08 for misses. The
    // tolerance of 0.02 is more than three standard deviations at these counts.
    EXPECT_NEAR ((double) high / draws, 0.12, 0.02);
    EXPECT_NEAR ((double) perfect / windows, 0.45, 0.02);
    EXPECT_NEAR ((double) (perfect + great) / windows, 0.80, 0.02);
    EXPECT_NEAR ((double) (perfect + great + okay) / windows, 0.92, 0.02);
}
