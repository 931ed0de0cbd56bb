/*
 * Derives what the pitch roll shows from an analysis and the shared TakeEdit, and converts between
 * seconds, pitches and pixels for drawing and hit tests. A new analysis or replaced edits first go
 * through rebuildNotes, which fills notes, edited curve, warp and spans; the sliders are then
 * refreshed and a repaint is asked for. notes and spans run in parallel, so an index from noteAt
 * fits both until the next rebuild. The layout sets the rectangles that the hit tests and the time
 * and pitch mapping read, so it has to run before they give useful answers.
 */
#include "takes/editor/ui/PitchEditorView.h"

#include "I18n.h"
#include "KeyNames.h"
#include "takes/analysis/NoteRenderPlan.h"
#include "takes/analysis/NoteSplits.h"
#include "takes/ui/RecordingsBrowser.h"

#include <algorithm>
#include <cmath>

namespace
{
// Seconds from one analysis frame to the next: 400 frames make one second.
constexpr double frameSeconds = 0.0025;

// Places controls left to right: each width and gap limited by what is left of the row.
struct RowPlacer
{
    int x = 0, right = 0, y = 0, height = 0;

    juce::Rectangle<int> take (int width)
    {
        // With right at 100 and x at 90, a control asking for 30 gets 10, and those after it get a
        // width of 0, which no mouse position can hit.
        const int w = juce::jlimit (0, juce::jmax (0, right - x), width);
        const juce::Rectangle<int> r (x, y, w, height);
        x += w;
        return r;
    }
    void gap (int size) { x += juce::jmin (size, juce::jmax (0, right - x)); }
};

juce::String signedRounded (double value, bool plusAtZero)
{
    // Rounding comes before the choice of sign, so 0.4 counts as zero and gets a plus only with
    // plusAtZero. Negative numbers bring their own minus.
    const auto n = (int) std::lround (value);
    return (n > 0 || (plusAtZero && n == 0) ? "+" : "") + juce::String (n);
}
} // namespace

//==============================================================================
PitchEditorView::PitchEditorView (ModernLookAndFeel& lf, TakeEdit& takeEdit, Callbacks&& hooks)
    : lookAndFeel (lf), edit (takeEdit), callbacks (std::move (hooks))
{
    struct Range
    {
        double low, high, step, asSung;
    };
    // In the order of SliderIndex. The glide's lowest value, -10, is no time but stands for as
    // sung.
    const Range ranges[] = { { 0, 100, 1, 0 },     { 0, 100, 1, 0 },       { 0, 200, 5, 100 },
                             { -10, 300, 10, -10 }, { -300, 300, 10, 0 }, { -12, 12, 0.5, 0 } };
    for (size_t i = 0; i < sliders.size(); ++i)
    {
        auto& s = sliders[i];
        s.setSliderStyle (juce::Slider::LinearHorizontal);
        s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        s.setRange (ranges[i].low, ranges[i].high, ranges[i].step);
        s.setDoubleClickReturnValue (true, ranges[i].asSung);
        s.setValue (ranges[i].asSung, juce::dontSendNotification);
        s.setTooltip (sliderTooltip ((int) i));
        s.onDragStart = [this, i] { sliderDragStarted ((int) i); };
        s.onDragEnd = [this, i] { sliderDragEnded ((int) i); };
        s.onValueChange = [this, i] { sliderValueChanged ((int) i); };
        // Added hidden: refreshSliders shows the sliders once a note is selected.
        addChildComponent (s);
    }
    setWantsKeyboardFocus (true);
}

PitchEditorView::~PitchEditorView() = default;

//==============================================================================
void PitchEditorView::setAnalysis (std::shared_ptr<const pitchanalysis::Result> result, KeyScale newKey,
                                   const juce::String& newKeyName, bool newTuneActive)
{
    analysis = std::move (result);
    ++analysisGeneration;
    key = newKey;
    keyName = newKeyName;
    tuneActive = newTuneActive;
    // The order matters: the rebuild uses the key and analysis set above, and the pitch range is
    // then fitted to the rebuilt notes.
    rebuildNotes();
    fitPitchRange();
    refreshSliders();
    repaint();
}

