// The Audio Routing panel: lists, choices and texts (the layout and the drawing are in
// AudioRoutingPanelLayout.cpp).
#include "audio/ui/AudioRoutingPanel.h"
#include "ui/main/EditorAudioNames.h"

#include "AppSettings.h"
#include "ModernLookAndFeel.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "audio/DeviceRouting.h"
#include "audio/MixOutSink.h"
#include "audio/PathDelays.h"
#include "platform/SoundServerDeviceType.h"
#include "platform/SystemAudio.h"
#include "services/ServiceAddress.h"
#include "platform/Process.h"
#include "I18n.h"
#include "ui/StudioToast.h"
#include "ui/TextFunctions.h"

namespace
{
// What the guide teaches to make on this desktop in place of a virtual cable.
constexpr const char* nullSinkName = "Null Sink";

// Groups the two classes that are no place to listen: cables and devices made by apps. Any other
// class gives false, so this is not the same test as "not ordinary".
bool isVirtualOrApp (const juce::String& name)
{
    const auto c = routing::classifyDevice (name);
    return c == routing::DeviceClass::virtualCable || c == routing::DeviceClass::appDevice;
}

// Puts the device name in after translation, so the translation key stays the same for all
// devices.
juce::String withName (const juce::String& translated, const juce::String& name)
{
    return translated.replace ("%name%", name);
}

// The modes are the indices of the monitor buttons: 0 Auto, 1 Yes, 2 No. "No" means that the sound
// card already plays the music, hence true; Auto follows heardDirectlyAuto. Active karaoke
// overrides both and gives false.
bool musicHeardDirectly (const LarimonAudioProcessor& p)
{
    const int mode = p.controls.monitorMusicMode.load();
    return ! p.controls.karaokeActive.load() && (mode == 2 || (mode == 0 && p.controls.heardDirectlyAuto.load()));
}
} // namespace

//==============================================================================
juce::String nullSinkDisplayName() { return nullSinkName; }

// Swaps the first "input", in any case, for "Output" in the name of a virtual or app device. For
// "Cable Input 2" the match is at 6, so "Cable " + "Output" + " 2" gives "Cable Output 2"; the 5
// is the length of "input". Other names come back unchanged.
juce::String recordingSideNameByRule (const juce::String& name)
{
    const int at = name.indexOfIgnoreCase ("input");
    if (at < 0 || ! isVirtualOrApp (name))
        return name;
    return name.substring (0, at) + "Output" + name.substring (at + 5);
}

// Asks the sound server first and falls back to the naming rule when the sink, its monitor source
// or the description is not found. An empty name gives an empty result without asking the server.
juce::String recordingSideName (const juce::String& name)
{
    if (name.isEmpty())
        return {};
    // What streaming programs record here is the sink's monitor source.
    mirel::platform::PlaybackDevice sink;
    if (mirel::platform::findPlaybackDeviceByName (name, sink, 1000) && sink.monitorSource.isNotEmpty())
    {
        const auto description = mirel::platform::getSourceDescription (sink.monitorSource, 1000);
        if (description.isNotEmpty())
            return description;
    }
    return recordingSideNameByRule (name);
}

juce::String describeMusicSource (const LarimonAudioProcessor& p, int& level)
{
    // The level goes with the text: 0 for normal, 1 while starting, 2 for a failure. It is set
    // before the switch so that an unlisted status returns empty text with level 0.
    level = 0;
    switch (p.captureStatus.load())
    {
        case 0:
        {
            const auto cable = p.getDawMusicCable();
            // In DAW mode the cable's text replaces the plain device name, since the user must
            // know that system audio is being rerouted.
            if (cable.isNotEmpty())
                return withName (TRANS ("DAW mode: system audio plays through %name% into Mirel (given back when Mirel quits)"), cable);
            return mainwindow::shownMusicCaptureName (p.getMusicCaptureDeviceName());
        }
        case 1:
            level = 1;
            return TRANS ("Starting system audio capture...");
        case 3:
        {
            level = 2;
            const int requested = p.musicCapture != nullptr ? p.musicCapture->targetDeviceIndex.load() : -1;
            const auto endpoints = p.getMusicCaptureDevices();
            // With -1 (automatic) or an index beyond the current list there is no device to name,
            // so the general text is used.
            const auto head = juce::isPositiveAndBelow (requested, endpoints.size())
                                  ? withName (TRANS ("Could not open %name% for capture"), endpoints[requested])
                                  : TRANS ("System audio capture did not start. Pick a source device below or reopen Mirel");
            return head + "  [" + p.captureDiagnosticsText() + "]";
        }
        default:
            return {};
    }
}

