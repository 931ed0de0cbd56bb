// The four audio menus: microphone, sound card, audio status and music source.
#include "ui/main/PluginEditor.h"

#include "PluginProcessor.h"
#include "audio/DeviceRouting.h"
#include "audio/ui/AudioRoutingPanel.h"
#include "platform/SoundServerDeviceType.h"
#include "ui/Icons.h"
#include "ui/TextFunctions.h"
#include "ui/main/EditorAudioNames.h"

namespace
{
// Row k of the buffer section has the id 50 + k, and handleSoundCardMenu turns it back with
// bufferSizes[id - 50], so id 52 means 256 samples. Menu and handler both take their limit from
// std::size, so they follow the table when it changes.
constexpr int bufferSizes[] = { 64, 128, 256, 480, 512 };

// For display only. Comparisons and device setups in this file use the name as the driver lists
// it, so the result must not be stored as a choice.
juce::String shown (const juce::String& name)
{
    return mirel::platform::SoundServerDeviceType::shownName (name);
}

bool isOrdinary (const juce::String& name)
{
    return routing::classifyDevice (name) == routing::DeviceClass::ordinary;
}

// The name goes in after translation, so the lookup key stays constant and each language can place
// %name% where its grammar wants it.
juce::String withName (const juce::String& translated, const juce::String& name)
{
    return translated.replace ("%name%", name);
}

// Sets a parameter to a value in its own range, telling the host.
void setParameterValue (juce::AudioProcessorValueTreeState& state, const char* id, float value)
{
    // An id that the state does not know gives null and the call does nothing.
    if (auto* param = state.getParameter (id))
    {
        // The gesture calls bracket the change so that a host recording automation sees one
        // complete edit. setValueNotifyingHost expects a normalised value, hence the conversion:
        // in a linear range of 0 to 100, 80 would be passed as 0.8.
        param->beginChangeGesture();
        param->setValueNotifyingHost (param->convertTo0to1 (value));
        param->endChangeGesture();
    }
}
} // namespace

//==============================================================================
juce::PopupMenu LarimonAudioProcessorEditor::buildMicrophoneMenu (juce::StringArray& inputs)
{
    // Fills `inputs` together with the menu: the row with id 100 + i stands for inputs[i], so the
    // answer must be read against this same list. Without a device manager or a current type the
    // menu comes back empty, which showMicrophoneMenu takes as a reason not to open it.
    juce::PopupMenu menu;
    // Cleared before the early returns, so an empty menu never comes with names from an earlier
    // call.
    inputs.clear();
    auto* devices = audioDevices();
    if (devices == nullptr)
        return menu;
    devices->getAvailableDeviceTypes(); // scans once
    auto* type = devices->getCurrentDeviceTypeObject();
    if (type == nullptr)
        return menu;
    // The call above scans only the first time; a single-driver type is scanned again at each
    // opening, so its list is current.
    const bool single = mainwindow::isSingleDriverType (type->getTypeName());
    if (single)
        type->scanForDevices();
    // Row ids count positions in this filtered list, not in the driver's own one.
    inputs = withoutMusicTapDevice (type->getDeviceNames (true));
    const auto setup = devices->getAudioDeviceSetup();

    menu.addSectionHeader (TRANS ("1. Microphone Signal Control"));
    // The text names what a click will do while the tick shows the present state: a muted
    // microphone gives a ticked "Unmute Microphone".
    const bool muted = processor.controls.micMuted.load();
    menu.addItem (1, muted ? TRANS ("Unmute Microphone") : TRANS ("Mute Microphone"), true, muted);

    menu.addSeparator();
    menu.addSectionHeader (TRANS ("2. Soundcard Input Port (Focusrite / Interface)"));
    // The row ids are the mode plus 10, which handleMicrophoneMenu subtracts again.
    const int mode = processor.controls.inputChannelMode.load();
    menu.addItem (10, TRANS ("Auto-Detect (Sum Ch 1 XLR + Ch 2 Line) [Recommended]"), true, mode == 0);
    menu.addItem (11, TRANS ("Input Channel 1 Only (XLR Microphone Port)"), true, mode == 1);
    menu.addItem (12, TRANS ("Input Channel 2 Only (Instrument / 6.35mm Port)"), true, mode == 2);

    menu.addSeparator();
    menu.addSectionHeader (TRANS ("3. Select Hardware Input Device"));
    // A disabled line of information. Even if its id arrived, 999 - 100 = 899 is not below a list
    // size of 0, so nothing would be chosen.
    if (inputs.isEmpty())
        menu.addItem (999, TRANS ("(No Input Device Detected)"), false, false);

    // Holds positions instead of names, so a row moved to the lower section keeps its id. With
    // inputs { cable, microphone } the microphone comes first with id 101 and the cable follows
    // below with id 100.
    juce::Array<int> virtualOnes;
    for (int i = 0; i < inputs.size(); ++i)
    {
        const auto& name = inputs[i];
        // With a single driver nothing is sorted out as virtual: each entry stays in the main list
        // whatever its name suggests.
        if (! single && ! isOrdinary (name))
        {
            virtualOnes.add (i);
            continue;
        }
        // With a single driver the setup's output name counts too, since one device serves both
        // sides and either name may identify it.
        const bool ticked = name == setup.inputDeviceName || (single && name == setup.outputDeviceName);
        // An input that is the program's output would only feed back.
        if (! single && processor.isDeviceInUseAsOutput (name))
            menu.addItem (100 + i, withName (TRANS ("%name% (Mirel's output - would feed back)"), name), false, ticked);
        else
            menu.addItem (100 + i, shown (name), true, ticked);
    }
    if (! virtualOnes.isEmpty())
    {
        menu.addSectionHeader (TRANS ("Virtual devices (not recommended as a microphone)"));
        for (const int i : virtualOnes)
        {
            // The same feedback rule as above: a virtual device that the program plays into is
            // listed but cannot be picked.
            const auto& name = inputs[i];
            const bool inUse = processor.isDeviceInUseAsOutput (name);
            menu.addItem (100 + i, inUse ? withName (TRANS ("%name% (Mirel's output - would feed back)"), name) : shown (name), ! inUse,
                          name == setup.inputDeviceName);
        }
    }
    menu.addSeparator();
    menu.addItem (500, TRANS ("Open Full Audio Driver & Channel Settings..."), true, false);
    return menu;
}

