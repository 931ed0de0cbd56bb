/*
 * Keeps the list of community presets in memory and mirrors it to a JSON file in the given folder.
 * The constructor fills the list with the built-ins and then merges the file over them;
 * loadBuiltins has to run before load, or saved ratings find no built-in to attach to.
 * addOrReplace changes the list and rewrites the whole file from it through save.
 */
#include "presets/CommunityLibrary.h"
#include "presets/JsonStoreFile.h"
#include "services/JsonFields.h"

#include <algorithm>
#include <limits>

namespace
{
auto findId (std::vector<PresetMeta>& list, const juce::String& id)
{
    return std::find_if (list.begin(), list.end(), [&id] (const PresetMeta& p) { return p.id == id; });
}
} // namespace

CommunityLibrary::CommunityLibrary (const juce::File& f) : folder (f)
{
    loadBuiltins();
    load();
}

juce::File CommunityLibrary::getFile() const
{
    return folder.getChildFile ("community_library.json");
}

void CommunityLibrary::loadBuiltins()
{
    presets = builtinCommunityPresets();
}

void CommunityLibrary::load()
{
    const auto root = presetstore::read (getFile()).root;
    if (! isJsonObject (root))
        return;

    if (const auto ratings = root.getProperty ("ratings", {}); isJsonObject (ratings))
        for (auto& p : presets)
        {
            // A rating already held is not counted again, so load can run twice on the same list.
            if (! ratings.hasProperty (p.id) || p.userRating != 0)
                continue;
            const int r = juce::jlimit (1, 5, jsonInt (ratings, p.id, 1));
            const int count = juce::jmax (1, p.ratingCount);
            // One more vote joins the average: 4.7 from 73 votes and a rating of 1 give (343.1 +
            // 1) / 74 = 4.65.
            p.ratingAvg = (float) (((double) count * p.ratingAvg + r) / (count + 1.0));
            p.ratingCount = count == std::numeric_limits<int>::max() ? count : count + 1;
            p.userRating = r;
        }

    // Runs backwards because new presets go to the front: records A, B, C keep that order.
    if (const auto* users = root.getProperty ("userPresets", {}).getArray())
        for (int i = users->size(); --i >= 0;)
        {
            auto preset = communityPresetFromJson (users->getReference (i));
            preset.builtIn = false;
            if (auto existing = findId (presets, preset.id); existing != presets.end())
                *existing = std::move (preset);
            else
                presets.insert (presets.begin(), std::move (preset));
        }
}

bool CommunityLibrary::save() const
{
    auto* ratings = new juce::DynamicObject();
    juce::var ratingsVar (ratings);
    juce::Array<juce::var> users;
    for (const auto& p : presets)
    {
        if (p.userRating > 0 && p.id.isNotEmpty())
            ratings->setProperty (p.id, p.userRating);
        // A built-in leaves only its rating in the file; its other values come from the code.
        if (! p.builtIn)
            users.add (communityPresetToJson (p));
    }
    auto* root = new juce::DynamicObject();
    juce::var rootVar (root);
    root->setProperty ("ratings", ratingsVar);
    root->setProperty ("userPresets", users);

    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return false;
    return presetstore::write (getFile(), rootVar, JsonLayout::multiLine);
}

bool CommunityLibrary::addOrReplace (PresetMeta preset)
{
    if (preset.id.isEmpty())
        preset.id = communityPresetId ("user_");
    if (auto existing = findId (presets, preset.id); existing != presets.end())
        *existing = std::move (preset);
    else
        presets.insert (presets.begin(), std::move (preset));
    // The list keeps the change even when saving fails.
    return save();
}
