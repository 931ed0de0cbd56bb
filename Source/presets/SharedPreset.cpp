/*
 * Captures, reads, writes, compares and applies shared presets, all against the plugin's parameter
 * tree. Values are held in plain units, not the normalised 0 to 1 form, and are keyed by parameter
 * identifier in separate sound and device sets. Readers fill a SharedPreset, diffSharedPreset
 * works out what it would change, and applySharedPreset carries that out. The completeSound flag
 * decides whether a sound value missing from the preset means the default or "leave as it is".
 */
#include "presets/SharedPreset.h"
#include "AppVersion.h"
#include "dsp/ParamIDs.h"
#include "PresetParameterLists.h"
#include "presets/CommunityPresets.h"
#include "presets/JsonStoreFile.h"
#include "presets/PresetNames.h"
#include "services/JsonFields.h"
#include "I18n.h"

#include <cmath>

namespace
{
constexpr int maxNameLength = 32;
constexpr int maxDescLength = 200;
constexpr int maxAppLength = 16;

juce::String cleanName (const juce::String& text, int maxLength = maxNameLength)
{
    return cleanPresetText (text, maxLength, true);
}

juce::String cleanDescription (const juce::String& text)
{
    return cleanPresetText (text, maxDescLength, false);
}

double plainValue (const juce::RangedAudioParameter& p)
{
    return p.convertFrom0to1 (p.getValue());
}

juce::DynamicObject* objectOf (const juce::var& value)
{
    return value.getDynamicObject();
}

// Readers call this only once their input has been accepted, so no old values mix with the new
// ones and a refused input leaves the caller's preset untouched.
void reset (SharedPreset& preset)
{
    preset = SharedPreset {};
}

void nameFallback (SharedPreset& preset)
{
    if (preset.name.isEmpty())
        preset.name = TRANS ("Shared preset");
}
} // namespace

// The studio list extended by further switches and voice parameters, built once on first use. Its
// order is also the order of the exported JSON, of the differences and of applying them.
const juce::StringArray& sharedSoundParameterIds()
{
    static const juce::StringArray ids = [] {
        auto list = studioPresetParameterIds();
        list.addArray ({ ParamIDs::TUNE_ON, ParamIDs::REVERB_ON, ParamIDs::ECHO_ON, ParamIDs::HARMONY_ON,
                         ParamIDs::HARMONY_VOICE, ParamIDs::HARMONY_MIX, ParamIDs::VOICE_FX_MODE });
        return list;
    }();
    return ids;
}

// These values are captured, exported and read, but diffSharedPreset looks only at the sound list,
// so applying a preset does not change them.
const juce::StringArray& sharedDeviceParameterIds()
{
    static const juce::StringArray ids { ParamIDs::INPUT_TRIM_DB,  ParamIDs::MIC_VOLUME,     ParamIDs::MUSIC_VOLUME,
                                         ParamIDs::MONITOR_LEVEL,  ParamIDs::SFX_VOLUME,     ParamIDs::GATE_THRESH_DB,
                                         ParamIDs::GATE_RANGE_DB,  ParamIDs::COMP_THRESH_DB, ParamIDs::COMP_RATIO,
                                         ParamIDs::COMP_MAKEUP_DB, ParamIDs::SPEAKER_MODE,   ParamIDs::AFS_SENS };
    return ids;
}

// Gives the nearest value the parameter accepts, or nothing for an unknown identifier, a string or
// a number that is not finite. Booleans are accepted and become 0 or 1.
std::optional<double> sanitiseParameterValue (const juce::AudioProcessorValueTreeState& tree, const juce::String& id,
                                              const juce::var& value)
{
    auto* parameter = tree.getParameter (id);
    if (parameter == nullptr)
        return std::nullopt;
    if (! (value.isInt() || value.isInt64() || value.isDouble() || value.isBool()))
        return std::nullopt;
    const double d = value;
    if (! std::isfinite (d))
        return std::nullopt;

    const auto& range = parameter->getNormalisableRange();
    // Limited while still a double, so a huge number becomes the end of the range before it is
    // narrowed to float.
    auto v = (double) range.snapToLegalValue ((float) juce::jlimit ((double) range.start, (double) range.end, d));
    // These parameter types hold whole steps, so any fraction left after snapping is rounded off.
    if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr
        || dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr
        || dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr)
        v = std::round (v);
    return v;
}