void LarimonAudioProcessorEditor::showMicrophoneMenu()
{
    if (audioDevices() == nullptr)
        return;
    // The menu's answer may come after this method has returned, so the list is shared with the
    // callback and not kept on the stack. It also fixes what the ids mean: a device plugged in
    // meanwhile does not shift them.
    auto inputs = std::make_shared<juce::StringArray>();
    auto menu = buildMicrophoneMenu (*inputs);
    if (menu.getNumItems() == 0)
        return;
    // The window may be closed while the menu is open; the pointer then becomes null and the
    // answer is dropped.
    juce::Component::SafePointer<LarimonAudioProcessorEditor> self (this);
    presentAudioMenu (TRANS ("Microphone"), std::move (menu), [self, inputs] (int id) {
        if (auto* e = self.getComponent())
            e->handleMicrophoneMenu (id, *inputs);
    });
}

void LarimonAudioProcessorEditor::handleMicrophoneMenu (int id, const juce::StringArray& inputs)
{
    // An id that fits no branch, such as 0 for a dismissed menu, changes nothing.
    if (id == 1)
    {
        // Flips the value found at the click, not the one the menu was built with.
        processor.controls.micMuted.store (! processor.controls.micMuted.load());
        requestRepaint();
    }
    else if (id >= 10 && id <= 12)
    {
        processor.setInputChannelMode (id - 10);
        requestRepaint();
    }
    else if (id == 500)
    {
        // Tested before the device range, because 500 also satisfies id >= 100 and would be taken
        // as inputs[400] in a very long list.
        openAudioRouting();
    }
    else if (id >= 100 && juce::isPositiveAndBelow (id - 100, inputs.size()))
    {
        chooseInputDevice (inputs[id - 100]);
    }
}

