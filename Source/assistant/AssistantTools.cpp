/*
 * Sets what the model may ask for and how far a request may go: fixed lists of IDs and names, a
 * permission level for a parameter, limits on the size of one change, and the tool schemas sent
 * with a request. levelOf judges an ID by its membership in the fixed lists and in the
 * ToolContext, while toolDefinitions offers page, text size and language lists as enums, so schema
 * and list stay in step. Apart from the static lists, built on first use, nothing is kept between
 * calls.
 */
#include "assistant/AssistantTools.h"

#include "assistant/ChatJson.h"

#include <cmath>

namespace assistant
{
namespace
{
// Ten music tool IDs followed by five per band for eight bands, MEQ1_ON to MEQ8_Q, which makes 50.
juce::StringArray musicParameterList()
{
    juce::StringArray ids { "MUSIC_EQ_ON",   "MUSIC_SPACE_ON",     "MUSIC_SPACE_DB", "MUSIC_LEVEL_ON",
                            "MUSIC_LEVEL_TARGET", "MUSIC_VOX_ON", "MUSIC_VOX_AMOUNT", "MUSIC_SPK_ON",
                            "MUSIC_SPK_BASS", "MUSIC_SPK_WIDTH" };
    for (int band = 1; band <= 8; ++band)
        for (const auto* suffix : { "ON", "TYPE", "FREQ", "GAIN", "Q" })
            ids.add ("MEQ" + juce::String (band) + "_" + suffix);
    return ids;
}

juce::StringArray untouchableList()
{
    juce::StringArray ids { "BYPASS", "GAIN", "KEY", "SCALE", "TUNING_OFFSET", "AI_KEY", "MUSIC_TRANSPOSE", "THEME",
                            "STUDIO_PRESET" };
    // The note switches count from zero: NOTE_0 to NOTE_11.
    for (int note = 0; note < 12; ++note)
        ids.add ("NOTE_" + juce::String (note));
    return ids;
}

juce::var arrayOf (const juce::StringArray& texts)
{
    juce::Array<juce::var> values;
    for (const auto& text : texts)
        values.add (text);
    return values;
}

// Matches voice bands such as EQ5_GAIN and music bands such as MEQ3_FREQ. MUSIC_EQ_ON has neither
// prefix. Callers test the suffix as well, since the prefix alone does not tell which band control
// it is.
bool isEqBandId (const juce::String& id)
{
    return id.startsWith ("EQ") || id.startsWith ("MEQ");
}

// note is written only when the limit changes the value, so a note the caller already holds
// survives a request within range. low must not be above high, as jlimit requires.
double limited (double requested, double low, double high, const char* why, juce::String& note)
{
    const auto result = juce::jlimit (low, high, requested);
    if (result != requested)
        note = why;
    return result;
}
} // namespace

const juce::StringArray& extraSoundParameters()
{
    // A function-local static is initialised once, even when threads race for the first call, and
    // the returned reference stays valid until the program's static objects are destroyed. The
    // other list getters rely on the same rule.
    static const juce::StringArray ids { "TUNE_ON",      "REVERB_ON",  "ECHO_ON",      "HARMONY_ON",
                                         "HARMONY_VOICE", "HARMONY_MIX", "VOICE_FX_MODE" };
    return ids;
}

const juce::StringArray& levelParameters()
{
    static const juce::StringArray ids { "MIC_VOLUME",     "INPUT_TRIM_DB",  "MUSIC_VOLUME",  "MONITOR_LEVEL",
                                         "SFX_VOLUME",     "GATE_THRESH_DB", "GATE_RANGE_DB", "COMP_THRESH_DB",
                                         "COMP_RATIO",     "COMP_MAKEUP_DB" };
    return ids;
}

const juce::StringArray& musicParameters()
{
    static const juce::StringArray ids = musicParameterList();
    return ids;
}

const juce::StringArray& untouchableParameters()
{
    static const juce::StringArray ids = untouchableList();
    return ids;
}

const juce::StringArray& assistantPages()
{
    static const juce::StringArray pages { "eq",          "eq_music",       "eq_music_tools", "tune",
                                           "mic_setup",   "settings_audio", "settings_appearance",
                                           "recordings" };
    return pages;
}

const juce::StringArray& textSizes()
{
    static const juce::StringArray sizes { "normal", "large", "extraLarge" };
    return sizes;
}

const juce::StringArray& languages()
{
    static const juce::StringArray codes { "vi", "en" };
    return codes;
}

// The order of the tests decides when an ID is in several lists. The untouchable list comes first,
// so GAIN gives 99 even if a preset sets it. An ID missing from the catalogue also gives 99,
// whatever the fixed lists say.
int levelOf (const ToolContext& catalogue, const juce::String& id)
{
    if (untouchableParameters().contains (id) || catalogue.params.count (id) == 0)
        return 99;
    // Tested before the sound lists, so COMP_RATIO is level 3 even when soundIds holds it too.
    if (levelParameters().contains (id))
        return 3;
    if (catalogue.soundIds.contains (id) || extraSoundParameters().contains (id) || musicParameters().contains (id))
        return 2;
    return 99;
}

// kind 1 is a choice whose value is an index, kind 2 is a switch, and other kinds are printed as
// numbers.
juce::String valueText (const ParamDescription& description, double value)
{
    if (description.kind == 1)
    {
        const auto index = std::round (value);
        // Written as a negated range test so that NaN fails it too and gives an empty text instead
        // of a bad index. With three choices, 1.6 rounds to 2 and names the last one, while 3
        // gives an empty text.
        if (! (index >= 0.0 && index < (double) description.choices.size()))
            return {};
        return description.choices[(int) index];
    }
    if (description.kind == 2)
        return value >= 0.5 ? "on" : "off";
    // Rounds to hundredths: -2.499 becomes -2.5, and 3.004 becomes 3, which the whole-number
    // branch below prints without a decimal part.
    const auto rounded = std::round (value * 100.0) / 100.0;
    // Multiplying by 100 can overflow a huge finite value to infinity, so the unrounded value is
    // printed then. NaN and infinite input end here as well.
    if (! std::isfinite (rounded))
        return juce::String (value);
    // The bound lies just under 2^53, up to which a double holds whole numbers exactly, and keeps
    // the cast inside the int64 range.
    if (rounded == std::floor (rounded) && std::abs (rounded) < 9.0e15)
        return juce::String ((juce::int64) rounded);
    return juce::String (rounded);
}

// Covers EQ gain, EQ frequency and a few loudness controls; other IDs get the requested value back
// with note untouched.
double stepLimitFor (const juce::String& id, double current, double requested, bool live, juce::String& note)
{
    if (isEqBandId (id) && id.endsWith ("_GAIN"))
    {
        // From a gain of 2, a request for 10 gives 8 with "step", or 5 with "live_step" when live.
        const auto step = live ? 3.0 : 6.0;
        return limited (requested, current - step, current + step, live ? "live_step" : "step", note);
    }
    // At most one octave either way: from 1000 the result stays within 500 to 2000. A current
    // value of zero or less would give an empty or reversed range, so the request then passes
    // unlimited.
    if (isEqBandId (id) && id.endsWith ("_FREQ"))
        return current > 0.0 ? limited (requested, current * 0.5, current * 2.0, "step", note) : requested;

    // Loudness controls: only increases are bounded.
    double upper = 0.0;
    // The added 1 lets a volume leave zero, where a factor alone would hold it forever. From 0 the
    // limit is 1, from 2 it is 3, and from 10 the factor takes over with 14.1.
    if (id == "MIC_VOLUME")
        upper = juce::jmax (current + 1.0, current * 1.41);
    else if (id == "INPUT_TRIM_DB" || id == "COMP_MAKEUP_DB")
        upper = current + 3.0;
    else if (id == "MUSIC_VOLUME" || id == "MONITOR_LEVEL" || id == "SFX_VOLUME")
        upper = current + 15.0;
    else
        return requested;
    // The low end only stands in for "no lower limit", so that turning down goes through in one
    // change.
    return limited (requested, -1.0e9, upper, "volume_step", note);
}

juce::var stringSchema (const juce::String& description, const juce::StringArray& enumValues)
{
    auto schema = newObject();
    auto* o = schema.getDynamicObject();
    o->setProperty ("type", "string");
    o->setProperty ("description", description);
    // In JSON Schema a value must equal one of the enum's entries, so an empty enum would allow no
    // value at all.
    if (! enumValues.isEmpty())
        o->setProperty ("enum", arrayOf (enumValues));
    return schema;
}

// required may be empty, which makes each property optional.
juce::var objectSchema (const std::vector<std::pair<juce::String, juce::var>>& properties,
                        const juce::StringArray& required)
{
    auto props = newObject();
    for (const auto& [name, schema] : properties)
        props.getDynamicObject()->setProperty (name, schema);
    auto schema = newObject();
    auto* o = schema.getDynamicObject();
    o->setProperty ("type", "object");
    o->setProperty ("properties", props);
    o->setProperty ("required", arrayOf (required));
    return schema;
}

std::vector<ToolDefinition> toolDefinitions (const ToolContext& catalogue)
{
    std::vector<ToolDefinition> tools;

    // Built by hand because the two helpers make only string and object schemas. The value is
    // declared as a string so that numbers, choice names and on/off fit one schema.
    auto changes = newObject();
    changes.getDynamicObject()->setProperty ("type", "array");
    changes.getDynamicObject()->setProperty (
        "items",
        objectSchema ({ { "id", stringSchema ("Parameter ID exactly as in the Mirel state, e.g. EQ5_GAIN") },
                        { "value",
                          stringSchema ("New value. Number in the parameter's unit for continuous parameters (\"-2.5\"), "
                                        "the choice name for choices (\"Plate\"), \"on\" / \"off\" for switches") } },
                      { "id", "value" }));
    changes.getDynamicObject()->setProperty ("description", "1 to 20 parameter changes");
    tools.push_back ({ "propose_patch",
                       "Propose a change to the vocal sound, or to the music: Music EQ bands MEQn_*, MUSIC_EQ_ON and the "
                       "music tools MUSIC_*. Mirel checks it and shows it to the user as a card with Apply / A-B / Undo; "
                       "nothing changes until Mirel reports it. Only IDs listed in the Mirel state can be used. The "
                       "result lists accepted, clamped and rejected changes.",
                       objectSchema ({ { "title", stringSchema ("Short card title in the user's language, max 40 characters") },
                                       { "reason", stringSchema ("One or two sentences: what was wrong and what this changes") },
                                       { "changes", changes } },
                                     { "title", "reason", "changes" }) });

    tools.push_back ({ "load_studio_preset",
                       "Load one of Mirel's built-in studio presets as the starting point (shown as a card first).",
                       objectSchema ({ { "name", stringSchema ("Preset name", catalogue.studioPresets) } }, { "name" }) });

    // With no profiles there would be no valid name to offer, so the tool itself is withheld.
    if (! catalogue.musicProfiles.isEmpty())
        tools.push_back ({ "load_music_profile",
                           "Load a ready-made Music EQ speaker profile (the music only, never the voice) for the speakers "
                           "or room the user describes; shown as a card first, every band stays adjustable.",
                           objectSchema ({ { "name", stringSchema ("Profile id", catalogue.musicProfiles) } }, { "name" }) });

    // Nothing is required here, so the model can change the theme alone without restating text
    // size or language.
    tools.push_back ({ "set_ui",
                       "Change how Mirel looks: colour theme, text size, language. Done at once; the user can undo.",
                       objectSchema ({ { "theme", stringSchema ("Theme key", catalogue.themeKeys) },
                                       { "textSize", stringSchema ("Text size for the whole app", textSizes()) },
                                       { "language", stringSchema ("App language", languages()) } },
                                     {}) });

    tools.push_back ({ "open_page",
                       "Open a Mirel page so the user can do something themselves (also for things the assistant may not "
                       "do, such as choosing the audio driver or deleting recordings).",
                       objectSchema ({ { "page", stringSchema ("Page to open", assistantPages()) } }, { "page" }) });
    return tools;
}
} // namespace assistant
