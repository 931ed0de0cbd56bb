#include "ui/main/EffectChoices.h"

#include "ui/I18n.h"

namespace effectchoices
{
namespace
{
juce::String pick (std::initializer_list<const char*> texts, int index)
{
    if (index < 0 || index >= (int) texts.size())
        return {};
    return TRANS (*(texts.begin() + index));
}

juce::StringArray translated (std::initializer_list<const char*> texts)
{
    juce::StringArray items;
    for (auto* t : texts)
        items.add (TRANS (t));
    return items;
}
} // namespace

const juce::StringArray& noteNames()
{
    static const juce::StringArray names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return names;
}

juce::String scaleName (int scale)
{
    static const char* const names[] = { "Major", "Minor", "Chromatic", "Major Pentatonic", "Minor Pentatonic",
                                         "Custom", "Harmonic Minor" };
    return scale >= 0 && scale < 7 ? names[scale] : "Custom";
}

juce::String keyName (int root, int scale)
{
    const int pc = ((root % 12) + 12) % 12;
    return noteNames()[pc] + " " + scaleName (scale);
}

juce::StringArray scaleItems()
{
    juce::StringArray items;
    for (int i = 0; i < 7; ++i)
        items.add (i == 5 ? TRANS ("Custom") : scaleName (i));
    return items;
}

juce::StringArray tuneModeItems() { return translated ({ "Classic", "Natural", "Hard Tune", "Off", "Custom" }); }
juce::StringArray eqPresetItems() { return translated ({ "Custom", "Vocal Bright", "Warm Body", "De-Mud" }); }
juce::StringArray compModeItems() { return translated ({ "Vocal", "Soft", "Punchy", "Broadcast" }); }
juce::StringArray reverbTypeItems() { return translated ({ "Room", "Hall", "Plate", "Lush Echo" }); }

juce::String tuneModeDescription (int index)
{
    return pick ({ "Balanced correction for most songs", "Gentle, transparent - keeps natural slides",
                   "Instant snap - the robotic trap / Drovak effect", "Bypass pitch correction",
                   "Your own Retune / Humanize / Flex-Tune / Vibrato from the Tune page" },
                 index);
}

juce::String eqPresetDescription (int index)
{
    return pick ({ "Your own curve from the EQ graph", "More air and presence, less low rumble",
                   "Fuller low-mids for thin voices or mics", "Cuts boxy 200-400 Hz muddiness" },
                 index);
}

juce::String compModeDescription (int index)
{
    return pick ({ "All-round vocal leveling", "Light touch, keeps dynamics", "Forward and energetic for upbeat songs",
                   "Dense and consistent, radio / podcast style" },
                 index);
}

juce::String reverbTypeDescription (int index)
{
    return pick ({ "Small, natural ambience", "Big, smooth concert-hall tail", "Bright, dense classic vocal plate",
                   "Long reverb with echo for ballads" },
                 index);
}

bool eqPresetValues (int itemId, std::array<float, 4>& values)
{
    switch (itemId)
    {
        case 2: values = { -3.0f, -2.0f, 4.5f, 6.0f }; return true;
        case 3: values = { 2.5f, 1.0f, 1.5f, 1.0f }; return true;
        case 4: values = { -5.0f, -4.5f, 2.0f, 3.0f }; return true;
        default: return false;
    }
}
} // namespace effectchoices
