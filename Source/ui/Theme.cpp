/*
 * Turns the embedded presets JSON into a table of palettes and keeps track of which one is the
 * current theme. A palette starts from the light or dark factory colours, takes over the colours
 * its JSON entry gives, and then has some of the missing tokens derived from the others.
 * Comparison, factory filling and JSON reading all walk the name-to-field table of
 * themePaletteFields(), whose order factoryColours must follow. The theme functions build the
 * preset table on first use and read the saved choice once; setCurrent() saves a new choice, then
 * notifies the listeners.
 */
#include "ui/Theme.h"

#include "AppSettings.h"
#include "BinaryData.h"
#include "services/JsonFields.h"

#include <algorithm>
#include <cmath>
#include <iterator>

bool ThemePalette::operator== (const ThemePalette& other) const noexcept
{
    if (isDark != other.isDark)
        return false;

    // Walking the field table means that a colour added to the header's macro lists is compared
    // without a change here.
    for (auto& f : themePaletteFields())
        if (this->*(f.field) != other.*(f.field))
            return false;

    return true;
}

const std::vector<ThemePresetField>& themePaletteFields()
{
    // Built once from the header's macro lists, so names and members cannot drift apart. A colour
    // added there also needs a row at the same position in factoryColours.
    static const std::vector<ThemePresetField> fields = []
    {
        std::vector<ThemePresetField> v;
       #define MIREL_TOKEN_ENTRY(n) v.push_back ({ #n, &ThemePalette::n });
       #define MIREL_HUE_ENTRY(n) v.push_back ({ "hue." #n, &ThemePalette::n });
        MIREL_THEME_TOKENS (MIREL_TOKEN_ENTRY)
        MIREL_THEME_HUES (MIREL_HUE_ENTRY)
       #undef MIREL_TOKEN_ENTRY
       #undef MIREL_HUE_ENTRY
        return v;
    }();
    return fields;
}

