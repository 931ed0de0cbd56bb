/*
 * Draws a pitch editor's toolbar, piano roll and bottom panel. The roll's background, rows,
 * backing strip, beat lines, notes and pitch curves go into a cached picture, which is redrawn
 * when its area, pixel scale or a fingerprint of what those drawings read has changed. The drag
 * band or status text and the play line are painted over that picture on each paint, so moving
 * them leaves the cache alone. Two helpers cut the cost of a redraw: one gathers notes that do not
 * touch and fills them by colour, the other turns a curve into one rectangle per pixel column.
 */
#include "takes/editor/ui/PitchEditorView.h"

#include "I18n.h"
#include "takes/ui/RecordingsBrowser.h"
#include "ui/Icons.h"

#include <cmath>
#include <vector>

namespace
{
juce::Font viewFont (float size, bool bold = false) { return juce::Font (size, bold ? juce::Font::bold : juce::Font::plain); }

// What drawRoundedRectangle strokes, as the outer and inner edges of the outline, for an
// even-odd fill.
void addOutline (juce::Path& ring, juce::Rectangle<float> r, float corner, float thickness)
{
    const float half = thickness / 2.0f;
    // The corner is capped at half the shorter side, then widened for the outer edge and narrowed
    // for the inner one so that both stay concentric: corner 4 and thickness 1 give radii 4.5 and
    // 3.5.
    const float radius = juce::jmin (corner, r.getWidth() / 2.0f, r.getHeight() / 2.0f);
    ring.addRoundedRectangle (r.expanded (half), radius + half);
    const auto inner = r.reduced (half);
    // When the stroke is as wide as the shape there is no hole left, and the outer edge alone
    // makes a solid block.
    if (! inner.isEmpty())
        ring.addRoundedRectangle (inner, juce::jmax (0.0f, radius - half));
}

// A note box and its outline as plain rectangles, for a box too narrow for its corners to show:
// the outline is the ring addOutline gives, without the rounding.
void fillSquareNote (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour fill, juce::Colour outline, float thickness)
{
    g.setColour (fill);
    g.fillRect (box);
    // The same half pixel inset that NoteBatch::add uses, so both ways of drawing put the outline
    // in the same place. At thickness 1 its outer edge is the box itself; at 2 it reaches half a
    // pixel beyond.
    const auto middle = box.reduced (0.5f);
    const auto outer = middle.expanded (thickness / 2.0f), inner = middle.reduced (thickness / 2.0f);
    g.setColour (outline);
    // A box 3 px wide has a middle 2 px wide. Thickness 1 leaves an inner width of 1, while
    // thickness 2 leaves 0 and the outline covers the whole box.
    if (inner.isEmpty())
    {
        g.fillRect (outer);
        return;
    }
    using R = juce::Rectangle<float>;
    // The top and bottom strips take the corners and the side strips fit between them. With no
    // overlap, a translucent outline colour is not blended twice.
    g.fillRect (outer.withBottom (inner.getY()));
    g.fillRect (outer.withTop (inner.getBottom()));
    g.fillRect (R::leftTopRightBottom (outer.getX(), inner.getY(), inner.getX(), inner.getBottom()));
    g.fillRect (R::leftTopRightBottom (inner.getRight(), inner.getY(), outer.getRight(), inner.getBottom()));
}

// A curve sampled once per pixel column, filled column by column: the segment between the points
// of two neighbouring columns as a run of rows over the column between them, centred on it, as
// tall as a stroke of it covers in area (its rows widened by the thickness at most).
class ColumnCurve
{
public:
    explicit ColumnCurve (float curveThickness) : thickness (curveThickness) {}
    // Each x must be greater than the one before it unless gap() came between, since the step is
    // divided by below. The first point after a gap only sets the start, so a lone point between
    // two gaps draws nothing.
    void point (float x, float y)
    {
        if (open)
        {
            const float rise = std::abs (y - lastY), width = x - lastX;
            // With thickness 1.8 and a step of 1 px, a flat segment gets height 1.8. A rise of 3
            // would need 1.8 * sqrt(10), about 5.7, by area, but is held to 4.8.
            const float height = juce::jmin (rise + thickness, thickness * std::sqrt (width * width + rise * rise) / width);
            const float middle = (y + lastY) / 2.0f;
            runs.push_back ({ lastX, middle - height / 2.0f, width, height });
        }
        open = true;
        lastX = x;
        lastY = y;
    }
    // Drops the link to the last point, so that the next one is not joined to it across the break.
    // Runs already gathered stay.
    void gap() { open = false; }
    // The runs sit side by side in x, so a translucent colour does not build up where segments
    // meet.
    void fill (juce::Graphics& g, juce::Colour colour) const
    {
        g.setColour (colour);
        for (const auto& r : runs)
            g.fillRect (r);
    }

private:
    float thickness;
    bool open = false;
    float lastX = 0.0f, lastY = 0.0f;
    std::vector<juce::Rectangle<float>> runs;
};

// Note boxes and outlines gathered by colour and filled once per colour. Only shapes that touch
// no pixel of another gathered note join, so the picture is the one drawn note by note.
class NoteBatch
{
public:
    // False when the note's pixels meet a gathered note's: flush first.
    bool fits (juce::Rectangle<int> pixels) const
    {
        // Each new note is compared with every gathered one, so the cap bounds that scan. A full
        // batch answers as an overlap does, and the caller flushes in both cases.
        if (taken.size() >= 256)
            return false;
        for (const auto& r : taken)
            if (r.intersects (pixels))
                return false;
        return true;
    }
    void add (juce::Rectangle<int> pixels, juce::Rectangle<float> box, float corner, juce::Colour fill,
              juce::Colour outline, float thickness)
    {
        // Callers must have had true from fits() for these pixels, or flushed first; add() itself
        // checks nothing.
        taken.push_back (pixels);
        pathFor (fills, fill, 0.0f).addRoundedRectangle (box, corner);
        addOutline (pathFor (outlines, outline, thickness), box.reduced (0.5f), corner, thickness);
    }
    void flush (juce::Graphics& g)
    {
        if (taken.empty())
            return;
        // Clipped to the notes, so that each fill works on their rows only.
        auto reach = taken.front();
        // The union can also span empty space between notes. It bounds the work and does not shape
        // the picture.
        for (const auto& r : taken)
            reach = reach.getUnion (r);
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (reach);
        // All fills go before all outlines. Since gathered notes share no pixels, the one order
        // that matters is each note's own outline over its own fill.
        for (auto* list : { &fills, &outlines })
            for (auto& shape : *list)
                if (! shape.path.isEmpty())
                {
                    g.setColour (shape.colour);
                    g.fillPath (shape.path);
                    // The emptied path keeps its place in the list, so later notes of the same
                    // colour and thickness reuse the entry. The isEmpty test above skips entries
                    // that no note has used since.
                    shape.path.clear();
                }
        taken.clear();
    }

private:
    struct Shape
    {
        juce::Colour colour;
        // Part of the lookup key and the choice of winding rule; the stroke width itself is
        // already in the path's geometry. Fills are stored with 0.
        float thickness;
        juce::Path path;
    };
    // The reference points into the vector and a later call on the same list may move it, so use
    // it at once and do not keep it.
    juce::Path& pathFor (std::vector<Shape>& list, juce::Colour colour, float thickness)
    {
        for (auto& shape : list)
            if (shape.colour == colour && shape.thickness == thickness)
                return shape.path;
        list.push_back ({ colour, thickness, {} });
        // Outlines need the even-odd rule: each is an outer and an inner shape, and with non-zero
        // winding the inner one would be filled too.
        list.back().path.setUsingNonZeroWinding (thickness <= 0.0f);
        return list.back().path;
    }
    std::vector<Shape> fills, outlines;
    std::vector<juce::Rectangle<int>> taken;
};

// Joins the parts of the status line.
void joinStatus (juce::String& line, const juce::String& part)
{
    // The separator goes in only after earlier text, so a line that starts empty has none in
    // front. Callers test that a part exists before adding it.
    if (line.isNotEmpty())
        line << "  \xc2\xb7  ";
    line << part;
}
} // namespace

