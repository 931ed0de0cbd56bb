/*
 * Checks the colour themes from the palette record up to the stored choice: the field table, the
 * factory palettes, the presets with their given and derived colours, the parsing of colour text
 * and preset JSON, and the state that remembers and announces the current theme. Many palette
 * checks reach a colour by its token name through the field table, so expectations can be written
 * as plain text. The state tests share a fixture that deletes the settings file and resets the
 * process-wide state, because a choice once loaded is not read from the file again.
 */
#include "ui/Theme.h"
#include "AppSettings.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace
{
juce::Colour hex (const char* text) { return parseThemeColour (juce::String (text)); }

// Searches the table by name. An unknown name fails the test but still returns the first field,
// since the reference has to refer to something; a colour read after such a failure belongs to
// another token.
const ThemePresetField& field (const char* name)
{
    for (auto& f : themePaletteFields())
        if (juce::String (f.name) == name)
            return f;
    ADD_FAILURE() << "no field " << name;
    return themePaletteFields().front();
}

// Each table entry holds a pointer to member, so one name can be applied to any palette.
juce::Colour get (const ThemePalette& p, const char* name) { return p.*(field (name).field); }

// Picks out the tokens that the Light Studio comparison leaves aside.
bool isFamilyOrHue (const juce::String& name) { return name.startsWith ("cat") || name.startsWith ("hue."); }

struct ThemeStateTest : public ::testing::Test
{
    struct Counter : theme::Listener
    {
        int calls = 0;
        void themeChanged() override { ++calls; }
    };

    // Deletes the stored settings and marks the state as not loaded, with preset 1 current, so the
    // next ensureLoaded reads the file afresh. LoadsStoredChoice calls this again for each of its
    // cases.
    void SetUp() override
    {
        settingsFileLocation().deleteFile();
        auto& s = theme::instance();
        s.loaded = false;
        s.chosen = false;
        s.current = 1;
        theme::addListener (&counter);
    }

    // The counter is a member of the fixture, so it has to leave the listener list before the
    // fixture is destroyed. globalSettings may still point at an object local to the test body,
    // which is gone by now.
    void TearDown() override
    {
        theme::removeListener (&counter);
        globalSettings = nullptr;
    }

    // The default text tells a missing key apart from one stored with an empty value.
    static juce::String storedTheme() { return openSettingsFile()->getValue ("theme", "<absent>"); }

    Counter counter;
};
} // namespace

TEST (ThemePalette, RecordHoldsSixtyFiveTokensThenThirteenHues)
{
    auto& fields = themePaletteFields();
    // 65 tokens at indexes 0 to 64 and 13 hues at 65 to 77 make 78. A wrong size ends the test
    // here, before the indexing below could run past the end.
    ASSERT_EQ (fields.size(), 78u);
    EXPECT_STREQ (fields[0].name, "windowBgTop");
    EXPECT_STREQ (fields[64].name, "catViolet");
    EXPECT_STREQ (fields[65].name, "hue.teal");
    EXPECT_STREQ (fields[77].name, "hue.gold");
}

TEST (ThemePalette, FactoryPalettes)
{
    ThemePalette light, dark;
    makeLightFactoryPalette (light);
    makeDarkFactoryPalette (dark);
    EXPECT_FALSE (light.isDark);
    EXPECT_TRUE (dark.isDark);

    struct Case { const char* token; const char* light; const char* dark; };
    // Eight-digit colours put alpha first: #88FFFFFF is white at 136 / 255, about 53% opacity.
    const Case cases[] = {
        { "windowBgTop", "#EFF4FA", "#111723" },   { "cardHighlight", "#88FFFFFF", "#12FFFFFF" },
        { "accentText", "#2563EB", "#2DD4BF" },    { "toastBg", "#0B1220", "#0B1220" },
        { "keyWhiteOn", "#DBEAFE", "#1E3A6E" },    { "catViolet", "#8B5CF6", "#8B5CF6" },
        { "hue.teal", "#2DD4BF", "#2DD4BF" },      { "hue.gold", "#FBBF24", "#FBBF24" },
    };
    for (auto& c : cases)
    {
        EXPECT_EQ (get (light, c.token), hex (c.light)) << c.token;
        EXPECT_EQ (get (dark, c.token), hex (c.dark)) << c.token;
    }

    // Filling clears what was there before.
    ThemePalette reused = dark;
    makeLightFactoryPalette (reused);
    EXPECT_EQ (reused, light);
}

