#pragma once

#include <juce_graphics/juce_graphics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <vector>

// The 65 colour tokens of a palette, in record order.
#define MIREL_THEME_TOKENS(X) \
    X (windowBgTop) X (windowBgBottom) X (sidebarBg) X (sidebarActiveBg1) X (sidebarActiveBg2) \
    X (sidebarText) X (sidebarTextActive) X (sectionBg) X (sectionBorder) X (cardBgTop) \
    X (cardBgBottom) X (cardBorder) X (cardHighlight) X (textPrimary) X (textSecondary) \
    X (textMuted) X (accentBlue) X (accentCyan) X (accentGreen) X (accentRed) X (accentAmber) \
    X (knobTrack) X (knobBodyTop) X (knobBodyBottom) X (knobBorder) X (meterOff) X (comboBg) \
    X (comboBorder) X (controlHover) X (popupBg) X (popupBorder) X (onAccent) X (ink) X (info) \
    X (okText) X (warnText) X (errorText) X (tooltipBg) X (toastBg) X (inputBg) X (raisedTop) \
    X (raisedBottom) X (insetBg) X (insetBorder) X (wellBg) X (accentText) X (keyWhite) \
    X (keyWhiteOn) X (keyBlack) X (caution) X (cautionDeep) X (alert) X (alertDeep) X (danger) \
    X (dangerDeep) X (catMusic) X (catVoice) X (catSpace) X (catSpaceAlt) X (catEcho) X (catTune) \
    X (catHarmony) X (catFx) X (catKaraoke) X (catViolet)

// The 13 hue colours; their key in the presets resource is "hue." + the name.
#define MIREL_THEME_HUES(X) \
    X (teal) X (sky) X (blue) X (emerald) X (mint) X (mintLight) X (violet) X (pink) X (rose) \
    X (red) X (orange) X (amber) X (gold)

// Every colour the interface draws.
struct ThemePalette
{
    bool isDark = false;

   #define MIREL_THEME_FIELD(name) juce::Colour name;
    MIREL_THEME_TOKENS (MIREL_THEME_FIELD)
    MIREL_THEME_HUES (MIREL_THEME_FIELD)
   #undef MIREL_THEME_FIELD

    bool operator== (const ThemePalette& other) const noexcept;
    bool operator!= (const ThemePalette& other) const noexcept { return ! operator== (other); }
};

struct ThemePresetField
{
    const char* name;                 // token name, or "hue.<name>" for a hue
    juce::Colour ThemePalette::* field;
};

// Name-to-field table: the 65 tokens in record order, then the 13 hues.
const std::vector<ThemePresetField>& themePaletteFields();

struct ThemePreset
{
    int id = 0;
    juce::String key;
    juce::String name;   // English display name; shown translated
    int pairId = 0;
    ThemePalette palette;
};

void makeLightFactoryPalette (ThemePalette& out);
void makeDarkFactoryPalette (ThemePalette& out);

// "#RRGGBB" gives an opaque colour, "#AARRGGBB" that exact value; lenient, never fails.
juce::Colour parseThemeColour (const juce::var& value);

// Preset id of a key in the built-in key table, or -1.
int themeIdForKey (const juce::String& key);

// Fills the tokens the preset's "colours" object does not give from the others.
void deriveThemeTokens (ThemePalette& palette, const juce::DynamicObject& colours);

// WCAG 2.0 contrast ratio of two colours (1 to 21).
double themeContrastRatio (juce::Colour a, juce::Colour b);

// Builds the preset table from the JSON text of "presets.json".
std::vector<ThemePreset> loadThemePresets (const juce::String& json);
// ... from the embedded resource.
std::vector<ThemePreset> loadThemePresets();

namespace theme
{
class Listener
{
public:
    virtual ~Listener() = default;
    virtual void themeChanged() = 0;
};

struct State
{
    std::atomic<int> current { 1 };
    std::atomic<bool> loaded { false };
    std::atomic<bool> chosen { false };
    juce::ListenerList<Listener> listeners;
};

const std::vector<ThemePreset>& presets();
const ThemePreset& presetById (int id);
juce::Array<int> allPresetIds();
int darkVariantOf (int id);

State& instance();
State& ensureLoaded();
void setCurrent (int id);
void addListener (Listener* listener);
void removeListener (Listener* listener);
} // namespace theme