//==============================================================================
void PitchEditorView::drawToolButton (juce::Graphics& g, juce::Rectangle<int> rect, int icon, const juce::String& text,
                                      bool hovered, juce::Colour colour, bool filled, bool enabled) const
{
    // An empty rectangle means the button has no room in the layout, and nothing of it is drawn.
    if (rect.isEmpty())
        return;
    const auto& pal = lookAndFeel.palette;
    const auto r = rect.toFloat();
    const bool hot = hovered && enabled;
    // A filled button tests enabled before hover, so pointing at a disabled one does not brighten
    // it.
    if (filled)
        g.setColour (colour.withAlpha (! enabled ? 0.35f : hovered ? 0.95f : 0.85f));
    else
        g.setColour (hot ? pal.controlHover : pal.comboBg);
    g.fillRoundedRectangle (r, 7.0f);
    if (filled)
        g.setColour (enabled ? colour.withAlpha (1.0f) : colour.withAlpha (0.4f));
    else
        g.setColour (hot ? colour.withAlpha (0.7f) : pal.comboBorder);
    g.drawRoundedRectangle (r.reduced (0.5f), 7.0f, 1.0f);

    auto content = filled ? pal.onAccent : (hovered ? colour : pal.textPrimary);
    if (! enabled)
        content = content.withAlpha (0.45f);
    // Icon, gap and text are centred as one group, at least 8 px from each side. In a button 100
    // px wide the group gets at most 84: 14 for the icon, 7 for the gap and 63 for the text. The
    // outer jmax keeps a very narrow button from giving a negative width.
    const int width = juce::jmax (0, juce::jmin (RecordingsBrowser::chipWidthFor (text) - 28, rect.getWidth() - 16));
    auto group = rect.withSizeKeepingCentre (width, rect.getHeight());
    StudioIcons::drawIcon (g, icon, group.removeFromLeft (14).withSizeKeepingCentre (14, 14).toFloat(), content, 1.9f);
    group.removeFromLeft (juce::jmin (7, group.getWidth()));
    g.setColour (content);
    g.setFont (viewFont (12.5f, true));
    g.drawText (text, group, juce::Justification::centredLeft, true);
}

