/*
 * Names the processor's parameters, lays them out for the host and reads their raw values back.
 * The small add functions each append one parameter to the layout passed in, so the order of calls
 * in createParameterLayout is the order the host sees. The id helpers rebuild the same strings
 * from a band or note number, which lets other code find a parameter the layout has made. Once a
 * tree holds the layout, values are read either by id through a getter or through pointers looked
 * up once. Nothing here keeps state between calls.
 */
#include "ParameterLayout.h"

#include "dsp/Scales.h"

#include "presets/BuiltinStudioPresets.h"

#include <cmath>

juce::String noteParamId (int pitchClass)
{
    return "NOTE_" + juce::String (pitchClass);
}

// Takes a band counted from 0 and writes it counted from 1, so band 0 gives "EQ1_" plus the
// suffix. The result must equal the id addEqBand builds, where the band already counts from 1.
juce::String voiceEqParamId (int bandIndex, const juce::String& suffix)
{
    return "EQ" + juce::String (bandIndex + 1) + "_" + suffix;
}

juce::String musicEqParamId (int bandIndex, const juce::String& suffix)
{
    return "MEQ" + juce::String (bandIndex + 1) + "_" + suffix;
}

juce::StringArray filterTypeChoices()
{
    // A band's type is stored as an index into this list, and EqBandDefault::type uses the same
    // numbers: a default of 3 selects "High Shelf". Reordering the entries would change the
    // meaning of those defaults and of stored values.
    return { "Low Cut", "Low Shelf", "Bell", "High Shelf", "High Cut" };
}

juce::StringArray noteNameChoices()
{
    return { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
}

juce::StringArray scaleChoices()
{
    return juce::StringArray (scaleNames, numScales);
}

juce::StringArray tuneModeChoices()
{
    return { "Classic", "Natural", "Hard Tune", "Off", "Custom" };
}

juce::StringArray studioPresetChoices()
{
    juce::StringArray names;
    // Entry i of the result is entry i of the table, so the parameter's index also selects the
    // preset. The names are decoded as UTF-8 because JUCE's plain text constructor expects ASCII.
    for (const auto& preset : builtinStudioPresets)
        names.add (juce::String::fromUTF8 (preset.name));
    return names;
}

juce::NormalisableRange<float> makeLogRange (float start, float end)
{
    // The three functions map 0..1 to a value, a value to 0..1, and a value to its nearest legal
    // one. For 20 to 20000, p = 0.5 gives 20 * 1000^0.5, about 632, and log (31.6) / log (1000)
    // leads back to 0.5. The last returns its input, hence no step. Both ends must be above zero
    // and differ, or the logarithms and the division have no usable result.
    return { start, end,
             [] (float s, float e, float p) { return s * std::pow (e / s, p); },
             [] (float s, float e, float v) { return std::log (v / s) / std::log (e / s); },
             [] (float, float, float v) { return v; } };
}

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

juce::ParameterID pid (const juce::String& id)
{
    // The 0 is JUCE's version hint, the same for all parameters because each id in the layout
    // passes through here.
    return { id, 0 };
}

void addBool (Layout& layout, const juce::String& id, const juce::String& name, bool def)
{
    // Hosts show these texts beside the English names, whatever the interface language.
    const auto attributes = juce::AudioParameterBoolAttributes()
                                .withStringFromValueFunction ([] (bool on, int) { return juce::String (on ? "On" : "Off"); })
                                .withValueFromStringFunction ([] (const juce::String& text) {
                                    // Typed text counts as on when it is "On", "Yes" or "True" in
                                    // any letter case, or starts with a non-zero whole number. "1"
                                    // and " yes " switch on; "0", "Off" and unknown words give
                                    // off.
                                    const auto t = text.trim();
                                    return t.equalsIgnoreCase ("On") || t.equalsIgnoreCase ("Yes") || t.equalsIgnoreCase ("True")
                                           || t.getIntValue() != 0;
                                });
    layout.add (std::make_unique<juce::AudioParameterBool> (pid (id), name, def, attributes));
}

void addPlain (Layout& layout, const juce::String& id, const juce::String& name, float min, float max, float def)
{
    // JUCE's constructor with a bare minimum and maximum gives a linear range in steps of 0.01.
    // Use addStepped for another step.
    layout.add (std::make_unique<juce::AudioParameterFloat> (pid (id), name, min, max, def));
}

void addStepped (Layout& layout, const juce::String& id, const juce::String& name, float min, float max, float step,
                 float def, const juce::String& label = {})
{
    juce::AudioParameterFloatAttributes attributes;
    // withLabel returns a changed copy, so the result has to be assigned back. Without a label the
    // host gets no unit text.
    if (label.isNotEmpty())
        attributes = attributes.withLabel (label);
    layout.add (std::make_unique<juce::AudioParameterFloat> (pid (id), name, juce::NormalisableRange<float> (min, max, step),
                                                             def, attributes));
}

void addLog (Layout& layout, const juce::String& id, const juce::String& name, float min, float max, float def)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (pid (id), name, makeLogRange (min, max), def));
}

