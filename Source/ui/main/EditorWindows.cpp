// The pages and windows the main window opens, and the children made for them at construction.
#include "ui/main/PluginEditor.h"

#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "dsp/MusicEqProfiles.h"
#include "karaoke/ui/KaraokeWindow.h"
#include "platform/Folders.h"
#include "presets/CommunityLibrary.h"
#include "quick/QuickActions.h"
#include "quick/ui/QuickControlsPanel.h"
#include "sfx/ui/SoundEffectsWindow.h"
#include "audio/ui/calibration/CalibrationOverlay.h"
#include "ui/main/MainWindowFunctions.h"
#include "presets/ui/CommunityPage.h"
#include "ui/pages/EqWindow.h"
#include "ui/pages/TunePage.h"
#include "karaoke/ui/ScoreHub.h"

namespace
{
using Weak = juce::Component::SafePointer<LarimonAudioProcessorEditor>;
// The karaoke window reports its closing from its own callback, so it is deleted after this pause
// and not while its code is still running.
constexpr int karaokeDeletionDelayMs = 600;
} // namespace

// Only the exact text "1" counts, and only in the program; inside a host the variable has no
// effect.
bool LarimonAudioProcessorEditor::opensKaraokeOnStart (const juce::String& variable, bool program)
{
    return program && variable == "1";
}

// Makes the children first and refreshes the knobs last, when the panel and the overlay exist. The
// callbacks hold weak pointers because they can run after the editor has been deleted.
void LarimonAudioProcessorEditor::setUpInputChildren()
{
    createQuickControlsPanel();

    calibrationOverlay = makeChild<CalibrationOverlay> (processor, *lookAndFeel);
    calibrationOverlay->mainWindow = this;
    calibrationOverlay->onClosed = [weak = Weak (this)] {
        if (auto* w = weak.getComponent())
        {
            // Cleared before refreshPrompt, so that the prompt is worked out with the welcome
            // already done.
            w->welcomePending = false;
            w->refreshPrompt();
            w->requestRepaint();
        }
    };
    calibrationOverlay->onMeasureVoiceRange = [weak = Weak (this)] {
        if (auto* w = weak.getComponent())
            w->openTunePageForSinger (mainwindow::getActiveSingerId (w->processor));
    };

    // The window is opened by a later message, not from within this set-up, so the remaining
    // set-up is finished by then.
    if (opensKaraokeOnStart (juce::SystemStats::getEnvironmentVariable ("MIREL_OPEN_KARAOKE", {}),
                             context.application))
        juce::MessageManager::callAsync ([weak = Weak (this)] {
            if (auto* w = weak.getComponent())
                w->openKaraokeWindow();
        });
    refreshKnobStates();
}

void LarimonAudioProcessorEditor::createQuickControlsPanel()
{
    // The panel is given *studioModal, which therefore has to exist before this call.
    quickControlsPanel = makeChild<QuickControlsPanel> (processor, *lookAndFeel, *studioModal);
    auto& panel = *quickControlsPanel;
    // The order matters: the knobs follow the switches first, then the size limits are renewed
    // before the window takes its new size. resized is called by hand because JUCE calls it only
    // when the size really changes, and a switch can alter the layout without that.
    panel.onChanged = [weak = Weak (this)] {
        if (auto* w = weak.getComponent())
        {
            w->syncKnobsWithQuickSwitches();
            w->refreshKnobStates();
            w->updateSizeLimits();
            w->updateWindowSize();
            w->resized();
            w->requestRepaint();
        }
    };
    // Only music and microphone have a routing menu; the other toggles are ignored.
    panel.onRoutingMenu = [weak = Weak (this)] (QuickActions::Toggle kind) {
        auto* w = weak.getComponent();
        if (w == nullptr)
            return;
        if (kind == QuickActions::Music)
            w->showMusicSourceMenu();
        else if (kind == QuickActions::Mic)
            w->showMicrophoneMenu();
    };
    panel.onOpenEq = [weak = Weak (this)] (bool music) {
        if (auto* w = weak.getComponent())
            w->openEqWindow (music ? 2 : 1);
    };
    panel.onBackgroundMouseDown = [weak = Weak (this)] (const juce::MouseEvent& e) {
        if (auto* w = weak.getComponent())
        {
            // Ends any earlier drag first, so a right click, which starts none, cannot continue an
            // old one.
            w->windowDragActive = false;
            if (! e.mods.isRightButtonDown())
                w->beginWindowDragAtScreen (e.getScreenPosition());
        }
    };
    panel.onBackgroundMouseDrag = [weak = Weak (this)] (const juce::MouseEvent& e) {
        if (auto* w = weak.getComponent())
            w->dragWindowToScreen (e.getScreenPosition());
    };
    addAndMakeVisible (panel);
}