//==============================================================================
void PitchEditorView::paint (juce::Graphics& g)
{
    const auto& pal = lookAndFeel.palette;
    paintToolbar (g, pal);

    // Drawn before the clip to the roll, because the layer also holds the pitch labels in the
    // column beside it.
    paintRollLayer (g, pal);
    {
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (roll);
        if (hasUsableAnalysis())
        {
            if (bandActive)
            {
                // The band may have been dragged either way, so its ends are ordered here to keep
                // the width from going negative.
                const float a = timeToX (juce::jmin (bandStart, bandEnd)), b = timeToX (juce::jmax (bandStart, bandEnd));
                g.setColour (pal.accentBlue.withAlpha (38.0f / 255.0f));
                g.fillRect (juce::Rectangle<float> (a, (float) roll.getY(), b - a, (float) roll.getHeight()));
            }
        }
        else
        {
            g.setColour (statusIsError ? pal.accentRed : pal.textSecondary);
            g.setFont (viewFont (13.0f));
            g.drawFittedText (status.isNotEmpty() ? status : TRANS ("Reading the pitch of the dry voice..."),
                              { roll.getX() + 40, roll.getY(), roll.getWidth() - 80, roll.getHeight() },
                              juce::Justification::centred, 3, 1.0f);
        }
        // Without a callback the line stands at time 0. It is 1.5 px wide, centred on the
        // position, and is drawn whether or not there is an analysis.
        const float play = timeToX (callbacks.playPosition ? callbacks.playPosition() : 0.0);
        g.setColour (pal.textPrimary);
        g.fillRect (juce::Rectangle<float> (play - 0.75f, (float) roll.getY(), 1.5f, (float) roll.getHeight()));
    }
    paintBottomPanel (g, pal);
}

// The raised generation changes the fingerprint even when the thumbnail keeps its address, length
// and sample count, so new audio behind the same object still brings a redraw.
void PitchEditorView::backingChanged()
{
    ++backingGeneration;
    rollLayer.clear();
    repaint();
}

