#include "ui/main/PluginEditor.h"

#include "AppSettings.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "StandaloneHost.h"
#include "ui/StudioToast.h"
#include "services/ui/UpdateModal.h"
#include "ui/main/EffectChoices.h"
#include "karaoke/ui/ScoreHub.h"
#include "platform/WindowCoverage.h"

namespace
{
// Knob arc: 1.22 pi to 2.78 pi, as single-precision values.
constexpr float knobArcStart = 3.8327432f;
constexpr float knobArcEnd = 8.7336273f;

// Set once per processor state: the short reverb and echo defaults have been looked at.
const juce::Identifier reverbDefaultsChecked ("reverbDefaultsChecked");
} // namespace

LarimonAudioProcessorEditor::Context LarimonAudioProcessorEditor::Context::detect()
{
    return { standaloneApplicationExists(), standaloneDeviceManager() != nullptr };
}

LarimonAudioProcessorEditor::LarimonAudioProcessorEditor (LarimonAudioProcessor& p)
    : LarimonAudioProcessorEditor (p, Context::detect())
{
}

LarimonAudioProcessorEditor::LarimonAudioProcessorEditor (LarimonAudioProcessor& p, Context c)
    : AudioProcessorEditor (p), processor (p), context (c), lookAndFeel (std::make_unique<ModernLookAndFeel>())
{
    construct();
}

void LarimonAudioProcessorEditor::construct()
{
    // 2. translation and theme state
    i18n::ensureLoaded();
    i18n::addListener (this);
    theme::ensureLoaded();
    theme::addListener (this);

    // 3. look and feel
    setLookAndFeel (lookAndFeel.get());
    installDefaultLookAndFeel (lookAndFeel.get());

    // 4. favourite star
    presetStar = std::make_unique<PresetStarButton> (*lookAndFeel);
    presetStar->onClick = [this] { toggleShownPresetFavourite(); };
    addChildComponent (*presetStar);

    // 5. preset list
    refreshPresetList (false);
    presetCombo.onChange = [this] { choosePreset (presetCombo.getSelectedId()); };
    presetCombo.onShowPopup = [this] { showPresetPicker(); };
    presetCombo.onRightClick = [this] { showPresetActions(); };
    addAndMakeVisible (presetCombo);

    // 6. effect-row combos
    keyCombo.addItemList (effectchoices::noteNames(), 1);
    addChildComponent (keyCombo);
    addChildComponent (scaleCombo);
    refreshComboTexts();
    for (auto* combo : { &tuneModeCombo, &eqPresetCombo, &compModeCombo, &reverbModeCombo })
        addChildComponent (*combo);

    // 7. knobs
    for (auto* knob : { &musicVolumeKnob, &micVolumeKnob, &compAmountKnob, &deessAmountKnob, &shortReverbKnob,
                        &longReverbKnob, &echoKnob, &tuneAmountKnob, &harmonyLevelKnob })
        setUpKnob (*knob);
    retuneSpeedSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    retuneSpeedSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    addChildComponent (retuneSpeedSlider);

    // 9. gain, monitor level, Advanced
    gainSlider.setSliderStyle (juce::Slider::LinearVertical);
    gainSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    monitorLevelSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    monitorLevelSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    addChildComponent (gainSlider);
    addChildComponent (monitorLevelSlider);
    advancedButton.onClick = [this] { openAudioRouting(); };
    addChildComponent (advancedButton);

    // 10. attachments
    createAttachments();

    // 11. reverb and echo defaults, once per processor state
    checkReverbDefaults();

    // 12. theme
    applyThemeFallback();
    applyTheme();

    // 13. devices
    preferFocusriteDevices();
    refreshDeviceStatus();

    // 14. recording panel; the EQ graph joins when it exists
    recordingPanel = std::make_unique<RecordingPanel> (processor, *lookAndFeel);
    addChildComponent (*recordingPanel);

    // 15. toast
    StudioToast::attachTo (this);

    // 16. score hub, program only
    if (context.application)
        scoreHub = std::make_unique<karaokescore::ScoreHub> (processor, *lookAndFeel, *this);

    // 17. text is never squeezed sideways
    juce::Font::setDefaultMinimumHorizontalScaleFactor (1.0f);

    // 18. microphone setup overlay: joins when it exists

    // 19. modal host
    studioModal = std::make_unique<StudioModal> (*lookAndFeel);
    studioModal->anchor = this;

    // 20. tooltips
    tooltipWindow = std::make_unique<ScaledTooltipWindow> (tooltipDelayMs);

    // 21. record shortcut
    wireQuickActionsRecord();

    // 22. floating recorder (program only)
    createFloatingRecorder();

    // 23. modal host closed
    studioModal->onClose = [weak = juce::Component::SafePointer<LarimonAudioProcessorEditor> (this)] {
        if (auto* e = weak.getComponent())
        {
            e->refreshDeviceStatus();
            e->repaint();
        }
    };

    // 18. microphone setup overlay, 25. quick-controls panel, 35. karaoke on start (posted)
    setUpInputChildren();

    // 24. update dialog
    if (auto* updates = processor.updateManager.get())
    {
        updateModal = makeChild<UpdateModal> (*updates);
        updateModal->setOwner (this);
    }

    // 26. focus and cursors
    setWantsKeyboardFocus (true);
    for (auto* combo : { &presetCombo, &keyCombo, &scaleCombo, &tuneModeCombo, &eqPresetCombo, &compModeCombo,
                         &reverbModeCombo })
        combo->setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // 27. described menus of the four mode combos
    tuneModeCombo.onShowPopup = [this] {
        showDescribedMenu (tuneModeCombo, effectchoices::tuneModeDescription,
                           [this] (int id) { applyTuneModeChoice (id - 1); });
    };
    eqPresetCombo.onShowPopup = [this] {
        showDescribedMenu (eqPresetCombo, effectchoices::eqPresetDescription, [this] (int id) {
            std::array<float, 4> v {};
            if (effectchoices::eqPresetValues (id, v))
                processor.equaliserBands.applyEqPreset (v[0], v[1], v[2], v[3]);
        });
    };
    compModeCombo.onShowPopup = [this] { showDescribedMenu (compModeCombo, effectchoices::compModeDescription, {}); };
    reverbModeCombo.onShowPopup = [this] {
        showDescribedMenu (reverbModeCombo, effectchoices::reverbTypeDescription, {});
    };

    // 28. knobs follow the quick switches; content height
    syncKnobsWithQuickSwitches();
    contentHeight = computeContentHeight();
    preferredHeight = contentHeight;

    // 29. size
    setResizable (true, true);
    setResizeLimits (760, preferredHeight, 1440, preferredHeight);
    setBounds (getX(), getY(), 920, preferredHeight);

    // 30. first start
    if (auto settings = openSettingsFile())
    {
        // The audio setup of the welcome is the program's: a host sets up its own devices.
        welcomePending = (context.application || context.deviceHolder) && ! settings->containsKey ("audioSetup");
        // 31. always on top, program only
        alwaysOnTop = context.application && settings->getBoolValue ("windowAlwaysOnTop", false);
    }

    // 32. device guardian (program only)
    if (context.deviceHolder)
        startDeviceGuardian();

    // 33. prompt
    refreshPrompt();

    // 34. heartbeat, and the pointer that wakes a quiet window
    addMouseListener (&pointerWatch, true);
    repaintTimerWatch = std::make_unique<juce::VBlankAttachment> (this, [this] { ++refresh.repaintTicks; });
    startTimer (33);
}

