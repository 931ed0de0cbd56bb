/*
 * Turns presets into ordered lists of parameter values and writes such lists to the parameter
 * tree. studioPresetParameters first appends the general lists of the tune mode and the EQ bands,
 * then adds the preset's own values behind them. This relies on applyParameterList working from
 * front to back, so that a later entry replaces an earlier one with the same ID.
 */
#include "PresetParameterLists.h"

std::optional<EqPresetGains> eqPresetGains (int eqPreset)
{
    switch (eqPreset)
    {
        case 1: return EqPresetGains { -3.0f, -2.0f, 4.5f, 6.0f };  // Vocal Bright
        case 2: return EqPresetGains { 2.5f, 1.0f, 1.5f, 1.0f };    // Warm Body
        case 3: return EqPresetGains { -5.0f, -4.5f, 2.0f, 3.0f };  // De-Mud
        // No value is different from four zero gains: it tells the caller that the choice has no
        // gains to apply.
        default: return std::nullopt;
    }
}

ParameterList tuneModeParameters (int autotuneMode)
{
    struct Mode { float retune, humanize, flex, vibrato; };
    static constexpr Mode modes[] = {
        { 40.0f, 20.0f, 0.0f, 80.0f },   // Classic
        { 110.0f, 60.0f, 50.0f, 100.0f }, // Natural
        { 0.0f, 0.0f, 0.0f, 0.0f },      // Hard Tune
    };
    // Guards the table index; the empty list makes a caller leave the four knobs as they are.
    if (autotuneMode < 0 || autotuneMode > 2)
        return {};

    const auto& m = modes[autotuneMode];
    return { { ParamIDs::RETUNE_SPEED, m.retune },
             { ParamIDs::HUMANIZE, m.humanize },
             { ParamIDs::FLEX_TUNE, m.flex },
             { ParamIDs::VIBRATO, m.vibrato } };
}

ParameterList voiceEqBandParameters (float g2, float g3, float g5, float g6)
{
    // The arguments count bands from 1 but the array from 0, so g2 lands at index 1 and g5 at
    // index 4.
    const float gains[numVoiceEqBands] = { 0.0f, g2, g3, 0.0f, g5, g6 };
    ParameterList list;
    list.reserve (numVoiceEqBands * 5);
    for (int band = 0; band < numVoiceEqBands; ++band)
    {
        const auto& d = voiceEqBandDefaults[band];
        list.push_back ({ voiceEqParamId (band, ParamIDs::BAND_ON), d.on ? 1.0f : 0.0f });
        list.push_back ({ voiceEqParamId (band, ParamIDs::BAND_TYPE), (float) d.type });
        list.push_back ({ voiceEqParamId (band, ParamIDs::BAND_FREQ), d.frequency });
        list.push_back ({ voiceEqParamId (band, ParamIDs::BAND_Q), d.q });
        list.push_back ({ voiceEqParamId (band, ParamIDs::BAND_GAIN), gains[band] });
    }
    return list;
}