// Whatever the drawing under paintRollLayer reads has to be added here; an input left out would
// leave an old picture on screen after it changes. Hover, the drag band, the play position and the
// status are absent because they are drawn outside the layer.
juce::uint64 PitchEditorView::rollFingerprint (const ThemePalette& pal) const
{
    Fingerprint f;
    for (const auto& field : themePaletteFields())
        f.add ((pal.*(field.field)).getARGB());
    for (const auto& r : { roll, labelColumn })
        for (const int v : { r.getX(), r.getY(), r.getWidth(), r.getHeight() })
            f.add (v);
    f.add (viewStart());
    f.add (visibleSeconds());
    f.add (topPitch);
    f.add (pixelsPerSemitone);
    f.add (key.mask);
    f.add (key.offset);
    // The address alone would not do: a new analysis can be allocated where a freed one was, and
    // the generation tells them apart.
    f.add (analysisGeneration);
    f.add (analysis.get());
    if (analysis != nullptr)
    {
        f.add (analysis->sampleRate);
        f.add (analysis->frames.data());
        f.add (analysis->frames.size());
    }
    // The notes of the whole take count, not just those in view, since the loudest of them sets
    // the height of every box.
    f.add (notes.size());
    for (const auto& n : notes)
    {
        f.add (n.id);
        f.add (n.start);
        f.add (n.end);
        f.add (n.centerMidi);
        f.add (n.levelDb);
    }
    f.addAll (spans);
    f.addAll (editedCurve);
    f.addAll (warp.anchors);
    f.addAll (selection);
    f.addAll (leftAsSung);
    f.addAll (edit.noteEdits);
    f.addAll (edit.noteTimes);
    const auto* beats = validBeats();
    f.add (beats);
    if (beats != nullptr)
    {
        f.add (beats->period);
        f.addAll (beats->times);
    }
    auto* thumb = callbacks.backingThumbnail ? callbacks.backingThumbnail() : nullptr;
    f.add (thumb);
    f.add (backingGeneration);
    if (thumb != nullptr)
    {
        // The finished count grows while the thumbnail loads, so the backing strip fills in as it
        // does.
        f.add (thumb->getNumSamplesFinished());
        f.add (thumb->getTotalLength());
        f.add (thumb->getNumChannels());
    }
    return f.value();
}

void PitchEditorView::paintRollLayer (juce::Graphics& g, const ThemePalette& pal)
{
    const auto area = roll.getUnion (labelColumn);
    if (area.isEmpty())
        return;
    // This local hides the member of the same name, which paintRows and paintNotes read.
    const auto key = rollFingerprint (pal);
    const float scale = PictureLayer::pixelScaleOf (g);
    if (! rollLayer.isCurrent (area, scale, key))
    {
        // The format has alpha because nothing is filled behind the labels or outside the rounded
        // corners, where what lies below must show through.
        auto lg = rollLayer.redraw (area, scale, key, juce::Image::ARGB);
        lg->setColour (pal.comboBg);
        lg->fillRoundedRectangle (roll.toFloat(), 8.0f);
        // Rows come first: they write into the label column, and the clip below can only shrink.
        // The later steps then stack upwards, from backing and beat lines to notes and curves.
        paintRows (*lg, pal);
        lg->reduceClipRegion (roll);
        paintBacking (*lg, pal);
        paintBeatGrid (*lg, pal);
        // paintCurves dereferences the analysis without a test of its own, so this condition must
        // stay in front of it.
        if (hasUsableAnalysis())
        {
            paintNotes (*lg, pal);
            paintCurves (*lg, pal);
        }
    }
    rollLayer.draw (g);
}

