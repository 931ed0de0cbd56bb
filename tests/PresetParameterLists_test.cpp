/*
 * Checks the functions that turn a preset into an ordered list of parameter IDs and values. The
 * list is applied from front to back and may name an ID more than once: general values come first,
 * then the preset's own, then optional overrides, so the later entry wins. Some tests look at
 * positions and counts, while others apply the list to a map or a ParameterHost to see what
 * remains.
 */
#include "PresetParameterLists.h"
#include "support/ParameterHost.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Tune mode, reverb mode and reverb mix vary; the rest is fixed, with a different gain for each
// band so that swapped bands show up. The optional overrides keep their defaults, which count as
// not set.
BuiltinStudioPreset presetWith (int tuneMode, int reverbMode, float reverbMix)
{
    BuiltinStudioPreset p;
    p.tuneAmount = 60;
    p.tuneMode = tuneMode;
    p.lowCutHz = 95;
    p.eq2Gain = -1;
    p.eq3Gain = -2;
    p.eq4Gain = 0.5f;
    p.eq5Gain = 3;
    p.eq6Gain = 4;
    p.deEss = 55;
    p.comp = 45;
    p.compMode = 2;
    p.reverbMix = reverbMix;
    p.reverbMode = reverbMode;
    return p;
}

int countOf (const ParameterList& list, const juce::String& id)
{
    int n = 0;
    for (const auto& e : list)
        n += e.id == id ? 1 : 0;
    return n;
}

// Value that stays after the list is applied in order.
std::map<juce::String, float> applied (const ParameterList& list)
{
    std::map<juce::String, float> values;
    for (const auto& e : list)
        values[e.id] = e.value;
    return values;
}

// Keeps the list's order, since a repeated ID has to end with its last value.
void applyTo (mireltest::ParameterHost& host, const ParameterList& list)
{
    for (const auto& e : list)
        host.set (e.id, e.value);
}
} // namespace

TEST (PresetParameterLists, TuneModeTable)
{
    struct Case { int mode; std::vector<float> values; };
    // Mode 2 writes four zeros, while 3, 4 and numbers outside the table give an empty list, which
    // leaves the current settings alone.
    const std::vector<Case> cases {
        { 0, { 40, 20, 0, 80 } },
        { 1, { 110, 60, 50, 100 } },
        { 2, { 0, 0, 0, 0 } },
        { 3, {} },
        { 4, {} },
        { -1, {} },
        { 99, {} },
    };
    const char* ids[] = { "RETUNE_SPEED", "HUMANIZE", "FLEX_TUNE", "VIBRATO" };
    for (const auto& c : cases)
    {
        const auto list = tuneModeParameters (c.mode);
        ASSERT_EQ (list.size(), c.values.size()) << c.mode;
        for (size_t i = 0; i < list.size(); ++i)
        {
            EXPECT_EQ (list[i].id, ids[i]);
            EXPECT_FLOAT_EQ (list[i].value, c.values[i]);
        }
    }
}

TEST (PresetParameterLists, VoiceEqBandListUsesDefaultsAndGivenGains)
{
    const auto list = voiceEqBandParameters (-3, -2, 4.5f, 6);
    // Six bands of five entries, so an entry sits at band * 5 + k: EQ3_Q is 2 * 5 + 3 = 13. Bands
    // 1 and 4 have no argument and get gain 0.
    ASSERT_EQ (list.size(), 30u);
    const char* suffixOrder[] = { "ON", "TYPE", "FREQ", "Q", "GAIN" };
    const float types[] = { 0, 1, 2, 2, 2, 3 };
    const float freqs[] = { 70, 110, 380, 1200, 2800, 8500 };
    const float qs[] = { 0.707f, 0.707f, 1.1f, 1, 1, 0.707f };
    const float gains[] = { 0, -3, -2, 0, 4.5f, 6 };
    for (int band = 0; band < 6; ++band)
    {
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ (list[(size_t) (band * 5 + k)].id, "EQ" + juce::String (band + 1) + "_" + suffixOrder[k]);
        EXPECT_FLOAT_EQ (list[(size_t) band * 5 + 0].value, 1.0f);
        EXPECT_FLOAT_EQ (list[(size_t) band * 5 + 1].value, types[band]);
        EXPECT_FLOAT_EQ (list[(size_t) band * 5 + 2].value, freqs[band]);
        EXPECT_FLOAT_EQ (list[(size_t) band * 5 + 3].value, qs[band]);
        EXPECT_FLOAT_EQ (list[(size_t) band * 5 + 4].value, gains[band]) << "band " << band + 1;
    }

    // Custom and unknown choices have no gains; the three shapes do
    EXPECT_FALSE (eqPresetGains (0).has_value());
    EXPECT_FALSE (eqPresetGains (4).has_value());
    EXPECT_FALSE (eqPresetGains (-1).has_value());
    const auto bright = eqPresetGains (1);
    ASSERT_TRUE (bright.has_value());
    EXPECT_FLOAT_EQ (bright->band5, 4.5f);
    EXPECT_FLOAT_EQ (eqPresetGains (2)->band2, 2.5f);
    EXPECT_FLOAT_EQ (eqPresetGains (3)->band3, -4.5f);
    EXPECT_FLOAT_EQ (eqPresetGains (3)->band6, 3.0f);
}

