#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace mrcam
{
// Kinds of animated ambient effect; none (9) has no preset.
enum class AmbientType : int
{
    rain = 0,
    snow,
    fireflies,
    petals,
    leaves,
    bokeh,
    glitter,
    lightLeak,
    hearts,
    none
};

// Where the effect sits: around the person, over the picture, or behind the person.
enum class AmbientDepth : int
{
    depth3d = 0,
    over = 1,
    background = 2
};

// What the effect follows.
enum class AmbientReact : int
{
    none = 0,
    voice = 1,
    beat = 2
};

// The settings of one ambient effect in a scene.
struct AmbientSettings
{
    AmbientType type = AmbientType::rain;
    juce::String typeId { "rain" }; // the preset's id; for type none the id as read, written back unchanged
    bool enabled = true;
    AmbientDepth depth = AmbientDepth::depth3d;
    float density = 0.5f;      // 0..1
    float speed = 1.0f;        // 0..2
    float size = 0.5f;         // 0..1
    float wind = 0.15f;        // -1..1
    float opacity = 0.8f;      // 0..1
    bool autoColour = true;
    juce::Colour colour { 0xffffffff };
    AmbientReact react = AmbientReact::none;
    float reactAmount = 0.5f;  // 0..1
    float cameraClear = 0.0f;  // 0..1: how much the person is kept clear of particles
    juce::uint32 seed = 1234;
    juce::var extra;           // the effect's JSON object as read: keys this build does not read are written back
};

// One built-in effect kind. Title and description are English; translate them when shown.
struct AmbientPreset
{
    AmbientType type;
    const char* id;           // also stored in scene files
    const char* title;
    const char* description;
    float cellSize;           // particle spacing, as a fraction of the frame
    float fallSpeed;          // negative: the particles rise
    float densityScale;       // multiplies the density setting
    bool windApplies;         // false: wind is taken as 0 and the editor shows no wind row
    int glowMode;             // 0 plain, 1 glowing particles, 2 full-frame light leak
    AmbientSettings defaults; // its typeId is not used; the preset id is
    std::array<juce::Colour, 3> automaticTints;
    std::array<juce::Colour, 6> swatches;
};

inline constexpr int numAmbientPresets = 9;

// The nine presets in type order.
const std::array<AmbientPreset, numAmbientPresets>& ambientPresets();

// The preset of a type; an unknown type gives the first ("rain").
const AmbientPreset& ambientPresetForType (int type);

// Defaults of the preset with exactly this id (seed 1234, the preset's type and id); when no id
// matches, the plain defaults with type none and this id as typeId. A saved effect's fields are
// read over these.
AmbientSettings ambientSettingsForId (const juce::String& id);

// A new effect of a type: the preset's defaults with its type, its id and the given seed.
AmbientSettings ambientEffectFromPreset (AmbientType type, juce::uint32 seed);
} // namespace mrcam