//==============================================================================
void LarimonAudioProcessorEditor::openEqWindow (int request)
{
    auto& state = processor.parameters.state;
    EqWindow::Tab tab = EqWindow::Tab::voice;
    if (request == 2)
        tab = EqWindow::Tab::music;
    else if (request == 3)
        tab = EqWindow::Tab::tools;
    else if (request == 0)
        tab = EqWindow::tabFromKey (state.getProperty ("eqLastTab").toString());

    auto window = std::make_unique<EqWindow> (processor, *lookAndFeel, tab);
    // The tab is remembered in the plugin state. The null undo manager keeps switching tabs out of
    // the undo history.
    window->onTabChanged = [weak = Weak (this)] (EqWindow::Tab t) {
        if (auto* w = weak.getComponent())
            w->processor.parameters.state.setProperty ("eqLastTab", EqWindow::tabKey (t), nullptr);
    };
    // A change made in the window moves the preset combo to id 1. The synchronous notification
    // runs the combo's listeners before this callback returns.
    window->onVoiceEqChanged = [weak = Weak (this)] {
        if (auto* w = weak.getComponent())
            if (w->eqPresetCombo.getSelectedId() != 1)
                w->eqPresetCombo.setSelectedId (1, juce::sendNotificationSync);
    };
    // Stored on opening as well, so a later request 0 comes back to this tab even if the user
    // never switched tabs.
    state.setProperty ("eqLastTab", EqWindow::tabKey (tab), nullptr);

    // prepare sets up the title and size for the page that open then takes over, so the two calls
    // belong together in this order.
    studioModal->prepare (TRANS ("EQ"), TRANS ("Shape your voice and the music: drag, scroll and switch"), 7, 900);
    studioModal->open (std::move (window));
}

void LarimonAudioProcessorEditor::openTunePage()
{
    // The empty id opens the page without starting a measurement.
    openTunePageForSinger ({});
}

void LarimonAudioProcessorEditor::openTunePageForSinger (const juce::String& singerId)
{
    auto page = std::make_unique<TunePage> (processor, *lookAndFeel);
    // Has to happen before the page is moved into the modal, since the pointer is empty after
    // that.
    if (singerId.isNotEmpty())
        page->startMeasuring (singerId);
    studioModal->prepare (TRANS ("Voice Tune"),
                          TRANS ("See how Tune pulls your voice onto the notes, shape it and measure your range"), 7,
                          900);
    studioModal->open (std::move (page));
}

void LarimonAudioProcessorEditor::openCommunityPage (int startFlag)
{
    // Made on first use and then kept. The page gets a reference to it, so the library must
    // outlive the page and is not made anew for each opening.
    if (communityStore == nullptr)
        communityStore = makeChild<CommunityLibrary> (mirel::platform::appDataFolder());
    auto page = std::make_unique<CommunityPage> (processor, lookAndFeel.get(), *communityStore, startFlag);
    page->onSettingsChanged = [weak = Weak (this)] {
        if (auto* w = weak.getComponent())
        {
            if (w->eqPresetCombo.getSelectedId() != 1)
                w->eqPresetCombo.setSelectedId (1, juce::sendNotificationSync);
            w->requestRepaint();
        }
    };
    showSettingsSection (2, TRANS ("Presets & sharing"), std::move (page));
}

