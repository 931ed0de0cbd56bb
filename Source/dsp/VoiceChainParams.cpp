#include "dsp/VoiceChainParams.h"

#include "dsp/Scales.h"

#include <algorithm>
#include <cstdio>

namespace
{
// "NOTE_" + i and "EQ" + (band + 1) + "_" + suffix, built without allocating.
struct IdBuffer
{
    char text[24];

    static IdBuffer note (int pitchClass) noexcept
    {
        IdBuffer b;
        std::snprintf (b.text, sizeof (b.text), "NOTE_%d", pitchClass);
        return b;
    }

    static IdBuffer voiceEq (int band, const char* suffix) noexcept
    {
        IdBuffer b;
        std::snprintf (b.text, sizeof (b.text), "EQ%d_%s", band + 1, suffix);
        return b;
    }
};
} // namespace

VoiceChainParams readVoiceChainParams (const ParamGetter& getter)
{
    VoiceChainParams p;
    const VoiceChainParams d;

    auto value = [&getter] (const char* id, float fallback) { return getter (juce::StringRef (id), fallback); };
    auto flag = [&value] (const char* id, bool fallback) { return value (id, fallback ? 1.0f : 0.0f) > 0.5f; };
    auto choice = [&value] (const char* id) { return (int) value (id, 0.0f); };

    p.bypass = flag ("BYPASS", d.bypass);
    p.micVolume = value ("MIC_VOLUME", 100.0f) / 100.0f;
    p.tuneOn = flag ("TUNE_ON", true);
    p.autotuneMode = choice ("AUTOTUNE_MODE");
    p.autotuneAmount = value ("AUTOTUNE_AMOUNT", d.autotuneAmount);
    p.retuneSpeed = value ("RETUNE_SPEED", d.retuneSpeed);
    p.humanize = value ("HUMANIZE", d.humanize);
    p.flexTune = value ("FLEX_TUNE", d.flexTune);
    p.vibrato = value ("VIBRATO", d.vibrato);

    int customMask = 0;
    for (int i = 0; i < 12; ++i)
        if (value (IdBuffer::note (i).text, 0.0f) > 0.5f)
            customMask |= 1 << i;
    p.scaleMask = scalePitchClassMask (choice ("KEY"), choice ("SCALE"), customMask);
    p.tuningOffset = std::clamp (value ("TUNING_OFFSET", 0.0f) / 100.0f, -0.5f, 0.5f);

    p.voiceFxMode = choice ("VOICE_FX_MODE");
    p.harmonyOn = flag ("HARMONY_ON", false);
    p.harmonyVoice = choice ("HARMONY_VOICE");
    p.harmonyMix = value ("HARMONY_MIX", d.harmonyMix);
    p.gateThreshDb = value ("GATE_THRESH_DB", d.gateThreshDb);
    p.gateRangeDb = value ("GATE_RANGE_DB", d.gateRangeDb);
    p.compAmount = value ("COMP_AMOUNT", d.compAmount);
    p.compMode = choice ("COMP_MODE");
    p.compThreshDb = value ("COMP_THRESH_DB", d.compThreshDb);
    p.compRatio = value ("COMP_RATIO", d.compRatio);
    p.compMakeupDb = value ("COMP_MAKEUP_DB", d.compMakeupDb);

    for (int i = 0; i < (int) p.eqBands.size(); ++i)
    {
        const auto def = MultiBandEq::defaultVoiceBand (i);
        auto& band = p.eqBands[(size_t) i];
        band.on = value (IdBuffer::voiceEq (i, "ON").text, def.on ? 1.0f : 0.0f) > 0.5f;
        band.type = (int) value (IdBuffer::voiceEq (i, "TYPE").text, (float) def.type);
        band.frequency = value (IdBuffer::voiceEq (i, "FREQ").text, def.frequency);
        band.gain = value (IdBuffer::voiceEq (i, "GAIN").text, def.gain);
        band.q = value (IdBuffer::voiceEq (i, "Q").text, def.q);
    }

    p.deEssAmount = value ("DEESS_AMOUNT", d.deEssAmount);
    p.reverbMix = value ("REVERB_MIX", d.reverbMix);
    p.reverbShortMix = value ("REVERB_SHORT_MIX", d.reverbShortMix);
    p.echoMix = value ("ECHO_MIX", d.echoMix);
    p.reverbMode = choice ("REVERB_MODE");
    p.reverbOn = flag ("REVERB_ON", true);
    p.echoOn = flag ("ECHO_ON", true);
    return p;
}

ParamGetter makeJsonParamGetter (const juce::var& object)
{
    return [object] (juce::StringRef id, float fallback) {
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
            return (float) (double) v;
        return fallback;
    };
}
