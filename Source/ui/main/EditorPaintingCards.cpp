// Painting of the main window's quick-controls card, knob card, level meters and voice-colour row.
#include "ui/main/PluginEditor.h"

#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "ui/main/EditorPaintKit.h"
#include "ui/main/MainWindowFunctions.h"

using namespace editorpaint;

namespace
{
// Indexed by knob number in the same order as knobName, with one entry for each pass of the loop
// in paintKnobCard; a new knob needs a place in all three. The entries are pointers to members, so
// a colour is looked up in the current palette at each paint and a theme change needs no update
// here.
juce::Colour ThemePalette::* const knobColours[9] = {
    &ThemePalette::catMusic, &ThemePalette::catVoice, &ThemePalette::catVoice, &ThemePalette::catVoice,
    &ThemePalette::catSpace, &ThemePalette::catSpace, &ThemePalette::catEcho,  &ThemePalette::catTune,
    &ThemePalette::catHarmony,
};

juce::String knobName (int j)
{
    // Translated on every call, so a change of language shows at the next paint. Index 8 is served
    // by the default branch.
    switch (j)
    {
        case 0: return TRANS ("Music");
        case 1: return TRANS ("Mic");
        case 2: return TRANS ("Compressor");
        case 3: return TRANS ("De-esser");
        case 4: return TRANS ("Short Reverb");
        case 5: return TRANS ("Long Reverb");
        case 6: return TRANS ("Echo");
        case 7: return TRANS ("Tune Amount");
        default: return TRANS ("Harmony Level");
    }
}

struct Choice
{
    juce::String label;
    int icon;
    // Which palette colour to use, not the colour itself; it is resolved with p.*(colour) while
    // painting.
    juce::Colour ThemePalette::* colour;
};

Choice voiceRowTab (int i)
{
    return i == 0 ? Choice { TRANS ("Voice Color"), 1, &ThemePalette::teal }
                  : Choice { TRANS ("PK Voice FX"), 28, &ThemePalette::rose };
}

Choice voiceChoice (int page, int k)
{
    // Both switches break on k = 0 and on numbers outside 1..5, so every such choice on either
    // page ends at the "Original Voice" entry below.
    if (page == 0)
        switch (k)
        {
            case 1: return { TRANS ("Vocal Bright"), 27, &ThemePalette::sky };
            case 2: return { TRANS ("Warm Body"), 28, &ThemePalette::amber };
            case 3: return { TRANS ("De-Mud"), 29, &ThemePalette::emerald };
            case 4: return { TRANS ("Lofi"), 73, &ThemePalette::violet };
            case 5: return { TRANS ("Remix"), 31, &ThemePalette::rose };
            default: break;
        }
    else
        switch (k)
        {
            case 1: return { TRANS ("Baby Voice"), 69, &ThemePalette::pink };
            case 2: return { TRANS ("Chipmunk"), 70, &ThemePalette::gold };
            case 3: return { TRANS ("CEO Deep"), 71, &ThemePalette::blue };
            case 4: return { TRANS ("PK Megaphone"), 19, &ThemePalette::orange };
            case 5: return { TRANS ("Monster"), 72, &ThemePalette::red };
            default: break;
        }
    return { TRANS ("Original Voice"), 30, &ThemePalette::teal };
}

// Two columns of 20 segments; the lit ones in the meter's colour, then green, then amber.
void drawMeter (juce::Graphics& g, const ThemePalette& p, juce::Rectangle<int> meter, juce::Colour colour,
                float left, float right)
{
    // Twenty segments have 19 gaps of 1.5 px between them, 28.5 px in all. A meter 128.5 px high
    // gives segments of 5 px; at 28 px or less nothing is left and nothing is drawn.
    const float f = ((float) meter.getHeight() - 28.5f) / 20.0f;
    if (f <= 0.0f)
        return;
    // A column takes half the width after the 2 px gap, but is never wider than a segment is high,
    // so a broad meter gets squares centred in it rather than flat bars.
    const float m = juce::jmin (((float) meter.getWidth() - 2.0f) / 2.0f, f);
    const float x0 = (float) meter.getCentreX() - (2.0f * m + 2.0f) / 2.0f;
    const float values[2] = { left, right };
    for (int column = 0; column < 2; ++column)
    {
        const int lit = litMeterSegments (values[column]);
        const float x = x0 + (float) column * (m + 2.0f);
        for (int j = 0; j < 20; ++j)
        {
            juce::Colour c = p.meterOff;
            // Segments 0 to 14 use the meter's colour, 15 to 17 green, 18 and 19 amber. A level of
            // 0.95 lights 19 segments, the topmost being the first amber one.
            if (j < lit)
                c = j < 15 ? colour : (j < 18 ? p.accentGreen : p.accentAmber);
            // Counted from the bottom: segment 0 stands on the lower edge, and each further one is
            // f + 1.5 px higher.
            const float top = (float) meter.getBottom() - (float) (j + 1) * f - 1.5f * (float) j;
            fill (g, { x, top, m, f }, c, 0.9f);
        }
    }
}
} // namespace