//==============================================================================
juce::PopupMenu LarimonAudioProcessorEditor::buildSoundCardMenu()
{
    // Ids fall into blocks that handleSoundCardMenu must decode the same way: 10 and up for
    // drivers, 50 and up for buffer sizes, 200 and up for outputs, 500 for the settings.
    juce::PopupMenu menu;
    auto* devices = audioDevices();
    if (devices == nullptr)
        return menu;
    const auto& types = devices->getAvailableDeviceTypes();
    menu.addSectionHeader (TRANS ("1. Select Audio Driver Architecture"));
    for (int i = 0; i < types.size(); ++i)
        menu.addItem (10 + i, shown (types[i]->getTypeName()), true,
                      types[i]->getTypeName() == devices->getCurrentAudioDeviceType());

    // Without a current type only the output section is left out; drivers and buffer sizes are
    // still offered.
    if (auto* type = devices->getCurrentDeviceTypeObject())
    {
        const bool single = mainwindow::isSingleDriverType (type->getTypeName());
        if (single)
            type->scanForDevices();
        const auto outputs = withoutMusicTapDevice (type->getDeviceNames (false));
        // The row of the stored choice: the name shown may be the device a server entry leads to.
        auto stored = devices->getAudioDeviceSetup().outputDeviceName;
        // A setup without an output name falls back to the name of the open device. If there is
        // none either, isSoundCardRowTicked decides by the displayed name.
        if (stored.isEmpty())
            if (auto* device = devices->getCurrentAudioDevice())
                stored = device->getName();
        if (! outputs.isEmpty())
        {
            menu.addSeparator();
            menu.addSectionHeader (TRANS ("2. Select Active Soundcard / Interface"));
            for (int i = 0; i < outputs.size(); ++i)
                menu.addItem (200 + i, shown (outputs[i]), true,
                              mainwindow::isSoundCardRowTicked (outputs[i], stored, outputDisplayName, single));
        }
    }

    menu.addSeparator();
    menu.addSectionHeader (TRANS ("3. Select Buffer Size (Latency)"));
    // Rate and size come from the window's device picture. A size outside the table, say 441,
    // leaves each row unticked.
    for (int k = 0; k < (int) std::size (bufferSizes); ++k)
        menu.addItem (50 + k, mainwindow::bufferRowText (bufferSizes[k], deviceSampleRate), true,
                      bufferSizes[k] == deviceBufferSize);
    menu.addSeparator();
    menu.addItem (500, TRANS ("Open Audio Driver / Device Settings..."), true, false);
    return menu;
}

void LarimonAudioProcessorEditor::showSoundCardMenu()
{
    if (audioDevices() == nullptr)
        return;
    // Unlike the microphone menu, no list travels with the callback: handleSoundCardMenu reads
    // types and outputs again when the answer comes.
    juce::Component::SafePointer<LarimonAudioProcessorEditor> self (this);
    presentAudioMenu (TRANS ("Sound Card & Driver"), buildSoundCardMenu(), [self] (int id) {
        if (auto* e = self.getComponent())
            e->handleSoundCardMenu (id);
    });
}

void LarimonAudioProcessorEditor::handleSoundCardMenu (int id)
{
    auto* devices = audioDevices();
    if (devices == nullptr)
        return;
    const auto& types = devices->getAvailableDeviceTypes();
    if (id == 500)
        return openAudioRouting();

    // A copy of the present setup, so the branches below change their own fields and leave the
    // others, such as the microphone's name, as they are.
    auto setup = devices->getAudioDeviceSetup();
    if (id >= 10 && id < 10 + types.size())
    {
        // Passing true marks this as the user's choice, which the device manager then includes in
        // its saved state. The Focusrite preference must follow the switch, as it has to act on
        // the new driver.
        devices->setCurrentAudioDeviceType (types[id - 10]->getTypeName(), true);
        preferFocusriteDevices();
    }
    else if (id >= 200)
    {
        auto* type = devices->getCurrentDeviceTypeObject();
        if (type == nullptr)
            return;
        // Must be filtered exactly as in buildSoundCardMenu, or the positions would differ. The
        // range check drops an index that a list grown shorter no longer has.
        const auto outputs = withoutMusicTapDevice (type->getDeviceNames (false));
        if (! juce::isPositiveAndBelow (id - 200, outputs.size()))
            return;
        setup.outputDeviceName = outputs[id - 200];
        if (mainwindow::isSingleDriverType (type->getTypeName()))
            setup.inputDeviceName = setup.outputDeviceName;
        // Default channels replace the old channel selection, which belonged to the previous
        // device and may not fit the new one.
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
        devices->setAudioDeviceSetup (setup, true);
    }
    else if (id >= 50 && id < 50 + (int) std::size (bufferSizes))
    {
        setup.bufferSize = bufferSizes[id - 50];
        devices->setAudioDeviceSetup (setup, true);
    }
    else
    {
        return;
    }
    // Reached only after a driver, output or buffer change; the other paths have returned by now.
    refreshDeviceStatus();
    requestRepaint();
}

