// Pointer and keyboard input on the painted surface: hover, the click dispatch, the window drag,
// the wheel on the knobs and the keyboard shortcuts.
#include "ui/main/PluginEditor.h"

#include "AppSettings.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "platform/WindowUtilities.h"
#include "quick/QuickActions.h"
#include "quick/ui/QuickControlsPanel.h"
#include "sfx/ui/SoundEffectsWindow.h"
#include "ui/StudioToast.h"
#include "ui/TextMeasure.h"
#include "ui/main/MainWindowFunctions.h"
#include "karaoke/ui/ScoreHub.h"

#include <cmath>

namespace
{
using Rect = juce::Rectangle<int>;

// An empty rectangle counts as no hit, so an element that is hidden by emptying its bounds, as
// eqBadgeBounds() does with {}, drops out of hover, cursor and click tests without a check of its
// own.
bool in (const Rect& r, juce::Point<int> p) { return ! r.isEmpty() && r.contains (p); }

// Accepts null, because knobSlider() returns null for an index outside 0 to 8 and callers pass
// that result straight in. The showing test looks at the slider's parent, and a slider with no
// parent passes it.
bool knobUsable (const juce::Slider* s)
{
    return s != nullptr && s->isEnabled() && (s->getParentComponent() == nullptr || s->getParentComponent()->isShowing());
}
} // namespace

//==============================================================================
bool LarimonAudioProcessorEditor::isClickableAt (juce::Point<int> p)
{
    const auto& L = layout;
    // Only decides the cursor shape; the click itself is resolved by dispatchClick() and
    // handlePromptClick(). An element added there needs an entry here too, or it works without
    // showing the hand. The entries are pointers, so each call reads the current layout.
    const Rect* const regions[] = { &L.versionChip, &L.notificationsButton, &L.aiKeyButton, &L.fileButton, &L.audioButton,
                           &L.settingsButton, &L.compactModeButton, &L.pinButton, &L.minimiseButton, &L.closeButton,
                           &L.themeButton, &L.detectedKeyChip, &L.saveButton, &L.keyDownButton, &L.keyUpButton,
                           &L.scaleToggleButton, &L.keySelector, &L.musicKeyDownButton, &L.musicKeyValue,
                           &L.musicKeyUpButton, &L.singerButton, &L.keySuggestionsButton, &L.tuneShortcutButton,
                           &L.promptPrimaryButton, &L.promptSecondButton, &L.promptThirdButton,
                           &L.quickControlsHandle, &L.recordButton, &L.tracksButton, &L.takesButton,
                           &L.makeVideoButton, &L.micSetupButton, &L.eqButton, &L.tuneButton, &L.pkEffectsButton,
                           &L.karaokeButton, &L.scoreButton, &L.shareButton, &L.audioStatusChip,
                           &statusLine.musicEqChip, &L.levelAdviceChip, &L.singTab, &L.liveTab, &L.liveStatusPill,
                           &L.assistantButton, &L.voiceColourTab, &L.pkVoiceFxTab };
    for (const auto* r : regions)
        if (in (*r, p))
            return true;
    if (statusSegmentAt (p) >= 0)
        return true;
    for (const auto& r : L.voiceChoiceCells)
        if (in (r, p))
            return true;
    // A value label is clickable only while its knob can be changed, the same condition
    // beginKnobValueEdit() checks before it opens the text field.
    for (int i = 0; i < 9; ++i)
        if (in (L.knobValueLabels[(size_t) i], p) && knobUsable (knobSlider (i)))
            return true;
    return in (eqBadgeBounds (0), p) || in (eqBadgeBounds (1), p);
}

juce::Rectangle<int> LarimonAudioProcessorEditor::eqBadgeBounds (int index)
{
    if (index < 0 || index > 1)
        return {};
    // The null test matters: quickPanelKnobsOpen() is also false when there is no panel, and
    // without the test an editor with no panel would lose its badges.
    if (quickControlsPanel != nullptr && ! quickPanelKnobsOpen())
        return {};
    auto* slider = knobSlider (index);
    const auto c = layout.knobCells[(size_t) index];
    if (slider == nullptr || ! slider->isVisible() || c.isEmpty())
        return {};
    // Measured on the translated word, so the badge moves with the language. Index 0 is the music
    // knob and 1 the mic knob, in the order of knobSlider().
    const int b = textmeasure::width (index == 0 ? TRANS ("Music") : TRANS ("Mic"), juce::Font (11.0f, juce::Font::bold));
    // Centres a group made of the word (b), a gap of 5 and the badge of 24, hence b + 29, and
    // returns where the badge starts. With a cell at x 100, 60 wide, and b = 31: 130 + 31 - 30 + 5
    // = 136.
    const int x = c.getX() + c.getWidth() / 2 + b - (b + 29) / 2 + 5;
    return { x, slider->getY() - 20, 24, 15 };
}

