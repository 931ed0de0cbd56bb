/*
 * Turns the Music EQ profile table into picker entries and maps a stored key back to the index of
 * its entry, both by the same numbering.
 */
#include "presets/SpeakerProfileEntries.h"

#include "dsp/MusicEqProfiles.h"
#include "presets/PresetNames.h"
#include "I18n.h"

std::vector<PresetPickerEntry> buildSpeakerProfileEntries (const juce::File& favourites)
{
    const auto starred = loadFavorites (favourites);
    std::vector<PresetPickerEntry> entries;
    for (int i = 0; i < numMusicEqProfiles; ++i)
    {
        const auto& row = musicEqProfiles[(size_t) i];
        PresetPickerEntry e;
        e.index = 100 + i;
        e.group = row.group + 1;
        e.name = TRANS (row.name);
        const auto text = TRANS (row.description);
        // Tier 0 shows the description alone; other tiers put their label and a middle dot before
        // it.
        e.detail = row.tier == 0 ? text : musicEqTierLabel (row.tier) + juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  ")) + text;
        e.id = "musiceq:" + juce::String (row.id);
        e.favourite = indexOfIgnoringCase (starred, e.id) >= 0;
        entries.push_back (e);
    }
    return entries;
}

int currentSpeakerProfileIndex (const juce::String& key)
{
    for (int i = 0; i < numMusicEqProfiles; ++i)
        if (key == musicEqProfiles[(size_t) i].id)
            return 100 + i;
    // Entries start at 100, so 0 cannot be mistaken for a row.
    return 0;
}

juce::String speakerProfileGroupTitle (int group)
{
    static const char* const titles[] = { NEEDS_TRANS ("Singing alone: headphones and small speakers"),
                                          NEEDS_TRANS ("Fun singing at home"), NEEDS_TRANS ("Small events and live singing"),
                                          NEEDS_TRANS ("Music styles") };
    // Takes the table's group counted from 0, not the entry's group, which is one higher. A group
    // outside 0..3 gives an empty title.
    return group >= 0 && group < 4 ? TRANS (titles[group]) : juce::String();
}
