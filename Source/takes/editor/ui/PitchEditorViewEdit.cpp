/*
 * Turns mouse, wheel, key, slider and menu input into changes of the shared TakeEdit, the
 * selection and the view. An edit runs in a fixed order: push an undo step, write note entries,
 * rebuild the derived notes, then tell the editor through editsChanged. Drags start each move from
 * the values stored at the press, not from the move before, so snapping and limits do not add up.
 * The selection holds note ids rather than indices, because a rebuild can change the indices.
 */
#include "takes/editor/ui/PitchEditorView.h"

#include "I18n.h"
#include "ui/StudioToast.h"

#include <algorithm>
#include <cmath>

namespace
{
// Pixels the mouse has to travel, across or down, before a press becomes a drag rather than a
// click.
constexpr int deadZone = 4;
// The note shifter's reach: a ratio of 0.5..2.
constexpr float maxShiftCents = 1200.0f;

// The entry found, or one with the defaults and the id.
template <typename Entry>
Entry entryOrDefault (const Entry* found, int id)
{
    if (found != nullptr)
        return *found;
    Entry fresh;
    fresh.id = id;
    return fresh;
}

bool toggles (const juce::ModifierKeys& mods) { return mods.isShiftDown() || mods.isCtrlDown(); }
} // namespace

//==============================================================================
int PitchEditorView::indexOfId (int id) const
{
    // Gives -1 for an id that is not among the present notes; callers skip those entries.
    for (size_t i = 0; i < notes.size(); ++i)
        if (notes[i].id == id)
            return (int) i;
    return -1;
}

TakeEdit::NoteEdit PitchEditorView::noteEditOf (int id) const { return entryOrDefault (edit.findNoteEdit (id), id); }

TakeEdit::NoteTime PitchEditorView::noteTimeOf (int id) const { return entryOrDefault (edit.findNoteTime (id), id); }

std::vector<int> PitchEditorView::pickedIndices (bool reversed) const
{
    std::vector<int> picked;
    // Walks the notes rather than the selection, so the result is in note order whatever order
    // they were clicked in.
    for (size_t i = 0; i < notes.size(); ++i)
        if (isSelected (notes[i].id))
            picked.push_back ((int) i);
    if (reversed)
        std::reverse (picked.begin(), picked.end());
    return picked;
}

void PitchEditorView::pushUndoOnce()
{
    // A drag sends many moves but makes one undo step. mouseDown resets the flag, and the push has
    // to come before the first write so that the step holds the state before the drag.
    if (undoPushed)
        return;
    undoPushed = true;
    if (callbacks.pushUndo)
        callbacks.pushUndo();
}

void PitchEditorView::editsDone()
{
    // Rebuilt before the hook runs, so whoever it calls finds notes and spans that match the edit.
    // The vector's contents are replaced here: references into notes end with this call.
    rebuildNotes();
    if (callbacks.editsChanged)
        callbacks.editsChanged();
}

void PitchEditorView::setTargetPitch (const pitchanalysis::Note& note, float pitch)
{
    auto e = noteEditOf (note.id);
    const float c = note.centerMidi;
    // The reverse of editedCentre. Sung at 60.3 with 60 as the nearest key note, a correction of
    // 50 already gives -0.15; reaching 62 then needs (62 - 60.3 + 0.15) * 100 = 185 cents.
    const float cents = (pitch - c - (key.snapToKey (c) - c) * e.centerCorrection / 100.0f) * 100.0f;
    // A target further away than the shifter reaches is cut off, so the note can stop short of the
    // pitch asked for.
    e.pitchShiftCents = juce::jlimit (-maxShiftCents, maxShiftCents, cents);
    edit.setNoteEdit (e);
}

