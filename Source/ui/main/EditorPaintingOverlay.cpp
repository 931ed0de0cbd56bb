// Painting of the main window's page tabs and of what lies over its child components.
#include "ui/main/PluginEditor.h"

#include "ui/ModalBackdrop.h"
#include "ui/StudioToast.h"
#include "ui/main/EditorPaintKit.h"

using namespace editorpaint;

// Draws the page tabs with the live status pill, then the layer that must lie above the child
// components. Geometry comes from the shared layout and colours from the current palette, so these
// methods place things but hold no positions of their own. paintTabRow stands alone, while
// paintOverChildren first works out which regions and states forbid drawing, then calls
// paintAiKeyLight for the key selector's glow, and finishes with the window border and toast. The
// glow's phase comes either from the paint clock or from aiGlowPhase.
void LarimonAudioProcessorEditor::paintTabRow (juce::Graphics& g)
{
    const auto& p = lookAndFeel->palette;
    const auto& L = layout;
    if (! visible (g, L.tabBar))
        return;
    // Lays out icon, label and badge as one centred run. With a label 80 wide and a badge 30 wide,
    // total is 13 + 87 + 36 = 136, so around centre 200 the icon starts at 132, the label at 152,
    // and the badge spans 238 to 268.
    auto tab = [&] (juce::Rectangle<int> r, int iconNumber, const juce::String& label, bool active, bool hovered,
                    bool badge) {
        if (! visible (g, r))
            return;
        if (hovered && ! active)
            fill (g, r.reduced (0, 5).toFloat(), p.controlHover, 7.0f);
        if (active)
            fill (g, { (float) r.getX() + 8.0f, (float) r.getBottom() - 5.5f, (float) r.getWidth() - 16.0f, 2.5f },
                  p.accentCyan, 1.25f);
        const bool withLabel = L.tabLayoutLevel > 0;
        const auto newText = TRANS ("New");
        const int lw = withLabel ? width (label, 12.5f) : 0;
        const int bw = badge ? width (newText, 10.0f) + 12 : 0;
        // This sum must use the same gaps (7 before the label, 6 before the badge) as the drawing
        // steps below, or the run drifts off centre.
        const int total = 13 + (withLabel ? 7 + lw : 0) + (badge ? 6 + bw : 0);
        int x = r.getCentreX() - total / 2;
        icon (g, iconNumber, { (float) x, (float) r.getCentreY() - 6.5f, 13.0f, 13.0f },
              active ? p.accentCyan : p.textSecondary, 1.9f);
        x += 13;
        if (withLabel)
        {
            text (g, label, { x + 7, r.getY(), lw + 2, r.getHeight() }, 12.5f,
                  active || hovered ? p.textPrimary : p.textSecondary);
            x += 7 + lw;
        }
        if (badge)
        {
            const juce::Rectangle<int> pill (x + 6, r.getCentreY() - 8, bw, 16);
            fill (g, pill.toFloat(), p.accentCyan.withAlpha ((juce::uint8) 0x2e), 8.0f);
            text (g, newText, pill, 10.0f, p.accentCyan, juce::Justification::centred);
        }
    };
    tab (L.singTab, 12, TRANS ("Sing & Record"), ! liveTabActive, hoverTarget == 21, false);
    // The label shows from level 1 up and the badge at level 2 alone, so the narrowest level
    // leaves just the icon.
    tab (L.liveTab, 33, TRANS ("Livestream"), liveTabActive, hoverTarget == 22, L.tabLayoutLevel == 2);

    const auto r = L.liveStatusPill;
    if (! visible (g, r))
        return;
    // Without a live page the pill still draws, using the off state.
    const auto pill = livePage != nullptr ? livePage->getCameraPill() : mrlive::CameraPill::offPill();
    const bool hovered = hoverTarget == 23;
    if (hovered)
        fill (g, r.toFloat(), p.controlHover, 7.0f);
    const juce::Rectangle<float> dot ((float) r.getX() + 10.0f, (float) r.getCentreY() - 4.0f, 8.0f, 8.0f);
    const auto dotColour = pill.state == 1 ? p.accentGreen : pill.state == 2 ? p.accentAmber : p.textMuted;
    // The translucent 14-pixel halo goes down before the 8-pixel dot so that the dot stays crisp
    // on top.
    if (pill.state == 1)
    {
        g.setColour (dotColour.withAlpha ((juce::uint8) 0x40));
        g.fillEllipse (juce::Rectangle<float> (14.0f, 14.0f).withCentre (dot.getCentre()));
    }
    g.setColour (dotColour);
    g.fillEllipse (dot);
    const float ix = dot.getRight() + 6.0f;
    icon (g, 99, { ix, (float) r.getCentreY() - 6.5f, 13.0f, 13.0f }, p.textSecondary, 1.9f);
    // The 19 is the 13-pixel icon plus a 6-pixel gap. For a pill starting at x = 500 the dot spans
    // 510 to 518, the icon starts at 524 and the label at 543.
    if (! L.audioButtonCompact)
        text (g, pill.shortLabel.isNotEmpty() ? pill.shortLabel : pill.label,
              r.withLeft (juce::roundToInt (ix) + 19).withTrimmedRight (4), 11.5f,
              hovered ? p.textPrimary : p.textSecondary);
}

