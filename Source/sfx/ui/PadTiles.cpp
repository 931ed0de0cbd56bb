// The things that stand for pads: tiles, the Add tile, Manage buttons and rows, and the small
// rules they share with the Library tab.

#include "sfx/ui/SoundEffectsPanel.h"
#include "sfx/ui/PanelDrawing.h"

#include "GlobalHotkeys.h"
#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "quick/QuickActions.h"
#include "sfx/PkLibrary.h"
#include "ui/Icons.h"

#include <cmath>

namespace
{
// Null for a pad without a library id, so callers must test the result before they read its id or
// group.
const PkLibrary::Item* itemOfPad (const QuickActions& quick, int padIndex)
{
    const auto id = quick.getPadLibraryId (padIndex);
    return id.isEmpty() ? nullptr : quick.getLibrary().findItem (id);
}

// One line at full width scale: text too long for the area is cut with an ellipsis, never
// squeezed.
void drawLine (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
               juce::Rectangle<int> area, juce::Justification justification)
{
    g.setColour (colour);
    g.setFont (font);
    g.drawFittedText (text, area, justification, 1, 1.0f);
}

void drawIconAt (juce::Graphics& g, int icon, float x, float y, float size, juce::Colour colour)
{
    StudioIcons::drawIcon (g, icon, { x, y, size, size }, colour, 1.9f);
}
} // namespace

// Any other group, the empty one included, gets the catTune colour.
juce::Colour groupColour (const juce::String& groupId, const ThemePalette& p)
{
    if (groupId == "music")
        return p.catMusic;
    if (groupId == "meme")
        return p.catHarmony;
    return p.catTune;
}

// The first match wins, and most ids are tested before the groups: "open" in the group "music"
// gives 24, not 11. "hu-win" needs a test of its own because it does not start with "win".
int soundIconFor (const juce::String& id, const juce::String& group)
{
    if (id.contains ("cuoi"))
        return 20;
    if (id == "vo-tay" || id == "tat")
        return 18;
    if (id == "ban-sung")
        return 31;
    if (id.startsWith ("hon"))
        return 47;
    if (id.startsWith ("win") || id == "hu-win")
        return 49;
    if (id == "open")
        return 24;
    if (id.startsWith ("trong"))
        return 22;
    if (group == "music")
        return 11;
    if (group == "meme" || id == "qua-keu")
        return 19;
    return 1;
}

juce::String formatSeconds (double seconds)
{
    // Limited before the cast so that a huge value still fits; NaN and infinity count as 0. The
    // result is at least one second: 0.2 gives "0:01" and 75.4 gives "1:15".
    const double rounded = std::isfinite (seconds) ? std::nearbyint (juce::jlimit (0.0, 1.0e9, seconds)) : 0.0;
    const auto s = juce::jmax ((juce::int64) 1, (juce::int64) rounded);
    return juce::String (s / 60) + ":" + juce::String (s % 60).paddedLeft ('0', 2);
}

juce::String formatMegabytes (juce::int64 bytes)
{
    // Below 0.1 MB, which would read "0.0 MB", in whole kB (at least 1 for a size above 0).
    if (bytes < 100000)
        return juce::String (bytes <= 0 ? 0 : juce::jmax ((juce::int64) 1, (bytes + 500) / 1000)) + " kB";
    // Decimal megabytes, with one decimal below 10: 2340000 bytes give "2.3 MB" and 12600000 give
    // "13 MB".
    const double x = (double) bytes / 1000000.0;
    if (x < 10.0)
        return juce::String (x, 1) + " MB";
    return juce::String (std::llround (x)) + " MB";
}

juce::String soundCountText (int count)
{
    // The number goes in after the translation, so a translated text may place it anywhere.
    return (count == 1 ? TRANS ("%count% sound") : TRANS ("%count% sounds")).replace ("%count%", juce::String (count));
}

// Missing is tested first, so a library pad without its sound shows amber and not its group's
// colour. The index is not checked here; it must be that of an existing pad.
juce::Colour SoundEffectsPanel::padColour (int padIndex) const
{
    const auto& pad = quickActions.pads[(size_t) padIndex];
    if (pad.missing)
        return lookAndFeel.palette.accentAmber;
    if (const auto* item = itemOfPad (quickActions, padIndex))
        return groupColour (item->group, lookAndFeel.palette);
    return lookAndFeel.palette.catMusic;
}