//==============================================================================
void PitchEditorView::mouseDown (const juce::MouseEvent& e)
{
    // Without the focus keyPressed would not get the arrow keys after a click on a note.
    grabKeyboardFocus();
    dragStarted = false;
    undoPushed = false;
    // Stays noDrag for presses on buttons, so moving the mouse after one of them edits nothing.
    dragMode = noDrag;
    pressX = juce::roundToInt (e.position.x);
    pressY = e.position.y;
    const auto p = e.position;
    switch (partAt (p.x, p.y))
    {
        case fixButton: fixOffPitchNotes(); break;
        case levelButton: showLevelMenu(); break;
        case alignButton: alignSelectedToBeat(); break;
        case snapSegment: dragStep = 0; repaint(); break;
        case semitoneSegment: dragStep = 1; repaint(); break;
        case emptyRoll:
            dragMode = bandDrag;
            // Only the start of a possible band; bandActive waits for real movement, and a release
            // before that counts as a click.
            bandStart = bandEnd = xToTime (p.x);
            break;
        case splitButton: splitSelectedNote(); break;
        case joinButton: joinSelectedToPrevious(); break;
        case asSungButton: resetSelectedToAsSung(); break;
        case noteBody:
        case noteEdge:
        {
            const bool edge = partAt (p.x, p.y) == noteEdge;
            pressedNote = noteAt (p.x, p.y);
            if (pressedNote < 0)
                break;
            // A copy, because the spans are rebuilt on each move while the drag still measures
            // from where the note was at the press.
            pressedSpan = spans[(size_t) pressedNote];
            const int id = notes[(size_t) pressedNote].id;
            const auto found = std::find (selection.begin(), selection.end(), id);
            // With Shift or Ctrl the note joins or leaves the selection. A plain press on an
            // unselected note selects it alone, while one on a selected note keeps the group so
            // that it can be dragged together; mouseUp narrows it if no drag follows.
            if (toggles (e.mods))
            {
                if (found != selection.end())
                    selection.erase (found);
                else
                    selection.push_back (id);
            }
            else if (found == selection.end())
            {
                selection = { id };
            }
            refreshSliders();
            // An edge can only change the length. A body press waits in pendingDrag until the
            // first movement shows whether pitch or time is meant.
            dragMode = edge ? lengthDrag : pendingDrag;
            pitchSnapshot.clear();
            timeSnapshot.clear();
            // Taken after the selection has changed, so the stored values belong to the notes that
            // will move.
            for (const int picked : selection)
            {
                const int index = indexOfId (picked);
                if (index < 0)
                    continue;
                pitchSnapshot.push_back ({ picked, editedCentre (notes[(size_t) index]) });
                timeSnapshot.push_back (noteTimeOf (picked));
            }
            repaint();
            break;
        }
        default: break;
    }
}

void PitchEditorView::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode == noDrag)
        return;
    const int dx = std::abs (juce::roundToInt (e.position.x) - pressX);
    const int dy = std::abs (juce::roundToInt (e.position.y - pressY));
    // Applies only until the drag has started; afterwards small distances count too, so the note
    // can be brought back to where it was.
    if (! dragStarted && dx < deadZone && dy < deadZone)
        return;

    if (dragMode == bandDrag)
    {
        // A band needs sideways movement. A purely vertical one leaves the press a click, which
        // seeks on release.
        if (! dragStarted && dx < deadZone)
            return;
        dragStarted = true;
        bandActive = true;
        bandEnd = xToTime (e.position.x);
        // The band may be drawn to the left, so its ends are put in order first.
        const double lo = juce::jmin (bandStart, bandEnd), hi = juce::jmax (bandStart, bandEnd);
        selection.clear();
        // Overlap is enough, mere touching is not: a band from 1 s to 2 s takes a note from 1.9 to
        // 2.4 but not one from 2.0 to 2.5. The selection is built anew on each move, so notes the
        // band leaves drop out again.
        for (size_t i = 0; i < notes.size(); ++i)
            if (spans[i].end > lo && spans[i].start < hi)
                selection.push_back (notes[i].id);
        refreshSliders();
        repaint();
        return;
    }

    // Decided once and kept until release. Equal distances, such as 5 and 5, mean pitch.
    if (dragMode == pendingDrag)
        dragMode = dx > dy ? timeDrag : pitchDrag;

    if (dragMode == pitchDrag)
        dragPitch (e);
    else if (pressedNote >= 0 && pressedNote < (int) notes.size())
    {
        if (dragMode == timeDrag)
            dragTime (e);
        else if (dragMode == lengthDrag)
            dragLength (e);
    }
    repaint();
}

