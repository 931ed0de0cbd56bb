// The 33 ms heartbeat and the AI Key switch.
#include "ui/main/PluginEditor.h"

#include "LivestreamKillSwitch.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "AppSettings.h"
#include "services/UpdateManager.h"
#include "ui/ShownOnScreen.h"
#include "ui/StudioToast.h"
#include "ui/main/EditorPaintKit.h"
#include "ui/main/MainWindowFunctions.h"
#include "platform/RepaintTimerRest.h"
#include "platform/WindowCoverage.h"

#include <cmath>

namespace
{
juce::Rectangle<int> grown (juce::Rectangle<int> r, int dx, int dy)
{
    return r.isEmpty() ? r : r.expanded (dx, dy);
}

// Hash steps in unsigned arithmetic (wrapping is intended).
juce::uint32 fold (juce::uint32 hash, juce::uint32 multiplier, int value)
{
    return hash * multiplier + (juce::uint32) value;
}

float rawValue (LarimonAudioProcessor& p, const char* id)
{
    auto* v = p.parameters.getRawParameterValue (id);
    return v != nullptr ? v->load() : 0.0f;
}
} // namespace

// Note name of a pitch above 75 Hz ("A4" for 440 Hz), else empty.
static juce::String noteNameOf (float hz)
{
    if (! (hz > 75.0f))
        return {};
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const int note = juce::jlimit (24, 108, (int) std::lround (12.0 * std::log2 ((double) hz / 440.0) + 69.0));
    return juce::String (names[note % 12]) + juce::String (note / 12 - 1);
}

// A window of the program on the desktop, shown and not minimised, other than `except`.
static bool anyWindowOpen (const juce::Component* except)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != except && c->isVisible())
            if (auto* peer = c->getPeer(); peer != nullptr && ! peer->isMinimised())
                return true;
    return false;
}

bool LarimonAudioProcessorEditor::isDrawnOnScreen() const
{
    // Asks the native window whether it is minimised.
    return getPeer() == nullptr || isShownOnScreen (*this);
}

void LarimonAudioProcessorEditor::requestRepaint (juce::Rectangle<int> area)
{
    area = area.getIntersection (getLocalBounds());
    if (area.isEmpty())
        return;
    if (! isDrawnOnScreen())
    {
        // Painted as a whole when the window shows again.
        ++counts.heldRepaints;
        refresh.repaintOnReturn = true;
        return;
    }
    ++counts.repaints;
    if (area == getLocalBounds())
        ++counts.fullRepaints;
    counts.repaintedArea += (juce::int64) area.getWidth() * area.getHeight();
    repaint (area);
}

void LarimonAudioProcessorEditor::timerCallback()
{
    refreshTick (juce::jmax (1, getTimerInterval() / refreshStepMs));
}