TEST (ThemePresets, OrderKeysNamesAndPairs)
{
    struct Expected { int id; const char* key; const char* name; int pair; bool dark; };
    // The order is that of the table and not of the ids, as id 1 comes first. Pairs cross between
    // light and dark but need not point back: mint (6) names obsidian (1), whose own pair is
    // studio_light (0).
    const Expected expected[] = {
        { 1, "obsidian", "Dark Studio", 0, true },   { 0, "studio_light", "Light Studio", 1, false },
        { 2, "sakura", "Pastel Pink", 3, false },    { 3, "rose_noir", "Rose Night", 2, true },
        { 4, "lavender", "Lavender", 7, false },     { 5, "peach", "Peach", 8, false },
        { 6, "mint", "Mint", 1, false },             { 7, "neon", "Neon Night", 4, true },
        { 8, "gold", "Royal Gold", 5, true },        { 9, "high_contrast", "High Contrast", 0, true },
    };

    EXPECT_EQ (theme::allPresetIds(), juce::Array<int> ({ 1, 0, 2, 3, 4, 5, 6, 7, 8, 9 }));
    auto& table = theme::presets();
    ASSERT_EQ (table.size(), std::size (expected));
    for (size_t i = 0; i < table.size(); ++i)
    {
        SCOPED_TRACE (expected[i].key);
        EXPECT_EQ (table[i].id, expected[i].id);
        EXPECT_EQ (table[i].key, expected[i].key);
        EXPECT_EQ (table[i].name, expected[i].name);
        EXPECT_EQ (table[i].pairId, expected[i].pair);
        EXPECT_EQ (table[i].palette.isDark, expected[i].dark);
        EXPECT_EQ (themeIdForKey (expected[i].key), expected[i].id);
    }

    EXPECT_EQ (theme::presetById (5).key, "peach");
    // An id that is not in the table gives obsidian, whether it is too high or negative.
    EXPECT_EQ (theme::presetById (42).key, "obsidian");
    EXPECT_EQ (theme::presetById (-1).key, "obsidian");
}

TEST (ThemePresets, DarkStudioIsTheDarkFactoryPalette)
{
    ThemePalette dark;
    makeDarkFactoryPalette (dark);
    EXPECT_EQ (theme::presetById (1).palette, dark);
}

TEST (ThemePresets, LightStudioDiffersFromFactoryInSevenDerivedTokens)
{
    ThemePalette light;
    makeLightFactoryPalette (light);
    auto& preset = theme::presetById (0).palette;

    // Collected in the order of the field table, so the expected string below depends on that
    // order as well as on the names.
    juce::StringArray differing;
    for (auto& f : themePaletteFields())
        if (! isFamilyOrHue (f.name) && preset.*(f.field) != light.*(f.field))
            differing.add (f.name);

    EXPECT_EQ (differing.joinIntoString (","), "knobBodyBottom,meterOff,controlHover,raisedBottom,insetBorder,keyWhiteOn,keyBlack");
    EXPECT_EQ (preset.knobBodyBottom, hex ("#E2E8F2"));
    EXPECT_EQ (preset.meterOff, hex ("#E2E8F2"));
    EXPECT_EQ (preset.controlHover, hex ("#F1F5FB"));
    EXPECT_EQ (preset.raisedBottom, hex ("#F1F5FB"));
    EXPECT_EQ (preset.keyBlack, hex ("#475569"));
    EXPECT_EQ (preset.insetBorder, hex ("#99A4B3"));   // textMuted 35% of the way to white
    EXPECT_EQ (preset.catHarmony, hex ("#34429B"));
    EXPECT_EQ (preset.blue, hex ("#036EAE"));
    EXPECT_EQ (preset.emerald, light.emerald);
}