void PitchEditorView::paintToolbar (juce::Graphics& g, const ThemePalette& pal)
{
    const bool usable = hasUsableAnalysis();
    drawToolButton (g, fixArea, 14, TRANS ("Fix off-pitch notes"), hoverPart == fixButton, pal.accentGreen, true,
                    usable && ! notes.empty());
    drawToolButton (g, levelArea, 8, TRANS ("Level: %level%").replace ("%level%", levelName()), hoverPart == levelButton,
                    pal.accentBlue, false, true);
    // Aligning needs picked notes and a beat to align them to, so the button is dimmed when either
    // is missing.
    drawToolButton (g, alignArea, 11, TRANS ("Align to the beat"), hoverPart == alignButton, pal.accentBlue, false,
                    usable && ! selection.empty() && validBeats() != nullptr);

    const struct
    {
        juce::Rectangle<int> area;
        const char* text;
        bool selected;
        // The texts are only marked for translation in this table and are translated when drawn,
        // so they follow the current language.
        int part;
    } segments[] = { { snapArea, NEEDS_TRANS ("Snap to key"), dragStep == 0, snapSegment },
                     { semitoneArea, NEEDS_TRANS ("Semitones"), dragStep == 1, semitoneSegment } };
    for (const auto& s : segments)
    {
        if (s.area.isEmpty())
            continue;
        juce::Path shape;
        // Only the outer corners are rounded, left for the first segment and right for the second,
        // so that the pair reads as one control. The shared outline and the 1 px divider are drawn
        // after both fills, which would otherwise cover them.
        const bool first = s.part == snapSegment;
        shape.addRoundedRectangle ((float) s.area.getX(), (float) s.area.getY(), (float) s.area.getWidth(),
                                   (float) s.area.getHeight(), 7.0f, 7.0f, first, ! first, first, ! first);
        g.setColour (s.selected ? pal.accentBlue.withAlpha (0.18f) : hoverPart == s.part ? pal.controlHover : pal.comboBg);
        g.fillPath (shape);
        g.setColour (s.selected ? pal.accentBlue : pal.textSecondary);
        g.setFont (viewFont (12.5f, true));
        g.drawText (TRANS (s.text), s.area.reduced (6, 0), juce::Justification::centred, true);
    }
    const auto both = snapArea.getUnion (semitoneArea);
    if (! both.isEmpty())
    {
        g.setColour (pal.comboBorder);
        g.drawRoundedRectangle (both.toFloat().reduced (0.5f), 7.0f, 1.0f);
        if (! semitoneArea.isEmpty())
            g.fillRect (semitoneArea.getX(), semitoneArea.getY(), 1, semitoneArea.getHeight());
    }

    juce::String line = status;
    // The period is in seconds per beat: 0.5 gives 120 BPM, rounded to a whole number.
    if (const auto* b = validBeats())
        joinStatus (line, juce::String ((int) std::lround (60.0 / b->period)) + " BPM");
    if (keyName.isNotEmpty())
        joinStatus (line, TRANS ("Key %key%").replace ("%key%", keyName));
    // A copy, since making room for the icon trims it and the layout must stay as it is.
    auto area = statusArea;
    // A negative progress means that nothing is running. Otherwise the icon takes 16 px plus a gap
    // of 6 from the left, or the whole area if it is narrower than that.
    if (statusProgress >= 0.0f && ! area.isEmpty())
    {
        StudioIcons::drawIcon (g, 62, area.withWidth (juce::jmin (14, area.getWidth())).withSizeKeepingCentre (14, 14).toFloat(),
                               pal.accentBlue, 1.9f);
        area.removeFromLeft (juce::jmin (area.getWidth(), juce::jmin (16, area.getWidth()) + 6));
    }
    g.setColour (statusIsError ? pal.accentRed : pal.textSecondary);
    g.setFont (viewFont (12.0f));
    g.drawFittedText (line, area, juce::Justification::centredRight, 2, 1.0f);
}

void PitchEditorView::paintRows (juce::Graphics& g, const ThemePalette& pal)
{
    // The row height is divided by below, so a zero must not get past this point.
    if (roll.isEmpty() || pixelsPerSemitone <= 0.0f)
        return;
    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (roll.getUnion (labelColumn));
    const float rowHeight = pixelsPerSemitone;
    // One row is added at each end so that partly visible rows are drawn as well. With topPitch
    // 72.4, a roll 240 px high and rows of 10 px, i runs from 73 down to 47.
    const int top = (int) std::floor (topPitch) + 1;
    const int bottom = (int) std::floor (topPitch - (float) roll.getHeight() / rowHeight) - 1;
    for (int i = top; i >= bottom; --i)
    {
        // The row sits at the pitch shifted by the key's offset, while its label and the octave
        // test use the whole number i.
        const float pitch = (float) i + key.offset;
        const float centreY = pitchToY (pitch);
        const float rowTop = centreY - rowHeight / 2.0f, rowBottom = centreY + rowHeight / 2.0f;
        const bool inKey = key.classify (pitch);
        // Multiples of 12 are the Cs of the MIDI scale; they get the stronger line and the bold
        // label.
        const bool octave = i % 12 == 0;
        if (! inKey)
        {
            g.setColour (pal.windowBgBottom.withAlpha (0.35f));
            g.fillRect (juce::Rectangle<float> ((float) roll.getX(), rowTop, (float) roll.getWidth(), rowHeight));
        }
        g.setColour (pal.comboBorder.withAlpha (octave ? 0.7f : 0.25f));
        // Rounded to a whole pixel so that the line is not smeared over two.
        g.fillRect (juce::Rectangle<float> ((float) roll.getX(), std::round (rowBottom), (float) roll.getWidth(), 1.0f));

        // Labels are drawn only for rows that lie wholly in the roll, give or take 1 px. Once rows
        // are under 10 px high, just the notes of the key and the octaves keep theirs.
        const bool inside = rowTop >= (float) roll.getY() - 1.0f && rowBottom <= (float) roll.getBottom() + 1.0f;
        if (! inside || ! (inKey || rowHeight >= 10.0f || octave))
            continue;
        g.setColour (inKey ? pal.textPrimary.withAlpha (octave ? 1.0f : 0.8f) : pal.textMuted);
        g.setFont (viewFont (juce::jmin (rowHeight, 11.0f), octave));
        g.drawText (noteLabel (i), juce::Rectangle<float> ((float) labelColumn.getX() + 4.0f, rowTop,
                                                            (float) labelColumn.getWidth() - 8.0f, std::ceil (rowHeight)),
                    juce::Justification::centredRight, false);
    }
}