void LarimonAudioProcessorEditor::paintKnobCard (juce::Graphics& g)
{
    const auto& p = lookAndFeel->palette;
    const auto& L = layout;
    const bool knobsShown = ! L.knobCard.isEmpty();
    auto quick = L.quickControlsArea.withTrimmedTop (10);
    if (! quick.isEmpty())
    {
        // With the knobs shown, one card spans both areas; without them the quick controls get a
        // card of their own, 4 px taller than the area. When the quick area is empty, no card is
        // drawn here at all.
        const auto cardArea = knobsShown ? quick.getUnion (L.knobCard) : quick.withHeight (quick.getHeight() + 4);
        if (visible (g, cardArea))
            sectionCard (g, p, cardArea);
    }
    if (! knobsShown || ! visible (g, L.knobCard))
        return;

    const auto kc = L.knobCard;
    g.setColour (p.sectionBorder);
    // Both parts share a card, so this line along the knob area's top is what separates them.
    g.fillRect (kc.getX() + 14, kc.getY(), juce::jmax (0, kc.getWidth() - 28), 1);
    g.setColour (p.sectionBorder.withAlpha (0.75f));
    // Draws the dividers to the right of the first two knob groups; there is none after the last.
    for (int i = 0; i < 2; ++i)
    {
        const auto& group = L.knobGroups[(size_t) i];
        g.fillRect (group.getRight() + 4, group.getY() + 10, 1, juce::jmax (0, group.getHeight() - 20));
    }

    // The level preview while the pointer rests on the level advice chip.
    std::array<int, 2> preview { -1, -1 };
    if (hoverTarget == 24 && ! L.levelAdviceChip.isEmpty())
    {
        const float lu = mainwindow::voiceOverMusicLu (mainwindow::voiceOverMusicMeter (processor));
        // State 0 asks for no change, so both entries stay at -1, which the knob loop reads as no
        // preview.
        if (mainwindow::balanceState (lu) != 0)
        {
            const auto advice = mainwindow::balanceAdvice (lu, (float) musicVolumeKnob.getValue(),
                                                           (float) micVolumeKnob.getValue());
            // The order matters: entry 0 belongs to knob 0 (Music) and entry 1 to knob 1 (Mic).
            preview = { advice.music, advice.mic };
        }
    }

    for (int j = 0; j < 9; ++j)
    {
        auto* knob = knobSlider (j);
        if (knob == nullptr)
            continue;
        const auto colour = p.*(knobColours[j]);
        const bool enabled = knob->isEnabled();
        const auto& cell = L.knobCells[(size_t) j];
        const auto name = knobName (j);
        // The name box is 17 px high, which leaves 4 px between it and the knob.
        const int nameY = knob->getY() - 21;
        if (j < 2)
        {
            const int nw = width (name, 11.0f);
            const int badgeW = width ("EQ", 9.5f) + 10;
            // Name, gap and badge are centred as one group. A name of 30 px and a badge of 24 make
            // 30 + 2 + 5 + 24 = 61, and the badge starts 37 px after the name. The jmax below
            // keeps a group wider than the cell from starting left of it.
            const int groupW = nw + 2 + 5 + badgeW;
            const int x = juce::jmax (cell.getX() + 1, cell.getCentreX() - groupW / 2);
            const juce::Rectangle<int> badge (x + nw + 7, nameY + 1, badgeW, 15);
            text (g, name, { x, nameY, nw + 2, 17 }, 11.0f, enabled ? p.textSecondary : p.textMuted,
                  juce::Justification::centredRight);
            const bool hovered = hoveredEqBadge == j;
            box (g, badge, colour.withAlpha (hovered ? 0.26f : 0.12f), colour.withAlpha (hovered ? 0.9f : 0.55f), 4.0f);
            text (g, "EQ", badge, 9.5f, colour, juce::Justification::centred);
        }
        else
        {
            text (g, name, { cell.getX() + 1, nameY, cell.getWidth() - 2, 17 }, 11.0f,
                  enabled ? p.textSecondary : p.textMuted, juce::Justification::centred);
        }

        const auto v = L.knobValueLabels[(size_t) j];
        if (v.isEmpty() || ! g.clipRegionIntersects (v))
            continue;
        // A disabled knob does not react to hover. The EQ badge above has its own hover state, so
        // the badge and the value box can light up independently.
        const bool hovered = enabled && hoveredKnob == j;
        const auto o = ! enabled ? p.cardBorder : colour.withAlpha (hovered ? 0.8f : 0.38f);
        box (g, v, hovered ? p.controlHover : p.comboBg, o, 5.0f, hovered ? 1.25f : 1.0f);
        // The box is already drawn at this point; just the number is left out for the knob being
        // edited.
        if (j == editingKnob)
            continue;
        if (! enabled)
        {
            text (g, TRANS ("Off"), v, 11.0f, p.textMuted, juce::Justification::centred);
            continue;
        }
        const int value = (int) std::lround (knob->getValue());
        // Compared with the rounded value, so a knob at 64.7 with an advice of 65 shows a plain
        // 65% rather than an arrow to the same number. A target above the value is green, one
        // below it red: 80 with an advice of 65 shows 65% in red.
        if (j < 2 && preview[(size_t) j] >= 0 && preview[(size_t) j] != value)
        {
            const int target = preview[(size_t) j];
            // The UTF-8 wrapper is needed because juce::String expects plain ASCII from a bare
            // char pointer.
            text (g, juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x92 ")) + juce::String (target) + "%", v, 11.0f,
                  target > value ? p.accentGreen : p.accentRed, juce::Justification::centred);
            continue;
        }
        text (g, juce::String (value) + "%", v, 11.0f, hovered ? colour.brighter (0.25f) : p.textPrimary,
              juce::Justification::centred);
    }
    // Reached only when the knob card is in the clip, so the level meters have to lie inside that
    // card for their repaints to arrive here.
    paintLevelMeters (g);
}