namespace
{
// One row of default colours as ARGB values, so 0x88ffffff is a translucent white. The name serves
// only the debug check in fillFactory(); rows are matched to fields by position.
struct FactoryColour
{
    const char* name;
    juce::uint32 light, dark;
};

// Record order: the 65 tokens, then the 13 hues.
const FactoryColour factoryColours[] = {
    { "windowBgTop",         0xffeff4fa, 0xff111723 },
    { "windowBgBottom",      0xffe2e8f2, 0xff0a0e16 },
    { "sidebarBg",           0xfff8fafc, 0xff0c121e },
    { "sidebarActiveBg1",    0xff2563eb, 0xff0d9488 },
    { "sidebarActiveBg2",    0xff1d4ed8, 0xff115e59 },
    { "sidebarText",         0xff475569, 0xff94a3b8 },
    { "sidebarTextActive",   0xffffffff, 0xffffffff },
    { "sectionBg",           0xffffffff, 0xff111824 },
    { "sectionBorder",       0xffd5dfec, 0xff222f43 },
    { "cardBgTop",           0xfff8fafd, 0xff161f2e },
    { "cardBgBottom",        0xfff1f5fb, 0xff111824 },
    { "cardBorder",          0xffdce5f2, 0xff243248 },
    { "cardHighlight",       0x88ffffff, 0x12ffffff },
    { "textPrimary",         0xff0f172a, 0xfff1f5f9 },
    { "textSecondary",       0xff475569, 0xff94a3b8 },
    { "textMuted",           0xff64748b, 0xff64748b },
    { "accentBlue",          0xff2563eb, 0xff38bdf8 },
    { "accentCyan",          0xff0284c7, 0xff2dd4bf },
    { "accentGreen",         0xff059669, 0xff34d399 },
    { "accentRed",           0xffef4444, 0xfff43f5e },
    { "accentAmber",         0xffd97706, 0xfffbbf24 },
    { "knobTrack",           0xffcbd5e1, 0xff233044 },
    { "knobBodyTop",         0xffffffff, 0xff222f43 },
    { "knobBodyBottom",      0xffe2e8f0, 0xff0d131d },
    { "knobBorder",          0xffcbd5e1, 0xff33445e },
    { "meterOff",            0xffe2e8f0, 0xff1b263b },
    { "comboBg",             0xffffffff, 0xff192334 },
    { "comboBorder",         0xffcbd5e1, 0xff2b3a52 },
    { "controlHover",        0xfff1f5f9, 0xff233148 },
    { "popupBg",             0xffffffff, 0xff131c2b },
    { "popupBorder",         0xffd5dfec, 0xff2c3d57 },
    { "onAccent",            0xffffffff, 0xffffffff },
    { "ink",                 0xff0f172a, 0xff0f172a },
    { "info",                0xff2563eb, 0xff60a5fa },
    { "okText",              0xff065f46, 0xffa7f3d0 },
    { "warnText",            0xff92400e, 0xfffcd34d },
    { "errorText",           0xffbe123c, 0xfffda4af },
    { "tooltipBg",           0xff0f172a, 0xff1e293b },
    { "toastBg",             0xff0b1220, 0xff0b1220 },
    { "inputBg",             0xffffffff, 0xff090f1a },
    { "raisedTop",           0xffffffff, 0xff162032 },
    { "raisedBottom",        0xfff1f5f9, 0xff0e1624 },
    { "insetBg",             0xffcbd5e1, 0xff070b12 },
    { "insetBorder",         0xff94a3b8, 0xff243247 },
    { "wellBg",              0xffcbd5e1, 0xff141d2e },
    { "accentText",          0xff2563eb, 0xff2dd4bf },
    { "keyWhite",            0xffffffff, 0xff1b263b },
    { "keyWhiteOn",          0xffdbeafe, 0xff1e3a6e },
    { "keyBlack",            0xff334155, 0xff0b111e },
    { "caution",             0xfff59e0b, 0xfff59e0b },
    { "cautionDeep",         0xfffbbf24, 0xfffbbf24 },
    { "alert",               0xffea580c, 0xffea580c },
    { "alertDeep",           0xfff97316, 0xfff97316 },
    { "danger",              0xffef4444, 0xffef4444 },
    { "dangerDeep",          0xffe11d48, 0xffe11d48 },
    { "catMusic",            0xff0284c7, 0xff38bdf8 },
    { "catVoice",            0xff059669, 0xff34d399 },
    { "catSpace",            0xff7c3aed, 0xffa78bfa },
    { "catSpaceAlt",         0xff9333ea, 0xffc084fc },
    { "catEcho",             0xff558b0e, 0xffa3e635 },
    { "catTune",             0xffc2690a, 0xfffbbf24 },
    { "catHarmony",          0xffe11d48, 0xfffb7185 },
    { "catFx",               0xffea580c, 0xfffb923c },
    { "catKaraoke",          0xffe11d48, 0xfff43f5e },
    { "catViolet",           0xff8b5cf6, 0xff8b5cf6 },
    { "hue.teal",            0xff2dd4bf, 0xff2dd4bf },
    { "hue.sky",             0xff38bdf8, 0xff38bdf8 },
    { "hue.blue",            0xff60a5fa, 0xff60a5fa },
    { "hue.emerald",         0xff10b981, 0xff10b981 },
    { "hue.mint",            0xff34d399, 0xff34d399 },
    { "hue.mintLight",       0xff6ee7b7, 0xff6ee7b7 },
    { "hue.violet",          0xffa78bfa, 0xffa78bfa },
    { "hue.pink",            0xfff472b6, 0xfff472b6 },
    { "hue.rose",            0xfff43f5e, 0xfff43f5e },
    { "hue.red",             0xffef4444, 0xffef4444 },
    { "hue.orange",          0xfffb923c, 0xfffb923c },
    { "hue.amber",           0xfff59e0b, 0xfff59e0b },
    { "hue.gold",            0xfffbbf24, 0xfffbbf24 },
};

constexpr int numFactoryColours = (int) (sizeof (factoryColours) / sizeof (factoryColours[0]));

void fillFactory (ThemePalette& out, bool dark)
{
    // Starting from a fresh palette means that nothing of the caller's previous colours survives.
    out = ThemePalette();
    out.isDark = dark;

    auto& fields = themePaletteFields();
    jassert ((int) fields.size() == numFactoryColours);

    // Both limits are tested so that tables of different lengths are not overrun in a release
    // build, where the assertions are absent.
    for (int i = 0; i < numFactoryColours && i < (int) fields.size(); ++i)
    {
        jassert (juce::String (fields[(size_t) i].name) == factoryColours[i].name);
        out.*(fields[(size_t) i].field) = juce::Colour (dark ? factoryColours[i].dark : factoryColours[i].light);
    }
}

// These keys, not the ids, are what the settings file and the JSON hold, so renaming one makes an
// already saved choice unknown. Position links a key to its id in the next array: "obsidian" comes
// first but has id 1.
const char* const presetKeys[] = { "obsidian", "studio_light", "sakura", "rose_noir", "lavender",
                                   "peach", "mint", "neon", "gold", "high_contrast" };

// Ids of the keys above, in the same order.
const int presetKeyIds[] = { 1, 0, 2, 3, 4, 5, 6, 7, 8, 9 };

// The inverse of themeIdForKey(). It gives null for an id that is not in the table; the callers
// pass only ids taken from it.
const char* keyForId (int id)
{
    for (size_t i = 0; i < std::size (presetKeyIds); ++i)
        if (presetKeyIds[i] == id)
            return presetKeys[i];
    return nullptr;
}

// Undoes the sRGB transfer curve for one channel, giving 0 to 1. Values up to 10 take the straight
// part near black (10 / 255 = 0.0392), and higher ones take the power curve.
double linearChannel (juce::uint8 c)
{
    const double v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1. Alpha plays no part.
double relativeLuminance (juce::Colour c)
{
    return 0.2126 * linearChannel (c.getRed()) + 0.7152 * linearChannel (c.getGreen())
           + 0.0722 * linearChannel (c.getBlue());
}

} // namespace

void makeLightFactoryPalette (ThemePalette& out) { fillFactory (out, false); }
void makeDarkFactoryPalette (ThemePalette& out) { fillFactory (out, true); }

juce::Colour parseThemeColour (const juce::var& value)
{
    // The leading "ff" supplies the alpha for six digits: "#2563eb" becomes ff2563eb. With eight
    // digits it is shifted out of the 32 bits again: "#882563eb" ends as 882563eb.
    const auto text = "ff" + value.toString().removeCharacters ("#");
    juce::uint32 result = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const int digit = juce::CharacterFunctions::getHexDigitValue (*p);
        // Characters that are not hex digits are passed over without shifting, so they do not
        // disturb the digits around them.
        if (digit >= 0)
            result = (result << 4) | (juce::uint32) digit;
    }