std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>
makeMonitorLevelAttachment (LarimonAudioProcessor& p, juce::Slider& slider)
{
    // The attachment keeps the slider and the parameter in step for as long as it lives, so the
    // caller must store it and destroy it before the slider.
    return std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (p.parameters, ParamIDs::MONITOR_LEVEL,
                                                                                   slider);
}

//==============================================================================
AudioRoutingPanel::AudioRoutingPanel (LarimonAudioProcessor& p, juce::AudioDeviceManager& dm, ModernLookAndFeel& l,
                                      Callbacks hooks, std::unique_ptr<juce::Component> advancedSettings)
    : processor (p), devices (dm), lf (l), callbacks (std::move (hooks)), advanced (std::move (advancedSettings))
{
    micCombo.onChange = [this] { micChosen(); };
    musicCombo.onChange = [this] { musicChosen(); };
    monitorCombo.onChange = [this] { monitorChosen(); };
    livestreamCombo.onChange = [this] { livestreamChosen(); };
    for (auto* c : { &micCombo, &musicCombo, &monitorCombo, &livestreamCombo })
        addAndMakeVisible (*c);

    // The position of a text is the mode value its button sends: the middle monitor button, "Yes",
    // stores 1. Reordering the texts would change what the buttons do.
    const char* channelTexts[] = { NEEDS_TRANS ("Auto (In 1 + 2)"), NEEDS_TRANS ("In 1 (XLR)"), NEEDS_TRANS ("In 2 (Line / Inst)") };
    const char* monitorTexts[] = { NEEDS_TRANS ("Auto"), NEEDS_TRANS ("Yes"), NEEDS_TRANS ("No") };
    for (int i = 0; i < 3; ++i)
    {
        for (auto* b : { &channelButtons[i], &monitorButtons[i] })
        {
            // A click must not flip the button by itself. The lit button is set in
            // refreshDeviceLists from the processor's value, so it shows what is in force rather
            // than what was clicked.
            b->setClickingTogglesState (false);
            b->setColour (juce::TextButton::buttonOnColourId, lf.palette.accentBlue);
            addAndMakeVisible (*b);
        }
        channelButtons[i].setButtonText (TRANS (channelTexts[i]));
        monitorButtons[i].setButtonText (TRANS (monitorTexts[i]));
        channelButtons[i].onClick = [this, i] {
            if (callbacks.onInputChannelMode)
                callbacks.onInputChannelMode (i);
            refreshDeviceLists (true);
        };
        monitorButtons[i].onClick = [this, i] { monitorModeChosen (i); };
    }
    monitorButtons[1].setTooltip (TRANS ("Mirel plays the music into your headphones"));
    monitorButtons[2].setTooltip (TRANS ("Your sound card already plays the music to your headphones: Mirel adds only your voice and pads"));

    for (auto* s : { &micSlider, &musicSlider, &monitorSlider })
    {
        s->setSliderStyle (juce::Slider::LinearHorizontal);
        s->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // The sliders have no text box of their own, so a new value redraws the panel.
        s->onValueChange = [this] { repaint(); };
        addAndMakeVisible (*s);
    }
    micAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.parameters,
                                                                                           ParamIDs::MIC_VOLUME, micSlider);
    musicAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        processor.parameters, ParamIDs::MUSIC_VOLUME, musicSlider);
    monitorAttachment = makeMonitorLevelAttachment (processor, monitorSlider);

    copyButton.setButtonText (TRANS ("Copy"));
    copyButton.onClick = [this] { copyRecordingSideName(); };
    addAndMakeVisible (copyButton);

    // Added but left hidden; a click on the advanced row in mouseUp shows it.
    if (advanced != nullptr)
        addChildComponent (*advanced);

    devices.addChangeListener (this);
    // Fills the lists before setSize, which triggers the first layout, so that layout already
    // works with real names and states.
    refreshDeviceLists (true);
    setSize (820, 480);
    // About 15 ticks a second. timerCallback counts them to run its costlier checks less often.
    startTimer (66);
}