void LarimonAudioProcessorEditor::setUpKnob (juce::Slider& knob)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setRotaryParameters (knobArcStart, knobArcEnd, true);
    knob.setColour (juce::Slider::rotarySliderFillColourId, lookAndFeel->palette.accentCyan);
    knob.setScrollWheelEnabled (true);
    // The face is drawn again only when the knob itself changes (value, hover, state, theme, scale);
    // a repaint of the window around it takes the cached image.
    knob.setBufferedToImage (true);
    addAndMakeVisible (knob);
}

void LarimonAudioProcessorEditor::createAttachments()
{
    using namespace ParamIDs;
    auto& tree = processor.parameters;
    const std::pair<const char*, juce::ComboBox*> combos[] = {
        { KEY, &keyCombo }, { SCALE, &scaleCombo }, { AUTOTUNE_MODE, &tuneModeCombo },
        { EQ_PRESET, &eqPresetCombo }, { COMP_MODE, &compModeCombo }, { REVERB_MODE, &reverbModeCombo }
    };
    const std::pair<const char*, juce::Slider*> sliders[] = {
        { MIC_VOLUME, &micVolumeKnob }, { MUSIC_VOLUME, &musicVolumeKnob }, { AUTOTUNE_AMOUNT, &tuneAmountKnob },
        { COMP_AMOUNT, &compAmountKnob }, { DEESS_AMOUNT, &deessAmountKnob }, { REVERB_SHORT_MIX, &shortReverbKnob },
        { REVERB_MIX, &longReverbKnob }, { ECHO_MIX, &echoKnob }, { RETUNE_SPEED, &retuneSpeedSlider },
        { HARMONY_MIX, &harmonyLevelKnob }, { GAIN, &gainSlider }, { MONITOR_LEVEL, &monitorLevelSlider }
    };
    for (size_t i = 0; i < std::size (combos); ++i)
        if (tree.getParameter (combos[i].first) != nullptr)
            comboAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
                tree, combos[i].first, *combos[i].second);
    for (size_t i = 0; i < std::size (sliders); ++i)
        if (tree.getParameter (sliders[i].first) != nullptr)
            sliderAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
                tree, sliders[i].first, *sliders[i].second);
}

