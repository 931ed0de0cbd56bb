/*
 * Maps between named parameters and the VoiceChainParams record that the voice chain reads. A
 * table built on first use gives each VoiceParam index its ID, fallback and range. Values come in
 * as an array in table order, or through a getter asked by ID; the getter path fills such an array
 * first, so both end in the same conversion of percentages, flags, choices and the note mask.
 * Neither path applies the table's ranges: a caller that needs them enforced uses
 * VoiceParamId::clamp on its values beforehand.
 */
#include "dsp/VoiceChainParams.h"

#include "dsp/Scales.h"

#include <algorithm>
#include <cmath>
#include <limits>

const std::array<VoiceParamId, VoiceParam::count>& voiceParamIds() noexcept
{
    // The lambda runs once, on the first call, and C++ makes that initialisation thread-safe;
    // later calls only return the reference. An index without a set() line would keep a null id,
    // so a new VoiceParam entry needs one here.
    static const auto table = [] {
        using namespace ParamIDs;
        // Fallbacks are taken from a default record where parameter and record share a unit, so
        // the two cannot drift apart.
        const VoiceChainParams d;
        std::array<VoiceParamId, VoiceParam::count> t {};
        auto set = [&t] (int index, const char* id, float fallback, float minimum = 0.0f, float maximum = 1.0f) {
            t[(size_t) index] = { id, fallback, minimum, maximum };
        };
        auto flag = [] (bool b) { return b ? 1.0f : 0.0f; };

        set (VoiceParam::bypass, BYPASS, flag (d.bypass));
        // The parameter is a percentage and the record a linear gain, so d.micVolume (1.0) cannot
        // serve as the fallback: 100 here becomes 1.0 in the reader, and the maximum of 150
        // becomes 1.5.
        set (VoiceParam::micVolume, MIC_VOLUME, 100.0f, 0.0f, 150.0f);
        set (VoiceParam::tuneOn, TUNE_ON, 1.0f);
        set (VoiceParam::autotuneMode, AUTOTUNE_MODE, 0.0f, 0.0f, 4.0f);
        set (VoiceParam::autotuneAmount, AUTOTUNE_AMOUNT, d.autotuneAmount, 0.0f, 100.0f);
        set (VoiceParam::retuneSpeed, RETUNE_SPEED, d.retuneSpeed, 0.0f, 400.0f);
        set (VoiceParam::humanize, HUMANIZE, d.humanize, 0.0f, 100.0f);
        set (VoiceParam::flexTune, FLEX_TUNE, d.flexTune, 0.0f, 100.0f);
        set (VoiceParam::vibrato, VIBRATO, d.vibrato, 0.0f, 100.0f);
        // The table stores only the pointers, which stay valid because string literals live as
        // long as the program.
        static constexpr const char* noteIds[12] = { "NOTE_0", "NOTE_1", "NOTE_2", "NOTE_3", "NOTE_4", "NOTE_5",
                                                     "NOTE_6", "NOTE_7", "NOTE_8", "NOTE_9", "NOTE_10", "NOTE_11" };
        for (int i = 0; i < 12; ++i)
            set (VoiceParam::note0 + i, noteIds[i], 0.0f);
        set (VoiceParam::key, KEY, 0.0f, 0.0f, 11.0f);
        set (VoiceParam::scale, SCALE, 0.0f, 0.0f, 6.0f);
        set (VoiceParam::tuningOffset, TUNING_OFFSET, 0.0f, -50.0f, 50.0f);
        set (VoiceParam::voiceFxMode, VOICE_FX_MODE, 0.0f, 0.0f, 10.0f);
        set (VoiceParam::harmonyOn, HARMONY_ON, 0.0f);
        set (VoiceParam::harmonyVoice, HARMONY_VOICE, 0.0f, 0.0f, 4.0f);
        set (VoiceParam::harmonyMix, HARMONY_MIX, d.harmonyMix, 0.0f, 100.0f);
        set (VoiceParam::gateThreshDb, GATE_THRESH_DB, d.gateThreshDb, -80.0f, -20.0f);
        set (VoiceParam::gateRangeDb, GATE_RANGE_DB, d.gateRangeDb, -60.0f, 0.0f);
        set (VoiceParam::compAmount, COMP_AMOUNT, d.compAmount, 0.0f, 100.0f);
        set (VoiceParam::compMode, COMP_MODE, 0.0f, 0.0f, 3.0f);
        set (VoiceParam::compThreshDb, COMP_THRESH_DB, d.compThreshDb, -40.0f, 0.0f);
        set (VoiceParam::compRatio, COMP_RATIO, d.compRatio, 1.0f, 10.0f);
        set (VoiceParam::compMakeupDb, COMP_MAKEUP_DB, d.compMakeupDb, 0.0f, 18.0f);
        static constexpr const char* eqIds[6][5] = {
            { "EQ1_ON", "EQ1_TYPE", "EQ1_FREQ", "EQ1_GAIN", "EQ1_Q" },
            { "EQ2_ON", "EQ2_TYPE", "EQ2_FREQ", "EQ2_GAIN", "EQ2_Q" },
            { "EQ3_ON", "EQ3_TYPE", "EQ3_FREQ", "EQ3_GAIN", "EQ3_Q" },
            { "EQ4_ON", "EQ4_TYPE", "EQ4_FREQ", "EQ4_GAIN", "EQ4_Q" },
            { "EQ5_ON", "EQ5_TYPE", "EQ5_FREQ", "EQ5_GAIN", "EQ5_Q" },
            { "EQ6_ON", "EQ6_TYPE", "EQ6_FREQ", "EQ6_GAIN", "EQ6_Q" },
        };
        for (int b = 0; b < 6; ++b)
        {
            // The EQ fallbacks come from MultiBandEq, not from the record's eqBands, which are
            // merely value-initialised. Five slots per band: b = 2 puts EQ3_ON at eqBand0 + 10 and
            // EQ3_Q at eqBand0 + 14, the same stride the reader uses.
            const auto def = MultiBandEq::defaultVoiceBand (b);
            const int at = VoiceParam::eqBand0 + 5 * b;
            set (at, eqIds[b][0], flag (def.on));
            set (at + 1, eqIds[b][1], (float) def.type, 0.0f, 4.0f);
            set (at + 2, eqIds[b][2], def.frequency, 20.0f, 20000.0f);
            set (at + 3, eqIds[b][3], def.gain, -18.0f, 18.0f);
            set (at + 4, eqIds[b][4], def.q, 0.1f, 10.0f);
        }
        set (VoiceParam::deEssAmount, DEESS_AMOUNT, d.deEssAmount, 0.0f, 100.0f);
        set (VoiceParam::reverbMix, REVERB_MIX, d.reverbMix, 0.0f, 100.0f);
        set (VoiceParam::reverbShortMix, REVERB_SHORT_MIX, d.reverbShortMix, 0.0f, 100.0f);
        set (VoiceParam::echoMix, ECHO_MIX, d.echoMix, 0.0f, 100.0f);
        set (VoiceParam::reverbMode, REVERB_MODE, 0.0f, 0.0f, 3.0f);
        set (VoiceParam::reverbOn, REVERB_ON, 1.0f);
        set (VoiceParam::echoOn, ECHO_ON, 1.0f);
        return t;
    }();
    return table;
}

