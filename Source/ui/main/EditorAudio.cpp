// Audio devices: the device picture, the Focusrite preference, the virtual-output move and the
// ways to the device settings.
#include "ui/main/PluginEditor.h"

#include "AppSettings.h"
#include "PluginProcessor.h"
#include "StandaloneHost.h"
#include "audio/DeviceGuardian.h"
#include "audio/DeviceRouting.h"
#include "audio/MixOutSink.h"
#include "platform/SoundServerDeviceType.h"
#include "platform/SystemAudio.h"
#include "platform/XmlReader.h"
#include "audio/ui/AudioRoutingPanel.h"
#include "audio/ui/AudioSettingsPanel.h"
#include "ui/StudioToast.h"
#include "ui/TextFunctions.h"
#include "ui/TextPanel.h"
#include "ui/main/EditorAudioNames.h"
#include "ui/main/EditorAudioReader.h"

#include <unistd.h>

namespace
{
// Used for the calls on the message thread as well as by the reader, so a function that makes
// several calls can wait several times this long.
constexpr int serverTimeoutMs = 500; // the longest wait per server call

// The sound-server type's own "Default" entry, which follows the server's default device.
bool isSoundServerDefault (juce::AudioIODeviceType* type, const juce::String& name)
{
    auto* server = dynamic_cast<mirel::platform::SoundServerDeviceType*> (type);
    // The first output name is the entry meant. An empty name is ruled out first, since an empty
    // list also yields an empty string here and the two would match.
    return server != nullptr && name.isNotEmpty() && name == server->getDeviceNames (false)[0];
}

// True for both ways a device can lead to the sound server: one of its PCM names, or the "Default"
// entry of its own type. The real sink or source then has to come from the server.
bool isServerDevice (juce::AudioIODeviceType* type, const juce::String& name)
{
    return name.isNotEmpty() && (mainwindow::isSoundServerPcm (name) || isSoundServerDefault (type, name));
}

bool isVirtualOrApp (const juce::String& name)
{
    const auto kind = routing::classifyDevice (name);
    return kind == routing::DeviceClass::virtualCable || kind == routing::DeviceClass::appDevice;
}

// The hardware output for a virtual one: the microphone's own device when it also plays, else
// the first ordinary output without Bluetooth, else the first ordinary output.
juce::String chooseHardwareOutput (const juce::StringArray& outputs, const juce::String& microphone)
{
    // Both passes follow the order of the list. With a virtual cable, a Bluetooth headset and a
    // wired card in that order, and a microphone that does not play, the card is taken; without
    // the card, the headset; with the cable alone, an empty string.
    auto ordinary = [] (const juce::String& n) { return routing::classifyDevice (n) == routing::DeviceClass::ordinary; };
    if (outputs.contains (microphone) && ordinary (microphone) && ! routing::isBluetoothDevice (microphone))
        return microphone;
    for (const auto& n : outputs)
        if (ordinary (n) && ! routing::isBluetoothDevice (n))
            return n;
    for (const auto& n : outputs)
        if (ordinary (n))
            return n;
    return {};
}

// The saved device setup is usable: it exists and names devices the current type still lists.
bool savedSetupIsPresent (juce::AudioDeviceManager& devices)
{
    auto settings = openSettingsFile();
    if (settings == nullptr || ! settings->containsKey ("audioSetup"))
        return false;
    auto xml = mirel::platform::parseXmlSafely (settings->getValue ("audioSetup"));
    if (xml == nullptr || ! xml->hasTagName ("DEVICESETUP") || xml->getStringAttribute ("deviceType") == "none")
        return false;
    // Applied to the parsed copy before any comparison, so the names tested below are in the form
    // this program now uses.
    mirel::platform::SoundServerDeviceType::useFixedNames (*xml);
    auto* type = devices.getCurrentDeviceTypeObject();
    // Names are compared only within the same device type; a setup saved for another type counts
    // as absent.
    if (type == nullptr || xml->getStringAttribute ("deviceType") != type->getTypeName())
        return false;
    const auto input = xml->getStringAttribute ("audioInputDeviceName");
    const auto output = xml->getStringAttribute ("audioOutputDeviceName");
    // An empty name means no device was saved for that direction and does not count as missing. A
    // named device must still be listed.
    return (input.isEmpty() || type->getDeviceNames (true).contains (input))
           && (output.isEmpty() || type->getDeviceNames (false).contains (output));
}
} // namespace