AudioRoutingPanel::~AudioRoutingPanel()
{
    // The device manager is only referenced and can outlive the panel, so it must not keep a
    // pointer to it.
    devices.removeChangeListener (this);
}

//==============================================================================
bool AudioRoutingPanel::anyPopupOpen() const
{
    for (auto* c : { &micCombo, &musicCombo, &monitorCombo, &livestreamCombo })
        if (c->isPopupActive())
            return true;
    return false;
}

int AudioRoutingPanel::requestedCaptureIndex() const
{
    return processor.musicCapture != nullptr ? processor.musicCapture->targetDeviceIndex.load() : -1;
}

juce::String AudioRoutingPanel::mixOutName() const
{
    return processor.getMixOutDeviceName();
}

// Reads devices and settings anew, then rebuilds the combo boxes only if something in the
// signature changed or force is set. The timer calls it without force; user choices and device
// changes force it.
void AudioRoutingPanel::refreshDeviceLists (bool force)
{
    // A rebuild would replace the items under an open menu, so even a forced refresh is skipped.
    // The name lists stay untouched as well, which keeps the item ids of the open menu valid; a
    // later timer refresh picks up changed lists.
    if (anyPopupOpen())
        return;
    auto* type = devices.getCurrentDeviceTypeObject();
    if (type == nullptr)
        return;

    const auto setup = devices.getAudioDeviceSetup();
    const bool asio = devices.getCurrentAudioDeviceType().containsIgnoreCase ("ASIO");
    const auto outputName = setup.outputDeviceName;
    auto inputName = setup.inputDeviceName;
    // An ASIO setup may name only its output, and one driver serves both directions, so that name
    // stands for the input too.
    if (inputName.isEmpty() && asio)
        inputName = outputName;

    const auto mixOut = mixOutName();
    const int requested = requestedCaptureIndex();

    // The combo boxes' item ids are positions in these lists. When the signature is unchanged the
    // lists have the same content, so the ids still fit without a rebuild.
    inputNames = withoutMusicTapDevice (type->getDeviceNames (true));
    outputNames = withoutMusicTapDevice (type->getDeviceNames (false));
    // A list function set on the panel takes the place of the default one.
    mixOutEndpoints = withoutMusicTapDevice (listMixOutEndpoints ? listMixOutEndpoints() : listMixOutDevices());
    captureEndpoints = processor.getMusicCaptureDevices();

    noVirtualCable = true;
    for (auto& e : mixOutEndpoints)
        if (routing::classifyDevice (e) == routing::DeviceClass::virtualCable)
            noVirtualCable = false;

    const int channelMode = processor.controls.inputChannelMode.load();
    const int monitorMode = processor.controls.monitorMusicMode.load();
    for (int i = 0; i < 3; ++i)
    {
        // Done before the signature test, because the two modes are not part of the signature and
        // would otherwise not be updated by an unforced refresh.
        channelButtons[i].setToggleState (channelMode == i, juce::dontSendNotification);
        monitorButtons[i].setToggleState (monitorMode == i, juce::dontSendNotification);
    }

    const auto dawCable = processor.getDawMusicCable();
    // Joins the lists and the selected names into one text, so a single comparison tells whether a
    // device came or went or a selection moved.
    const auto signature = juce::StringArray { inputNames.joinIntoString ("|"), captureEndpoints.joinIntoString ("|"),
                                               outputNames.joinIntoString ("|"), mixOutEndpoints.joinIntoString ("|"),
                                               inputName, outputName, mixOut, juce::String (requested), dawCable }
                               .joinIntoString ("#");
    if (signature == listSignature && ! force)
        return;
    listSignature = signature;
    // This may ask the sound server, so it is kept here and looked up again only on a rebuild, not
    // on each drawing.
    sideName = recordingSideName (mixOut);

    // Puts the former value back instead of false, so a refresh nested in another update does not
    // clear the flag too early. While it is set, the combo boxes' handlers return at once.
    const auto wasUpdating = updating;
    updating = true;
    rebuildCombos (asio, inputName, outputName, mixOut, requested, dawCable);
    updating = wasUpdating;

    copyButton.setVisible (mixOut.isNotEmpty());
    repaint();
}

