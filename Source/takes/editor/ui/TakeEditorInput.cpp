// The take editor's presses, drags, wheel and keys, and the Auto tidy and Reset actions.

#include "takes/editor/ui/TakeEditor.h"
#include "takes/editor/ui/PitchEditorView.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "takes/editor/TakeEditGestures.h"
#include "ui/StudioToast.h"

#include <cmath>

// Turns mouse, wheel and key input into edits, selections, view changes and playback moves. A
// press is hit-tested to a zone, which either acts at once or is stored in dragZone; mouseDrag
// then works from dragZone, and mouseUp finishes the gesture and resets it. Dragging a trim line
// or fade handle takes its undo step on the press, so the whole drag is undone in one go.
// Selection and view changes are not part of the edit and take no undo step. Pixels become seconds
// through xToTime on the wave and overviewTime on the overview bar.
void TakeEditor::seekPreview (double seconds)
{
    // The inner jmax keeps the upper limit from falling below the lower one, which jlimit
    // requires.
    if (processor.takePlayer.hasTake())
        processor.takePlayer.setPosition (juce::jlimit (0.0, juce::jmax (0.0, takeLength()), seconds));
    repaint();
}

bool TakeEditor::overWave (juce::Point<int> p) const
{
    return mode == waveformMode && layout.content.contains (p);
}

double TakeEditor::overviewTime (int x) const
{
    // With a 60 s take and a bar 200 pixels wide starting at x = 10, a press at x = 60 gives 60 *
    // 50 / 200 = 15 s. The width is at least 1 to avoid dividing by zero. The result is not
    // clamped, so a drag past the bar's ends gives times outside the take.
    const auto& bar = layout.overview;
    return takeLength() * (x - bar.getX()) / juce::jmax (bar.getWidth(), 1);
}

void TakeEditor::mouseDown (const juce::MouseEvent& e)
{
    using Z = TakeEditorLayout;
    // Without the focus, keyPressed would not receive the shortcuts after a click.
    grabKeyboardFocus();
    const int x = e.x;
    auto& ed = edit();
    switch (hitTestZone (e.getPosition()))
    {
        case Z::recordingsChip: backToRecordings(); break;
        case Z::autoTidyChip: autoTidy(); break;
        case Z::resetChip: resetEdits(); break;
        case Z::playButton: togglePlay(); break;
        case Z::wave:
            dragZone = Z::wave;
            // The anchor is kept twice: as a time, to be one end of the selection, and as a pixel,
            // to tell a click from a drag.
            dragAnchorTime = xToTime (x);
            dragAnchorX = x;
            dragMoved = false;
            break;
        case Z::inLine: case Z::outLine: case Z::fadeInHandle: case Z::fadeOutHandle:
            pushUndo();
            dragZone = hitTestZone (e.getPosition());
            break;
        case Z::firstMute: case Z::secondMute:
        {
            const size_t line = hitTestZone (e.getPosition()) == Z::firstMute ? 0 : 1;
            pushUndo();
            ed.lineMuted[line] = ! ed.lineMuted[line];
            editsChanged();
            break;
        }
        case Z::loudnessRow: toggleNormalise(); break;
        case Z::loudnessTarget: showLoudnessMenu(); break;
        case Z::fileTypeBox: showFormatMenu(); break;
        case Z::exportButton:
            if (needsRender())
                renderNotice (false);
            else
                exportTake();
            break;
        case Z::videoButton: makeVideo(); break;
        case Z::cancelButton: cancelExport(); break;
        case Z::selectionStartEdge: case Z::selectionEndEdge: dragZone = hitTestZone (e.getPosition()); break;
        case Z::silenceChip: toggleSilence(); break;
        case Z::regionChip: openRegionPanel(); break;
        case Z::otherTakesChip: showOtherTakesMenu(); break;
        case Z::cleanNoiseChip: cleanNoise(); break;
        case Z::overviewBar:
        {
            const double t = overviewTime (x);
            const double shown = timeView.viewLength();
            if (shown > 0.0)
            {
                // A press outside the shown part first centres the view there. With 10 s shown, a
                // press at 40 s asks for a view starting at 35 s.
                if (t < timeView.viewStart() || t > timeView.viewStart() + shown)
                    setView (t - shown / 2.0, shown);
                // Read after setView, since the view may just have moved. The drag subtracts this
                // offset so that the view does not jump to put its start under the pointer.
                dragGrabOffset = t - timeView.viewStart();
                dragZone = Z::overviewBar;
            }
            else
                seekPreview (t);
            break;
        }
        case Z::zoomInButton: zoomAt (timeView.viewStart() + visibleSeconds() / 2.0, 2.0); break;
        case Z::zoomOutButton: zoomAt (timeView.viewStart() + visibleSeconds() / 2.0, 0.5); break;
        case Z::fitButton: setView (0.0, takeLength()); break;
        case Z::undoButton: undo(); break;
        case Z::redoButton: redo(); break;
        case Z::waveformTab: setMode (waveformMode); break;
        case Z::pitchTab: setMode (pitchMode); break;
        case Z::voiceTab: setMode (voiceMode); break;
        case Z::masterTab: setMode (masterMode); break;
        default: break;
    }
}

