/*
 * Runs PatchApplier on a real processor with a clock that the tests move by hand. A patch goes in
 * through apply, tick carries its ramps over 300 ms, and the tests read the parameters, the
 * history and the gesture counts. Undo and audition are checked against what the remaining entries
 * should give, first in tables and then in random runs against a simple model. The fixture shares
 * one processor between the cases of a test, so each case sets its start values and usually a new
 * applier.
 */
#include "assistant/PatchApplier.h"
#include "PluginProcessor.h"
#include "support/ProcessorParameters.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
using assistant::PatchApplier;
using Changes = std::vector<assistant::ToolResult::Change>;

// Counts the change gestures begun and ended on every parameter of a processor.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessor& p) : processor (p)
    {
        // Listens from construction to destruction, so the processor must outlive the counter.
        for (auto* param : processor.getParameters())
            param->addListener (this);
    }
    ~GestureCounter() override
    {
        for (auto* param : processor.getParameters())
            param->removeListener (this);
    }
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int index, bool starting) override { (starting ? begun : ended)[index]++; }

    // The parameters whose begun and ended counts differ, as "index:begun/ended".
    juce::String unpaired() const
    {
        juce::StringArray out;
        // Indices come from both maps, so a gesture that ended without beginning is reported as
        // well as one left open.
        std::set<int> indices;
        for (const auto& [i, n] : begun)
            indices.insert (i);
        for (const auto& [i, n] : ended)
            indices.insert (i);
        for (auto i : indices)
        {
            // Looks up with count and at because this method is const and operator[] would insert.
            const auto b = begun.count (i) ? begun.at (i) : 0, e = ended.count (i) ? ended.at (i) : 0;
            if (b != e)
                out.add (juce::String (i) + ":" + juce::String (b) + "/" + juce::String (e));
        }
        return out.joinIntoString (",");
    }
    int begunOn (const juce::String& id) const
    {
        for (auto* param : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param); ranged && ranged->getParameterID() == id)
                return begun.count (param->getParameterIndex()) ? begun.at (param->getParameterIndex()) : 0;
        // Tells a mistyped id from a parameter that had no gesture, which gives 0.
        return -1;
    }

    juce::AudioProcessor& processor;
    std::map<int, int> begun, ended;
};

// A window's look as plain texts, with every set call written down.
struct StandInHost : assistant::UiHost
{
    juce::String themeKey { "obsidian" }, size { "normal" }, code { "vi" };
    juce::StringArray calls;

    juce::String theme() override { return themeKey; }
    // The call is logged even when the value stays the same, so a needless set shows up in the
    // list.
    void setTheme (const juce::String& key) override { calls.add ("theme=" + key); themeKey = key; }
    juce::String textSize() override { return size; }
    void setTextSize (const juce::String& s) override { calls.add ("textSize=" + s); size = s; }
    juce::String language() override { return code; }
    void setLanguage (const juce::String& c) override { calls.add ("language=" + c); code = c; }
};

class PatchApplierTest : public ::testing::Test
{
protected:
    void SetUp() override { applier = makeApplier(); }

    std::unique_ptr<PatchApplier> makeApplier()
    {
        auto a = std::make_unique<PatchApplier> (processor.parameters, &host);
        // Reads the fixture's time on each call, so changing now moves the applier's clock as
        // well.
        a->clock = [this] { return now; };
        // No real timer may tick in the background; ramps then move only when a test calls tick or
        // finishAll.
        a->autoStartTimer = false;
        return a;
    }

    double value (const juce::String& id) const { return mireltest::realParam (processor, id); }
    void set (const juce::String& id, float v) { mireltest::setRealParam (processor, id, v); }
    void advance (double ms)
    {
        // Time moves before the tick, so the tick sees the new time and a ramp of 300 ms ends on
        // advance (300).
        now += ms;
        applier->tick (now);
    }

    // The order of these members matters. They are destroyed from the bottom up, so the applier
    // goes first and can still finish its ramps on a living processor, host and clock, with the
    // counter listening.
    LarimonAudioProcessor processor;
    GestureCounter gestures { processor };
    StandInHost host;
    double now = 1000.0;
    std::unique_ptr<PatchApplier> applier;
};
} // namespace