void PitchEditorView::paintBacking (juce::Graphics& g, const ThemePalette& pal)
{
    auto* thumb = callbacks.backingThumbnail ? callbacks.backingThumbnail() : nullptr;
    if (thumb == nullptr || thumb->getTotalLength() <= 0.0)
        return;
    const double start = viewStart();
    g.setColour (pal.accentAmber.withAlpha (0.22f));
    // The strip is 28 px high and ends 3 px above the bottom of the roll. It is given the roll's
    // time range, so the backing lines up with the notes.
    thumb->drawChannels (g, { roll.getX(), roll.getBottom() - 31, roll.getWidth(), 28 }, start, start + visibleSeconds(), 1.0f);
}

void PitchEditorView::paintBeatGrid (juce::Graphics& g, const ThemePalette& pal)
{
    const auto* b = validBeats();
    if (b == nullptr)
        return;
    const double seconds = visibleSeconds();
    // Pixels per beat: a period of 0.5 s in a 10 s view 800 px wide gives 40. Below 6 the grid is
    // left out as too dense, and from 48 on quarter lines are added, at least 12 px apart.
    const double perBeat = b->period / juce::jmax (seconds, 1.0e-6) * roll.getWidth();
    if (perBeat < 6.0)
        return;
    const double start = viewStart(), end = start + seconds;
    const float top = (float) roll.getY(), height = (float) roll.getHeight();
    for (const double beat : b->times)
    {
        if (beat < start || beat > end)
            continue;
        const float x = timeToX (beat);
        g.setColour (pal.comboBorder.withAlpha (0.55f));
        g.fillRect (juce::Rectangle<float> (std::round (x), top, 1.0f, height));
        if (perBeat >= 48.0)
        {
            g.setColour (pal.comboBorder.withAlpha (0.2f));
            // Quarters are measured from this beat by the average step rather than to the next
            // beat time. Those that pass the right edge are cut by the layer's clip.
            for (int k = 1; k <= 3; ++k)
                g.fillRect (juce::Rectangle<float> (std::round (x + (float) (k * perBeat / 4.0)), top, 1.0f, height));
        }
    }
}