int LarimonAudioProcessorEditor::statusSegmentAt (juce::Point<int> p) const
{
    for (int i = 0; i < 4; ++i)
        if (in (statusLine.segments[(size_t) i], p))
            return i;
    return -1;
}

LarimonAudioProcessorEditor::HoverState LarimonAudioProcessorEditor::hoverState() const
{
    // Filled by position, so the order here has to follow the order of the members in HoverState.
    return { hoverTarget,
             hoveredKnob,
             hoveredEqBadge,
             paintState.hoveredVoiceRowTab,
             paintState.hoveredVoiceChoice,
             hoveredTool,
             paintState.hoveredStatusSegment,
             paintState.micSetupHovered,
             paintState.quickControlsHandleHovered };
}

//==============================================================================
void LarimonAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
{
    // Layout rectangles are in editor coordinates, while an event carries the coordinates of the
    // component it was raised on, so it is converted first.
    const auto p = e.getEventRelativeTo (this).getPosition();
    const auto& L = layout;
    auto& ps = paintState;

    setMouseCursor (isClickableAt (p) ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    // Stores a hover value and repaints its area only when the value differs. Mouse moves arrive
    // in quick succession, and most of them change nothing. The area is cut to the editor's bounds
    // before it is requested.
    auto update = [this] (auto& member, auto value, Rect area) {
        if (member != value)
        {
            member = value;
            requestRepaint (area.getIntersection (getLocalBounds()));
        }
    };

    update (ps.quickControlsHandleHovered, in (L.quickControlsHandle, p), L.quickControlsHandle);

    // -1 means no knob. Labels of unusable knobs are skipped, so they do not light up.
    int knob = -1;
    for (int i = 0; i < 9; ++i)
        if (in (L.knobValueLabels[(size_t) i], p) && knobUsable (knobSlider (i)))
            knob = i;
    update (hoveredKnob, knob, L.knobCard);

    update (hoveredEqBadge, in (eqBadgeBounds (1), p) ? 1 : in (eqBadgeBounds (0), p) ? 0 : -1, L.knobCard);
    update (ps.micSetupHovered, in (L.micSetupButton, p), L.toolRow);

    // The numbers are the identity of a hovered element for the painting code: paintKeyStrip()
    // compares hoverTarget with 18 for the singer button and 19 for the suggestion chip. Changing
    // a number here means changing it where it is painted. The first rectangle hit wins.
    const std::pair<const Rect*, int> targets[] = {
        { &L.versionChip, 0 },       { &L.notificationsButton, 15 }, { &L.aiKeyButton, 1 },
        { &L.audioButton, 16 },      { &L.assistantButton, 25 },     { &L.fileButton, 2 },
        { &L.settingsButton, 3 },    { &L.pinButton, 26 },           { &L.compactModeButton, 27 },
        { &L.minimiseButton, 6 },    { &L.closeButton, 7 },          { &L.themeButton, 8 },
        { &L.saveButton, 17 },       { &L.singerButton, 18 },        { &L.keySuggestionsButton, 19 },
        { &L.tuneShortcutButton, 20 }, { &L.shareButton, 10 },       { &L.audioStatusChip, 14 },
        { &statusLine.musicEqChip, 28 }, { &L.levelAdviceChip, 24 }, { &L.singTab, 21 },
        { &L.liveTab, 22 },          { &L.liveStatusPill, 23 },
    };
    int target = -1;
    for (const auto& [r, id] : targets)
        if (in (*r, p))
        {
            target = id;
            break;
        }
    // The old and the new target can lie in different parts of the window, for instance header and
    // key strip, so the whole editor is repainted instead of one row.
    update (hoverTarget, target, getLocalBounds());

    // 1 and 0 are the same page numbers that dispatchClick() writes to voiceRowPage for these two
    // tabs.
    update (ps.hoveredVoiceRowTab, in (L.pkVoiceFxTab, p) ? 1 : in (L.voiceColourTab, p) ? 0 : -1, L.voiceColourRow);
    int choice = -1;
    for (int i = 0; i < 6; ++i)
        if (in (L.voiceChoiceCells[(size_t) i], p))
            choice = i;
    update (ps.hoveredVoiceChoice, choice, L.voiceColourRow);

    // The position in this array is the value of hoveredTool, so the order is part of the contract
    // with whoever reads it. The share button is also in the target list above: over it
    // hoverTarget is 10 and hoveredTool is 5.
    const Rect* tools[] = { &L.recordButton, &L.micSetupButton, &L.eqButton,      &L.tuneButton,
                            &L.pkEffectsButton, &L.shareButton, &L.takesButton,  &L.karaokeButton,
                            &L.scoreButton,  &L.makeVideoButton, &L.tracksButton };
    int tool = -1;
    for (int i = 0; i < 11; ++i)
        if (in (*tools[i], p))
            tool = i;
    update (hoveredTool, tool, L.toolRow);

    update (ps.hoveredStatusSegment, statusSegmentAt (p), L.statusBar);
}

void LarimonAudioProcessorEditor::mouseExit (const juce::MouseEvent&)
{
    auto& ps = paintState;
    // Leaving with nothing highlighted costs no repaint. A new hover field has to be added to this
    // test and to the reset below, or its highlight stays after the pointer has left.
    const bool any = hoverTarget != -1 || hoveredKnob != -1 || hoveredEqBadge != -1 || hoveredTool != -1
                     || ps.hoveredVoiceRowTab != -1 || ps.hoveredVoiceChoice != -1 || ps.hoveredStatusSegment != -1
                     || ps.micSetupHovered || ps.quickControlsHandleHovered;
    if (! any)
        return;
    hoverTarget = hoveredKnob = hoveredEqBadge = hoveredTool = -1;
    ps.hoveredVoiceRowTab = ps.hoveredVoiceChoice = ps.hoveredStatusSegment = -1;
    ps.micSetupHovered = ps.quickControlsHandleHovered = false;
    requestRepaint();
}

//==============================================================================
void LarimonAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    const auto e = event.getEventRelativeTo (this);
    const auto p = e.getPosition();
    const bool right = e.mods.isRightButtonDown();

    // Clears a drag whose mouseUp did not arrive, so that this press cannot go on moving the
    // window from old start positions.
    windowDragActive = false;
    // Prompts get the first look at a left press; a press they take ends here and reaches neither
    // the toast nor the elements below.
    if (! right && handlePromptClick (p))
        return;
    // Committed before the dispatch, because the same press may open the field on another knob and
    // overwrite editingKnob. With knob 2 being edited and the label of knob 4 pressed, the typed
    // text still goes to knob 2. The editingKnob test comes first so that knobEditor() does not
    // create the field for nothing.
    if (editingKnob >= 0 && ! knobEditor().getBounds().contains (p))
        commitKnobValueEdit();
    // A toast lies over the painted surface, so it takes the press before any element underneath
    // it.
    if (StudioToast::handleClick (p, this))
    {
        repaint();
        return;
    }
    dispatchClick (e, p, right);
}