float VoiceParamId::clamp (float value) const noexcept
{
    // The finite test has to come first, because std::clamp passes NaN through. Infinity also
    // gives the fallback, not the nearer end: for the retune speed 500 becomes 400, but +inf
    // becomes 40.
    return std::isfinite (value) ? std::clamp (value, minimum, maximum) : fallback;
}

// Expects finite values of a size an int can hold, since choices are cast directly. inputMuted and
// makeupCapDb have no parameter and leave here with their defaults, so the caller sets them
// afterwards.
VoiceChainParams readVoiceChainParams (const VoiceParamValues& v) noexcept
{
    VoiceChainParams p;
    auto value = [&v] (int index) { return v[(size_t) index]; };
    auto flag = [&value] (int index) { return value (index) > 0.5f; };
    // The cast truncates: 2.9 reads as choice 2.
    auto choice = [&value] (int index) { return (int) value (index); };

    p.bypass = flag (VoiceParam::bypass);
    p.micVolume = value (VoiceParam::micVolume) / 100.0f;
    p.tuneOn = flag (VoiceParam::tuneOn);
    p.autotuneMode = choice (VoiceParam::autotuneMode);
    p.autotuneAmount = value (VoiceParam::autotuneAmount);
    p.retuneSpeed = value (VoiceParam::retuneSpeed);
    p.humanize = value (VoiceParam::humanize);
    p.flexTune = value (VoiceParam::flexTune);
    p.vibrato = value (VoiceParam::vibrato);

    // Bit i stands for note i, so notes 0, 4 and 7 give 1 + 16 + 128 = 145. The mask is built
    // whatever scale is chosen and handed over together with key and scale.
    int customMask = 0;
    for (int i = 0; i < 12; ++i)
        if (value (VoiceParam::note0 + i) > 0.5f)
            customMask |= 1 << i;
    p.scaleMask = scalePitchClassMask (choice (VoiceParam::key), choice (VoiceParam::scale), customMask);
    // Hundredths of a semitone become semitones: -25 gives -0.25. The clamp keeps the record's
    // promised range even for a saved value that was never limited, such as 80, which gives 0.5.
    p.tuningOffset = std::clamp (value (VoiceParam::tuningOffset) / 100.0f, -0.5f, 0.5f);

    p.voiceFxMode = choice (VoiceParam::voiceFxMode);
    p.harmonyOn = flag (VoiceParam::harmonyOn);
    p.harmonyVoice = choice (VoiceParam::harmonyVoice);
    p.harmonyMix = value (VoiceParam::harmonyMix);
    p.gateThreshDb = value (VoiceParam::gateThreshDb);
    p.gateRangeDb = value (VoiceParam::gateRangeDb);
    p.compAmount = value (VoiceParam::compAmount);
    p.compMode = choice (VoiceParam::compMode);
    p.compThreshDb = value (VoiceParam::compThreshDb);
    p.compRatio = value (VoiceParam::compRatio);
    p.compMakeupDb = value (VoiceParam::compMakeupDb);

    for (int i = 0; i < (int) p.eqBands.size(); ++i)
    {
        // The loop follows the size of eqBands, while the enum reserves exactly 30 slots. A
        // seventh band without more slots there would read deEssAmount as its ON value.
        const int at = VoiceParam::eqBand0 + 5 * i;
        auto& band = p.eqBands[(size_t) i];
        band.on = value (at) > 0.5f;
        band.type = (int) value (at + 1);
        band.frequency = value (at + 2);
        band.gain = value (at + 3);
        band.q = value (at + 4);
    }

    p.deEssAmount = value (VoiceParam::deEssAmount);
    p.reverbMix = value (VoiceParam::reverbMix);
    p.reverbShortMix = value (VoiceParam::reverbShortMix);
    p.echoMix = value (VoiceParam::echoMix);
    p.reverbMode = choice (VoiceParam::reverbMode);
    p.reverbOn = flag (VoiceParam::reverbOn);
    p.echoOn = flag (VoiceParam::echoOn);
    return p;
}

