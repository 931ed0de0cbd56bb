/*
 * Supplies the translated texts of the effect row's menus and the numbers behind the EQ presets.
 * Texts are looked up on each call, so menus filled earlier must be filled again after a language
 * change. Lists, descriptions and preset values are linked by position alone: item id n belongs to
 * description index n - 1, so a new order in one place has to be repeated in the others.
 */
#include "ui/main/EffectChoices.h"

#include "I18n.h"

namespace effectchoices
{
namespace
{
// Item id 0, which a JUCE combo box reports for no selection, arrives here as index -1 and gives
// an empty text.
juce::String pick (const juce::StringArray& texts, int index)
{
    return index >= 0 && index < texts.size() ? texts[index] : juce::String();
}
} // namespace

juce::StringArray scaleItems()
{
    juce::StringArray items;
    // Index 5, item id 6, is the one translated entry; the other six come from scaleName.
    for (int i = 0; i < 7; ++i)
        items.add (i == 5 ? TRANS ("Custom") : scaleName (i));
    return items;
}

juce::StringArray tuneModeItems()
{
    return { TRANS ("Classic"), TRANS ("Natural"), TRANS ("Hard Tune"), TRANS ("Off"), TRANS ("Custom") };
}

juce::StringArray eqPresetItems()
{
    return { TRANS ("Custom"), TRANS ("Vocal Bright"), TRANS ("Warm Body"), TRANS ("De-Mud") };
}

juce::StringArray compModeItems() { return { TRANS ("Vocal"), TRANS ("Soft"), TRANS ("Punchy"), TRANS ("Broadcast") }; }

juce::StringArray reverbTypeItems() { return { TRANS ("Room"), TRANS ("Hall"), TRANS ("Plate"), TRANS ("Lush Echo") }; }

juce::String tuneModeDescription (int index)
{
    // Follows the order of tuneModeItems: index 3 describes Off and index 4 Custom.
    return pick ({ TRANS ("Balanced correction for most songs"), TRANS ("Gentle, transparent - keeps natural slides"),
                   TRANS ("Instant snap - the robotic trap / Drovak effect"), TRANS ("Bypass pitch correction"),
                   TRANS ("Your own Retune / Humanize / Flex-Tune / Vibrato from the Tune page") },
                 index);
}

juce::String eqPresetDescription (int index)
{
    return pick ({ TRANS ("Your own curve from the EQ graph"), TRANS ("More air and presence, less low rumble"),
                   TRANS ("Fuller low-mids for thin voices or mics"), TRANS ("Cuts boxy 200-400 Hz muddiness") },
                 index);
}

juce::String compModeDescription (int index)
{
    return pick ({ TRANS ("All-round vocal leveling"), TRANS ("Light touch, keeps dynamics"),
                   TRANS ("Forward and energetic for upbeat songs"),
                   TRANS ("Dense and consistent, radio / podcast style") },
                 index);
}

juce::String reverbTypeDescription (int index)
{
    return pick ({ TRANS ("Small, natural ambience"), TRANS ("Big, smooth concert-hall tail"),
                   TRANS ("Bright, dense classic vocal plate"), TRANS ("Long reverb with echo for ballads") },
                 index);
}

bool eqPresetValues (int itemId, std::array<float, 4>& values)
{
    // These cases are item ids, not description indexes: id 2 is Vocal Bright, whose description
    // has index 1. On false the array keeps its old contents, so test the result before using it.
    switch (itemId)
    {
        case 2: values = { -3.0f, -2.0f, 4.5f, 6.0f }; return true;
        case 3: values = { 2.5f, 1.0f, 1.5f, 1.0f }; return true;
        case 4: values = { -5.0f, -4.5f, 2.0f, 3.0f }; return true;
        default: return false;
    }
}
} // namespace effectchoices