// An index out of range gives an empty key. While numberKeysShown is set, the bare key takes the
// place of the pad's own; a key code of 0 means there is none, and the pad's key is shown after
// all.
juce::KeyPress SoundEffectsPanel::padKeyShown (int padIndex) const
{
    if (! juce::isPositiveAndBelow (padIndex, (int) quickActions.pads.size()))
        return {};
    const auto& key = quickActions.pads[(size_t) padIndex].key;
    if (numberKeysShown)
        if (const auto bare = quickActions.bareKeyFor (key); bare.getKeyCode() != 0)
            return bare;
    return key;
}

juce::String SoundEffectsPanel::padKeyLabel (int padIndex) const
{
    const auto key = padKeyShown (padIndex);
    if (! key.isValid())
        return {};
    const auto text = hotkeyDisplayText (key);
    // The "! " mark of a failed hotkey is left out while number keys are shown; paintPadTile drops
    // its amber key colour under the same condition.
    return padHotkeyFailed (padIndex) && ! numberKeysShown ? "! " + text : text;
}

// Reads the pad's stored key, not padKeyShown, so number keys change nothing here and a failed
// hotkey is marked in either mode.
juce::String SoundEffectsPanel::manageRowShortcut (int padIndex) const
{
    const auto& key = quickActions.pads[(size_t) padIndex].key;
    const auto text = key.isValid() ? hotkeyDisplayText (key) : TRANS ("No shortcut");
    return padHotkeyFailed (padIndex) ? "! " + text : text;
}

juce::String SoundEffectsPanel::manageRowDetail (int padIndex) const
{
    const auto& pad = quickActions.pads[(size_t) padIndex];
    const bool library = pad.source.startsWith ("lib:");
    if (pad.missing)
        return library ? TRANS ("Download this sound in the Library tab") : TRANS ("The sound file is missing - choose it again");
    // Compact rows have no shortcut column in paintManageRow, so the shortcut takes the place of
    // the source. The text for a missing sound still goes first.
    if (compactRows)
        return manageRowShortcut (padIndex);
    return library ? TRANS ("PK library") : juce::File (pad.source).getFileName();
}

juce::String SoundEffectsPanel::volumeText (float gain)
{
    // The gain is a factor and is not limited here: 0.5 reads 50%, 1.5 reads 150%.
    return TRANS ("Volume") + " " + juce::String (juce::roundToInt (gain * 100.0f)) + "%";
}

