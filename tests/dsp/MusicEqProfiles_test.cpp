/*
 * Pins the table of music equaliser profiles and the helpers around it. The tests walk the whole
 * table for its shape, check a few rows by value, and compare the band defaults with those of the
 * parameter layout, so that two places holding the same numbers cannot drift apart unnoticed. The
 * rest covers finding a profile by id, deciding whether a band was edited away from its profile,
 * and naming tiers.
 */
#include "dsp/MusicEqProfiles.h"

#include "ParameterLayout.h"

#include <gtest/gtest.h>
#include <cmath>
#include <set>

TEST (MusicEqProfiles, TableShape)
{
    std::set<juce::String> ids;
    // The same type is expected at the same place in each profile: low cut, low shelf, four bells,
    // high shelf, high cut. This holds for bands that are off too, since musicEqBandDiffers
    // compares types even there.
    const int typeOrder[8] = { 0, 1, 2, 2, 2, 2, 3, 4 };
    for (const auto& p : musicEqProfiles)
    {
        // insert reports false for an id already in the set, so a duplicate is named here and not
        // just missed in the count below.
        EXPECT_TRUE (ids.insert (p.id).second) << p.id;
        EXPECT_GE (p.group, 0);
        EXPECT_LE (p.group, 3);
        EXPECT_GE (p.tier, 0);
        EXPECT_LE (p.tier, 3);
        EXPECT_NE (juce::String (p.name), "");
        EXPECT_NE (juce::String (p.description), "");
        for (int i = 0; i < 8; ++i)
        {
            const auto& b = p.bands[(size_t) i];
            EXPECT_EQ (b.type, typeOrder[i]) << p.id << " band " << i + 1;
            EXPECT_GE (b.frequency, 20.0f);
            EXPECT_LE (b.frequency, 20000.0f);
            EXPECT_LE (std::abs (b.gain), 18.0f);
            EXPECT_GE (b.q, 0.1f);
        }
    }
    EXPECT_EQ (ids.size(), 21u);
    EXPECT_STREQ (musicEqProfiles.front().id, "flat");
    EXPECT_STREQ (musicEqProfiles.back().id, "style_live_band");

    // A few rows by value.
    const auto* laptop = findMusicEqProfile ("laptop");
    ASSERT_NE (laptop, nullptr);
    EXPECT_TRUE (laptop->bands[0].on);
    EXPECT_EQ (laptop->bands[0].frequency, 150.0f);
    EXPECT_EQ (laptop->bands[2].gain, -2.0f);
    EXPECT_EQ (laptop->bands[2].q, 1.2f);
    EXPECT_FALSE (laptop->bands[7].on);
    const auto* hall = findMusicEqProfile ("reverberant_hall");
    ASSERT_NE (hall, nullptr);
    EXPECT_TRUE (hall->bands[7].on);
    EXPECT_EQ (hall->bands[7].frequency, 14000.0f);
    EXPECT_EQ (hall->group, 2);
    EXPECT_EQ (hall->tier, 3);
    EXPECT_EQ (findMusicEqProfile ("style_remix")->bands[1].gain, 3.5f);
}

// "flat" gives the Music EQ parameter defaults, and the equaliser's own voice bands the
// voice EQ parameter defaults.
TEST (MusicEqProfiles, DefaultsMatchTheParameterLayout)
{
    for (int i = 0; i < 6; ++i)
    {
        const auto b = MultiBandEq::defaultVoiceBand (i);
        const auto& d = voiceEqBandDefaults[i];
        EXPECT_EQ (b.on, d.on) << i;
        EXPECT_EQ (b.type, d.type) << i;
        EXPECT_EQ (b.frequency, d.frequency) << i;
        EXPECT_EQ (b.gain, d.gain) << i;
        EXPECT_EQ (b.q, d.q) << i;
    }
    for (int i = 0; i < 8; ++i)
    {
        const auto b = defaultMusicEqBand (i);
        const auto& d = musicEqBandDefaults[i];
        EXPECT_EQ (b.on, d.on) << i;
        EXPECT_EQ (b.type, d.type) << i;
        EXPECT_EQ (b.frequency, d.frequency) << i;
        EXPECT_EQ (b.gain, d.gain) << i;
        EXPECT_EQ (b.q, d.q) << i;
    }
    // An index outside 0 to 7 still yields a band, from the low or the high end: 30 Hz for -1 and
    // 18000 Hz for 12.
    EXPECT_EQ (defaultMusicEqBand (-1).frequency, 30.0f);
    EXPECT_EQ (defaultMusicEqBand (12).frequency, 18000.0f);
}

