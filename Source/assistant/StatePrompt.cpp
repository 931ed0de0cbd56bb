/*
 * Builds the system text of a turn: two fixed resource texts followed by the current app state as
 * JSON. The state and the tool context are merged into one tree of objects, where each parameter
 * is written as text with its permitted range or choices, so the model sees the limits next to the
 * value. Parts that don't apply are left out of the tree. Nothing is kept between calls.
 */
#include "assistant/StatePrompt.h"

#include "Resources.h"
#include "services/JsonWriter.h"

#include <cmath>

namespace assistant
{
namespace
{
// The holder shares ownership by reference count, so the returned pointer is good only while the
// holder, or a copy of it, lives. Copies share the same object: properties set through the pointer
// also show where the holder was already stored.
juce::DynamicObject* objectIn (juce::var& holder)
{
    holder = juce::var (new juce::DynamicObject());
    return holder.getDynamicObject();
}

// A resource that is not found gives an empty string, so the prompt is still built, just without
// that part.
juce::String resourceText (const char* name)
{
    int size = 0;
    const auto* data = mirel::getNamedResource (name, size);
    return data != nullptr ? juce::String::fromUTF8 (data, size).trim() : juce::String();
}

// Kind 1 lists the choices, kind 2 the two switch words and other kinds the limits. A value of
// -3.5 between -24 and 12 reads "-3.5 (-24..12)".
juce::String valueWithRange (const ParamDescription& d, double value)
{
    if (d.kind == 1)
        return valueText (d, value) + " (" + d.choices.joinIntoString ("|") + ")";
    if (d.kind == 2)
        return valueText (d, value) + " (on|off)";
    return stateNumber (value) + " (" + stateNumber (d.min) + ".." + stateNumber (d.max) + ")";
}
} // namespace

// Note 60 gives 60 % 12 = 0 and 60 / 12 - 1 = 4, so "C4"; note 0 is "C-1" and 127 is "G9". Numbers
// outside 0 to 127 give an empty string.
juce::String noteName (int note)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    if (note < 0 || note > 127)
        return {};
    return juce::String (names[note % 12]) + juce::String (note / 12 - 1);
}

juce::String stateNumber (double value)
{
    // Rounding comes before the whole-number test, so 2.999 is written "3" and 3.14159 "3.14".
    const auto rounded = std::round (value * 100.0) / 100.0;
    // Catches infinity and NaN, and also values so large that multiplying by 100 overflows. They
    // must not reach the integer cast below.
    if (! std::isfinite (rounded))
        return juce::String (value);
    // The bound keeps the cast well inside the 64-bit range. The cast also turns a negative zero,
    // as from -0.001, into a plain "0".
    if (rounded == std::floor (rounded) && std::abs (rounded) < 9.0e15)
        return juce::String ((juce::int64) rounded);
    char text[32];
    // Six significant digits at most, so 12345.67 comes out as "12345.7".
    std::snprintf (text, sizeof (text), "%.6g", rounded);
    return text;
}

juce::var buildAppState (const AppState& state, const ToolContext& context)
{
    juce::var root;
    auto* o = objectIn (root);

    juce::var app;
    auto* a = objectIn (app);
    a->setProperty ("version", state.version);
    a->setProperty ("language", state.language);
    a->setProperty ("theme", state.theme);
    a->setProperty ("textSize", state.textSize);
    a->setProperty ("live", state.live);
    o->setProperty ("app", app);

    juce::var preset;
    auto* p = objectIn (preset);
    p->setProperty ("studio", state.studio);
    p->setProperty ("userPresetShown", state.userPresetShown);
    p->setProperty ("changedSincePreset", state.changedSincePreset);
    o->setProperty ("preset", preset);

    juce::var sound, levels, musicParams;
    auto* s = objectIn (sound);
    auto* l = objectIn (levels);
    auto* m = objectIn (musicParams);
    bool anyMusic = false;
    for (const auto& [id, value] : state.params)
    {
        const auto found = context.params.find (id);
        const auto level = levelOf (context, id);
        // Only parameters that the catalogue knows and that have level 2 or 3 are shown to the
        // model; the rest are dropped silently.
        if (found == context.params.end() || (level != 2 && level != 3))
            continue;
        const auto text = valueWithRange (found->second, value);
        // Music parameters are split off whatever their level, so "levels" holds just the level 3
        // parameters outside the music part.
        if (musicParameters().contains (id))
        {
            m->setProperty (id, text);
            anyMusic = true;
        }
        else
            (level == 3 ? l : s)->setProperty (id, text);
    }
    o->setProperty ("sound", sound);
    o->setProperty ("levels", levels);

    // Either reason is enough: with profiles but no music parameter the part is still written,
    // with empty "params".
    if (anyMusic || ! context.musicProfiles.isEmpty())
    {
        juce::var music, profiles;
        auto* mu = objectIn (music);
        auto* pr = objectIn (profiles);
        mu->setProperty ("chain", "vocal reducer (MUSIC_VOX) > song leveller (MUSIC_LEVEL) > small speakers (MUSIC_SPK) > "
                                  "Music EQ (MEQ1..8, MUSIC_EQ_ON) > room for the voice (MUSIC_SPACE)");
        mu->setProperty ("profile", state.musicProfile);
        mu->setProperty ("profileEdited", state.musicProfileEdited);
        for (const auto& key : context.musicProfiles)
        {
            // The key stays the property name, because load_music_profile takes its name from the
            // same list of keys; the label is only what the user sees. A missing or empty label
            // falls back to the key.
            const auto label = state.musicProfileLabels.find (key);
            pr->setProperty (key, label != state.musicProfileLabels.end() && label->second.isNotEmpty() ? label->second : key);
        }
        mu->setProperty ("profiles", profiles);
        mu->setProperty ("params", musicParams);
        o->setProperty ("music", music);
    }

    // A range counts only when the low note is not negative and lies below the high one; equal
    // notes leave out the singer.
    if (state.rangeLow >= 0 && state.rangeLow < state.rangeHigh)
    {
        juce::var singer;
        auto* si = objectIn (singer);
        si->setProperty ("rangeLow", noteName (state.rangeLow));
        si->setProperty ("rangeHigh", noteName (state.rangeHigh));
        o->setProperty ("singer", singer);
    }

    if (state.key.isNotEmpty())
    {
        juce::var song;
        auto* so = objectIn (song);
        so->setProperty ("key", state.key);
        so->setProperty ("keyAuto", state.keyAuto);
        o->setProperty ("song", song);
    }

    juce::Array<juce::var> presets;
    for (const auto& name : context.studioPresets)
        presets.add (name);
    o->setProperty ("studioPresets", presets);

    if (! state.presetNameLabels.empty())
    {
        juce::var shown;
        auto* sh = objectIn (shown);
        for (const auto& [name, label] : state.presetNameLabels)
            sh->setProperty (name, label);
        o->setProperty ("presetNamesShown", shown);
    }
    return root;
}

// The two resource texts don't depend on the state, so between turns only the end of this text
// changes.
juce::String statePrompt (const AppState& state, const ToolContext& context)
{
    return resourceText ("system_prompt_md") + "\n\n" + resourceText ("recipes_vi_md") + "\n\n# Mirel state now\n"
         + writeJson (buildAppState (state, context), JsonLayout::oneLine, 15) + "\n";
}
} // namespace assistant
