#include "dsp/VoiceRangeHistogram.h"
#include "presets/SingerRangeFit.h"

#include <gtest/gtest.h>

#include <vector>

TEST (VoiceRangeHistogram, AddKeepsOnlyPitchesInRangeWithWeight)
{
    struct Case { float pitch, weight; int bin; };
    const std::vector<Case> cases {
        { 95.99f, 1.0f, 287 }, { 24.0f, 1.0f, 0 }, { 60.0f, 1.0f, 144 }, { 60.24f, 1.0f, 144 }, { 60.25f, 1.0f, 145 },
        { 96.0f, 1.0f, -1 }, { 23.9f, 1.0f, -1 }, { 60.0f, 0.0f, -1 }, { 60.0f, -1.0f, -1 },
    };
    for (const auto& c : cases)
    {
        VoiceRangeHistogram h;
        h.add (c.pitch, c.weight);
        float sum = 0.0f;
        for (int i = 0; i < VoiceRangeHistogram::numBins; ++i)
            sum += h.getBin (i);
        if (c.bin < 0)
        {
            EXPECT_EQ (h.getTotal(), 0.0f) << c.pitch;
            EXPECT_EQ (sum, 0.0f) << c.pitch;
        }
        else
        {
            EXPECT_EQ (h.getBin (c.bin), c.weight) << c.pitch;
            EXPECT_EQ (h.getTotal(), c.weight) << c.pitch;
            EXPECT_EQ (sum, c.weight) << c.pitch;
        }
    }
}

TEST (VoiceRangeHistogram, NoteAtFraction)
{
    VoiceRangeHistogram h;
    EXPECT_EQ (h.noteAtFraction (0.5f), 0.0f);

    h.add (60.0f, 2.0f);
    h.add (72.0f, 2.0f);
    EXPECT_FLOAT_EQ (h.noteAtFraction (0.1f), 60.125f);
    EXPECT_FLOAT_EQ (h.noteAtFraction (0.5f), 60.125f);
    EXPECT_FLOAT_EQ (h.noteAtFraction (0.51f), 72.125f);
    EXPECT_FLOAT_EQ (h.noteAtFraction (0.95f), 72.125f);
    EXPECT_FLOAT_EQ (h.noteAtFraction (0.0f), 60.125f); // first non-empty bin, not bin 0
    EXPECT_FLOAT_EQ (h.noteAtFraction (1.5f), h.noteAtFraction (1.0f));
    EXPECT_FLOAT_EQ (h.noteAtFraction (-1.0f), 60.125f);

    h.clear();
    EXPECT_EQ (h.getTotal(), 0.0f);
    EXPECT_EQ (h.noteAtFraction (0.5f), 0.0f);
}

namespace
{
SingerProfile singer (float rangeLow, float rangeHigh, float comfortLow, float comfortHigh)
{
    SingerProfile s;
    s.range = { rangeLow, rangeHigh };
    s.comfort = { comfortLow, comfortHigh };
    return s;
}
} // namespace

TEST (TranspositionCost, Examples)
{
    const auto s = singer (50, 74, 55, 70);
    struct Case { float low, high; int t; bool loose; float cost, overshoot; };
    const std::vector<Case> cases {
        { 57, 69, 0, false, 0.02f, 0.0f },
        { 57, 69, 3, false, 0.12f * 3 + 0.04f * 3.5f + 2.0f, 2.0f }, // hi 72 is 2 over comfortHigh
        { 57, 69, -3, false, 0.36f + 0.04f * 2.5f + 1.0f, 1.0f },   // 54..66: 1 under comfortLow
        // a song an octave above the singer: placement -12 costs 4 strictly, 0.1 loosely
        { 69, 81, 0, false, 0.02f + 4.0f, 0.0f },
        { 69, 81, 0, true, 0.02f + 0.1f, 0.0f },
        // two octaves up: only the loose search reaches -24
        { 81, 93, 0, true, 0.02f + 0.2f, 0.0f },
    };
    for (const auto& c : cases)
    {
        float overshoot = -1.0f;
        EXPECT_NEAR (transpositionCost (s, c.low, c.high, c.t, c.loose, &overshoot), c.cost, 1e-4f)
            << c.low << ".." << c.high << " t " << c.t << " loose " << c.loose;
        EXPECT_NEAR (overshoot, c.overshoot, 1e-4f) << c.low << ".." << c.high << " t " << c.t;
    }
    // -24 lies outside the strict search: the best strict placement (-12) still overshoots
    float overshoot = 0.0f;
    const float strict = transpositionCost (s, 81, 93, 0, false, &overshoot);
    EXPECT_GT (overshoot, 0.0f);
    EXPECT_GT (strict, 4.0f);
}

TEST (TranspositionCost, TieKeepsTheFirstPlacement)
{
    // Song 66.5..70.5 against comfort 60.5..64.5 and an outer top of 68.5: placement 0 is 6 over the
    // comfort and 2 over the top (overshoot 10); placement -12 is 6 under the comfort (overshoot 6)
    // plus 4 for the octave. Both centre 6 away: equal cost, and the first (0) is kept.
    const auto s = singer (0, 68.5f, 60.5f, 64.5f);
    float overshoot = -1.0f;
    const float cost = transpositionCost (s, 66.5f, 70.5f, 0, false, &overshoot);
    EXPECT_NEAR (cost, 10.24f, 1e-4f);
    EXPECT_EQ (overshoot, 10.0f);
}

TEST (FindMainSinger, PicksTheMainIdOrNull)
{
    VoiceProfiles profiles;
    EXPECT_EQ (findMainSinger (profiles), nullptr);
    profiles.singers.push_back ({ "a1", "Anna", {}, {} });
    profiles.singers.push_back ({ "b2", "Binh", {}, {} });
    profiles.main = "b2";
    ASSERT_NE (findMainSinger (profiles), nullptr);
    EXPECT_EQ (findMainSinger (profiles)->name, "Binh");
    profiles.main = "zz";
    EXPECT_EQ (findMainSinger (profiles), nullptr);
    profiles.main = "B2"; // same text only
    EXPECT_EQ (findMainSinger (profiles), nullptr);
}
