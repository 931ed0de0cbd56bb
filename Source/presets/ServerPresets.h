#pragma once

#include "presets/BuiltinStudioPresets.h"

#include <juce_core/juce_core.h>
#include <optional>
#include <vector>

// The studio-preset catalogue that the web service publishes, and the rules of reading it.
namespace serverpresets
{
// A built-in preset with the catalogue's values, descriptions and visibility.
struct BuiltinSlot
{
    BuiltinStudioPreset values;
    juce::String descriptionVi, descriptionEn; // empty: the built-in description
    bool hidden = false;
};

struct OnlinePreset
{
    juce::String key; // without "online:"
    juce::String nameVi, nameEn, descriptionVi, descriptionEn;
    BuiltinStudioPreset values;
    int sort = 0;
    bool hidden = false;
};

// One published catalogue; immutable once shared.
struct Catalog
{
    int rev = 0;
    std::vector<BuiltinSlot> builtins; // one per built-in row when made by fresh()
    std::vector<OnlinePreset> online;  // sorted

    // rev 0, the 17 built-in rows, no online presets.
    static Catalog fresh();
};

// One JSON value key a catalogue may set.
struct ValueKey
{
    const char* key;
    float min, max;
    bool choice, optional;
    float BuiltinStudioPreset::* floatField; // null for choice fields
    int BuiltinStudioPreset::* intField;     // null for float fields
};

const std::vector<ValueKey>& presetValueKeyTable();

// -1, 0 or 1 from the first three dotted parts (leading digits; missing counts 0).
int compareAppVersions (const juce::String& a, const juce::String& b);

// The values object applied onto a record: numbers only, finite, clamped, choices rounded.
void applyValues (BuiltinStudioPreset& record, const juce::var& values);

// A catalogue (or {"catalog": ...}) read for the given program version; nothing when it lacks a
// "presets" array or a "rev" that is an integer in 0..INT_MAX. catalogObject gets the object read.
std::optional<Catalog> parseCatalog (const juce::var& root, const juce::String& programVersion,
                                     juce::var* catalogObject = nullptr);

// Control characters removed, blanks collapsed, trimmed and cut to maxLength code points.
juce::String cleanReceivedText (const juce::String& text, int maxLength);
} // namespace serverpresets