void PitchEditorView::setStatus (const juce::String& text, float progress, bool isError)
{
    // statusProgress keeps the last accepted value, so small steps add up: after 0.500, a 0.504 is
    // skipped but a 0.506 is taken.
    if (text == status && std::abs (progress - statusProgress) < 0.005f && isError == statusIsError)
        return;
    status = text;
    statusProgress = progress;
    statusIsError = isError;
    repaint (toolbar);
    // Without an analysis the roll shows the status text too.
    if (! hasUsableAnalysis())
        repaint (roll);
}

void PitchEditorView::editsReplaced()
{
    rebuildNotes();
    // Runs after the rebuild because it checks against the new notes: replaced edits can split or
    // merge notes differently, and ids that are gone leave the selection.
    selection.erase (std::remove_if (selection.begin(), selection.end(),
                                     [this] (int id) {
                                         return std::none_of (notes.begin(), notes.end(),
                                                              [id] (const pitchanalysis::Note& n) { return n.id == id; });
                                     }),
                     selection.end());
    refreshSliders();
    repaint();
}

//==============================================================================
void PitchEditorView::rebuildNotes()
{
    // Everything derived is emptied first, so without a usable analysis the view holds no notes
    // rather than old ones. Neither the sliders nor the picture are updated here; that is left to
    // the callers.
    notes.clear();
    editedCurve.clear();
    spans.clear();
    warp = {};
    if (! hasUsableAnalysis())
        return;
    notes = pitchanalysis::applyNoteSplitsAndMerges (*analysis, edit);
    editedCurve = noterender::buildEditedPitchCurve (*analysis, notes, edit, key);
    // The longer of the two lengths counts: 4000 frames (10 s) with a take of 9.8 s give a warp of
    // 10 s.
    const double duration = juce::jmax ((double) analysis->frames.size() * frameSeconds, takeLength());
    warp = timestretch::buildTimeWarp (notes, edit, duration);
    spans.reserve (notes.size());
    // One span for each note, at the same index. Notes keep source times; spans hold the same
    // points after the warp, which is what the screen shows.
    for (const auto& n : notes)
        spans.push_back ({ warp.sourceToEdited (n.start), warp.sourceToEdited (n.end), warp.sourceToEdited (n.start - n.leadIn) });
}

void PitchEditorView::refreshSliders()
{
    const bool shown = ! selection.empty();
    TakeEdit::NoteEdit e;
    // With several notes selected the sliders show the first one picked. A note without an entry
    // shows the defaults of NoteEdit.
    if (shown)
        if (const auto* found = edit.findNoteEdit (selection.front()))
            e = *found;
    // Converts to slider units in SliderIndex order: a vibratoScale of 1.0 shows as 100, and a
    // negative transition as -10. sliderValueChanged does the reverse, so both must change
    // together.
    const double values[] = { e.centerCorrection, e.driftCorrection, e.vibratoScale * 100.0,
                              e.transitionInMs < 0.0f ? -10.0 : (double) e.transitionInMs,
                              e.formantCents, e.gainDb };
    for (size_t i = 0; i < sliders.size(); ++i)
    {
        // Must stay silent: a notification would run sliderValueChanged, which writes the first
        // note's value into the whole selection and pushes an undo step.
        sliders[i].setValue (values[i], juce::dontSendNotification);
        sliders[i].setVisible (shown);
    }
    repaint (bottomPanel);
}

float PitchEditorView::editedCentre (const pitchanalysis::Note& note) const
{
    const float c = note.centerMidi;
    const auto* e = edit.findNoteEdit (note.id);
    if (e == nullptr)
        return c;
    // The pull is measured from the sung centre, not the shifted one. Sung at 60.3 with 60 as the
    // key's nearest note, a correction of 50 and a shift of 100 cents give 60.3 + 1 - 0.15 =
    // 61.15. setTargetPitch solves this same sum for the shift.
    return c + e->pitchShiftCents / 100.0f + (key.snapToKey (c) - c) * e->centerCorrection / 100.0f;
}