    return juce::Colour (result);
}

// The match is exact, including case. Callers rely on the negative result to tell an unknown or
// absent key from id 0, which is a real preset.
int themeIdForKey (const juce::String& key)
{
    for (size_t i = 0; i < std::size (presetKeys); ++i)
        if (key == presetKeys[i])
            return presetKeyIds[i];
    return -1;
}

double themeContrastRatio (juce::Colour a, juce::Colour b)
{
    const double la = relativeLuminance (a), lb = relativeLuminance (b);
    // Taking the larger luminance on top makes the order of the arguments irrelevant. The 0.05
    // keeps the divisor above zero: black and white give 1.05 / 0.05 = 21, and equal colours give
    // 1.
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

// The rules run from top to bottom and some read a token set by an earlier one: knobBorder needs
// comboBorder, and keyWhiteOn needs keyWhite. Keep that order when adding rules. The palette must
// already hold the preset's own colours and isDark; a token without a rule keeps the value it came
// with.
void deriveThemeTokens (ThemePalette& p, const juce::DynamicObject& colours)
{
    const bool dark = p.isDark;
    const auto white = juce::Colours::white;

    auto rule = [&colours] (const char* name, juce::Colour& token, auto&& compute)
    {
        // Only the presence of the name counts, so a colour given by the preset is never
        // overwritten, even if it equals the factory one.
        if (! colours.hasProperty (name))
            token = compute();
    };

    rule ("sidebarText", p.sidebarText, [&] { return p.textSecondary; });
    // White is kept when it reaches 4.5, the WCAG AA minimum for normal text, on the active
    // background; otherwise the ink colour is used. On ff115e59 white reaches about 7.6 and stays.
    rule ("sidebarTextActive", p.sidebarTextActive, [&]
          { return (float) themeContrastRatio (white, p.sidebarActiveBg2) >= 4.5f ? white : p.ink; });
    rule ("knobBodyTop", p.knobBodyTop, [&] { return dark ? p.sectionBorder : white; });
    rule ("knobBodyBottom", p.knobBodyBottom, [&] { return p.windowBgBottom; });
    rule ("comboBorder", p.comboBorder, [&] { return dark ? p.cardBorder.brighter (0.12f) : p.knobTrack; });
    rule ("knobBorder", p.knobBorder, [&] { return dark ? p.comboBorder : p.knobTrack; });
    rule ("meterOff", p.meterOff, [&] { return dark ? p.knobTrack : p.windowBgBottom; });
    // In a dark theme the hover colour is comboBg moved 6 % of the way to the text colour, so it
    // follows the preset's own tint.
    rule ("controlHover", p.controlHover, [&]
          { return dark ? p.comboBg.interpolatedWith (p.textPrimary, 0.06f) : p.cardBgBottom; });
    rule ("popupBg", p.popupBg, [&] { return dark ? p.sectionBg.interpolatedWith (p.comboBg, 0.5f) : white; });
    rule ("popupBorder", p.popupBorder, [&] { return p.sectionBorder; });
    // A light theme uses its text colour as the tooltip background, which inverts the tooltip
    // against the page.
    rule ("tooltipBg", p.tooltipBg, [&]
          { return dark ? p.comboBg.interpolatedWith (p.textPrimary, 0.08f) : p.textPrimary; });
    rule ("inputBg", p.inputBg, [&] { return dark ? p.windowBgBottom : white; });
    rule ("raisedTop", p.raisedTop, [&] { return dark ? p.cardBgTop : white; });
    rule ("raisedBottom", p.raisedBottom, [&]
          { return dark ? p.windowBgBottom.interpolatedWith (p.cardBgBottom, 0.5f) : p.cardBgBottom; });
    rule ("insetBg", p.insetBg, [&] { return dark ? p.windowBgBottom.darker (0.3f) : p.knobTrack; });
    rule ("insetBorder", p.insetBorder, [&]
          { return dark ? p.cardBorder : p.textMuted.interpolatedWith (p.sectionBg, 0.35f); });
    rule ("wellBg", p.wellBg, [&] { return dark ? p.cardBgTop : p.knobTrack; });
    rule ("accentText", p.accentText, [&] { return dark ? p.accentCyan : p.accentBlue; });
    rule ("keyWhite", p.keyWhite, [&] { return dark ? p.comboBg : white; });
    // Starts from the keyWhite settled just above, and mixes in more of the accent in a dark theme
    // (35 %) than in a light one (18 %).
    rule ("keyWhiteOn", p.keyWhiteOn, [&]
          { return p.keyWhite.interpolatedWith (p.accentBlue, dark ? 0.35f : 0.18f); });
    rule ("keyBlack", p.keyBlack, [&] { return dark ? p.windowBgBottom : p.textSecondary; });
}

// Entries keep the order of the JSON. A text without a usable "presets" array still gives a table,
// because the two studio presets are added at the end when absent.
std::vector<ThemePreset> loadThemePresets (const juce::String& json)
{
    std::vector<ThemePreset> result;
    juce::var root;
    parseJsonSafely (json, root); // void when refused

    const auto* list = root.isObject() ? root.getProperty ("presets", {}).getArray() : nullptr;

    if (list != nullptr)
    {
        for (auto& element : *list)
        {
            const int id = themeIdForKey (element.getProperty ("key", {}).toString());
            // Only keys of the built-in table are accepted. An element that is not an object has
            // no key and is dropped here as well.
            if (id < 0)
                continue;

            ThemePreset preset;
            preset.id = id;
            preset.key = keyForId (id);
            // Every other value of "base", or none, means light.
            const bool dark = element.getProperty ("base", {}).toString() == "dark";
            preset.name = element.getProperty ("name", {}).toString();
            const int pair = themeIdForKey (element.getProperty ("pair", {}).toString());
            // A missing or unknown pair falls back to the studio preset of the opposite base: 0
            // for a dark preset, 1 for a light one.
            preset.pairId = pair >= 0 ? pair : (dark ? 0 : 1);

            // The factory fill comes first because it resets the whole palette, isDark included;
            // run later, it would wipe out the preset's colours.
            if (dark)
                makeDarkFactoryPalette (preset.palette);
            else
                makeLightFactoryPalette (preset.palette);

            if (auto* colours = element.getProperty ("colours", {}).getDynamicObject())
            {
                // All given colours are read before anything is derived, since the rules compute
                // from them. Without a "colours" object the factory palette stays as it is.
                for (auto& f : themePaletteFields())
                    if (colours->hasProperty (f.name))
                        preset.palette.*(f.field) = parseThemeColour (colours->getProperty (f.name));

                deriveThemeTokens (preset.palette, *colours);
            }

            result.push_back (std::move (preset));
        }
    }

    auto has = [&result] (int id)
    {
        return std::any_of (result.begin(), result.end(), [id] (const ThemePreset& p) { return p.id == id; });
    };

    // Ensures that presets 1 and 0 exist, which presetById() and the fallback pairs count on.
    // Those missing are appended in the order of presetKeyIds, so 1 comes before 0.
    for (const int id : presetKeyIds)
    {
        if ((id != 1 && id != 0) || has (id))
            continue;

        ThemePreset preset;
        preset.id = id;
        preset.key = keyForId (id);
        // NEEDS_TRANS only marks the text for translation; the stored name stays English.
        preset.name = id == 1 ? NEEDS_TRANS ("Dark Studio") : NEEDS_TRANS ("Light Studio");
        preset.pairId = id == 1 ? 0 : 1;
        if (id == 1)
            makeDarkFactoryPalette (preset.palette);
        else
            makeLightFactoryPalette (preset.palette);
        result.push_back (std::move (preset));
    }

    return result;
}

std::vector<ThemePreset> loadThemePresets()
{
    int size = 0;
    const char* data = BinaryData::getNamedResource ("presets_json", size);
    // The size is passed along, so the data need not end in a zero byte. A resource that is not
    // found becomes an empty text.
    return loadThemePresets (data != nullptr ? juce::String::fromUTF8 (data, size) : juce::String());
}

namespace theme
{
const std::vector<ThemePreset>& presets()
{
    // Function-local static: built once even when two threads ask first.
    static const std::vector<ThemePreset> table = loadThemePresets();
    // The table is constant and lives until the program exits, so references to its presets stay
    // valid.
    return table;
}

const ThemePreset& presetById (int id)
{
    auto& table = presets();

    for (auto& p : table)
        if (p.id == id)
            return p;

    // An id that no preset has falls back to preset 1, so callers get a usable reference without
    // checking for null.
    for (auto& p : table)
        if (p.id == 1)
            return p;

    return table.front();   // never empty: presets 0 and 1 are always there
}

juce::Array<int> allPresetIds()
{
    juce::Array<int> ids;
    for (auto& p : presets())
        ids.add (p.id);
    return ids;
}

int darkVariantOf (int id)
{
    auto& preset = presetById (id);
    // Counts on the pair of a light preset being dark; the pair named in the JSON is taken as
    // given.
    return preset.palette.isDark ? id : preset.pairId;
}

// Gives the state without reading the settings, so current may still be the default 1. Use
// ensureLoaded() where the saved theme matters.
State& instance()
{
    static State state;
    return state;
}

State& ensureLoaded()
{
    auto& state = instance();

    // The exchange lets just one call read the file, and a failed attempt is not repeated. Without
    // a file or a known key, current and chosen are left as they are.
    if (! state.loaded.exchange (true))
    {
        if (auto file = openSettingsFile())
        {
            const int id = themeIdForKey (file->getValue ("theme"));
            if (id >= 0)
            {
                state.current = id;
                state.chosen = true;
            }
        }
    }

    return state;
}

void setCurrent (int id)
{
    // Loading first makes the comparison below run against the saved theme. Otherwise picking
    // preset 1 as the first action would equal the default, and the listeners would not hear of
    // the change.
    auto& state = ensureLoaded();

    // Saved even when the id is already current, so that confirming the default also counts as a
    // choice.
    setSettingsValue ("theme", presetById (id).key);
    state.chosen = true;

    // exchange returns the previous id, so picking the same theme again notifies nobody. Listeners
    // already see the new id in current when they are called.
    if (state.current.exchange (id) != id)
        state.listeners.call ([] (Listener& l) { l.themeChanged(); });
}

void addListener (Listener* listener)
{
    instance().listeners.add (listener);   // ListenerList::add ignores a listener already in it
}

// The list holds plain pointers, so a listener has to be removed before it is destroyed.
void removeListener (Listener* listener)
{
    instance().listeners.remove (listener);
}
} // namespace theme
