// The song mix on a real processor: the music transposition and the effect markers' parameters.
#include "karaoke/SongMix.h"
#include "dsp/ParamIDs.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using State = KaraokeSongMix::State;

// The processor must be declared before the mix: the mix is built on its parameters, and members
// are destroyed in reverse. The mix's destructor still writes parameters, so the processor has to
// be alive then.
struct MixRig
{
    std::unique_ptr<LarimonAudioProcessor> processor = ProcessorHarness::make();
    KaraokeSongMix mix { processor->parameters };

    // Reads a parameter in its own units, not the 0 to 1 form the host uses. The id must exist, as
    // getParameter gives nullptr for an unknown one.
    float get (const char* id) const
    {
        auto* p = processor->parameters.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }
    // A change by hand, as the window's controls make it.
    void user (const char* id, float value)
    {
        // Goes past the mix, which therefore learns of the change only by finding a value other
        // than the one it set.
        auto* p = processor->parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
};

State reverb (bool on) { State s; s.bigReverb = on; return s; }

// What a host sees: gestures and notified values, in order.
struct HostLog : juce::AudioProcessorListener
{
    juce::StringArray events;
    juce::AudioProcessor& processor;
    // The processor keeps a plain pointer to this listener until the destructor removes it, so the
    // log must be destroyed before the processor.
    explicit HostLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostLog() override { processor.removeListener (this); }

    juce::String idOf (int index) const
    {
        auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]);
        return p != nullptr ? p->paramID : juce::String (index);
    }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        // The callback's value is in the 0 to 1 form. It is converted so that the log shows
        // readable numbers such as "3" for a transposition.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
        events.add ("value " + idOf (index) + " " + juce::String (p->convertFrom0to1 (value)));
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.add ("begin " + idOf (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.add ("end " + idOf (index)); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};
} // namespace

