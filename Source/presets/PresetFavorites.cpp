/*
 * Keeps the starred preset identifiers as an array in one JSON file. No list stays in memory: each
 * change loads the file, edits the list and saves it whole through presetstore, so the file is the
 * only shared state.
 */
#include "presets/PresetFavorites.h"
#include "platform/Folders.h"
#include "presets/JsonStoreFile.h"
#include "presets/PresetNames.h"

juce::File presetFavoritesFile()
{
    return mirel::platform::appDataFolder().getChildFile ("preset_favorites.json");
}

juce::StringArray loadFavorites (const juce::File& file)
{
    juce::StringArray list;
    const auto root = presetstore::read (file).root;
    // The pointer outlives the temporary value because root still holds the same reference-counted
    // array.
    if (const auto* ids = root.getProperty ("favorites", {}).getArray())
        for (const auto& v : *ids)
        {
            const auto id = v.toString().trim();
            // The first spelling of an identifier wins; a later one that differs only in case is
            // dropped.
            if (id.isNotEmpty() && indexOfIgnoringCase (list, id) < 0)
                list.add (id);
        }
    return list;
}

bool saveFavorites (const juce::StringArray& list, const juce::File& file)
{
    juce::Array<juce::var> ids;
    for (const auto& id : list)
        ids.add (id);
    auto* root = new juce::DynamicObject();
    root->setProperty ("version", 1);
    root->setProperty ("favorites", ids);
    return presetstore::write (file, juce::var (root));
}

bool toggleFavorite (const juce::String& id, const juce::File& file)
{
    if (id.trim().isEmpty())
        return false;
    auto list = loadFavorites (file);
    const int at = indexOfIgnoringCase (list, id);
    const bool wasFavourite = at >= 0;
    if (wasFavourite)
        list.remove (at);
    else
        list.add (id);
    return saveFavorites (list, file) ? ! wasFavourite : wasFavourite;
}

bool renameUserPresetFavorite (const juce::String& oldName, const juce::String& newName, const juce::File& file)
{
    auto list = loadFavorites (file);
    const int at = indexOfIgnoringCase (list, "user:" + oldName);
    if (at < 0)
        return false;
    list.remove (at);
    const juce::String renamed ("user:" + newName);
    // The old entry is already gone here, so a rename that changes only case is not taken for a
    // duplicate. If another entry has the new name, that one stays and nothing is inserted.
    if (indexOfIgnoringCase (list, renamed) < 0)
        list.insert (at, renamed);
    return saveFavorites (list, file);
}

bool removeUserPresetFavorite (const juce::String& name, const juce::File& file)
{
    auto list = loadFavorites (file);
    const int at = indexOfIgnoringCase (list, "user:" + name);
    if (at < 0)
        return false;
    list.remove (at);
    return saveFavorites (list, file);
}