// Colours of a light and a dark preset, as given and as derived.
TEST (ThemePresets, PastelPinkAndRoyalGoldPalettes)
{
    struct Case { const char* token; const char* sakura; const char* gold; };
    // Many derived tokens equal a given one, and which one differs between the two presets:
    // accentText matches accentBlue in sakura (#DB2777) but accentCyan in gold (#F2C14E), and
    // keyBlack matches textSecondary (#7A3D5C) in sakura but windowBgBottom (#0E0C08) in gold.
    const Case cases[] = {
        // given
        { "windowBgTop", "#FFF4F8", "#16130D" },      { "windowBgBottom", "#FCE7F0", "#0E0C08" },
        { "sidebarBg", "#FFF9FB", "#121009" },        { "sidebarActiveBg1", "#EC4899", "#B7862A" },
        { "sidebarActiveBg2", "#DB2777", "#7C5A17" }, { "sectionBg", "#FFFFFF", "#18150E" },
        { "sectionBorder", "#F6D3E1", "#352D1C" },    { "cardBgTop", "#FFF9FB", "#201B12" },
        { "cardBgBottom", "#FFF1F6", "#18150E" },     { "cardBorder", "#F8DCE8", "#3D3420" },
        { "textPrimary", "#3A1229", "#FBF6EA" },      { "textSecondary", "#7A3D5C", "#CDBF9E" },
        { "textMuted", "#9A5F7D", "#9C8E6E" },        { "accentBlue", "#DB2777", "#A87A1F" },
        { "accentCyan", "#EC4899", "#F2C14E" },       { "accentGreen", "#059669", "#4ADE80" },
        { "accentAmber", "#D97706", "#FB923C" },      { "accentRed", "#DC2626", "#F87171" },
        { "knobTrack", "#F3CFDF", "#352D1C" },        { "comboBg", "#FFFFFF", "#211C12" },
        { "catMusic", "#6D365F", "#B0C50C" },         { "catVoice", "#E5308A", "#FDC001" },
        { "catSpace", "#952EBB", "#DDD1A5" },         { "catSpaceAlt", "#BD48CC", "#F5F1C3" },
        { "catEcho", "#91628C", "#B18C4A" },          { "catTune", "#C36631", "#F07903" },
        { "catHarmony", "#A9063A", "#EFA37C" },       { "catFx", "#91628C", "#B18C4A" },
        { "catKaraoke", "#A9063A", "#EFA37C" },       { "catViolet", "#BD48CC", "#F5F1C3" },
        { "hue.teal", "#E5308A", "#FDC001" },         { "hue.sky", "#6D365F", "#B0C50C" },
        { "hue.red", "#952EBB", "#DDD1A5" },          { "hue.rose", "#A9063A", "#EFA37C" },
        { "hue.gold", "#C36631", "#F07903" },         { "hue.mintLight", "#6EE7B7", "#6EE7B7" },
        // untouched factory tokens
        { "cardHighlight", "#88FFFFFF", "#12FFFFFF" }, { "info", "#2563EB", "#60A5FA" },
        // derived
        { "sidebarText", "#7A3D5C", "#CDBF9E" },      { "sidebarTextActive", "#FFFFFF", "#FFFFFF" },
        { "knobBodyTop", "#FFFFFF", "#352D1C" },      { "knobBodyBottom", "#FCE7F0", "#0E0C08" },
        { "comboBorder", "#F3CFDF", "#514937" },      { "knobBorder", "#F3CFDF", "#514937" },
        { "meterOff", "#FCE7F0", "#352D1C" },         { "controlHover", "#FFF1F6", "" },
        { "popupBg", "#FFFFFF", "" },                 { "popupBorder", "#F6D3E1", "#352D1C" },
        { "tooltipBg", "#3A1229", "" },               { "inputBg", "#FFFFFF", "#0E0C08" },
        { "raisedTop", "#FFFFFF", "#201B12" },        { "raisedBottom", "#FFF1F6", "" },
        { "insetBg", "#F3CFDF", "" },                 { "insetBorder", "", "#3D3420" },
        { "wellBg", "#F3CFDF", "#201B12" },           { "accentText", "#DB2777", "#F2C14E" },
        { "keyWhite", "#FFFFFF", "#211C12" },         { "keyBlack", "#7A3D5C", "#0E0C08" },
    };

    auto& sakura = theme::presetById (2).palette;
    auto& gold = theme::presetById (8).palette;
    for (auto& c : cases)
    {
        // A row may check just one of the presets; a column without text is skipped.
        if (*c.sakura != 0)
        {
            EXPECT_EQ (get (sakura, c.token).toString(), hex (c.sakura).toString()) << "sakura " << c.token;
        }
        if (*c.gold != 0)
        {
            EXPECT_EQ (get (gold, c.token).toString(), hex (c.gold).toString()) << "gold " << c.token;
        }
    }
    // The blends sit strictly between their two ends.
    EXPECT_EQ (gold.popupBg, gold.sectionBg.interpolatedWith (gold.comboBg, 0.5f));
    EXPECT_NE (gold.controlHover, gold.comboBg);
}