// Draws a soft static glow, then a bright head with a fading tail running round the selector's
// outline, then the AI badge on its top right corner. It does no clipping or state checks itself;
// paintOverChildren makes them before calling.
void LarimonAudioProcessorEditor::paintAiKeyLight (juce::Graphics& g)
{
    const auto& p = lookAndFeel->palette;
    const auto s = layout.keySelector;
    const juce::Rectangle<float> o ((float) s.getX() + 0.5f, (float) s.getY() + 0.5f,
                                    (float) juce::jmax (s.getWidth() - 1, 0), (float) juce::jmax (s.getHeight() - 1, 0));
    // The radius grows with the height up to 8: a height of 20 gives 6.08, and 26 or more gives 8.
    // A zero height makes it negative, hence the clamps to zero where it is used.
    const float rr = juce::jmin (((float) s.getHeight() - 1.0f) * 0.32f, 8.0f);
    g.setColour (p.emerald.withAlpha (0.18f));
    g.drawRoundedRectangle (o.expanded (1.4f), juce::jmax (0.0f, rr) + 1.4f, 2.4f);

    juce::Path path;
    path.addRoundedRectangle (o, juce::jmax (0.0f, rr));
    const juce::AffineTransform none;
    const float length = path.getLength (none, 0.6f);
    // A given paint clock sets the phase (one turn in 1375 ms, the refresh's pace); else the refresh steps it.
    const float phase = paintState.clock ? (float) std::fmod (paintNow() / 1375.0, 1.0) : aiGlowPhase;
    // Position of the head as a fraction of the outline, kept below 1 by the wrap.
    const float A = std::fmod (phase + 0.15f, 1.0f);
    // An outline this short has no usable points to spread along, so the moving light is skipped
    // while the badge still draws.
    if (length > 1.0f)
    {
        // 45 points bound 44 line pieces; the loop below reads point j + 1, so the array must stay
        // one longer than the piece count.
        std::array<juce::Point<float>, 45> points;
        for (int i = 0; i <= 44; ++i)
            points[(size_t) i] = path.getPointAlongPath ((float) i / 44.0f * length, none, 0.6f);
        for (int j = 0; j < 44; ++j)
        {
            // Distance of this piece behind the head, as a fraction of the outline. Adding 1 keeps
            // the fmod argument from going negative. With A = 0.25, piece 11 gives 0 and is
            // brightest, while piece 22 gives 0.75 and lies beyond the tail.
            const float B = std::fmod (A - (float) j / 44.0f + 1.0f, 1.0f);
            // The tail covers 65% of the outline and falls off faster than linearly: halfway along
            // it, at B = 0.325, e is about 0.32. Beyond it e is 0, which still leaves a thin line
            // at 0.32 alpha.
            const float e = B < 0.65f ? std::pow (1.0f - B / 0.65f, 1.65f) : 0.0f;
            const auto c = p.emerald.interpolatedWith (p.mint, e).interpolatedWith (p.mintLight, e * e * 0.75f);
            g.setColour (c.withAlpha (0.32f + 0.68f * e));
            g.drawLine ({ points[(size_t) j], points[(size_t) j + 1] }, 1.15f + 1.05f * e);
        }
        const auto head = path.getPointAlongPath (A * length, none, 0.6f);
        g.setColour (p.mint.withAlpha ((juce::uint8) 0x61));
        g.fillEllipse (juce::Rectangle<float> (6.4f, 6.4f).withCentre (head));
        g.setColour (p.mintLight.withAlpha ((juce::uint8) 0xF2));
        g.fillEllipse (juce::Rectangle<float> (3.0f, 3.0f).withCentre (head));
    }
    const float bx = (float) s.getRight() - 22.0f, by = (float) s.getY() - 7.0f;
    // A plate in the section colour, 1.3 pixels larger on each side, separates the badge from the
    // light running beneath it.
    fill (g, { bx - 1.3f, by - 1.3f, 24.6f, 15.6f }, p.sectionBg, 5.0f);
    const juce::Rectangle<float> badge (bx, by, 22.0f, 13.0f);
    g.setGradientFill (juce::ColourGradient (p.emerald, badge.getTopLeft(), p.mint, badge.getBottomRight(), false));
    g.fillRoundedRectangle (badge, 4.0f);
    g.setColour (p.ink);
    g.setFont (bold (9.0f));
    g.drawText ("AI", badge, juce::Justification::centred, false);
}

void LarimonAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    const auto& p = lookAndFeel->palette;
    const auto& L = layout;
    bool covered = false;
    {
        // The popover cut-outs apply only within this scope. The border and toast come after it,
        // so they also draw across open popovers.
        juce::Graphics::ScopedSaveState saved (g);
        for (auto* child : getChildren())
        {
            if (dynamic_cast<ModalBackdrop*> (child) != nullptr && child->isVisible() && child->getParentComponent() != nullptr)
                covered = true;
            // Open popovers keep their card free of the overlay; their side and bottom margins are not.
            if (child->getProperties().getWithDefault ("headerPopover", false) && child->isVisible())
            {
                const auto b = child->getBounds();
                // A 300 by 200 popover at (100, 50) removes (114, 50, 272, 186) from the clip; the
                // clamp stops a very low popover giving a negative height.
                g.excludeClipRegion ({ b.getX() + 14, b.getY(), b.getWidth() - 28, juce::jmax (0, b.getHeight() - 14) });
            }
        }
        const bool free = ! liveTabActive && ! covered;
        // The test area is widened by 8 because the glow and the badge, which rises 7 pixels above
        // the selector, draw outside its bounds.
        if (free && aiKeyActive && ! L.keySelector.isEmpty() && g.clipRegionIntersects (L.keySelector.expanded (8)))
            paintAiKeyLight (g);
        if (free && visible (g, L.quickControlsHandle))
        {
            const bool hovered = paintState.quickControlsHandleHovered;
            box (g, L.quickControlsHandle, hovered ? p.controlHover : p.sectionBg,
                 hovered ? p.accentCyan.withAlpha ((juce::uint8) 0x99) : p.sectionBorder, 6.0f);
            const bool knobsShown = ! L.knobCard.isEmpty();
            icon (g, knobsShown ? 9 : 8, centred (L.quickControlsHandle, 10.0f),
                  hovered ? p.accentCyan : p.textSecondary, 1.8f);
        }
        if (free && visible (g, L.levelAdviceChip))
            paintLevelAdvice (g);
    }
    g.setColour (p.sectionBorder);
    g.drawRect (getLocalBounds(), 1);
    // Drawn last so that the toast lies above everything else painted here.
    StudioToast::paint (g, getLocalBounds(), this);
}
