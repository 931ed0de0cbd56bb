#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class LarimonAudioProcessor;

// The edge bar's configuration: properties whose names begin with "edgeBar" on the root of the
// processor's parameter state tree, so that they travel with the processor state. Message thread.
namespace edgebar
{
enum Edge { Left = 0, Right, Top, Bottom, Free };
enum Align { Start = 0, Centre, End };
enum WheelMode { WheelOn = 0, WheelModifier, WheelOff };

// The bar's buttons, in the order it shows them.
enum ButtonKind { Talk = 0, Music, Mic, Tune, Reverb, Echo, Harmony, Preset, Pad, Karaoke, Score, Monitor, Speaker, Rec };
constexpr int numButtonKinds = 14;
// QuickActions::Toggle of a kind without a quick switch.
constexpr int noToggle = 6;

// Where the bar sits: a screen edge and a point along it, or a free position.
struct Placement
{
    int edge = Right;
    int align = Centre;
    int freeX = -1, freeY = -1; // both -1: no free position stored yet
    bool freeVertical = true;

    bool operator== (const Placement& o) const
    {
        return edge == o.edge && align == o.align && freeX == o.freeX && freeY == o.freeY && freeVertical == o.freeVertical;
    }
};

Placement readEdgeBarPlacement (LarimonAudioProcessor& processor);
// Writes all three placement properties.
void writeEdgeBarPlacement (LarimonAudioProcessor& processor, const Placement& placement);
int readEdgeBarSize (LarimonAudioProcessor& processor);       // 0..3
bool readEdgeBarLabels (LarimonAudioProcessor& processor);
float readEdgeBarOpacity (LarimonAudioProcessor& processor);  // 0.2..1
std::vector<int> readEdgeBarButtons (LarimonAudioProcessor& processor);
void writeEdgeBarButtons (LarimonAudioProcessor& processor, const std::vector<int>& kinds);
WheelMode readEdgeBarWheel (LarimonAudioProcessor& processor);

// The key of a kind in the button list; "" outside 0..13.
const char* edgeBarKey (int kind);
// The kinds of a comma list of keys, in kind order; unknown and repeated keys dropped.
std::vector<int> parseEdgeBarButtons (const juce::String& text);
// "x y v" or "x y h".
juce::String formatEdgeBarFree (const Placement& placement);
// Fills the free fields from "x y v|h"; a malformed text changes nothing.
void parseEdgeBarFree (const juce::String& text, Placement& placement);

// The short label of a kind (an English key, shown translated); "" outside 0..13.
const char* edgeBarLabel (int kind);
// The long label that names a kind in change texts; "" outside 0..13.
const char* edgeBarLongLabel (int kind);
// The icon number of a kind (3 outside 0..13).
int edgeBarIcon (int kind);
// The quick switch (QuickActions::Toggle) of a kind, or noToggle.
int edgeBarToggleOf (int kind);
// The parameter a kind's level is, or "" for kinds without a level.
const char* edgeBarLevelParameter (int kind);

// Scale of the size steps 0..3.
float edgeBarSizeScale (int step);

// The text split at every blank (two blanks in a row give an empty token).
juce::StringArray splitAtBlanks (const juce::String& text);
// The leading integer of a token as C's atoi reads it ("12ab" 12, "--3" 0), kept in range.
int leadingInt (const juce::String& token);

// Property names the bar itself reads and writes.
extern const char* const screenProperty;      // "x y" of a point on the bar's display
extern const char* const monitorLastProperty; // the last headphone level it muted
} // namespace edgebar