ParameterList studioPresetParameters (const BuiltinStudioPreset& p)
{
    ParameterList list;
    // At most 52 entries are added: 46 fixed ones and up to 6 overrides.
    list.reserve (56);
    auto add = [&list] (const juce::String& id, float value) { list.push_back ({ id, value }); };
    auto append = [&list] (const ParameterList& more) { list.insert (list.end(), more.begin(), more.end()); };

    add (ParamIDs::AUTOTUNE_AMOUNT, p.tuneAmount);
    add (ParamIDs::AUTOTUNE_MODE, (float) p.tuneMode);
    append (tuneModeParameters (p.tuneMode));

    append (voiceEqBandParameters (p.eq2Gain, p.eq3Gain, p.eq5Gain, p.eq6Gain));
    // This and the next entry must follow the band list, which has already entered the default
    // frequency of band 0 and a gain of 0 for band 3.
    add (voiceEqParamId (0, ParamIDs::BAND_FREQ), p.lowCutHz);
    add (voiceEqParamId (3, ParamIDs::BAND_GAIN), p.eq4Gain);
    add (ParamIDs::EQ_PRESET, 0.0f);

    add (ParamIDs::DEESS_AMOUNT, p.deEss);
    add (ParamIDs::COMP_AMOUNT, p.comp);
    add (ParamIDs::COMP_MODE, (float) p.compMode);
    add (ParamIDs::REVERB_MIX, p.reverbMix);
    add (ParamIDs::REVERB_MODE, (float) p.reverbMode);

    // short reverb and echo implied by the reverb mode
    if (p.reverbMode == 0 || p.reverbMode == 2) // Room, Plate
    {
        // With a reverbMix of 30, both modes get a short reverb of 21; the echo is 12 for mode 2
        // and 0 for mode 0.
        add (ParamIDs::REVERB_SHORT_MIX, 0.7f * p.reverbMix);
        add (ParamIDs::ECHO_MIX, p.reverbMode == 2 ? 0.4f * p.reverbMix : 0.0f);
    }
    else // Hall, Lush Echo and anything else
    {
        // With a reverbMix of 30, mode 3 gets an echo of 24; the other modes here get 20 whatever
        // the mix is.
        add (ParamIDs::REVERB_SHORT_MIX, 15.0f);
        add (ParamIDs::ECHO_MIX, p.reverbMode == 3 ? 0.8f * p.reverbMix : 20.0f);
    }

    // A negative preset value means "not set" and keeps the value entered above, while 0 is a real
    // override. These come last so that they win over the tune mode and the reverb rule.
    const std::pair<const char*, float> overrides[] = {
        { ParamIDs::RETUNE_SPEED, p.retuneSpeed }, { ParamIDs::HUMANIZE, p.humanize },
        { ParamIDs::FLEX_TUNE, p.flexTune },       { ParamIDs::VIBRATO, p.vibrato },
        { ParamIDs::REVERB_SHORT_MIX, p.shortReverb }, { ParamIDs::ECHO_MIX, p.echo },
    };
    for (const auto& [id, value] : overrides)
        if (value >= 0.0f)
            add (id, value);

    return list;
}

void applyParameterList (juce::AudioProcessorValueTreeState& tree, const ParameterList& list)
{
    // An ID that appears twice is set twice, so the host is also notified of the earlier value
    // before the final one.
    for (const auto& entry : list)
        if (auto* p = tree.getParameter (entry.id))
            p->setValueNotifyingHost (p->convertTo0to1 (entry.value));
}

const juce::StringArray& studioPresetParameterIds()
{
    // Built once on first use and then shared, so the returned reference stays valid for later
    // calls.
    static const juce::StringArray ids = [] {
        juce::StringArray list { ParamIDs::AUTOTUNE_AMOUNT, ParamIDs::AUTOTUNE_MODE, ParamIDs::RETUNE_SPEED,
                                 ParamIDs::HUMANIZE,        ParamIDs::FLEX_TUNE,     ParamIDs::VIBRATO,
                                 ParamIDs::EQ_PRESET };
        for (int band = 0; band < numVoiceEqBands; ++band)
            for (auto* suffix : { ParamIDs::BAND_ON, ParamIDs::BAND_TYPE, ParamIDs::BAND_FREQ, ParamIDs::BAND_GAIN, ParamIDs::BAND_Q })
                list.add (voiceEqParamId (band, suffix));
        list.addArray ({ ParamIDs::DEESS_AMOUNT, ParamIDs::COMP_AMOUNT, ParamIDs::COMP_MODE, ParamIDs::REVERB_MIX,
                         ParamIDs::REVERB_MODE, ParamIDs::REVERB_SHORT_MIX, ParamIDs::ECHO_MIX });
        return list;
    }();
    return ids;
}
