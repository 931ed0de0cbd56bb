// Compact mode: the main window steps aside for the edge bar, which asks the window for the
// rest through its callbacks.
#include "ui/main/PluginEditor.h"

#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "karaoke/ui/KaraokeWindow.h"
#include "quick/QuickActions.h"
#include "quick/ui/EdgeBar.h"
#include "quick/ui/EdgeBarDropGuide.h"
#include "takes/ui/FloatingRecorder.h"
#include "ui/HeaderPopover.h"
#include "ui/SettingsPanel.h"
#include "karaoke/ui/ScoreHub.h"

namespace
{
using Weak = juce::Component::SafePointer<LarimonAudioProcessorEditor>;

void setFloatingRecorderCompact (FloatingRecorder* floating, bool compact)
{
    if (floating == nullptr)
        return;
    floating->suppressed = compact;
    floating->updateVisibility();
}
} // namespace

// Needs a device holder and a document window, and does nothing when already compact. The bar
// comes up before the window is hidden, so the user is not left without either.
void LarimonAudioProcessorEditor::enterCompactMode()
{
    auto* window = documentWindow();
    if (edgeBarMode || ! context.deviceHolder || window == nullptr)
        return;
    // Built on the first entry and then kept: leaveCompactMode() only hides the bar.
    if (edgeBar == nullptr)
        makeEdgeBar();
    // This has to come before the window is hidden, because isShowing() is false for children of a
    // hidden window and an open popover would be passed over.
    for (auto* child : getChildren())
        if (auto* popover = dynamic_cast<HeaderPopover*> (child); popover != nullptr && popover->isShowing())
            popover->dismiss();
    edgeBarMode = true;
    setFloatingRecorderCompact (floatingRecorder.get(), true);
    edgeBar->showBar();
    window->setVisible (false);
}

void LarimonAudioProcessorEditor::leaveCompactMode()
{
    if (! edgeBarMode)
        return;
    // Cleared first because bringToFront() below calls this method while the flag is set; left
    // set, the two would call each other without end.
    edgeBarMode = false;
    if (edgeBar != nullptr)
    {
        // A level change still in progress is ended and the flyout and drop guide are put away
        // before the bar itself, so none of them stays behind on its own.
        edgeBar->endLevelChange();
        edgeBar->closeFlyout();
        if (auto* guide = edgeBar->getDropGuide())
            guide->setVisible (false);
        edgeBar->setVisible (false);
        edgeBar->stopTimer();
    }
    if (auto* window = documentWindow())
        window->setVisible (true);
    setFloatingRecorderCompact (floatingRecorder.get(), false);
    // A preset may have been chosen from the bar meanwhile, so the window's own selection is
    // brought up to date.
    syncPresetSelection();
    bringToFront();
}

// In compact mode the work is left to leaveCompactMode(), which calls back here with the flag
// cleared. Otherwise the document window is restored and raised. Without one, the native peer is
// restored, and the top component is raised only if it sits on the desktop itself.
void LarimonAudioProcessorEditor::bringToFront()
{
    if (edgeBarMode)
    {
        leaveCompactMode();
        return;
    }
    auto* top = getTopLevelComponent();
    if (auto* window = documentWindow())
    {
        window->setMinimised (false);
        top->toFront (true);
        return;
    }
    auto* peer = getPeer();
    if (peer == nullptr && getParentComponent() != nullptr)
        peer = getParentComponent()->getPeer();
    if (peer != nullptr)
        peer->setMinimised (false);
    if (top->isOnDesktop())
        top->toFront (true);
}

// The main window is hidden in compact mode, so the modal is anchored to this editor before the
// action can open anything in it. The action runs at once, in either mode; an empty one is
// skipped.
void LarimonAudioProcessorEditor::runFromCompactMode (std::function<void()> action)
{
    if (edgeBarMode)
        studioModal->anchor = this;
    if (action != nullptr)
        action();
}

void LarimonAudioProcessorEditor::openLastTakeFromBar()
{
    // The recorder's last take comes first. If its folder is gone, the remembered lastTakeFolder
    // is used when it still exists; if neither does, the recorder's path is passed on unchanged.
    auto folder = processor.recorder.getLastTake().folder;
    if (! folder.isDirectory() && juce::File (lastTakeFolder).isDirectory())
        folder = juce::File (lastTakeFolder);
    runFromCompactMode ([this, folder] { openRecordings (folder, true); });
}