// A chain in which the first matching rectangle wins and returns, so the order of the tests is the
// priority where rectangles overlap. Both mouse buttons come through here; where the right one has
// its own meaning the branch looks at the flag.
void LarimonAudioProcessorEditor::dispatchClick (const juce::MouseEvent& e, juce::Point<int> p, bool right)
{
    const auto& L = layout;
    auto at = [p] (const Rect& r) { return in (r, p); };

    if (at (L.versionChip))
    {
        // A required update outranks an available one; with neither, the chip is a shortcut to the
        // settings.
        if (updateRequired)
            return openUpdateDialog (false);
        if (updateAvailable)
            return toggleUpdatePopover();
        return openSettingsPage();
    }
    if (at (L.notificationsButton))
        return toggleNotificationPanel();
    if (at (L.singTab))
        return showPage (0, false);
    if (at (L.liveTab))
        return showPage (1, false);
    if (at (L.liveStatusPill))
    {
        if (livePage == nullptr)
            return showPage (1, true);
        // Result 1 means the user is asked before the camera is turned off, 2 opens the live page.
        // Any other result needs no further step, and the repaint below shows the new state.
        const int result = livePage->turnVirtualCameraOn();
        if (result == 1)
        {
            pendingAction ("askTurnCameraOff");
            confirmCameraOff();
        }
        else if (result == 2)
            showPage (1, true);
        requestRepaint (L.headerBar.getUnion (L.tabBar));
        return;
    }
    if (at (L.aiKeyButton))
        return setAiKey (! aiKeyActive);
    if (at (L.audioButton))
        return openAudioRouting();
    if (at (L.assistantButton))
        return showAssistantPanel (! inputs.assistantVisible);
    if (at (L.fileButton))
        return showFileMenu();
    if (at (L.settingsButton))
        return openSettingsPage();
    if (at (L.pinButton))
        return togglePin();
    if (at (L.compactModeButton))
    {
        // Deferred so that the switch to compact mode runs after this mouse handler has returned,
        // not in the middle of it. The editor may be deleted before the message is delivered, so
        // the callback holds a SafePointer and does nothing when it has become null.
        juce::MessageManager::callAsync ([weak = juce::Component::SafePointer<LarimonAudioProcessorEditor> (this)] {
            if (auto* w = weak.getComponent())
                w->enterCompactMode();
        });
        return;
    }
    if (at (L.minimiseButton))
        return minimiseWindow();
    if (at (L.closeButton))
    {
        // In the plug-in the host owns the window.
        if (context.application)
            closeFromDrawnButton();
        return;
    }
    if (at (L.themeButton))
        return showThemeMenu();
    // Has to come after the header's buttons, which would otherwise start a window drag instead of
    // acting. In the plug-in the press still ends here, but no drag begins because
    // documentWindow() returns null.
    if (at (L.headerBar) && ! right)
        return beginWindowDragAtScreen (localPointToGlobal (p));

    if (at (L.detectedKeyChip))
        return openTunePage();
    if (at (L.keySelector))
        return showKeyScaleMenu();
    if (at (L.saveButton))
        return showSavePresetDialog ({});
    if (at (L.keyDownButton) || at (L.keyUpButton))
    {
        // Picking a key by hand switches the automatic key off first, as does changing the scale
        // below.
        setAiKey (false);
        // With nothing selected the combo reports -1, which is treated as the first key.
        const int index = juce::jmax (0, keyCombo.getSelectedItemIndex());
        // Steps round the twelve keys. Down adds 11 instead of subtracting 1, which keeps the
        // value positive for the remainder: from 0 down gives 11 % 12 = 11, from 11 up gives 12 %
        // 12 = 0. The synchronous notification lets listeners apply the key before the repaint is
        // requested.
        keyCombo.setSelectedItemIndex ((index + (at (L.keyUpButton) ? 1 : 11)) % 12, juce::sendNotificationSync);
        return requestRepaint (L.keyRow);
    }
    if (at (L.scaleToggleButton))
    {
        setAiKey (false);
        // Toggles between the first two entries; any index other than 0, including no selection,
        // goes to 0.
        scaleCombo.setSelectedItemIndex (scaleCombo.getSelectedItemIndex() == 0 ? 1 : 0, juce::sendNotificationSync);
        return requestRepaint (L.keyRow);
    }
    if (at (L.tuneShortcutButton))
        return openTunePageForSinger (mainwindow::getActiveSingerId (processor));
    if (at (L.singerButton))
        return showSingersMenu ({});
    if (at (L.keySuggestionsButton))
        return applyKeySuggestion();
    if (at (L.musicKeyDownButton))
        return stepMusicKey (-1);
    if (at (L.musicKeyValue))
        return stepMusicKey (0);
    if (at (L.musicKeyUpButton))
        return stepMusicKey (1);
    if (at (L.levelAdviceChip))
        return applyLevelAdvice();
    if (at (L.quickControlsHandle))
    {
        if (quickControlsPanel != nullptr)
            quickControlsPanel->setExpanded (! quickControlsPanel->isExpanded());
        return;
    }
    // The badge numbers and the window's argument run in opposite order: badge 0 (music) opens 2,
    // badge 1 (mic) opens 1. The music chip in the status line also opens 2, and the EQ tool
    // button opens 0.
    if (at (eqBadgeBounds (0)))
        return openEqWindow (2);
    if (at (eqBadgeBounds (1)))
        return openEqWindow (1);
    // A press on the label of an unusable knob ends here as well: beginKnobValueEdit() refuses it,
    // and the press does not fall through to a window drag.
    for (int i = 0; i < 9; ++i)
        if (at (L.knobValueLabels[(size_t) i]))
            return beginKnobValueEdit (i);
    if (at (L.voiceColourTab) || at (L.pkVoiceFxTab))
    {
        const int page = at (L.pkVoiceFxTab) ? 1 : 0;
        if (paintState.voiceRowPage != page)
        {
            paintState.voiceRowPage = page;
            requestRepaint (L.voiceColourRow);
        }
        return;
    }
    for (int i = 0; i < 6; ++i)
        if (at (L.voiceChoiceCells[(size_t) i]))
            return chooseVoiceChoice (i, right);
    if (at (L.recordButton))
    {
        if (right)
        {
            pendingAction ("showRecordMenu");
            return showRecordMenu();
        }
        return toggleRecording();
    }
    if (at (L.tracksButton))
    {
        pendingAction ("showRecordMenu");
        return showRecordMenu();
    }
    if (at (L.takesButton))
    {
        pendingAction ("openRecordings");
        return openRecordings ({}, false);
    }
    if (at (L.makeVideoButton))
    {
        pendingAction ("openVideoMaker");
        return openVideoMaker ({}, this);
    }
    if (at (L.micSetupButton))
        return openMicSetup();
    if (at (L.eqButton))
        return openEqWindow (0);
    if (at (L.tuneButton))
        return openTunePage();
    if (at (L.pkEffectsButton))
        return togglePkEffectsWindow();
    if (at (L.karaokeButton))
        return openKaraokeWindow();
    // Without a score hub the press is not taken here and runs on to the remaining tests.
    if (at (L.scoreButton) && scoreHub != nullptr)
    {
        // The last 22 pixels of the button are a separate zone for the settings. With the right
        // edge at 500, a left press at x 477 toggles scoring and one at 478 opens the settings; a
        // right press opens them anywhere on the button.
        if (! right && p.x < L.scoreButton.getRight() - 22)
            scoreHub->setScoringEnabled (! scoreHub->isScoringOn(), this);
        else
            scoreHub->buildSettingsSection (localAreaToGlobal (L.scoreButton), this);
        return requestRepaint (L.scoreButton.expanded (2));
    }
    if (at (L.shareButton))
        return openCommunityPage (right ? 1 : 0);
    if (at (statusLine.musicEqChip))
        return openEqWindow (2);
    if (at (L.audioStatusChip))
    {
        setAudioMenuAnchor (localAreaToGlobal (L.audioStatusChip));
        return showAudioStatusMenu();
    }

    // A left press that nothing took moves the window, so bare surface acts as a title bar. A
    // right press there has no effect.
    if (! dispatchFallback (e, p, right) && ! right)
        beginWindowDragAtScreen (e.getScreenPosition());
}

