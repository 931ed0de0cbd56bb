/*
 * Checks how a preset catalogue from the server is read and how app versions are compared. The
 * parse helper turns JSON text into a Catalog for a given app version, or into nothing when the
 * shape is wrong. Entries then either change a built-in preset or add one to the online list, with
 * their values limited and wrong types ignored.
 */
#include "presets/ServerPresets.h"

#include <gtest/gtest.h>

using namespace serverpresets;

namespace
{
// The default version is what the "min_app_version" entries in the element table are measured
// against.
std::optional<Catalog> parse (const char* text, const char* version = "1.13.0")
{
    return parseCatalog (juce::JSON::parse (juce::String (juce::CharPointer_UTF8 (text))), version);
}
} // namespace

TEST (ServerPresets, CatalogueShapeAndRevision)
{
    struct Case { const char* text; int rev; };
    // A catalogue nested under "catalog" wins over the outer level, so its rev 4 counts and not 9.
    // The revision must be a whole number that fits an int: 2.0 passes, while 2.5, 3000000000 and
    // the text "3" do not. "presets" must be an array, though it may be empty.
    const Case cases[] = {
        { R"({"rev": 3, "presets": []})", 3 },
        { R"({"catalog": {"rev": 4, "presets": []}, "rev": 9})", 4 },
        { R"({"rev": 2.0, "presets": []})", 2 },
        { R"({"rev": 0, "presets": []})", 0 },
        { R"({"rev": -1, "presets": []})", -1 },
        { R"({"rev": 2.5, "presets": []})", -1 },
        { R"({"rev": 3000000000, "presets": []})", -1 },
        { R"({"rev": "3", "presets": []})", -1 },
        { R"({"rev": 3, "presets": {}})", -1 },
        { R"({"rev": 3})", -1 },
        { R"([1, 2])", -1 },
    };
    for (const auto& c : cases)
    {
        const auto parsed = parse (c.text);
        // An empty result is turned into -1, so refused and accepted rows share one comparison.
        EXPECT_EQ (parsed ? parsed->rev : -1, c.rev) << c.text;
    }
}

TEST (ServerPresets, ElementTable)
{
    // Built-in presets are found by key and keep their fixed index whatever order the server
    // sends. Values are limited: reverb 95 becomes 70, retune -3 becomes -1, lowCut 5 becomes 20.
    // A half rounds to the even number, so tuneMode 1.5 and 2.5 both give 2.
    const auto c = parse (R"({"rev": 5, "presets": [
        {"key": "Live Stream", "values": {"reverb": 95, "retune": -3, "tuneMode": 1.5, "comp": true, "deEss": "50"},
         "desc_vi": "  Mô tả\n mới ", "hidden": true},
        {"key": "live stream", "values": {"reverb": 1}},
        {"key": "Bolero", "min_app_version": "1.13.1", "values": {"reverb": 1}},
        {"key": "Pop Ballad", "min_app_version": "1.13", "values": {"tuneMode": 2.5}},
        {"key": "Trap / Hard Tune", "min_app_version": "1.13.0.9", "values": {"lowCut": 5}},
        {"key": "online:b-x", "name_vi": "B", "name_en": "B", "sort": 1},
        {"key": "online:a-y", "name_vi": "A", "name_en": "A", "sort": 1, "values": {"echo": 50, "eq0": -9}},
        {"key": "online:zero", "name_vi": "Z", "name_en": "Z"},
        {"key": "online:Bad_Key", "name_vi": "X", "name_en": "X"},
        {"key": "online:", "name_vi": "X", "name_en": "X"},
        {"key": "online:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "name_vi": "X", "name_en": "X"},
        {"key": "online:no-name", "name_vi": "X", "name_en": "  "},
        {"key": "online:a-y", "name_vi": "dup", "name_en": "dup", "sort": -5},
        {"key": "online:hid", "name_vi": "H", "name_en": "H", "hidden": true, "sort": 9},
        "not an object"
    ]})");
    // ASSERT is needed here, since the lines below read through the optional.
    ASSERT_TRUE (c);
    const auto& live = c->builtins[0];
    EXPECT_EQ (live.values.reverbMix, 70.0f);
    EXPECT_EQ (live.values.retuneSpeed, -1.0f);
    EXPECT_EQ (live.values.tuneMode, 2);
    EXPECT_EQ (live.values.comp, 50.0f) << "booleans are ignored";
    EXPECT_EQ (live.values.deEss, 55.0f) << "texts are ignored";
    EXPECT_EQ (live.descriptionVi, juce::String (juce::CharPointer_UTF8 ("Mô tả mới")));
    EXPECT_TRUE (live.hidden);
    EXPECT_EQ (juce::String (live.values.name), "Live Stream");
    EXPECT_EQ (c->builtins[6].values.reverbMix, 48.0f) << "1.13.1 is too new for 1.13.0";
    EXPECT_EQ (c->builtins[1].values.tuneMode, 2) << "1.13 is not newer; 2.5 rounds to even";
    EXPECT_EQ (c->builtins[3].values.lowCutHz, 20.0f) << "1.13.0.9 is not newer";

    // Four online entries remain, sorted by "sort" and then by key. "zero" has no sort value and
    // comes first, as if it were 0; a-y precedes b-x at 1, although it was sent later. The refused
    // ones have a key with capitals and an underscore, an empty key, an overlong key or a blank
    // English name. The duplicate a-y with sort -5 would have come first had it counted.
    ASSERT_EQ (c->online.size(), 4u);
    EXPECT_EQ (c->online[0].key, "zero");
    EXPECT_EQ (c->online[1].key, "a-y");
    EXPECT_EQ (c->online[1].nameVi, "A") << "the first of two with one key stays";
    EXPECT_EQ (c->online[1].values.echo, 40.0f);
    EXPECT_EQ (c->online[1].values.eq2Gain, -6.0f);
    EXPECT_EQ (c->online[1].values.tuneAmount, 50.0f) << "starts from Live Stream";
    EXPECT_EQ (juce::String (c->online[1].values.name), "");
    EXPECT_EQ (c->online[2].key, "b-x");
    // A hidden preset stays in the list with its flag set, so code that shows the list has to
    // check it.
    EXPECT_TRUE (c->online[3].hidden);
}

TEST (ServerPresets, VersionsCompareByThreeParts)
{
    struct Case { const char* a; const char* b; int result; };
    // Parts compare as numbers, so 2 is below 10. A missing or unreadable part counts as 0, and a
    // fourth part or a suffix such as "-beta" is ignored. A part too large for an int stops at
    // 2147483647, which makes the last pair equal.
    const Case cases[] = { { "1.13.0", "1.13.1", -1 }, { "1.13.0", "1.13", 0 }, { "1.13.0", "1.13.0.9", 0 },
                           { "1.13.0", " 1.12.99 ", 1 }, { "1.13.0", "1.13.0-beta", 0 }, { "2", "10", -1 },
                           { "1.x.3", "1.0.3", 0 }, { "1.99999999999.0", "1.2147483647.0", 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (compareAppVersions (c.a, c.b), c.result) << c.a << " vs " << c.b;
}
