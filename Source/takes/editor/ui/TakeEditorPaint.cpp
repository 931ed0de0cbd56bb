// The take editor's drawn surface: header, tabs, the waveform with its overlays, the overview
// bar, the transport row and the line rows. Reads memory only.

#include "takes/editor/ui/TakeEditor.h"

#include "GlobalHotkeys.h"
#include "I18n.h"
#include "PluginProcessor.h"
#include "takes/editor/TakeEditGestures.h"
#include "takes/ui/RecordingsBrowser.h"
#include "ui/Icons.h"
#include "ui/OnAirStrip.h"
#include "ui/TextMeasure.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace
{
// Draws the take editor section by section from a layout, an edit and a view computed elsewhere.
// paint runs the section painters in a fixed order, and the wave and the line rows are drawn in
// waveform mode alone. Controls get their rectangle from layout and their highlight from comparing
// hoverZone, and for draggable marks dragZone, with a TakeEditorLayout zone. Times become pixels
// in two ways: timeToX follows the zoomed view, while the overview bar maps the whole take. An
// empty rectangle from the layout leaves its control out.
juce::Font paintFont (float h, bool bold = true) { return juce::Font (h, bold ? juce::Font::bold : juce::Font::plain); }
} // namespace

// Paints one chip: rounded body, border, then icon and text as a centred group. A filled chip
// takes the given colour as its body; an unfilled one uses it for the border and content on hover.
// Disabled wins over hover in the body, so a disabled filled chip stays at 0.35 alpha under the
// mouse.
void TakeEditor::drawChipButton (juce::Graphics& g, juce::Rectangle<int> area, int icon, const juce::String& text,
                                 juce::Colour colour, bool filled, bool enabled, bool hovered) const
{
    if (area.isEmpty())
        return;
    const auto& pal = lookAndFeel.palette;
    const auto r = area.toFloat();
    const bool hot = hovered && enabled;
    g.setColour (filled ? colour.withMultipliedAlpha (! enabled ? 0.35f : hovered ? 0.95f : 0.85f)
                        : (hot ? pal.controlHover : pal.comboBg));
    g.fillRoundedRectangle (r, 7.0f);
    g.setColour (filled ? colour.withMultipliedAlpha (enabled ? 1.0f : 0.4f) : (hot ? colour.withMultipliedAlpha (0.7f) : pal.comboBorder));
    // Half a pixel inwards puts the 1 px stroke fully inside the area instead of straddling its
    // edge.
    g.drawRoundedRectangle (r.reduced (0.5f), 7.0f, 1.0f);
    auto content = filled ? pal.onAccent : (hovered ? colour : pal.textPrimary);
    if (! enabled)
        content = content.withMultipliedAlpha (0.45f);
    const auto font = paintFont (12.5f);
    // The 21 is the 14 px icon plus the 7 px gap taken off below, and the cap leaves 10 px free on
    // each side. In a chip 120 px wide a 90 px text wants 111 but gets 100, so the text has 79 px
    // left and ends in an ellipsis. The inner jmax keeps a chip under 20 px from giving a negative
    // width.
    const int groupWidth = juce::jmin (textmeasure::width (text, font) + 21, juce::jmax (0, area.getWidth() - 20));
    auto group = area.withSizeKeepingCentre (groupWidth, area.getHeight());
    StudioIcons::drawIcon (g, icon, group.removeFromLeft (14).withSizeKeepingCentre (14, 14).toFloat(), content, 1.9f);
    group.removeFromLeft (7);
    g.setColour (content);
    g.setFont (font);
    g.drawText (text, group, juce::Justification::centredLeft, true);
}

// Icon and text without body or border, for a caller that has already painted its own background
// and trimmed the left padding. The area comes by value, so cutting pieces off it leaves the
// caller's rectangle as it was.
void TakeEditor::drawChipLabel (juce::Graphics& g, juce::Rectangle<int> area, int icon, juce::Colour iconColour,
                                const juce::String& text, juce::Colour textColour) const
{
    StudioIcons::drawIcon (g, icon, area.removeFromLeft (14).withSizeKeepingCentre (14, 14).toFloat(), iconColour, 1.9f);
    area.removeFromLeft (7);
    g.setColour (textColour);
    g.setFont (paintFont (12.5f));
    g.drawText (text, area, juce::Justification::centredLeft, true);
}

// The text-free counterpart of drawChipButton. The icon stays 15 px whatever the button's size; a
// disabled button keeps the resting body and border even under the mouse and fades its icon to
// 0.35.
void TakeEditor::drawIconButton (juce::Graphics& g, juce::Rectangle<int> area, int icon, bool hovered, bool enabled) const
{
    if (area.isEmpty())
        return;
    const auto& pal = lookAndFeel.palette;
    const auto r = area.toFloat();
    const bool hot = hovered && enabled;
    g.setColour (hot ? pal.controlHover : pal.comboBg);
    g.fillRoundedRectangle (r, 7.0f);
    g.setColour (hot ? pal.accentBlue.withMultipliedAlpha (0.7f) : pal.comboBorder);
    g.drawRoundedRectangle (r.reduced (0.5f), 7.0f, 1.0f);
    StudioIcons::drawIcon (g, icon, r.withSizeKeepingCentre (15.0f, 15.0f),
                           (hovered ? pal.accentBlue : pal.textPrimary).withMultipliedAlpha (enabled ? 1.0f : 0.35f), 1.9f);
}