void LarimonAudioProcessorEditor::customiseEdgeBar()
{
    runFromCompactMode ([this] {
        openSettings (-1);
        // The sections are built on opening, so the index is known from here on.
        auto* panel = dynamic_cast<SettingsPanel*> (studioModal->getContent());
        // A negative index means there is no such section, and the settings stay where
        // openSettings() put them.
        if (panel != nullptr && settingsPage.compactModeSection >= 0)
            panel->showSection (settingsPage.compactModeSection);
    });
}

void LarimonAudioProcessorEditor::makeEdgeBar()
{
    edgeBar = makeChild<EdgeBar> (processor, *lookAndFeel);
    auto& bar = *edgeBar;
    const Weak weak (this);
    // Each callback acts only while the window exists.
    auto act = [weak] (void (LarimonAudioProcessorEditor::*step)()) {
        return [weak, step] {
            if (auto* w = weak.getComponent())
                (w->*step)();
        };
    };
    // Like act, but the step runs through runFromCompactMode() and so gets the modal anchored. The
    // inner lambda can hold the plain pointer because the action has finished before
    // runFromCompactMode() returns.
    auto viaWindow = [weak] (void (LarimonAudioProcessorEditor::*step)()) {
        return [weak, step] {
            if (auto* w = weak.getComponent())
                w->runFromCompactMode ([w, step] { (w->*step)(); });
        };
    };

    bar.onOpenFullWindow = act (&LarimonAudioProcessorEditor::leaveCompactMode);
    bar.onRecord = act (&LarimonAudioProcessorEditor::toggleRecordingFromBar);
    // act is enough here and for onCustomise: both methods go through runFromCompactMode()
    // themselves.
    bar.onOpenRecordings = act (&LarimonAudioProcessorEditor::openLastTakeFromBar);
    bar.onCustomise = act (&LarimonAudioProcessorEditor::customiseEdgeBar);
    bar.onQuit = viaWindow (&LarimonAudioProcessorEditor::closeFromDrawnButton);
    bar.onAskSpeakersOn = viaWindow (&LarimonAudioProcessorEditor::confirmSpeakerMode);
    bar.onSetSpeakers = [weak] (bool on) {
        if (auto* w = weak.getComponent())
            w->setSpeakerMode (on);
    };
    bar.isSpeakersOn = [weak] {
        auto* w = weak.getComponent();
        return w != nullptr && w->isSpeakerModeOn();
    };
    // The bar's presets are the window's own list; choosing one goes through the preset cell.
    bar.getPresets = [weak] {
        auto* w = weak.getComponent();
        return w != nullptr ? w->buildPresetEntries() : std::vector<PresetPicker::Entry>();
    };
    bar.getCurrentPreset = [weak] {
        auto* w = weak.getComponent();
        if (w == nullptr)
            return 0;
        // The combo box is the source of the id, so it is synced before it is read. The 0 given
        // for a missing window is also what a combo box reports with nothing selected.
        w->syncPresetSelection();
        return w->presetCombo.getSelectedId();
    };
    bar.onApplyPreset = [weak] (int id) {
        if (auto* w = weak.getComponent())
        {
            w->choosePreset (id);
            w->requestRepaint();
        }
    };
    bar.onPresetRestored = [weak] {
        if (auto* w = weak.getComponent())
        {
            w->syncPresetSelection();
            w->requestRepaint();
        }
    };
    bar.onToggleKaraoke = viaWindow (&LarimonAudioProcessorEditor::openKaraokeWindow);
    bar.isKaraokeOpen = [weak] {
        auto* w = weak.getComponent();
        return w != nullptr && w->karaokeWindow != nullptr && w->karaokeWindow->isShowing();
    };
    bar.onToggleScoring = [weak] {
        if (auto* w = weak.getComponent(); w != nullptr && w->scoreHub != nullptr)
            w->scoreHub->setScoringEnabled (! w->scoreHub->isScoringOn(), w);
    };
    // Without a score hub this reads as off, and the toggle above does nothing.
    bar.isScoringOn = [weak] {
        auto* w = weak.getComponent();
        return w != nullptr && w->scoreHub != nullptr && w->scoreHub->isScoringOn();
    };
}