TEST_F (PatchApplierTest, ContinuousValuesRampLinearlyAndDiscreteOnesJumpAtTheEnd)
{
    set ("EQ5_GAIN", 0.0f);
    set ("REVERB_MODE", 0.0f);
    set ("MUSIC_TRANSPOSE", 0.0f);
    set ("TUNE_ON", 1.0f);
    ASSERT_NE (applier->apply ({ { "EQ5_GAIN", -6.0 }, { "REVERB_MODE", 2.0 }, { "MUSIC_TRANSPOSE", 3.0 }, { "TUNE_ON", 0.0 } }), 0);

    const double step = 0.1; // the gain's legal step
    // The gain moves by -6 over 300 ms, so it is -3 at 150 and -5.98 at 299. The modes, the
    // transpose and the switch hold their old value until 300 and then jump. The row at 330 checks
    // that nothing overshoots.
    const struct { double at, gain, mode, transpose, tune; } rows[] = {
        { 0, 0, 0, 0, 1 }, { 150, -3, 0, 0, 1 }, { 299, -5.98, 0, 0, 1 }, { 300, -6, 2, 3, 0 }, { 330, -6, 2, 3, 0 },
    };
    const auto start = now;
    for (const auto& row : rows)
    {
        now = start + row.at;
        applier->tick (now);
        SCOPED_TRACE (row.at);
        EXPECT_NEAR (value ("EQ5_GAIN"), row.gain, step);
        EXPECT_EQ (value ("REVERB_MODE"), row.mode);
        EXPECT_EQ (value ("MUSIC_TRANSPOSE"), row.transpose);
        EXPECT_EQ (value ("TUNE_ON"), row.tune);
    }
    EXPECT_EQ (applier->rampCount(), 0u);
    EXPECT_EQ (gestures.unpaired(), "");
    // One gesture spans the whole ramp, not one for each tick.
    EXPECT_EQ (gestures.begunOn ("EQ5_GAIN"), 1);
}

TEST_F (PatchApplierTest, EveryGestureEndsAndEveryParameterReachesItsTarget)
{
    // The four ways a ramp can stop: it runs out, a new patch takes over its parameter, finishAll
    // jumps to the target, or the applier is destroyed.
    enum Ending { completed, replaced, finished, destroyed };
    for (auto ending : { completed, replaced, finished, destroyed })
    {
        SCOPED_TRACE (ending);
        // The counter outlives each applier, so it is emptied to keep one case out of the next.
        gestures.begun.clear();
        gestures.ended.clear();
        set ("EQ5_GAIN", 0.0f);
        set ("REVERB_MIX", 20.0f);
        set ("REVERB_MODE", 0.0f);
        applier = makeApplier();
        ASSERT_NE (applier->apply ({ { "EQ5_GAIN", -6.0 }, { "REVERB_MIX", 40.0 }, { "REVERB_MODE", 3.0 } }), 0);
        advance (150);
        ASSERT_NEAR (value ("EQ5_GAIN"), -3.0, 0.1);
        double gainTarget = -6.0;

        switch (ending)
        {
            case completed: advance (150); break;
            case replaced:
                // The new ramp starts where the old one was, and the old ramp's gesture ends.
                ASSERT_NE (applier->apply ({ { "EQ5_GAIN", -10.0 } }), 0);
                EXPECT_EQ (gestures.begunOn ("EQ5_GAIN"), 2);
                advance (150);
                // Half way from -3 to -10 is -6.5. A ramp restarted from the original 0 would be
                // at -5 here.
                EXPECT_NEAR (value ("EQ5_GAIN"), -6.5, 0.1);
                advance (150);
                gainTarget = -10.0;
                break;
            case finished: applier->finishAll(); break;
            case destroyed: applier.reset(); break;
        }
        EXPECT_EQ (gestures.unpaired(), "");
        EXPECT_NEAR (value ("EQ5_GAIN"), gainTarget, 1e-4);
        // The replacing patch names only the gain, so the other two ramps must still reach their
        // own targets.
        EXPECT_NEAR (value ("REVERB_MIX"), 40.0, 1e-4);
        EXPECT_EQ (value ("REVERB_MODE"), 3.0);
        // The destroyed case has no applier left to ask.
        if (applier != nullptr)
        {
            EXPECT_EQ (applier->rampCount(), 0u);
        }
    }
}

