/*
 * Checks how EqualiserBands reads and writes equaliser bands through the parameters of a juce
 * tree. Getters collect a band's five parameters into an EqBand; presets and profiles set them the
 * other way, and the name of the applied music profile is kept in the tree's state.
 * isMusicEqProfileEdited() compares the current bands with that stored profile. Most tests use a
 * host with the full set of parameters, and the last uses a tree with just a few, to see what
 * happens when some are missing.
 */
#include "EqualiserBands.h"

#include "ParameterLayout.h"
#include "PresetParameterLists.h"
#include "dsp/MusicEqProfiles.h"
#include "support/ParameterHost.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
struct EqualiserBandsTest : ::testing::Test
{
    // host comes first, because eq is constructed on its tree.
    mireltest::ParameterHost host;
    EqualiserBands eq { host.tree };

    // Sets raw values, not normalised ones: the type as its choice index, the switch as 0 or 1. i
    // counts from 0.
    void setMusicBand (int i, const EqBand& b)
    {
        host.set (musicEqParamId (i, "ON"), b.on ? 1.0f : 0.0f);
        host.set (musicEqParamId (i, "TYPE"), (float) b.type);
        host.set (musicEqParamId (i, "FREQ"), b.frequency);
        host.set (musicEqParamId (i, "GAIN"), b.gain);
        host.set (musicEqParamId (i, "Q"), b.q);
    }
};

// Counts gestures so that each profile parameter is seen to be set inside its own.
struct GestureCounter : juce::AudioProcessorListener
{
    int begins = 0, ends = 0, changes = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
};

// Frequency and Q are compared relative to their size, since they pass through a logarithmic
// range: 8500 Hz may be off by 0.85 Hz. Gain uses a fixed tolerance, as a relative one would allow
// nothing at 0 dB.
void expectBand (const EqBand& got, const EqBand& want, const char* what)
{
    EXPECT_EQ (got.on, want.on) << what;
    EXPECT_EQ (got.type, want.type) << what;
    EXPECT_NEAR (got.frequency, want.frequency, want.frequency * 1e-4f) << what;
    EXPECT_NEAR (got.gain, want.gain, 1e-4f) << what;
    EXPECT_NEAR (got.q, want.q, want.q * 1e-4f) << what;
}
} // namespace

TEST_F (EqualiserBandsTest, ReadsBandsWithClampedIndexes)
{
    // The values are type, frequency, gain, Q and on. Indexes count from 0, so index 2 is band 3;
    // one out of range gives the nearest band.
    expectBand (eq.getVoiceEqBand (2), { 2, 380.0f, -1.5f, 1.1f, true }, "voice band 3");
    expectBand (eq.getVoiceEqBand (9), { 3, 8500.0f, 4.0f, 0.707f, true }, "voice index 9 is band 6");
    expectBand (eq.getVoiceEqBand (-3), { 0, 70.0f, 0.0f, 0.707f, true }, "voice index -3 is band 1");
    for (int i = 0; i < 8; ++i)
        expectBand (eq.getMusicEqBand (i), defaultMusicEqBand (i), "music defaults");
    expectBand (eq.getMusicEqBand (-1), defaultMusicEqBand (0), "music index -1 is band 1");
    expectBand (eq.getMusicEqBand (8), defaultMusicEqBand (7), "music index 8 is band 8");

    // Raw values: the type is truncated, ON counts above 0.5.
    host.set ("EQ4_FREQ", 1234.5f);
    host.set ("EQ4_TYPE", 4.0f);
    host.set ("EQ4_ON", 0.0f);
    // The ids count from 1, so the EQ4 parameters belong to index 3.
    const auto b = eq.getVoiceEqBand (3);
    EXPECT_NEAR (b.frequency, 1234.5f, 0.01f);
    EXPECT_EQ (b.type, 4);
    EXPECT_FALSE (b.on);
}

