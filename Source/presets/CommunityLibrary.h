#pragma once

#include "presets/CommunityPresets.h"

// The community presets the community page lists: the user's published presets (newest first)
// ahead of the six built-ins, with this user's ratings, kept in "community_library.json".
class CommunityLibrary
{
public:
    explicit CommunityLibrary (const juce::File& folder);

    // Clears the list and puts the six built-ins back.
    void loadBuiltins();
    // Merges the file into the list; a missing or broken file adds nothing.
    void load();
    // Writes the file whole; false when nothing could be written (the old file stays).
    bool save() const;
    // Gives the preset an id if it has none, replaces the entry of that id in place or puts it
    // first, then saves. Returns what save returned.
    bool addOrReplace (PresetMeta preset);

    juce::File getFile() const;

    juce::File folder;
    std::vector<PresetMeta> presets;
};