TEST_F (PatchApplierTest, TheTimerRunsOnlyWhileARampOrAnAuditionDoes)
{
    // Overrides the fixture, which keeps the timer off. Time still comes from the hand-moved
    // clock.
    applier->autoStartTimer = true;
    set ("EQ5_GAIN", 0.0f);
    const auto id = applier->apply ({ { "EQ5_GAIN", -4.0 } });
    EXPECT_TRUE (applier->isTimerRunning());
    advance (300);
    EXPECT_FALSE (applier->isTimerRunning());
    applier->toggleAudition (id);
    // The ramp to the earlier sound is over after this, so what keeps the timer going is the
    // audition's time limit.
    advance (300);
    EXPECT_TRUE (applier->isTimerRunning()); // the audition still runs
    applier->toggleAudition (id);
    // Lets the ramp back to the patch finish; with no ramp and no audition the timer stops.
    advance (300);
    EXPECT_FALSE (applier->isTimerRunning());
}

TEST_F (PatchApplierTest, HistoryHoldsTwentyEntriesAndRecordsOnlyRealChanges)
{
    set ("EQ5_GAIN", 0.0f);
    std::vector<int> ids;
    for (int i = 0; i < 21; ++i)
    {
        // The targets alternate so that each call changes the value; a repeated target would give
        // 0 and no entry.
        ids.push_back (applier->apply ({ { "EQ5_GAIN", (i % 2 == 0) ? -1.0 : 1.0 } }));
        applier->finishAll();
    }
    EXPECT_EQ (ids.front(), 1);
    EXPECT_EQ (ids.back(), 21);
    EXPECT_EQ (applier->getHistory().size(), 20u);
    // Entry 1 was pushed out by the 21st. The oldest one left can be undone once, and an unknown
    // id is refused.
    EXPECT_FALSE (applier->undo (ids[0]));
    EXPECT_TRUE (applier->undo (ids[1]));
    EXPECT_FALSE (applier->undo (ids[1]));
    EXPECT_FALSE (applier->undo (999));

    const auto current = value ("EQ5_GAIN");
    const auto entries = applier->getHistory().size();
    // Each row changes nothing: the value already held, a difference too small to count, an
    // unknown id, a NaN and an empty list. apply answers 0 and adds no entry.
    const struct { Changes changes; } nothing[] = {
        { { { "EQ5_GAIN", current } } },
        { { { "EQ5_GAIN", current + 4e-7 } } },
        { { { "NO_SUCH_PARAMETER", 3.0 } } },
        { { { "EQ5_GAIN", std::numeric_limits<double>::quiet_NaN() } } },
        { {} },
    };
    for (const auto& row : nothing)
        EXPECT_EQ (applier->apply (row.changes), 0);
    EXPECT_EQ (applier->getHistory().size(), entries);

    // Out of range and between steps: the nearest legal value is the target and the recorded "after".
    set ("REVERB_MODE", 0.0f);
    const auto id = applier->apply ({ { "EQ5_GAIN", 99.0 }, { "REVERB_MODE", 2.4 } });
    // Jumps to the targets without moving the clock.
    applier->finishAll();
    EXPECT_EQ (applier->getHistory().back().id, id);
    EXPECT_NEAR (value ("EQ5_GAIN"), 18.0, 1e-5);
    // The history records the 18 that was reached, not the 99 that was asked for, and 2.4 becomes
    // mode 2.
    EXPECT_NEAR (applier->getHistory().back().changes[0].after, 18.0, 1e-5);
    EXPECT_EQ (value ("REVERB_MODE"), 2.0);
}