void TakeEditor::mouseDrag (const juce::MouseEvent& e)
{
    using Z = TakeEditorLayout;
    if (dragZone == Z::none)
        return;
    const double t = xToTime (e.x);
    const double L = takeLength();
    auto& ed = edit();
    using H = takegestures::Handle;
    switch (dragZone)
    {
        case Z::wave:
            // Less than 4 pixels of movement still counts as a click. Once dragMoved is set the
            // test no longer applies, so the selection can be dragged back to a narrow one.
            if (! dragMoved && std::abs (e.x - dragAnchorX) < 4)
                return;
            dragMoved = true;
            playSelectionOnly = false;
            setSelection (t, dragAnchorTime);
            return;
        case Z::inLine: takegestures::dragHandle (ed, H::inLine, t, L); break;
        case Z::outLine: takegestures::dragHandle (ed, H::outLine, t, L); break;
        case Z::fadeInHandle: takegestures::dragHandle (ed, H::fadeIn, t, L); break;
        case Z::fadeOutHandle: takegestures::dragHandle (ed, H::fadeOut, t, L); break;
        case Z::selectionStartEdge: case Z::selectionEndEdge:
        {
            // The edge that is not being dragged stays fixed and is read afresh on each move.
            const double other = dragZone == Z::selectionStartEdge ? timeView.selectionEnd : timeView.selectionStart;
            setSelection (t, other);
            // When the pointer crosses the fixed edge the roles swap. With a selection of 2 to 5
            // s, dragging the start to 6 s makes 5 s the fixed end and 6 s the moving one, so the
            // drag goes on as the end edge.
            dragZone = t < other ? Z::selectionStartEdge : Z::selectionEndEdge;
            return;
        }
        case Z::overviewBar: setView (overviewTime (e.x) - dragGrabOffset, timeView.viewLength()); return;
        default: return;
    }
    // Reached only by the trim lines and fade handles; the selection and view cases have returned,
    // as they leave the edit unchanged.
    editsChanged();
}

void TakeEditor::mouseUp (const juce::MouseEvent& e)
{
    using Z = TakeEditorLayout;
    if (dragZone == Z::inLine)
        seekPreview (edit().in);
    else if (dragZone == Z::wave)
    {
        // A real drag puts the play position at the start of the selection. A drag that ended with
        // no selection is cleaned up, and a plain click clears the selection and seeks to the
        // pointer.
        if (dragMoved)
        {
            if (timeView.hasSelection())
                seekPreview (timeView.selectionStart);
            else
                clearSelection();
        }
        else
        {
            clearSelection();
            if (processor.takePlayer.hasTake())
                seekPreview (xToTime (e.x));
        }
    }
    dragZone = Z::none;
    repaint();
}

void TakeEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    using Z = TakeEditorLayout;
    if (hitTestZone (e.getPosition()) != Z::wave)
        return;
    const double t = xToTime (e.x), L = takeLength();
    for (const auto& span : edit().silences)
    {
        // The end is exclusive, so where spans of 1 to 3 s and 3 to 5 s meet, a double click at
        // exactly 3 s picks the second.
        if (span.start <= t && t < span.end)
        {
            setSelection (juce::jlimit (0.0, L, span.start), juce::jlimit (0.0, L, span.end));
            playSelectionOnly = false;
            seekPreview (timeView.selectionStart);
            return;
        }
    }
}

void TakeEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto p = e.getPosition();
    const bool onBar = layout.overview.contains (p);
    // Written as a negated comparison so that a length that is not a number is turned away as well
    // as zero. Events not used here go on to the base class, so a parent can still scroll.
    if (! (takeLength() > 0.0) || ! (onBar || overWave (p)))
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }
    if (e.mods.isCtrlDown())
    {
        // Falls back to the sideways movement when there is no vertical one.
        const double d = wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX;
        // Exponential, so equal turns in opposite directions cancel out: a delta of 0.5 zooms by 2
        // and a delta of -0.5 by one half.
        const double factor = std::pow (2.0, 2.0 * d);
        zoomAt (onBar ? timeView.viewStart() + visibleSeconds() / 2.0 : xToTime (e.x), factor);
        return;
    }
    const double shown = timeView.viewLength();
    if (shown > 0.0)
    {
        // The stronger axis wins, so both a wheel and a sideways swipe can scroll.
        const double d = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;
        // The step grows with the shown length: a delta of 0.1 with 20 s shown moves the view 2 s
        // earlier, or 1 s when the event is inertial.
        setView (timeView.viewStart() - d * shown * (wheel.isInertial ? 0.5 : 1.0), shown);
    }
}

void TakeEditor::mouseMagnify (const juce::MouseEvent& e, float scaleFactor)
{
    if (! (takeLength() > 0.0) || ! (scaleFactor > 0.0f))
        return;
    zoomAt (overWave (e.getPosition()) ? xToTime (e.x) : timeView.viewStart() + visibleSeconds() / 2.0, scaleFactor);
}

bool TakeEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool plain = ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown();
    const auto text = key.getTextCharacter();
    // With Ctrl held, the text character can be a control code (Ctrl+Z gives 26), so anything
    // below 32 falls back to the key code.
    const auto c = juce::CharacterFunctions::toLowerCase (text >= 32 ? text : (juce::juce_wchar) key.getKeyCode());
    const int code = key.getKeyCode();
    const double L = takeLength();
    const double at = processor.takePlayer.getPosition();

    if (code == juce::KeyPress::spaceKey && plain)
        togglePlay();
    else if (mods.isCtrlDown() && c == 'z')
        mods.isShiftDown() ? redo() : undo();
    else if (mods.isCtrlDown() && c == 'y')
        redo();
    else if (code == juce::KeyPress::escapeKey && plain && timeView.hasSelection())
        clearSelection();
    else if ((code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) && plain && timeView.hasSelection())
        unsilenceSelection();
    else if (c == '+' || c == '=')
        zoomAt (at, 2.0);
    else if (c == '-')
        zoomAt (at, 0.5);
    else if (c == '0')
        setView (0.0, L);
    else if (c == 'i' && takeAudio != nullptr)
    {
        pushUndo();
        takegestures::setInAt (edit(), at, L);
        editsChanged();
    }
    else if (c == 'o' && takeAudio != nullptr)
    {
        pushUndo();
        takegestures::setOutAt (edit(), at, L);
        editsChanged();
    }
    else if (c == 'm' && ! mods.isCtrlDown())
        toggleSilence();
    else
        return false;
    // Keys with no use here return false above and travel on to the parent. This includes Escape
    // and Delete without a selection.
    return true;
}

//==============================================================================
void TakeEditor::autoTidy()
{
    if (takeAudio == nullptr)
        return;
    const double D = takeLength();
    pushUndo();
    auto& ed = edit();
    // Writes the trims into the edit in place. The loudness target is left as it was; only
    // normalising is switched on.
    autoTrimTake (*takeAudio, ed);
    ed.normalize = true;
    editsChanged();
    seekPreview (juce::jlimit (0.0, D, ed.in));
    // The removed tail is measured from the end of the kept range: a 60 s take kept up to 58 s
    // reports 2 s.
    const auto kept = takegestures::keptRange (ed, D);
    const auto message = TRANS ("Cut %head% s of silence at the start and %tail% s at the end, added fades, loudness %lufs% LUFS")
                             .replace ("%head%", takegestures::formatSeconds (juce::jlimit (0.0, D, ed.in)))
                             .replace ("%tail%", takegestures::formatSeconds (D - kept.second))
                             .replace ("%lufs%", juce::String ((int) ed.targetLufs));
    StudioToast::show (StudioToast::done, TRANS ("Auto tidy"), message, 4000, this);
}

void TakeEditor::resetEdits()
{
    pushUndo();
    // The whole edit is replaced, so the parts that show its old values, the gain sliders and the
    // pitch panel, are brought into line before editsChanged announces the change.
    edit() = takegestures::freshEdit();
    clearSelection();
    syncLineGainSliders();
    pitchPanel->editsReplaced();
    editsChanged();
}