void PitchEditorView::paintNotes (juce::Graphics& g, const ThemePalette& pal)
{
    // Taken over all notes, not only the visible ones, so box heights do not change while
    // scrolling.
    float loudest = -200.0f;
    for (const auto& n : notes)
        loudest = juce::jmax (loudest, n.levelDb);
    const float rollLeft = (float) roll.getX(), rollRight = (float) roll.getRight();
    NoteBatch batch;
    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& note = notes[i];
        // spans must run parallel to notes, one entry for each index. It holds where a note now
        // lies, while note.start and note.end keep the place it was sung.
        const float x0 = timeToX (spans[i].start), x1 = timeToX (spans[i].end);
        if (x1 < rollLeft || x0 > rollRight)
            continue;
        const auto* noteEdit = edit.findNoteEdit (note.id);
        // Quieter notes get lower boxes: 10 dB under the loudest gives 0.75 of a row, and from 25
        // dB down the height stays at 0.45.
        const float h = pixelsPerSemitone * juce::jlimit (0.45f, 0.95f, 0.95f - (loudest - note.levelDb) * 0.02f);
        // The box is centred on the edited pitch and is at least 3 px wide, so a very short note
        // can still be seen.
        const juce::Rectangle<float> box (x0, pitchToY (editedCentre (note)) - h / 2.0f, juce::jmax (x1 - x0, 3.0f), h);
        const float corner = juce::jmin (0.4f * h, 4.0f);
        const float offKey = note.offKeyCents (noteEdit, key);
        // More than 25 cents off the key, with the note's edit counted in, turns the box amber.
        const auto colour = std::abs (offKey) > 25.0f ? pal.accentAmber : pal.accentCyan;
        const bool selected = isSelected (note.id);
        const bool asSung = std::find (leftAsSung.begin(), leftAsSung.end(), note.id) != leftAsSung.end();
        const bool moved = edit.findNoteTime (note.id) != nullptr;
        const float s0 = timeToX (note.start), s1 = timeToX (note.end);
        const juce::Rectangle<float> source (s0, box.getY(), juce::jmax (s1 - s0, 3.0f), h);

        const float thickness = selected || asSung ? 2.0f : 1.0f;
        // The pixels the box and its outline reach.
        const auto pixels = box.expanded (juce::jmax (0.0f, thickness / 2.0f - 0.5f)).getSmallestIntegerContainer();
        // Flushing on contact keeps later notes on top of earlier ones. The test matters for
        // narrow notes too: they are drawn at once, ahead of the waiting batch, which changes
        // nothing only because they touch none of it.
        if (! batch.fits (pixels))
            batch.flush (g);
        const auto fill = colour.withAlpha (selected ? 0.75f : noteEdit != nullptr ? 0.55f : 0.35f);
        // The as-sung mark wins over the selection in the outline; a note that is both still shows
        // its selection in the stronger fill.
        const auto outline = asSung ? pal.accentRed : selected ? pal.accentBlue : colour.withAlpha (0.9f);
        // Widened to 3 px, the corners are under a pixel and a half.
        if (x1 - x0 < 3.0f)
            fillSquareNote (g, box, fill, outline, thickness);
        else
            batch.add (pixels, box, corner, fill, outline, thickness);
        // The handle marks the right edge that is dragged to change the length, and is left out on
        // notes under 14 px, where it would crowd the box.
        const bool handle = selected && x1 - x0 >= 14.0f;
        const bool label = std::abs (offKey) > 25.0f && box.getWidth() > 46.0f && h >= 9.0f;
        // Notes without extras stay in the batch; leaving here avoids a flush for each of them.
        if (! (moved || handle || label))
            continue;
        // What is drawn over the note comes after it and before the next.
        batch.flush (g);
        // Clipped to the note: each fill then works on its rows only, not the roll's.
        juce::Graphics::ScopedSaveState noteClip (g);
        g.reduceClipRegion ((moved ? box.getUnion (source) : box).expanded (2.0f).getSmallestIntegerContainer());

        if (moved)
        {
            // The dashed shape shows where the note was sung, at the height of its present box.
            // This outline is a path and hides the colour of the same name above.
            juce::Path outline, dashed;
            outline.addRoundedRectangle (source, corner);
            const float dashes[] = { 3.0f, 3.0f };
            juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
            g.setColour (pal.textSecondary.withAlpha (0.6f));
            g.fillPath (dashed);
        }
        if (handle)
        {
            g.setColour (pal.accentBlue);
            g.fillRoundedRectangle (x1 - 3.0f, box.getY() + 2.0f, 2.5f, juce::jmax (h - 4.0f, 2.0f), 1.0f);
        }
        if (label)
        {
            g.setColour (pal.textPrimary);
            g.setFont (viewFont (juce::jmin (h, 10.5f), true));
            // Only the plus sign is added by hand, as a negative number brings its own: 40 cents
            // sharp reads "+40".
            g.drawText ((offKey > 0.0f ? "+" : "") + juce::String ((int) std::lround (offKey)),
                        box.withTrimmedLeft (4.0f).withTrimmedRight (4.0f), juce::Justification::centredLeft, false);
        }
    }
    // Draws the notes still waiting after the last one; without it they would be missing from the
    // picture.
    batch.flush (g);
}