// What a device picker shows with no item selected: with no device open, the one the setup
// names or that none is; with one open, the name in use or the default device's.
static juce::String nothingOpenText (bool open, const juce::String& named, const juce::String& defaultName)
{
    if (! open)
        return named.isEmpty() ? TRANS ("No device open") : withName (TRANS ("Could not open %name%"), named);
    return named.isEmpty() ? defaultName : named;
}

// Item ids carry list positions, and 0 is kept free because a combo box uses it for "nothing
// selected". Microphone and monitor use index + 1; music and livestream keep 1 for their fixed
// entry and use index + 2; DAW entries use 1000 + index. Position 3 thus becomes 4, 5 or 1003. The
// handlers undo the same offsets, so both sides must change together. Capture position 998 would
// already reach the DAW range.
void AudioRoutingPanel::rebuildCombos (bool asio, const juce::String& inputName, const juce::String& outputName,
                                       const juce::String& mixOut, int requested, const juce::String& dawCable)
{
    ++rebuilds;
    const bool open = devices.getCurrentAudioDevice() != nullptr && devices.getCurrentAudioDevice()->isOpen();
    const auto feedsBack = NEEDS_TRANS ("%name% (Mirel's output - would feed back)");
    // Only for display. The lists keep the raw names, and those are what the callbacks receive.
    const auto shown = [] (const juce::String& name) { return mirel::platform::SoundServerDeviceType::shownName (name); };

    // Microphone: physical devices first, the rest under a warning heading.
    micCombo.clear (juce::dontSendNotification);
    if (asio)
    {
        for (int i = 0; i < inputNames.size(); ++i)
            micCombo.addItem (shown (inputNames[i]), i + 1);
    }
    else
    {
        // Two runs over the same list regroup what is shown, but the id still comes from the
        // position in inputNames, so the choice maps back correctly.
        for (int i = 0; i < inputNames.size(); ++i)
            if (routing::classifyDevice (inputNames[i]) == routing::DeviceClass::ordinary)
                micCombo.addItem (shown (inputNames[i]), i + 1);
        bool headed = false;
        for (int i = 0; i < inputNames.size(); ++i)
        {
            const auto& n = inputNames[i];
            if (routing::classifyDevice (n) == routing::DeviceClass::ordinary)
                continue;
            // The heading is added just before the first such device, so it does not appear
            // without entries below it.
            if (! headed)
                micCombo.addSectionHeading (TRANS ("Virtual devices (not recommended as a microphone)"));
            headed = true;
            const bool own = processor.isDeviceInUseAsOutput (n);
            micCombo.addItem (own ? withName (TRANS (feedsBack), n) : shown (n), i + 1);
            // A device that carries the program's output stays visible with its reason but cannot
            // be chosen as the microphone.
            micCombo.setItemEnabled (i + 1, ! own);
        }
    }
    // When the name is not in the list nothing is selected, since the box was just cleared, and
    // the text set below is shown instead.
    if (const int at = inputNames.indexOf (inputName); at >= 0)
        micCombo.setSelectedId (at + 1, juce::dontSendNotification);
    micCombo.setTextWhenNothingSelected (nothingOpenText (open, shown (inputName), TRANS ("Default Microphone")));

    // Music source: automatic, the capture endpoints, then DAW mode through a virtual cable.
    musicCombo.clear (juce::dontSendNotification);
    musicCombo.addItem (TRANS ("Automatic: default playback device"), 1);
    juce::StringArray endpointIds;
    if (processor.musicCapture != nullptr)
    {
        // The capture's lock guards deviceIds, so the array is copied under it; the checks below
        // then run on the copy without holding the lock.
        const juce::ScopedLock sl (processor.musicCapture->lock);
        endpointIds = processor.musicCapture->deviceIds;
    }
    std::vector<bool> own ((size_t) captureEndpoints.size());
    // The names and the ids were read at different moments and can differ in length. A StringArray
    // gives an empty string for an index past its end, so a missing id is passed as empty.
    for (int i = 0; i < captureEndpoints.size(); ++i)
        own[(size_t) i] = processor.isOwnOutputEndpoint (captureEndpoints[i], endpointIds[i]);
    if (! captureEndpoints.isEmpty())
    {
        musicCombo.addSectionHeading (TRANS ("Capture a specific device"));
        for (int i = 0; i < captureEndpoints.size(); ++i)
        {
            const auto& n = captureEndpoints[i];
            const bool ordinary = routing::classifyDevice (n) == routing::DeviceClass::ordinary;
            auto text = n;
            if (own[(size_t) i])
                text = ordinary ? withName (TRANS ("%name% (also Mirel's output: metered, not mixed)"), n) : withName (TRANS (feedsBack), n);
            musicCombo.addItem (text, i + 2);
            // An ordinary device that is also the output can still be picked, because it is then
            // metered and not mixed. A virtual or app device in the same position is disabled.
            musicCombo.setItemEnabled (i + 2, ordinary || ! own[(size_t) i]);
        }
        bool headed = false;
        for (int i = 0; i < captureEndpoints.size(); ++i)
        {
            const auto& n = captureEndpoints[i];
            // App devices are skipped here: only real virtual cables can carry the system audio
            // for DAW mode.
            if (routing::classifyDevice (n) != routing::DeviceClass::virtualCable)
                continue;
            if (! headed)
                musicCombo.addSectionHeading (TRANS ("DAW mode: system audio through a virtual cable"));
            headed = true;
            // A cable is listed twice, once as a plain source and once as a DAW route. At position
            // 2 the ids are 4 and 1002, so the handler can tell the two choices apart.
            musicCombo.addItem (own[(size_t) i] ? withName (TRANS ("%name% (Mirel's output - needs a second cable)"), n)
                                                : withName (TRANS ("Route system audio into %name%"), n),
                                1000 + i);
            musicCombo.setItemEnabled (1000 + i, ! own[(size_t) i]);
        }
    }
    const int dawAt = dawCable.isNotEmpty() ? captureEndpoints.indexOf (dawCable) : -1;
    // An active DAW cable wins over the requested index. At position 2 it selects 1002; without
    // one, a request of -1 selects 1 (automatic) and a request of 3 selects 5.
    musicCombo.setSelectedId (dawAt >= 0 ? 1000 + dawAt : (requested < 0 ? 1 : requested + 2), juce::dontSendNotification);

    // Monitor output.
    monitorCombo.clear (juce::dontSendNotification);
    for (int i = 0; i < outputNames.size(); ++i)
    {
        const auto& n = outputNames[i];
        auto text = shown (n);
        bool enabled = true;
        // The first match decides. The livestream device comes first so that it gets its own
        // reason even when it is also virtual; Bluetooth only gets a note and stays selectable.
        if (n == mixOut)
        {
            text = withName (TRANS ("%name% (in use for Livestream Output)"), n);
            enabled = false;
        }
        else if (! asio && isVirtualOrApp (n))
        {
            text = withName (TRANS ("%name% (virtual - use Livestream Output)"), n);
            enabled = false;
        }
        else if (routing::isBluetoothDevice (n))
        {
            text = withName (TRANS ("%name% (Bluetooth - high latency)"), n);
        }
        monitorCombo.addItem (text, i + 1);
        monitorCombo.setItemEnabled (i + 1, enabled);
    }
    if (const int at = outputNames.indexOf (outputName); at >= 0)
        monitorCombo.setSelectedId (at + 1, juce::dontSendNotification);
    monitorCombo.setTextWhenNothingSelected (nothingOpenText (open, shown (outputName), TRANS ("Default Speakers / Headphones")));

    // Livestream output: virtual cables first. A sink is the headphones when the device output's
    // stream plays into it: the sound server's names never equal the audio framework's.
    livestreamCombo.clear (juce::dontSendNotification);
    livestreamCombo.addItem (TRANS ("Off"), 1);
    for (int pass = 0; pass < 2; ++pass)
    {
        bool headed = false;
        for (int i = 0; i < mixOutEndpoints.size(); ++i)
        {
            const auto& n = mixOutEndpoints[i];
            // Pass 0 takes the virtual and app devices, pass 1 the rest, so each endpoint is
            // listed once.
            if (isVirtualOrApp (n) != (pass == 0))
                continue;
            if (! headed)
                livestreamCombo.addSectionHeading (pass == 0 ? TRANS ("Virtual cables (recommended)") : TRANS ("Other outputs"));
            headed = true;
            // The current livestream device is left out of the second test: it does carry the
            // program's output, but as the livestream itself, and would otherwise be disabled
            // while in use.
            const bool inUse = n == outputName || (n != mixOut && processor.isOwnOutputEndpoint (n));
            livestreamCombo.addItem (inUse ? withName (TRANS ("%name% (in use as headphones / speakers)"), n) : n, i + 2);
            livestreamCombo.setItemEnabled (i + 2, ! inUse);
        }
    }
    const int mixAt = mixOut.isNotEmpty() ? mixOutEndpoints.indexOf (mixOut) : -1;
    // With no livestream device, or one no longer in the list, the "Off" entry is selected;
    // buildAdvice reports separately an output that has stopped.
    livestreamCombo.setSelectedId (mixAt >= 0 ? mixAt + 2 : 1, juce::dontSendNotification);
}