// Paints from back to front: card, tint, outline, icon and texts, progress bar, and last the three
// dots, which must lie on top of the rest. The index must be that of an existing pad.
void SoundEffectsPanel::paintPadTile (juce::Graphics& g, juce::Rectangle<int> rect, int padIndex, bool hovered,
                                      bool moreHovered) const
{
    const auto& p = lookAndFeel.palette;
    const auto& pad = quickActions.pads[(size_t) padIndex];
    const auto* item = itemOfPad (quickActions, padIndex);
    // A negative progress means not playing. Only the first 20 pads are asked for, so a later one
    // is never painted as playing.
    const float progress = padIndex < 20 ? processor.sfxEngine.getSlotProgress (padIndex) : -1.0f;
    const bool playing = progress >= 0.0f;
    const bool warn = padHotkeyFailed (padIndex) && ! numberKeysShown;
    const auto colour = padColour (padIndex);
    // The order matters: missing beats loading, and both beat the sound's own icon. A pad with no
    // library item falls back to 11.
    const int icon = pad.missing ? 56 : pad.loading ? 62 : item != nullptr ? soundIconFor (item->id, item->group) : 11;
    const auto keyLabel = padKeyLabel (padIndex);
    const int x = rect.getX(), y = rect.getY(), w = rect.getWidth(), h = rect.getHeight();
    const auto bounds = rect.toFloat();

    g.setGradientFill (juce::ColourGradient::vertical (p.cardBgTop, bounds.getY(), p.cardBgBottom, bounds.getBottom()));
    g.fillRoundedRectangle (bounds, 8.0f);
    if (playing)
    {
        g.setColour (sfxpanel::alpha (colour, 51));
        g.fillRoundedRectangle (bounds, 8.0f);
    }
    else if (hovered)
    {
        g.setColour (sfxpanel::alpha (p.controlHover, 140));
        g.fillRoundedRectangle (bounds, 8.0f);
    }
    // Moved in by half a pixel so that a 1 px line, centred on its path, stays inside the tile;
    // the limits keep a tiny tile from getting a negative size.
    const juce::Rectangle<float> outline (bounds.getX() + 0.5f, bounds.getY() + 0.5f, juce::jmax (0.0f, bounds.getWidth() - 1.0f),
                                          juce::jmax (0.0f, bounds.getHeight() - 1.0f));
    g.setColour (playing ? colour : hovered ? sfxpanel::alpha (colour, 140) : p.cardBorder);
    g.drawRoundedRectangle (outline, 8.0f, playing ? 1.5f : 1.0f);

    auto iconColour = colour;
    if (playing)
    {
        // Each channel moves a sixth of the way to white: 135 is 120 short of 255, keeps 100 of
        // that, and becomes 155.
        const auto lighten = [] (juce::uint8 v) { return (juce::uint8) juce::roundToInt (255.0 - (255.0 - v) * 0.8333333); };
        iconColour = juce::Colour (lighten (colour.getRed()), lighten (colour.getGreen()), lighten (colour.getBlue()),
                                   colour.getAlpha());
    }
    const auto nameColour = playing ? p.textPrimary : p.textSecondary;
    const auto keyColour = warn ? p.accentAmber : p.textMuted;
    const juce::Font keyFont (10.0f, juce::Font::bold);

    if (singleColumn)
    {
        drawIconAt (g, icon, (float) x + 12.0f, (float) (y + h / 2 - 9), 18.0f, iconColour);
        // The 8 px are the gap between name and key; without a key the name gets that room too.
        const int keyWidth = keyLabel.isEmpty() ? 0 : (int) std::ceil (keyFont.getStringWidthFloat (keyLabel)) + 8;
        // The dots start 22 px from the right edge, so a hovered tile keeps 26 px free and hides
        // the key. The key's width still counts: at w 200 and keyWidth 30 the name has 120 px, and
        // 104 when hovered.
        const int reserve = hovered ? 26 : 10;
        drawLine (g, quickActions.getPadDisplayName (padIndex), juce::Font (12.5f, juce::Font::bold), nameColour,
                  { x + 40, y, w - 40 - keyWidth - reserve, h }, juce::Justification::centredLeft);
        if (keyWidth > 0 && ! hovered)
            drawLine (g, keyLabel, keyFont, keyColour, { x + w - reserve - keyWidth, y, keyWidth, h },
                      juce::Justification::centredRight);
    }
    else
    {
        drawIconAt (g, icon, (float) (x + w / 2 - 10), (float) y + 9.0f, 20.0f, iconColour);
        drawLine (g, quickActions.getPadDisplayName (padIndex), juce::Font (12.0f, juce::Font::bold), nameColour,
                  { x + 6, y + 34, w - 12, 16 }, juce::Justification::centred);
        // The text area ends 9 px above the bottom edge, which leaves the progress bar, 5 px above
        // it, clear.
        if (keyLabel.isNotEmpty())
            drawLine (g, keyLabel, keyFont, keyColour, { x + 6, y + h - 21, w - 12, 12 }, juce::Justification::centred);
    }

    if (playing)
    {
        const float track = (float) (w - 12);
        g.setColour (sfxpanel::alpha (colour, 64));
        g.fillRoundedRectangle ((float) x + 6.0f, (float) (y + h) - 5.0f, track, 2.5f, 1.2f);
        g.setColour (colour);
        // Limited to the track, so a progress above 1 cannot run out of the tile. With w 92 the
        // track is 80 px, and a progress of 0.25 fills 20.
        g.fillRoundedRectangle ((float) x + 6.0f, (float) (y + h) - 5.0f, juce::jlimit (0.0f, 1.0f, progress) * track, 2.5f, 1.2f);
    }

    if (hovered)
    {
        const float bx = (float) (x + w - 22);
        const float by = singleColumn ? (float) (y + h / 2 - 7) : (float) (y + 5);
        if (moreHovered)
        {
            g.setColour (p.controlHover);
            g.fillRoundedRectangle (bx, by, 17.0f, 14.0f, 4.0f);
        }
        g.setColour (moreHovered ? p.textPrimary : p.textMuted);
        // The dots are 4.5 px apart. Their left edges lie at 3.5, 8 and 12.5 px in the 17 px box,
        // so the last ends at 14.7.
        for (int i = 0; i < 3; ++i)
            g.fillEllipse (juce::Rectangle<float> (2.2f, 2.2f).withCentre ({ bx + 3.5f + 4.5f * (float) i + 1.1f, by + 5.9f + 1.1f }));
    }
}