void LarimonAudioProcessorEditor::refreshTick (int steps)
{
    auto& r = refresh;
    auto& p = processor;

    // Sub-rates count 33 ms steps, however many one call covers.
    bool deviceDue = false, secondDue = false, titleDue = false, presetsDue = false, notificationsDue = false;
    for (int i = 0; i < steps; ++i)
    {
        if (++r.slowTick >= 150)
        {
            r.slowTick = 0;
            deviceDue = true;
        }
        if (++r.secondTick >= 30)
        {
            r.secondTick = 0;
            secondDue = true;
        }
        titleDue = titleDue || r.slowTick == 1;
        presetsDue = presetsDue || r.slowTick % 30 == 0;
        notificationsDue = notificationsDue || ++r.popoverTick % 8 == 1;
    }

    // device picture about every 5 s
    if (deviceDue)
    {
        ++counts.deviceRefreshes;
        refreshDeviceStatus();
    }

    // prompts and the Livestream switch about every second
    if (secondDue)
    {
        // a settings file that could not be read, and one that cannot be written, are told once
        if (const auto keptFile = takeSettingsResetNotice(); keptFile.isNotEmpty())
            StudioToast::show (StudioToast::headsUp, TRANS ("Settings were reset"),
                               TRANS ("The settings file could not be read. It was kept as %file% and Mirel Studio started with the defaults.")
                                   .replace ("%file%", keptFile),
                               9000, nullptr);
        if (const auto unsavedFile = takeSettingsSaveFailure(); unsavedFile.isNotEmpty())
            StudioToast::show (StudioToast::headsUp, TRANS ("Settings can't be saved"),
                               TRANS ("Mirel Studio can't write %file%. Your choices stay until you quit.").replace ("%file%", unsavedFile),
                               9000, nullptr);

        ++counts.promptRefreshes;
        refreshPrompt();
        ++counts.liveSwitchChecks;
        const int revision = livestreamKillSwitchState().revision.load();
        if (revision != r.killSwitchSeen)
        {
            r.killSwitchSeen = revision;
            updateSizeLimits();
            updateWindowSize();
            requestRepaint();
        }
    }

    // the document window's title, once in each 150-step cycle
    if (titleDue)
    {
        ++counts.titleSets;
        if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
            window->setName ("Mirel Studio");
    }

    // native frame of a new native window
    {
        auto* peer = isOnDesktop() ? getPeer() : (getParentComponent() != nullptr ? getParentComponent()->getPeer() : nullptr);
        if (peer != nullptr && peer->getNativeHandle() != r.nativeWindowSeen)
        {
            r.nativeWindowSeen = peer->getNativeHandle();
            applyWindowFrameTheme();
        }
    }

    // knobs, preset list, shown preset
    syncKnobsWithQuickSwitches();
    if (presetsDue)
        refreshPresetList (true);
    syncPresetSelection();

    // AI Key from the host, a preset or the assistant
    if (auto* aiKey = p.parameters.getRawParameterValue (ParamIDs::AI_KEY))
        if ((aiKey->load() > 0.5f) != aiKeyActive)
            setAiKey (aiKey->load() > 0.5f);

    // the update manager asks for its dialog
    if (auto* updates = mainwindow::updateManager (p))
        if (updates->promptPending.exchange (false))
            openUpdateDialog (false);

    // notification state about every 264 ms
    if (notificationsDue)
    {
        ++counts.notificationSyncs;
        refreshNotificationState();
    }

    // the saved DAW music cable, once the capture has listed its devices
    if (! r.dawCableTried && ! p.getMusicCaptureDevices().isEmpty())
    {
        r.dawCableTried = true;
        if (p.madeByStandalone())
        {
            juce::String cable;
            if (auto* settings = globalSettings.load())
                cable = settings->getValue ("dawMusicCable");
            else if (auto file = openSettingsFile())
                cable = file->getValue ("dawMusicCable");
            juce::String error;
            if (cable.isNotEmpty() && ! p.setDawMusicCable (cable, error))
                StudioToast::show (2, TRANS ("DAW mode not started"), error, 7000, nullptr);
        }
    }

    // Resting, the native timer ticks restingHz times a second: many more, and something woke it.
    const double nowMs = juce::Time::getMillisecondCounterHiRes();
    if (r.restingHz == mirel::platform::restingHz
        && r.repaintTicks > 3 + 2.0 * mirel::platform::restingHz * (nowMs - r.repaintTicksFromMs) / 1000.0)
        r.restingHz = -1;
    r.repaintTicks = 0;
    r.repaintTicksFromMs = nowMs;
    const bool drawn = followDrawnState();
    if (drawn)
        refreshShownValues (steps);
    else
        ++counts.hiddenTicks;
    if (! drawn && editingKnob < 0)
        knobValueEditor.reset();
    // What starts moving is followed at the display's rate from this step on.
    if (drawn && refresh.restingHz == mirel::platform::quietHz && refresh.stillSteps < 30)
        followDrawnState();

    // The timer runs as often as what is shown needs.
    const int wanted = ! drawn ? hiddenSteps : (r.stillSteps < 30 ? 1 : quietSteps);
    if (isTimerRunning() && getTimerInterval() != wanted * refreshStepMs)
        startTimer (wanted * refreshStepMs);
}