// Walks the properties the JSON holds and keeps those in the list. Unknown or unusable ones are
// dropped without failing the whole preset.
juce::NamedValueSet readValueSet (const juce::var& json, const juce::StringArray& ids,
                                  const juce::AudioProcessorValueTreeState& tree)
{
    juce::NamedValueSet set;
    if (auto* object = objectOf (json))
        for (const auto& property : object->getProperties())
        {
            const auto id = property.name.toString();
            if (! ids.contains (id))
                continue;
            if (const auto value = sanitiseParameterValue (tree, id, property.value))
                set.set (property.name, *value);
        }
    return set;
}

double parameterDefaultValue (const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    // getDefaultValue is normalised, so it is converted to plain units and snapped to be
    // comparable with the stored values.
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter.getDefaultValue())));
}

// Compares with a tolerance that grows with the range, so conversion and rounding noise is less
// likely to show as a change. For a range of length 100 it is 0.01: 50 and 50.005 count as equal,
// 50 and 50.02 do not.
bool valuesDiffer (const juce::RangedAudioParameter& parameter, double a, double b)
{
    const auto& range = parameter.getNormalisableRange();
    const double length = (double) range.end - (double) range.start;
    const double tolerance = length < 1.0 ? 0.0001 : 0.0001 * length;
    return std::abs (a - b) > tolerance;
}

double roundTo3Decimals (double value)
{
    // Doubles from 1.0e15 up are at least 0.125 apart, so there are no three decimals to round and
    // scaling would only lose precision. Below that, 1.23456 becomes 1.235.
    if (! std::isfinite (value) || std::abs (value) >= 1.0e15)
        return value;
    return std::round (value * 1000.0) / 1000.0;
}

// Writes in the order of ids, not of the set, so equal presets give equal text. Defaults are left
// out only when a tree is given to look them up in.
juce::var valueSetToJson (const juce::NamedValueSet& values, const juce::StringArray& ids, bool skipDefaults,
                          const juce::AudioProcessorValueTreeState* tree)
{
    auto* object = new juce::DynamicObject();
    // The var takes ownership at once, so the object is released on every path.
    juce::var result (object);
    for (const auto& id : ids)
    {
        const auto* value = values.getVarPointer (id);
        if (value == nullptr)
            continue;
        if (skipDefaults && tree != nullptr)
            if (auto* parameter = tree->getParameter (id))
                if (! valuesDiffer (*parameter, (double) *value, parameterDefaultValue (*parameter)))
                    continue;
        object->setProperty (id, roundTo3Decimals ((double) *value));
    }
    return result;
}

// The two value objects are written even when empty, while empty texts are left out. A sound value
// skipped as a default is restored on import because presetFromJson sets completeSound.
juce::var presetToJson (const SharedPreset& preset, bool skipDefaults, const juce::AudioProcessorValueTreeState* tree)
{
    auto* object = new juce::DynamicObject();
    juce::var result (object);
    object->setProperty ("mirel", "preset");
    object->setProperty ("v", 2);
    object->setProperty ("name", preset.name);
    if (preset.author.isNotEmpty())
        object->setProperty ("author", preset.author);
    if (preset.desc.isNotEmpty())
        object->setProperty ("desc", preset.desc);
    if (preset.app.isNotEmpty())
        object->setProperty ("app", preset.app);
    object->setProperty ("sound", valueSetToJson (preset.sound, sharedSoundParameterIds(), skipDefaults, tree));
    object->setProperty ("device", valueSetToJson (preset.device, sharedDeviceParameterIds(), skipDefaults, tree));
    return result;
}