void PitchEditorView::fitPitchRange()
{
    // Before the first layout there is no height to fit to, so the former range stays; resized
    // calls this again.
    if (roll.getWidth() <= 0 || roll.getHeight() <= 0)
        return;
    float lo = 57.0f, hi = 69.0f;
    if (! notes.empty())
    {
        lo = std::numeric_limits<float>::max();
        hi = std::numeric_limits<float>::lowest();
        for (const auto& n : notes)
        {
            const float centre = editedCentre (n);
            // Sung and edited centres both count, so a note moved far from where it was sung
            // widens the range to hold both.
            lo = juce::jmin (lo, n.centerMidi, centre);
            hi = juce::jmax (hi, n.centerMidi, centre);
        }
    }
    lowPitch = std::floor (lo) - 3.0f;
    highPitch = std::ceil (hi) + 3.0f;
    // Shows at least 14 semitones: a single note at 60 gives 57 to 63, which is widened to 53 to
    // 67.
    if (highPitch - lowPitch < 14.0f)
    {
        const float middle = (lowPitch + highPitch) / 2.0f;
        lowPitch = middle - 7.0f;
        highPitch = middle + 7.0f;
    }
    // mouseWheelMove takes the same 34 pixels off the height; the two must agree or scrolling
    // stops at the wrong pitch.
    const float usable = (float) roll.getHeight() - 34.0f;
    pixelsPerSemitone = usable / (highPitch - lowPitch);
    // Below 9 pixels a semitone the rows stop shrinking; the range then no longer fits and the
    // wheel scrolls it. At the upper end, 660 usable pixels for 14 semitones would give 47, but
    // the limit is 30, so 22 semitones show.
    if (pixelsPerSemitone < 9.0f)
        pixelsPerSemitone = 9.0f;
    else
        pixelsPerSemitone = juce::jmin (pixelsPerSemitone, juce::jmax (22.0f, usable / 22.0f));
    const float visible = usable / pixelsPerSemitone;
    // topPitch is the pitch at the roll's upper edge, placed so that the middle of the range lies
    // in the middle of the usable height. This also drops any vertical scrolling done before.
    topPitch = (lowPitch + highPitch) / 2.0f + visible / 2.0f;
}

float PitchEditorView::timeToX (double t) const
{
    const double seconds = visibleSeconds();
    if (seconds <= 0.0)
        return (float) roll.getX();
    // Not limited to the roll: times outside the view give positions left or right of it.
    return (float) (roll.getX() + (t - viewStart()) / seconds * roll.getWidth());
}

double PitchEditorView::xToTime (float x) const
{
    const double length = takeLength();
    if (length <= 0.0 || roll.getWidth() < 1)
        return 0.0;
    // Limited to the take but not to the visible part, so a drag beyond the roll's edge goes on.
    // With the view at 10 s showing 5 s over 500 pixels, 100 pixels into the roll is 11 s.
    return juce::jlimit (0.0, length, viewStart() + (x - roll.getX()) / roll.getWidth() * visibleSeconds());
}

const timestretch::Beats* PitchEditorView::validBeats() const
{
    const auto* b = callbacks.beats ? callbacks.beats() : nullptr;
    return b != nullptr && b->times.size() >= 4 && b->period > 0.0 ? b : nullptr;
}

bool PitchEditorView::isSelected (int id) const
{
    return std::find (selection.begin(), selection.end(), id) != selection.end();
}

//==============================================================================
int PitchEditorView::noteAt (float x, float y) const
{
    if (! roll.toFloat().contains (x, y))
        return -1;
    // A note can be hit 0.6 semitone above or below its edited centre, and at least 6 pixels: at 9
    // pixels a semitone, 5.4 becomes 6.
    const float reach = juce::jmax (0.6f * pixelsPerSemitone, 6.0f);
    // Goes backwards so that the later note wins where two overlap.
    for (int i = (int) notes.size() - 1; i >= 0; --i)
    {
        const auto& span = spans[(size_t) i];
        if (x < timeToX (span.start) - 2.0f || x > timeToX (span.end) + 4.0f)
            continue;
        if (std::abs (pitchToY (editedCentre (notes[(size_t) i])) - y) <= reach)
            return i;
    }
    return -1;
}