void LarimonAudioProcessorEditor::paintLevelMeters (juce::Graphics& g)
{
    const auto& p = lookAndFeel->palette;
    const auto& m = processor.meters;
    if (visible (g, layout.levelMeters[0]))
    {
        const bool paused = processor.micPausedForSpeakers.load();
        // A paused microphone shows an empty meter whatever its last level was. There is one
        // microphone level, so both columns get the same value.
        const float mic = paused ? 0.0f : m.micMeter.load();
        drawMeter (g, p, layout.levelMeters[0], p.catVoice, mic, mic);
    }
    if (visible (g, layout.levelMeters[1]))
        drawMeter (g, p, layout.levelMeters[1], p.catSpace, m.outputMeterLeft.load(), m.outputMeterRight.load());
}

void LarimonAudioProcessorEditor::paintVoiceRow (juce::Graphics& g)
{
    const auto& p = lookAndFeel->palette;
    const auto& L = layout;
    if (! visible (g, L.voiceColourRow))
        return;
    const bool dark = p.isDark;
    sectionCard (g, p, L.voiceColourRow);
    // Held to 0 or 1, so that one tab is marked as selected and voiceChoice gets a page that
    // matches it.
    const int page = juce::jlimit (0, 1, paintState.voiceRowPage);

    const juce::Rectangle<int> tabs[2] = { L.voiceColourTab, L.pkVoiceFxTab };
    for (int i = 0; i < 2; ++i)
    {
        const auto r = tabs[i];
        if (r.isEmpty())
            continue;
        const auto look = voiceRowTab (i);
        const auto c = p.*(look.colour);
        const bool selected = i == page, hovered = paintState.hoveredVoiceRowTab == i;
        const auto rf = r.toFloat();
        if (selected)
        {
            g.setGradientFill (juce::ColourGradient (c.withAlpha (dark ? 0.24f : 0.2f), rf.getTopLeft(),
                                                     c.withAlpha (dark ? 0.12f : 0.1f), rf.getBottomRight(), false));
            g.fillRoundedRectangle (rf, 5.0f);
            outline (g, rf, c.withAlpha (0.8f), 5.0f, 1.2f);
        }
        else
        {
            fill (g, rf, hovered ? p.controlHover : p.comboBg, 5.0f);
            outline (g, rf, hovered ? c.withAlpha (0.45f) : p.cardBorder, 5.0f, 0.9f);
        }
        const auto& label = look.label;
        // The 25.5 px are the icon and its gap (15.5) plus 10 px of margin: a tab 100 px wide
        // leaves up to 74 for the label, and a longer one ends in an ellipsis. The floor of 16
        // keeps the width positive in a very narrow tab.
        const int w = juce::jmin (width (label, 10.5f), juce::jmax (16, (int) std::floor (rf.getWidth() - 25.5f)));
        // Rounded to a whole pixel, so the icon and the text after it keep their distance as the
        // tab's width changes.
        const float ix = (float) juce::roundToInt (rf.getCentreX() - ((float) w + 15.5f) / 2.0f);
        icon (g, look.icon, { ix, rf.getCentreY() - 5.5f, 11.0f, 11.0f },
              selected ? c.brighter (0.2f) : p.textSecondary, 1.8f);
        const auto tc = selected ? (dark ? c.brighter (0.3f) : c.darker (0.2f)) : p.textSecondary;
        text (g, label, { juce::roundToInt (ix + 15.5f), r.getY(), w + 1, r.getHeight() }, 10.5f, tc);
    }

    const auto& first = L.voiceChoiceCells[0];
    // The tab reaching further right counts, so the line clears both of them, and it is set
    // halfway to the first choice cell.
    const int lineX = (juce::jmax (tabs[0].getRight(), tabs[1].getRight()) + first.getX()) / 2;
    g.setColour (p.sectionBorder.withAlpha (0.75f));
    g.fillRect (lineX, L.voiceColourRow.getY() + 8, 1, juce::jmax (0, L.voiceColourRow.getHeight() - 16));

    int active = 0;
    if (page == 1)
        if (auto* fx = processor.parameters.getRawParameterValue (ParamIDs::VOICE_FX_MODE))
            active = juce::jlimit (0, 5, (int) std::lround (fx->load()));
    for (int k = 0; k < 6; ++k)
    {
        const auto r = L.voiceChoiceCells[(size_t) k];
        if (r.isEmpty())
            continue;
        const auto choice = voiceChoice (page, k);
        const auto c = p.*(choice.colour);
        const bool on = k == active, hovered = paintState.hoveredVoiceChoice == k;
        const auto rf = r.toFloat();
        // The active look comes first and ignores hover; the other branch covers both the hovered
        // and the resting cell.
        if (on)
        {
            const auto top = (dark ? p.cardBgTop : p.raisedTop).interpolatedWith (c, dark ? 0.24f : 0.16f);
            const auto bottom = (dark ? p.cardBgBottom : p.raisedBottom).interpolatedWith (c, dark ? 0.12f : 0.1f);
            g.setGradientFill (juce::ColourGradient::vertical (top, rf.getY(), bottom, rf.getBottom()));
            g.fillRoundedRectangle (rf, 5.5f);
            outline (g, rf, c.withAlpha (0.82f), 5.5f, 1.3f);
        }
        else
        {
            const auto top = hovered ? p.controlHover : p.raisedTop;
            const auto bottom = hovered ? p.controlHover.darker (0.06f) : p.raisedBottom;
            g.setGradientFill (juce::ColourGradient::vertical (top, rf.getY(), bottom, rf.getBottom()));
            g.fillRoundedRectangle (rf, 5.5f);
            outline (g, rf, hovered ? c.withAlpha (0.5f) : p.cardBorder, 5.5f);
            g.setColour (p.cardHighlight);
            // The light line is shortened by the corner radius at both ends, otherwise it would
            // stick out past the rounded corners.
            g.drawHorizontalLine (r.getY() + 1, rf.getX() + 5.5f, rf.getRight() - 5.5f);
        }
        const juce::Rectangle<float> slot (rf.getCentreX() - 12.5f, rf.getY() + 4.2f - 2.6f, 25.0f, 5.2f);
        fill (g, slot, p.insetBg, 2.2f);
        // The slot spans 1.6 to 6.8 px below the cell's top and the bar 3.6 to 6.8, so both end at
        // the same height and 2 px of the slot stay visible above the bar.
        const juce::Rectangle<float> bar (rf.getCentreX() - 11.0f, rf.getY() + 5.2f - 1.6f, 22.0f, 3.2f);
        if (on)
        {
            // The glow is drawn before the bar so that it remains as a rim: it measures 27 x 6.8
            // px around a bar of 22 x 3.2.
            fill (g, bar.expanded (2.5f, 1.8f), c.withAlpha (0.32f), 3.0f);
            fill (g, bar, c.brighter (0.35f), 1.6f);
        }
        else
        {
            fill (g, bar, hovered ? c.withAlpha (0.45f) : p.insetBorder, 1.6f);
        }
        // Keeps the icon and label below the bar, which uses the top 10 px of the cell.
        const auto content = r.withTrimmedTop (10);
        const auto& label = choice.label;
        // As in the tabs, with other sizes: 19 px for the icon and gap plus 12 px of margin, so a
        // cell 90 px wide leaves 59 px for the label.
        const int w = juce::jmin (width (label, 11.5f), juce::jmax (16, (int) std::floor (rf.getWidth() - 31.0f)));
        const float ix = (float) juce::roundToInt (rf.getCentreX() - ((float) w + 19.0f) / 2.0f);
        icon (g, choice.icon, { ix, (float) content.getCentreY() - 6.75f, 13.5f, 13.5f },
              on ? c.brighter (0.18f) : (hovered ? c : p.textSecondary), 1.9f);
        text (g, label, { juce::roundToInt (ix + 19.0f), content.getY(), w + 1, content.getHeight() }, 11.5f,
              on || hovered ? p.textPrimary : p.textSecondary);
    }
}