juce::String LarimonAudioProcessorEditor::deviceTypeShown() const
{
    return mirel::platform::SoundServerDeviceType::shownName (currentDeviceTypeName);
}

// The manager set for tests comes first. Null means that the host owns the devices, and callers
// must handle it.
juce::AudioDeviceManager* LarimonAudioProcessorEditor::audioDevices() const
{
    if (watch.devicesForTesting != nullptr)
        return watch.devicesForTesting;
    return context.deviceHolder ? standaloneDeviceManager() : nullptr;
}

// The modal counts only while it is on screen; one that exists but is closed gives null.
StudioModal* LarimonAudioProcessorEditor::visibleModal() const
{
    return studioModal != nullptr && studioModal->isShowing() ? studioModal.get() : nullptr;
}

void LarimonAudioProcessorEditor::preferFocusriteDevices()
{
    auto* devices = audioDevices();
    if (devices == nullptr)
        return;
    // The guardian puts the user's own device back; a preference must not fight it.
    if (deviceGuardian != nullptr && (deviceGuardian->state == 1 || deviceGuardian->state == 2))
        return;
    auto* type = devices->getCurrentDeviceTypeObject();
    if (type == nullptr)
        return;
    // The names are read from the last scan, here and in savedSetupIsPresent, so the scan has to
    // come first.
    type->scanForDevices();
    // The device the user chose and the program restored wins over the preference.
    if (savedSetupIsPresent (*devices))
        return;
    const auto inputs = withoutMusicTapDevice (type->getDeviceNames (true));
    const auto outputs = withoutMusicTapDevice (type->getDeviceNames (false));
    auto setup = devices->getAudioDeviceSetup();
    bool changed = false;
    // Handles input and output alike and works on the setup copy only. A side already on a
    // matching device is left alone, so its channel choice survives.
    auto pick = [&changed] (const juce::StringArray& names, juce::String& current, juce::BigInteger& channels,
                            bool& useDefault) {
        if (current.containsIgnoreCase ("Focusrite"))
            return;
        for (const auto& n : names)
            if (n.containsIgnoreCase ("Focusrite"))
            {
                current = n;
                // Channel numbers picked for the old device mean nothing on the new one, so they
                // are cleared and the defaults asked for.
                channels.clear();
                useDefault = true;
                changed = true;
                return;
            }
    };
    pick (inputs, setup.inputDeviceName, setup.inputChannels, setup.useDefaultInputChannels);
    pick (outputs, setup.outputDeviceName, setup.outputChannels, setup.useDefaultOutputChannels);
    // Applied once for both sides, and only when something changed, so the running device is not
    // reopened for nothing. True marks the setup as a chosen one.
    if (changed)
        devices->setAudioDeviceSetup (setup, true);
}

void LarimonAudioProcessorEditor::refreshDeviceStatus()
{
    updateDevicePicture (true);
}

// Receives the reader's answer, stores it and works the picture out again from it.
void LarimonAudioProcessorEditor::takeDeviceNames (const mainwindow::DeviceNamesAnswer& answer)
{
    // What the window shows of the devices; the same answer as the last repaints nothing.
    auto shown = [this] {
        return juce::StringArray { currentDeviceTypeName, inputDisplayName, outputDisplayName, livestreamDeviceName,
                                   livestreamCaptureName, juce::String ((int) deviceOpen), juce::String (deviceSampleRate),
                                   juce::String (deviceBufferSize), watch.currentOutputDeviceName,
                                   watch.currentInputDeviceName, juce::String ((int) watch.outputIsVirtual),
                                   watch.serverNames.source, watch.serverNames.sink };
    };
    // The first answer always repaints: it ends the pending state that updateDevicePicture passes
    // on while namesAnswered is 0, even if the names happen to be equal.
    const bool firstAnswer = watch.namesAnswered == 0;
    const auto before = shown();
    watch.serverNames = answer.server;
    watch.recordingSideNames = answer.sideNames;
    watch.namesAnswered = answer.request;
    // False, because asking again from here would make each answer start the next request without
    // end.
    updateDevicePicture (false);
    if (firstAnswer || shown() != before)
        requestRepaint();
}

