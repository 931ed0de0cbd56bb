/*
 * Draws the six cards and the Talk / Sing switch from the current state and works out the text and
 * dimming of each card. paint makes sure the meters have values, records the state it is about to
 * show, then draws the cards and last the switch. Each card is drawn back to front with one set of
 * flags: on, held by Talk, muted, hovered. These flags choose colours in the same order
 * throughout, so a new state has to be fitted into each of those choices. Positions mirror the
 * geometry in hitAt and must move together with it.
 */
#include "quick/ui/QuickControlsPanel.h"

#include "GlobalHotkeys.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "quick/ui/QuickControlsPanelCards.h"
#include "I18n.h"
#include "ui/Icons.h"
#include "ui/KitText.h"

namespace
{
// The cast selects the 0..255 overload of withAlpha; the float overload expects 0..1. An alpha of
// 140 is about 55 percent opaque.
juce::Colour withAlpha255 (juce::Colour c, int alpha) { return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, alpha)); }

void dot (juce::Graphics& g, juce::Point<float> centre, float diameter, juce::Colour colour)
{
    g.setColour (colour);
    g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
}

// Scales the three colour channels and leaves the alpha alone.
juce::Colour darkened (juce::Colour c, float factor)
{
    return juce::Colour::fromFloatRGBA (c.getFloatRed() * factor, c.getFloatGreen() * factor, c.getFloatBlue() * factor, c.getFloatAlpha());
}
} // namespace

juce::String QuickControlsPanel::valueText (int kind) const
{
    const bool on = quickActions.isToggleOn (kind);
    float saved = 0.0f;
    // Also fills saved with the value kept for the return to Sing; it is only used when held is
    // true.
    const bool held = quickActions.isHeldByTalk (kind, &saved);
    const auto percent = [] (float v) { return juce::String (juce::roundToInt (v)) + "%"; };
    const float value = parameterValue (quickcards::cardInfo (kind).levelParameter);
    if (kind == QuickActions::Music)
    {
        // Music turned down by Talk shows both values, the saved one before the current one: saved
        // 80 and now 15 gives 80, the separator, then 15%. The separator is UTF-8, which a plain
        // char string passed to juce::String would not decode.
        if (held && on)
            return juce::String (juce::roundToInt (saved)) + juce::String (juce::CharPointer_UTF8 (" \xe2\x86\x92 ")) + percent (value);
        // Held but off: the card still shows its level instead of Off, as Talk switched it and not
        // the user.
        if (held)
            return percent (value);
        return on ? percent (value) : TRANS ("Off");
    }
    if (kind == QuickActions::Mic)
        return on ? percent (value) : TRANS ("Off");
    // An effect that Talk has switched off keeps showing its amount, so the user sees what will
    // come back.
    return on || held ? percent (value) : TRANS ("Off");
}

bool QuickControlsPanel::isDimmedByTalkPreview (int kind) const
{
    // The preview needs the pointer on the Talk half while still in Sing. Cards that are already
    // off have nothing to lose and stay as they are.
    if (hover.kind != HitKind::Switch || hover.index != 1 || quickActions.isTalking() || ! quickActions.isToggleOn (kind))
        return false;
    if (kind == QuickActions::Mic)
        return false;
    // Music dims only if Talk would really lower it: with Turn down, a volume of 40 dims and 15
    // does not. With Leave it never dims.
    if (kind == QuickActions::Music)
        return quickActions.talkMusic == QuickActions::Mute
               || (quickActions.talkMusic == QuickActions::TurnDown && juce::roundToInt (parameterValue (ParamIDs::MUSIC_VOLUME)) > 15);
    return true;
}

void QuickControlsPanel::paint (juce::Graphics& g)
{
    // A first paint can come before the first timer tick; without this the bars would be drawn
    // empty.
    if (! metersStarted())
        updateMeters();
    // What is drawn now needs no repaint from the timer until it changes.
    lastStateHash = stateHash();
    for (int kind = 0; kind < 6; ++kind)
        paintCard (g, kind, isDimmedByTalkPreview (kind));
    paintSwitch (g);
}