bool presetFromJson (const juce::var& json, const juce::AudioProcessorValueTreeState& tree, SharedPreset& preset,
                     juce::String& error)
{
    if (jsonString (json, "mirel", {}) != "preset")
    {
        error = TRANS ("This is not a Mirel preset.");
        return false;
    }
    // Goes with the "v" that presetToJson writes: a format change that older programs must refuse
    // needs a higher number in both places.
    if (jsonInt (json, "v", 0) > 2)
    {
        error = TRANS ("This preset was made by a newer Mirel Studio. Update the app to use it.");
        return false;
    }
    reset (preset);
    preset.name = cleanName (jsonString (json, "name", {}));
    preset.author = cleanName (jsonString (json, "author", {}));
    preset.desc = cleanDescription (jsonString (json, "desc", {}));
    preset.app = cleanName (jsonString (json, "app", {}), maxAppLength);
    preset.sound = readValueSet (json.getProperty ("sound", {}), sharedSoundParameterIds(), tree);
    preset.device = readValueSet (json.getProperty ("device", {}), sharedDeviceParameterIds(), tree);
    // The export may have left out sound values equal to their defaults, so a missing one has to
    // be read as the default.
    preset.completeSound = true;
    nameFallback (preset);
    return true;
}

bool presetFromCommunityCode (const juce::String& text, const juce::AudioProcessorValueTreeState& tree,
                              SharedPreset& preset, juce::String& error)
{
    PresetMeta community;
    if (! parsePresetCode (text, community, error))
        return false;

    juce::NamedValueSet values;
    // Values the tree does not know or cannot use are left out one by one; the rest of the preset
    // is still taken.
    auto keep = [&] (const juce::String& id, const juce::var& value) {
        if (const auto v = sanitiseParameterValue (tree, id, value))
            values.set (id, *v);
    };
    keep (ParamIDs::AUTOTUNE_AMOUNT, (double) community.tuneAmount);
    keep (ParamIDs::AUTOTUNE_MODE, community.tuneMode);
    keep (ParamIDs::RETUNE_SPEED, (double) community.retuneSpeedMs);
    keep (ParamIDs::HUMANIZE, (double) community.humanize);
    keep (ParamIDs::FLEX_TUNE, (double) community.flexTune);
    keep (ParamIDs::VIBRATO, (double) community.vibrato);
    for (int n = 0; n < (int) community.eqBands.size(); ++n)
    {
        const auto& band = community.eqBands[(size_t) n];
        keep (voiceEqParamId (n, ParamIDs::BAND_ON), band.on);
        keep (voiceEqParamId (n, ParamIDs::BAND_TYPE), band.type);
        keep (voiceEqParamId (n, ParamIDs::BAND_FREQ), (double) band.freq);
        keep (voiceEqParamId (n, ParamIDs::BAND_GAIN), (double) band.gain);
        keep (voiceEqParamId (n, ParamIDs::BAND_Q), (double) band.q);
    }
    keep (ParamIDs::EQ_PRESET, 0);
    keep (ParamIDs::DEESS_AMOUNT, (double) community.deEss);
    keep (ParamIDs::COMP_AMOUNT, (double) community.compAmount);
    keep (ParamIDs::COMP_MODE, community.compMode);
    keep (ParamIDs::REVERB_MIX, (double) community.reverbAmount);
    keep (ParamIDs::REVERB_MODE, community.reverbMode);

    reset (preset);
    preset.sound = std::move (values);
    preset.name = cleanName (community.name);
    preset.author = cleanName (community.author);
    preset.desc = cleanDescription (community.description);
    // The community format covers only the values above, not harmony or echo for instance. Those
    // must stay as the user has them, so missing values are not taken as defaults.
    preset.completeSound = false;
    nameFallback (preset);
    return true;
}

SharedPreset captureSharedPreset (const juce::AudioProcessorValueTreeState& tree, const juce::String& name,
                                  const juce::String& author, const juce::String& description)
{
    SharedPreset preset;
    preset.name = cleanName (name);
    preset.author = cleanName (author);
    preset.desc = cleanDescription (description);
    preset.app = appVersion;
    preset.completeSound = true;
    auto capture = [&tree] (const juce::StringArray& ids, juce::NamedValueSet& into) {
        // Identifiers the tree lacks are skipped. Values equal to their default are recorded too;
        // leaving them out is up to the export.
        for (const auto& id : ids)
            if (auto* parameter = tree.getParameter (id))
                into.set (id, roundTo3Decimals (plainValue (*parameter)));
    };
    capture (sharedSoundParameterIds(), preset.sound);
    capture (sharedDeviceParameterIds(), preset.device);
    return preset;
}