// Gathers what the device manager knows, adds the last server answer, lets computeDeviceStatus
// decide and copies the result back into the window. With askServer a new request goes out, but
// this call does not wait for it; takeDeviceNames runs the function again when the answer arrives.
void LarimonAudioProcessorEditor::updateDevicePicture (bool askServer)
{
    // Filled with the present values first, so whatever computeDeviceStatus does not set keeps its
    // old value when the fields are copied back.
    mainwindow::DeviceStatus status;
    status.typeName = currentDeviceTypeName;
    status.livestreamDeviceName = livestreamDeviceName;
    status.livestreamCaptureName = livestreamCaptureName;
    status.deviceOpen = deviceOpen;
    status.sampleRate = deviceSampleRate;
    status.bufferSize = deviceBufferSize;
    status.currentOutputDeviceName = watch.currentOutputDeviceName;
    status.currentInputDeviceName = watch.currentInputDeviceName;
    status.outputIsVirtual = watch.outputIsVirtual;

    auto* devices = audioDevices();
    if (devices == nullptr)
    {
        // The host owns the devices: the type stays the construction value, in the current language.
        currentDeviceTypeName = mainwindow::defaultDeviceTypeName();
        inputDisplayName = TRANS ("Default Microphone");
        outputDisplayName = TRANS ("Default Speakers / Headphones");
        return;
    }

    mainwindow::DeviceStatusInput in;
    in.typeName = devices->getCurrentAudioDeviceType();
    if (! devices->getAvailableDeviceTypes().isEmpty())
        in.firstTypeName = devices->getAvailableDeviceTypes()[0]->getTypeName();
    if (auto* device = devices->getCurrentAudioDevice())
    {
        in.hasDevice = true;
        in.deviceIsOpen = device->isOpen();
        in.sampleRate = device->getCurrentSampleRate();
        in.bufferSize = device->getCurrentBufferSizeSamples();
        in.deviceName = device->getName();
    }
    const auto setup = devices->getAudioDeviceSetup();
    in.setupInput = setup.inputDeviceName;
    in.setupOutput = setup.outputDeviceName;
    auto* type = devices->getCurrentDeviceTypeObject();
    in.hasTypeObject = type != nullptr;
    in.mixOutName = processor.getMixOutDeviceName();
    // For a single-driver type both flags stay as they were, and no server lookup is made for its
    // names.
    if (! mainwindow::isSingleDriverType (in.typeName))
    {
        in.inputIsServer = isServerDevice (type, setup.inputDeviceName);
        // With no output named in the setup, the open device's own name decides.
        in.outputIsServer = isServerDevice (type, setup.outputDeviceName.isNotEmpty() ? setup.outputDeviceName
                                                                                       : in.deviceName);
    }
    if (in.hasTypeObject)
    {
        // The server is read on the reader's thread; until it answers the last answer stands.
        if (askServer)
        {
            if (deviceNameReader == nullptr)
            {
                // The answer may come after the window has closed; the weak pointer then drops it.
                juce::Component::SafePointer<LarimonAudioProcessorEditor> self (this);
                deviceNameReader = std::make_shared<mainwindow::DeviceNameReader> (
                    serverTimeoutMs, [self] (const mainwindow::DeviceNamesAnswer& answer) {
                        if (auto* e = self.getComponent())
                            e->takeDeviceNames (answer);
                    });
            }
            // The Mix Out name goes with the request, and the answer comes back with its request
            // number.
            watch.namesRequested = deviceNameReader->request (in.mixOutName);
        }
        in.server = watch.serverNames;
        in.serverPending = watch.namesAnswered == 0;
        // Mix Out plays into the sound server's sinks, so the livestream device is one of them.
        in.livestreamCandidates = in.server.sinks;
        // Done after outputIsServer was worked out from the empty name, so computeDeviceStatus
        // gets a name to go with that flag.
        if (in.outputIsServer && in.setupOutput.isEmpty())
            in.setupOutput = in.deviceName;
    }

    // The capture side of an output comes from the server's last answer where it lists the name,
    // else from the naming rule, so a name is available before the first answer too.
    mainwindow::computeDeviceStatus (in, status, [this] (const juce::String& name) {
        const auto& known = watch.recordingSideNames;
        return known.containsKey (name) ? known[name] : recordingSideNameByRule (name);
    });

    currentDeviceTypeName = status.typeName;
    inputDisplayName = status.inputDisplayName;
    outputDisplayName = status.outputDisplayName;
    livestreamDeviceName = status.livestreamDeviceName;
    livestreamCaptureName = status.livestreamCaptureName;
    deviceOpen = status.deviceOpen;
    deviceSampleRate = status.sampleRate;
    deviceBufferSize = status.bufferSize;
    watch.currentOutputDeviceName = status.currentOutputDeviceName;
    watch.currentInputDeviceName = status.currentInputDeviceName;
    watch.outputIsVirtual = status.outputIsVirtual;

    // The processor gets the real device names found above, not the shown ones.
    processor.setAudioDeviceNames (status.currentInputDeviceName, status.currentOutputDeviceName,
                                   currentDeviceTypeName);

    // The move is offered only when the output is virtual, the type allows separate devices, Mix
    // Out is free, no move is waiting and this output was not handled before.
    if (watch.outputIsVirtual && ! mainwindow::isSingleDriverType (currentDeviceTypeName) && in.mixOutName.isEmpty()
        && ! watch.virtualOutputMovePending && ! watch.virtualOutputsHandled.contains (watch.currentOutputDeviceName))
    {
        // Set before posting, so further pictures drawn meanwhile do not queue a second move. The
        // move runs from a later message because it ends in refreshDeviceStatus, which comes back
        // into this function.
        watch.virtualOutputMovePending = true;
        juce::Component::SafePointer<LarimonAudioProcessorEditor> self (this);
        juce::MessageManager::callAsync ([self] {
            if (self != nullptr)
                self->moveVirtualOutputToLivestream();
        });
    }
}