TEST (ThemePresets, HighContrastSpecialTokens)
{
    auto& p = theme::presetById (9).palette;
    EXPECT_EQ (p.sidebarTextActive, hex ("#0F172A"));   // white on #FFD400 is below 4.5:1
    EXPECT_EQ (p.comboBorder, hex ("#C5C5C5"));
    EXPECT_EQ (p.accentText, hex ("#FFD400"));
    EXPECT_EQ (p.knobBodyTop, hex ("#3A3A3A"));
    EXPECT_EQ (p.knobBodyBottom, hex ("#0A0A0A"));
    EXPECT_EQ (p.knobBorder, hex ("#8A8A8A"));

    for (auto& preset : theme::presets())
        if (preset.id != 9)
        {
            EXPECT_EQ (preset.palette.sidebarTextActive, juce::Colours::white) << preset.key;
        }

    // White on black is (1 + 0.05) / (0 + 0.05) = 21, the highest ratio there can be.
    EXPECT_NEAR (themeContrastRatio (juce::Colours::white, juce::Colours::black), 21.0, 1e-9);
    // 1.43 is far below 4.5, hence the dark sidebarTextActive of this preset, while the loop above
    // finds white in the others.
    EXPECT_NEAR (themeContrastRatio (juce::Colours::white, hex ("#FFD400")), 1.43, 0.01);
}

TEST (ThemePresets, DarkVariants)
{
    // A light preset answers with its pair and a dark one with itself, so 2 gives 3 and 3 gives 3.
    // The unknown id 42 comes back unchanged, whereas presetById would turn it into obsidian.
    const std::pair<int, int> cases[] = { { 2, 3 }, { 6, 1 }, { 9, 9 }, { 1, 1 }, { 0, 1 },
                                          { 4, 7 }, { 5, 8 }, { 3, 3 }, { 42, 42 } };
    for (auto [id, dark] : cases)
        EXPECT_EQ (theme::darkVariantOf (id), dark) << id;
}

TEST (ThemeColourText, Parsing)
{
    struct Case { juce::var value; juce::uint32 argb; };
    // One rule fits the rows: drop what is not a hex digit, put ff in front and keep the low 32
    // bits. 2563EB becomes ff2563eb, an eight-digit value pushes the ff out and keeps its own
    // alpha, and 1122334455 loses its leading 11. Without digits only the ff remains, which is
    // 0x000000ff with alpha 0.
    const Case cases[] = {
        { "#2563eb", 0xff2563eb },   { "2563EB", 0xff2563eb },    { "#FF2563EB", 0xff2563eb },
        { "#802563EB", 0x802563eb }, { "", 0x000000ff },          { juce::var(), 0x000000ff },
        { "#25 63-EB", 0xff2563eb }, { "##2563EB", 0xff2563eb },  { "#1122334455", 0x22334455 },
        { "zz", 0x000000ff },
    };
    for (auto& c : cases)
        EXPECT_EQ (parseThemeColour (c.value).getARGB(), c.argb) << c.value.toString();
}