//==============================================================================
void AudioRoutingPanel::micChosen()
{
    if (updating)
        return;
    const int index = micCombo.getSelectedId() - 1;
    // With nothing selected the id is 0 and the index -1, which the range test rejects.
    if (juce::isPositiveAndBelow (index, inputNames.size()) && callbacks.onInputDevice)
        callbacks.onInputDevice (inputNames[index]);
    // Refreshes even when the hook refused the device, so the box goes back to the one really in
    // use.
    refreshDeviceLists (true);
}

void AudioRoutingPanel::musicChosen()
{
    if (updating)
        return;
    const int id = musicCombo.getSelectedId();
    // Must be tested before the plain entries, since the DAW ids also satisfy the test for 1 and
    // above.
    if (id >= 1000)
    {
        if (juce::isPositiveAndBelow (id - 1000, captureEndpoints.size()) && callbacks.onDawCable)
            callbacks.onDawCable (captureEndpoints[id - 1000]);
    }
    else if (id >= 1 && callbacks.onMusicCaptureDevice)
    {
        // Undoes the offset of 2, so the automatic entry, id 1, becomes -1, which is the capture's
        // value for automatic, and id 5 becomes position 3.
        callbacks.onMusicCaptureDevice (id - 2);
    }
    refreshDeviceLists (true);
}