// Two entries share EQ5_GAIN (A: 0 -> -3, B: -3 -> -5); A alone sets EQ3_GAIN, B alone DEESS_AMOUNT.
TEST_F (PatchApplierTest, UndoingInAnyOrderLeavesWhatTheAppliedEntriesGive)
{
    struct Expect { double gain, eq3, deess; };
    // gainGestures: a parameter that a newer applied entry holds is not moved, not even in place.
    const struct { const char* steps; std::vector<Expect> after; int gainGestures; } rows[] = {
        { "a", { { -5, 0, 60 } }, 2 },
        { "ab", { { -5, 0, 60 }, { 0, 0, 40 } }, 3 },
        { "ba", { { -3, 2, 40 }, { 0, 0, 40 } }, 4 },
        { "bB", { { -3, 2, 40 }, { -5, 2, 60 } }, 4 },
        { "bBa", { { -3, 2, 40 }, { -5, 2, 60 }, { -5, 0, 60 } }, 4 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.steps);
        set ("EQ5_GAIN", 0.0f);
        set ("EQ3_GAIN", 0.0f);
        set ("DEESS_AMOUNT", 40.0f);
        applier = makeApplier();
        // Cleared after the start values are set, so the counts cover just the patches and steps
        // below.
        gestures.begun.clear();
        gestures.ended.clear();
        const auto a = applier->apply ({ { "EQ5_GAIN", -3.0 }, { "EQ3_GAIN", 2.0 } });
        advance (300);
        const auto b = applier->apply ({ { "EQ5_GAIN", -5.0 }, { "DEESS_AMOUNT", 60.0 } });
        advance (300);
        size_t i = 0;
        for (const char* s = row.steps; *s != 0; ++s, ++i)
        {
            switch (*s)
            {
                case 'a': EXPECT_TRUE (applier->undo (a)); break;
                case 'b': EXPECT_TRUE (applier->undo (b)); break;
                // Applying again makes a new entry with a higher id; it does not revive the undone
                // one.
                case 'B': EXPECT_GT (applier->apply ({ { "EQ5_GAIN", -5.0 }, { "DEESS_AMOUNT", 60.0 } }), b); break;
                default: FAIL();
            }
            // Lets each step settle, so the next one starts from a resting value.
            advance (300);
            ASSERT_LT (i, row.after.size());
            EXPECT_NEAR (value ("EQ5_GAIN"), row.after[i].gain, 1e-4) << "after step " << i;
            EXPECT_NEAR (value ("EQ3_GAIN"), row.after[i].eq3, 1e-4) << "after step " << i;
            EXPECT_NEAR (value ("DEESS_AMOUNT"), row.after[i].deess, 1e-4) << "after step " << i;
        }
        EXPECT_EQ (gestures.unpaired(), "");
        EXPECT_EQ (gestures.begunOn ("EQ5_GAIN"), row.gainGestures);
    }
}