void PitchEditorView::dragPitch (const juce::MouseEvent& e)
{
    dragStarted = true;
    pushUndoOnce();
    // Screen y grows downwards, so moving up is positive: 40 pixels up at 20 pixels a semitone is
    // +2.
    const float semitones = (pressY - e.position.y) / pixelsPerSemitone;
    for (const auto& snap : pitchSnapshot)
    {
        const int index = indexOfId (snap.id);
        if (index < 0)
            continue;
        // Counted from the pitch at the press. Counting from the last snapped pitch would lose
        // small movements, as each would snap back.
        const float raw = snap.pitch + semitones;
        float target;
        // Alt gives whole cents: 60.237 becomes 60.24. In semitone mode the grid is moved by the
        // key's offset: with 0.2, a raw 61.4 becomes round (61.2) + 0.2 = 61.2.
        if (e.mods.isAltDown())
            target = std::round (raw * 100.0f) / 100.0f;
        else if (dragStep == 1)
            target = std::round (raw - key.offset) + key.offset;
        else
            target = key.snapToKey (raw);
        setTargetPitch (notes[(size_t) index], target);
    }
    editsDone();
}

void PitchEditorView::dragTime (const juce::MouseEvent& e)
{
    dragStarted = true;
    pushUndoOnce();
    double dt = xToTime (e.position.x) - xToTime ((float) pressX);
    if (const auto* beats = e.mods.isAltDown() ? nullptr : validBeats())
        dt = beats->snap (pressedSpan.start + dt) - pressedSpan.start;
    // Puts the times from the press back first. Otherwise the limits below would be worked out
    // against neighbours still standing where the previous move left them.
    for (const auto& t : timeSnapshot)
        edit.setNoteTime (t);
    // The note in front goes first: to the right that is the last one. clampNoteShift is given the
    // edit as it stands, so the leading note's new shift is already in it when the one behind is
    // limited.
    for (const int index : pickedIndices (dt > 0.0))
    {
        const int id = notes[(size_t) index].id;
        const auto snap = std::find_if (timeSnapshot.begin(), timeSnapshot.end(), [id] (const auto& t) { return t.id == id; });
        if (snap == timeSnapshot.end())
            continue;
        const float shift = timestretch::clampNoteShift (notes, edit, index, snap->shiftMs + (float) (dt * 1000.0));
        edit.setNoteTime ({ id, shift, snap->stretch });
    }
    editsDone();
}

void PitchEditorView::dragLength (const juce::MouseEvent& e)
{
    dragStarted = true;
    pushUndoOnce();
    const double dt = xToTime (e.position.x) - xToTime ((float) pressX);
    double newEnd = pressedSpan.end + dt;
    if (const auto* beats = e.mods.isAltDown() ? nullptr : validBeats())
        newEnd = beats->snap (newEnd);
    // Valid until editsDone rebuilds the notes, so it must not be used after that.
    const auto& note = notes[(size_t) pressedNote];
    const auto snap = std::find_if (timeSnapshot.begin(), timeSnapshot.end(), [&note] (const auto& t) { return t.id == note.id; });
    edit.setNoteTime (snap != timeSnapshot.end() ? *snap : TakeEdit::NoteTime { note.id, 0.0f, 1.0f });
    const double length = note.end - note.start;
    if (length > 0.0)
    {
        const auto own = noteTimeOf (note.id);
        // The stretch is relative to the sung length: a note of 0.4 s starting at 1.0 and pulled
        // to end at 1.6 gets 0.6 / 0.4 = 1.5. It stays between half and double.
        double stretch = juce::jlimit (0.5, 2.0, (newEnd - pressedSpan.start) / length);
        if ((size_t) pressedNote + 1 < notes.size())
        {
            const auto& next = notes[(size_t) pressedNote + 1];
            // The sung silence before the next note's lead-in. Up to 5 ms of it is kept; notes
            // that were sung without a gap may touch.
            const double gap = juce::jmax (next.start - next.leadIn - note.end, 0.0);
            // The largest stretch that ends before the next note's lead-in, with both shifts
            // counted. For a note from 1.0 to 1.4, a next start of 1.7 and a lead-in of 0.05, that
            // is (1.7 - 0.05 - 0.005 - 1.0) / 0.4 = 1.61.
            const double limit = (next.start + noteTimeOf (next.id).shiftMs / 1000.0 - next.leadIn - juce::jmin (gap, 0.005)
                                  - (note.start + own.shiftMs / 1000.0))
                                 / length;
            // The lower limit of 0.5 wins even when the next note leaves less room than that.
            stretch = juce::jmin (stretch, juce::jmax (limit, 0.5));
        }
        edit.setNoteTime ({ note.id, own.shiftMs, (float) stretch });
    }
    editsDone();
}