void AudioRoutingPanel::monitorChosen()
{
    if (updating)
        return;
    const int index = monitorCombo.getSelectedId() - 1;
    if (juce::isPositiveAndBelow (index, outputNames.size()) && callbacks.onMonitorOutput)
        callbacks.onMonitorOutput (outputNames[index]);
    // Shows the output in force after the hook, whether the choice was applied or refused.
    refreshDeviceLists (true);
}

void AudioRoutingPanel::livestreamChosen()
{
    if (updating)
        return;
    const int id = livestreamCombo.getSelectedId();
    if (callbacks.onLivestreamOutput)
    {
        if (id == 1)
            callbacks.onLivestreamOutput ({});
        else if (juce::isPositiveAndBelow (id - 2, mixOutEndpoints.size()))
            callbacks.onLivestreamOutput (mixOutEndpoints[id - 2]);
    }
    refreshDeviceLists (true);
}

// The stored mode takes effect through the shared control; it is written to the settings only when
// the processor was made by the standalone program. The layout runs again because the slider name
// and the music text depend on the mode.
void AudioRoutingPanel::monitorModeChosen (int mode)
{
    processor.controls.monitorMusicMode.store (mode);
    if (processor.madeByStandalone())
        setSettingsValue ("monitorMusicMode", mode);
    refreshDeviceLists (true);
    resized();
    repaint();
}

void AudioRoutingPanel::copyRecordingSideName()
{
    // Looks the name up again instead of using the stored one, so the clipboard gets what the
    // server reports now.
    const auto name = recordingSideName (mixOutName());
    if (name.isEmpty())
        return;
    juce::SystemClipboard::copyTextToClipboard (name);
    showKindToast (1, withName (TRANS ("Copied: %name%"), name), 2500, this);
}