TEST (ThemePresetsJson, BrokenResourceGivesTheTwoFactoryPresets)
{
    ThemePalette light, dark;
    makeLightFactoryPalette (light);
    makeDarkFactoryPalette (dark);

    // The inputs fail at different depths: no JSON, a root that is not an object, presets missing
    // or not an array. The last one parses, yet neither element counts, because keys match by
    // exact case and "Obsidian" is as unknown as "nope".
    for (auto json : { "", "{ not json", "[1,2]", "{\"presets\": {}}", "{\"comment\": \"x\"}",
                       "{\"presets\": [{\"key\": \"Obsidian\"}, {\"key\": \"nope\", \"base\": \"dark\"}]}" })
    {
        SCOPED_TRACE (json);
        const auto table = loadThemePresets (juce::String (json));
        ASSERT_EQ (table.size(), 2u);
        EXPECT_EQ (table[0].id, 1);
        EXPECT_EQ (table[0].key, "obsidian");
        EXPECT_EQ (table[0].name, "Dark Studio");
        EXPECT_EQ (table[0].pairId, 0);
        EXPECT_EQ (table[0].palette, dark);
        EXPECT_EQ (table[1].id, 0);
        EXPECT_EQ (table[1].key, "studio_light");
        EXPECT_EQ (table[1].name, "Light Studio");
        EXPECT_EQ (table[1].pairId, 1);
        EXPECT_EQ (table[1].palette, light);
    }
}

TEST (ThemePresetsJson, ElementRules)
{
    // Elements keep their order whatever their ids, so 7, 5, 8 and 0 land at indexes 0 to 3.
    // studio_light is among them, so only obsidian has to be filled in.
    const auto table = loadThemePresets (R"({"presets": [
        {"key": "neon", "base": "dark", "pair": "bogus", "colours": {"comboBorder": "#123456", "hue.mint": null}},
        {"key": "peach", "base": "Dark"},
        {"key": "gold", "name": "G", "base": "dark", "pair": "mint", "colours": {}},
        {"key": "studio_light", "name": "Mine", "base": "light", "pair": "neon"}
    ]})");

    ASSERT_EQ (table.size(), 5u);   // obsidian missing: appended after the resource's presets
    auto& neon = table[0];
    EXPECT_EQ (neon.id, 7);
    EXPECT_TRUE (neon.palette.isDark);
    // A missing name stays empty; the built-in name of the key is not used.
    EXPECT_EQ (neon.name, "");
    EXPECT_EQ (neon.pairId, 0);                                // unknown pair of a dark base
    EXPECT_EQ (neon.palette.comboBorder, hex ("#123456"));     // given, not derived
    EXPECT_EQ (neon.palette.knobBorder, hex ("#123456"));      // derived from the given comboBorder
    EXPECT_EQ (neon.palette.mint.getARGB(), 0x000000ffu);      // null reads as empty text

    auto& peach = table[1];
    EXPECT_FALSE (peach.palette.isDark);                       // only exactly "dark" is dark
    // No pair is given, so a light base falls back to 1, just as the dark base of neon fell back
    // to 0.
    EXPECT_EQ (peach.pairId, 1);
    ThemePalette light;
    makeLightFactoryPalette (light);
    EXPECT_EQ (peach.palette, light);                          // no colours: factory, nothing derived

    auto& gold = table[2];
    EXPECT_EQ (gold.pairId, 6);
    ThemePalette dark;
    makeDarkFactoryPalette (dark);
    EXPECT_NE (gold.palette, dark);                            // an empty colours object still derives
    // Under a dark base knobBodyTop comes from sectionBorder, and as no colour is given here that
    // is the factory's sectionBorder.
    EXPECT_EQ (gold.palette.knobBodyTop, dark.sectionBorder);

    EXPECT_EQ (table[3].id, 0);
    EXPECT_EQ (table[3].name, "Mine");
    // A known pair key wins over the fallback of the base: neon is id 7, where a light base alone
    // would give 1.
    EXPECT_EQ (table[3].pairId, 7);
    EXPECT_EQ (table[4].id, 1);
    EXPECT_EQ (table[4].key, "obsidian");
}