void PitchEditorView::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.position;
    // A click on the empty roll: it drops the selection and moves the player there.
    if (dragMode == bandDrag && ! dragStarted)
    {
        selection.clear();
        refreshSliders();
        if (callbacks.seek)
            callbacks.seek (xToTime (p.x));
    }
    else if ((dragMode == pendingDrag || dragMode == lengthDrag) && ! dragStarted && ! toggles (e.mods))
    {
        const int index = noteAt (p.x, p.y);
        if (index >= 0)
        {
            selection = { notes[(size_t) index].id };
            refreshSliders();
        }
    }
    dragMode = noDrag;
    bandActive = false;
    repaint();
}

void PitchEditorView::mouseDoubleClick (const juce::MouseEvent& e)
{
    const int index = noteAt (e.position.x, e.position.y);
    // Starts 0.1 s before the lead-in, on the edited timeline, so that the note's onset is heard;
    // near the beginning of the take it stops at 0.
    if (index >= 0 && callbacks.seek)
        callbacks.seek (juce::jmax (spans[(size_t) index].leadStart - 0.1, 0.0));
}

void PitchEditorView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto p = e.position;
    if (! roll.toFloat().contains (p) && ! labelColumn.toFloat().contains (p))
    {
        // The base class hands the event to the parent, so the wheel still works for whatever
        // surrounds the roll.
        Component::mouseWheelMove (e, wheel);
        return;
    }
    if (e.mods.isCtrlDown())
    {
        const float d = wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX;
        // Powers of two make opposite turns cancel: a delta of 0.5 doubles and -0.5 halves. The
        // time under the mouse goes along as the point to zoom at.
        if (callbacks.zoomAt)
            callbacks.zoomAt (xToTime (p.x), std::pow (2.0, 2.0 * d));
        return;
    }
    const float visibleSemitones = ((float) roll.getHeight() - 34.0f) / pixelsPerSemitone;
    // Pitch scrolls only when the range is taller than the roll. If it fits, a vertical wheel
    // moves through time instead, as it does with Shift. The check also keeps the limits below in
    // order.
    if (std::abs (wheel.deltaX) <= std::abs (wheel.deltaY) && ! e.mods.isShiftDown() && visibleSemitones < highPitch - lowPitch)
    {
        // With a range of 48 to 84 and 20 semitones visible, the top can lie between 68 and 84. A
        // delta of 1 moves 8 semitones.
        topPitch = juce::jlimit (lowPitch + visibleSemitones, highPitch, topPitch + 8.0f * wheel.deltaY);
        repaint();
        return;
    }
    const double seconds = visibleSeconds();
    // With the whole take in view there is nowhere to scroll; the tiny margin absorbs rounding in
    // the two lengths.
    if (seconds >= takeLength() - 1.0e-9 || ! callbacks.setView)
        return;
    const double delta = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;
    // Scrolls in proportion to the zoom: a delta of 0.1 with 10 s visible moves 1 s earlier.
    // Inertial events after the fingers have left count half.
    callbacks.setView (viewStart() - delta * seconds * (wheel.isInertial ? 0.5 : 1.0), seconds);
}

void PitchEditorView::mouseMagnify (const juce::MouseEvent& e, float scale)
{
    if (scale > 0.0f && callbacks.zoomAt)
        callbacks.zoomAt (xToTime (e.position.x), scale);
}

