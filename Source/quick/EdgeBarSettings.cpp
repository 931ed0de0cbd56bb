/*
 * Stores the edge bar's settings as properties of the processor's parameter state and describes
 * its buttons through tables indexed by button kind. Readers replace missing or unknown values
 * with defaults and clamp numbers, so callers get usable values from an old or edited state.
 * Placement and button lists are saved as short texts, each with a formatter and a parser that
 * must stay in step. The tables all follow the same order of kinds.
 */
#include "quick/EdgeBarSettings.h"

#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "quick/QuickActions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace edgebar
{
const char* const screenProperty = "edgeBarScreen";
const char* const monitorLastProperty = "edgeBarMonitorLast";

namespace
{
const char* const edgeProperty = "edgeBarEdge";
const char* const alignProperty = "edgeBarAlign";
const char* const freeProperty = "edgeBarFree";
const char* const sizeProperty = "edgeBarSize";
const char* const labelsProperty = "edgeBarLabels";
const char* const opacityProperty = "edgeBarOpacity";
const char* const buttonsProperty = "edgeBarButtons";
const char* const wheelProperty = "edgeBarWheel";

juce::ValueTree root (LarimonAudioProcessor& processor)
{
    // A ValueTree is a handle to shared data, so setting a property on the returned copy changes
    // the processor's state.
    return processor.parameters.state;
}
} // namespace

// Splits at every blank; two blanks in a row give an empty token.
juce::StringArray splitAtBlanks (const juce::String& text)
{
    juce::StringArray tokens;
    int start = 0;
    // Runs one step past the last character to add the final token, so an empty text gives one
    // empty token.
    for (int i = 0; i <= text.length(); ++i)
        if (i == text.length() || text[i] == ' ')
        {
            tokens.add (text.substring (start, i));
            start = i + 1;
        }
    return tokens;
}

// The leading integer, as C's atoi reads it, kept in range.
int leadingInt (const juce::String& token)
{
    const long value = std::strtol (token.toRawUTF8(), nullptr, 10);
    // Where long has 64 bits, "3000000000" would not fit an int and becomes 2147483647. A token
    // without a leading number gives 0.
    return (int) juce::jlimit ((long) INT_MIN, (long) INT_MAX, value);
}

Placement readEdgeBarPlacement (LarimonAudioProcessor& processor)
{
    const auto tree = root (processor);
    Placement p;
    const auto edge = tree.getProperty (edgeProperty, "right").toString();
    p.edge = edge == "left" ? Left : edge == "top" ? Top : edge == "bottom" ? Bottom : edge == "free" ? Free : Right;
    const auto align = tree.getProperty (alignProperty, "center").toString();
    p.align = align == "start" ? Start : align == "end" ? End : Centre;
    // A malformed text leaves the free position at the defaults of Placement.
    if (tree.hasProperty (freeProperty))
        parseEdgeBarFree (tree.getProperty (freeProperty).toString(), p);
    return p;
}

void writeEdgeBarPlacement (LarimonAudioProcessor& processor, const Placement& p)
{
    auto tree = root (processor);
    const char* edge = p.edge == Left ? "left" : p.edge == Top ? "top" : p.edge == Bottom ? "bottom" : p.edge == Free ? "free" : "right";
    const char* align = p.align == Start ? "start" : p.align == End ? "end" : "center";
    tree.setProperty (edgeProperty, edge, nullptr);
    tree.setProperty (alignProperty, align, nullptr);
    // The free position is written for docked edges too, so it is still there when the bar is set
    // free again. Passing no undo manager keeps these changes out of the undo history.
    tree.setProperty (freeProperty, formatEdgeBarFree (p), nullptr);
}

int readEdgeBarSize (LarimonAudioProcessor& processor)
{
    // The range matches the four steps of edgeBarSizeScale, and the default 1 is its scale of 1.0.
    return juce::jlimit (0, 3, (int) root (processor).getProperty (sizeProperty, 1));
}

bool readEdgeBarLabels (LarimonAudioProcessor& processor)
{
    return (bool) root (processor).getProperty (labelsProperty, false);
}

float readEdgeBarOpacity (LarimonAudioProcessor& processor)
{
    const double value = root (processor).getProperty (opacityProperty, 0.8);
    // NaN would pass through jlimit, because every comparison with it is false, so a value that is
    // not finite becomes 0.8 first.
    return (float) juce::jlimit (0.2, 1.0, std::isfinite (value) ? value : 0.8);
}

std::vector<int> readEdgeBarButtons (LarimonAudioProcessor& processor)
{
    const auto tree = root (processor);
    // A missing property means the default set, whereas a stored empty text means that no buttons
    // are wanted.
    if (! tree.hasProperty (buttonsProperty))
        return { Talk, Music, Mic, Tune, Reverb, Echo, Harmony, Preset, Pad, Rec };
    return parseEdgeBarButtons (tree.getProperty (buttonsProperty).toString());
}

void writeEdgeBarButtons (LarimonAudioProcessor& processor, const std::vector<int>& kinds)
{
    juce::StringArray keys;
    // Going through the kinds rather than the input writes them in table order, drops duplicates
    // and ignores unknown numbers: { 2, 0, 2 } is stored as "talk,mic".
    for (int kind = 0; kind < numButtonKinds; ++kind)
        if (std::find (kinds.begin(), kinds.end(), kind) != kinds.end())
            keys.add (edgeBarKey (kind));
    root (processor).setProperty (buttonsProperty, keys.joinIntoString (","), nullptr);
}

WheelMode readEdgeBarWheel (LarimonAudioProcessor& processor)
{
    const auto wheel = root (processor).getProperty (wheelProperty, "on").toString();
    return wheel == "off" ? WheelOff : wheel == "modifier" ? WheelModifier : WheelOn;
}

const char* edgeBarKey (int kind)
{
    // These words are part of the saved state, so renaming one makes stored lists lose that
    // button. An entry missing from the table would leave a null pointer at its end.
    static const char* const keys[numButtonKinds] = { "talk", "music", "mic",     "tune",  "reverb",  "echo",    "harmony",
                                                      "preset", "pad", "karaoke", "score", "monitor", "speaker", "rec" };
    return kind >= 0 && kind < numButtonKinds ? keys[kind] : "";
}

std::vector<int> parseEdgeBarButtons (const juce::String& text)
{
    juce::StringArray tokens;
    int start = 0;
    for (int i = 0; i <= text.length(); ++i)
        if (i == text.length() || text[i] == ',')
        {
            tokens.add (text.substring (start, i));
            start = i + 1;
        }
    std::vector<int> kinds;
    // The order and any repeats in the text do not matter: "mic,foo,talk" gives { 0, 2 }. The
    // match is exact, so a blank after a comma or a capital letter makes a token unknown.
    for (int kind = 0; kind < numButtonKinds; ++kind)
        if (tokens.contains (edgeBarKey (kind)))
            kinds.push_back (kind);
    return kinds;
}

juce::String formatEdgeBarFree (const Placement& p)
{
    // For example "-120 300 v", which parseEdgeBarFree splits at the blanks.
    return juce::String (p.freeX) + " " + juce::String (p.freeY) + " " + (p.freeVertical ? "v" : "h");
}

void parseEdgeBarFree (const juce::String& text, Placement& p)
{
    const auto tokens = splitAtBlanks (text);
    if (tokens.size() != 3)
        return;
    // Both numbers are checked before anything is assigned, so a rejected text changes no field of
    // p.
    for (int i = 0; i < 2; ++i)
        if (! tokens[i].containsOnly ("-0123456789"))
            return;
    p.freeX = leadingInt (tokens[0]);
    p.freeY = leadingInt (tokens[1]);
    // Only "h" means horizontal; any other third token gives a vertical bar.
    p.freeVertical = tokens[2] != "h";
}

// Returns the untranslated text, which NEEDS_TRANS only marks for the translation files, so the
// caller has to translate it.
const char* edgeBarLabel (int kind)
{
    static const char* const labels[numButtonKinds] = {
        NEEDS_TRANS ("Talk"),    NEEDS_TRANS ("Music"),      NEEDS_TRANS ("Mic"),        NEEDS_TRANS ("Tune"),
        NEEDS_TRANS ("Reverb"),  NEEDS_TRANS ("Echo"),       NEEDS_TRANS ("Harmony"),    NEEDS_TRANS ("Preset"),
        NEEDS_TRANS ("Pad button"), NEEDS_TRANS ("Karaoke"), NEEDS_TRANS ("Score"),      NEEDS_TRANS ("Headphones"),
        NEEDS_TRANS ("Speakers"), NEEDS_TRANS ("Rec")
    };
    return kind >= 0 && kind < numButtonKinds ? labels[kind] : "";
}

const char* edgeBarLongLabel (int kind)
{
    static const char* const labels[numButtonKinds] = {
        NEEDS_TRANS ("Talk"),   NEEDS_TRANS ("Background music"), NEEDS_TRANS ("Mic"),     NEEDS_TRANS ("Tune amount"),
        NEEDS_TRANS ("Reverb"), NEEDS_TRANS ("Echo"),             NEEDS_TRANS ("Harmony"), NEEDS_TRANS ("Preset"),
        NEEDS_TRANS ("Sound pads"), NEEDS_TRANS ("Sing Karaoke"), NEEDS_TRANS ("Score"),   NEEDS_TRANS ("Headphone monitor"),
        NEEDS_TRANS ("Sing through speakers"), NEEDS_TRANS ("Rec")
    };
    return kind >= 0 && kind < numButtonKinds ? labels[kind] : "";
}

int edgeBarIcon (int kind)
{
    static const int icons[numButtonKinds] = { 154, 11, 12, 14, 15, 88, 16, 36, 22, 153, 103, 38, 41, 34 };
    return kind >= 0 && kind < numButtonKinds ? icons[kind] : 3;
}

// Kinds with no on/off state among the quick actions give noToggle, which callers must check
// before using the result as an action.
int edgeBarToggleOf (int kind)
{
    switch (kind)
    {
        case Music: return QuickActions::Music;
        case Mic: return QuickActions::Mic;
        case Tune: return QuickActions::Tune;
        case Reverb: return QuickActions::Reverb;
        case Echo: return QuickActions::Echo;
        case Harmony: return QuickActions::Harmony;
        default: return noToggle;
    }
}

// An empty text means that the kind has no level to adjust. Pad, Monitor and Speaker have a level
// here but no toggle in edgeBarToggleOf, so the one does not imply the other.
const char* edgeBarLevelParameter (int kind)
{
    switch (kind)
    {
        case Music: return ParamIDs::MUSIC_VOLUME;
        case Mic: return ParamIDs::MIC_VOLUME;
        case Tune: return ParamIDs::AUTOTUNE_AMOUNT;
        case Reverb: return ParamIDs::REVERB_MIX;
        case Echo: return ParamIDs::ECHO_MIX;
        case Harmony: return ParamIDs::HARMONY_MIX;
        case Pad: return ParamIDs::SFX_VOLUME;
        case Monitor: return ParamIDs::MONITOR_LEVEL;
        case Speaker: return ParamIDs::AFS_SENS;
        default: return "";
    }
}

float edgeBarSizeScale (int step)
{
    static const float scales[] = { 0.85f, 1.0f, 1.25f, 1.5f };
    // Clamping keeps a step outside 0 to 3 inside the table, so 7 gives 1.5.
    return scales[juce::jlimit (0, 3, step)];
}
} // namespace edgebar