bool LarimonAudioProcessorEditor::followDrawnState()
{
    auto& r = refresh;
    auto* peer = getPeer();

    // The server tells when the window is minimised, shown, covered or uncovered.
    if (void* const window = peer != nullptr ? peer->getNativeHandle() : nullptr; window != r.watchedWindow)
    {
        mirel::platform::setWindowStateListener (r.watchedWindow, {});
        r.watchedWindow = window;
        mirel::platform::setWindowStateListener (window, [safe = juce::Component::SafePointer<LarimonAudioProcessorEditor> (this)] {
            if (safe != nullptr)
                safe->windowStateChanged();
        });
    }

    const bool drawn = isDrawnOnScreen();
    // The native window's own repaint timer rests while nothing of it is drawn, and runs slower
    // while nothing shown moves and no pointer has been over the window for a second.
    const bool quiet = r.stillSteps >= 30 && juce::Time::getMillisecondCounterHiRes() - r.pointerMs > 1000.0;
    const int rate = peer == nullptr ? 0 : (! drawn ? mirel::platform::restingHz : (quiet ? mirel::platform::quietHz : 0));
    void* const rest = rate != 0 ? peer->getNativeHandle() : nullptr;
    if (rest != r.restingWindow || rate != r.restingHz)
    {
        if (rest == nullptr && peer != nullptr && r.restingWindow == peer->getNativeHandle())
            mirel::platform::setRepaintTimerRate (*peer, 0);
        if (rest != nullptr)
            mirel::platform::setRepaintTimerRate (*peer, rate);
        r.restingWindow = rest;
        r.restingHz = rate;
    }
    if (drawn && r.repaintOnReturn)
    {
        r.repaintOnReturn = false;
        requestRepaint();
    }
    // The tooltip window asks where the pointer is several times a second (and makes JUCE's
    // desktop ask too); no pointer can be over a window that is minimised or hidden.
    const bool tips = drawn || anyWindowOpen (tooltipWindow.get());
    if (tips != (tooltipWindow != nullptr))
        tooltipWindow = tips ? std::make_unique<ScaledTooltipWindow> (tooltipDelayMs) : nullptr;
    return drawn;
}

void LarimonAudioProcessorEditor::PointerWatch::seen()
{
    auto& r = editor.refresh;
    r.pointerMs = juce::Time::getMillisecondCounterHiRes();
    if (r.restingHz == mirel::platform::quietHz)
        editor.followDrawnState();
}

void LarimonAudioProcessorEditor::windowStateChanged()
{
    // Drawn again, it paints at once and follows what moves at the full rate.
    if (isDrawnOnScreen())
        refresh.stillSteps = 0;
    const bool drawn = followDrawnState();
    // JUCE puts the native repaint timer back on the display's rate when it reads the window's
    // bounds after a move, resize or restack, which may come after this: the next step sets the
    // rate again.
    refresh.restingHz = -1;
    const int wanted = drawn ? 1 : hiddenSteps;
    if (isTimerRunning() && getTimerInterval() != wanted * refreshStepMs)
        startTimer (wanted * refreshStepMs);
    if (quickControlsPanel != nullptr)
        quickControlsPanel->timerCallback();
}

