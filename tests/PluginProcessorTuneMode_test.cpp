/*
 * Sets parameters on a bare processor, calls one of its methods and reads the parameters back,
 * first for the tune mode preset and then for the key that follows the music transposition. In the
 * second part MUSIC_TRANSPOSE and the heard flag are the input, followMusicTranspose() does the
 * work, and KEY, the twelve note switches and the followed amount are the result. The followed
 * amount is kept between calls, so the steps of that test build on each other and depend on their
 * order. Note switches are handled as a 12-bit mask with bit i for note i.
 */
#include "PluginProcessor.h"
#include "ProcessorParameters.h"

#include <gtest/gtest.h>

namespace
{
using mireltest::realParam;
using mireltest::setRealParam;

int noteMask (LarimonAudioProcessor& p)
{
    int mask = 0;
    for (int i = 0; i < 12; ++i)
        if (realParam (p, noteParamId (i)) > 0.5f)
            mask |= 1 << i;
    return mask;
}

void setNoteMask (LarimonAudioProcessor& p, int mask)
{
    for (int i = 0; i < 12; ++i)
        setRealParam (p, noteParamId (i), (mask >> i) & 1 ? 1.0f : 0.0f);
}
} // namespace

TEST (PluginProcessorTuneMode, ModePresetSetsTheFourKnobsOnly)
{
    struct Case
    {
        int mode;
        bool writes;
        float retune, humanize, flex, vibrato;
    };
    // Modes 0 to 2 write the four knobs. For 3, 4, -1 and 9 the values set beforehand must
    // survive, so an unknown mode is ignored and not clamped to a known one.
    const Case cases[] = {
        { 0, true, 40.0f, 20.0f, 0.0f, 80.0f },   { 1, true, 110.0f, 60.0f, 50.0f, 100.0f },
        { 2, true, 0.0f, 0.0f, 0.0f, 0.0f },      { 3, false, 0, 0, 0, 0 },
        { 4, false, 0, 0, 0, 0 },                 { -1, false, 0, 0, 0, 0 },
        { 9, false, 0, 0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        LarimonAudioProcessor p;
        // Values no mode has, so a write shows.
        setRealParam (p, ParamIDs::RETUNE_SPEED, 250.0f);
        setRealParam (p, ParamIDs::HUMANIZE, 33.0f);
        setRealParam (p, ParamIDs::FLEX_TUNE, 77.0f);
        setRealParam (p, ParamIDs::VIBRATO, 44.0f);
        setRealParam (p, ParamIDs::AUTOTUNE_MODE, 4.0f);

        p.applyTuneModePreset (c.mode);

        SCOPED_TRACE (c.mode);
        EXPECT_NEAR (realParam (p, ParamIDs::RETUNE_SPEED), c.writes ? c.retune : 250.0f, 0.06f);
        EXPECT_NEAR (realParam (p, ParamIDs::HUMANIZE), c.writes ? c.humanize : 33.0f, 0.01f);
        EXPECT_NEAR (realParam (p, ParamIDs::FLEX_TUNE), c.writes ? c.flex : 77.0f, 0.01f);
        EXPECT_NEAR (realParam (p, ParamIDs::VIBRATO), c.writes ? c.vibrato : 44.0f, 0.01f);
        EXPECT_EQ (realParam (p, ParamIDs::AUTOTUNE_MODE), 4.0f); // the mode itself is the caller's
    }
}

TEST (PluginProcessorTuneMode, KeyAndCustomNotesFollowTheHeardTransposition)
{
    LarimonAudioProcessor p;
    p.blockStatus.transposeApplies.store (true);
    const int custom = 0b000010010101; // C, D, E, G
    setNoteMask (p, custom);
    setRealParam (p, ParamIDs::KEY, 0.0f);

    struct Step
    {
        int transpose;
        bool heard;
        // KEY from 0 to 11, the signed semitones already applied to it, and the note switches
        // after the step.
        int key, followed, mask;
    };
    auto rotate = [] (int mask, int d) {
        // Brings any shift into 0 to 11, since shifting by a negative count is undefined. For -5
        // this gives 7: C, D, E, G (bits 0, 2, 4, 7) become G, A, B, D (bits 7, 9, 11, 2).
        d = ((d % 12) + 12) % 12;
        return ((mask << d) | (mask >> (12 - d))) & 0xfff;
    };
    // Each call moves the key by the new amount minus the one already followed. From 0 to -5 the
    // key goes to 7; when the music is no longer heard the target is 0, so +5 brings 7 to 12,
    // which wraps to 0.
    const Step steps[] = {
        { 3, true, 3, 3, rotate (custom, 3) },     // C -> D#
        { 3, true, 3, 3, rotate (custom, 3) },     // no change, nothing moves
        { 0, true, 0, 0, custom },                 // back exactly
        { -5, true, 7, -5, rotate (custom, -5) },  // down past C wraps to G
        { -5, false, 0, 0, custom },               // not heard: the followed amount is undone
        { 4, false, 0, 0, custom },                // not heard: a change moves nothing
        { 4, true, 4, 4, rotate (custom, 4) },
    };
    for (const auto& s : steps)
    {
        setRealParam (p, ParamIDs::MUSIC_TRANSPOSE, (float) s.transpose);
        p.blockStatus.transposeApplies.store (s.heard);
        p.followMusicTranspose();
        SCOPED_TRACE (juce::String (s.transpose) + (s.heard ? " heard" : " not heard"));
        EXPECT_EQ ((int) realParam (p, ParamIDs::KEY), s.key);
        EXPECT_EQ (p.stateFollow.followedTranspose.load(), s.followed);
        EXPECT_EQ (noteMask (p), s.mask);
    }
}

TEST (PluginProcessorTuneMode, AKeyWrittenByDetectionIsMovedAlong)
{
    // -1 means detection has not written a key, 9 that it wrote the current one. The remembered
    // key has to move with KEY to 11, so that the two still match, while -1 must not be shifted
    // like a real key.
    for (const int lastApplied : { -1, 9 })
    {
        LarimonAudioProcessor p;
        p.blockStatus.transposeApplies.store (true);
        setRealParam (p, ParamIDs::KEY, 9.0f);
        p.stateFollow.lastAppliedKey = lastApplied;
        setRealParam (p, ParamIDs::MUSIC_TRANSPOSE, 2.0f);
        p.followMusicTranspose();
        EXPECT_EQ ((int) realParam (p, ParamIDs::KEY), 11);
        EXPECT_EQ (p.stateFollow.lastAppliedKey, lastApplied < 0 ? -1 : 11);
    }
}