TEST_F (ThemeStateTest, LoadsStoredChoice)
{
    struct Case { const char* stored; int current; bool chosen; };
    // chosen becomes true only when the stored text is exactly a preset's key. Wrong case, unknown
    // text and a missing setting leave preset 1 current and chosen false.
    const Case cases[] = { { "sakura", 2, true }, { "high_contrast", 9, true }, { "Obsidian", 1, false },
                           { "", 1, false }, { "bogus", 1, false }, { nullptr, 1, false } };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.stored == nullptr ? "<absent>" : c.stored);
        // Without this reset ensureLoaded would keep the result of the previous case. It also adds
        // the counter again, which the next line takes off the list.
        SetUp();
        theme::removeListener (&counter);
        if (c.stored != nullptr)
            setSettingsValue ("theme", juce::String (c.stored));

        auto& state = theme::ensureLoaded();
        EXPECT_EQ (state.current.load(), c.current);
        EXPECT_EQ (state.chosen.load(), c.chosen);

        setSettingsValue ("theme", "neon");   // read once only
        EXPECT_EQ (theme::ensureLoaded().current.load(), c.current);
    }
}

TEST_F (ThemeStateTest, SetCurrentWritesKeyAndNotifiesOnlyOnChange)
{
    auto app = std::make_unique<juce::PropertiesFile> (
        mireltest::testHome().getChildFile ("app.settings"), settingsFileOptions (".settings"));
    // With this set, one setCurrent call must show up both in the settings file and in this open
    // object.
    globalSettings = app.get();

    theme::setCurrent (4);
    EXPECT_EQ (storedTheme(), "lavender");
    EXPECT_EQ (app->getValue ("theme"), "lavender");
    EXPECT_EQ (theme::instance().current.load(), 4);
    EXPECT_TRUE (theme::instance().chosen.load());
    EXPECT_EQ (counter.calls, 1);

    // Changes the file without telling the state, so that a rewrite can be seen: lavender has to
    // replace mint although the current id is already 4.
    setSettingsValue ("theme", "mint");
    theme::setCurrent (4);                 // same id: written again, no notification
    EXPECT_EQ (storedTheme(), "lavender");
    EXPECT_EQ (counter.calls, 1);

    theme::addListener (&counter);         // adding twice keeps one entry
    theme::setCurrent (1);
    // One more call than before; a second entry for the counter would have made it 3.
    EXPECT_EQ (counter.calls, 2);
    EXPECT_EQ (storedTheme(), "obsidian");

    theme::setCurrent (77);                // no such preset: stores obsidian, keeps the id
    EXPECT_EQ (storedTheme(), "obsidian");
    // The state keeps the raw 77, so code that needs a preset has to go through presetById, which
    // maps it to obsidian. Going from 1 to 77 still counts as a change and notifies.
    EXPECT_EQ (theme::instance().current.load(), 77);
    EXPECT_EQ (theme::presetById (theme::instance().current).key, "obsidian");
    EXPECT_EQ (counter.calls, 3);
}

TEST_F (ThemeStateTest, SetCurrentLoadsFirst)
{
    setSettingsValue ("theme", "gold");
    // The reset state holds 1, so without loading first, 8 would look like a change and the
    // counter would be called.
    theme::setCurrent (8);                 // loads gold first, so nothing changes
    EXPECT_EQ (counter.calls, 0);
    EXPECT_EQ (storedTheme(), "gold");
}

TEST_F (ThemeStateTest, ListenerMayRemoveItselfDuringTheCall)
{
    // Changes the listener list from inside a notification, which must neither upset that round
    // nor keep the counter from being called.
    struct SelfRemoving : theme::Listener
    {
        int calls = 0;
        void themeChanged() override { ++calls; theme::removeListener (this); }
    } self;

    theme::addListener (&self);
    // The current id starts at 1, so 3 and 5 are both changes. The counter hears of both, but self
    // only of the first, since it has left the list by the second.
    theme::setCurrent (3);
    theme::setCurrent (5);
    EXPECT_EQ (self.calls, 1);
    EXPECT_EQ (counter.calls, 2);
}