void LarimonAudioProcessorEditor::refreshShownValues (int steps)
{
    auto& r = refresh;
    auto& p = processor;
    bool moving = false;

    // scoring state
    if (p.scoreSettingsChangeCount != r.scoreStateSeen)
    {
        r.scoreStateSeen = p.scoreSettingsChangeCount;
        requestRepaint (grown (layout.scoreButton, 2, 2));
    }

    // the blinking record dot; a recording that starts or stops changes the tool row
    const bool recording = mainwindow::isRecording (p);
    if (recording && ! layout.recordButton.isEmpty())
        requestRepaint ({ layout.recordButton.getX() + 4, layout.recordButton.getCentreY() - 13, 26, 26 });
    if (recording != layout.recordingShown)
    {
        resized();
        requestRepaint (layout.toolRow);
    }
    moving = moving || recording;

    // the music key suggestion: its chip appears, changes or animates
    refreshKeyStrip();
    moving = moving || keyStripState.animating;

    if (aiKeyActive)
        aiGlowPhase = std::fmod (aiGlowPhase + 0.024f * (float) steps, 1.0f);

    // sung pitch readout
    {
        const float f = p.meters.pitchHz.load();
        const bool nowVoiced = f > 75.0f;
        if (nowVoiced)
        {
            const auto text = noteNameOf (f);
            r.pitchTextRepeats = text == r.pitchTextCandidate ? r.pitchTextRepeats + 1 : 1;
            r.pitchTextCandidate = text;
            if (r.pitchTextRepeats > 4 && text != r.detectedKeyText)
            {
                r.detectedKeyText = text;
                requestRepaint (layout.detectedKeyChip);
            }
        }
        else
        {
            r.pitchTextRepeats = 0;
        }
        if (nowVoiced != r.voiced)
        {
            r.voiced = nowVoiced;
            requestRepaint (layout.detectedKeyChip);
        }
    }

    // level meters while the window draws them: when a lit segment changes
    if (quickControlsPanel == nullptr || quickPanelKnobsOpen())
    {
        using editorpaint::litMeterSegments;
        const bool paused = p.micPausedForSpeakers.load();
        const int inputKey = paused ? 0 : litMeterSegments (p.meters.micMeter.load());
        const int outputKey = litMeterSegments (p.meters.outputMeterLeft.load()) * 32
                              + litMeterSegments (p.meters.outputMeterRight.load());
        if (inputKey != r.meterKeyInput)
        {
            r.meterKeyInput = inputKey;
            requestRepaint (grown (layout.levelMeters[0], 2, 2));
            moving = true;
        }
        if (outputKey != r.meterKeyOutput)
        {
            r.meterKeyOutput = outputKey;
            requestRepaint (grown (layout.levelMeters[1], 2, 2));
            moving = true;
        }
    }

    // limiter badge: its text and shade while the hold moves
    {
        const double elapsed = limiterHoldMs > 0.0 ? (juce::Time::getMillisecondCounterHiRes() - limiterHoldMs) / 33.0 : 0.0;
        const float hold = juce::jmax (limiterHold * (float) std::pow (0.85, juce::jlimit (0.0, 1000.0, elapsed)),
                                       p.meters.limiterGain.load());
        const int key = hold > 0.2f ? juce::roundToInt (hold * 10.0f) + 1 : 0;
        if (key != r.limiterKey)
        {
            r.limiterKey = key;
            requestRepaint (layout.limiterBadge);
        }
        moving = moving || key != 0;
    }

    // level advice, with a 1 LU band against flicker
    {
        auto& meter = mainwindow::voiceOverMusicMeter (p);
        const float lu = mainwindow::voiceOverMusicLu (meter);
        const bool shown = inputs.levelAdviceShown;
        const bool wanted = meter.isValid() && (shown ? (lu < 4.0f || lu > 8.0f) : (lu < 3.0f || lu > 9.0f));
        const int tenths = (int) std::lround (lu * 10.0f);
        if (wanted != shown)
        {
            inputs.levelAdviceShown = wanted;
            r.levelAdviceTenths = tenths;
            if (! wanted && hoverTarget == 24)
                hoverTarget = -1;
            resized();
            requestRepaint();
        }
        else if (shown && std::abs (tenths - r.levelAdviceTenths) > 4)
        {
            r.levelAdviceTenths = tenths;
            requestRepaint (grown (layout.levelAdviceChip, 2, 2));
        }
    }

    // the running light around the key selector
    if (aiKeyActive)
        requestRepaint (grown (layout.keySelector, 4, 10));
    moving = moving || aiKeyActive;

    // the load figure at the right end of the status line, when its text changes
    const int figure = juce::roundToInt (p.meters.dspLoad.load());
    if (figure != r.loadFigure)
    {
        r.loadFigure = figure;
        requestRepaint ({ getWidth() - 76, layout.statusBar.getY(), 64, layout.statusBar.getHeight() });
    }

    // the rest of the status line: device state, input channels, Music EQ chip, AI status
    {
        juce::uint32 h = 0;
        h = fold (h, 31, deviceOpen ? 1 : 0);
        h = fold (h, 31, rawValue (p, ParamIDs::MUSIC_EQ_ON) > 0.5f ? 1 : 0);
        h = fold (h, 31, (int) p.equaliserBands.getMusicEqProfile().hashCode());
        h = fold (h, 31, p.equaliserBands.isMusicEqProfileEdited() ? 1 : 0);
        h = fold (h, 31, p.controls.inputChannelMode.load());
        h = fold (h, 31, p.inputStage.autoChannelMode.load());
        h = fold (h, 31, aiKeyActive ? 1 : 0);
        if ((int) h != r.statusKey)
        {
            r.statusKey = (int) h;
            requestRepaint (layout.statusBar);
        }
    }

    // knob cards: a value, its enabled state or visibility
    for (int i = 0; i < 9; ++i)
        if (auto* knob = knobSlider (i))
        {
            const int key = (int) std::lround (knob->getValue()) * 4 + (knob->isEnabled() ? 2 : 0) + (knob->isVisible() ? 1 : 0);
            if (key != r.knobKeys[(size_t) i])
            {
                r.knobKeys[(size_t) i] = key;
                requestRepaint (layout.knobCells[(size_t) i].getUnion (layout.knobValueLabels[(size_t) i]));
            }
        }

    // key row: key, scale, music key and its transposition, the singer, the preset's name
    {
        juce::uint32 h = 17;
        h = fold (h, 31, keyCombo.getSelectedId());
        h = fold (h, 31, scaleCombo.getSelectedId());
        h = fold (h, 31, (int) std::lround (rawValue (p, ParamIDs::MUSIC_TRANSPOSE)));
        h = fold (h, 31, p.blockStatus.transposeApplies.load() ? 1 : 0);
        h = fold (h, 31, p.controls.musicMixedIn.load() ? 1 : 0);
        h = fold (h, 31, p.singerState.singersChangeCount);
        h = fold (h, 31, (int) std::lround (rawValue (p, ParamIDs::STUDIO_PRESET)));
        if ((int) h != r.keyRowKey)
        {
            r.keyRowKey = (int) h;
            requestRepaint (layout.keyRow.expanded (0, 10));
        }
    }

    // voice row: the voice effect from the host or a preset
    {
        const int key = (int) std::lround (rawValue (p, ParamIDs::VOICE_FX_MODE)) * 4 + paintState.voiceRowPage;
        if (key != r.voiceRowKey)
        {
            r.voiceRowKey = key;
            requestRepaint (layout.voiceColourRow);
        }
    }

    // tool row: recording time, tracks, microphone calibration
    {
        juce::uint32 h = 0;
        h = fold (h, 31, recording ? 1 : 0);
        h = fold (h, 31, recording ? (int) mainwindow::recordedSeconds (p) : 0);
        h = fold (h, 31, p.getRecordStems());
        h = fold (h, 31, p.calibration.calibrationGainDb.load() != 0.0f ? 1 : 0);
        if ((int) h != r.toolRowKey)
        {
            r.toolRowKey = (int) h;
            requestRepaint (layout.toolRow);
        }
    }

    // tab row: the camera pill of the Livestream tab
    if (livePage != nullptr)
    {
        const auto pill = livePage->getCameraPill();
        const int key = (int) fold (fold ((juce::uint32) pill.state, 31, pill.shortLabel.hashCode()), 31, pill.label.hashCode());
        if (key != r.tabRowKey)
        {
            r.tabRowKey = key;
            requestRepaint (layout.liveStatusPill);
        }
    }

    // The toast over this window, and one more repaint after its end to erase it.
    bool showing = false;
    juce::Rectangle<int> toastBounds;
    {
        auto& toast = StudioToast::state();
        const juce::ScopedLock sl (toast.lock);
        showing = toast.showing && toast.isOver (this);
        toastBounds = toast.toastBounds;
    }
    if (showing || r.toastWasShowing)
    {
        // Its shadow and slide reach about 20 px out; before its first paint, the top of the window.
        if (! toastBounds.isEmpty())
            r.toastArea = toastBounds.expanded (24);
        requestRepaint (r.toastArea.isEmpty() ? getLocalBounds().withHeight (240) : r.toastArea);
        moving = true;
    }
    r.toastWasShowing = showing && StudioToast::isActive();
    if (! r.toastWasShowing && ! showing)
        r.toastArea = {};

    r.stillSteps = moving ? 0 : r.stillSteps + steps;
}

void LarimonAudioProcessorEditor::setAiKey (bool on)
{
    if (auto* param = processor.parameters.getParameter (ParamIDs::AI_KEY))
        if ((param->getValue() > 0.5f) != on)
            param->setValueNotifyingHost (on ? 1.0f : 0.0f);
    if (on == aiKeyActive)
        return;
    aiKeyActive = on;
    restyleKeyCombos();
    requestRepaint();
}

void LarimonAudioProcessorEditor::showDeviceReconnected (const juce::String& deviceName)
{
    refreshDeviceStatus();
    refreshPrompt();
    juce::Component* anchor = studioModal != nullptr && studioModal->isShowing() ? studioModal.get() : nullptr;
    StudioToast::show (1, TRANS ("Sound card reconnected"),
                       TRANS ("%device% is back with your settings. Carry on singing.").replace ("%device%", deviceName),
                       5000, anchor);
}
