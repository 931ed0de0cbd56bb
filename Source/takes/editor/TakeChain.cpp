/*
 * Reads and rebuilds the settings object a take's voice is rendered with, and takes values for it
 * from the parameter tree. Changes go through deriveChain, which copies the base into a new
 * object; withChainChange builds on it and marks the result as edited. captureCurrentSettings
 * collects tree values in the form deriveChain takes, while snapToParameter makes a single value
 * legal for its parameter.
 */
#include "takes/editor/TakeChain.h"

#include "I18n.h"
#include "ParameterLayout.h"
#include "dsp/ParamIDs.h"
#include "presets/SharedPreset.h"
#include "services/JsonFields.h"

#include <cmath>

namespace
{
const juce::Identifier sourceKey ("_source"), editedKey ("_edited");
}

float chainNumber (const juce::var& chain, const juce::String& key, float fallback)
{
    if (! isJsonObject (chain))
        return fallback;
    const auto value = chain.getProperty (juce::Identifier (key), juce::var());
    if (value.isBool())
        return (bool) value ? 1.0f : 0.0f;
    if (value.isInt() || value.isInt64() || value.isDouble())
        return (float) (double) value;
    // Text is not parsed: a "0.5" stored as a string gives the fallback.
    return fallback;
}

juce::String chainSource (const juce::var& chain)
{
    if (isJsonObject (chain))
    {
        const auto source = chain.getProperty (sourceKey, juce::var()).toString();
        if (source.isNotEmpty())
            return source;
    }
    return "recorded";
}

bool isChainEdited (const juce::var& chain)
{
    return isJsonObject (chain) && jsonTruth (chain.getProperty (editedKey, juce::var()));
}

juce::var deriveChain (const juce::var& base, const std::vector<ParameterValue>& values, const juce::String& source)
{
    auto* object = new juce::DynamicObject();
    juce::var chain (object);
    // The copy is shallow: a nested object or array stays shared with the base, so it must not be
    // changed through the new chain.
    if (auto* from = base.getDynamicObject())
        for (const auto& property : from->getProperties())
            object->setProperty (property.name, property.value);
    // An ID the base already has keeps its place and takes the new value, others go to the end: A
    // 1, B 2 with the values A 3, C 4 gives A 3, B 2, C 4. Empty IDs are skipped, as an Identifier
    // must not be empty.
    for (const auto& entry : values)
        if (entry.id.isNotEmpty())
            object->setProperty (juce::Identifier (entry.id), (double) entry.value);
    object->setProperty (sourceKey, source);
    object->removeProperty (editedKey);
    return chain;
}

juce::var withChainChange (const juce::var& base, const juce::String& key, float value)
{
    auto chain = deriveChain (base, { { key, value } }, chainSource (base));
    // Has to follow deriveChain, which removes this mark from what it copies.
    chain.getDynamicObject()->setProperty (editedKey, true);
    return chain;
}

float snapToParameter (const juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    auto* parameter = tree.getParameter (id);
    if (parameter == nullptr)
        return value;
    // Has to come before the range maths, since NaN passes through jlimit.
    if (! std::isfinite (value))
        return (float) parameterDefaultValue (*parameter);
    const auto& range = parameter->getNormalisableRange();
    const float proportion = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (range.snapToLegalValue (value)));
    const auto legal = sanitiseParameterValue (tree, id, (double) range.convertFrom0to1 (proportion));
    // When sanitiseParameterValue yields nothing, the value comes back as given, not snapped.
    return legal ? (float) *legal : value;
}

const juce::StringArray& currentSettingsParameterIds()
{
    static const juce::StringArray ids = [] {
        juce::StringArray list { ParamIDs::TUNE_ON,     ParamIDs::AUTOTUNE_AMOUNT, ParamIDs::AUTOTUNE_MODE,
                                 ParamIDs::RETUNE_SPEED, ParamIDs::HUMANIZE,       ParamIDs::FLEX_TUNE,
                                 ParamIDs::VIBRATO,     ParamIDs::COMP_AMOUNT,     ParamIDs::COMP_MODE,
                                 ParamIDs::DEESS_AMOUNT, ParamIDs::EQ_PRESET,      ParamIDs::REVERB_ON,
                                 ParamIDs::REVERB_MIX,  ParamIDs::REVERB_MODE,     ParamIDs::REVERB_SHORT_MIX,
                                 ParamIDs::ECHO_ON,     ParamIDs::ECHO_MIX,        ParamIDs::VOICE_FX_MODE,
                                 ParamIDs::HARMONY_ON,  ParamIDs::HARMONY_VOICE,   ParamIDs::HARMONY_MIX };
        // 21 fixed IDs come first and each band adds five, so six bands make 51.
        for (int band = 0; band < numVoiceEqBands; ++band)
            for (const auto* suffix : { ParamIDs::BAND_ON, ParamIDs::BAND_TYPE, ParamIDs::BAND_FREQ, ParamIDs::BAND_GAIN,
                                        ParamIDs::BAND_Q })
                list.add (voiceEqParamId (band, suffix));
        return list;
    }();
    return ids;
}

std::vector<ParameterValue> captureCurrentSettings (const juce::AudioProcessorValueTreeState& tree)
{
    std::vector<ParameterValue> values;
    // An ID unknown to the tree is left out, so the result can be shorter than the list and must
    // be matched by ID, not by index.
    for (const auto& id : currentSettingsParameterIds())
        if (auto* raw = tree.getRawParameterValue (id))
            values.push_back ({ id, raw->load() });
    return values;
}

juce::String harmonyIntervalName (int interval)
{
    static const char* const names[] = { NEEDS_TRANS ("Off"),      NEEDS_TRANS ("3rd Up"),      NEEDS_TRANS ("5th Up"),
                                         NEEDS_TRANS ("3rd Down"), NEEDS_TRANS ("Octave Down"), NEEDS_TRANS ("Octave Up") };
    return TRANS (names[juce::jlimit (0, 5, interval)]);
}