int PitchEditorView::partAt (float x, float y) const
{
    const std::pair<juce::Rectangle<int>, int> toolbarParts[] = {
        { fixArea, fixButton }, { levelArea, levelButton }, { snapArea, snapSegment }, { semitoneArea, semitoneSegment }, { alignArea, alignButton }
    };
    for (const auto& [area, part] : toolbarParts)
        if (area.toFloat().contains (x, y))
            return part;
    // The panel's buttons count only while something is selected; otherwise their area gives
    // nothing.
    if (! selection.empty())
    {
        const std::pair<juce::Rectangle<int>, int> panelParts[] = { { splitArea, splitButton }, { joinArea, joinButton }, { asSungArea, asSungButton } };
        for (const auto& [area, part] : panelParts)
            if (area.toFloat().contains (x, y))
                return part;
    }
    const int note = noteAt (x, y);
    if (note >= 0)
    {
        const float x0 = timeToX (spans[(size_t) note].start), x1 = timeToX (spans[(size_t) note].end);
        // A note narrower than 14 pixels has no edge, so that it can still be grabbed to move. For
        // a span ending at x 200 the edge runs from 195 to 204, as noteAt reaches 4 pixels past
        // the end.
        return x1 - x0 >= 14.0f && std::abs (x - x1) <= 5.0f ? noteEdge : noteBody;
    }
    return roll.toFloat().contains (x, y) ? emptyRoll : nothing;
}

//==============================================================================
juce::String PitchEditorView::noteLabel (int midiNote)
{
    const auto& names = effectchoices::noteNames();
    // The second modulo brings negative numbers into range: -1 gives 11. Note 60 gives class 0 and
    // octave 4.
    const int pitchClass = ((midiNote % 12) + 12) % 12;
    return names[pitchClass] + juce::String (midiNote / 12 - 1);
}

juce::String PitchEditorView::levelName() const
{
    switch (level)
    {
        case 0: return TRANS ("Gentle");
        case 2: return TRANS ("Studio");
        default: return TRANS ("Medium");
    }
}

juce::String PitchEditorView::sliderLabel (int slider) const
{
    const double v = sliders[(size_t) juce::jlimit (0, 5, slider)].getValue();
    const auto rounded = juce::String ((int) std::lround (v));
    switch (slider)
    {
        case centreSlider: return TRANS ("Centre") + "  " + rounded + " %";
        case driftSlider: return TRANS ("Drift") + "  " + rounded + " %";
        case vibratoSlider: return TRANS ("Vibrato") + "  " + rounded + " %";
        // The slider moves in steps of 10, so a limit of -4 parts -10, as sung, from 0 ms.
        case glideSlider: return TRANS ("Glide") + "  " + (v < -4.0 ? TRANS ("as sung") : rounded + " ms");
        case formantSlider: return TRANS ("Formant") + "  " + signedRounded (v, false) + " cents";
        default: return TRANS ("Volume") + "  " + (v > 0.0 ? "+" : "") + juce::String (v, 1) + " dB";
    }
}

juce::String PitchEditorView::noteTooltip (int noteIndex) const
{
    if (noteIndex < 0 || noteIndex >= (int) notes.size())
        return {};
    const auto& note = notes[(size_t) noteIndex];
    const float centre = editedCentre (note);
    const float snapped = key.snapToKey (centre);
    // The offset is taken off before naming, so the name is that of the semitone without the
    // song's tuning. A centre of 60.3 snapped to 60 reads +30 cents.
    auto text = noteLabel ((int) std::lround (snapped - key.offset)) + "  " + signedRounded ((centre - snapped) * 100.0, true)
                + " cents";
    if (const auto* t = edit.findNoteTime (note.id))
        text << "\n"
             << TRANS ("Moved %ms% ms, length %pct% %")
                    .replace ("%ms%", signedRounded (t->shiftMs, false))
                    .replace ("%pct%", juce::String ((int) std::lround (t->stretch * 100.0)));
    return text;
}