bool PitchEditorView::keyPressed (const juce::KeyPress& k)
{
    const auto mods = k.getModifiers();
    const int code = k.getKeyCode();
    const bool plain = ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown();
    // The selection can be non-empty and still name no present note; the pitch keys then return
    // false and leave the key to the parent components.
    const bool picked = std::any_of (selection.begin(), selection.end(), [this] (int id) { return indexOfId (id) >= 0; });
    const bool up = code == juce::KeyPress::upKey, down = code == juce::KeyPress::downKey;

    // Shift moves by semitones, the plain arrows further down by the notes of the key.
    if ((up || down) && mods.isShiftDown())
    {
        if (! picked)
            return false;
        stepSelectedPitch (up ? 1.0f : -1.0f, false);
        return true;
    }
    if (up && plain)
    {
        if (! picked)
            return false;
        stepSelectedPitch (1.0f, true);
        return true;
    }
    if ((code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey) && ! selection.empty())
    {
        // Steps in seconds: 20 ms without a beat grid, 5 ms with Alt, otherwise a quarter of a
        // beat, so a period of 0.5 gives 0.125.
        double step = 0.02;
        if (mods.isAltDown())
            step = 0.005;
        else if (const auto* beats = validBeats())
            step = beats->period / 4.0;
        nudgeSelectedTime (code == juce::KeyPress::leftKey ? -step : step);
        return true;
    }
    if (down && plain)
    {
        if (! picked)
            return false;
        stepSelectedPitch (-1.0f, true);
        return true;
    }
    if ((code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) && plain && ! selection.empty())
    {
        resetSelectedToAsSung();
        return true;
    }
    // Escape is taken only while there is something to deselect; otherwise it goes on to the
    // parent.
    const bool escape = code == juce::KeyPress::escapeKey && plain && ! selection.empty();
    const bool all = mods.isCtrlDown() && ! mods.isShiftDown() && ! mods.isAltDown()
                     && (code == 'A' || code == 'a');
    if (escape || all)
    {
        selection.clear();
        if (all)
            for (const auto& n : notes)
                selection.push_back (n.id);
        refreshSliders();
        repaint();
        return true;
    }
    return false;
}

//==============================================================================
void PitchEditorView::stepSelectedPitch (float step, bool byKey)
{
    if (selection.empty() || analysis == nullptr)
        return;
    if (callbacks.pushUndo)
        callbacks.pushUndo();
    for (const int id : selection)
    {
        const int index = indexOfId (id);
        if (index < 0)
            continue;
        const float g = editedCentre (notes[(size_t) index]);
        float target;
        if (byKey)
        {
            const float dir = step > 0.0f ? 1.0f : -1.0f;
            // Begins on the key's note nearest to the edited centre, then goes on a semitone at a
            // time until classify accepts one. If 61 is outside the key, a step up from 60 ends at
            // 62. The count of 12 ends the search after an octave even if nothing fits.
            target = key.snapToKey (g) + dir;
            for (int k = 0; k < 12 && ! key.classify (target); ++k)
                target += dir;
        }
        else
        {
            // Rounds to the grid before stepping, so a note at 60.3 goes up to 61, not 61.3.
            target = std::round (g - key.offset) + key.offset + step;
        }
        setTargetPitch (notes[(size_t) index], target);
    }
    editsDone();
    repaint();
}

void PitchEditorView::nudgeSelectedTime (double seconds)
{
    if (selection.empty() || analysis == nullptr)
        return;
    if (callbacks.pushUndo)
        callbacks.pushUndo();
    for (const int index : pickedIndices (seconds > 0.0))
    {
        const auto t = noteTimeOf (notes[(size_t) index].id);
        // Starts from the present shift, so repeated key presses add up, unlike a drag, which
        // counts from the press.
        const float shift = timestretch::clampNoteShift (notes, edit, index, t.shiftMs + (float) (seconds * 1000.0));
        edit.setNoteTime ({ t.id, shift, t.stretch });
    }
    editsDone();
    repaint();
}

void PitchEditorView::splitSelectedNote()
{
    if (analysis == nullptr || selection.size() != 1)
        return;
    const int index = indexOfId (selection.front());
    if (index < 0)
        return;
    const auto& note = notes[(size_t) index];
    // The player runs on the edited timeline while notes and splits are kept in source time, so
    // its position is converted first.
    double t = callbacks.playPosition ? warp.editedToSource (callbacks.playPosition()) : 0.0;
    // A playhead outside the note, or within 30 ms of either end, would leave a useless sliver, so
    // the middle is used: for a note from 1.0 to 2.0, a playhead at 1.98 splits at 1.5.
    if (t <= note.start + 0.03 || t >= note.end - 0.03)
        t = (note.start + note.end) / 2.0;
    if (callbacks.pushUndo)
        callbacks.pushUndo();
    edit.toggleSplitAt (*analysis, t);
    rebuildNotes();
    // Nothing stays selected after a split, which also hides the sliders and turns off the panel's
    // buttons.
    selection.clear();
    refreshSliders();
    if (callbacks.editsChanged)
        callbacks.editsChanged();
    repaint();
}