void QuickControlsPanel::paintCard (juce::Graphics& g, int kind, bool dimmed) const
{
    const auto& p = lookAndFeel.palette;
    const auto& info = quickcards::cardInfo (kind);
    const auto bounds = getCardBounds (kind).toFloat();
    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const juce::Colour hue = p.*(info.hue);
    const juce::Colour red = p.accentRed;

    const bool on = quickActions.isToggleOn (kind);
    float saved = 0.0f;
    const bool held = quickActions.isHeldByTalk (kind, &saved);
    // Only Music and Mic turn red when off, because that silences a source. An effect that is off,
    // or a card held by Talk, gets the neutral look.
    const bool muted = (kind == QuickActions::Music || kind == QuickActions::Mic) && ! on && ! held;
    const bool hovered = (hover.kind == HitKind::Card || hover.kind == HitKind::CardMenu) && hover.index == kind;
    const bool onCorner = hover.kind == HitKind::CardMenu && hover.index == kind;
    const juce::Colour tone = muted ? red : hue;

    // Restores the graphics state on leaving, so nothing set for one card leaks into the next.
    juce::Graphics::ScopedSaveState state (g);
    if (dimmed)
        g.beginTransparencyLayer (0.5f);

    // Background, hover veil and border.
    if (on || muted)
    {
        // Shares of the tone mixed into the card colour, stronger at the top and in dark themes.
        // Muted uses larger shares than on, so the red stands out more.
        const float top = on ? (p.isDark ? 0.22f : 0.14f) : (p.isDark ? 0.30f : 0.18f);
        const float bottom = on ? (p.isDark ? 0.08f : 0.06f) : (p.isDark ? 0.14f : 0.08f);
        g.setGradientFill (juce::ColourGradient (p.cardBgTop.interpolatedWith (tone, top), x, y,
                                                 p.cardBgBottom.interpolatedWith (tone, bottom), x, y + h, false));
    }
    else
    {
        g.setColour (p.comboBg);
    }
    g.fillRoundedRectangle (bounds, 8.0f);
    if (hovered)
    {
        g.setColour (withAlpha255 (tone, 26));
        g.fillRoundedRectangle (bounds, 8.0f);
    }
    if (on)
        g.setColour (withAlpha255 (hue, 140));
    else if (muted)
        g.setColour (withAlpha255 (red, 199));
    else
        g.setColour (hovered ? p.comboBorder : p.cardBorder);
    g.drawRoundedRectangle (bounds.reduced (0.5f), 8.0f, on || muted ? 1.4f : 1.0f);

    // Icon tile.
    const juce::Rectangle<float> tile (x + 8.0f, y + h / 2.0f - 16.0f, 30.0f, 30.0f);
    g.setColour (on ? withAlpha255 (hue, 46) : muted ? withAlpha255 (red, 56) : p.sectionBg);
    g.fillRoundedRectangle (tile, 7.0f);
    g.setColour (on ? withAlpha255 (hue, 89) : muted ? withAlpha255 (red, 128) : p.cardBorder);
    g.drawRoundedRectangle (tile.withSize (29.0f, 29.0f).reduced (0.5f).translated (0.5f, 0.5f), 7.0f, 1.0f);
    const juce::Colour iconColour = on ? hue : muted ? red.interpolatedWith (juce::Colours::white, 0.13f) : p.textMuted;
    // Only Mic changes its icon when off.
    const int icon = kind == QuickActions::Mic && ! on ? info.iconOff : info.icon;
    StudioIcons::drawIcon (g, icon, juce::Rectangle<float> (17.0f, 17.0f).withCentre (tile.getCentre()), iconColour, 2.0f);

    // Title and value.
    g.setColour (on ? p.textPrimary : muted ? red.interpolatedWith (juce::Colours::white, 0.20f) : p.textSecondary);
    g.setFont (juce::Font (12.5f, juce::Font::bold));
    // The title ends 20 px before the card's right edge, where the menu corner begins, so a long
    // title is shortened instead of running under it.
    g.drawText (TRANS (info.title), juce::Rectangle<float> (x + 46.0f, y + 7.0f, w - 66.0f, 16.0f), juce::Justification::centredLeft, true);

    const auto value = valueText (kind);
    const juce::Font valueFont (11.0f, juce::Font::bold);
    // The generous 1000 px limit keeps the value on one line, so the layout reports its natural
    // width for the two fit checks below.
    const auto valueLayout = mrlive::kit::makeTextLayout (value, valueFont, 1000.0f, juce::Justification::left,
                                                          on ? hue : muted ? red : p.textMuted);
    const juce::Rectangle<float> valueArea (x + 46.0f, y + 23.0f, w - 54.0f, 14.0f);
    if (valueLayout.getWidth() <= valueArea.getWidth()) // narrow cards show no cut-off value
        mrlive::kit::drawTextLayout (g, valueLayout, valueArea, juce::Justification::centredLeft);

    // Status dot, or the menu corner while hovered.
    const juce::Point<float> dotCentre (x + w - 12.0f, y + 10.0f);
    if (hovered)
    {
        const juce::Rectangle<float> corner (x + w - 20.0f, y + 4.0f, 16.0f, 14.0f);
        if (onCorner)
        {
            g.setColour (p.controlHover);
            g.fillRoundedRectangle (corner, 4.0f);
        }
        for (int i = -1; i <= 1; ++i)
            dot (g, corner.getCentre().translated ((float) i * 4.0f, 0.0f), 2.2f, onCorner ? p.textPrimary : p.textSecondary);
    }
    else if (held)
    {
        dot (g, dotCentre, 9.0f, withAlpha255 (p.accentCyan, 64));
        dot (g, dotCentre, 6.0f, p.accentCyan);
    }
    else if (on || muted)
    {
        dot (g, dotCentre, 11.0f, withAlpha255 (tone, on ? 71 : 82));
        dot (g, dotCentre, 7.0f, tone);
    }
    else
    {
        dot (g, dotCentre, 7.0f, p.meterOff);
        g.setColour (p.cardBorder);
        g.drawEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (dotCentre), 1.0f);
    }

    // Shortcut, after the value when it fits.
    const auto& key = quickActions.toggleKeys[(size_t) kind];
    if (! hovered && key.getKeyCode() != 0)
    {
        const auto text = hotkeyDisplayText (key);
        const juce::Font keyFont (8.5f, juce::Font::bold);
        // The shortcut gets what is left beside the value. On a 124 px card with a 30 px value
        // that is 82 to 118, so 36 px; a wider text is left out, not cut. If the value itself was
        // too wide, right lies before left and nothing fits.
        const float left = x + 46.0f + valueLayout.getWidth() + 6.0f, right = x + w - 6.0f;
        if (keyFont.getStringWidthFloat (text) <= right - left)
        {
            // Amber marks a shortcut whose slot is listed in failedSlots.
            g.setColour (quickActions.failedSlots.count (kind) != 0 ? p.accentAmber : withAlpha255 (p.textMuted, 191));
            g.setFont (keyFont);
            g.drawText (text, juce::Rectangle<float> (left, y + 24.0f, right - left, 12.0f), juce::Justification::centredRight, false);
        }
    }

    // Level track, fill, peak and the restore tick.
    const juce::Rectangle<float> track (x + 9.0f, y + h - 6.5f, w - 18.0f, 3.6f);
    g.setColour (on ? withAlpha255 (hue, 46) : muted ? withAlpha255 (red, 76) : p.meterOff);
    g.fillRoundedRectangle (track, 1.8f);
    if (on)
    {
        const float lv = level[(size_t) kind], pk = peak[(size_t) kind];
        // A small level still gets 3 percent of the track, so the rounded fill stays visible. On a
        // 106 px track a level of 0.01 is drawn 3.2 px wide instead of 1.
        const float fillWidth = juce::jmax (juce::jmin (lv, 1.0f), 0.03f) * track.getWidth();
        if (lv > 0.005f)
        {
            g.setGradientFill (juce::ColourGradient (darkened (hue, 0.893f), track.getX(), 0.0f,
                                                     hue.interpolatedWith (juce::Colours::white, 0.22f), track.getRight(), 0.0f, false));
            g.fillRoundedRectangle (track.withWidth (fillWidth), 1.8f);
        }
        // The peak marker appears only when it is clearly ahead of the fill, about 2 px on a 106
        // px track; otherwise it would flicker at the fill's end.
        if (pk > 0.02f && pk > lv + 0.018f)
        {
            float px = track.getX() + juce::jmin (pk, 1.0f) * track.getWidth() - 2.8f;
            // Centring puts a peak of 0.5 on a 106 px track at 50.2 px, but with a level of 0.48
            // the fill ends at 50.9, so the marker starts there and does not cover it.
            px = juce::jlimit (track.getX() + (lv > 0.005f ? fillWidth : 0.0f), track.getRight() - 5.6f, px);
            const juce::Rectangle<float> marker (px, track.getCentreY() - 2.4f, 5.6f, 4.8f);
            g.setColour (withAlpha255 (hue, 97));
            g.fillRoundedRectangle (marker, 1.8f);
            g.setColour (hue.interpolatedWith (juce::Colours::white, 0.39f));
            g.fillRoundedRectangle (juce::Rectangle<float> (3.6f, 3.6f).withCentre (marker.getCentre()), 1.8f);
        }
        // Marks the volume that Sing brings back: a saved 80 puts the tick at 80 percent of the
        // track. It is taller than the track, 7.6 against 3.6 px, so it shows over the fill.
        if (held && kind == QuickActions::Music)
        {
            const float tx = track.getX() + juce::jlimit (0.0f, 1.0f, saved / 100.0f) * track.getWidth();
            g.setColour (p.textMuted);
            g.fillRoundedRectangle (juce::Rectangle<float> (2.0f, 7.6f).withCentre ({ tx, track.getCentreY() }), 1.0f);
        }
    }

    // Must match the begin call above under the same condition, so do not return early between the
    // two.
    if (dimmed)
        g.endTransparencyLayer();
}