// Rebuilds a preset from the settings saved with a recording. A missing file gets its own message;
// a file that does not parse reads as void, finds no parameters and ends as damaged.
bool readTakePreset (const juce::File& takeFolder, SharedPreset& preset, juce::String& error)
{
    const auto file = takeFolder.getChildFile ("recording.json");
    if (! file.existsAsFile())
    {
        error = TRANS ("This take was recorded before Mirel Studio saved its settings with each take.");
        return false;
    }
    const auto root = presetstore::read (file).root;
    auto params = root.getProperty ("end", {}).getProperty ("params", {});
    // The settings at the end of the take are preferred; those from its start are used when the
    // end holds no parameter object.
    if (! isJsonObject (params))
        params = root.getProperty ("start", {}).getProperty ("params", {});
    auto* object = objectOf (params);
    if (object == nullptr)
    {
        error = TRANS ("The take's settings file is damaged.");
        return false;
    }

    reset (preset);
    for (const auto& property : object->getProperties())
    {
        const auto id = property.name.toString();
        const auto& v = property.value;
        // Numbers stored as text are accepted here, unlike in sanitiseParameterValue. Values are
        // not limited to their range at this point; applySharedPreset does that.
        if (! (v.isInt() || v.isInt64() || v.isDouble() || v.isBool() || v.isString()))
            continue;
        const double value = roundTo3Decimals ((double) v);
        if (! std::isfinite (value))
            continue;
        if (sharedSoundParameterIds().contains (id))
            preset.sound.set (property.name, value);
        else if (sharedDeviceParameterIds().contains (id))
            preset.device.set (property.name, value);
    }
    preset.name = cleanName (takeFolder.getFileName());
    const auto appText = jsonString (root.getProperty ("start", {}), "app", {});
    // Keeps what follows the last blank: a text like "Studio 1.4.2" gives "1.4.2". Without a blank
    // the index is -1, so the substring starts at 0 and the whole text is kept.
    preset.app = cleanName (appText.substring (appText.lastIndexOfChar (' ') + 1), maxAppLength);
    nameFallback (preset);
    return true;
}

// Lists the sound parameters whose current value differs from the preset's, with both values in
// plain units. Changes nothing itself.
std::vector<PresetChange> diffSharedPreset (const SharedPreset& preset, const juce::AudioProcessorValueTreeState& tree)
{
    std::vector<PresetChange> changes;
    for (const auto& id : sharedSoundParameterIds())
    {
        auto* parameter = tree.getParameter (id);
        if (parameter == nullptr)
            continue;
        double target;
        if (const auto* value = preset.sound.getVarPointer (id))
            target = (double) *value;
        else if (preset.completeSound)
            target = parameterDefaultValue (*parameter);
        else
            continue;
        const double current = plainValue (*parameter);
        if (valuesDiffer (*parameter, current, target))
            changes.push_back ({ id, current, target });
    }
    return changes;
}

// Returns the earlier plain values of just the parameters it changed. The differences are gathered
// in full before the first parameter is set, so a reaction to one change cannot alter the earlier
// values recorded for the others.
juce::NamedValueSet applySharedPreset (const SharedPreset& preset, juce::AudioProcessorValueTreeState& tree)
{
    const auto changes = diffSharedPreset (preset, tree);
    juce::NamedValueSet undo;
    for (const auto& change : changes)
    {
        undo.set (change.id, change.current);
        if (auto* parameter = tree.getParameter (change.id))
        {
            const auto& range = parameter->getNormalisableRange();
            // NaN would pass through the limit, so a target that is not finite is replaced by the
            // start of the range first.
            const auto target = juce::jlimit ((double) range.start, (double) range.end,
                                              std::isfinite (change.target) ? change.target : (double) range.start);
            // The host expects the normalised form, so the value is snapped in plain units and
            // then converted.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (range.snapToLegalValue ((float) target)));
        }
    }
    return undo;
}