// The default is an index into the choices, and the tree's raw value for such a parameter is that
// index as a float.
void addChoice (Layout& layout, const juce::String& id, const juce::String& name, const juce::StringArray& choices,
                int def)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (pid (id), name, choices, def));
}

// Adds the five parameters of one equaliser band, with the band counted from 1. Prefix "EQ" and
// band 1 give ids beginning "EQ1_", and the name prefix "EQ " gives "EQ 1 Freq".
void addEqBand (Layout& layout, const juce::String& idPrefix, const juce::String& namePrefix, int band,
                const EqBandDefault& def)
{
    const auto id = idPrefix + juce::String (band) + "_";
    const auto name = namePrefix + juce::String (band) + " ";
    addBool (layout, id + ParamIDs::BAND_ON, name + "On", def.on);
    addChoice (layout, id + ParamIDs::BAND_TYPE, name + "Type", filterTypeChoices(), def.type);
    addLog (layout, id + ParamIDs::BAND_FREQ, name + "Freq", 20.0f, 20000.0f, def.frequency);
    addStepped (layout, id + ParamIDs::BAND_GAIN, name + "Gain", -18.0f, 18.0f, 0.1f, def.gain);
    addLog (layout, id + ParamIDs::BAND_Q, name + "Q", 0.1f, 10.0f, def.q);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (bool roomDefaults)
{
    using namespace ParamIDs;
    // The groups below add 29, 30, 10, 40 and 25 parameters, which is the 134 of numParameters.
    // Adding or removing one means changing that constant, and an insertion in the middle shifts
    // the host position of all that follow.
    Layout layout;

    // Levels and voice pitch correction
    addBool (layout, BYPASS, "Bypass", false);
    addPlain (layout, MIC_VOLUME, "Mic Volume", 0.0f, 150.0f, 100.0f);
    addPlain (layout, MUSIC_VOLUME, "Music Volume", 0.0f, 100.0f, 80.0f);
    addPlain (layout, GAIN, "Master Gain", -24.0f, 12.0f, 0.0f);
    addPlain (layout, MONITOR_LEVEL, "Monitor Level", 0.0f, 100.0f, 80.0f);
    addBool (layout, SPEAKER_MODE, "Speaker Mode", false);
    addPlain (layout, AFS_SENS, "Feedback Sensitivity", 0.0f, 100.0f, 50.0f);
    addPlain (layout, AUTOTUNE_AMOUNT, "Tune Amount", 0.0f, 100.0f, 50.0f);
    addChoice (layout, AUTOTUNE_MODE, "Tune Mode", tuneModeChoices(), 0);
    // Built directly because it needs a skew as well as a step. The skew of 0.35 gives low values
    // more of the travel: the halfway point is 400 * 0.5^(1 / 0.35), about 55 rather than 200.
    layout.add (std::make_unique<juce::AudioParameterFloat> (pid (RETUNE_SPEED), "Retune Speed",
                                                             juce::NormalisableRange<float> (0.0f, 400.0f, 0.1f, 0.35f),
                                                             40.0f));
    addPlain (layout, HUMANIZE, "Humanize", 0.0f, 100.0f, 20.0f);
    addPlain (layout, FLEX_TUNE, "Flex-Tune", 0.0f, 100.0f, 0.0f);
    addPlain (layout, VIBRATO, "Vibrato", 0.0f, 100.0f, 100.0f);

    const auto notes = noteNameChoices();
    for (int i = 0; i < 12; ++i)
    {
        // Bit i of the mask stands for note i, counted from C. The set bits are 0, 2, 4, 5, 7, 9
        // and 11, so C, D, E, F, G, A and B start on and the five sharps start off.
        const bool inCMajor = (0x0AB5 >> i) & 1;
        addBool (layout, noteParamId (i), "Note " + notes[i], inCMajor);
    }

    // The default is position 2 in scaleNames, so reordering that table changes the starting
    // scale.
    addChoice (layout, SCALE, "Scale", scaleChoices(), 2);
    addChoice (layout, KEY, "Key", notes, 0);
    addStepped (layout, TUNING_OFFSET, "Tuning Offset", -50.0f, 50.0f, 1.0f, 0.0f, "ct");
    addChoice (layout, EQ_PRESET, "EQ Preset", { "Custom", "Vocal Bright", "Warm Body", "De-Mud" }, 0);

    // Voice EQ
    for (int band = 1; band <= numVoiceEqBands; ++band)
        addEqBand (layout, "EQ", "EQ ", band, voiceEqBandDefaults[band - 1]);

    // Music path
    addBool (layout, MUSIC_EQ_ON, "Music EQ On", false);
    addBool (layout, MUSIC_SPACE_ON, "Vocal Space On", false);
    addBool (layout, MUSIC_SPK_ON, "Small Speaker On", false);
    addStepped (layout, MUSIC_SPK_BASS, "Virtual Bass", 0.0f, 100.0f, 1.0f, 50.0f);
    addStepped (layout, MUSIC_SPK_WIDTH, "Stereo Width", 0.0f, 150.0f, 1.0f, 100.0f);
    addBool (layout, MUSIC_VOX_ON, "Vocal Reducer On", false);
    addStepped (layout, MUSIC_VOX_AMOUNT, "Vocal Reducer Amount", 0.0f, 100.0f, 1.0f, 70.0f);
    addBool (layout, MUSIC_LEVEL_ON, "Song Leveller On", false);
    // Index 1 makes "-18 LUFS" the default.
    addChoice (layout, MUSIC_LEVEL_TARGET, "Song Leveller Target", { "-20 LUFS", "-18 LUFS", "-16 LUFS" }, 1);
    addStepped (layout, MUSIC_SPACE_DB, "Vocal Space Amount", 0.0f, 6.0f, 0.5f, 3.0f);

    // Music EQ
    for (int band = 1; band <= numMusicEqBands; ++band)
        addEqBand (layout, "MEQ", "Music EQ ", band, musicEqBandDefaults[band - 1]);

    // Dynamics, effects and global settings
    addPlain (layout, COMP_AMOUNT, "Compressor", 0.0f, 100.0f, 40.0f);
    addChoice (layout, COMP_MODE, "Compressor Mode", { "Vocal", "Soft", "Punchy", "Broadcast" }, 0);
    addPlain (layout, INPUT_TRIM_DB, "Input Trim", -12.0f, 24.0f, 0.0f);
    addPlain (layout, GATE_THRESH_DB, "Gate Threshold", -80.0f, -20.0f, -54.0f);
    addPlain (layout, GATE_RANGE_DB, "Gate Range", -60.0f, 0.0f, -40.0f);
    addPlain (layout, COMP_THRESH_DB, "Comp Threshold", -40.0f, 0.0f, -15.0f);
    addPlain (layout, COMP_RATIO, "Comp Ratio", 1.0f, 10.0f, 3.0f);
    addPlain (layout, COMP_MAKEUP_DB, "Comp Makeup", 0.0f, 18.0f, 3.0f);
    addPlain (layout, DEESS_AMOUNT, "De-Esser", 0.0f, 100.0f, 40.0f);
    addPlain (layout, REVERB_MIX, "Reverb", 0.0f, 100.0f, 35.0f);
    addChoice (layout, REVERB_MODE, "Reverb Mode", { "Room", "Hall", "Plate", "Lush Echo" }, 0);
    addBool (layout, TUNE_ON, "Tune On", true);
    addBool (layout, REVERB_ON, "Reverb On", true);
    addBool (layout, ECHO_ON, "Echo On", true);
    addBool (layout, HARMONY_ON, "Harmony On", false);
    addChoice (layout, HARMONY_VOICE, "Harmony Voice", { "3rd Up", "5th Up", "3rd Down", "Octave Down", "Octave Up" }, 0);
    addPlain (layout, HARMONY_MIX, "Harmony Level", 0.0f, 100.0f, 50.0f);
    addPlain (layout, SFX_VOLUME, "Sound Pad Volume", 0.0f, 100.0f, 80.0f);
    layout.add (std::make_unique<juce::AudioParameterInt> (pid (MUSIC_TRANSPOSE), "Music Transpose", -12, 12, 0));
    addChoice (layout, STUDIO_PRESET, "Studio Preset", studioPresetChoices(), 0);
    addChoice (layout, THEME, "Theme", { "Light Studio", "Dark Studio" }, 1);
    addBool (layout, AI_KEY, "AI Key Detect", false);
    // This and the echo level are the only entries that depend on roomDefaults. Ids, ranges and
    // order are the same in both layouts.
    addPlain (layout, REVERB_SHORT_MIX, "Short Reverb", 0.0f, 100.0f, roomDefaults ? 15.0f : 0.0f);
    addPlain (layout, ECHO_MIX, "Echo Level", 0.0f, 100.0f, roomDefaults ? 20.0f : 0.0f);
    addChoice (layout, VOICE_FX_MODE, "Voice FX Mode",
               { "Original Voice", "Vocal Bright", "Warm Body", "De-Mud", "Lofi", "Remix", "Baby Voice", "Chipmunk",
                 "CEO Deep", "PK Megaphone", "Monster" },
               0);

    return layout;
}

ParamGetter makeParameterTreeGetter (const juce::AudioProcessorValueTreeState& tree)
{
    // The tree is captured by reference and searched by id on each call. An unknown id yields the
    // caller's fallback instead of failing. The relaxed load reads one value on its own and
    // promises no order between several parameters.
    return [&tree] (juce::StringRef id, float fallback) {
        if (auto* raw = tree.getRawParameterValue (id))
            return raw->load (std::memory_order_relaxed);
        return fallback;
    };
}

VoiceParamPointers findVoiceParamPointers (const juce::AudioProcessorValueTreeState& tree)
{
    const auto& ids = voiceParamIds();
    VoiceParamPointers pointers {};
    for (size_t i = 0; i < ids.size(); ++i)
    {
        // Slot i belongs to entry i of voiceParamIds(), so the id table and the VoiceParam
        // numbering must stay in the same order and of the same length.
        pointers[i] = tree.getRawParameterValue (ids[i].id);
        // Every ID is in the layout (the parameter-table test checks each one).
        jassert (pointers[i] != nullptr);
    }
    return pointers;
}