void SoundEffectsPanel::paintAddTile (juce::Graphics& g, juce::Rectangle<int> rect, const juce::String& label,
                                      bool highlighted) const
{
    const auto& p = lookAndFeel.palette;
    const auto f = rect.toFloat();
    // The inset of 0.75 px is more than half of the 1.2 px stroke, so the dashes stay inside the
    // tile.
    const juce::Rectangle<float> r (f.getX() + 0.75f, f.getY() + 0.75f, juce::jmax (0.0f, f.getWidth() - 1.5f),
                                    juce::jmax (0.0f, f.getHeight() - 1.5f));
    if (highlighted)
    {
        g.setColour (p.controlHover);
        g.fillRoundedRectangle (r, 8.0f);
    }
    juce::Path outline, dashed;
    outline.addRoundedRectangle (r, 8.0f);
    const float dashes[] = { 4.0f, 3.0f };
    // The dashed stroke comes back as a shape of its own, 4 px on and 3 px off, so it is filled
    // below and not stroked again.
    juce::PathStrokeType (1.2f).createDashedStroke (dashed, outline, dashes, 2);
    const auto colour = highlighted ? p.accentCyan : p.comboBorder;
    g.setColour (colour);
    g.fillPath (dashed);

    const auto inkColour = highlighted ? p.accentCyan : p.textMuted;
    const juce::Font font (12.0f, juce::Font::bold);
    const int x = rect.getX(), y = rect.getY(), w = rect.getWidth(), h = rect.getHeight();
    if (singleColumn)
    {
        drawIconAt (g, 26, r.getX() + 12.0f, r.getY() + r.getHeight() / 2.0f - 9.0f, 18.0f, inkColour);
        drawLine (g, label, font, inkColour, { x + 40, y, w - 50, h }, juce::Justification::centredLeft);
    }
    else
    {
        drawIconAt (g, 26, r.getX() + r.getWidth() / 2.0f - 10.0f, r.getY() + 10.0f, 20.0f, inkColour);
        drawLine (g, label, font, inkColour, { x + 6, y + 36, w - 12, 16 }, juce::Justification::centred);
    }
}

void SoundEffectsPanel::paintManageButton (juce::Graphics& g, juce::Rectangle<int> rect, int iconNumber,
                                           const juce::String& label, juce::Colour accent, bool hovered) const
{
    const auto& p = lookAndFeel.palette;
    const auto f = rect.toFloat();
    g.setColour (hovered ? p.controlHover : p.comboBg);
    g.fillRoundedRectangle (f, 7.0f);
    g.setColour (hovered ? sfxpanel::alpha (accent, 153) : p.comboBorder);
    g.drawRoundedRectangle (f.reduced (0.5f), 7.0f, 1.0f);
    drawIconAt (g, iconNumber, (float) rect.getX() + 10.0f, (float) (rect.getY() + rect.getHeight() / 2 - 7), 14.0f,
                hovered ? accent : p.textSecondary);
    // The label starts 30 px in, past the 14 px icon, and ends 6 px before the right edge; a
    // button narrower than 36 px gets an empty area, not a negative one.
    drawLine (g, label, juce::Font (12.0f, juce::Font::bold), p.textPrimary,
              { rect.getX() + 30, rect.getY(), juce::jmax (0, rect.getWidth() - 36), rect.getHeight() },
              juce::Justification::centredLeft);
}

