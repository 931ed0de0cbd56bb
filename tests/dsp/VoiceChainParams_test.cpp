/*
 * Checks how readVoiceChainParams turns named float values into the settings the voice chain uses.
 * The reader asks a getter for an ID together with a fallback, and the tests swap that getter: a
 * plain fallback, a map, a live parameter tree or a JSON object. Unit conversion, scale masks and
 * defaults therefore belong to the reader, while a getter only finds a number or hands the
 * fallback back. The last two tests check the ID table itself: its ranges against the parameter
 * tree, and its clamping.
 */
#include "dsp/VoiceChainParams.h"

#include "ParameterLayout.h"
#include "support/ParameterHost.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <map>
#include <limits>
#include <set>

namespace
{
struct TreeProcessor : mireltest::ParameterHost
{
    void set (const juce::String& id, float value)
    {
        auto* p = tree.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        // The host call takes a normalised value, so the value in its own unit is converted
        // through the parameter's range first.
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
};

ParamGetter mapGetter (const std::map<juce::String, float>& values)
{
    // The map is captured by copy so that the getter stays valid after the caller's map is gone.
    return [values] (juce::StringRef id, float fallback) {
        auto it = values.find (juce::String (id));
        return it == values.end() ? fallback : it->second;
    };
}

void expectBand (const EqBand& a, const EqBand& b, int index)
{
    EXPECT_EQ (a.type, b.type) << index;
    EXPECT_FLOAT_EQ (a.frequency, b.frequency) << index;
    EXPECT_FLOAT_EQ (a.gain, b.gain) << index;
    EXPECT_FLOAT_EQ (a.q, b.q) << index;
    EXPECT_EQ (a.on, b.on) << index;
}
} // namespace

TEST (VoiceChainParams, UnknownIdsGiveTheDefaults)
{
    const auto p = readVoiceChainParams ([] (juce::StringRef, float fallback) { return fallback; });
    const VoiceChainParams d;

    EXPECT_FALSE (p.bypass);
    EXPECT_FALSE (p.inputMuted);
    EXPECT_FLOAT_EQ (p.micVolume, 1.0f);
    EXPECT_TRUE (p.tuneOn);
    EXPECT_EQ (p.autotuneMode, 0);
    EXPECT_FLOAT_EQ (p.autotuneAmount, 50.0f);
    EXPECT_FLOAT_EQ (p.retuneSpeed, 40.0f);
    EXPECT_FLOAT_EQ (p.humanize, 20.0f);
    EXPECT_FLOAT_EQ (p.flexTune, 0.0f);
    EXPECT_FLOAT_EQ (p.vibrato, 100.0f);
    // Bit n stands for pitch class n: 0x0AB5 has bits 0, 2, 4, 5, 7, 9 and 11 set, the notes C D E
    // F G A B.
    EXPECT_EQ (p.scaleMask, 0x0AB5); // key C, scale Major
    EXPECT_FLOAT_EQ (p.tuningOffset, 0.0f);
    EXPECT_EQ (p.voiceFxMode, 0);
    EXPECT_FALSE (p.harmonyOn);
    EXPECT_EQ (p.harmonyVoice, 0);
    EXPECT_FLOAT_EQ (p.harmonyMix, 50.0f);
    EXPECT_FLOAT_EQ (p.gateThreshDb, -54.0f);
    EXPECT_FLOAT_EQ (p.gateRangeDb, -40.0f);
    EXPECT_FLOAT_EQ (p.compAmount, 40.0f);
    EXPECT_EQ (p.compMode, 0);
    EXPECT_FLOAT_EQ (p.compThreshDb, -15.0f);
    EXPECT_FLOAT_EQ (p.compRatio, 3.0f);
    EXPECT_FLOAT_EQ (p.compMakeupDb, 3.0f);
    EXPECT_FLOAT_EQ (p.makeupCapDb, 1000.0f);
    EXPECT_FLOAT_EQ (p.deEssAmount, 40.0f);
    EXPECT_FLOAT_EQ (p.reverbMix, 35.0f);
    EXPECT_FLOAT_EQ (p.reverbShortMix, 0.0f);
    EXPECT_FLOAT_EQ (p.echoMix, 0.0f);
    EXPECT_EQ (p.reverbMode, 0);
    EXPECT_TRUE (p.reverbOn);
    EXPECT_TRUE (p.echoOn);

    // The six default voice bands, not six flat bells (which a built record holds).
    for (int i = 0; i < 6; ++i)
    {
        expectBand (p.eqBands[(size_t) i], MultiBandEq::defaultVoiceBand (i), i);
        expectBand (d.eqBands[(size_t) i], EqBand {}, i);
    }
}

TEST (VoiceChainParams, ConvertsValuesAsTheChainUsesThem)
{
    struct Case
    {
        const char* name;
        std::map<juce::String, float> values;
        std::function<void (const VoiceChainParams&)> check;
    };
    // KEY 9 with SCALE 1 gives the seven notes of A minor, the same set as C major and so the same
    // mask. SCALE 5 takes the NOTE_ switches as absolute pitch classes: notes 0, 4 and 11 give
    // 0x001 + 0x010 + 0x800 = 0x0811, and KEY 5 does not rotate them.
    const Case cases[] = {
        { "tuning offset above range", { { "TUNING_OFFSET", 80.0f } },
          [] (const auto& p) { EXPECT_FLOAT_EQ (p.tuningOffset, 0.5f); } },
        { "tuning offset below range", { { "TUNING_OFFSET", -80.0f } },
          [] (const auto& p) { EXPECT_FLOAT_EQ (p.tuningOffset, -0.5f); } },
        { "tuning offset in cents", { { "TUNING_OFFSET", -25.0f } },
          [] (const auto& p) { EXPECT_FLOAT_EQ (p.tuningOffset, -0.25f); } },
        { "mic volume in percent", { { "MIC_VOLUME", 150.0f } },
          [] (const auto& p) { EXPECT_FLOAT_EQ (p.micVolume, 1.5f); } },
        { "booleans above one half", { { "BYPASS", 0.5f }, { "TUNE_ON", 0.5f }, { "HARMONY_ON", 0.51f } },
          [] (const auto& p) {
              // The comparison is strictly greater than 0.5. TUNE_ON defaults to true, so false
              // below shows that its 0.5 was read and compared.
              EXPECT_FALSE (p.bypass);
              EXPECT_FALSE (p.tuneOn);
              EXPECT_TRUE (p.harmonyOn);
          } },
        { "choices truncated", { { "COMP_MODE", 2.9f }, { "REVERB_MODE", 3.2f }, { "VOICE_FX_MODE", -0.7f } },
          [] (const auto& p) {
              EXPECT_EQ (p.compMode, 2);
              EXPECT_EQ (p.reverbMode, 3);
              // Truncation goes towards zero: -0.7 becomes 0, where rounding or flooring would
              // give -1.
              EXPECT_EQ (p.voiceFxMode, 0);
          } },
        { "key and scale", { { "KEY", 9.0f }, { "SCALE", 1.0f } },
          [] (const auto& p) { EXPECT_EQ (p.scaleMask, 0x0AB5); } },
        { "custom notes, 0.5 is off", { { "SCALE", 5.0f }, { "KEY", 5.0f }, { "NOTE_0", 1.0f }, { "NOTE_4", 0.6f },
                                         { "NOTE_7", 0.5f }, { "NOTE_11", 1.0f } },
          [] (const auto& p) { EXPECT_EQ (p.scaleMask, 0x0811); } },
        { "one EQ band", { { "EQ3_ON", 0.0f }, { "EQ3_TYPE", 4.0f }, { "EQ3_FREQ", 5000.0f }, { "EQ3_GAIN", -6.0f },
                           { "EQ3_Q", 2.0f }, { "EQ1_GAIN", 1.0f } },
          [] (const auto& p) {
              // IDs count bands from 1 and the array from 0, so EQ3 lands in eqBands[2].
              expectBand (p.eqBands[2], EqBand { 4, 5000.0f, -6.0f, 2.0f, false }, 2);
              EXPECT_FLOAT_EQ (p.eqBands[0].gain, 1.0f);
              EXPECT_EQ (p.eqBands[0].type, 0);
              expectBand (p.eqBands[5], MultiBandEq::defaultVoiceBand (5), 5);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.check (readVoiceChainParams (mapGetter (c.values)));
    }
}

TEST (VoiceChainParams, ReadsTheProcessorTreeByItsIds)
{
    TreeProcessor processor;

    // Every ID the reader asks for exists in the processor's layout.
    std::set<juce::String> asked;
    readVoiceChainParams ([&asked] (juce::StringRef id, float fallback) {
        asked.insert (juce::String (id));
        return fallback;
    });
    // 72 distinct IDs; the set drops repeats. The 30 is six bands of five fields, and the 12
    // matches NOTE_0 to NOTE_11, asked for although the fallback scale is Major and does not need
    // them.
    EXPECT_EQ (asked.size(), 1u + 1 + 1 + 1 + 5 + 12 + 2 + 1 + 1 + 3 + 2 + 5 + 30 + 4 + 1 + 2);
    for (const auto& id : asked)
        EXPECT_NE (processor.tree.getParameter (id), nullptr) << id;

    const auto getter = makeParameterTreeGetter (processor.tree);
    EXPECT_FLOAT_EQ (getter ("NO_SUCH_PARAMETER", -7.0f), -7.0f);

    // The layout's own defaults, then changed values.
    auto p = readVoiceChainParams (getter);
    // The layout's default differs from the reader's own fallback of C major, which applies only
    // when a getter lacks the ID.
    EXPECT_EQ (p.scaleMask, 0x0FFF); // the layout starts on Chromatic
    for (int i = 0; i < 6; ++i)
        expectBand (p.eqBands[(size_t) i], MultiBandEq::defaultVoiceBand (i), i);

    processor.set ("BYPASS", 1.0f);
    processor.set ("MIC_VOLUME", 120.0f);
    processor.set ("RETUNE_SPEED", 5.0f);
    processor.set ("KEY", 2.0f);
    processor.set ("SCALE", 0.0f);
    processor.set ("GATE_THRESH_DB", -40.0f);
    processor.set ("COMP_MODE", 3.0f);
    processor.set ("HARMONY_VOICE", 4.0f);
    processor.set ("EQ4_FREQ", 1234.5f);
    processor.set ("EQ6_ON", 0.0f);
    processor.set ("ECHO_ON", 0.0f);
    processor.set ("REVERB_SHORT_MIX", 15.0f);
    // The same getter sees the new values because it looks them up in the live tree at each call.
    p = readVoiceChainParams (getter);
    EXPECT_TRUE (p.bypass);
    EXPECT_FLOAT_EQ (p.micVolume, 1.2f);
    // Values stored through the 0 to 1 range can come back with a small rounding error, hence the
    // tolerance.
    EXPECT_NEAR (p.retuneSpeed, 5.0f, 1e-3f);
    // The major pattern 0x0AB5 moved up by 2 is 0x2AD4; bit 13 wraps to bit 1, which gives 0x0AD6.
    EXPECT_EQ (p.scaleMask, 0x0AD6); // D major: C#, D, E, F#, G, A, B
    EXPECT_FLOAT_EQ (p.gateThreshDb, -40.0f);
    EXPECT_EQ (p.compMode, 3);
    EXPECT_EQ (p.harmonyVoice, 4);
    EXPECT_NEAR (p.eqBands[3].frequency, 1234.5f, 0.01f);
    EXPECT_FALSE (p.eqBands[5].on);
    EXPECT_FALSE (p.echoOn);
    EXPECT_TRUE (p.reverbOn);
    EXPECT_FLOAT_EQ (p.reverbShortMix, 15.0f);

    // Reading from the tree on the audio thread allocates nothing.
    mireltest::allocationCount = 0;
    // Counting covers the read alone: the getter is built beforehand, and the flag goes off before
    // the expectation, whose own work could allocate.
    mireltest::countAllocations = true;
    p = readVoiceChainParams (getter);
    mireltest::countAllocations = false;
    EXPECT_EQ (mireltest::allocationCount, 0);
}

TEST (VoiceChainParams, JsonGetterTakesNumbersAndBooleansOnly)
{
    auto* obj = new juce::DynamicObject();
    obj->setProperty ("MIC_VOLUME", 80);
    obj->setProperty ("COMP_RATIO", 4.5);
    obj->setProperty ("TUNE_ON", false);
    obj->setProperty ("HARMONY_ON", true);
    obj->setProperty ("REVERB_MIX", "70");
    obj->setProperty ("ECHO_MIX", juce::var (juce::Array<juce::var> { 1, 2 }));
    obj->setProperty ("EQ2_GAIN", (juce::int64) -3);
    // The var takes a counted reference to the object, which is what frees it at the end.
    const juce::var saved (obj);

    const auto p = readVoiceChainParams (makeJsonParamGetter (saved));
    EXPECT_FLOAT_EQ (p.micVolume, 0.8f);
    EXPECT_FLOAT_EQ (p.compRatio, 4.5f);
    EXPECT_FALSE (p.tuneOn);
    EXPECT_TRUE (p.harmonyOn);
    EXPECT_FLOAT_EQ (p.reverbMix, 35.0f); // a string is not a number
    EXPECT_FLOAT_EQ (p.echoMix, 0.0f);
    EXPECT_FLOAT_EQ (p.eqBands[1].gain, -3.0f);
    EXPECT_FLOAT_EQ (p.deEssAmount, 40.0f); // missing

    // Not an object: every default.
    const auto none = readVoiceChainParams (makeJsonParamGetter (juce::var ("text")));
    EXPECT_FLOAT_EQ (none.micVolume, 1.0f);
    EXPECT_EQ (none.scaleMask, 0x0AB5);
}

TEST (VoiceChainParams, RangesAreTheProcessorParameterRanges)
{
    TreeProcessor host;
    for (const auto& id : voiceParamIds())
    {
        SCOPED_TRACE (id.id);
        auto* parameter = host.tree.getParameter (id.id);
        ASSERT_NE (parameter, nullptr);
        const auto range = host.tree.getParameterRange (id.id);
        EXPECT_FLOAT_EQ (id.minimum, range.start);
        EXPECT_FLOAT_EQ (id.maximum, range.end);
        // clamp hands out the fallback for non-finite input, so a fallback outside the range would
        // escape the limits.
        EXPECT_GE (id.fallback, id.minimum);
        EXPECT_LE (id.fallback, id.maximum);
    }
}

TEST (VoiceChainParams, ClampLimitsToTheRangeAndReplacesNonFiniteValues)
{
    const auto& echo = voiceParamIds()[VoiceParam::echoMix];
    const auto& gate = voiceParamIds()[VoiceParam::gateThreshDb];
    struct Case
    {
        const VoiceParamId& id;
        float in, out;
    };
    // Infinity gives the fallback, not the nearest limit as 1e30 does. NaN needs its own check
    // because comparisons with it are false, so a plain min and max might let it through.
    const Case cases[] = {
        { echo, 1e30f, 100.0f },
        { echo, -1e30f, 0.0f },
        { echo, 42.0f, 42.0f },
        { echo, std::numeric_limits<float>::infinity(), echo.fallback },
        { echo, std::numeric_limits<float>::quiet_NaN(), echo.fallback },
        { gate, 0.0f, -20.0f },
        { gate, -1000.0f, -80.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (c.id.clamp (c.in), c.out) << c.id.id << " " << c.in;
}