bool LarimonAudioProcessorEditor::dispatchFallback (const juce::MouseEvent&, juce::Point<int> p, bool right)
{
    // The paired-theme spot of the 1160 x 800 window lies inside the Settings button, so it acts
    // only where no element took the click.
    if (getWidth() == 1160 && getHeight() == 800 && p.y == 25 && std::abs (p.x - 960) <= 2)
    {
        // Reached only for y 25 and x from 958 to 962, at exactly the window size tested above.
        switchToPairedTheme();
        return true;
    }

    // The || binds tighter than the ?:, so both conditions guard the lookup. An editor that is
    // neither the application nor holds the device reports no segment and leaves the press to the
    // caller.
    const int segment = context.application || context.deviceHolder ? statusSegmentAt (p) : -1;
    if (segment >= 0)
    {
        // The anchor has to be set before either menu opens. It is in screen coordinates, as for
        // the audio status chip.
        setAudioMenuAnchor (localAreaToGlobal (statusLine.segments[(size_t) segment]));
        // Segment 3 leads to the microphone with either button, segment 0 only with the right one.
        // A left press on segment 0, and presses on 1 and 2, open the sound card menu.
        if (segment == 3 || (segment == 0 && right))
            showMicrophoneMenu();
        else
            showSoundCardMenu();
        return true;
    }

    // Empty space does nothing: every action has its drawn element.
    return false;
}