//==============================================================================
juce::String AudioRoutingPanel::describeMonitorMusic() const
{
    // The guard is only asked about when the music is heard directly; with the mix in the
    // headphones its state does not change this text.
    if (! musicHeardDirectly (processor))
        return TRANS ("You hear the final mix: voice, music and pads, as the audience does");
    if (processor.controls.selfCaptureGuard.load())
        return TRANS ("Music plays directly from the app (set its headphone volume there); Mirel adds your voice");
    return TRANS ("Your sound card plays the music straight to your headphones (set its level in the music app); Mirel adds your voice and pads, and the livestream gets everything");
}

// When the sound card plays the music itself, this slider no longer changes what the user hears,
// only what the livestream gets, and the name says so.
juce::String AudioRoutingPanel::musicSliderName() const
{
    return musicHeardDirectly (processor) ? TRANS ("Music (livestream)") : TRANS ("Music volume");
}

// A running setup comes first, then the case without any cable, then the one where a cable exists
// but is not chosen. mouseUp opens the guide under the same conditions as the install text.
juce::String AudioRoutingPanel::describeLivestreamHint() const
{
    if (mixOutName().isNotEmpty())
        return TRANS ("In OBS, TikTok, Facebook... choose this microphone:");
    if (noVirtualCable)
        return withName (TRANS ("To stream, install the free virtual cable %name% (one time)"), juce::String (nullSinkName));
    return TRANS ("Pick a virtual cable (BlackHole / VB-Cable) to stream");
}

// Returns the first advice that applies, so the order is the priority: stopped livestream, failed
// capture, feedback guard, an output nobody hears, Bluetooth delay, and only then the good or
// neutral state. A new case must be placed by its urgency.
AudioRoutingPanel::Advice AudioRoutingPanel::buildAdvice() const
{
    const auto& pal = lf.palette;
    const auto mixOut = mixOutName();
    if (mixOut.isNotEmpty() && ! processor.isMixOutRunning())
        return { withName (TRANS ("Livestream output stopped: %name% is no longer available"), mixOut), pal.accentRed, 25 };
    int level = 0;
    const auto status = describeMusicSource (processor, level);
    // A capture that is still starting has level 1 and passes on to the later checks, so a normal
    // start does not show as an error.
    if (level == 2)
        return { TRANS ("Background music") + ": " + status, pal.accentRed, 11 };
    if (processor.controls.selfCaptureGuard.load())
        return { TRANS ("The music source is also Mirel's output: it is metered but not mixed"), pal.accentAmber, 56 };
    const auto output = devices.getAudioDeviceSetup().outputDeviceName;
    if (isVirtualOrApp (output))
        return { TRANS ("Headphones / speakers are a virtual cable: you won't hear Mirel"), pal.accentAmber, 56 };
    if (routing::isBluetoothDevice (output))
        return { TRANS ("Bluetooth headphones / speakers add 150-300 ms: plug wired headphones into your soundcard to hear yourself in time"),
                 pal.accentAmber, 56 };
    // Reached only when none of the problems above was found, which is what lets it say that there
    // is no feedback loop.
    if (mixOut.isNotEmpty())
        return { withName (TRANS ("No feedback loop. OBS / TikTok receive your voice and music through %name%"), mixOut), pal.accentGreen, 63 };
    return { TRANS ("Livestream is off: OBS / TikTok don't receive Mirel yet"), pal.textSecondary, 57 };
}

juce::String AudioRoutingPanel::latencyText (bool& musicLate) const
{
    const auto delays = routing::measurePathDelays (processor, devices.getCurrentAudioDevice());
    const double outputMs = delays.outputMs, voiceMs = delays.voiceMs, bufferMs = delays.bufferMs;
    const double captureMs = delays.captureMs, keyMs = delays.keyMs, musicMs = delays.musicMs;
    // Music counts as late only when it trails the voice by more than 80 ms: 130 against 40 gives
    // 90 and sets the flag, while 120 against 40 gives exactly 80 and does not.
    musicLate = musicMs - voiceMs > 80.0;

    auto n = [] (double v) { return juce::String (juce::roundToInt (v)); };
    // The key change part is shown only when it adds delay. The placeholders for capture and
    // buffer stay in the text and are filled in further down, for both variants.
    const auto parts = keyMs > 0.0 ? TRANS ("capture %a% + buffer %b% + key change %c%").replace ("%c%", n (keyMs))
                                   : TRANS ("capture %a% + buffer %b%");
    auto text = TRANS ("Measured latency") + ":   " + TRANS ("voice %n% ms").replace ("%n%", n (voiceMs)) + "   |   "
                + TRANS ("music %n% ms").replace ("%n%", n (musicMs)) + " ("
                + parts.replace ("%a%", n (captureMs)).replace ("%b%", n (bufferMs)) + ")";
    // Mix Out behind the headphones: its ring and its device's own delay, less the headphones' path.
    if (mixOutName().isNotEmpty())
    {
        const double sinkMs = processor.mixOut.mixOutSink != nullptr ? juce::jmax (0.0, processor.mixOut.mixOutSink->getLatencyMs()) : 0.0;
        // Shows how far the livestream lags behind the headphones. A buffer of 40, a sink of 25
        // and an output path of 15 give 50 ms; with an output path of 80 the result would be
        // negative and is shown as 0.
        const double streamMs = juce::jmax (0.0, processor.getMixOutBufferMs() + sinkMs - outputMs);
        text << "   |   " << TRANS ("livestream +%n% ms").replace ("%n%", n (streamMs));
    }
    return text;
}