// Each entry is a small story on a fresh processor. The shared rule is that a marker changes some
// parameters while it runs, and at its end puts back those that still hold what it set.
TEST (KaraokeSongMix, MarkersAndKeysTable)
{
    struct Case
    {
        const char* name;
        std::function<void (MixRig&)> run;
    };
    const std::vector<Case> cases {
        { "10 + 4 gives 12", [] (MixRig& r) {
              // 10 + 4 is 14, over the top of the range. appliedTranspose holds the limited 12 and
              // not 14.
              State s; s.keyShift = 4;
              r.mix.songMixFor (s, 10);
              EXPECT_EQ (r.get (ParamIDs::MUSIC_TRANSPOSE), 12.0f);
              EXPECT_EQ (r.mix.appliedTranspose, 12);
          } },
        { "-12 - 3 gives -12", [] (MixRig& r) {
              State s; s.keyShift = -3;
              r.mix.songMixFor (s, -12);
              EXPECT_EQ (r.get (ParamIDs::MUSIC_TRANSPOSE), -12.0f);
          } },
        { "reverb at 80 stays 80", [] (MixRig& r) {
              // The marker raises a mix to a minimum and does not lower it: reverb at 80 is above
              // 65 and stays, while echo goes from 10 to 35. At the end the echo and the reverb
              // switch go back to 10 and off.
              r.user (ParamIDs::REVERB_MIX, 80.0f);
              r.user (ParamIDs::REVERB_ON, 0.0f);
              r.user (ParamIDs::ECHO_MIX, 10.0f);
              r.mix.songMixFor (reverb (true), 0);
              EXPECT_TRUE (r.mix.effectOn (2));
              EXPECT_EQ (r.get (ParamIDs::REVERB_MIX), 80.0f);
              EXPECT_EQ (r.get (ParamIDs::REVERB_ON), 1.0f);
              EXPECT_EQ (r.get (ParamIDs::ECHO_ON), 1.0f);
              EXPECT_EQ (r.get (ParamIDs::ECHO_MIX), 35.0f);
              r.mix.songMixFor (reverb (false), 0);
              EXPECT_EQ (r.get (ParamIDs::REVERB_MIX), 80.0f);
              EXPECT_EQ (r.get (ParamIDs::REVERB_ON), 0.0f);
              EXPECT_EQ (r.get (ParamIDs::ECHO_MIX), 10.0f);
          } },
        { "reverb at 20 returns to 20", [] (MixRig& r) {
              r.user (ParamIDs::REVERB_MIX, 20.0f);
              r.mix.songMixFor (reverb (true), 0);
              EXPECT_EQ (r.get (ParamIDs::REVERB_MIX), 65.0f);
              // A second tick with the same marker must not remember 65 as the value to return to,
              // or the 20 would be lost.
              r.mix.songMixFor (reverb (true), 0);
              EXPECT_EQ (r.get (ParamIDs::REVERB_MIX), 65.0f) << "an unchanged kind is left alone";
              r.mix.songMixFor (reverb (false), 0);
              EXPECT_EQ (r.get (ParamIDs::REVERB_MIX), 20.0f);
          } },
        { "reverb moved to 50 by hand stays", [] (MixRig& r) {
              r.user (ParamIDs::REVERB_MIX, 20.0f);
              r.user (ParamIDs::REVERB_ON, 0.0f);
              r.mix.songMixFor (reverb (true), 0);
              // The value is now 50 and not the 65 the marker set, so it counts as the user's and
              // is kept. This is decided for each parameter, so the switch is still put back.
              r.user (ParamIDs::REVERB_MIX, 50.0f);
              r.mix.songMixFor (reverb (false), 0);
              EXPECT_EQ (r.get (ParamIDs::REVERB_MIX), 50.0f);
              EXPECT_EQ (r.get (ParamIDs::REVERB_ON), 0.0f) << "the untouched switch goes back";
          } },
        { "vibrato ending takes the larger value", [] (MixRig& r) {
              r.user (ParamIDs::FLEX_TUNE, 90.0f);
              r.user (ParamIDs::HUMANIZE, 10.0f);
              State s; s.vibratoEnding = true;
              // Flex tune at 90 is already above what the marker asks for and stays, while
              // humanize rises from 10 to 70.
              r.mix.songMixFor (s, 0);
              EXPECT_EQ (r.get (ParamIDs::FLEX_TUNE), 90.0f);
              EXPECT_EQ (r.get (ParamIDs::HUMANIZE), 70.0f);
              // An empty state means no markers and no key shift, which ends the running effect.
              r.mix.songMixFor ({}, 0);
              EXPECT_EQ (r.get (ParamIDs::FLEX_TUNE), 90.0f);
              EXPECT_EQ (r.get (ParamIDs::HUMANIZE), 10.0f);
          } },
        { "overlapping kinds restore independently", [] (MixRig& r) {
              r.user (ParamIDs::VOICE_FX_MODE, 0.0f);
              r.user (ParamIDs::HARMONY_ON, 0.0f);
              State both; both.lofi = true; both.harmony = true;
              r.mix.songMixFor (both, 0);
              EXPECT_EQ (r.get (ParamIDs::VOICE_FX_MODE), 4.0f);
              EXPECT_EQ (r.get (ParamIDs::HARMONY_ON), 1.0f);
              State harmonyOnly; harmonyOnly.harmony = true;
              // Only the lofi marker has ended. Its voice mode goes back to 0 while harmony, still
              // running, keeps its switch on.
              r.mix.songMixFor (harmonyOnly, 0);
              EXPECT_EQ (r.get (ParamIDs::VOICE_FX_MODE), 0.0f);
              EXPECT_EQ (r.get (ParamIDs::HARMONY_ON), 1.0f);
              r.mix.songMixFor ({}, 0);
              EXPECT_EQ (r.get (ParamIDs::HARMONY_ON), 0.0f);
          } },
        { "restoreAll at a song change", [] (MixRig& r) {
              r.user (ParamIDs::HARMONY_ON, 0.0f);
              State s; s.harmony = true; s.keyShift = 2;
              r.mix.songMixFor (s, 1);
              // Puts back the effects and forgets that they were on, but leaves the transposition
              // at 1 + 2 = 3.
              r.mix.restoreAll();
              EXPECT_EQ (r.get (ParamIDs::HARMONY_ON), 0.0f);
              EXPECT_FALSE (r.mix.effectOn (3));
              EXPECT_EQ (r.mix.appliedTranspose, 3) << "the transposition stays";
              // Without this reset the next tick would want 3, find 3 as the last applied value
              // and leave the 7 from the line below in place.
              r.mix.appliedTranspose = KaraokeSongMix::noTranspose;
              r.user (ParamIDs::MUSIC_TRANSPOSE, 7.0f);
              r.mix.songMixFor (s, 1);
              EXPECT_EQ (r.get (ParamIDs::MUSIC_TRANSPOSE), 3.0f) << "the first tick of a song sets it";
              EXPECT_EQ (r.get (ParamIDs::HARMONY_ON), 1.0f) << "a marker running at the start switches on again";
          } },
        { "one parameter set twice goes back in order", [] (MixRig& r) {
              r.user (ParamIDs::ECHO_MIX, 5.0f);
              r.mix.setRemembered (2, ParamIDs::ECHO_MIX, 30.0f);
              r.mix.setRemembered (2, ParamIDs::ECHO_MIX, 60.0f);
              // The value from before the first set returns, not the 30 in between. Undoing the
              // newest first gives this: 60 back to 30, then 30 back to 5.
              r.mix.restoreEffect (2);
              EXPECT_EQ (r.get (ParamIDs::ECHO_MIX), 5.0f);
          } },
        { "unknown ids and kinds do nothing", [] (MixRig& r) {
              const auto before = r.get (ParamIDs::REVERB_MIX);
              r.mix.setParameter ("NO_SUCH_PARAMETER", 3.0f);
              r.mix.setRemembered (1, "NO_SUCH_PARAMETER", 3.0f);
              // 7 and -1 lie outside the known kinds, and kind 1 has nothing remembered. None of
              // these calls may crash or touch a parameter.
              r.mix.applyEffect (7);
              r.mix.restoreEffect (1);
              r.mix.restoreEffect (-1);
              EXPECT_EQ (r.get (ParamIDs::REVERB_MIX), before);
          } },
        { "values are snapped to the range", [] (MixRig& r) {
              // 250 is limited to the top of the range, 100, and 2.4 semitones go to the nearest
              // whole step, 2.
              r.mix.setParameter (ParamIDs::REVERB_MIX, 250.0f);
              EXPECT_EQ (r.get (ParamIDs::REVERB_MIX), 100.0f);
              r.mix.setParameter (ParamIDs::MUSIC_TRANSPOSE, 2.4f);
              EXPECT_EQ (r.get (ParamIDs::MUSIC_TRANSPOSE), 2.0f);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new processor and mix for each case, so no value or remembered effect carries over to
        // the next.
        MixRig rig;
        c.run (rig);
    }
}

TEST (KaraokeSongMix, EachChangeReachesTheHostAsAGesture)
{
    MixRig rig;
    rig.user (ParamIDs::HARMONY_ON, 0.0f);
    rig.user (ParamIDs::MUSIC_TRANSPOSE, 0.0f);
    // Created after the two changes by hand, so those are not in the log.
    HostLog log (*rig.processor);
    State s;
    s.harmony = true;
    s.keyShift = 2;
    // The transposition, 1 + 2 = 3, comes before the effect. Each value stands between its own
    // begin and end, which a host needs to record it as one change.
    rig.mix.songMixFor (s, 1);
    EXPECT_EQ (log.events.joinIntoString (" | "),
               "begin MUSIC_TRANSPOSE | value MUSIC_TRANSPOSE 3 | end MUSIC_TRANSPOSE | "
               "begin HARMONY_ON | value HARMONY_ON 1 | end HARMONY_ON");

    log.events.clear();
    {
        // A second mix on the same parameters, in a block of its own so that its destructor runs
        // at the closing brace.
        KaraokeSongMix leaving (rig.processor->parameters);
        leaving.songMixFor ({}, 3);
        State lofi;
        lofi.lofi = true;
        leaving.songMixFor (lofi, 3);
        // Cleared after the last tick, so the log then holds just what the destructor does.
        // Harmony is missing from it because the other mix switched that on, and this one
        // remembers only its own changes.
        log.events.clear();
    }
    EXPECT_EQ (log.events.joinIntoString (" | "), "begin VOICE_FX_MODE | value VOICE_FX_MODE 0 | end VOICE_FX_MODE")
        << "the destructor restores";
}

// A hand-moved transposition is kept until the wanted value changes.
TEST (KaraokeSongMix, AHandMovedTranspositionIsKeptUntilTheWantedValueChanges)
{
    MixRig rig;
    State s;
    rig.mix.songMixFor (s, 3);
    EXPECT_EQ (rig.get (ParamIDs::MUSIC_TRANSPOSE), 3.0f);
    rig.user (ParamIDs::MUSIC_TRANSPOSE, -5.0f);
    // The wanted value is compared with the last one applied, both 3, and not with the parameter.
    // The -5 therefore survives any number of ticks.
    for (int tick = 0; tick < 5; ++tick)
        rig.mix.songMixFor (s, 3);
    EXPECT_EQ (rig.get (ParamIDs::MUSIC_TRANSPOSE), -5.0f);
    s.keyShift = 1; // the next key-change marker passes
    rig.mix.songMixFor (s, 3);
    // 3 + 1 gives 4. The new value replaces the -5 and is not added to it.
    EXPECT_EQ (rig.get (ParamIDs::MUSIC_TRANSPOSE), 4.0f);
    rig.user (ParamIDs::MUSIC_TRANSPOSE, 0.0f);
    rig.mix.songMixFor (s, 2); // the song's key changes: 2 + 1
    // The wanted value went from 4 to 3, which is a change, so the 0 set by hand is replaced.
    EXPECT_EQ (rig.get (ParamIDs::MUSIC_TRANSPOSE), 3.0f);
}