void LarimonAudioProcessorEditor::switchToPairedTheme()
{
    setTheme (theme::presetById (theme::ensureLoaded().current.load()).pairId);
}

//==============================================================================
juce::DocumentWindow* LarimonAudioProcessorEditor::documentWindow() const
{
    // In the plug-in the editor sits in the host's own window: no window operations there.
    return context.application ? findParentComponentOfClass<juce::DocumentWindow>() : nullptr;
}

void LarimonAudioProcessorEditor::beginWindowDrag (juce::Point<int> editorPosition)
{
    beginWindowDragAtScreen (localPointToGlobal (editorPosition));
}

void LarimonAudioProcessorEditor::dragWindowTo (juce::Point<int> editorPosition)
{
    dragWindowToScreen (localPointToGlobal (editorPosition));
}

// Works in screen coordinates because the editor moves along with the window: a position relative
// to the editor would shift under the pointer during the drag.
void LarimonAudioProcessorEditor::beginWindowDragAtScreen (juce::Point<int> screenPoint)
{
    auto* window = documentWindow();
    // A full-screen or kiosk window has no position of its own to drag. The flag then stays false
    // and mouseDrag() ignores the gesture.
    if (window == nullptr || window->isFullScreen() || window->isKioskMode())
        return;
    windowDragActive = true;
    dragStartWindowPos = window->getPosition();
    dragStartMousePos = screenPoint;
}