// Moves this process's streams from one sink to the other on the server, leaving the device setup
// alone. Returns false when either sink is not found, and true when at least one stream moved.
bool LarimonAudioProcessorEditor::moveOwnStreamToSink (const juce::String& virtualSink, const juce::String& hardwareSink)
{
    mirel::platform::PlaybackDevice from, to;
    if (! mirel::platform::findPlaybackDeviceByName (virtualSink, from, serverTimeoutMs)
        || ! mirel::platform::findPlaybackDeviceByName (hardwareSink, to, serverTimeoutMs))
        return false;
    const int pid = (int) ::getpid();
    bool moved = false;
    for (const auto& stream : mirel::platform::listApplicationStreams (from.id, serverTimeoutMs))
        if (stream.processId == pid)
            moved = mirel::platform::moveApplicationStream (stream.index, to.id, serverTimeoutMs) || moved;
    return moved;
}

// Frees the virtual output for Mix Out: the program's own sound goes to a hardware output first,
// then Mix Out opens the virtual device. It gives up silently at each step that does not fit.
void LarimonAudioProcessorEditor::moveVirtualOutputToLivestream()
{
    // Cleared before any return, otherwise an early exit would block every later move.
    watch.virtualOutputMovePending = false;
    auto* devices = audioDevices();
    // Checked again, since the devices and Mix Out may have changed between posting and running.
    if (devices == nullptr || processor.getMixOutDeviceName().isNotEmpty())
        return;
    auto* type = devices->getCurrentDeviceTypeObject();
    if (type == nullptr || mainwindow::isSingleDriverType (currentDeviceTypeName))
        return;

    auto setup = devices->getAudioDeviceSetup();
    const bool serverPcm = isServerDevice (type, setup.outputDeviceName);
    // Behind a sound-server PCM the virtual device is the sink the program's stream plays into.
    const auto virtualOut = serverPcm ? watch.currentOutputDeviceName : setup.outputDeviceName;
    if (virtualOut.isEmpty() || ! isVirtualOrApp (virtualOut))
        return;
    // Noted before the attempt, so an output whose move is refused or fails below is not tried
    // again with every new device picture.
    watch.virtualOutputsHandled.addIfNotAlreadyThere (virtualOut);

    const auto microphone = serverPcm ? watch.currentInputDeviceName : setup.inputDeviceName;
    // When the microphone belongs to the same hardware as this output, the output is left where it
    // is.
    if (routing::isSameAudioHardware (microphone, virtualOut, currentDeviceTypeName))
        return;

    juce::String hardware;
    if (serverPcm)
    {
        auto sinks = listMixOutDevices();
        // The sink being left must not be picked as its own replacement.
        sinks.removeString (virtualOut);
        hardware = chooseHardwareOutput (sinks, microphone);
        // On the server path the setup keeps its PCM name and only the stream moves, so no device
        // is reopened here.
        if (hardware.isEmpty() || ! moveOwnStreamToSink (virtualOut, hardware))
            return;
    }
    else
    {
        type->scanForDevices();
        // The server's own entries are no hardware: "Default" may itself lead to the cable.
        juce::StringArray outputs;
        for (const auto& n : withoutMusicTapDevice (type->getDeviceNames (false)))
            if (! isServerDevice (type, n))
                outputs.add (n);
        hardware = chooseHardwareOutput (outputs, microphone);
        if (hardware.isEmpty())
            return;
        setup.outputDeviceName = hardware;
        // The channels chosen for the virtual device need not exist on the new one.
        setup.useDefaultOutputChannels = true;
        // The manager returns an error text, empty on success. On failure Mix Out is not started.
        if (devices->setAudioDeviceSetup (setup, true).isNotEmpty())
            return;
    }
    // Counted once the output has really moved, whether or not Mix Out starts afterwards.
    ++watch.moves;

    juce::String error;
    // Comes after the move, so the headphone sound has left the virtual device before Mix Out
    // plays into it. If it fails, the move stays and the toast carries the error.
    if (! processor.setMixOutDevice (virtualOut, error))
    {
        StudioToast::show (StudioToast::headsUp, TRANS ("Livestream output not started"), error, 6000, nullptr);
    }
    else
    {
        releaseMusicSourceIfOwnOutput (virtualOut);
        StudioToast::show (StudioToast::done, TRANS ("%name% moved to Livestream Output").replace ("%name%", virtualOut),
                           TRANS ("Headphones / speakers are back on %hw%. OBS / TikTok still receive Mirel through %name%.")
                               .replace ("%hw%", hardware)
                               .replace ("%name%", virtualOut),
                           7000, nullptr);
    }
    // Reads the picture anew, as the output, Mix Out and perhaps the music source have changed.
    refreshDeviceStatus();
    requestRepaint();
}

