/*
 * Turns a parameter ID into a label for the user. Numbered EQ bands are recognised by the shape of
 * their ID and named by bandName, note switches share one label, and the remaining IDs go through
 * a fixed table. Text is translated at the moment of the call, and an ID that matches nothing
 * comes back unchanged.
 */
#include "assistant/ParameterDisplayName.h"

#include "I18n.h"

namespace assistant
{
namespace
{
// Picks a template by what follows the first underscore, then fills in the digit after
// translation, so one translated text serves all band numbers. "EQ3_FREQ" gives the part "FREQ"
// and, untranslated, "EQ band 3 (frequency)". Any other part, even an empty one, gets the on / off
// label.
juce::String bandName (const juce::String& id, juce::juce_wchar digit, bool music)
{
    const auto part = id.fromFirstOccurrenceOf ("_", false, false);
    const char* text = nullptr;
    if (part == "GAIN")
        text = music ? NEEDS_TRANS ("Music EQ band %n% (level)") : NEEDS_TRANS ("EQ band %n% (level)");
    else if (part == "FREQ")
        text = music ? NEEDS_TRANS ("Music EQ band %n% (frequency)") : NEEDS_TRANS ("EQ band %n% (frequency)");
    else if (part == "Q")
        text = music ? NEEDS_TRANS ("Music EQ band %n% (width)") : NEEDS_TRANS ("EQ band %n% (width)");
    else if (part == "TYPE")
        text = music ? NEEDS_TRANS ("Music EQ band %n% (type)") : NEEDS_TRANS ("EQ band %n% (type)");
    else
        text = music ? NEEDS_TRANS ("Music EQ band %n% on / off") : NEEDS_TRANS ("EQ band %n% on / off");
    return TRANS (text).replace ("%n%", juce::String::charToString (digit));
}
} // namespace

juce::String parameterDisplayName (const juce::String& id)
{
    // The length is tested before the character is read. Only one digit is taken as the band
    // number.
    if (id.startsWith ("MEQ") && id.length() >= 5 && juce::CharacterFunctions::isDigit (id[3]))
        return bandName (id, id[3], true);
    // "EQ_PRESET" has an underscore where the digit would be, so it passes on to the table.
    if (id.startsWith ("EQ") && id.length() >= 4 && juce::CharacterFunctions::isDigit (id[2]))
        return bandName (id, id[2], false);

    // Built once, on the first call, and holds the untranslated texts; translating here instead
    // would fix the labels to the language in use at that moment. Several IDs share a label on
    // purpose of display, such as "KEY" and "SCALE", so a label can't be mapped back to one ID.
    static const std::map<juce::String, const char*> labels {
        { "AUTOTUNE_AMOUNT", NEEDS_TRANS ("Tune amount") },
        { "AUTOTUNE_MODE", NEEDS_TRANS ("Tune mode") },
        { "RETUNE_SPEED", NEEDS_TRANS ("Retune speed") },
        { "HUMANIZE", NEEDS_TRANS ("Humanize") },
        { "FLEX_TUNE", NEEDS_TRANS ("Flex-Tune") },
        { "VIBRATO", NEEDS_TRANS ("Vibrato") },
        { "EQ_PRESET", NEEDS_TRANS ("EQ preset") },
        { "DEESS_AMOUNT", NEEDS_TRANS ("De-Esser") },
        { "COMP_AMOUNT", NEEDS_TRANS ("Compressor amount") },
        { "COMP_MODE", NEEDS_TRANS ("Compressor mode") },
        { "REVERB_MIX", NEEDS_TRANS ("Long reverb") },
        { "REVERB_MODE", NEEDS_TRANS ("Reverb type") },
        { "REVERB_SHORT_MIX", NEEDS_TRANS ("Short reverb") },
        { "ECHO_MIX", NEEDS_TRANS ("Echo level") },
        { "ECHO_ON", NEEDS_TRANS ("Echo switch") },
        { "TUNE_ON", NEEDS_TRANS ("Tune switch") },
        { "REVERB_ON", NEEDS_TRANS ("Reverb switch") },
        { "HARMONY_ON", NEEDS_TRANS ("Harmony switch") },
        { "HARMONY_VOICE", NEEDS_TRANS ("Harmony voice") },
        { "HARMONY_MIX", NEEDS_TRANS ("Harmony level") },
        { "VOICE_FX_MODE", NEEDS_TRANS ("Voice FX") },
        { "MIC_VOLUME", NEEDS_TRANS ("Mic volume") },
        { "INPUT_TRIM_DB", NEEDS_TRANS ("Input gain") },
        { "MUSIC_VOLUME", NEEDS_TRANS ("Music volume") },
        { "MONITOR_LEVEL", NEEDS_TRANS ("Headphone level") },
        { "SFX_VOLUME", NEEDS_TRANS ("Sound pad volume") },
        { "GATE_THRESH_DB", NEEDS_TRANS ("Noise gate threshold") },
        { "GATE_RANGE_DB", NEEDS_TRANS ("Noise gate range") },
        { "COMP_THRESH_DB", NEEDS_TRANS ("Compressor threshold") },
        { "COMP_RATIO", NEEDS_TRANS ("Compressor ratio") },
        { "COMP_MAKEUP_DB", NEEDS_TRANS ("Compressor makeup") },
        { "MUSIC_EQ_ON", NEEDS_TRANS ("Music EQ") },
        { "MUSIC_SPACE_ON", NEEDS_TRANS ("Auto music balance") },
        { "MUSIC_SPACE_DB", NEEDS_TRANS ("Auto music balance (amount)") },
        { "MUSIC_LEVEL_ON", NEEDS_TRANS ("Song leveller") },
        { "MUSIC_LEVEL_TARGET", NEEDS_TRANS ("Target loudness") },
        { "MUSIC_VOX_ON", NEEDS_TRANS ("Reduce the original vocal") },
        { "MUSIC_VOX_AMOUNT", NEEDS_TRANS ("Reduce the original vocal (amount)") },
        { "MUSIC_SPK_ON", NEEDS_TRANS ("Small speakers & width") },
        { "MUSIC_SPK_BASS", NEEDS_TRANS ("Virtual bass") },
        { "MUSIC_SPK_WIDTH", NEEDS_TRANS ("Stereo width") },
        // the controls the assistant may not change, as the window names them
        { "KEY", NEEDS_TRANS ("Key for Tune") },
        { "SCALE", NEEDS_TRANS ("Key for Tune") },
        { "AI_KEY", NEEDS_TRANS ("Key for Tune") },
        { "MUSIC_TRANSPOSE", NEEDS_TRANS ("Change music key") },
        { "STUDIO_PRESET", NEEDS_TRANS ("Preset") },
        { "THEME", NEEDS_TRANS ("Colour theme") },
        { "GAIN", NEEDS_TRANS ("Output") },
        { "TUNING_OFFSET", NEEDS_TRANS ("Tuning") },
        { "BYPASS", NEEDS_TRANS ("Bypass all effects") },
    };
    // containsOnly is true for an empty string, so the length test is what keeps a bare "NOTE_"
    // out; "NOTE_7" passes.
    if (id.startsWith ("NOTE_") && id.substring (5).containsOnly ("0123456789") && id.length() > 5)
        return TRANS ("Key for Tune");
    const auto found = labels.find (id);
    return found != labels.end() ? TRANS (found->second) : id;
}
} // namespace assistant