void LarimonAudioProcessorEditor::dragWindowToScreen (juce::Point<int> screenPoint)
{
    if (! windowDragActive)
        return;
    // Computed from the start of the drag, not from the previous event, so errors cannot add up.
    // Window start (100, 50), press at (400, 60), pointer now at (430, 80): the window goes to
    // (130, 70). The window is looked up again on each move and its current size is kept.
    if (auto* window = documentWindow())
        window->setBounds (juce::Rectangle<int> (window->getWidth(), window->getHeight())
                               .withPosition (dragStartWindowPos + (screenPoint - dragStartMousePos)));
}

void LarimonAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (windowDragActive)
        dragWindowToScreen (e.getScreenPosition());
}

void LarimonAudioProcessorEditor::mouseUp (const juce::MouseEvent&)
{
    windowDragActive = false;
}

void LarimonAudioProcessorEditor::minimiseWindow()
{
    auto* window = documentWindow();
    if (window == nullptr)
        return;
    // Through the peer: the window manager hides the window (_NET_WM_STATE_HIDDEN).
    if (auto* peer = window->getPeer())
        peer->setMinimised (true);
}

void LarimonAudioProcessorEditor::togglePin()
{
    alwaysOnTop = ! alwaysOnTop;
    // Saved even when there is no window to apply it to, so the choice is kept either way.
    setSettingsValue ("windowAlwaysOnTop", alwaysOnTop);
    if (auto* window = documentWindow())
        if (auto* peer = window->getPeer())
        {
            mirel::platform::setKeptAbove (peer->getNativeHandle(), alwaysOnTop);
            // Records what was really handed to the window system, so it changes only when a peer
            // exists.
            refresh.keptAboveApplied = alwaysOnTop ? 1 : 0;
        }
    requestRepaint (layout.headerBar);
}

//==============================================================================
void LarimonAudioProcessorEditor::stepMusicKey (int how)
{
    // Transposing acts on music that passes through the processor. Otherwise the press only
    // explains itself in a toast, and the parameter stays as it is.
    if (! processor.controls.musicMixedIn.load())
    {
        StudioToast::show (0, TRANS ("Transpose needs the music through Mirel"),
                           TRANS ("You hear the original track directly, so only the livestream would change key. "
                                  "Play the music through Mirel (Output settings) to transpose it."),
                           5000, this);
        return;
    }
    int value = 0;
    // Any non-zero step is relative to the current value, while 0 skips this and leaves value at
    // 0. The limit is applied in setMusicTranspose(): at 12 a step up asks for 13 and stays at 12.
    if (how != 0)
        if (auto* raw = processor.parameters.getRawParameterValue (ParamIDs::MUSIC_TRANSPOSE))
            value = (int) raw->load() + how;
    setMusicTranspose (value);
}