//==============================================================================
juce::PopupMenu LarimonAudioProcessorEditor::buildAudioStatusMenu()
{
    // Only raises a flag for the capture, so the reopening need not be finished when the rows
    // below are built.
    if (auto* capture = processor.musicCapture.get())
        capture->reopenRequested.store (true);
    // Must come before the rows, which read the display names and flags that it updates.
    refreshDeviceStatus();

    const auto& p = lookAndFeel->palette;
    juce::PopupMenu menu;
    menu.addSectionHeader (TRANS ("1. Audio status"));
    // The rows 901 to 905 only inform: handleAudioStatusMenu reacts to id 4 alone. Red here means
    // that no device is open, and amber on the output row means that it is virtual.
    StudioIcons::addMenuItemStyled (menu, 901, withName (TRANS ("Mic: %name%"), inputDisplayName), 12, deviceOpen ? p.accentGreen : p.accentRed);
    StudioIcons::addMenuItemStyled (menu, 902, withName (TRANS ("Headphones / Speakers: %name%"), outputDisplayName), 38,
                                    watch.outputIsVirtual ? p.accentAmber : p.accentGreen);
    // Three states: chosen and running is green, chosen but not running is red with the reason,
    // and no name at all is shown as off.
    const auto mixOut = processor.getMixOutDeviceName();
    if (mixOut.isNotEmpty() && processor.isMixOutRunning())
        StudioIcons::addMenuItemStyled (menu, 905, "Livestream (OBS / TikTok): " + mixOut, 42, p.accentGreen);
    else if (mixOut.isNotEmpty())
        StudioIcons::addMenuItemStyled (menu, 905,
                                        // the reason on a second line
                                        "Livestream (OBS / TikTok): " + mixOut + " ["
                                            + TRANS ("stopped (device unplugged or reconfigured)") + "]",
                                        42, p.accentRed);
    else
        StudioIcons::addMenuItemStyled (menu, 905, TRANS ("Livestream (OBS / TikTok): off"), 42, p.textMuted);
    // The guard colours the source row amber and also adds row 904 with the explanation.
    const bool ownOutput = processor.controls.selfCaptureGuard.load();
    StudioIcons::addMenuItemStyled (menu, 903,
                                    withName (TRANS ("Background music (system audio capture): %name%"),
                                             mainwindow::shownMusicCaptureName (processor.getMusicCaptureDeviceName())),
                                    11, ownOutput ? p.accentAmber : p.accentGreen);
    if (ownOutput)
        StudioIcons::addMenuItemStyled (menu, 904, TRANS ("The music source is also Mirel's output: metered only, not mixed in"),
                                        56, p.accentAmber);
    menu.addSeparator();
    StudioIcons::addMenuItem (menu, 4, TRANS ("Open background music settings..."), 36, true, false);
    return menu;
}

void LarimonAudioProcessorEditor::showAudioStatusMenu()
{
    juce::Component::SafePointer<LarimonAudioProcessorEditor> self (this);
    presentAudioMenu (TRANS ("Audio status"), buildAudioStatusMenu(), [self] (int id) {
        if (auto* e = self.getComponent())
            e->handleAudioStatusMenu (id);
    });
}

void LarimonAudioProcessorEditor::handleAudioStatusMenu (int id)
{
    // Ids count within their own menu: 4 opens the music menu here, while in that menu 4 sets the
    // volume to 100%.
    if (id == 4)
        showMusicSourceMenu();
}

