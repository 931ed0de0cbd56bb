/*
 * Keeps the singer's presets in a JSON file and holds no list in memory between calls. Saving,
 * renaming and deleting each load the list, change one entry and write the whole list back, so the
 * file is the shared state. Names are sanitised on the way in and matched without regard to case,
 * which keeps one entry per name.
 */
#include "presets/UserPresets.h"
#include "platform/Folders.h"
#include "presets/JsonStoreFile.h"
#include "presets/PresetNames.h"

#include <charconv>
#include <cmath>

namespace
{
// The double that prints as the float's shortest text (0.1f is written as 0.1).
double shortestOf (float value)
{
    // to_chars writes no terminator, so r.ptr marks where the text ends. Plain widening of 0.1f
    // would store 0.10000000149011612; going through the text gives 0.1.
    char text[32] {};
    const auto r = std::to_chars (text, text + sizeof (text) - 1, value);
    double out = value;
    std::from_chars (text, r.ptr, out);
    return out;
}
} // namespace

juce::File userPresetsFile()
{
    return mirel::platform::appDataFolder().getChildFile ("user_presets.json");
}

UserPresetList loadUserPresets (const juce::File& file)
{
    UserPresetList list;
    const auto stored = presetstore::read (file);
    const auto* presets = stored.root.getProperty ("presets", {}).getArray();
    if (presets == nullptr)
        return list;

    for (const auto& element : *presets)
    {
        const auto name = sanitisePresetName (element.getProperty ("name", {}).toString());
        // The first of several equal names wins: after "Warm", a later "warm" is dropped.
        if (name.isEmpty() || findUserPreset (list, name) >= 0)
            continue;

        UserPreset preset { name, {} };
        // An entry without a values object is still kept, with no values.
        if (auto* values = element.getProperty ("values", {}).getDynamicObject())
            for (const auto& v : values->getProperties())
                if (v.value.isInt() || v.value.isInt64() || v.value.isDouble() || v.value.isBool())
                {
                    // Booleans become 1 or 0. A number beyond the float range, such as 1e40, turns
                    // infinite here and is dropped below.
                    const auto number = (float) (double) v.value;
                    if (std::isfinite (number))
                        preset.values.set (v.name, number);
                }
        list.push_back (std::move (preset));
    }
    return list;
}

bool saveUserPresets (const UserPresetList& list, const juce::File& file)
{
    juce::Array<juce::var> presets;
    for (const auto& p : list)
    {
        auto* values = new juce::DynamicObject();
        for (const auto& v : p.values)
            values->setProperty (v.name, shortestOf ((float) (double) v.value));
        auto* o = new juce::DynamicObject();
        o->setProperty ("name", p.name);
        o->setProperty ("values", juce::var (values));
        presets.add (juce::var (o));
    }
    auto* root = new juce::DynamicObject();
    root->setProperty ("version", 1);
    root->setProperty ("presets", presets);
    return presetstore::write (file, juce::var (root));
}

int findUserPreset (const UserPresetList& list, const juce::String& name)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (equalsIgnoringCase (list[i].name, name))
            return (int) i;
    return -1;
}

bool UserPreset::saveTo (const juce::File& file) const
{
    const auto cleaned = sanitisePresetName (name);
    if (cleaned.isEmpty())
        return false;

    auto list = loadUserPresets (file);
    const int at = findUserPreset (list, cleaned);
    // A replaced preset keeps its place in the list, and its old values are discarded rather than
    // merged.
    if (at >= 0)
        list[(size_t) at] = { cleaned, values };
    else
        list.push_back ({ cleaned, values });
    return saveUserPresets (list, file);
}

bool renameUserPreset (const juce::String& oldName, const juce::String& newName, const juce::File& file)
{
    const auto cleaned = sanitisePresetName (newName);
    auto list = loadUserPresets (file);
    const int at = findUserPreset (list, oldName);
    if (at < 0 || cleaned.isEmpty())
        return false;
    const int other = findUserPreset (list, cleaned);
    // Finding the same entry again is allowed, so "warm" can be renamed to "Warm". Another
    // preset's name is refused before anything is written.
    if (other >= 0 && other != at)
        return false;
    list[(size_t) at].name = cleaned;
    return saveUserPresets (list, file);
}

bool deleteUserPreset (const juce::String& name, const juce::File& file)
{
    auto list = loadUserPresets (file);
    const int at = findUserPreset (list, name);
    if (at < 0)
        return false;
    list.erase (list.begin() + at);
    return saveUserPresets (list, file);
}