TEST_F (EqualiserBandsTest, EqPresetSetsTheSixVoiceBands)
{
    // Each kind of setting is disturbed first, in different bands, to show that the preset puts
    // back frequency, switch and type as well as gain.
    host.set ("EQ1_FREQ", 150.0f);
    host.set ("EQ4_GAIN", 5.0f);
    host.set ("EQ3_ON", 0.0f);
    host.set ("EQ6_TYPE", 2.0f);

    const auto gains = eqPresetGains (1); // "Vocal Bright"
    ASSERT_TRUE (gains.has_value());
    eq.applyEqPreset (gains->band2, gains->band3, gains->band5, gains->band6);

    // The preset carries gains for bands 2, 3, 5 and 6. Bands 1 and 4 go to 0 dB, so the 5 dB set
    // on band 4 above must be gone.
    const float want[6] = { 0.0f, -3.0f, -2.0f, 0.0f, 4.5f, 6.0f };
    for (int i = 0; i < 6; ++i)
    {
        auto d = MultiBandEq::defaultVoiceBand (i);
        d.gain = want[i];
        expectBand (eq.getVoiceEqBand (i), d, "after Vocal Bright");
    }
}

TEST_F (EqualiserBandsTest, ApplyMusicEqProfile)
{
    GestureCounter counter;
    host.addListener (&counter);

    // Names are matched by exact case, and an unknown or empty one changes nothing: no gesture
    // begins and no name is stored.
    EXPECT_FALSE (eq.applyMusicEqProfile ("LAPTOP"));
    EXPECT_FALSE (eq.applyMusicEqProfile (""));
    EXPECT_EQ (counter.begins, 0);
    EXPECT_EQ (eq.getMusicEqProfile(), "");
    EXPECT_FALSE (eq.isMusicEqProfileEdited()); // nothing stored

    ASSERT_TRUE (eq.applyMusicEqProfile ("laptop"));
    // Eight bands with five parameters each, plus the MUSIC_EQ_ON switch: 8 * 5 + 1 = 41 gestures.
    EXPECT_EQ (counter.begins, 41);
    EXPECT_EQ (counter.ends, 41);
    // The counter is a local that goes before the host does, so it must not stay registered.
    host.removeListener (&counter);

    EXPECT_EQ (eq.getMusicEqProfile(), "laptop");
    EXPECT_EQ (host.value ("MUSIC_EQ_ON"), 1.0f);
    const auto* laptop = findMusicEqProfile ("laptop");
    for (int i = 0; i < 8; ++i)
        expectBand (eq.getMusicEqBand (i), laptop->bands[(size_t) i], "laptop");
    EXPECT_FALSE (eq.isMusicEqProfileEdited());

    // "flat" turns bands 1 and 8 off and every gain to 0.
    setMusicBand (0, { 0, 40.0f, 0.0f, 0.707f, true });
    setMusicBand (7, { 4, 12000.0f, 0.0f, 0.707f, true });
    ASSERT_TRUE (eq.applyMusicEqProfile ("flat"));
    EXPECT_FALSE (eq.getMusicEqBand (0).on);
    EXPECT_FALSE (eq.getMusicEqBand (7).on);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (eq.getMusicEqBand (i).gain, 0.0f) << i;
    EXPECT_EQ (eq.getMusicEqProfile(), "flat");
}

