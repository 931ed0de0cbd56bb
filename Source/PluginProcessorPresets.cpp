/*
 * Writes preset values into the parameters and remembers them, so that later edits can be noticed.
 * Applying a preset sets the parameters first; the live values are then read back and stored as
 * properties of a child of the state tree, which is what the change check compares against. That
 * child has three states: missing means nothing was recorded yet, empty means the record was
 * cleared on purpose, and filled means there are values to compare.
 */
#include "PluginProcessor.h"
#include "PresetParameterLists.h"
#include "presets/PresetReference.h"
#include "I18n.h"

#include <cmath>

namespace
{
const juce::Identifier referenceType ("PresetReference");
} // namespace

BuiltinStudioPreset LarimonAudioProcessor::getStudioPreset (int n) const
{
    // An index out of range is clamped, not refused. The compiled-in table answers when there is
    // no snapshot or its list is too short to hold n.
    n = juce::jlimit (0, numBuiltinStudioPresets - 1, n);
    const auto snapshot = studioPresets->getSnapshot();
    if (snapshot != nullptr && (int) snapshot->builtins.size() > n)
        return snapshot->builtins[(size_t) n].values;
    return builtinStudioPresets[(size_t) n];
}

bool LarimonAudioProcessor::applyStudioPreset (const juce::String& key)
{
    const auto snapshot = studioPresets->getSnapshot();
    if (snapshot == nullptr)
        return false;
    for (const auto& entry : snapshot->online)
        if (entry.key == key)
        {
            // The values go in before setPresetReference(), which captures the live parameters;
            // the other way round, the old settings would be recorded as the preset.
            applyStudioPresetValues (entry.values);
            setUserPresetReference (*this, {});
            setOnlinePresetReference (*this, entry.key, i18n::instance().english.load() ? entry.nameEn : entry.nameVi);
            setPresetReference();
            return true;
        }
    return false;
}

void LarimonAudioProcessor::applyStudioPresetValues (const BuiltinStudioPreset& preset)
{
    applyParameterList (parameters, studioPresetParameters (preset));
}

juce::NamedValueSet LarimonAudioProcessor::capturePresetValues() const
{
    juce::NamedValueSet values;
    for (const auto& id : studioPresetParameterIds())
        if (auto* raw = parameters.getRawParameterValue (id))
            values.set (id, (double) raw->load());
    return values;
}

void LarimonAudioProcessor::setPresetReference()
{
    auto reference = parameters.state.getOrCreateChildWithName (referenceType, nullptr);
    reference.removeAllProperties (nullptr);
    for (const auto& value : capturePresetValues())
        reference.setProperty (value.name, value.value, nullptr);
}

void LarimonAudioProcessor::clearPresetReference()
{
    // The child stays, only emptied: removing it would make hasChangedSincePreset() adopt the
    // current values and report no change.
    parameters.state.getOrCreateChildWithName (referenceType, nullptr).removeAllProperties (nullptr);
}

bool LarimonAudioProcessor::hasChangedSincePreset()
{
    const auto reference = parameters.state.getChildWithName (referenceType);
    if (! reference.isValid())
    {
        setPresetReference();
        return false;
    }
    if (reference.getNumProperties() == 0)
        return true;

    if (presetParameters.empty())
        for (const auto& id : studioPresetParameterIds())
            if (auto* p = parameters.getParameter (id))
                presetParameters.push_back ({ p, juce::Identifier (id) });
    // Both sides are compared on the 0..1 scale, so one tolerance suits parameters of very
    // different ranges. A parameter without a stored value is skipped.
    for (const auto& [p, name] : presetParameters)
    {
        const auto* stored = reference.getPropertyPointer (name);
        if (stored == nullptr)
            continue;
        // A stored value that is no number counts as a change.
        if (! (std::abs (p->convertTo0to1 ((float) *stored) - p->getValue()) <= 0.0001f))
            return true;
    }
    return false;
}