void PitchEditorView::joinSelectedToPrevious()
{
    if (analysis == nullptr || selection.empty())
        return;
    auto ids = selection;
    std::sort (ids.begin(), ids.end());
    if (callbacks.pushUndo)
        callbacks.pushUndo();
    if (ids.size() == 1)
        edit.toggleMergeWithPrevious (*analysis, ids.front());
    else
        for (size_t i = ids.size() - 1; i >= 1; --i)
            edit.toggleMergeWithPrevious (*analysis, ids[i]);
    rebuildNotes();
    // Ids are read as start times in milliseconds here: 1250 means 1.25 s. That is also why
    // sorting the ids puts them in time order.
    const double lowest = ids.front() / 1000.0;
    selection.clear();
    for (const auto& n : notes)
        if (n.start <= lowest + 0.01 && n.end > lowest)
        {
            selection.push_back (n.id);
            break;
        }
    refreshSliders();
    if (callbacks.editsChanged)
        callbacks.editsChanged();
    repaint();
}

void PitchEditorView::resetSelectedToAsSung()
{
    if (selection.empty())
        return;
    if (callbacks.pushUndo)
        callbacks.pushUndo();
    for (const int id : selection)
    {
        // Naming only the id leaves the other fields at their defaults, which mean as sung. Splits
        // and merges are not touched.
        edit.setNoteEdit ({ id });
        edit.setNoteTime ({ id });
    }
    rebuildNotes();
    refreshSliders();
    if (callbacks.editsChanged)
        callbacks.editsChanged();
    repaint();
}

//==============================================================================
juce::String PitchEditorView::sliderTooltip (int slider)
{
    juce::String text;
    switch (slider)
    {
        case centreSlider: text = TRANS ("Pulls the note's centre onto the nearest note of the song's key. 0 %: as sung"); break;
        case driftSlider: text = TRANS ("Straightens the slow wander inside the note. 0 %: as sung"); break;
        case vibratoSlider: text = TRANS ("Vibrato depth: 100 % as sung, 0 % flat, 200 % twice as wide"); break;
        case glideSlider: text = TRANS ("How the voice glides into and out of the note. Leftmost: as sung"); break;
        case formantSlider:
            text = TRANS ("Moves the voice colour: up for a fuller high note, down for a darker one. 0: as sung");
            break;
        default: text = TRANS ("Volume of this note"); break;
    }
    return text + "\n" + TRANS ("Double-click: as sung");
}

void PitchEditorView::sliderDragStarted (int)
{
    if (callbacks.pushUndo)
        callbacks.pushUndo();
    // While set, sliderValueChanged pushes no undo of its own, so a whole slider drag is taken
    // back in one step.
    sliderGesture = true;
}

void PitchEditorView::sliderDragEnded (int) { sliderGesture = false; }

void PitchEditorView::sliderValueChanged (int slider)
{
    if (selection.empty() || slider < 0 || slider >= (int) sliders.size())
        return;
    // A change that comes without a drag has had no undo step yet, so it makes one here.
    if (! sliderGesture && callbacks.pushUndo)
        callbacks.pushUndo();
    const auto v = (float) sliders[(size_t) slider].getValue();
    for (const int id : selection)
    {
        // Starts from each note's own entry, so only the field of the moved slider becomes equal
        // across the selection.
        auto e = noteEditOf (id);
        switch (slider)
        {
            case centreSlider: e.centerCorrection = v; break;
            case driftSlider: e.driftCorrection = v; break;
            case vibratoSlider: e.vibratoScale = v / 100.0f; break;
            // One slider sets the glide in and out alike. The lowest position, -10, is stored as
            // -1, which stands for as sung; refreshSliders turns a negative value back into -10.
            case glideSlider: e.transitionInMs = e.transitionOutMs = v < -4.0f ? -1.0f : juce::jmax (v, 0.0f); break;
            case formantSlider: e.formantCents = v; break;
            default: e.gainDb = v; break;
        }
        edit.setNoteEdit (e);
    }
    editsDone();
    repaint();
}

