/*
 * Checks the table of ambient effect presets and the functions that look rows up by type number or
 * by id. The two lookups treat a miss differently: a type without a row falls back to rain, while
 * an unknown id gives a record of type none that keeps the id. The last test walks the whole table
 * and holds each row to the rules the lookups and the settings rely on.
 */
#include "camera/AmbientPresets.h"
#include <gtest/gtest.h>
#include <set>

using namespace mrcam;

namespace
{
// Expects the result for an unknown id: the type is none, the id is kept as it was asked for, and
// the compared settings equal those of a fresh record.
void expectPlainDefaults (const AmbientSettings& s, const juce::String& id)
{
    const AmbientSettings plain;
    EXPECT_EQ (s.type, AmbientType::none);
    EXPECT_EQ (s.typeId, id);
    EXPECT_EQ (s.depth, plain.depth);
    EXPECT_EQ (s.density, plain.density);
    EXPECT_EQ (s.size, plain.size);
    EXPECT_EQ (s.wind, plain.wind);
    EXPECT_EQ (s.opacity, plain.opacity);
    EXPECT_EQ (s.react, plain.react);
    EXPECT_EQ (s.cameraClear, plain.cameraClear);
    EXPECT_EQ (s.seed, plain.seed);
}
} // namespace

TEST (AmbientPresets, LookupsByTypeAndId)
{
    EXPECT_STREQ (ambientPresetForType (12).id, "rain");
    // Neither -1 nor none is an error; both get the rain row, so callers always receive a usable
    // preset.
    EXPECT_STREQ (ambientPresetForType (-1).id, "rain");
    EXPECT_STREQ (ambientPresetForType ((int) AmbientType::none).id, "rain");
    EXPECT_STREQ (ambientPresetForType (5).id, "bokeh");
    EXPECT_STREQ (ambientPresetForType (5).title, "Soft lights");

    const auto leak = ambientSettingsForId ("lightLeak");
    EXPECT_EQ (leak.type, AmbientType::lightLeak);
    EXPECT_EQ (leak.typeId, "lightLeak");
    EXPECT_EQ (leak.depth, AmbientDepth::over);
    EXPECT_EQ (leak.seed, 1234u);
    // Ids match exactly: a change of case, a hyphen or a leading space is enough to miss, and
    // nothing is trimmed or corrected.
    for (const char* near : { "lightleak", "LightLeak", "light-leak", " lightLeak", "" })
        expectPlainDefaults (ambientSettingsForId (near), near);
    expectPlainDefaults (ambientSettingsForId ("aurora"), "aurora");
    expectPlainDefaults (ambientSettingsForId ("sparkles"), "sparkles");

    const auto snow = ambientSettingsForId ("snow");
    EXPECT_EQ (snow.type, AmbientType::snow);
    EXPECT_EQ (snow.typeId, "snow");
    EXPECT_EQ (snow.wind, 0.1f);
    EXPECT_EQ (snow.opacity, 0.9f);

    const auto hearts = ambientEffectFromPreset (AmbientType::hearts, 77);
    EXPECT_EQ (hearts.type, AmbientType::hearts);
    EXPECT_EQ (hearts.typeId, "hearts");
    // The seed comes from the caller and replaces the row's 1234, while the other values checked
    // here are the preset's.
    EXPECT_EQ (hearts.seed, 77u);
    EXPECT_EQ (hearts.cameraClear, 0.4f);
    EXPECT_EQ (ambientEffectFromPreset (AmbientType::none, 5).typeId, "rain");
}

TEST (AmbientPresets, ASettingsRecordStartsAsRain)
{
    // A fresh record is rain, not none, so code that needs "no effect" has to set the type itself.
    const AmbientSettings s;
    EXPECT_EQ (s.type, AmbientType::rain);
    EXPECT_EQ (s.typeId, "rain");
    EXPECT_TRUE (s.enabled && s.autoColour);
    EXPECT_EQ (s.depth, AmbientDepth::depth3d);
    EXPECT_EQ (s.density, 0.5f);
    EXPECT_EQ (s.speed, 1.0f);
    EXPECT_EQ (s.size, 0.5f);
    EXPECT_EQ (s.wind, 0.15f);
    EXPECT_EQ (s.opacity, 0.8f);
    EXPECT_EQ (s.colour, juce::Colour (0xffffffff));
    EXPECT_EQ (s.react, AmbientReact::none);
    EXPECT_EQ (s.reactAmount, 0.5f);
    EXPECT_EQ (s.cameraClear, 0.0f);
    EXPECT_EQ (s.seed, 1234u);
    EXPECT_TRUE (s.extra.isVoid());
}

TEST (AmbientPresets, RowsAreWholeAndConsistent)
{
    std::set<juce::String> ids, withWind;
    int index = 0;
    for (const auto& p : ambientPresets())
    {
        SCOPED_TRACE (p.id);
        // Row i must hold type i. Inserting or moving a row without changing the enum the same way
        // fails here.
        EXPECT_EQ ((int) p.type, index++) << "rows in type order";
        // insert() returns false in second when the id is already in the set.
        EXPECT_TRUE (ids.insert (p.id).second) << "id twice";
        EXPECT_TRUE (juce::String (p.title).isNotEmpty() && juce::String (p.description).startsWith ("Suits "));
        if (p.windApplies)
            withWind.insert (p.id);
        // Compares two truth values, so it fails both when another row uses mode 2 and when
        // lightLeak does not.
        EXPECT_EQ (p.glowMode == 2, p.type == AmbientType::lightLeak);

        // A colour left out of a row would be zero: every tint and swatch is an opaque colour.
        for (auto c : p.automaticTints)
            EXPECT_EQ (c.getAlpha(), 0xff);
        for (auto c : p.swatches)
            EXPECT_EQ (c.getAlpha(), 0xff);
        EXPECT_EQ (p.swatches[0], p.automaticTints[0]) << "the first swatch is the first tint";

        const auto& d = p.defaults;
        EXPECT_TRUE (d.enabled && d.autoColour);
        EXPECT_EQ (d.speed, 1.0f);
        EXPECT_EQ (d.colour, juce::Colour (0xffffffff));
        EXPECT_EQ (d.seed, 1234u);
        EXPECT_TRUE (d.density > 0 && d.density <= 1 && d.size > 0 && d.size <= 1 && d.opacity > 0 && d.opacity <= 1);
        // Reads as an implication: a row that ignores wind must have a default wind of exactly 0.
        EXPECT_TRUE (p.windApplies || d.wind == 0.0f) << "a default wind that the effect ignores";
        EXPECT_TRUE (p.cellSize > 0 && p.densityScale > 0);
    }
    // Ties the declared count to the rows found; duplicates would also make the set smaller.
    EXPECT_EQ (ids.size(), (size_t) numAmbientPresets);
    // An exact list, so giving a further effect wind means adding its id here. The set sorts
    // itself, so the order does not matter.
    EXPECT_EQ (withWind, (std::set<juce::String> { "rain", "snow", "petals", "leaves", "hearts" }));
}