//==============================================================================
void PitchEditorView::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const int part = partAt (p.x, p.y);
    // Over an edge the note is left out, which also empties the tooltip there.
    const int note = part == noteBody ? noteAt (p.x, p.y) : -1;
    // Mouse moves come in quickly; a repaint follows only when the part or note under the mouse
    // changes.
    if (part == hoverPart && note == hoverNote)
        return;
    hoverPart = part;
    hoverNote = note;
    switch (part)
    {
        case noteBody: setMouseCursor (juce::MouseCursor::DraggingHandCursor); break;
        case noteEdge: setMouseCursor (juce::MouseCursor::LeftRightResizeCursor); break;
        case emptyRoll:
        case nothing: setMouseCursor (juce::MouseCursor::NormalCursor); break;
        default: setMouseCursor (juce::MouseCursor::PointingHandCursor); break;
    }
    setTooltip (noteTooltip (note));
    repaint();
}

void PitchEditorView::mouseExit (const juce::MouseEvent&)
{
    hoverPart = nothing;
    hoverNote = -1;
    repaint();
}

//==============================================================================
void PitchEditorView::resized()
{
    const int W = getWidth(), H = getHeight();
    toolbar = { 0, 0, W, juce::jmin (40, H) };
    const auto w = [] (const juce::String& text) { return RecordingsBrowser::chipWidthFor (text); };
    RowPlacer row { 0, W, 5, juce::jmax (toolbar.getHeight() - 10, 0) };
    fixArea = row.take (w (TRANS ("Fix off-pitch notes")));
    row.gap (8);
    // Measured with the Studio text whatever the level, so choosing another one does not shift the
    // controls to its right.
    levelArea = row.take (w (TRANS ("Level: %level%").replace ("%level%", TRANS ("Studio"))) + 14);
    row.gap (14);
    const int segment = juce::jmax (w (TRANS ("Snap to key")), w (TRANS ("Semitones"))) - 14;
    snapArea = row.take (segment);
    semitoneArea = row.take (segment);
    row.gap (14);
    alignArea = row.take (w (TRANS ("Align to the beat")));
    row.gap (14);
    // Asks for the full width and so gets whatever the row has left.
    statusArea = row.take (W);

    // The roll is what remains: of a height of 300 the toolbar takes 40, the panel 96 and the gap
    // 6, leaving 158.
    auto body = juce::Rectangle<int> (0, toolbar.getBottom(), W, H - toolbar.getHeight());
    bottomPanel = body.removeFromBottom (juce::jmin (body.getHeight(), 96));
    body.removeFromBottom (juce::jmin (6, body.getHeight()));
    labelColumn = body.removeFromLeft (juce::jmin (W, 46));
    roll = body;

    auto inner = bottomPanel;
    inner.removeFromLeft (juce::jmin (12, inner.getWidth()));
    inner.removeFromRight (juce::jmin (12, inner.getWidth()));
    inner.removeFromTop (juce::jmin (8, inner.getHeight()));
    inner.removeFromBottom (juce::jmin (8, inner.getHeight()));
    buttonColumn = inner.removeFromRight (juce::jmin (inner.getWidth(), 190));
    inner.removeFromRight (juce::jmin (14, inner.getWidth()));
    const int columnWidth = inner.getWidth() / 3, rowHeight = inner.getHeight() / 2;
    for (int i = 0; i < 6; ++i)
    {
        // Three columns in two rows: slider 4 lands in column 1, row 1, both counted from 0.
        const int cx = inner.getX() + (i % 3) * columnWidth, cy = inner.getY() + (i / 3) * rowHeight;
        const int cellWidth = juce::jmax (0, columnWidth - 12);
        sliderLabelCells[(size_t) i] = { cx + 6, cy, cellWidth, 16 };
        sliders[(size_t) i].setBounds (cx + 6, cy + 18, cellWidth, 22);
    }
    // Two gaps of 4 lie between the three buttons: a column 80 high gives buttons of 24.
    const int buttonHeight = juce::jmax (0, (buttonColumn.getHeight() - 8) / 3);
    juce::Rectangle<int>* buttons[] = { &splitArea, &joinArea, &asSungArea };
    for (int k = 0; k < 3; ++k)
        *buttons[k] = { buttonColumn.getX(), buttonColumn.getY() + k * (buttonHeight + 4), buttonColumn.getWidth(), buttonHeight };

    // Comes last because the pixels per semitone depend on the roll's new height.
    fitPitchRange();
}