// Unlike the array version this one may throw, for instance when the std::function is empty.
VoiceChainParams readVoiceChainParams (const ParamGetter& getter)
{
    const auto& ids = voiceParamIds();
    VoiceParamValues values {};
    for (size_t i = 0; i < ids.size(); ++i)
        values[i] = getter (juce::StringRef (ids[i].id), ids[i].fallback);
    return readVoiceChainParams (values);
}

ParamGetter makeJsonParamGetter (const juce::var& object)
{
    // Capturing the var by value shares ownership of the reference-counted object, so the getter
    // stays usable after the caller's var is gone. It is not a deep copy: later changes to the
    // object show through.
    return [object] (juce::StringRef id, float fallback) {
        // A var that holds no object, such as the result of a failed parse, makes each lookup
        // return its fallback.
        auto* obj = object.getDynamicObject();
        if (obj == nullptr)
            return fallback;
        const juce::Identifier name { juce::String (id) };
        if (! obj->hasProperty (name))
            return fallback;
        const auto& v = obj->getProperty (name);
        if (v.isBool())
            return (bool) v ? 1.0f : 0.0f;
        if (v.isInt() || v.isInt64() || v.isDouble())
        {
            // Beyond the float range the cast is undefined: held at its ends.
            constexpr double most = std::numeric_limits<float>::max();
            const double d = (double) v;
            return std::isfinite (d) ? (float) std::clamp (d, -most, most) : fallback;
        }
        // Text, arrays and nested objects end here; a number stored as the string "40" is not
        // parsed.
        return fallback;
    };
}
