// The 33 ms heartbeat and the AI Key switch.
#include "ui/main/PluginEditor.h"

#include "LivestreamKillSwitch.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "AppSettings.h"
#include "services/UpdateManager.h"
#include "ui/StudioToast.h"
#include "ui/main/MainWindowFunctions.h"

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

void LarimonAudioProcessorEditor::requestRepaint (juce::Rectangle<int> area)
{
    area = area.getIntersection (getLocalBounds());
    if (area.isEmpty())
        return;
    ++counts.repaints;
    if (area == getLocalBounds())
        ++counts.fullRepaints;
    counts.repaintedArea += (juce::int64) area.getWidth() * area.getHeight();
    repaint (area);
}

void LarimonAudioProcessorEditor::timerCallback()
{
    auto& r = refresh;
    auto& p = processor;

    // 1. scoring state
    if (p.scoreSettingsChangeCount != r.scoreStateSeen)
    {
        r.scoreStateSeen = p.scoreSettingsChangeCount;
        requestRepaint (grown (layout.scoreButton, 2, 2));
    }

    // 2, 3. the blinking record dot; a recording that starts or stops changes the tool row
    const bool recording = mainwindow::isRecording (p);
    if (recording && ! layout.recordButton.isEmpty())
        requestRepaint ({ layout.recordButton.getX() + 4, layout.recordButton.getCentreY() - 13, 26, 26 });
    if (recording != layout.recordingShown)
    {
        resized();
        requestRepaint (layout.toolRow);
    }

    // the music key suggestion: its chip appears, changes or animates
    refreshKeyStrip();

    // 4. device picture about every 5 s
    if (++r.slowTick >= 150)
    {
        r.slowTick = 0;
        ++counts.deviceRefreshes;
        refreshDeviceStatus();
    }

    // 5. prompts and the Livestream switch about every second
    if (++r.secondTick >= 30)
    {
        r.secondTick = 0;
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

    // 6. the document window's title, once in each 150-tick cycle
    if (r.slowTick == 1)
    {
        ++counts.titleSets;
        if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
            window->setName ("Mirel Studio");
    }

    // 7. native frame of a new native window
    {
        auto* peer = isOnDesktop() ? getPeer() : (getParentComponent() != nullptr ? getParentComponent()->getPeer() : nullptr);
        if (peer != nullptr && peer->getNativeHandle() != r.nativeWindowSeen)
        {
            r.nativeWindowSeen = peer->getNativeHandle();
            applyWindowFrameTheme();
        }
    }

    // 8. knobs, preset list, shown preset
    syncKnobsWithQuickSwitches();
    if (r.slowTick % 30 == 0)
        refreshPresetList (true);
    syncPresetSelection();

    // 9. AI Key from the host, a preset or the assistant
    if (auto* aiKey = p.parameters.getRawParameterValue (ParamIDs::AI_KEY))
        if ((aiKey->load() > 0.5f) != aiKeyActive)
            setAiKey (aiKey->load() > 0.5f);
    if (aiKeyActive)
        aiGlowPhase = std::fmod (aiGlowPhase + 0.024f, 1.0f);

    // 10. the update manager asks for its dialog
    if (auto* updates = mainwindow::updateManager (p))
        if (updates->promptPending.exchange (false))
            openUpdateDialog (false);

    // 11. notification state about every 264 ms
    if (++r.popoverTick % 8 == 1)
    {
        ++counts.notificationSyncs;
        refreshNotificationState();
    }

    // 12. the saved DAW music cable, once the capture has listed its devices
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

    // 13. sung pitch readout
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

    // 14. level meters while the window draws them
    if (quickControlsPanel == nullptr || quickPanelKnobsOpen())
    {
        const bool muted = p.controls.micMuted.load();
        const float inputKey = muted ? 0.0f : p.meters.micMeter.load() * 1000.0f + p.meters.micMeterSoft.load();
        const float musicKey = juce::jmax (p.meters.musicMeterLeft.load(), p.meters.musicMeterRight.load()) * 1000.0f
                               + juce::jmin (p.meters.musicMeterLeft.load(), p.meters.musicMeterRight.load());
        if (std::abs (inputKey - r.meterKeyInput) > 0.003f)
        {
            r.meterKeyInput = inputKey;
            requestRepaint (grown (layout.levelMeters[0], 2, 2));
        }
        if (std::abs (musicKey - r.meterKeyMusic) > 0.003f)
        {
            r.meterKeyMusic = musicKey;
            requestRepaint (grown (layout.levelMeters[1], 2, 2));
        }
    }

    // 15. limiter badge
    if (p.meters.limiterGain.load() > 0.05f)
        requestRepaint (layout.limiterBadge);

    // 16. level advice, with a 1 LU band against flicker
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

    // 17. the running light around the key selector
    if (aiKeyActive)
        requestRepaint (grown (layout.keySelector, 4, 10));

    // 18. status figure at the right end of the status line
    const int figure = (int) std::lround (p.meters.dspLoad.load());
    if (figure != r.loadFigure)
    {
        r.loadFigure = figure;
        requestRepaint (layout.statusBar.withTrimmedLeft (juce::jmax (0, layout.statusBar.getWidth() - 80)));
    }

    // 19. status line
    {
        juce::uint32 h = 0;
        h = fold (h, 31, p.musicDropoutCount());
        h = fold (h, 31, p.mixOutUnderrunCount());
        h = fold (h, 31, p.captureStatus.load());
        h = fold (h, 31, (int) std::lround (p.meters.dspLoad.load() * 100.0f));
        h = fold (h, 31, (int) std::lround (p.getMixOutBufferMs() * 100.0f));
        h = fold (h, 31, p.blockStatus.musicPathActive.load() ? 1 : 0);
        if ((int) h != r.statusKey)
        {
            r.statusKey = (int) h;
            requestRepaint (layout.statusBar);
        }
    }

    // 20. the whole window when what it shows changed, and at least every 15 ticks
    {
        juce::uint32 h = 17;
        for (int i = 0; i < 9; ++i)
            if (auto* knob = knobSlider (i))
                h = fold (h, 961, (int) std::lround (knob->getValue()) * 31 + (knob->isVisible() ? 1 : 0));
        h = fold (h, 31, keyCombo.getSelectedId());
        h = fold (h, 31, scaleCombo.getSelectedId());
        h = fold (h, 31, aiKeyActive ? 1 : 0);
        h = fold (h, 31, (int) std::lround (rawValue (p, ParamIDs::MUSIC_TRANSPOSE)));
        h = fold (h, 31, p.controls.musicMixedIn.load() ? 1 : 0);
        h = fold (h, 31, p.singerState.singersChangeCount);
        h = fold (h, 31, recording ? 1 : 0);
        h = fold (h, 31, (int) mainwindow::recordedSeconds (p));
        if ((int) h == r.windowKey && ++r.unchangedTicks < 15)
        {
            // nothing new
        }
        else
        {
            r.windowKey = (int) h;
            r.unchangedTicks = 0;
            requestRepaint();
        }
    }

    // The toast over this window, and one more repaint after its end to erase it.
    bool showing = false;
    {
        auto& toast = StudioToast::state();
        const juce::ScopedLock sl (toast.lock);
        showing = toast.showing && toast.isOver (this);
    }
    if (showing || r.toastWasShowing)
        requestRepaint();
    r.toastWasShowing = showing && StudioToast::isActive();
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