void PitchEditorView::paintCurves (juce::Graphics& g, const ThemePalette& pal)
{
    const auto& frames = analysis->frames;
    if (frames.empty() || roll.getWidth() <= 0)
        return;
    const double start = viewStart(), seconds = visibleSeconds();
    const int last = (int) frames.size() - 1;
    ColumnCurve sung (1.0f), edited (1.8f);
    for (int column = roll.getX(); column < roll.getRight(); ++column)
    {
        // Columns run in edited time, while the analysis frames lie in source time, so each column
        // is mapped back through the warp before its frame is looked up.
        const double edited_t = start + (double) (column - roll.getX()) / roll.getWidth() * seconds;
        const double source = warp.editedToSource (edited_t);
        // Frames are 0.0025 s apart, so 1 s is frame 400. The clamp keeps times before the first
        // or past the last frame inside the array.
        const int frame = juce::jlimit (0, last, (int) std::lround (source / 0.0025));
        const auto& f = frames[(size_t) frame];
        // A frame without a pitch breaks both curves, and also keeps zero out of the logarithm
        // below.
        if (f.f0Hz <= 0.0f)
        {
            sung.gap();
            edited.gap();
            continue;
        }
        // Hertz to a MIDI pitch: 440 gives 69, and 220, one octave lower, gives 57.
        const float m = 69.0f + 12.0f * std::log2 (f.f0Hz / 440.0f);
        const float x = (float) column;
        sung.point (x, pitchToY (m));
        // The shift is in cents, and frames past the end of the curve count as unshifted. Up to
        // half a cent the edited line would lie on the sung one, so it is broken off there.
        const float shift = frame < (int) editedCurve.size() ? editedCurve[(size_t) frame] : 0.0f;
        if (std::abs (shift) > 0.5f)
            edited.point (x, pitchToY (m + shift / 100.0f));
        else
            edited.gap();
    }
    // The edited curve is filled last, so it stays visible where the two cross.
    sung.fill (g, pal.textSecondary.withAlpha (140.0f / 255.0f));
    edited.fill (g, pal.accentGreen);
}

void PitchEditorView::paintBottomPanel (juce::Graphics& g, const ThemePalette& pal)
{
    if (bottomPanel.isEmpty())
        return;
    g.setColour (pal.sectionBg);
    g.fillRoundedRectangle (bottomPanel.toFloat(), 8.0f);
    // With nothing picked the panel holds only help text and returns; the slider labels and note
    // buttons below rely on a selection that is not empty.
    if (selection.empty())
    {
        auto hint = TRANS ("Click a note to change it, drag across the roll to pick several. Drag a note up or down to move it "
                           "(Alt: free, in cents). Up / Down: one note of the key, with Shift: one semitone. Delete: back to "
                           "as sung. Fix off-pitch notes works on the picked notes, or on every note when none is picked.")
                    + " "
                    + TRANS ("Drag a note sideways to move it in time, its right edge to make it longer or shorter: it snaps "
                             "to a quarter of the beat (Alt: free); the pitch stays.");
        if (tuneActive)
            hint << " "
                 << TRANS ("This take was sung with live Tune. Once a note is edited, live Tune is replaced by these edits "
                           "for the whole take: use Fix off-pitch notes to tune it all.");
        g.setColour (pal.textSecondary);
        g.setFont (viewFont (12.0f));
        g.drawFittedText (hint, bottomPanel.reduced (14, 8), juce::Justification::centredLeft, 5, 1.0f);
        return;
    }
    g.setColour (pal.textPrimary);
    g.setFont (viewFont (11.5f, true));
    for (int i = 0; i < 6; ++i)
        g.drawText (sliderLabel (i), sliderLabelCells[(size_t) i], juce::Justification::centredLeft, true);
    // Splitting works on exactly one note, so the button dims when several are picked.
    drawToolButton (g, splitArea, 133, TRANS ("Split"), hoverPart == splitButton, pal.accentBlue, false, selection.size() == 1);
    drawToolButton (g, joinArea, 132, TRANS ("Join to the note before"), hoverPart == joinButton, pal.accentBlue, false, true);
    drawToolButton (g, asSungArea, 135, TRANS ("As sung"), hoverPart == asSungButton, pal.accentRed, false, true);
}