// Collects the texts whose length or presence can move the layout. timerCallback compares the
// result with layoutSignature and lays the panel out again only on a difference.
juce::String AudioRoutingPanel::buildLayoutSignature() const
{
    int level = 0;
    return juce::StringArray { describeMusicSource (processor, level), describeMonitorMusic(), describeLivestreamHint(),
                               buildAdvice().text, mixOutName() }
        .joinIntoString ("\n");
}

//==============================================================================
void AudioRoutingPanel::timerCallback()
{
    // Tested on every eighth tick, about twice a second, because building the signature gathers
    // several texts and device states.
    if (tickCounter % 8 == 0 && buildLayoutSignature() != layoutSignature)
    {
        resized();
        repaint();
    }
    // Only the moving parts are redrawn on each tick. The 2 extra pixels take in what is drawn
    // just outside the meter's edge.
    repaint (area.micMeter.getUnion (area.musicMeter).expanded (2));
    repaint (area.statusText);
    repaint (area.monitorMeter.getUnion (area.livestreamMeter).expanded (2));
    ++tickCounter;
    // The counter was raised just before, so the first refresh comes after 30 ticks, about 2
    // seconds, and not right after the constructor's own.
    if (tickCounter % 30 == 0)
    {
        refreshDeviceLists (false);
        repaint (area.adviceBox.getUnion (area.latencyLine));
    }
}

void AudioRoutingPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Forced, because a device can open or close while its name stays the same, and the signature
    // does not show that.
    refreshDeviceLists (true);
}

void AudioRoutingPanel::childBoundsChanged (juce::Component* child)
{
    // Makes room when the advanced settings change their own size. The inLayout test keeps a size
    // set during the layout from starting another layout.
    if (child != nullptr && child == advanced.get() && ! inLayout)
        resized();
}

void AudioRoutingPanel::mouseMove (const juce::MouseEvent& e)
{
    const bool over = area.advancedRow.contains (e.getPosition());
    // Repaints only when the pointer enters or leaves the row, not on each movement.
    if (over != hoverAdvanced)
    {
        hoverAdvanced = over;
        repaint (area.advancedRow);
    }
}

void AudioRoutingPanel::mouseExit (const juce::MouseEvent&)
{
    // Leaving the panel sends no further move, so the highlight has to be cleared here.
    if (hoverAdvanced)
    {
        hoverAdvanced = false;
        repaint (area.advancedRow);
    }
}

void AudioRoutingPanel::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    // The name box acts as a link only while it shows the install hint: no cable found and no
    // livestream device chosen.
    if (area.nameBox.contains (p) && noVirtualCable && mixOutName().isEmpty())
    {
        // Through the argument-list launcher: the address never passes a shell.
        const auto url = guideUrl ("audio/null-sink");
        // An empty address opens nothing. The false leaves the address's query parameters out of
        // the text.
        if (! url.isEmpty())
            mirel::platform::openWithDefaultApp (url.toString (false));
        return;
    }
    if (advanced != nullptr && area.advancedRow.contains (p))
    {
        advancedOpen = ! advancedOpen;
        // Visibility changes before the layout runs, so the layout sees the new state of the
        // section.
        advanced->setVisible (advancedOpen);
        resized();
        repaint();
    }
}