void QuickControlsPanel::paintSwitch (juce::Graphics& g) const
{
    const auto& p = lookAndFeel.palette;
    const auto bounds = switchBounds.toFloat();
    const bool talking = quickActions.isTalking();

    g.setColour (p.sectionBg);
    g.fillRoundedRectangle (bounds, 10.0f);
    g.setColour (talking ? withAlpha255 (p.accentCyan, 140) : p.sectionBorder);
    g.drawRoundedRectangle (bounds.reduced (0.5f), 10.0f, 1.0f);

    // The 2 px inset and the split in half are the ones hitAt uses to tell Sing from Talk.
    const auto inner = bounds.reduced (2.0f);
    const juce::Rectangle<float> halves[2] = { inner.withWidth (inner.getWidth() / 2.0f),
                                               inner.withTrimmedLeft (inner.getWidth() / 2.0f) };
    // The same size and weight as switchFont, with which resized measures the labels. A different
    // font here would no longer fit the width reserved there.
    const juce::Font font (11.5f, juce::Font::bold);
    for (int half = 0; half < 2; ++half)
    {
        const bool isTalk = half == 1;
        // Compares two flags, so exactly one half is selected: Talk while talking, otherwise Sing.
        const bool selected = isTalk == talking;
        const bool hovered = hover.kind == HitKind::Switch && hover.index == half;
        if (selected)
        {
            g.setColour (isTalk ? p.accentCyan : p.controlHover);
            g.fillRoundedRectangle (halves[half], halves[half].getHeight() / 2.0f);
        }
        // The selected Talk half is filled with cyan, so its text needs the ink colour;
        // unselected, cyan serves as its hover colour.
        const juce::Colour colour = selected ? (isTalk ? p.ink : p.textPrimary)
                                    : hovered ? (isTalk ? p.accentCyan : p.textPrimary)
                                              : p.textSecondary;
        const auto label = isTalk ? TRANS ("Talk") : TRANS ("Sing");
        const float labelWidth = font.getStringWidthFloat (label);
        // The 18 px are a 13 px icon and a 5 px gap. Icon and label are centred as one unit: a 40
        // px label makes 58 px, starting 29 px left of the half's centre.
        const float pairWidth = 18.0f + labelWidth;
        const float left = halves[half].getCentreX() - pairWidth / 2.0f;
        StudioIcons::drawIcon (g, isTalk ? 154 : 0, { left, halves[half].getCentreY() - 6.5f, 13.0f, 13.0f }, colour, 1.6f);
        g.setColour (colour);
        g.setFont (font);
        // The 2 extra px leave room for rounding in the measured label width.
        g.drawText (label, juce::Rectangle<float> (left + 18.0f, halves[half].getY(), labelWidth + 2.0f, halves[half].getHeight()),
                    juce::Justification::centredLeft, false);
    }
}