// The processor sets short reverb 15 and echo 20 when a wrapper makes it. A state that still
// reads 0 / 0 / 35 when a window first opens on it gets them once; the state remembers the check,
// so a user's own 0 / 0 survives later openings and state round trips.
void LarimonAudioProcessorEditor::checkReverbDefaults()
{
    auto state = processor.parameters.state;
    if ((bool) state.getProperty (reverbDefaultsChecked, false))
        return;
    state.setProperty (reverbDefaultsChecked, true, nullptr);
    if (sliderAttachments[5] == nullptr || sliderAttachments[6] == nullptr || sliderAttachments[7] == nullptr)
        return;
    if (shortReverbKnob.getValue() <= 0.01 && echoKnob.getValue() <= 0.01
        && std::abs (longReverbKnob.getValue() - 35.0) <= 0.5)
    {
        // A sound that matched its preset still does: these levels are the window's, not the user's.
        const bool matchedPreset = ! processor.hasChangedSincePreset();
        shortReverbKnob.setValue (15.0, juce::sendNotificationSync);
        echoKnob.setValue (20.0, juce::sendNotificationSync);
        if (matchedPreset)
            processor.setPresetReference();
    }
}

void LarimonAudioProcessorEditor::applyThemeFallback()
{
    if (theme::instance().chosen.load())
        return;
    if (auto* themeValue = processor.parameters.getRawParameterValue (ParamIDs::THEME))
        theme::setCurrent (themeValue->load() > 0.5f ? 1 : 0);
}

void LarimonAudioProcessorEditor::wireQuickActionsRecord()
{
    if (processor.quickActions == nullptr)
        return;
    processor.quickActions->onRecord = [safe = juce::Component::SafePointer<LarimonAudioProcessorEditor> (this)] {
        if (safe != nullptr)
        {
            if (safe->karaokeWindowShowing())
                safe->toggleRecordingForKaraoke();
            else
                safe->toggleRecording();
        }
    };
}

LarimonAudioProcessorEditor::~LarimonAudioProcessorEditor()
{
    releaseSpeakerGuardPause();
    // 1. assistant
    assistantController.reset();
    assistantHost.reset();
    // 2. record shortcut
    if (processor.quickActions != nullptr)
        processor.quickActions->onRecord = nullptr;
    // 3. floating recorder, edge bar
    floatingRecorder.reset();
    edgeBar.reset();
    // 4. heartbeat, and the window state it follows
    stopTimer();
    removeMouseListener (&pointerWatch);
    repaintTimerWatch.reset();
    mirel::platform::setWindowStateListener (refresh.watchedWindow, {});
    // 5. device guardian
    deviceGuardian.reset();
    // 6. toast
    StudioToast::attachTo (nullptr);
    // 7. listeners
    i18n::removeListener (this);
    theme::removeListener (this);
    // 8. default look and feel
    removeInstalledLookAndFeel (lookAndFeel.get());
    setLookAndFeel (nullptr);
    // 9. the rest in reverse order of declaration
    studioModal->close();
    quickControlsPanel.reset();
    notificationPanel.reset();
    updatePopover.reset();
    updateModal.reset();
    tooltipWindow.reset();
    scoreHub.reset();
    karaokeWindow.reset();
    studioModal.reset();
    calibrationOverlay.reset();
    eqGraph.reset();
    recordingPanel.reset();
    livePage.reset();
    liveResizeBorder.reset();
    communityLibrary.reset();
    for (auto it = sliderAttachments.rbegin(); it != sliderAttachments.rend(); ++it)
        it->reset();
    for (auto it = comboAttachments.rbegin(); it != comboAttachments.rend(); ++it)
        it->reset();
    presetPicker.reset();
    presetStar.reset();
}