//==============================================================================
void PitchEditorView::showLevelMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    menu.addItem (1, TRANS ("Gentle: centre 50 %, drift 15 %. Keeps the most of how it was sung"), true, level == 0);
    // Ticked for any level other than 0 and 2, the same fallback that levelName uses.
    menu.addItem (2, TRANS ("Medium: centre 80 %, drift 30 %. On pitch, still natural"), true, level != 0 && level != 2);
    menu.addItem (3, TRANS ("Studio: centre 100 %, drift 60 %. Every note on the key"), true, level == 2);
    // The menu answers later, when the view may already be deleted; the pointer then reads as
    // null.
    juce::Component::SafePointer<PitchEditorView> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (localAreaToGlobal (levelArea)),
                        [safe] (int result) {
                            if (safe == nullptr || result <= 0)
                                return;
                            // Menu ids start at 1 because 0 means the menu was dismissed. Choosing
                            // a level changes no note; it takes effect at the next fix.
                            safe->level = result == 1 ? 0 : result == 3 ? 2 : 1;
                            safe->repaint();
                        });
}

void PitchEditorView::fixOffPitchNotes()
{
    if (! hasUsableAnalysis() || notes.empty())
        return;
    if (callbacks.pushUndo)
        callbacks.pushUndo();
    const int n = selection.empty() ? (int) notes.size() : (int) selection.size();
    // The same percentages stand in the texts of showLevelMenu, so both places have to change
    // together.
    const float centre = level == 0 ? 50.0f : level == 2 ? 100.0f : 80.0f;
    const float drift = level == 0 ? 15.0f : level == 2 ? 60.0f : 30.0f;
    std::vector<int> left;
    for (const auto& note : notes)
    {
        if (! selection.empty() && ! isSelected (note.id))
            continue;
        // The nearest semitone in the song's tuning, whether or not it belongs to the key.
        const float nearest = std::round (note.centerMidi - key.offset) + key.offset;
        // A note close to a semitone outside the key is taken as meant that way and left alone. If
        // 61 is outside, a note at 61.2 stays, while one at 61.4 is 0.4 away, too far to be
        // clearly 61, and is pulled.
        if (! key.classify (nearest) && std::abs (note.centerMidi - nearest) < 0.35f)
        {
            left.push_back (note.id);
            continue;
        }
        // Works on the existing entry, so a pitch shift, vibrato or volume set by hand survives
        // the fix.
        auto e = noteEditOf (note.id);
        e.centerCorrection = centre;
        e.driftCorrection = drift;
        edit.setNoteEdit (e);
    }
    // Replaced on each run, so it holds the notes left by the latest fix.
    leftAsSung = left;
    rebuildNotes();
    refreshSliders();
    if (callbacks.editsChanged)
        callbacks.editsChanged();
    repaint();

    // With 12 notes looked at and 2 left as sung, the message says 10.
    auto message = TRANS ("%n% notes pulled towards the key (%level%).")
                       .replace ("%n%", juce::String (n - (int) left.size()))
                       .replace ("%level%", levelName());
    if (! left.empty())
        message << " "
                << TRANS ("%n% notes sung outside the key were left as sung and are outlined in red: listen and move them if they are wrong.")
                       .replace ("%n%", juce::String ((int) left.size()));
    StudioToast::show (StudioToast::done, TRANS ("Fix off-pitch notes"), message, 5000, this);
}

void PitchEditorView::alignSelectedToBeat()
{
    const auto* beats = validBeats();
    if (beats == nullptr || selection.empty() || analysis == nullptr)
        return;
    if (callbacks.pushUndo)
        callbacks.pushUndo();
    // Goes from left to right, since each note finds its own nearest beat and there is no common
    // direction as in a drag.
    for (const int index : pickedIndices (false))
    {
        const auto& note = notes[(size_t) index];
        const auto t = noteTimeOf (note.id);
        const double start = note.start + t.shiftMs / 1000.0;
        const double snapped = beats->snap (start);
        // The distance to the beat is added to the shift already there: a note sung at 2.00 with a
        // shift of 30 ms stands at 2.03, and snapping to 2.00 gives -30 + 30 = 0.
        const float shift = timestretch::clampNoteShift (notes, edit, index, (float) ((snapped - start) * 1000.0) + t.shiftMs);
        edit.setNoteTime ({ note.id, shift, t.stretch });
    }
    editsDone();
    repaint();
}