TEST (PresetParameterLists, StudioPresetListOrderAndCount)
{
    const auto list = studioPresetParameters (presetWith (0, 1, 30));
    // 46 is 2 tune entries, 4 from the tune mode, 30 for the bands, 3 that follow them and 7 in
    // the tail. EQ1_FREQ stands at 8 with its default and again at 36 with the low cut, which
    // would be lost if it came first.
    ASSERT_EQ (list.size(), 46u);
    EXPECT_EQ (list[0].id, "AUTOTUNE_AMOUNT");
    EXPECT_EQ (list[1].id, "AUTOTUNE_MODE");
    EXPECT_EQ (list[2].id, "RETUNE_SPEED");
    EXPECT_EQ (list[5].id, "VIBRATO");
    EXPECT_EQ (list[6].id, "EQ1_ON");
    EXPECT_EQ (list[35].id, "EQ6_GAIN");
    EXPECT_EQ (list[36].id, "EQ1_FREQ");
    EXPECT_EQ (list[37].id, "EQ4_GAIN");
    EXPECT_EQ (list[38].id, "EQ_PRESET");
    EXPECT_FLOAT_EQ (list[38].value, 0.0f);
    const char* tail[] = { "DEESS_AMOUNT", "COMP_AMOUNT", "COMP_MODE", "REVERB_MIX", "REVERB_MODE", "REVERB_SHORT_MIX", "ECHO_MIX" };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (list[(size_t) (39 + i)].id, tail[i]);

    const auto v = applied (list);
    EXPECT_FLOAT_EQ (v.at ("EQ1_FREQ"), 95.0f);  // replaces band 1's default 70
    EXPECT_FLOAT_EQ (v.at ("EQ4_GAIN"), 0.5f);
    EXPECT_FLOAT_EQ (v.at ("EQ2_GAIN"), -1.0f);
    EXPECT_FLOAT_EQ (v.at ("EQ6_GAIN"), 4.0f);
    EXPECT_FLOAT_EQ (v.at ("COMP_MODE"), 2.0f);

    // Off and Custom add no tune values
    for (int mode : { 3, 4 })
    {
        const auto off = studioPresetParameters (presetWith (mode, 1, 30));
        EXPECT_EQ (off.size(), 42u);
        for (const char* id : { "RETUNE_SPEED", "HUMANIZE", "FLEX_TUNE", "VIBRATO" })
            EXPECT_EQ (countOf (off, id), 0) << id;
    }
}

TEST (PresetParameterLists, ReverbModeImpliesShortReverbAndEcho)
{
    struct Case { int mode; float mix, shortMix, echo; };
    // In these rows short reverb and echo are shares of the mix: mode 1 takes 0.5 and 2/3 (30
    // gives 15 and 20), mode 3 takes 0.3 and 0.8, mode 2 takes 0.7 and 0.4, mode 0 takes 0.7 and
    // no echo.
    const std::vector<Case> cases {
        { 1, 30, 15, 20 },
        { 3, 50, 15, 40 },
        { 2, 22, 15.4f, 8.8f },
        { 0, 18, 12.6f, 0 },
        { 7, 30, 15, 20 },   // unknown modes behave like Hall
    };
    for (const auto& c : cases)
    {
        const auto v = applied (studioPresetParameters (presetWith (0, c.mode, c.mix)));
        EXPECT_NEAR (v.at ("REVERB_SHORT_MIX"), c.shortMix, 1e-4f) << c.mode;
        EXPECT_NEAR (v.at ("ECHO_MIX"), c.echo, 1e-4f) << c.mode;
    }
}

