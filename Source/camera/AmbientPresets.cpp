/*
 * Holds the table of built-in ambient effects and makes settings from it. The table is built once
 * and then only read; lookups search it by type or by id. Both ways of making settings go through
 * ambientEffectFromPreset(), which copies a preset's defaults and puts in the type, id and seed.
 * An id that matches no preset yields settings of type none that still carry the id.
 */
#include "camera/AmbientPresets.h"

namespace mrcam
{
namespace
{
// Fills in what the presets vary and fixes the rest. Type and typeId keep the struct's rain values
// here, so take defaults through ambientEffectFromPreset(), which sets both.
AmbientSettings defaultsOf (AmbientDepth depth, float density, float size, float wind, float opacity,
                            AmbientReact react, float reactAmount, float cameraClear)
{
    AmbientSettings s;
    s.enabled = true;
    s.depth = depth;
    s.density = density;
    s.speed = 1.0f;
    s.size = size;
    s.wind = wind;
    s.opacity = opacity;
    // While this is on, simulate() takes the preset's tints, and the white below is used only once
    // it is turned off.
    s.autoColour = true;
    s.colour = juce::Colour (0xffffffff);
    s.react = react;
    // Has no effect while react is none, but gives a starting strength when a reaction is chosen
    // later.
    s.reactAmount = reactAmount;
    s.cameraClear = cameraClear;
    s.seed = 1234;
    return s;
}

using C = juce::Colour;
constexpr auto d3 = AmbientDepth::depth3d;
constexpr auto over = AmbientDepth::over;
constexpr auto noReact = AmbientReact::none;
constexpr auto voice = AmbientReact::voice;
constexpr auto beat = AmbientReact::beat;

// clang-format off
std::array<AmbientPreset, numAmbientPresets> makePresets()
{
    // After the texts, each entry gives cell size, fall speed, density scale, whether wind applies
    // and the glow mode, then defaults, three tints and six swatches. Rain must stay first, as it
    // is the fallback for unknown types. NEEDS_TRANS only marks the texts for translation, so the
    // table doesn't depend on the language at start-up. Colours are written as alpha, red, green,
    // blue.
    return {{
        { AmbientType::rain, "rain", NEEDS_TRANS ("Rain"), NEEDS_TRANS ("Suits sad songs, ballads and night music"),
          0.07f, 1.6f, 0.95f, true, 0, defaultsOf (d3, 0.55f, 0.45f, 0.15f, 0.7f, noReact, 0.5f, 0.0f),
          {{ C (0xffdbe7f5), C (0xffc7d7ea), C (0xffeef4fb) }},
          {{ C (0xffdbe7f5), C (0xffffffff), C (0xff93c5fd), C (0xffa5b4fc), C (0xff94a3b8), C (0xfffde68a) }} },
        { AmbientType::snow, "snow", NEEDS_TRANS ("Snow"), NEEDS_TRANS ("Suits Christmas songs, winter and gentle love songs"),
          0.09f, 0.18f, 0.85f, true, 0, defaultsOf (d3, 0.5f, 0.5f, 0.1f, 0.9f, noReact, 0.5f, 0.0f),
          {{ C (0xffffffff), C (0xfff1f5ff), C (0xffe0ecff) }},
          {{ C (0xffffffff), C (0xffe0f2fe), C (0xfffbcfe8), C (0xfffde68a), C (0xffc7d2fe), C (0xffbbf7d0) }} },
        { AmbientType::fireflies, "fireflies", NEEDS_TRANS ("Fireflies"), NEEDS_TRANS ("Suits country songs, folk tunes and quiet nights"),
          0.13f, -0.03f, 0.7f, false, 1, defaultsOf (d3, 0.45f, 0.5f, 0.0f, 0.9f, voice, 0.6f, 0.4f),
          {{ C (0xffd9f99d), C (0xfffde68a), C (0xffbef264) }},
          {{ C (0xffd9f99d), C (0xfffde68a), C (0xfffdba74), C (0xff7dd3fc), C (0xfff9a8d4), C (0xffffffff) }} },
        { AmbientType::petals, "petals", NEEDS_TRANS ("Falling petals"), NEEDS_TRANS ("Suits spring, Lunar New Year and sweet love songs"),
          0.15f, 0.14f, 0.6f, true, 0, defaultsOf (d3, 0.4f, 0.5f, 0.3f, 0.95f, noReact, 0.5f, 0.0f),
          {{ C (0xfff9a8d4), C (0xfffde047), C (0xfffff7fb) }},
          {{ C (0xfff9a8d4), C (0xfffde047), C (0xfffff7fb), C (0xfffda4af), C (0xffc4b5fd), C (0xfffb7185) }} },
        { AmbientType::leaves, "leaves", NEEDS_TRANS ("Falling leaves"), NEEDS_TRANS ("Suits autumn, nostalgic songs and slow ballads"),
          0.16f, 0.16f, 0.55f, true, 0, defaultsOf (d3, 0.35f, 0.5f, 0.35f, 0.95f, noReact, 0.5f, 0.0f),
          {{ C (0xfffacc15), C (0xfffb923c), C (0xffc2410c) }},
          {{ C (0xfffacc15), C (0xfffb923c), C (0xffc2410c), C (0xff84cc16), C (0xffb45309), C (0xffef4444) }} },
        { AmbientType::bokeh, "bokeh", NEEDS_TRANS ("Soft lights"), NEEDS_TRANS ("Suits love songs, acoustic sets and warm rooms"),
          0.24f, -0.015f, 0.55f, false, 1, defaultsOf (d3, 0.4f, 0.5f, 0.0f, 0.7f, beat, 0.5f, 0.0f),
          {{ C (0xfffde68a), C (0xfff9a8d4), C (0xff93c5fd) }},
          {{ C (0xfffde68a), C (0xfff9a8d4), C (0xff93c5fd), C (0xffffffff), C (0xfffdba74), C (0xffa7f3d0) }} },
        { AmbientType::glitter, "glitter", NEEDS_TRANS ("Glitter"), NEEDS_TRANS ("Suits party songs, dance music and celebrations"),
          0.06f, 0.01f, 0.6f, false, 1, defaultsOf (d3, 0.5f, 0.4f, 0.0f, 0.9f, beat, 0.5f, 0.0f),
          {{ C (0xffffffff), C (0xfffde68a), C (0xffe0f2fe) }},
          {{ C (0xffffffff), C (0xfffde68a), C (0xfff9a8d4), C (0xff7dd3fc), C (0xffc4b5fd), C (0xfffdba74) }} },
        { AmbientType::lightLeak, "lightLeak", NEEDS_TRANS ("Light leak"), NEEDS_TRANS ("Suits morning songs, memories and soft pop"),
          1.0f, 0.0f, 1.0f, false, 2, defaultsOf (over, 0.5f, 0.6f, 0.0f, 0.6f, beat, 0.3f, 0.0f),
          {{ C (0xffffb86b), C (0xffff7a59), C (0xffffe0a3) }},
          {{ C (0xffffb86b), C (0xffff7a59), C (0xfff9a8d4), C (0xff7dd3fc), C (0xffc4b5fd), C (0xfffde047) }} },
        { AmbientType::hearts, "hearts", NEEDS_TRANS ("Floating hearts"), NEEDS_TRANS ("Suits love songs and thank-you moments with viewers"),
          0.17f, -0.12f, 0.5f, true, 0, defaultsOf (d3, 0.35f, 0.5f, 0.1f, 0.95f, noReact, 0.5f, 0.4f),
          {{ C (0xfffb7185), C (0xfff472b6), C (0xffff4d6d) }},
          {{ C (0xfffb7185), C (0xfff472b6), C (0xffff4d6d), C (0xfffda4af), C (0xffc4b5fd), C (0xffffffff) }} },
    }};
}
// clang-format on

// Built before main, so that the first lookup on any thread finds it made.
[[maybe_unused]] const auto& builtAtStart = ambientPresets();
} // namespace

const std::array<AmbientPreset, numAmbientPresets>& ambientPresets()
{
    // Being local to the function, the table is made on first use, even when another static object
    // asks for it during start-up. The returned references stay valid for the rest of the run.
    static const auto presets = makePresets();
    return presets;
}

const AmbientPreset& ambientPresetForType (int type)
{
    for (const auto& p : ambientPresets())
        if ((int) p.type == type)
            return p;
    // AmbientType::none ends up here too and gets rain, so callers that must tell them apart have
    // to check the type first.
    return ambientPresets().front();
}

AmbientSettings ambientSettingsForId (const juce::String& id)
{
    // The id must match exactly, including case: "snow" gives the snow defaults, "Snow" goes on to
    // the unknown case below.
    for (const auto& p : ambientPresets())
        if (id == p.id)
            return ambientEffectFromPreset (p.type, 1234);
    // An unread id such as "fog" stays in typeId with type none. The effect remains enabled, but
    // activeAmbientEffects() skips it by its type.
    AmbientSettings unknown;
    unknown.type = AmbientType::none;
    unknown.typeId = id;
    return unknown;
}

AmbientSettings ambientEffectFromPreset (AmbientType type, juce::uint32 seed)
{
    const auto& preset = ambientPresetForType ((int) type);
    auto s = preset.defaults;
    // Taken from the preset found and not from the argument, so type and id agree even after the
    // fallback to rain.
    s.type = preset.type;
    s.typeId = preset.id;
    s.seed = seed;
    return s;
}
} // namespace mrcam
