// Key, scale and tuning control: the AI key step, the tuning follow, the song-key seed and the
// small setters, driven through the analysis tick.
#include "AnalysisTick.h"
#include "MidiBacking.h"
#include "ProcessorHarness.h"
#include "SungVoice.h"
#include "TestEnv.h"

#include <gtest/gtest.h>
#include <cmath>

using mireltest::analysisTick;
using mireltest::realParam;
using mireltest::setRealParam;

namespace
{
// Shared by the rendered backing, the voice, the harness and the music input, so one frame
// position means the same moment in all of them.
constexpr double rate = 48000.0;

// Puts one sung note and its length in the pitch queue, standing in for the pitch detection. The
// queue needs a free slot before the call.
void pushPitchNote (LarimonAudioProcessor& p, float note, float seconds)
{
    auto& fifo = p.pitchFifos.pitchNoteFifo;
    // The scope publishes the entry when it is destroyed at the end of the function, after the
    // slot has been filled, so it must stay alive past the assignment.
    const auto scope = fifo.write (1);
    p.pitchFifos.pitchNotes[scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2] = { note, seconds };
}

// Packs the twelve note switches into one integer, bit 0 for C up to bit 11 for B. C, D, E and G
// switched on give 0b000010010101.
int noteSwitches (const LarimonAudioProcessor& p)
{
    int mask = 0;
    for (int i = 0; i < 12; ++i)
        if (realParam (p, noteParamId (i)) > 0.5f)
            mask |= 1 << i;
    return mask;
}

// The detector's tuning held where a test puts it: without music it stays known for a minute.
void setDetectedTuning (LarimonAudioProcessor& p, float cents)
{
    p.keyAnalysis.keyDetector.tuningKnown = true;
    p.keyAnalysis.keyDetector.tuningCents = cents;
}
} // namespace