//==============================================================================
void LarimonAudioProcessorEditor::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& w)
{
    const auto p = event.getEventRelativeTo (this).getPosition();
    int knob = -1;
    // Both the knob's cell and its value label react to the wheel. When neither is hit, knob stays
    // -1, knobSlider() returns null and knobUsable() ends the handler.
    for (int i = 0; i < 9 && knob < 0; ++i)
        if (in (layout.knobCells[(size_t) i], p) || in (layout.knobValueLabels[(size_t) i], p))
            knob = i;
    auto* slider = knobSlider (knob);
    if (! knobUsable (slider))
        return;

    // The axis with the larger movement counts, so a sideways wheel or trackpad gesture turns the
    // knob too.
    const float delta = std::abs (w.deltaY) >= std::abs (w.deltaX) ? w.deltaY : w.deltaX;
    if (std::abs (delta) <= 0.0001f)
        return;
    // Shift gives finer steps, and a movement too small for a whole step still counts as one in
    // its direction. A delta of 0.1 gives 1.8, rounded to 2; with Shift it gives 0.4, raised to 1.
    double step = delta * (event.mods.isShiftDown() ? 4.0 : 18.0);
    step = std::abs (step) < 1.0 ? (delta > 0 ? 1.0 : -1.0) : std::round (step);
    // The sum is rounded as well, so the wheel brings a knob to whole numbers: 42.6 plus 2 becomes
    // 45. The limits come last and have the final word.
    const double value = juce::jlimit (slider->getMinimum(), slider->getMaximum(),
                                       (double) std::round (slider->getValue() + step));
    slider->setValue (value, juce::sendNotificationSync);
    requestRepaint (layout.knobCard);
}

//==============================================================================
juce::TextEditor& LarimonAudioProcessorEditor::knobEditor()
{
    // One field, created on first use, serves all the knobs; editingKnob tells which one it
    // belongs to. The callbacks may capture this because the editor owns the field.
    if (knobValueEditor == nullptr)
    {
        knobValueEditor = std::make_unique<juce::TextEditor>();
        auto& editor = *knobValueEditor;
        editor.setJustification (juce::Justification::centred);
        editor.setFont (juce::Font (11.5f));
        // Limits the characters, not the form: text such as "1-2" can still be typed, so
        // commitKnobValueEdit() checks the parsed result.
        editor.setInputRestrictions (5, "0123456789.-");
        editor.onReturnKey = [this] { commitKnobValueEdit(); };
        editor.onFocusLost = [this] { commitKnobValueEdit(); };
        editor.onEscapeKey = [this] { cancelKnobValueEdit(); };
        // Added without being made visible; beginKnobValueEdit() shows it once it has bounds and
        // text.
        addChildComponent (editor);
    }
    return *knobValueEditor;
}

void LarimonAudioProcessorEditor::beginKnobValueEdit (int knob)
{
    auto* slider = knobSlider (knob);
    // The range is checked before the array is read, so a bad index yields an empty label and is
    // refused below.
    const auto label = knob >= 0 && knob < 9 ? layout.knobValueLabels[(size_t) knob] : Rect();
    if (! knobUsable (slider) || label.isEmpty())
        return;
    editingKnob = knob;
    const auto& pal = lookAndFeel->palette;
    auto& editor = knobEditor();
    editor.setBounds (label.getX() - 2, label.getY() - 1, label.getWidth() + 4, label.getHeight() + 2);
    // Colours are set on each opening because the field outlives a theme change. In a JUCE text
    // editor the text colour id affects only newly inserted text, hence the extra call for text
    // already there.
    editor.setColour (juce::TextEditor::backgroundColourId, pal.inputBg);
    editor.setColour (juce::TextEditor::textColourId, pal.textPrimary);
    editor.setColour (juce::TextEditor::highlightColourId, pal.accentCyan.withAlpha ((juce::uint8) 0x52));
    editor.setColour (juce::TextEditor::highlightedTextColourId, pal.textPrimary);
    editor.setColour (juce::TextEditor::outlineColourId, pal.accentCyan);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, pal.accentCyan);
    editor.applyColourToAllText (pal.textPrimary);
    // Shows the rounded value, so 42.6 opens as 43, and sends no change message.
    editor.setText (juce::String (juce::roundToInt (slider->getValue())), false);
    editor.setVisible (true);
    editor.toFront (true);
    // Comes after setVisible(), since a hidden component cannot take the focus. Selecting
    // everything last lets the first typed digit replace the old value.
    editor.grabKeyboardFocus();
    editor.selectAll();
}

//==============================================================================
bool LarimonAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Returning false leaves the key unhandled, and JUCE offers it to the parent components.
    return processor.quickActions != nullptr && processor.quickActions->handleKeyPress (key);
}

//==============================================================================
void LarimonAudioProcessorEditor::pendingAction (const char* name)
{
    // Only notes the name; each caller goes on to perform the action itself.
    inputSeams.calls.add (name);
}