TEST_F (EqualiserBandsTest, EditedAgainstTheStoredProfile)
{
    ASSERT_TRUE (eq.applyMusicEqProfile ("laptop")); // band 4: Bell 1000 Hz, 0 dB, Q 1
    struct Case
    {
        const char* what;
        const char* id;
        float value;
        bool edited;
    };
    // Small differences from rounding do not count as edits: 4 Hz away from 1000 Hz is let through
    // and 6 Hz is not, and for a Q of 1 the limit lies between 0.009 and 0.011. In a band that is
    // off nothing but switching it on counts, as its other values cannot be heard.
    const Case cases[] = {
        { "band 4 to 1004 Hz", "MEQ4_FREQ", 1004.0f, false },
        { "band 4 to 1006 Hz", "MEQ4_FREQ", 1006.0f, true },
        { "band 4 gain by one step", "MEQ4_GAIN", 0.1f, true },
        { "band 4 Q 1.009", "MEQ4_Q", 1.009f, false },
        { "band 4 Q 1.011", "MEQ4_Q", 1.011f, true },
        { "band 8 (off) frequency", "MEQ8_FREQ", 9000.0f, false },
        { "band 8 (off) gain", "MEQ8_GAIN", 6.0f, false },
        { "band 8 switched on", "MEQ8_ON", 1.0f, true },
        { "band 2 type", "MEQ2_TYPE", 2.0f, true },
        { "the Music EQ switch does not count", "MUSIC_EQ_ON", 0.0f, false },
    };
    for (const auto& c : cases)
    {
        // Applied again for each case, so that a change made by the case before does not carry
        // over.
        ASSERT_TRUE (eq.applyMusicEqProfile ("laptop"));
        host.set (c.id, c.value);
        EXPECT_EQ (eq.isMusicEqProfileEdited(), c.edited) << c.what;
    }

    // An id that is not in the table never reads as edited.
    host.tree.state.setProperty ("musicEqProfile", "my_own", nullptr);
    EXPECT_FALSE (eq.isMusicEqProfileEdited());
}

namespace
{
// A tree with only some band parameters: bands without all five read as their defaults.
juce::AudioProcessorValueTreeState::ParameterLayout partialLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Music band 1 gets all five parameters, with values the test can recognise. Music band 2 and
    // voice band 2 get a frequency alone, which is not enough for a band to be read.
    const auto freq = makeLogRange (20.0f, 20000.0f);
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "MEQ1_ON", 0 }, "On", true));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "MEQ1_TYPE", 0 }, "Type", filterTypeChoices(), 1));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "MEQ1_FREQ", 0 }, "Freq", freq, 500.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "MEQ1_GAIN", 0 }, "Gain", juce::NormalisableRange<float> (-18.0f, 18.0f), 2.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "MEQ1_Q", 0 }, "Q", makeLogRange (0.1f, 10.0f), 2.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "MEQ2_FREQ", 0 }, "Freq", freq, 500.0f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "EQ2_FREQ", 0 }, "Freq", freq, 500.0f));
    return layout;
}

// The fixture's kind of host, but built with the partial layout.
struct SmallProcessor : mireltest::ParameterHost
{
    SmallProcessor() : ParameterHost (partialLayout()) {}
};
} // namespace

TEST (EqualiserBandsPartial, MissingParametersReadAsDefaultsAndAreSkipped)
{
    SmallProcessor proc;
    EqualiserBands eq (proc.tree);

    // Index 0 has all five parameters, so the layout's own start values come through, not the
    // band's defaults.
    expectBand (eq.getMusicEqBand (0), { 1, 500.0f, 2.0f, 2.0f, true }, "band 1 is complete");
    expectBand (eq.getMusicEqBand (1), defaultMusicEqBand (1), "band 2 has only a frequency");
    expectBand (eq.getMusicEqBand (5), defaultMusicEqBand (5), "band 6 is missing");
    expectBand (eq.getVoiceEqBand (1), MultiBandEq::defaultVoiceBand (1), "voice band 2 is incomplete");

    // Existing parameters are set, the rest skipped.
    ASSERT_TRUE (eq.applyMusicEqProfile ("earbuds"));
    const auto* earbuds = findMusicEqProfile ("earbuds");
    expectBand (eq.getMusicEqBand (0), earbuds->bands[0], "band 1 from the profile");
    // Read from the tree directly: the frequency of band 2 was set, though getMusicEqBand (1) goes
    // on giving the default for this incomplete band.
    EXPECT_NEAR (proc.tree.getRawParameterValue ("MEQ2_FREQ")->load(), 100.0f, 0.01f);
    EXPECT_EQ (proc.tree.state.getProperty ("musicEqProfile").toString(), "earbuds");
    // Bands 2 to 8 read as the defaults, which differ from "earbuds".
    EXPECT_TRUE (eq.isMusicEqProfileEdited());
}