// Feeds music and voice in quarter-second steps with one analysis tick after each, and follows the
// key status from 1 (listening) to 2 (found). The later checks build on the key found earlier, so
// the order of the sections matters.
TEST (PluginProcessorKeyScale, AiKeyFindsTheSongKeyFromMusicAndVoice)
{
    const auto missing = mireltest::fluidSynthMissing();
    if (missing.isNotEmpty())
        GTEST_SKIP() << missing;

    mireltest::Backing backing; // A minor: i iv v i
    backing.bpm = 128.0;
    backing.bars = 32;
    backing.program = 4;
    // The v chord is E G B, without a G sharp, so the chords use exactly the seven notes that C
    // major has too. Finding A minor therefore takes more than the set of notes heard.
    backing.chords = { { 57, 60, 64 }, { 62, 65, 69 }, { 64, 67, 71 }, { 57, 60, 64 } };
    const auto wav = mireltest::testHome().getChildFile ("backing-am.wav");
    juce::String error;
    ASSERT_TRUE (mireltest::renderBacking (backing, wav, rate, error)) << error;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wav));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> music (2, (int) reader->lengthInSamples);
    reader->read (&music, 0, music.getNumSamples(), 0, true, true);

    // A melody in A minor, half a second a note.
    const double melody[] = { 57, 60, 64, 62, 60, 59, 57, 64 };
    // The note index moves on every half second and wraps after eight notes, so the melody repeats
    // every 4 s. Note 57 gives 440 * 2^(-12/12) = 220 Hz. The voice is as long as the music
    // because both are read at the same position.
    const auto voice = mireltest::renderVoice (
        [&] (double t) { return 440.0 * std::pow (2.0, (melody[(int) (t * 2.0) % 8] - 69.0) / 12.0); },
        music.getNumSamples(), rate);

    ProcessorHarness h (rate, 480);
    auto& p = *h.processor;
    p.setInputChannelMode (1);
    // Needed for the last section: a music transpose that is not in effect leaves the key where it
    // is.
    p.blockStatus.transposeApplies.store (true);
    // Scale 3 and an offset of 17 differ from what the first tick must write (2 and 0), so the
    // checks after it can't pass on untouched values.
    setRealParam (p, ParamIDs::SCALE, 3.0f);
    setRealParam (p, ParamIDs::TUNING_OFFSET, 17.0f);
    setRealParam (p, ParamIDs::AI_KEY, 1.0f);

    // 12000 frames, which is exactly 25 blocks of 480. A size that 480 doesn't divide would make
    // the last voice block run past the tick's share.
    constexpr int perTick = (int) (rate / 4);
    int pos = 0;
    // Music and voice for the same quarter second go in before the tick, so the analysis has both.
    // Nothing here checks for the end of the audio: the test makes at most 63 ticks, so the
    // backing must last at least 15.75 s.
    auto runTick = [&] {
        p.writeMusicInput (music.getReadPointer (0, pos), music.getReadPointer (1, pos), perTick, rate);
        for (int done = 0; done < perTick; done += 480)
        {
            juce::AudioBuffer<float> block (2, 480);
            block.copyFrom (0, 0, voice.data() + pos + done, 480);
            block.copyFrom (1, 0, voice.data() + pos + done, 480);
            h.process (block);
        }
        pos += perTick;
        analysisTick (p);
    };

    runTick();
    EXPECT_EQ (p.keyAnalysis.keyStatus.load(), 1);
    EXPECT_EQ ((int) realParam (p, ParamIDs::SCALE), 2); // Chromatic while listening
    EXPECT_EQ (realParam (p, ParamIDs::TUNING_OFFSET), 0.0f); // no tuning known yet

    // Seconds of audio heard when the key appears. The tick above already used 0.25 s, so pass t
    // ends at (t + 1) * 0.25: the first pass at 0.5 s, the last at 15 s.
    double foundAt = -1.0;
    for (int t = 1; t < 60 && foundAt < 0.0; ++t)
    {
        runTick();
        if (p.keyAnalysis.keyStatus.load() == 2)
            foundAt = (t + 1) * 0.25;
    }
    ASSERT_GT (foundAt, 0.0) << "no key in 15 s";
    EXPECT_LE (foundAt, 6.0);
    // Keys count semitones from C, so A is 9 (57 % 12), and scale 1 is minor.
    EXPECT_EQ ((int) realParam (p, ParamIDs::KEY), 9);
    EXPECT_EQ ((int) realParam (p, ParamIDs::SCALE), 1);
    EXPECT_EQ (p.keyAnalysis.detectedKey.load(), 9);
    EXPECT_GE (p.keyAnalysis.keyProgress.load(), 1.0f);
    EXPECT_GT (p.keyAnalysis.keyConfidence.load(), 0.0f);

    // The same key again tells the host nothing.
    mireltest::HostNotifications host;
    // Attached for this one tick only, so the count leaves out the changes made while the key was
    // being found. It must come off again because host is destroyed before the processor.
    p.addListener (&host);
    runTick();
    p.removeListener (&host);
    EXPECT_EQ (host.changes, 0);
    EXPECT_EQ (p.keyAnalysis.keyStatus.load(), 2);

    // The music moved up two semitones: the key follows, and the detection keeps it there.
    setRealParam (p, ParamIDs::MUSIC_TRANSPOSE, 2.0f);
    // The second tick shows that the detection doesn't write the untransposed 9 back over 9 + 2 =
    // 11.
    runTick();
    runTick();
    EXPECT_EQ ((int) realParam (p, ParamIDs::KEY), 11);
    EXPECT_EQ ((int) realParam (p, ParamIDs::SCALE), 1);
    EXPECT_EQ (p.keyAnalysis.detectedKey.load(), 11);
}