TEST (MusicEqProfiles, LookupIsExact)
{
    EXPECT_NE (findMusicEqProfile ("pa_sub"), nullptr);
    // Upper case, a trailing space or a prefix makes an id unknown, and the result is then null,
    // which callers have to check for.
    for (const char* id : { "FLAT", "Flat", "flat ", "", "musiceq:flat" })
        EXPECT_EQ (findMusicEqProfile (id), nullptr) << id;
}

TEST (MusicEqProfiles, EditedThresholds)
{
    const EqBand on { 2, 1000.0f, -1.5f, 1.0f, true };
    const EqBand off { 2, 1000.0f, -1.5f, 1.0f, false };
    // Takes the band by value, so each case edits its own copy and the shared on and off bands
    // stay as they are.
    auto with = [] (EqBand b, auto change) { change (b); return b; };

    struct Case
    {
        const char* what;
        EqBand profile, current;
        bool differs;
    };
    // The pairs sit on both sides of each limit: ln 1.004 = 0.0040 counts as unchanged, ln 1.006 =
    // 0.0060 as edited. With a ratio, 1000 to 1006 Hz weighs the same as 100 to 100.6 Hz. When
    // both bands are off, the type alone decides.
    const Case cases[] = {
        { "same", on, on, false },
        { "frequency ln ratio 0.004", on, with (on, [] (EqBand& b) { b.frequency = 1004.0f; }), false },
        { "frequency ln ratio 0.006", on, with (on, [] (EqBand& b) { b.frequency = 1006.0f; }), true },
        { "frequency lower by 0.4 %", on, with (on, [] (EqBand& b) { b.frequency = 996.0f; }), false },
        { "frequency lower by 0.6 %", on, with (on, [] (EqBand& b) { b.frequency = 994.0f; }), true },
        { "gain 0.05 dB", on, with (on, [] (EqBand& b) { b.gain = -1.45f; }), false },
        { "gain 0.07 dB", on, with (on, [] (EqBand& b) { b.gain = -1.57f; }), true },
        { "q ln ratio 0.009", on, with (on, [] (EqBand& b) { b.q = 1.009f; }), false },
        { "q ln ratio 0.011", on, with (on, [] (EqBand& b) { b.q = 1.011f; }), true },
        { "switched off", on, off, true },
        { "switched on", off, on, true },
        { "type", on, with (on, [] (EqBand& b) { b.type = 1; }), true },
        { "type of an off band", off, with (off, [] (EqBand& b) { b.type = 3; }), true },
        { "off band: frequency, gain, Q ignored", off,
          with (off, [] (EqBand& b) { b.frequency = 5000.0f; b.gain = 12.0f; b.q = 4.0f; }), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (musicEqBandDiffers (c.profile, c.current), c.differs) << c.what;
}

TEST (MusicEqProfiles, TierLabels)
{
    EXPECT_EQ (musicEqTierLabel (0), "");
    EXPECT_EQ (musicEqTierLabel (1), "Budget");
    EXPECT_EQ (musicEqTierLabel (2), "Mid-range");
    EXPECT_EQ (musicEqTierLabel (3), "Premium");
    EXPECT_EQ (musicEqTierLabel (4), "");
}