//==============================================================================
void LarimonAudioProcessorEditor::openKaraokeWindow()
{
    // There are three cases: a visible window is only brought to the front, a closed one that has
    // not been deleted yet is shown again with its callbacks, and otherwise a new one is made.
    if (karaokeWindow != nullptr && karaokeWindow->isVisible())
    {
        // A minimised window still counts as visible in JUCE, so it has to be restored or toFront
        // would show nothing. The peer is null when the window is not on the desktop.
        if (auto* peer = karaokeWindow->getPeer(); peer != nullptr && peer->isMinimised())
            peer->setMinimised (false);
        karaokeWindow->setVisible (true);
        karaokeWindow->toFront (true);
        // Raised after the window itself, which would otherwise cover the question.
        if (auto* confirm = karaokeWindow->getCloseConfirm(); confirm != nullptr && confirm->isVisible())
            confirm->toFront (true);
        return;
    }
    if (karaokeWindow == nullptr)
    {
        // When a maker is set, it supplies the window and the pointer gets a deleter that uses
        // plain delete, so the maker must return an object created with new.
        if (karaokeWindowMaker)
            karaokeWindow = ChildPtr<KaraokeWindow> (karaokeWindowMaker (processor, *lookAndFeel),
                                                     [] (KaraokeWindow* p) { delete p; });
        else
            karaokeWindow = makeChild<KaraokeWindow> (processor, *lookAndFeel);
        auto& k = *karaokeWindow;
        // The raw pointer which remembers the window that was closed, so the delayed deletion can
        // tell it from one made later.
        k.onClose = [weak = Weak (this), which = &k] {
            if (auto* w = weak.getComponent())
                w->requestRepaint (w->layout.karaokeButton.expanded (2));
            juce::Timer::callAfterDelay (karaokeDeletionDelayMs, [weak, which] {
                // The order of these tests is essential: which may point to a deleted window, so
                // it is only compared at first and used only once it is known to be the current
                // one. If the window is closed twice within the pause, the first timer deletes it
                // and the second finds another pointer and stops.
                auto* w = weak.getComponent();
                // A reopening in between keeps the window.
                if (w == nullptr || w->karaokeWindow.get() != which || which->isVisible())
                    return;
                w->karaokeWindow.reset();
                w->requestRepaint (w->layout.karaokeButton.expanded (2));
            });
        };
        k.onRecordToggle = [weak = Weak (this)] {
            if (auto* w = weak.getComponent())
                w->toggleRecordingForKaraoke();
        };
        k.onOpenRecordings = [weak = Weak (this)] {
            if (auto* w = weak.getComponent())
            {
                if (auto* karaoke = w->karaokeWindow.get())
                {
                    // An empty std::function throws when called, so both hooks are tested. The
                    // main window comes back and the karaoke is paused before the recordings open.
                    if (karaoke->onShowMainWindow)
                        karaoke->onShowMainWindow();
                    if (karaoke->pauseHook)
                        karaoke->pauseHook();
                }
                w->openRecordings (juce::File (w->lastTakeFolder), false);
            }
        };
        k.onMakeVideo = [weak = Weak (this)] {
            if (auto* w = weak.getComponent())
            {
                // If no take was made, or its folder has been removed since, the video maker gets
                // an empty File instead of a path that does not exist.
                const juce::File last (w->lastTakeFolder);
                w->openVideoMaker (w->lastTakeFolder.isNotEmpty() && last.isDirectory() ? last : juce::File(),
                                   w->karaokeWindow.get());
            }
        };
        k.onShowMainWindow = [weak = Weak (this)] {
            if (auto* w = weak.getComponent())
                w->bringMainWindowBack();
        };
        k.onSingerMenu = [weak = Weak (this)] (juce::Rectangle<int> area) {
            if (auto* w = weak.getComponent())
                w->showSingersMenu (area);
        };
        // The score hub may not exist, and the request is then dropped.
        k.onScoreSettings = [weak = Weak (this)] (juce::Rectangle<int> area) {
            if (auto* w = weak.getComponent())
                if (w->scoreHub != nullptr)
                    w->scoreHub->buildSettingsSection (area, w->karaokeWindow.get());
        };
        // Asks the hub for its present state at the click and sets the opposite, so no copy of the
        // switch can fall out of step.
        k.onToggleScoring = [weak = Weak (this)] {
            if (auto* w = weak.getComponent())
                if (w->scoreHub != nullptr)
                    w->scoreHub->setScoringEnabled (! w->scoreHub->isScoringOn(), w->karaokeWindow.get());
        };
    }
    // Runs for a new window and for a reused one alike. The repaint covers the button with 2
    // pixels around it, as the button reflects the window's state.
    karaokeWindow->showNear (this);
    requestRepaint (layout.karaokeButton.expanded (2));
}

void LarimonAudioProcessorEditor::openMicSetup()
{
    restartMicSetup (false);
}

// The window is made on the first click and only hidden or shown after that, so its contents are
// not rebuilt each time.
void LarimonAudioProcessorEditor::togglePkEffectsWindow()
{
    const auto area = layout.pkEffectsButton.expanded (2);
    if (soundEffectsWindow == nullptr)
    {
        soundEffectsWindow = makeChild<SoundEffectsWindow> (processor, *lookAndFeel, *studioModal);
        // The window can also be closed from within itself, and the button has to be repainted
        // then too.
        soundEffectsWindow->onClose = [weak = Weak (this), area] {
            if (auto* w = weak.getComponent())
                w->requestRepaint (area);
        };
    }
    if (soundEffectsWindow->isVisible())
        soundEffectsWindow->close();
    else
        soundEffectsWindow->open (this);
    requestRepaint (area);
}

// Builds the chip's text, for example "Music EQ: Off". The switch is looked at first, so a chosen
// profile is not named while the music EQ is off.
juce::String LarimonAudioProcessorEditor::musicEqChipText() const
{
    auto* on = processor.parameters.getRawParameterValue (ParamIDs::MUSIC_EQ_ON);
    juce::String state;
    // A missing parameter counts as off, like a value up to 0.5.
    if (on == nullptr || on->load() <= 0.5f)
        state = TRANS ("Off");
    else if (const auto* profile = findMusicEqProfile (processor.equaliserBands.getMusicEqProfile()))
    {
        // The name is translated when the text is built, so it follows the current language. A
        // profile whose bands were changed keeps its name and gets the "edited" mark; only a
        // profile that is not found is called "Custom".
        state = TRANS (profile->name);
        if (processor.equaliserBands.isMusicEqProfileEdited())
            state << " · " << TRANS ("edited");
    }
    else
        state = TRANS ("Custom");
    return TRANS ("Music EQ") + ": " + state;
}