// 0 means nothing to report, 1 a warning and 2 a fault. The tests run from the strongest to the
// weakest except where noted by their order: a closed device gives 2 at once, while a virtual
// output with everything else in order gives 1.
int LarimonAudioProcessorEditor::audioHealthLevel() const
{
    if (! deviceOpen)
        return 2;
    int level = 0;
    // Called for the level it writes back; the text it returns is not needed.
    describeMusicSource (processor, level);
    if (level == 2)
        return 2;
    // A level of 1 counts only together with capture status 1; otherwise the later tests decide,
    // and the result can still be 0.
    if (level == 1 && processor.captureStatus.load() == 1)
        return 1;
    if (processor.controls.selfCaptureGuard.load())
        return 1;
    // A device is chosen for Mix Out but nothing runs, so the livestream gets no sound.
    if (processor.getMixOutDeviceName().isNotEmpty() && ! processor.isMixOutRunning())
        return 2;
    return watch.outputIsVirtual ? 1 : 0;
}

void LarimonAudioProcessorEditor::openAudioRouting()
{
    // Opening this page also ends the pending welcome, and the prompt is refreshed to match.
    if (welcomePending)
    {
        welcomePending = false;
        refreshPrompt();
    }
    auto* devices = audioDevices();
    if (devices == nullptr)
    {
        // The host owns the devices of the plug-in.
        juce::AttributedString text;
        text.setJustification (juce::Justification::topLeft);
        text.setWordWrap (juce::AttributedString::byWord);
        text.append (TRANS ("In plugin mode, audio devices, drivers, sample rate and buffer size are managed by your DAW / host application."),
                     juce::Font (13.5f), lookAndFeel->palette.textPrimary);
        text.append ("\n\n", juce::Font (13.5f), lookAndFeel->palette.textPrimary);
        text.append (TRANS ("Open the audio settings of your host to change them."), juce::Font (13.5f),
                     lookAndFeel->palette.textSecondary);
        studioModal->prepare (TRANS ("Audio & MIDI Settings"), TRANS ("Managed by the host"), 3, 560);
        // The plug-in gets a page of text only, as there is no device manager to hand to the
        // routing panel.
        studioModal->open (std::make_unique<TextPanel> (text));
        return;
    }

    // Each hook acts through the window's choice of the same name while the window lives.
    juce::Component::SafePointer<LarimonAudioProcessorEditor> self (this);
    // Builds a hook from a member function: the inner lambda keeps the weak pointer and the member
    // pointer, and calls it with the chosen name only while the window lives.
    auto named = [self] (void (LarimonAudioProcessorEditor::*choice) (const juce::String&)) {
        return [self, choice] (const juce::String& name) {
            if (auto* e = self.getComponent())
                (e->*choice) (name);
        };
    };
    AudioRoutingPanel::Callbacks hooks;
    hooks.onInputDevice = named (&LarimonAudioProcessorEditor::chooseInputDevice);
    hooks.onInputChannelMode = [self] (int mode) {
        if (auto* e = self.getComponent())
        {
            e->processor.setInputChannelMode (mode);
            e->requestRepaint();
        }
    };
    // The music source is chosen by its index in the list, not by name, so it cannot go through
    // the helper above.
    hooks.onMusicCaptureDevice = [self] (int index) {
        if (auto* e = self.getComponent())
            e->chooseMusicSourceIndex (index);
    };
    hooks.onMonitorOutput = named (&LarimonAudioProcessorEditor::chooseOutputDevice);
    hooks.onLivestreamOutput = named (&LarimonAudioProcessorEditor::chooseLivestreamOutput);
    hooks.onDawCable = named (&LarimonAudioProcessorEditor::chooseDawCable);
    hooks.onMusicApp = named (&LarimonAudioProcessorEditor::chooseMusicApp);
    // The settings panel is handed over to the routing panel, which is handed to the modal in
    // turn; after that the window holds neither.
    auto settings = std::make_unique<AudioSettingsPanel> (*devices, &processor);
    auto panel = std::make_unique<AudioRoutingPanel> (processor, *devices, *lookAndFeel, std::move (hooks),
                                                      std::move (settings));
    // The modal scrolls the page when it is taller than the screen allows.
    panel->setSize (820, panel->getHeight());
    studioModal->prepare (TRANS ("Audio Routing"), {}, 3, 860);
    studioModal->open (std::move (panel));
}

void LarimonAudioProcessorEditor::showAudioSettings()
{
    // The device settings sit inside the routing page, so both ways lead to the same place, in the
    // plug-in too.
    openAudioRouting();
}