TEST (PresetParameterLists, OverridesComeLastAndWin)
{
    auto p = presetWith (1, 3, 50);
    p.retuneSpeed = 130;
    p.humanize = 0;      // exactly 0 counts as set
    p.flexTune = -1;     // not set
    p.vibrato = -0.5f;   // any negative is not set
    p.shortReverb = 12;
    p.echo = 0;
    const auto list = studioPresetParameters (p);
    // Of the six overrides four are set, and each is added as a second entry rather than replacing
    // the first; a negative one adds nothing.
    EXPECT_EQ (list.size(), 46u + 4u);
    EXPECT_EQ (countOf (list, "RETUNE_SPEED"), 2);
    EXPECT_EQ (countOf (list, "HUMANIZE"), 2);
    EXPECT_EQ (countOf (list, "FLEX_TUNE"), 1);
    EXPECT_EQ (countOf (list, "VIBRATO"), 1);
    EXPECT_EQ (countOf (list, "REVERB_SHORT_MIX"), 2);
    EXPECT_EQ (countOf (list, "ECHO_MIX"), 2);
    const char* overrideOrder[] = { "RETUNE_SPEED", "HUMANIZE", "REVERB_SHORT_MIX", "ECHO_MIX" };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (list[list.size() - 4 + (size_t) i].id, overrideOrder[i]);

    mireltest::ParameterHost host;
    applyTo (host, list);
    // Without overrides, tune mode 1 gives 110, 60, 50 and 100, and reverb mode 3 at mix 50 gives
    // 15 and 40. Flex tune and vibrato therefore stay at 50 and 100.
    EXPECT_NEAR (host.value ("RETUNE_SPEED"), 130.0f, 0.05f);
    EXPECT_FLOAT_EQ (host.value ("HUMANIZE"), 0.0f);
    EXPECT_FLOAT_EQ (host.value ("FLEX_TUNE"), 50.0f);
    EXPECT_FLOAT_EQ (host.value ("VIBRATO"), 100.0f);
    EXPECT_FLOAT_EQ (host.value ("REVERB_SHORT_MIX"), 12.0f);
    EXPECT_FLOAT_EQ (host.value ("ECHO_MIX"), 0.0f);
}

TEST (PresetParameterLists, EveryBuiltinPresetAppliesToExistingParameters)
{
    mireltest::ParameterHost host;
    for (size_t row = 0; row < builtinStudioPresets.size(); ++row)
    {
        const auto& preset = builtinStudioPresets[row];
        const auto list = studioPresetParameters (preset);
        // The IDs are checked before the list is applied, so a misspelt one stops the test with
        // its row and name.
        for (const auto& e : list)
            ASSERT_NE (host.tree.getParameter (e.id), nullptr) << row << " " << e.id;

        // One host serves every row, so the mark is set again each time: 321 must survive a preset
        // with tune mode 3 and no retune override, because its list does not touch RETUNE_SPEED.
        host.set ("RETUNE_SPEED", 321.0f);
        applyTo (host, list);
        EXPECT_NEAR (host.value ("EQ1_FREQ"), preset.lowCutHz, 0.01f) << row;
        EXPECT_NEAR (host.value ("EQ4_GAIN"), preset.eq4Gain, 1e-4f) << row;
        EXPECT_EQ (host.value ("EQ_PRESET"), 0.0f);
        if (preset.tuneMode == 3 && preset.retuneSpeed < 0)
        {
            EXPECT_NEAR (host.value ("RETUNE_SPEED"), 321.0f, 0.05f) << row;  // kept
        }
    }
    // Rows are picked by index, so a preset inserted before them in the table makes these checks
    // fail.
    EXPECT_STREQ (builtinStudioPresets[11].name, "Folk Lyrical");
    EXPECT_FLOAT_EQ (builtinStudioPresets[11].retuneSpeed, 130.0f);
    EXPECT_FLOAT_EQ (builtinStudioPresets[15].echo, 20.0f);
}