// Entries that fall off the history stay as they were: an undone one stays undone, an applied one
// applied, also when the entries left would say otherwise.
TEST_F (PatchApplierTest, EntriesThatFallOffKeepTheirEffect)
{
    // The limit is 20 entries. In the first row 2 + 19 makes 21, so entry 1 drops out while
    // undone, and undoing 2 gives the start value 0 instead of -3. In the second row 4 + 19 makes
    // 23, so entries 1 to 3 drop out; 3 was still applied, so undoing 4 gives 3. In the third the
    // dropped entry keeps its -3.
    const struct { const char* name; const char* steps; double gain; } rows[] = {
        // p: EQ5_GAIN; 1..4 entries on it, f fills with 19 entries on REVERB_MIX, u undoes
        { "undone under a newer entry, then dropped", "1:-3 2:-5 u1 f u2", 0 },
        { "undone and dropped, then an applied one dropped", "1:1 2:2 u1 3:3 4:4 f u4", 3 },
        { "applied and dropped", "1:-3 2:-5 f u2", -3 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        set ("EQ5_GAIN", 0.0f);
        set ("REVERB_MIX", 20.0f);
        applier = makeApplier();
        std::map<int, int> ids; // the row's number to the entry id
        for (const auto& step : juce::StringArray::fromTokens (row.steps, " ", ""))
        {
            if (step == "f")
                for (int i = 0; i < 19; ++i)
                    ASSERT_NE (applier->apply ({ { "REVERB_MIX", 30.0 + i } }), 0);
            else if (step.startsWith ("u"))
                ASSERT_TRUE (applier->undo (ids.at (step.substring (1).getIntValue())));
            else
                ids[step.upToFirstOccurrenceOf (":", false, false).getIntValue()]
                    = applier->apply ({ { "EQ5_GAIN", step.fromFirstOccurrenceOf (":", false, false).getDoubleValue() } });
            advance (300);
        }
        EXPECT_NEAR (value ("EQ5_GAIN"), row.gain, 1e-4);
    }
}

// Random runs of apply, undo, audition and finishAll on six parameters against a plain model: a
// parameter holds the value of the newest entry that changed it and is not undone, or its start
// value; during an audition the card's parameters hold what they would without the card.
TEST_F (PatchApplierTest, RandomSequencesMatchAPlainModel)
{
    const juce::StringArray ids { "EQ5_GAIN", "EQ3_GAIN", "REVERB_MIX", "DEESS_AMOUNT", "REVERB_MODE", "MUSIC_TRANSPOSE" };
    // One row for each id above, in the same order. The values are ones the parameters can hold
    // exactly, so rounding to a legal step plays no part in the comparison.
    const std::vector<std::vector<double>> legal = {
        { -6, -3, 0, 3 }, { -2, 0, 2 }, { 10, 20, 30 }, { 0, 40, 80 }, { 0, 1, 2, 3 }, { -2, 0, 2 },
    };
    struct Entry { int id; std::map<juce::String, double> after; bool undone = false; };

    // A fixed seed makes the runs repeatable, so a failure can be followed from the log.
    juce::Random random (20261218);
    int compared = 0;
    for (int sequence = 0; sequence < 1000; ++sequence)
    {
        std::map<juce::String, double> start;
        for (int p = 0; p < ids.size(); ++p)
        {
            set (ids[p], (float) legal[(size_t) p][(size_t) random.nextInt ((int) legal[(size_t) p].size())]);
            // Read back from the parameter instead of taken from the table, so the model starts
            // from what is really held.
            start[ids[p]] = value (ids[p]);
        }
        applier = makeApplier();
        std::vector<Entry> model;
        // The entry ids of the card being auditioned; empty when there is none.
        std::vector<int> audition;
        juce::String log;

        // The model keeps every entry, but only the newest undoDepth can be undone or auditioned.
        // With a depth of 20 and 25 entries, index 5 is the oldest still inside.
        const auto inWindow = [&] (size_t index) { return index + PatchApplier::undoDepth >= model.size(); };
        // Searches from the newest entry back and skips undone entries and those in skip. With no
        // match the start value stands.
        const auto modelValue = [&] (const juce::String& id, const std::vector<int>& skip) {
            for (auto e = model.rbegin(); e != model.rend(); ++e)
                if (! e->undone && std::find (skip.begin(), skip.end(), e->id) == skip.end() && e->after.count (id))
                    return e->after.at (id);
            return start.at (id);
        };
        // Only parameters that the auditioned card changes are heard without it; the others keep
        // their normal value.
        const auto expected = [&] (const juce::String& id) {
            for (const auto& e : model)
                if (std::find (audition.begin(), audition.end(), e.id) != audition.end() && e.after.count (id))
                    return modelValue (id, audition);
            return modelValue (id, {});
        };

        // At most 63 steps of 300 ms make 18.9 seconds, well inside the sixty that end an
        // audition, so the model needs no time limit.
        const int steps = 4 + random.nextInt (60);
        for (int step = 0; step < steps; ++step)
        {
            const int op = random.nextInt (10);
            if (op < 4)
            {
                // An apply ends a running audition even when it turns out to change nothing and
                // returns 0.
                audition.clear();
                Changes changes;
                Entry entry { 0, {} };
                for (int n = 1 + random.nextInt (3); --n >= 0;)
                {
                    const auto p = random.nextInt (ids.size());
                    const auto v = legal[(size_t) p][(size_t) random.nextInt ((int) legal[(size_t) p].size())];
                    changes.push_back ({ ids[p], v });
                    // A patch may name a parameter twice and the last value wins. With a current
                    // value of 0, the pair -3 then 0 leaves no change, so the earlier one has to
                    // be erased.
                    entry.after.erase (ids[p]);
                    if (v != modelValue (ids[p], {}))
                        entry.after[ids[p]] = v;
                }
                const auto id = applier->apply (changes);
                log << " apply" << (int) changes.size() << "=" << id;
                ASSERT_EQ (id != 0, ! entry.after.empty()) << log;
                if (id != 0)
                {
                    entry.id = id;
                    model.push_back (entry);
                }
            }
            else if (op < 7 && ! model.empty())
            {
                const auto index = (size_t) random.nextInt ((int) model.size());
                const bool can = inWindow (index) && ! model[index].undone;
                log << " undo" << model[index].id;
                ASSERT_EQ (applier->undo (model[index].id), can) << log;
                // A refused undo leaves a running audition alone, so the model clears it only when
                // the undo takes effect.
                if (can)
                {
                    audition.clear();
                    model[index].undone = true;
                }
            }
            else if (op < 9 && ! model.empty())
            {
                // One card of one or two entries, often the newest.
                const auto last = (int) model.size() - 1;
                const auto first = juce::jmax (0, last - random.nextInt (3));
                const auto count = 1 + random.nextInt (2);
                std::vector<int> group;
                for (int i = first; i < juce::jmin ((int) model.size(), first + count); ++i)
                    group.push_back (model[(size_t) i].id);
                // The card must reach the end of the history, and all its entries must be applied
                // and still inside the window. With five entries, a group at indices 2 and 3 ends
                // at 4, not 5, and is refused.
                bool newest = first + (int) group.size() == (int) model.size();
                for (int i = first; i < first + (int) group.size(); ++i)
                    newest = newest && ! model[(size_t) i].undone && inWindow ((size_t) i);
                log << " audition" << group.front() << "+" << (int) group.size();
                ASSERT_EQ (applier->isLatestPatch (group), newest) << log;
                applier->toggleAudition (group);
                // The same card again ends the audition, and a different valid card takes over
                // directly. A refused card changes nothing.
                if (newest)
                    audition = (audition == group) ? std::vector<int>() : group;
            }
            else
            {
                log << " finish";
                // Also ends an audition, returning to the applied sound. This branch runs as well
                // when an undo or audition is drawn before there is any entry.
                applier->finishAll();
                audition.clear();
            }

            // Half way through a ramp, or to its end.
            advance (random.nextBool() ? 150.0 : 300.0);
            ASSERT_EQ (applier->isAuditioning(), ! audition.empty()) << log;
            // Values are compared only at rest. Steps of 150 ms leave ramps half way on purpose,
            // so later operations interrupt them.
            if (applier->rampCount() == 0)
            {
                ++compared;
                for (const auto& id : ids)
                    ASSERT_NEAR (value (id), expected (id), 1e-4) << id << " in sequence " << sequence << ":" << log;
            }
        }
        // Destroying the applier must settle open ramps and end the audition. Doing it here also
        // keeps the old applier from moving parameters after the next sequence has set its start
        // values.
        applier.reset();
        audition.clear();
        for (const auto& id : ids)
            ASSERT_NEAR (value (id), expected (id), 1e-4) << id << " after destruction in sequence " << sequence << ":" << log;
    }
    // Guards against a run in which ramps hardly ever rest and the comparison above is skipped.
    EXPECT_GT (compared, 5000);
    EXPECT_EQ (gestures.unpaired(), "");
}

TEST_F (PatchApplierTest, AuditionPlaysTheSoundBeforeTheNewestPatchAndReturns)
{
    enum Ending { secondPress, sixtySeconds, anotherApply };
    for (auto ending : { secondPress, sixtySeconds, anotherApply })
    {
        SCOPED_TRACE (ending);
        set ("EQ5_GAIN", 0.0f);
        set ("REVERB_MIX", 20.0f);
        set ("DEESS_AMOUNT", 40.0f);
        applier = makeApplier();
        const auto id = applier->apply ({ { "EQ5_GAIN", -3.0 }, { "REVERB_MIX", 50.0 } });
        advance (300);

        applier->toggleAudition (id);
        EXPECT_TRUE (applier->isAuditioning());
        advance (150);
        // Half way from -3 back to 0: an audition glides in the same 300 ms as a patch.
        EXPECT_NEAR (value ("EQ5_GAIN"), -1.5, 0.1); // gliding back
        advance (150);
        EXPECT_NEAR (value ("EQ5_GAIN"), 0.0, 1e-4);
        EXPECT_NEAR (value ("REVERB_MIX"), 20.0, 1e-4);

        switch (ending)
        {
            case secondPress: applier->toggleAudition (id); break;
            case sixtySeconds:
                // 300 ms have already passed, so this reaches 59.3 seconds and the audition still
                // runs. The next 700 ms complete the sixty.
                advance (59000);
                EXPECT_TRUE (applier->isAuditioning());
                advance (700);
                break;
            // The new patch touches neither auditioned parameter, yet both must return to the
            // patched sound.
            case anotherApply: EXPECT_NE (applier->apply ({ { "DEESS_AMOUNT", 70.0 } }), 0); break;
        }
        EXPECT_FALSE (applier->isAuditioning());
        // The audition is over at once, but the values need another ramp to come back.
        advance (300);
        EXPECT_NEAR (value ("EQ5_GAIN"), -3.0, 1e-4);
        EXPECT_NEAR (value ("REVERB_MIX"), 50.0, 1e-4);
        EXPECT_NEAR (value ("DEESS_AMOUNT"), ending == anotherApply ? 70.0 : 40.0, 1e-4);
        EXPECT_EQ (gestures.unpaired(), "");
    }
}

TEST_F (PatchApplierTest, AGroupedCardAuditionsAgainstTheSoundBeforeItsPreset)
{
    set ("EQ5_GAIN", 0.0f);
    set ("EQ3_GAIN", 0.0f);
    set ("REVERB_MIX", 20.0f);
    const juce::StringArray presetIds { "EQ5_GAIN", "EQ3_GAIN", "REVERB_MIX", "NO_SUCH_PARAMETER" };
    // The action sets the parameters itself. applyWithAction compares the listed ids before and
    // after it and records those that moved; the unknown id is ignored.
    const auto preset = applier->applyWithAction (presetIds, [this] {
        set ("EQ5_GAIN", -6.0f);
        set ("EQ3_GAIN", 4.0f);
    });
    ASSERT_NE (preset, 0);
    ASSERT_EQ (applier->getHistory().back().changes.size(), 2u); // REVERB_MIX did not move
    const auto adjust = applier->apply ({ { "EQ5_GAIN", -4.0 }, { "REVERB_MIX", 50.0 } });
    ASSERT_NE (adjust, 0);
    advance (300);

    // The order of ids in a card does not matter. It must include the newest patch, and an empty
    // list is not a card.
    const struct { std::vector<int> ids; bool latest; } cards[] = {
        { { preset, adjust }, true }, { { adjust, preset }, true }, { { adjust }, true },
        { { preset }, false },        { { preset, 999 }, false },   { {}, false },
    };
    for (const auto& card : cards)
        EXPECT_EQ (applier->isLatestPatch (card.ids), card.latest) << card.ids.size();

    applier->toggleAudition ({ preset, adjust });
    advance (300);
    // 0 is the sound before the preset. Auditioning the adjustment alone would return to the
    // preset's -6.
    EXPECT_NEAR (value ("EQ5_GAIN"), 0.0, 1e-4);
    EXPECT_NEAR (value ("EQ3_GAIN"), 0.0, 1e-4);
    EXPECT_NEAR (value ("REVERB_MIX"), 20.0, 1e-4);
    applier->toggleAudition ({ preset, adjust });
    advance (300);
    // The second press brings back both layers: -4 from the adjustment and 4 from the preset,
    // which the adjustment did not touch.
    EXPECT_NEAR (value ("EQ5_GAIN"), -4.0, 1e-4);
    EXPECT_NEAR (value ("EQ3_GAIN"), 4.0, 1e-4);
    EXPECT_NEAR (value ("REVERB_MIX"), 50.0, 1e-4);
    EXPECT_FALSE (applier->isAuditioning());
}

TEST_F (PatchApplierTest, OnlyTheNewestPatchNotUndoneCanBeAuditioned)
{
    set ("EQ5_GAIN", 0.0f);
    set ("DEESS_AMOUNT", 40.0f);
    const auto older = applier->apply ({ { "EQ5_GAIN", -3.0 } });
    const auto newer = applier->apply ({ { "DEESS_AMOUNT", 60.0 } });
    // A look entry after them has no parameter changes and is passed over.
    assistant::ToolResult look;
    look.kind = assistant::ToolResult::setUi;
    look.ok = true;
    look.textSize = "large";
    ASSERT_NE (applier->applyLook (look), 0);
    advance (300);

    // The request is ignored: no audition starts and no ramp is created.
    applier->toggleAudition (older);
    EXPECT_FALSE (applier->isAuditioning());
    EXPECT_EQ (applier->rampCount(), 0u);
    EXPECT_TRUE (applier->isLatestPatch (newer));

    ASSERT_TRUE (applier->undo (newer));
    advance (300);
    EXPECT_FALSE (applier->isLatestPatch (newer));
    EXPECT_FALSE (applier->isLatestPatch (older)); // an undone newer entry stands in front of it
    // An undone entry cannot be auditioned either, so the values below stay where the undo left
    // them.
    applier->toggleAudition (newer);
    EXPECT_FALSE (applier->isAuditioning());
    EXPECT_NEAR (value ("EQ5_GAIN"), -3.0, 1e-4);
    EXPECT_NEAR (value ("DEESS_AMOUNT"), 40.0, 1e-4);
}

TEST_F (PatchApplierTest, ALookChangeSetsAndUndoesOnlyWhatDiffers)
{
    assistant::ToolResult result;
    result.kind = assistant::ToolResult::setUi;
    result.ok = true;
    result.theme = "obsidian"; // already current
    result.textSize = "large";
    const auto id = applier->applyLook (result);
    ASSERT_NE (id, 0);
    EXPECT_EQ (host.calls.joinIntoString (","), "textSize=large");
    const auto& entry = applier->getHistory().back();
    // An empty "after" text means that the entry did not change this part, so undoing it leaves
    // the part alone.
    EXPECT_EQ (entry.themeAfter, "");
    EXPECT_EQ (entry.textSizeBefore, "normal");
    EXPECT_EQ (entry.textSizeAfter, "large");
    EXPECT_EQ (entry.languageAfter, "");
    EXPECT_TRUE (entry.changes.empty());

    host.calls.clear();
    EXPECT_TRUE (applier->undo (id));
    // Undo sets just the text size back; the theme was never part of the entry.
    EXPECT_EQ (host.calls.joinIntoString (","), "textSize=normal");
    EXPECT_FALSE (applier->undo (id));

    auto notOk = result;
    notOk.ok = false;
    auto otherKind = result;
    otherKind.kind = assistant::ToolResult::openPage;
    auto same = result;
    same.textSize = "normal";
    host.calls.clear();
    // The undo has put the size back to normal, so "large" would be a real change for the first
    // two. They are refused by the ok flag and by the kind, and the third because it matches the
    // current look.
    for (const auto& r : { notOk, otherKind, same })
    {
        EXPECT_EQ (applier->applyLook (r), 0);
    }
    EXPECT_EQ (host.calls.size(), 0);

    // Without a host there is no look to change, so the same result that worked above gives 0.
    PatchApplier hostless (processor.parameters, nullptr);
    EXPECT_EQ (hostless.applyLook (result), 0);
}