// Each case starts with a fresh processor, but its steps share it: what a tick does depends on the
// offset the earlier ticks wrote.
TEST (PluginProcessorKeyScale, TuningOffsetFollowsTheDetectedTuning)
{
    // Each step: the detected tuning (NaN: none), an offset set by hand before the tick (NaN:
    // none), AI_KEY, and the offset after the tick.
    constexpr float none = std::numeric_limits<float>::quiet_NaN();
    struct Step
    {
        float detected, byHand;
        bool aiKey;
        float offset;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    // The rounded tuning is compared with the offset in force. From 10, a detected 11.2 rounds to
    // 11, one cent away, and is ignored, while 12.0 is two away and is taken. An offset of 25 set
    // by hand is not the follow's own value, so a later 30 leaves it alone, and so does switching
    // off.
    const Case cases[] = {
        { "switched on: rounded, halves to even", { { 10.5f, none, true, 10.0f }, { 11.4f, none, true, 10.0f } } },
        { "odd halves round up", { { 11.5f, none, true, 12.0f } } },
        { "a 1-cent change is ignored, 2 cents followed",
          { { 10.0f, none, true, 10.0f }, { 11.2f, none, true, 10.0f }, { 12.0f, none, true, 12.0f },
            { -3.0f, none, true, -3.0f } } },
        { "lost tuning goes back to 0", { { 10.0f, none, true, 10.0f }, { none, none, true, 0.0f } } },
        { "a hand-moved offset stops the follow and survives switching off",
          { { 10.0f, none, true, 10.0f }, { 10.0f, 25.0f, true, 25.0f }, { 30.0f, none, true, 25.0f },
            { 30.0f, none, false, 25.0f } } },
        { "an unmoved offset returns to 0", { { 10.0f, none, true, 10.0f }, { 10.0f, none, false, 0.0f } } },
        { "off from the start touches nothing", { { 10.0f, 7.0f, false, 7.0f }, { 20.0f, none, false, 7.0f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LarimonAudioProcessor p;
        int n = 0;
        for (const auto& s : c.steps)
        {
            if (std::isnan (s.detected))
                p.keyAnalysis.keyDetector.tuningKnown = false;
            else
                setDetectedTuning (p, s.detected);
            // Comes before the tick, so that the tick finds an offset other than the one it last
            // wrote.
            if (! std::isnan (s.byHand))
                setRealParam (p, ParamIDs::TUNING_OFFSET, s.byHand);
            setRealParam (p, ParamIDs::AI_KEY, s.aiKey ? 1.0f : 0.0f);
            analysisTick (p);
            EXPECT_EQ (realParam (p, ParamIDs::TUNING_OFFSET), s.offset) << "step " << n++;
        }
    }
}

// Calls the setters directly, without a tick, and counts the gestures the host is told about.
TEST (PluginProcessorKeyScale, SettersClampAndMask)
{
    LarimonAudioProcessor p;
    mireltest::HostNotifications host;
    p.addListener (&host);
    // The last pair lies inside the range of -50 to 50 and leaves 12 behind, a value that is
    // neither a limit nor 0, so the NaN check below can tell that the offset was kept.
    const std::pair<float, float> offsets[] = { { 80.0f, 50.0f }, { -80.0f, -50.0f }, { 12.0f, 12.0f } };
    for (const auto& [asked, got] : offsets)
    {
        p.setTuningOffset (asked);
        EXPECT_EQ (realParam (p, ParamIDs::TUNING_OFFSET), got) << asked;
    }
    EXPECT_EQ (host.begins, 3);
    EXPECT_EQ (host.ends, 3);
    p.setTuningOffset (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (realParam (p, ParamIDs::TUNING_OFFSET), 12.0f);

    // The custom set, then what the keyboard shows for other scales.
    p.setCustomScale (0b101010010101);
    p.removeListener (&host);
    EXPECT_EQ ((int) realParam (p, ParamIDs::SCALE), 5);
    EXPECT_EQ (noteSwitches (p), 0b101010010101);
    // The listener was still attached during the NaN call and setCustomScale, so an unchanged
    // count covers both.
    EXPECT_EQ (host.begins, 3); // no gestures
    struct Case
    {
        int key, scale, mask;
    };
    // The custom set is C, D, E, G, A, B. It lacks F (bit 5), which C major has, so the first two
    // rows can't be mistaken for each other. The custom row comes first, right after its switches
    // were written.
    const Case cases[] = {
        { 0, 5, 0b101010010101 }, // Custom: the switches
        { 0, 0, 0b101010110101 }, // C major
        { 9, 1, 0b101010110101 }, // A minor: the same notes
        { 2, 2, 0xfff },          // Chromatic
    };
    for (const auto& c : cases)
    {
        setRealParam (p, ParamIDs::KEY, (float) c.key);
        setRealParam (p, ParamIDs::SCALE, (float) c.scale);
        EXPECT_EQ (p.getAllowedNoteMask(), c.mask) << c.key << " " << c.scale;
    }
}

// One processor goes through all the steps, so each starts from the key and switches the last one
// left. Coming back to exactly the first set shows that repeated moves don't add up.
TEST (PluginProcessorKeyScale, TransposeFollowThroughTheTick)
{
    LarimonAudioProcessor p;
    const int custom = 0b000010010101; // C, D, E, G
    p.setCustomScale (custom);
    setRealParam (p, ParamIDs::KEY, 0.0f);
    struct Step
    {
        float transpose;
        bool inEffect;
        int key, mask;
    };
    // Rotates the twelve bits up by d: the left shift moves the notes, the right shift brings back
    // those that pass B, and 0xfff drops the overflow. With d = 5, G (bit 7) would land on bit 12
    // and returns as bit 0, C. With d = 0 the right shift gives 0 and the mask stays as it is.
    const auto up = [] (int mask, int d) { return ((mask << d) | (mask >> (12 - d))) & 0xfff; };
    const Step steps[] = {
        { 3, true, 3, up (custom, 3) }, // C -> D#, the set up by three
        { 0, true, 0, custom },         // back exactly
        { 5, false, 0, custom },        // not in effect: nothing moves
        { 5, true, 5, up (custom, 5) }, // G wraps round to C
        { 5, false, 0, custom },     // no longer in effect: undone
    };
    for (const auto& s : steps)
    {
        setRealParam (p, ParamIDs::MUSIC_TRANSPOSE, s.transpose);
        p.blockStatus.transposeApplies.store (s.inEffect);
        analysisTick (p);
        EXPECT_EQ ((int) realParam (p, ParamIDs::KEY), s.key) << s.transpose << " " << s.inEffect;
        EXPECT_EQ (noteSwitches (p), s.mask) << s.transpose << " " << s.inEffect;
    }
}

// The lengths differ from note to note, so the summed weight tells which notes were let in.
TEST (PluginProcessorKeyScale, OnlySungNotesInsideTheKeyRangeReachTheDetector)
{
    LarimonAudioProcessor p;
    p.blockStatus.transposeApplies.store (true);
    setRealParam (p, ParamIDs::MUSIC_TRANSPOSE, 2.0f);
    // The tick must run before the notes are queued: it sets the followed transpose that is
    // subtracted from them.
    analysisTick (p); // follows +2
    ASSERT_EQ (p.stateFollow.followedTranspose.load(), 2);

    // Notes minus the followed 2: 29.9 and 100.1 are out, NaN and zero time are nothing.
    const std::pair<float, float> notes[] = { { 31.9f, 0.5f }, { 32.0f, 0.25f }, { 102.0f, 0.125f }, { 102.1f, 1.0f },
                                              { 60.0f, 0.0f }, { std::numeric_limits<float>::quiet_NaN(), 1.0f } };
    for (const auto& [note, seconds] : notes)
        pushPitchNote (p, note, seconds);
    // Starts the sum from zero, so that only the notes queued above count.
    p.keyAnalysis.keyDetector.voiceWeight = 0.0f;
    p.updateAiKey (0.0f);
    // 32 - 2 = 30 and 102 - 2 = 100 lie on the limits and both count: 0.25 + 0.125 = 0.375.
    EXPECT_FLOAT_EQ (p.keyAnalysis.keyDetector.voiceWeight, 0.375f);
    // The rejected notes leave the queue as well.
    EXPECT_EQ (p.pitchFifos.pitchNoteFifo.getNumReady(), 0);
}

// Seeding clears what was heard whether or not the key can be held; only the held key depends on
// the arguments.
TEST (PluginProcessorKeyScale, SongKeySeedResetsAndSeedsOnlyKeysItCanHold)
{
    struct Case
    {
        int key, scale;
        bool seeded;
    };
    // Keys outside 0 to 11 are refused even with a scale that can be held, as 12 and -1 show.
    // Scale 3 is refused with a valid key, while 0, 1 and 6 are accepted.
    const Case cases[] = { { 4, 3, false }, { 9, 1, true }, { 2, 0, true }, { 7, 6, true }, { 12, 0, false }, { -1, 1, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " " + juce::String (c.scale));
        LarimonAudioProcessor p;
        setRealParam (p, ParamIDs::AI_KEY, 1.0f);
        // Something heard before the song starts.
        std::vector<float> tone (8000, 0.1f);
        p.writeMusicInput (tone.data(), tone.data(), (int) tone.size(), rate);
        // Makes sure there is queued music, or the empty queue after seeding would prove nothing.
        ASSERT_GT (p.musicAnalysisFifo.fifo.getNumReady(), 0);
        p.keyAnalysis.keyDetector.voiceWeight = 3.0f;
        analysisTick (p);

        p.seedSongKey (c.key, c.scale);
        EXPECT_EQ (p.musicAnalysisFifo.fifo.getNumReady(), 0);
        EXPECT_EQ (p.keyAnalysis.keyDetector.voiceWeight, 0.0f);
        EXPECT_EQ (p.keyAnalysis.musicWindowFill, 0);
        EXPECT_EQ (p.keyAnalysis.keyDetector.held.valid, c.seeded);
        // The seeded key is held with no time counted towards it yet.
        EXPECT_EQ (p.keyAnalysis.keyDetector.heldSeconds, 0.0f);

        analysisTick (p); // starts afresh: a seeded key is written at once
        // With { 9, 1 } the status is 2 at once and A minor is written. With { 12, 0 } it is 1 and
        // the scale goes to Chromatic, as in any fresh listening.
        EXPECT_EQ (p.keyAnalysis.keyStatus.load(), c.seeded ? 2 : 1);
        if (c.seeded)
        {
            EXPECT_EQ ((int) realParam (p, ParamIDs::KEY), c.key);
            EXPECT_EQ ((int) realParam (p, ParamIDs::SCALE), c.scale);
        }
        else
        {
            EXPECT_EQ ((int) realParam (p, ParamIDs::SCALE), 2);
        }
    }
}