void SoundEffectsPanel::paintManageRow (juce::Graphics& g, juce::Rectangle<int> rect, int padIndex) const
{
    const auto& p = lookAndFeel.palette;
    const auto& pad = quickActions.pads[(size_t) padIndex];
    const auto* item = itemOfPad (quickActions, padIndex);
    const bool playing = padPlaying (padIndex);
    const bool failed = padHotkeyFailed (padIndex);
    const auto colour = padColour (padIndex);
    // Kinds 5, 6 and 7 are those of the three buttons below, so pointing at any one of them lights
    // the whole row.
    const bool hovered = (hoverKind == 5 || hoverKind == 6 || hoverKind == 7) && hoverIndex == padIndex;
    const int x = rect.getX(), y = rect.getY(), w = rect.getWidth(), h = rect.getHeight();
    const auto f = rect.toFloat();

    g.setColour (sfxpanel::alpha (hovered ? p.controlHover : p.comboBg, 153));
    g.fillRoundedRectangle (f, 8.0f);
    g.setColour (playing ? sfxpanel::alpha (colour, 178) : p.sectionBorder);
    g.drawRoundedRectangle (f.reduced (0.5f), 8.0f, 1.0f);

    // Top of the 28 px squares, centred in the row: a height of 44 puts them 8 px down. The icon's
    // square and the buttons share it.
    const int t = y + h / 2 - 14;
    g.setColour (sfxpanel::alpha (colour, 36));
    g.fillRoundedRectangle ((float) x + 8.0f, (float) t, 28.0f, 28.0f, 7.0f);
    // Unlike the tile, a row has no icon of its own for a pad that is still loading.
    const int icon = pad.missing ? 56 : item != nullptr ? soundIconFor (item->id, item->group) : 11;
    drawIconAt (g, icon, (float) x + 14.0f, (float) t + 6.0f, 16.0f, colour);

    // m is where the buttons begin, d where the texts begin, e the width of the shortcut column
    // and n that of the texts. With x 0 and w 500, m is 404 and n is 404 - 140 - 46 - 8 = 210; a
    // compact row drops the column and n becomes 350.
    const int m = x + w - 96, d = x + 46, e = compactRows ? 0 : 140, n = m - e - d - 8;
    drawLine (g, quickActions.getPadDisplayName (padIndex), juce::Font (12.5f, juce::Font::bold), p.textPrimary,
              { d, y + 5, n, 17 }, juce::Justification::centredLeft);
    drawLine (g, manageRowDetail (padIndex), juce::Font (11.0f), pad.missing ? p.accentAmber : p.textMuted,
              { d, y + 22, n, 15 }, juce::Justification::centredLeft);
    if (! compactRows)
    {
        const auto shortcutColour = failed ? p.accentAmber : pad.key.isValid() ? p.textSecondary : p.textMuted;
        drawLine (g, manageRowShortcut (padIndex), juce::Font (11.0f, juce::Font::bold), shortcutColour,
                  { m - e - 4, y + 5, e, 17 }, juce::Justification::centredRight);
        drawLine (g, volumeText (pad.gain), juce::Font (11.0f), p.textMuted, { m - e - 4, y + 22, e, 15 },
                  juce::Justification::centredRight);
    }

    // The kind is compared with hoverKind, so these numbers must stay those the hover state uses.
    // The first button changes its icon while the pad plays.
    const struct
    {
        int kind, icon;
        juce::Colour accent;
    } buttons[] = { { 5, playing ? 65 : 64, colour }, { 6, 66, p.accentCyan }, { 7, 68, p.accentRed } };
    for (int i = 0; i < 3; ++i)
    {
        const auto& b = buttons[i];
        // 28 px squares in steps of 32: with m at 404 they start at 406, 438 and 470, and the last
        // ends 2 px before the row's edge at 500.
        const float bx = (float) (m + 2 + 32 * i);
        const bool on = hoverKind == b.kind && hoverIndex == padIndex;
        if (on)
        {
            g.setColour (sfxpanel::alpha (b.accent, 36));
            g.fillRoundedRectangle (bx, (float) t, 28.0f, 28.0f, 7.0f);
        }
        drawIconAt (g, b.icon, bx + 7.0f, (float) t + 7.0f, 14.0f, on ? b.accent : p.textSecondary);
    }
}
