#include "presets/VoiceProfiles.h"
#include "platform/Folders.h"

const SingerProfile* VoiceProfiles::find (const juce::String& id) const
{
    for (auto& s : singers)
        if (s.id == id)
            return &s;
    return nullptr;
}

bool VoiceProfiles::save (const juce::File&) const
{
    // The profile store is not part of this build yet: nothing is written.
    return false;
}

VoiceProfiles loadVoiceProfiles (const juce::File&)
{
    return {};
}

juce::File voiceProfilesFile()
{
    return mirel::platform::appDataFolder().getChildFile ("voice_profiles.json");
}

juce::String sanitisePresetName (const juce::String& text)
{
    auto s = text.replaceCharacters ("\r\n\t", "   ");
    juce::String out;
    bool lastBlank = false;
    for (auto c : s)
    {
        const bool blank = c == ' ';
        if (! (blank && lastBlank))
            out += juce::String::charToString (c);
        lastBlank = blank;
    }
    return out.trim();
}