// Traces the gain of a fade as a quarter sine through 25 points between two x positions, which may
// lie outside the view because the caller clips. Full level ends 8 px below the top. With top and
// bottom 200 px apart, the halfway point (p = 0.5, sine 0.707) sits about 136 px above the bottom.
void TakeEditor::drawFadeCurve (juce::Graphics& g, float fromX, float toX, bool fadeIn) const
{
    const float top = (float) layout.content.getY() + 2.0f, bottom = (float) layout.content.getBottom() - 2.0f;
    juce::Path path;
    for (int i = 0; i <= 24; ++i)
    {
        // p is the position on the fade, not along x: a fade-in runs 0 to 1 and a fade-out 1 to 0,
        // so one formula serves both while x still goes left to right.
        const float p = fadeIn ? (float) i / 24.0f : 1.0f - (float) i / 24.0f;
        const float x = fromX + (toX - fromX) * (float) i / 24.0f;
        const float y = bottom - std::sin (p * juce::MathConstants<float>::halfPi) * (bottom - top - 8.0f);
        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
    g.setColour (lookAndFeel.palette.accentAmber.withMultipliedAlpha (0.9f));
    g.strokePath (path, juce::PathStrokeType (1.6f));
}

// The other tabs share the header, overview bar, transport and export bar; the area between stays
// unpainted here. Modes are told apart in this method, so the two waveform painters don't test the
// mode for their own drawing.
void TakeEditor::paint (juce::Graphics& g)
{
    const auto& pal = lookAndFeel.palette;
    paintHeader (g, pal);
    if (mode == waveformMode)
        paintWave (g, pal);
    paintOverview (g, pal);
    paintTransport (g, pal);
    if (mode == waveformMode)
        paintLineRows (g, pal);
    paintExportBar (g, pal);
}

// Recordings and Reset stay enabled without audio, since neither needs the take to be read. Clean
// noise needs both loaded audio and a file that has lines, Auto tidy just the audio, and undo and
// redo follow the document's step counts.
void TakeEditor::paintHeader (juce::Graphics& g, const ThemePalette& pal)
{
    using Z = TakeEditorLayout;
    const bool loaded = takeAudio != nullptr;
    drawChipButton (g, layout.recordings, 74, TRANS ("Recordings"), pal.accentBlue, false, true, hoverZone == Z::recordingsChip);
    g.setColour (pal.textPrimary);
    g.setFont (paintFont (16.0f));
    g.drawText (takeName, layout.title, juce::Justification::centredLeft, true);
    drawChipButton (g, layout.cleanNoise, 106, TRANS ("Clean noise"), pal.accentRed, false, loaded && fileFacts.hasLines,
                    hoverZone == Z::cleanNoiseChip);
    drawChipButton (g, layout.autoTidy, 14, TRANS ("Auto tidy"), pal.accentAmber, false, loaded, hoverZone == Z::autoTidyChip);
    drawChipButton (g, layout.reset, 51, TRANS ("Reset"), pal.accentBlue, false, true, hoverZone == Z::resetChip);
    drawIconButton (g, layout.undo, 107, hoverZone == Z::undoButton, document.undoSteps() > 0);
    drawIconButton (g, layout.redo, 108, hoverZone == Z::redoButton, document.redoSteps() > 0);

    // These two arrays run parallel to layout.tabs and tabLabel, and the index is also compared
    // with mode. A tab that is added or moved has to change in all of them, and in the mode
    // numbers, at the same position.
    const int tabIcons[] = { 59, 155, 36, 84 };
    const int tabZones[] = { Z::waveformTab, Z::pitchTab, Z::voiceTab, Z::masterTab };
    for (int i = 0; i < 4; ++i)
    {
        const auto r = layout.tabs[i];
        if (r.isEmpty())
            continue;
        const bool current = mode == i, hovered = hoverZone == tabZones[i];
        if (current || hovered)
        {
            g.setColour (current ? pal.accentBlue.withMultipliedAlpha (0.16f) : pal.controlHover);
            g.fillRoundedRectangle (r.toFloat(), 7.0f);
        }
        const auto content = current ? pal.accentBlue : hovered ? pal.textPrimary : pal.textSecondary;
        const auto text = TRANS (tabLabel (i));
        // The group is centred but never wider than its tab, so a long translation is shortened
        // with an ellipsis rather than running into the next tab.
        auto group = r.withSizeKeepingCentre (juce::jmin (r.getWidth(), RecordingsBrowser::chipWidthFor (text) - 28), r.getHeight());
        StudioIcons::drawIcon (g, tabIcons[i], group.removeFromLeft (14).withSizeKeepingCentre (14, 14).toFloat(), content, 1.9f);
        group.removeFromLeft (7);
        g.setColour (content);
        g.setFont (paintFont (12.5f));
        g.drawText (text, group, juce::Justification::centredLeft, true);
        if (current)
        {
            g.setColour (pal.accentBlue);
            // The underline is inset 10 px at both ends; the jmax keeps a tab narrower than 20 px
            // from giving it a negative width.
            g.fillRect (r.getX() + 10, r.getBottom() - 2, juce::jmax (0, r.getWidth() - 20), 2);
        }
    }
}

// Paints in numbered layers, each over the ones before, so moving a step changes what hides what.
// The chips come late and stay readable over the waveform, yet their bounds are needed early
// because the lane names must avoid them.
void TakeEditor::paintWave (juce::Graphics& g, const ThemePalette& pal)
{
    using Z = TakeEditorLayout;
    const auto area = layout.content;
    if (area.isEmpty())
        return;
    const auto& e = currentEdit();
    const double L = takeLength();
    // Every trim mark below uses this one range: the grey waveform parts, the dimmed ends, the
    // fades and the in and out lines, so they can't disagree with each other.
    const auto [start, end] = takegestures::keptRange (e, L);
    const float top = (float) area.getY() + 2.0f, bottom = (float) area.getBottom() - 2.0f;
    const float left = (float) area.getX(), right = (float) area.getRight();
    const double v0 = timeView.viewStart(), v1 = v0 + visibleSeconds();
    const float startX = timeToX (start), endX = timeToX (end);
    // Strict on both sides: with a view of 10 to 20 s, a range of 8 to 10 s is skipped and one of
    // 8 to 10.1 s is drawn.
    const auto visible = [&] (double a, double b) { return b > v0 && a < v1; };

    g.setColour (pal.comboBg);
    g.fillRoundedRectangle (area.toFloat(), 8.0f);
    // Holds until the method returns. Marks further down may compute x positions well outside the
    // area when zoomed in, and this clip is what keeps them off the neighbouring sections.
    juce::Graphics::ScopedSaveState clipToArea (g);
    g.reduceClipRegion (area);

    // 2. Lanes.
    const int lanes = fileFacts.kind;
    const auto chip = silenceChipBounds();
    // What is drawn over the lanes' names: a name under one of them is left out.
    const bool hovering = hoverZone == Z::wave && hoverX >= 0;
    // The label sits 6 px right of the pointer and is 58 px wide, so it needs 64 px; without that
    // room it flips to the left. With the area ending at 800 and the pointer at 750, 814 is too
    // far, so the box spans 686 to 744.
    const juce::Rectangle<float> hoverBox ((float) (hoverX + 64 > area.getRight() ? hoverX - 64 : hoverX + 6),
                                           (float) area.getY() + 4.0f, 58.0f, 18.0f);
    // Chips that aren't showing give an empty rectangle, which the test further down ignores, so
    // no separate visibility flags are needed.
    const juce::Rectangle<int> covers[] = { chip, regionChipBounds(), otherTakesChipBounds(),
                                            hovering ? hoverBox.getSmallestIntegerContainer() : juce::Rectangle<int>() };
    juce::Rectangle<int> firstLane;
    for (int i = 0; i < lanes; ++i)
    {
        // Both edges are computed from the full height rather than adding up a rounded lane
        // height, so the lanes meet without gaps. 201 px over two lanes gives 0 to 100 and 100 to
        // 201.
        const int y0 = area.getY() + area.getHeight() * i / lanes, y1 = area.getY() + area.getHeight() * (i + 1) / lanes;
        const juce::Rectangle<int> lane (area.getX(), y0, area.getWidth(), y1 - y0);
        if (i == 0)
            firstLane = lane;
        // Thumbnails can be fewer than lanes, and such a lane gets neither wave nor name.
        // firstLane is set before this test on purpose: the silences are still drawn over it.
        if ((size_t) i >= thumbnails.size())
            continue;
        auto& thumb = *thumbnails[(size_t) i];
        if (i > 0)
        {
            g.setColour (pal.comboBorder.withMultipliedAlpha (0.6f));
            g.fillRect (juce::Rectangle<float> (left + 6.0f, (float) y0, juce::jmax (0.0f, right - left - 12.0f), 1.0f));
        }
        const bool muted = e.lineMuted[(size_t) i];
        // The colours match those in paintLineRows: red for a single line, cyan and amber for a
        // pair. Keep the two in step, since colour is what links a lane to its row.
        const auto laneColour = i == 1 ? pal.accentAmber : lanes == 2 ? pal.accentCyan : pal.accentRed;
        if (thumb.getNumChannels() > 0 && thumb.getTotalLength() > 0.0)
        {
            const auto inner = lane.reduced (6, 8);
            // The drawn height follows the line's gain within limits: a linear gain of 4 is drawn
            // at 1.6, and 0.01 at 0.05, so a very quiet line doesn't vanish.
            const float zoom = juce::jlimit (0.05f, 1.6f, (float) e.lineGainLinear (i));
            // Outside the kept range grey, inside in the lane's colour: three rectangular clips.
            const int keptLeft = (int) std::floor (startX), keptRight = (int) std::ceil (endX + 1.0f);
            // Left of the range, right of it, and the range itself, in that order; the colour
            // choice below relies on the index. In a lane from 0 to 800 with edges 100 and 302
            // they are 0 to 100, 302 to 800 and 100 to 302. The limits make a part empty when the
            // range lies off that side of the view.
            const juce::Rectangle<int> parts[] = { lane.withRight (juce::jmax (lane.getX(), keptLeft)),
                                                   lane.withLeft (juce::jmin (lane.getRight(), keptRight)),
                                                   lane.withLeft (juce::jmax (lane.getX(), keptLeft)).withRight (juce::jmax (keptLeft, juce::jmin (lane.getRight(), keptRight))) };
            for (int part = 0; part < 3; ++part)
            {
                if (parts[part].isEmpty())
                    continue;
                // Restored after each part. Without it the clips would intersect, and as the parts
                // don't overlap, nothing would be left to draw after the first.
                juce::Graphics::ScopedSaveState clipped (g);
                g.reduceClipRegion (parts[part]);
                g.setColour (part < 2 ? pal.textMuted.withMultipliedAlpha (0.3f)
                                      : muted ? pal.textMuted.withMultipliedAlpha (0.35f) : laneColour.withMultipliedAlpha (0.9f));
                // The three passes get the same inner box and time span and differ just in clip
                // and colour, so the wave joins up exactly at the trim edges. Layers 0 and 1
                // belong to the lanes, with any lane past the second sharing layer 1; layer 2 is
                // the overview's.
                waveLayers[(size_t) juce::jmin (i, 1)].draw (g, thumb, inner, v0, v1, zoom, thumbnailRates[(size_t) i],
                                                             samplesPerThumbnailLevel);
            }
        }
        if (i == 0)
        {
            for (const auto& c : e.comps)
            {
                if (! visible (c.start, c.end))
                    continue;
                // At least 2 px wide, so that a short insert doesn't disappear when the view is
                // zoomed far out.
                const float a = timeToX (c.start), w = juce::jmax (2.0f, timeToX (c.end) - a);
                const juce::Rectangle<float> box (a, (float) lane.getY() + 2.0f, w, (float) lane.getHeight() - 4.0f);
                g.setColour (pal.accentCyan.withMultipliedAlpha (0.1f));
                g.fillRect (box);
                g.setColour (pal.accentCyan.withMultipliedAlpha (0.55f));
                g.fillRect (box.withWidth (1.0f));
                g.fillRect (box.withX (box.getRight() - 1.0f).withWidth (1.0f));
                if (w > 30.0f)
                {
                    g.setColour (pal.accentCyan);
                    g.setFont (paintFont (10.5f));
                    // The placeholder is filled after translation, so the lookup key stays the
                    // same whatever the source is called.
                    const auto label = c.punch ? TRANS ("Punch-in") : TRANS ("From %1").replace ("%1", c.source);
                    g.drawText (label, box.reduced (6.0f, 4.0f).removeFromBottom (14.0f), juce::Justification::bottomLeft, true);
                }
            }
        }
        auto name = lineName (i);
        if (muted)
            name << "  (" << TRANS ("muted") << ")";
        const auto labelArea = lane.withHeight (14 + 6).reduced (10, 0).withTrimmedTop (6);
        const auto labelFont = paintFont (11.0f);
        // The name is right-aligned, so this shrinks the label area from the left to the width of
        // the text. Testing the full area instead would drop names that no chip comes near. A name
        // wider than the area keeps the area's own left edge.
        const auto labelBox = labelArea.withLeft (juce::jmax (labelArea.getX(), labelArea.getRight() - textmeasure::width (name, labelFont)));
        // Four pixels of margin around the name count as covered too. The name is dropped rather
        // than painted under a chip, since the hover box and some chips are slightly see-through.
        const bool covered = std::any_of (std::begin (covers), std::end (covers), [&labelBox] (juce::Rectangle<int> r) {
            return ! r.isEmpty() && labelBox.expanded (4).intersects (r);
        });
        if (! covered)
        {
            g.setColour (pal.textSecondary);
            g.setFont (labelFont);
            g.drawText (name, labelArea, juce::Justification::centredRight, true);
        }
    }

    // 3. Silences over the first lane; the hatch is one tile repeated over every box.
    if (! firstLane.isEmpty())
    {
        // Silences span just the first lane, down to 2 px above its bottom edge, while the later
        // full-height marks use bottom.
        const float sBottom = (float) firstLane.getBottom() - 2.0f;
        std::vector<juce::Rectangle<float>> boxes;
        for (const auto& s : e.silences)
        {
            if (! visible (s.start, s.end))
                continue;
            // A silence that starts off screen is cut 2 px outside the view rather than at its
            // edge. Its 1 px border line then falls in the clipped strip, so no false start shows
            // at the edge, and the label is centred on the visible part.
            const float a = juce::jmax (left - 2.0f, timeToX (s.start));
            // The 1.5 px minimum is measured from the true start and keeps tiny silences visible:
            // a start at x 100 and an end at 100.2 give a box up to 101.5.
            const float b = juce::jmin (right + 2.0f, juce::jmax (timeToX (s.start) + 1.5f, timeToX (s.end)));
            if (b > a)
                boxes.push_back ({ a, top, b - a, sBottom - top });
        }
        // Lines rising at 45 degrees, one every 7 px: the pixels with x + y = 6 (mod 7).
        juce::Image tile (juce::Image::ARGB, 7, 7, true, juce::SoftwareImageType());
        const auto hatchColour = pal.accentRed.withMultipliedAlpha (0.45f);
        // Sets (6, 0), (5, 1) and so on to (0, 6); y grows downwards, so the line rises to the
        // right and continues across neighbouring tiles.
        for (int y = 0; y < 7; ++y)
            tile.setPixelAt (6 - y, y, hatchColour);
        // Anchored to the wave area and not to a box, so the stripes run on from one silence to
        // the next and stay put while the view scrolls.
        const juce::FillType hatch (tile, juce::AffineTransform::translation (left, sBottom));
        for (const auto& box : boxes)
        {
            // Three passes over the boxes: darken, hatch, then borders and text. The hatch needs
            // setFillType, which any setColour replaces, so merging the loops would mean setting
            // it again for each box.
            g.setColour (pal.windowBgBottom.withMultipliedAlpha (0.7f));
            g.fillRect (box);
        }
        g.setFillType (hatch);
        for (const auto& box : boxes)
            g.fillRect (box);
        for (const auto& box : boxes)
        {
            g.setColour (pal.accentRed.withMultipliedAlpha (0.8f));
            g.fillRect (box.withWidth (1.0f));
            g.fillRect (box.withX (box.getRight() - 1.0f).withWidth (1.0f));
            if (box.getWidth() > 70.0f)
            {
                g.setColour (pal.textPrimary.withMultipliedAlpha (0.85f));
                g.setFont (paintFont (10.5f));
                g.drawText (TRANS ("silence"), box.reduced (4.0f, 0.0f).removeFromBottom (18.0f), juce::Justification::centred, true);
            }
        }
    }

    // 4. Region markings.
    paintRegions (g, top, bottom);

    // 5. Trimmed away.
    g.setColour (pal.windowBgBottom.withMultipliedAlpha (0.55f));
    // A start left of the view would give a negative width, hence the jmax; the same holds for an
    // end beyond the right edge.
    g.fillRect (juce::Rectangle<float> (left, top, juce::jmax (0.0f, startX - left), bottom - top));
    g.fillRect (juce::Rectangle<float> (endX, top, juce::jmax (0.0f, right - endX), bottom - top));

    // 6. Selection.
    if (timeView.hasSelection())
    {
        // The width is taken as b - a without a check, so the selection's start must not lie after
        // its end.
        const float a = timeToX (timeView.selectionStart), b = timeToX (timeView.selectionEnd);
        g.setColour (pal.accentBlue.withMultipliedAlpha (0.16f));
        g.fillRect (juce::Rectangle<float> (a, top, b - a, bottom - top));
        for (const auto& [x, zone] : { std::pair { a, (int) Z::selectionStartEdge }, std::pair { b, (int) Z::selectionEndEdge } })
        {
            // dragZone keeps the edge thick while it is being dragged, even when the pointer has
            // run ahead of it and no longer hovers over it. The fade handles and the in and out
            // lines do the same.
            const bool hot = hoverZone == zone || dragZone == zone;
            const float w = hot ? 3.0f : 1.5f;
            g.setColour (pal.accentBlue.withMultipliedAlpha (hot ? 1.0f : 0.8f));
            g.fillRect (juce::Rectangle<float> (x - w / 2.0f, top, w, bottom - top));
        }
    }

    // 7. Playhead.
    if (processor.takePlayer.hasTake())
    {
        g.setColour (pal.textPrimary);
        g.fillRect (juce::Rectangle<float> (timeToX (processor.takePlayer.getPosition()) - 1.0f, top, 2.0f, bottom - top));
    }

    // 8 to 10 only on a take that has a length; on an empty one the hit test leaves these marks out too.
    if (L > 0.0)
    {
        // 8, 9. Fades and their handles.
        if (e.fadeIn > 0.0)
            drawFadeCurve (g, startX, timeToX (start + e.fadeIn), true);
        if (e.fadeOut > 0.0)
            drawFadeCurve (g, timeToX (end - e.fadeOut), endX, false);
        // Both handles are drawn even for a fade of zero; they then sit exactly on the in and out
        // positions. With a kept start at 2 s and a fade-in of 1.5 s, the dot stands at 3.5 s.
        for (const auto& [x, zone] : { std::pair { timeToX (start + e.fadeIn), (int) Z::fadeInHandle },
                                       std::pair { timeToX (end - e.fadeOut), (int) Z::fadeOutHandle } })
        {
            const float radius = hoverZone == zone || dragZone == zone ? 6.5f : 5.0f;
            const juce::Rectangle<float> dot (x - radius, (float) area.getY() + 10.0f - radius, radius * 2.0f, radius * 2.0f);
            g.setColour (pal.accentAmber);
            g.fillEllipse (dot);
            g.setColour (pal.onAccent.withMultipliedAlpha (0.9f));
            g.drawEllipse (dot, 1.2f);
        }

        // 10. In and out lines with their tags.
        for (const auto& [x, zone, tag] : { std::tuple { startX, (int) Z::inLine, "IN" }, std::tuple { endX, (int) Z::outLine, "OUT" } })
        {
            const float w = hoverZone == zone || dragZone == zone ? 3.0f : 2.0f;
            g.setColour (pal.accentBlue);
            g.fillRoundedRectangle (juce::Rectangle<float> (x - w / 2.0f, top, w, bottom - top), w / 2.0f);
            // The tag stays inside the wave area where the line lies on its edge (an untrimmed take).
            const float boxX = juce::jlimit ((float) area.getX(), juce::jmax ((float) area.getX(), (float) area.getRight() - 30.0f), x - 15.0f);
            const juce::Rectangle<float> box (boxX, bottom - 18.0f, 30.0f, 16.0f);
            g.fillRoundedRectangle (box, 4.0f);
            g.setColour (pal.onAccent);
            g.setFont (paintFont (9.5f));
            g.drawText (tag, box, juce::Justification::centred, false);
        }
    }

    // 11. Hover time.
    if (hovering)
    {
        g.setColour (pal.textSecondary.withMultipliedAlpha (0.5f));
        g.fillRect (juce::Rectangle<float> ((float) hoverX, top + 1.0f, 1.0f, bottom - top - 2.0f));
        // The same box that was tested against the lane names above; a second calculation here
        // could drift from it and let text overlap.
        const auto& box = hoverBox;
        g.setColour (pal.popupBg.withMultipliedAlpha (0.92f));
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (pal.textPrimary);
        g.setFont (paintFont (11.0f));
        g.drawText (takegestures::formatTakeTime (xToTime (hoverX), true), box, juce::Justification::centred, false);
    }

    // 12. Silence chip.
    if (! chip.isEmpty())
    {
        // The chip works as a toggle display: when the selection is already silenced it turns
        // green and changes its icon.
        const bool silenced = e.isSilenced (timeView.selectionStart, timeView.selectionEnd);
        g.setColour ((silenced ? pal.accentGreen : pal.accentRed).withMultipliedAlpha (hoverZone == Z::silenceChip ? 1.0f : 0.9f));
        g.fillRoundedRectangle (chip.toFloat(), 7.0f);
        auto inner = chip.withTrimmedLeft (12);
        StudioIcons::drawIcon (g, silenced ? 17 : 106, inner.removeFromLeft (14).withSizeKeepingCentre (14, 14).toFloat(),
                               pal.onAccent, 1.9f);
        inner.removeFromLeft (7);
        // The badge shows the M key that the transport hint names for silencing. It takes 18 px, 6
        // px in from the right, and the label below has to end 4 px before it.
        const auto badge = juce::Rectangle<int> (chip.getRight() - 18 - 6, chip.getCentreY() - 8, 18, 16);
        g.setColour (pal.onAccent.withMultipliedAlpha (0.22f));
        g.fillRoundedRectangle (badge.toFloat(), 3.0f);
        g.setColour (pal.onAccent);
        g.setFont (paintFont (10.0f));
        g.drawText ("M", badge, juce::Justification::centred, false);
        g.setFont (paintFont (12.5f));
        g.drawText (silenceChipLabel(), inner.withRight (badge.getX() - 4), juce::Justification::centredLeft, true);
    }

    // 13. Adjust region chip.
    paintRegionChip (g);

    // 14. Other takes chip.
    const auto other = otherTakesChipBounds();
    if (! other.isEmpty())
    {
        const bool hot = hoverZone == Z::otherTakesChip;
        g.setColour (pal.popupBg.withMultipliedAlpha (hot ? 1.0f : 0.94f));
        g.fillRoundedRectangle (other.toFloat(), 7.0f);
        g.setColour (hot ? pal.accentCyan : pal.comboBorder);
        g.drawRoundedRectangle (other.toFloat().reduced (0.5f), 7.0f, 1.0f);
        // The 12 px trim is the left padding, since drawChipLabel starts its icon right at the
        // area's edge.
        drawChipLabel (g, other.withTrimmedLeft (12), 16, pal.accentCyan, TRANS ("Other takes"), pal.textPrimary);
    }

    // 15. Reading box.
    if (takeAudio == nullptr)
    {
        const auto font = paintFont (12.5f, false);
        auto box = area.withSizeKeepingCentre (320, 30).toFloat();
        // An error naming a long path widens the box, up to the wave area, and takes a second line.
        const float textWidth = statusText.isNotEmpty() ? (float) textmeasure::width (statusText, font) + 24.0f : 0.0f;
        if (textWidth > box.getWidth())
        {
            // In an area 600 px wide, a 700 px message wants 724 and gets 576, so the box grows to
            // 46 px for a second line. A 400 px message fits at 424 and stays 30 px high. In an
            // area too narrow for 320 px the clip cuts the box.
            const float w = juce::jmin (textWidth, (float) area.getWidth() - 24.0f);
            box = area.toFloat().withSizeKeepingCentre (juce::jmax (320.0f, w), textWidth > w ? 46.0f : 30.0f);
        }
        g.setColour (pal.popupBg.withMultipliedAlpha (0.85f));
        g.fillRoundedRectangle (box, 6.0f);
        g.setFont (font);
        if (statusText.isNotEmpty())
        {
            g.setColour (pal.accentRed);
            // Two lines at most, and the scale of 1.0 forbids squeezing the letters, so a longer
            // message is cut short.
            g.drawFittedText (statusText, box.reduced (12.0f, 4.0f).toNearestInt(), juce::Justification::centred, 2, 1.0f);
        }
        else
        {
            g.setColour (pal.textSecondary);
            // The cast truncates, so 0.999 reads 99 and 100 waits for the full value. Replacing
            // the placeholder leaves the last percent sign as the one shown.
            g.drawText (TRANS ("Reading the take... %pct%%").replace ("%pct%", juce::String ((int) (progress->load() * 100.0f))),
                        box, juce::Justification::centred, true);
        }
    }
}

// The bar shows the take from 0 to its full length at any zoom, with the visible part as a window
// on it. The three zoom buttons are drawn outside the length check, so they appear even when there
// is no take to map.
void TakeEditor::paintOverview (juce::Graphics& g, const ThemePalette& pal)
{
    using Z = TakeEditorLayout;
    const double L = takeLength();
    const auto bar = layout.overview;
    if (! bar.isEmpty() && L > 0.0)
    {
        const auto& e = currentEdit();
        // Dividing by L is why an empty take is turned away above. For a bar at x 10, 500 px wide,
        // 50 s of a 200 s take lands at 135. Don't swap this for timeToX, which follows the zoomed
        // view.
        const auto toX = [&] (double t) { return (float) bar.getX() + (float) (t / L) * (float) bar.getWidth(); };
        const float y = (float) bar.getY(), h = (float) bar.getHeight();
        g.setColour (pal.comboBg);
        g.fillRoundedRectangle (bar.toFloat(), 5.0f);
        if (! thumbnails.empty() && thumbnails.front()->getNumChannels() > 0)
        {
            g.setColour (pal.textMuted.withMultipliedAlpha (0.55f));
            // Only the first line is drawn, at a fixed zoom of 1, so gain and mute changes don't
            // alter this wave. It has its own layer because its time span differs from that of the
            // lanes.
            waveLayers[2].draw (g, *thumbnails.front(), bar.reduced (2), 0.0, L, 1.0f, thumbnailRates.front(),
                               samplesPerThumbnailLevel);
        }
        g.setColour (pal.accentRed.withMultipliedAlpha (0.6f));
        // On this scale even a long view's silence can shrink below a pixel, so each gets at least
        // 1.5 px.
        for (const auto& s : e.silences)
            g.fillRect (juce::Rectangle<float> (toX (s.start), y, juce::jmax (1.5f, toX (s.end) - toX (s.start)), h));
        const auto [start, end] = takegestures::keptRange (e, L);
        g.setColour (pal.windowBgBottom.withMultipliedAlpha (0.55f));
        g.fillRect (juce::Rectangle<float> ((float) bar.getX(), y, toX (start) - (float) bar.getX(), h));
        g.fillRect (juce::Rectangle<float> (toX (end), y, (float) bar.getRight() - toX (end), h));
        if (timeView.hasSelection())
        {
            g.setColour (pal.accentBlue.withMultipliedAlpha (0.35f));
            const float a = toX (timeView.selectionStart);
            g.fillRect (juce::Rectangle<float> (a, y, juce::jmax (1.5f, toX (timeView.selectionEnd) - a), h));
        }
        if (processor.takePlayer.hasTake())
        {
            g.setColour (pal.textPrimary);
            g.fillRect (juce::Rectangle<float> (toX (processor.takePlayer.getPosition()) - 0.75f, y, 1.5f, h));
        }
        // A view length of 0 stands for the whole take. A window over the entire bar would tell
        // nothing, so the zoom hint takes its place.
        if (timeView.viewLength() > 0.0)
        {
            const bool hot = hoverZone == Z::overviewBar || dragZone == Z::overviewBar;
            const float a = toX (timeView.viewStart());
            // Never narrower than 6 px, so a deep zoom into a long take still leaves a window that
            // can be seen.
            const juce::Rectangle<float> win (a, y, juce::jmax (6.0f, toX (timeView.viewStart() + visibleSeconds()) - a), h);
            g.setColour (pal.accentBlue.withMultipliedAlpha (hot ? 0.22f : 0.12f));
            g.fillRoundedRectangle (win, 4.0f);
            g.setColour (pal.accentBlue.withMultipliedAlpha (hot ? 1.0f : 0.8f));
            g.drawRoundedRectangle (win.reduced (0.75f), 4.0f, 1.5f);
        }
        else
        {
            const auto ctrl = modifierNames (juce::ModifierKeys::ctrlModifier).joinIntoString ("+");
            const auto hint = TRANS ("%key% + scroll or pinch to zoom").replace ("%key%", ctrl);
            const auto font = paintFont (10.5f, false);
            const int w = textmeasure::width (hint, font) + 18;
            // The 18 px added to the text split into 14 px of room inside the box and 4 px between
            // it and the bar's right end. A 200 px hint gives a box 214 px wide.
            const juce::Rectangle<int> box (bar.getRight() - w, bar.getY() + 2, w - 4, bar.getHeight() - 4);
            g.setColour (pal.comboBg.withMultipliedAlpha (0.92f));
            g.fillRoundedRectangle (box.toFloat(), 4.0f);
            g.setColour (pal.textMuted);
            g.setFont (font);
            g.drawText (hint, box, juce::Justification::centred, false);
        }
    }
    const bool zoomed = timeView.viewLength() > 0.0;
    drawIconButton (g, layout.zoomOut, 110, hoverZone == Z::zoomOutButton, zoomed);
    // Zooming in counts as exhausted at a view of 0.25 s; the tiny margin absorbs rounding, so a
    // view that lands a hair above it doesn't leave the button lit.
    drawIconButton (g, layout.zoomIn, 109, hoverZone == Z::zoomInButton, visibleSeconds() > 0.250001);
    drawIconButton (g, layout.fit, 132, hoverZone == Z::fitButton, zoomed);
}

// Draws the play button, the position, the strip that describes the edit, and the volume. The
// strip text is left out while the preview plays.
void TakeEditor::paintTransport (juce::Graphics& g, const ThemePalette& pal)
{
    using Z = TakeEditorLayout;
    using takegestures::formatTakeTime;
    const bool playing = isPreviewPlaying();
    if (! layout.play.isEmpty())
    {
        const auto circle = layout.play.toFloat().withSizeKeepingCentre (36.0f, 36.0f);
        auto fill = hoverZone == Z::playButton ? pal.accentRed.brighter (0.15f) : pal.accentRed;
        if (takeAudio == nullptr)
            fill = fill.withMultipliedAlpha (0.4f);
        g.setColour (fill);
        g.fillEllipse (circle);
        // Pause also shows while playback is queued behind a render, so the button reflects the
        // press before any sound starts.
        const bool pause = playing || playWhenRendered;
        // The play triangle is moved 1 px to the right because its weight lies on the left and it
        // would look off centre in the circle.
        StudioIcons::drawIcon (g, pause ? 65 : 64, circle.withSizeKeepingCentre (16.0f, 16.0f).translated (pause ? 0.0f : 1.0f, 0.0f),
                               pal.onAccent, 2.0f);
    }
    const double L = takeLength();
    const auto& e = currentEdit();
    const auto [start, end] = takegestures::keptRange (e, L);
    // Before the player holds a take, the kept start stands in for the position, so a take trimmed
    // to begin at 5 s reads 5 s and not 0.
    const double at = processor.takePlayer.hasTake() ? processor.takePlayer.getPosition() : start;
    g.setColour (pal.textPrimary);
    g.setFont (paintFont (13.0f));
    g.drawText (formatTakeTime (at, false) + " / " + formatTakeTime (L, false), layout.timeText, juce::Justification::centredLeft, true);

    if (! playing && ! layout.strip.isEmpty())
    {
        using takegestures::keepValuesTogether;
        // keepValuesTogether works on the translated template while the placeholders are still in
        // it, and the values go in afterwards. Keep that order, as breakLine below depends on the
        // result to find its break.
        auto line = keepValuesTogether (TRANS ("Keeps %from% - %to% (%length%)"))
                        .replace ("%from%", formatTakeTime (start, true))
                        .replace ("%to%", formatTakeTime (end, true))
                        .replace ("%length%", formatTakeTime (end - start, false));
        if (e.fadeIn > 0.0 || e.fadeOut > 0.0)
            line << "   " << keepValuesTogether (TRANS ("fade %in% s / %out% s")).replace ("%in%", takegestures::formatSeconds (e.fadeIn)).replace ("%out%", takegestures::formatSeconds (e.fadeOut));
        juce::String second;
        const bool selected = timeView.hasSelection();
        // A selection takes priority over the drag hint, and the hint is shown in waveform mode
        // alone, where there is a wave to drag on. On the other tabs without a selection, the line
        // ends after the kept range and fades.
        if (selected)
            second = keepValuesTogether (TRANS ("Selected %from% - %to% (%length% s)   Space: play it, M: silence, Esc: clear"))
                         .replace ("%from%", formatTakeTime (timeView.selectionStart, true))
                         .replace ("%to%", formatTakeTime (timeView.selectionEnd, true))
                         .replace ("%length%", takegestures::formatSeconds (timeView.selectionEnd - timeView.selectionStart));
        else if (mode == waveformMode)
            second = TRANS ("Drag on the waveform to select. I / O: start / end at the playhead");
        if (second.isNotEmpty())
            line << "   " << second;
        g.setColour (selected ? pal.accentBlue : pal.textSecondary);
        const auto font = paintFont (12.5f, false);
        g.setFont (font);
        // At most two lines, broken between values only.
        const auto [first, rest] = textmeasure::breakLine (line, font, (float) layout.strip.getWidth());
        if (rest.isEmpty())
        {
            g.drawText (first, layout.strip, juce::Justification::centredLeft, true);
        }
        else
        {
            // Rounded up so that neither line is cut. A font height of 14.2 gives 15 px lines, and
            // the 30 px pair is centred on the strip's middle.
            const int lineHeight = (int) std::ceil (font.getHeight());
            auto lines = layout.strip.withSizeKeepingCentre (layout.strip.getWidth(), 2 * lineHeight);
            g.drawText (first, lines.removeFromTop (lineHeight), juce::Justification::centredLeft, true);
            g.drawText (rest, lines, juce::Justification::centredLeft, true);
        }
    }

    if (! layout.volume.isEmpty())
    {
        auto v = layout.volume;
        StudioIcons::drawIcon (g, 38, juce::Rectangle<int> (v.getX() + 1, v.getCentreY() - 8, 16, 16).toFloat(), pal.accentBlue, 1.9f);
        const float db = processor.takePlayer.gainDb.load();
        g.setColour (pal.textPrimary);
        g.setFont (paintFont (12.5f));
        // Kept off the area's right edge, the window's: a bold glyph reaches past its advance.
        g.drawText (db <= -39.99f ? TRANS ("off") : takegestures::formatGainDb (db), v.removeFromRight (58).withTrimmedRight (4),
                    juce::Justification::centredRight, false);
    }
}

// Draws a row for each line, two at most, since the layout and the mute zones are used for a first
// and a second row. Gain and mute come from the same edit as the lanes above, so both places show
// one state.
void TakeEditor::paintLineRows (juce::Graphics& g, const ThemePalette& pal)
{
    using Z = TakeEditorLayout;
    const auto& e = currentEdit();
    const int lines = lineCount();
    for (int i = 0; i < juce::jmin (2, lines); ++i)
    {
        const auto row = layout.lineRows[i];
        if (row.isEmpty())
            continue;
        g.setColour (pal.sectionBg);
        g.fillRoundedRectangle (row.toFloat().reduced (0.0f, 3.0f), 8.0f);
        // A single line has its own icon and colour; with two, the first row is cyan and the
        // second amber, as in the lanes.
        const int icon = lines == 1 ? 59 : i == 0 ? 12 : 11;
        const auto colour = lines == 1 ? pal.accentRed : i == 0 ? pal.accentCyan : pal.accentAmber;
        const juce::Rectangle<int> iconSpace (row.getX() + 12, row.getY(), 18, row.getHeight());
        StudioIcons::drawIcon (g, icon, iconSpace.withSizeKeepingCentre (16, 16).toFloat(), colour, 1.9f);
        const auto names = layout.lineNames[i];
        g.setColour (pal.textPrimary);
        g.setFont (paintFont (13.0f));
        // Starts the name 8 px after the icon even where the layout's name area begins further
        // left, so the two can't overlap.
        g.drawText (lineName (i), names.withLeft (juce::jmax (names.getX(), iconSpace.getRight() + 8)),
                    juce::Justification::centredLeft, true);
        const bool muted = e.lineMuted[(size_t) i];
        g.setColour (muted ? pal.textMuted : pal.textPrimary);
        g.setFont (paintFont (12.5f));
        // Muting greys the gain but keeps its number, because the two are stored separately and
        // the gain still applies once the line is unmuted.
        g.drawText (takegestures::formatGainDb (e.lineGainDb[(size_t) i]), layout.lineGainTexts[i], juce::Justification::centredRight,
                    false);
        // Muted is drawn as a filled red chip and unmuted as an outlined one, so the state shows
        // without hovering; both are enabled, as either can be toggled.
        const bool hot = hoverZone == (i == 0 ? Z::firstMute : Z::secondMute);
        if (muted)
            drawChipButton (g, layout.mutes[i], 13, TRANS ("Muted"), pal.accentRed, true, true, hot);
        else
            drawChipButton (g, layout.mutes[i], 17, TRANS ("Mute"), pal.accentBlue, false, true, hot);
    }
}