//==============================================================================
juce::PopupMenu LarimonAudioProcessorEditor::buildMusicSourceMenu (juce::StringArray& sources)
{
    auto* capture = processor.musicCapture.get();
    // -1 stands for automatic choice, so without a capture object the Auto-Detect row is the
    // ticked one.
    const int chosen = capture != nullptr ? capture->targetDeviceIndex.load() : -1;
    // A source's position here is also the capture device index: row 100 + i is compared with the
    // chosen index and later passed on as i.
    sources = processor.getMusicCaptureDevices();

    juce::PopupMenu menu;
    menu.addSectionHeader (TRANS ("1. Background Music Routing & Monitoring"));
    StudioIcons::addMenuItem (menu, 1, TRANS ("Mix Background Music into Output (Hear in Headphones / Stream)"), 38, true,
                              processor.controls.musicMixedIn.load());
    const bool muted = processor.controls.musicMuted.load();
    StudioIcons::addMenuItem (menu, 2, muted ? TRANS ("Unmute Background Music") : TRANS ("Mute Background Music"), 17,
                              true, muted);
    StudioIcons::addMenuItem (menu, 3, TRANS ("Reset Music Volume to 80%"), 36, true, false);
    StudioIcons::addMenuItem (menu, 4, TRANS ("Set Music Volume to 100%"), 36, true, false);

    menu.addSeparator();
    menu.addSectionHeader (TRANS ("2. Select Background Music Source (Playback Device)"));
    const auto current = mainwindow::shownMusicCaptureName (processor.getMusicCaptureDeviceName());
    StudioIcons::addMenuItem (menu, 10, withName (TRANS ("Auto-Detect Default System Audio (%name%)"), current), 59, true,
                              chosen == -1);
    for (int i = 0; i < sources.size(); ++i)
    {
        const auto& name = sources[i];
        // An own output that is a virtual device is disabled because capturing it would feed back.
        // An ordinary own output stays selectable, since it is then metered without being mixed
        // in. Other sources are plain rows, with an icon that tells ordinary from virtual.
        const bool own = processor.isOwnOutputEndpoint (name);
        if (own && ! isOrdinary (name))
            StudioIcons::addMenuItem (menu, 100 + i, withName (TRANS ("Capture from: %name% (Mirel's output - would feed back)"), name),
                                      56, false, i == chosen);
        else if (own)
            StudioIcons::addMenuItem (menu, 100 + i, withName (TRANS ("Capture from: %name% (also Mirel's output: metered, not mixed)"), name),
                                      56, true, i == chosen);
        else
            StudioIcons::addMenuItem (menu, 100 + i, withName (TRANS ("Capture from: %name%"), name), isOrdinary (name) ? 40 : 15,
                                      true, i == chosen);
    }
    return menu;
}

void LarimonAudioProcessorEditor::showMusicSourceMenu()
{
    // No device manager is required here, as chooseMusicSourceIndex can go straight to the
    // processor. The list is shared with the callback so that the ids keep their meaning until the
    // answer.
    auto sources = std::make_shared<juce::StringArray>();
    auto menu = buildMusicSourceMenu (*sources);
    juce::Component::SafePointer<LarimonAudioProcessorEditor> self (this);
    presentAudioMenu (TRANS ("Music / Background"), std::move (menu), [self, sources] (int id) {
        if (auto* e = self.getComponent())
            e->handleMusicSourceMenu (id, *sources);
    });
}

void LarimonAudioProcessorEditor::handleMusicSourceMenu (int id, const juce::StringArray& sources)
{
    auto& c = processor.controls;
    // The volume rows go through the parameter so that the host learns of the change; the two
    // switches are flipped directly. Id 102 selects source 2 and id 10 selects -1, and both also
    // turn the mix on inside chooseMusicSourceIndex.
    if (id == 1)
        c.musicMixedIn.store (! c.musicMixedIn.load());
    else if (id == 2)
        c.musicMuted.store (! c.musicMuted.load());
    else if (id == 3 || id == 4)
        setParameterValue (processor.parameters, ParamIDs::MUSIC_VOLUME, id == 3 ? 80.0f : 100.0f);
    else if (id == 10)
        chooseMusicSourceIndex (-1);
    else if (id >= 100 && juce::isPositiveAndBelow (id - 100, sources.size()))
        chooseMusicSourceIndex (id - 100);
    else
        return;
    requestRepaint();
}
