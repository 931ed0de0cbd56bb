// The Audio Routing panel: lists, rebuild rules, texts, layout and the main window's hooks.

#include "audio/ui/AudioRoutingPanel.h"

#include "MessagePump.h"
#include "PluginProcessor.h"
#include "PrivatePulseSuite.h"
#include "XServerWithoutWindowManager.h"
#include "ScopedLookAndFeel.h"
#include "StandInMixOutSink.h"
#include "I18n.h"
#include "ui/StudioToast.h"

#include <gtest/gtest.h>

namespace
{
// Holds the word "Input" exactly once, so cable.replace ("Input", "Output") gives the other end of
// the same cable, "CABLE Output (VB-Audio Virtual Cable)". The tests build that second name this
// way, so a new value must keep the word.
const juce::String cable = "CABLE Input (VB-Audio Virtual Cable)";

// A device that opens and runs nothing: enough for the device manager to hold a setup.
class QuietDevice : public juce::AudioIODevice
{
public:
    // The base class gets one display name: the output's, or the input's when there is no output.
    // Both names are also kept apart in outName and inName, because ListedDeviceType looks up each
    // direction by its own name.
    QuietDevice (const juce::String& type, const juce::String& out, const juce::String& in)
        : juce::AudioIODevice (out.isNotEmpty() ? out : in, type), outName (out), inName (in)
    {
    }
    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return { "1", "2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 480 }; }
    int getDefaultBufferSize() override { return 480; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        opened = true;
        return {};
    }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    // Ignores the callback and only sets the flag, so no audio block is ever delivered. A test
    // that needs processed audio can't get it from this device.
    void start (juce::AudioIODeviceCallback*) override { playing = true; }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 480; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    // A bit mask: 3 is binary 11, so channels 0 and 1 are active, matching the two channel names
    // listed above. The input side does the same.
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 3; }
    // These delays feed the latency test. At 48 kHz, 480 samples are 10 ms and 240 are 5 ms, so
    // changing them, the buffer size or the rate changes the numbers expected there.
    int getOutputLatencyInSamples() override { return 480; }
    int getInputLatencyInSamples() override { return 240; }

    juce::String outName, inName;
    bool opened = false, playing = false;
};

// A device type whose lists are plain public members. Tests edit ins and outs while a panel exists
// to act out plugging and unplugging, and the next getDeviceNames call returns the edited list.
class ListedDeviceType : public juce::AudioIODeviceType
{
public:
    explicit ListedDeviceType (const juce::String& typeName) : juce::AudioIODeviceType (typeName) {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool inputs) const override { return inputs ? ins : outs; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    // Finds the device by name in the current list. The result is -1 for a foreign device class
    // and also for a QuietDevice whose name has since been removed from the list.
    int getIndexOfDevice (juce::AudioIODevice* d, bool asInput) const override
    {
        auto* q = dynamic_cast<QuietDevice*> (d);
        return q == nullptr ? -1 : (asInput ? ins.indexOf (q->inName) : outs.indexOf (q->outName));
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    // Doesn't check the names against the lists. Ownership of the new device passes to the caller,
    // as JUCE expects of createDevice.
    juce::AudioIODevice* createDevice (const juce::String& out, const juce::String& in) override
    {
        return new QuietDevice (getTypeName(), out, in);
    }
    void change() { callDeviceChangeListeners(); }

    // The order matters, because combo IDs are counted from it. The "Mirel Music Tap" entries are
    // expected to be left out before counting: "Laptop Mic" stands fourth here but gets ID 3, and
    // a name appended later gets ID 4.
    juce::StringArray ins { "USB Mic", cable.replace ("Input", "Output"), "Mirel Music Tap 1", "Laptop Mic" };
    juce::StringArray outs { "Speakers", cable, "Soundcore (Bluetooth)", "Mirel Music Tap" };
};

// Collects the panel's hook calls as text in the order they arrive, so one string comparison
// checks which hooks ran, with what argument and in what sequence.
struct Calls
{
    juce::StringArray log;
};

// The lambdas hold a reference to calls, so that object must outlive the panel that receives them.
// In RoutingFixture it does, since tests create the panel after the fixture and it is destroyed
// first.
AudioRoutingPanel::Callbacks recordingCallbacks (Calls& calls)
{
    AudioRoutingPanel::Callbacks c;
    c.onInputDevice = [&calls] (const juce::String& n) { calls.log.add ("input " + n); };
    c.onInputChannelMode = [&calls] (int m) { calls.log.add ("channels " + juce::String (m)); };
    c.onMusicCaptureDevice = [&calls] (int i) { calls.log.add ("capture " + juce::String (i)); };
    c.onMonitorOutput = [&calls] (const juce::String& n) { calls.log.add ("monitor " + n); };
    c.onLivestreamOutput = [&calls] (const juce::String& n) { calls.log.add ("livestream " + n); };
    c.onDawCable = [&calls] (const juce::String& n) { calls.log.add ("daw " + n); };
    return c;
}

// Turns a combo's menu into one line per entry: "## text" for a heading, "2 text" for an enabled
// item and "2 x text" for a disabled one. Separators are dropped, so a test doesn't notice when
// one is added or removed.
juce::String itemsOf (const juce::ComboBox& box)
{
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
    {
        auto& item = it.getItem();
        if (item.isSectionHeader)
            items.add ("## " + item.text);
        else if (! item.isSeparator)
            items.add (juce::String (item.itemID) + (item.isEnabled ? " " : " x ") + item.text);
    }
    return items.joinIntoString ("\n");
}

void useStandInSinks (LarimonAudioProcessor& p)
{
    p.mixOut.mixOutSinkFactory = [] (const juce::String& name, MixOutRing&, juce::String& error) -> std::unique_ptr<MixOutSink> {
        if (name.startsWith ("Broken"))
        {
            error = "device is gone";
            return nullptr;
        }
        return std::make_unique<StandInMixOutSink> (name);
    };
}

class RoutingFixture
{
public:
    // Builds a processor and a device manager with "USB Mic" and "Speakers" open. The type name is
    // a parameter because the panel's lists differ by driver type, as the ALSA and ASIO cases
    // show.
    explicit RoutingFixture (const juce::String& typeName = "ALSA")
    {
        i18n::applyTranslation (true);
        auto t = std::make_unique<ListedDeviceType> (typeName);
        // The raw pointer is taken before the move, because the device manager owns the type from
        // then on. It stays valid as long as devices does.
        type = t.get();
        devices.addAudioDeviceType (std::move (t));
        // Works only after the type was added, since the manager selects among the types it
        // already holds.
        devices.setCurrentAudioDeviceType (typeName, true);
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.inputDeviceName = "USB Mic";
        setup.outputDeviceName = "Speakers";
        // With these flags the manager opens the default channels instead of reading the channel
        // masks, which are left empty here.
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
        devices.setAudioDeviceSetup (setup, true);
        useStandInSinks (processor);
    }

    // The panel refers to the fixture's processor, devices, look and feel and calls, so it must be
    // destroyed before the fixture. Declaring it after the fixture in a test is enough.
    std::unique_ptr<AudioRoutingPanel> makePanel (std::unique_ptr<juce::Component> advanced = nullptr)
    {
        return std::make_unique<AudioRoutingPanel> (processor, devices, looks.lf, recordingCallbacks (calls),
                                                    std::move (advanced));
    }

    // Member order matters: destruction runs from the bottom up, so the look and feel goes last,
    // after the processor and the device manager.
    mireltest::ScopedLookAndFeel looks;
    LarimonAudioProcessor processor;
    juce::AudioDeviceManager devices;
    ListedDeviceType* type = nullptr;
    Calls calls;
};
} // namespace

//==============================================================================
TEST (AudioRoutingPanel, ListsShowOrderHeadingsDisabledEntriesAndSelection)
{
    struct Case
    {
        const char* typeName;
        juce::StringArray mic, monitor;
    };
    const juce::String cableOut = cable.replace ("Input", "Output");
    const Case cases[] = {
        { "ALSA",
          { "1 USB Mic", "3 Laptop Mic", "## Virtual devices (not recommended as a microphone)", "2 " + cableOut },
          { "1 Speakers", "2 x " + cable + " (virtual - use Livestream Output)", "3 Soundcore (Bluetooth) (Bluetooth - high latency)" } },
        // ASIO: no virtual section, no virtual mark, Bluetooth still marked.
        { "ASIO",
          { "1 USB Mic", "2 " + cableOut, "3 Laptop Mic" },
          { "1 Speakers", "2 " + cable, "3 Soundcore (Bluetooth) (Bluetooth - high latency)" } },
    };
    for (auto& c : cases)
    {
        // A fresh fixture for each case, because the driver type is chosen in its constructor.
        RoutingFixture f (c.typeName);
        auto panel = f.makePanel();
        // IDs follow the device's place in the list, not its place in the menu: under ALSA the
        // cable moves below the heading but keeps ID 2, so "3 Laptop Mic" comes before it.
        EXPECT_EQ (itemsOf (panel->micCombo), c.mic.joinIntoString ("\n")) << c.typeName;
        EXPECT_EQ (itemsOf (panel->monitorCombo), c.monitor.joinIntoString ("\n")) << c.typeName;
        EXPECT_EQ (panel->micCombo.getSelectedId(), 1) << c.typeName;
        EXPECT_EQ (panel->monitorCombo.getSelectedId(), 1) << c.typeName;
        // Without a capture object only the automatic entry.
        EXPECT_EQ (itemsOf (panel->musicCombo), "1 Automatic: default playback device");
        EXPECT_EQ (panel->musicCombo.getSelectedId(), 1);
        EXPECT_FALSE (panel->copyButton.isVisible());
    }
}

// Covers four states of a picker: no name set, names that don't exist, a device that was set up
// but is no longer open, and the normal case. In the third the text still names the wanted device;
// in the second it can't.
TEST (AudioRoutingPanel, PickersWithNothingOpenSayWhy)
{
    struct Case
    {
        const char* input;
        const char* output;
        bool closeAfter;
        const char* micText;
        const char* monitorText;
    };
    const Case cases[] = {
        { "", "Speakers", false, "Default Microphone", "Speakers" },
        { "Unplugged Mic", "Gone Speakers", false, "No device open", "No device open" },
        { "USB Mic", "Speakers", true, "Could not open USB Mic", "Could not open Speakers" },
        { "USB Mic", "Speakers", false, "USB Mic", "Speakers" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        RoutingFixture f;
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.inputDeviceName = c.input;
        setup.outputDeviceName = c.output;
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
        f.devices.setAudioDeviceSetup (setup, true);
        // Closing the device leaves its names in the manager's setup, and removing them from the
        // lists leaves nothing to select. The panel then has a wanted name without a device, which
        // gives "Could not open USB Mic".
        if (c.closeAfter)
        {
            f.devices.closeAudioDevice();
            f.type->ins.removeString (c.input);
            f.type->outs.removeString (c.output);
        }
        auto panel = f.makePanel();
        panel->refreshDeviceLists (true);
        // With nothing selected a ComboBox has ID 0 and paints its placeholder, so the helper
        // returns what the user would see in either state.
        const auto shown = [] (const juce::ComboBox& box) {
            return box.getSelectedId() == 0 ? box.getTextWhenNothingSelected() : box.getText();
        };
        EXPECT_EQ (shown (panel->micCombo), juce::String (c.micText));
        EXPECT_EQ (shown (panel->monitorCombo), juce::String (c.monitorText));
    }
}

// Hooks get the plain device name, not the menu text: the Bluetooth entry is shown with a latency
// note, yet the log has just "Soundcore (Bluetooth)". Selecting the entry that is already chosen
// must not reach a hook.
TEST (AudioRoutingPanel, ChoicesCallTheirHooks)
{
    RoutingFixture f;
    auto panel = f.makePanel();
    panel->micCombo.setSelectedId (3, juce::sendNotificationSync);        // Laptop Mic
    panel->monitorCombo.setSelectedId (3, juce::sendNotificationSync);    // Bluetooth
    panel->musicCombo.setSelectedId (1, juce::sendNotificationSync);      // already automatic: no change
    panel->livestreamCombo.setSelectedId (1, juce::sendNotificationSync); // already Off: no change
    panel->channelButtons[2].triggerClick();
    // triggerClick delivers the click through the message queue, so the channel hook runs only
    // once messages are pumped. The combo changes above were sent synchronously.
    mireltest::pumpFor (50);
    EXPECT_EQ (f.calls.log.joinIntoString (" / "), "input Laptop Mic / monitor Soundcore (Bluetooth) / channels 2");
}

// Passing false rebuilds only if the lists differ from the last build, while true rebuilds
// regardless. An open popup holds back both, because a rebuild would change the menu under the
// user's pointer.
TEST (AudioRoutingPanel, RebuildsOnlyWhenTheListsChangeAndNeverWithAPopupOpen)
{
    // The popup part needs a window on a display, so the test stops here with the server's own
    // message when there is none.
    ASSERT_TRUE (xserver.available()) << xserver.problem();
    RoutingFixture f;
    auto panel = f.makePanel();
    const int first = panel->comboRebuildCount();
    panel->refreshDeviceLists (false);
    EXPECT_EQ (panel->comboRebuildCount(), first) << "an unchanged signature leaves the combos alone";
    panel->refreshDeviceLists (true);
    EXPECT_EQ (panel->comboRebuildCount(), first + 1);

    juce::Component window;
    window.setBounds (100, 100, 900, 900);
    window.addAndMakeVisible (*panel);
    window.addToDesktop (juce::ComponentPeer::windowHasDropShadow);
    window.setVisible (true);
    window.toFront (true);
    mireltest::pumpFor (100);
    panel->micCombo.showPopup();
    mireltest::pumpFor (100);
    ASSERT_TRUE (panel->micCombo.isPopupActive());
    // The list changes while the popup is open. Both refreshes below must leave the count and the
    // items as they were.
    f.type->ins.add ("New Mic");
    const int before = panel->comboRebuildCount();
    panel->refreshDeviceLists (true);
    panel->refreshDeviceLists (false);
    EXPECT_EQ (panel->comboRebuildCount(), before);
    EXPECT_FALSE (itemsOf (panel->micCombo).contains ("New Mic"));
    panel->micCombo.hidePopup();
    juce::PopupMenu::dismissAllActiveMenus();
    mireltest::pumpFor (100);
    // An unforced refresh is enough after the popup closes. This proves that the held-back
    // refreshes did not record the new list as already shown; otherwise "New Mic" would stay
    // missing until a forced one.
    panel->refreshDeviceLists (false);
    EXPECT_EQ (panel->comboRebuildCount(), before + 1);
    EXPECT_TRUE (itemsOf (panel->micCombo).contains ("4 New Mic"));
    // The unique_ptr owns the panel, so it is only detached from the window here, not deleted.
    window.removeChildComponent (panel.get());
}

// The rule swaps the first "input", in whatever case, for "Output", and only in names that count
// as virtual cables. The second case shows both: the lower-case "input" is replaced and the later
// "Input" stays. Other names, and an empty one, come back unchanged.
TEST (AudioRoutingPanel, RecordingSideNameByRule)
{
    const std::pair<juce::String, juce::String> cases[] = {
        { cable, "CABLE Output (VB-Audio Virtual Cable)" },
        { "CABLE-A input (VB-Audio Cable A) Input", "CABLE-A Output (VB-Audio Cable A) Input" },
        { "Speakers Input (Realtek)", "Speakers Input (Realtek)" },       // ordinary
        { "Stereo Mix (Realtek Audio)", "Stereo Mix (Realtek Audio)" },   // loopback mix
        { "Multi-Output Device Input", "Multi-Output Device Input" },     // multi-output
        { "VoiceMeeter Aux", "VoiceMeeter Aux" },                         // no "input"
    };
    for (auto& [name, expected] : cases)
        EXPECT_EQ (recordingSideNameByRule (name), expected) << name;
    EXPECT_EQ (recordingSideName ({}), juce::String());
}

TEST (AudioRoutingPanel, MusicSourceMonitorTextAndAdviceRules)
{
    RoutingFixture f;
    auto panel = f.makePanel();
    auto& p = f.processor;
    // Starts at a value none of the checks expect, so the function has to write its severity
    // itself. The three statuses give 1, 2 and 0, each different from the one before, so a stale
    // value would show.
    int level = -1;

    p.captureStatus.store (1);
    EXPECT_EQ (describeMusicSource (p, level), "Starting system audio capture...");
    EXPECT_EQ (level, 1);
    p.captureStatus.store (3);
    EXPECT_TRUE (describeMusicSource (p, level).startsWith ("System audio capture did not start."));
    EXPECT_EQ (level, 2);
    p.captureStatus.store (7);
    EXPECT_EQ (describeMusicSource (p, level), juce::String());
    EXPECT_EQ (level, 0);

    // Monitoring: mode x auto flag x self-capture x karaoke.
    struct M { int mode; bool autoDirect, guard, karaoke; const char* starts; const char* slider; };
    // Mode 0 follows the auto flag, mode 1 gives the final mix even with the flag set, and mode 2
    // plays the music directly unless karaoke is active. The slider's name must change with the
    // text: it is "Music (livestream)" exactly when the music is heard directly.
    const M monitorCases[] = {
        { 0, false, false, false, "You hear the final mix", "Music volume" },
        { 0, true, false, false, "Your sound card plays", "Music (livestream)" },
        { 2, false, true, false, "Music plays directly", "Music (livestream)" },
        { 2, false, false, true, "You hear the final mix", "Music volume" },
        { 1, true, false, false, "You hear the final mix", "Music volume" },
    };
    for (auto& m : monitorCases)
    {
        p.controls.monitorMusicMode.store (m.mode);
        p.controls.heardDirectlyAuto.store (m.autoDirect);
        p.controls.selfCaptureGuard.store (m.guard);
        p.controls.karaokeActive.store (m.karaoke);
        EXPECT_TRUE (panel->describeMonitorMusic().startsWith (m.starts)) << m.mode << m.autoDirect << m.guard << m.karaoke;
        EXPECT_EQ (panel->musicSliderName(), m.slider);
    }
    p.controls.karaokeActive.store (false);
    p.controls.selfCaptureGuard.store (false);

    // Advice, first match wins: each step removes the condition of the rule before it.
    const auto& pal = f.looks.lf.palette;
    juce::String error;
    // Sets the device name as well as the sink. Dropping only the sink on the next line leaves a
    // wanted device with nothing running, which the panel reports as stopped rather than off.
    ASSERT_TRUE (p.setMixOutDevice (cable, error));
    p.mixOut.mixOutSink.reset(); // the sink went away
    p.captureStatus.store (3);
    p.controls.selfCaptureGuard.store (true);
    // Reads the current setup and changes only the output, so the microphone stays as it was.
    auto setOutput = [&] (const juce::String& name) {
        auto s = f.devices.getAudioDeviceSetup();
        s.outputDeviceName = name;
        f.devices.setAudioDeviceSetup (s, true);
    };
    // With this, four problems hold at once: sink gone, capture failed, self-capture on and a
    // virtual output. The table then clears them from the highest priority down.
    setOutput (cable);
    struct A { std::function<void()> before; int icon; juce::Colour colour; const char* starts; };
    // The steps build on one another, so the rows can't be reordered or run alone. For example,
    // clearing the guard in the fourth row reveals the virtual output set before the table, and
    // only switching to "Speakers" in the sixth gets the green text.
    const A adviceCases[] = {
        { [] {}, 25, pal.accentRed, "Livestream output stopped" },
        { [&] { p.mixOut.mixOutSink = std::make_unique<StandInMixOutSink> (cable); }, 11, pal.accentRed, "Background music: " },
        { [&] { p.captureStatus.store (0); }, 56, pal.accentAmber, "The music source is also" },
        { [&] { p.controls.selfCaptureGuard.store (false); }, 56, pal.accentAmber, "Headphones / speakers are a virtual" },
        { [&] { setOutput ("Soundcore (Bluetooth)"); }, 56, pal.accentAmber, "Bluetooth headphones" },
        { [&] { setOutput ("Speakers"); }, 63, pal.accentGreen, "No feedback loop." },
        { [&] { p.setMixOutDevice ({}, error); }, 57, pal.textSecondary, "Livestream is off" },
    };
    for (auto& a : adviceCases)
    {
        a.before();
        const auto advice = panel->buildAdvice();
        EXPECT_TRUE (advice.text.startsWith (a.starts)) << advice.text;
        EXPECT_EQ (advice.icon, a.icon) << a.starts;
        EXPECT_EQ (advice.colour, a.colour) << a.starts;
    }
}

TEST (AudioRoutingPanel, LatencyLineNumbersAndLateMusic)
{
    RoutingFixture f;
    auto panel = f.makePanel();
    auto& p = f.processor;
    // 480-sample buffer at 48 kHz, output latency 480, input 240: output 20 ms, voice 15 + 20 = 35 ms.
    p.musicRing.musicTargetMs.store (50.0f);
    p.musicRing.lastPacketFrames.store (480);
    p.musicRing.musicSourceRate.store (48000.0);
    // Starts as true so that the first call has to clear it.
    bool late = true;
    EXPECT_EQ (panel->latencyText (late),
               "Measured latency:   voice " + juce::String (35 + juce::roundToInt (p.getLatencySamples() / 48.0))
                   + " ms   |   music 80 ms (capture 10 + buffer 50)");
    // Music counts as late when it trails the voice by more than 80 ms. Here the gap is 80 - 35 =
    // 45 ms, less the processor's own latency, which is read at run time rather than assumed.
    EXPECT_EQ (late, 80 - 35 - p.getLatencySamples() / 48.0 > 80.0);
    // Raises the music to 10 + 200 + 20 = 230 ms. Only the flag is wanted from the next call, so
    // its text is dropped.
    p.musicRing.musicTargetMs.store (200.0f);
    panel->latencyText (late);
    EXPECT_TRUE (late);
    juce::String error;
    ASSERT_TRUE (p.setMixOutDevice (cable, error));
    EXPECT_TRUE (panel->latencyText (late).contains ("   |   livestream +"));

    // The parts added up: a key change adds the transposer's delay to the music, and Mix Out is
    // behind the headphones by its ring and its device's own delay, less the headphones' 20 ms.
    struct Case
    {
        float keyMs;
        double sinkMs;
        int ringFrames;
        const char* music;
        const char* livestream;
    };
    // Livestream by row: ring plus sink delay minus 20 ms, never below zero. Row two is 1440 / 48
    // = 30, plus 0, minus 20, so +10. Row three is 672 / 48 = 14, plus 105, minus 20, so +99. Row
    // one would be negative and shows +0. Music in row two is 10 + 200 + 93 + 20 = 323.
    const Case cases[] = {
        { 0.0f, -1.0, 0, "music 230 ms (capture 10 + buffer 200)", "livestream +0 ms" },
        { 93.0f, 0.0, 1440, "music 323 ms (capture 10 + buffer 200 + key change 93)", "livestream +10 ms" },
        { 0.0f, 105.0, 672, "music 230 ms (capture 10 + buffer 200)", "livestream +99 ms" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.music);
        p.blockStatus.musicTransposeLatencyMs.store (c.keyMs);
        p.mixOut.mixOutSink = std::make_unique<StandInMixOutSink> (cable, 48000.0, c.sinkMs);
        p.mixOut.mixOutRing->bufferedFrames.store (c.ringFrames);
        const auto text = panel->latencyText (late);
        // The separators on both sides make this match the whole music part, so an extra "+ key
        // change" term in the rows without one would fail.
        EXPECT_TRUE (text.contains ("   |   " + juce::String (c.music) + "   |   ")) << text;
        EXPECT_TRUE (text.endsWith ("   |   " + juce::String (c.livestream))) << text;
    }
}

// Checks the geometry at two widths, then that the panel sets its own height from its texts and
// from the Advanced component. Callers give the width; the height follows.
TEST (AudioRoutingPanel, LayoutFollowsTheTextsAndTheAdvancedComponent)
{
    RoutingFixture f;
    auto advanced = std::make_unique<juce::Component>();
    advanced->setSize (10, 200);
    auto panel = f.makePanel (std::move (advanced));

    for (int width : { 820, 600 })
    {
        panel->setSize (width, panel->getHeight());
        // Two cards with a 16 px gap and 16 px padding inside each. At width 820, half is 402 and
        // both content widths are 370; at 600 they are 292 and 260. The right column's content
        // starts at half + 32, which is gap plus padding.
        const int half = (width - 16) / 2, L = half - 32, R = width - half - 48;
        const auto& a = panel->areas();
        EXPECT_EQ (panel->micCombo.getBounds(), juce::Rectangle<int> (16, 66, L, 32)) << width;
        EXPECT_EQ (panel->musicCombo.getBounds(), juce::Rectangle<int> (16, 218, L, 32)) << width;
        EXPECT_EQ (panel->monitorCombo.getBounds(), juce::Rectangle<int> (half + 32, 66, R, 32)) << width;
        EXPECT_EQ (panel->channelButtons[0].getBounds(), juce::Rectangle<int> (16, 106, (L - 12) / 3, 28));
        // Three buttons with 6 px gaps rarely divide evenly: (370 - 12) / 3 is 119, which leaves
        // one pixel over. The last button must still end flush with the column, so its right edge
        // is checked instead of its width.
        EXPECT_EQ (panel->channelButtons[2].getRight(), 16 + L);
        EXPECT_EQ (a.micVolumeLabel, juce::Rectangle<int> (16, 142, juce::jmin (L, 150), 24));
        EXPECT_EQ (panel->micSlider.getBounds(), juce::Rectangle<int> (16 + 150, 142, L - 150, 24));
        EXPECT_EQ (a.micMeter, juce::Rectangle<int> (16, 172, L, 6));
        int level = 0;
        const auto status = describeMusicSource (f.processor, level);
        const int lines = AudioRoutingPanel::countWrappedLines (status, juce::Font (11.5f), L);
        // The height grows by 15 px a line but has a floor: one line would need 17 px and gets 30,
        // two lines get 32. Short texts therefore don't move the rows below.
        EXPECT_EQ (a.statusText, juce::Rectangle<int> (16, 256, L, juce::jmax (30, 15 * lines + 2)));
        const int monitorLines = AudioRoutingPanel::countWrappedLines (panel->describeMonitorMusic(), juce::Font (11.5f), R);
        EXPECT_EQ (a.monitorText, juce::Rectangle<int> (half + 32, 104, R, juce::jmax (18, 15 * monitorLines + 3)));
        EXPECT_EQ (a.nameBox.getWidth(), R - 92);
        // The cards end level even though their texts wrap to different heights, and the rows
        // below are placed from that shared bottom edge.
        EXPECT_EQ (a.leftCard.getBottom(), a.rightCard.getBottom());
        EXPECT_EQ (a.adviceBox.getY(), a.leftCard.getBottom() + 12);
        EXPECT_EQ (a.latencyLine, juce::Rectangle<int> (6, a.adviceBox.getBottom() + 6, width - 12, 18));
        EXPECT_EQ (a.advancedRow, juce::Rectangle<int> (0, a.latencyLine.getBottom() + 8, width, 38));
        EXPECT_EQ (panel->getHeight(), a.advancedRow.getBottom());
    }

    // A longer status text pushes the rows below down; a shorter one brings them back.
    const int shortHeight = panel->getHeight();
    const int meterY = panel->areas().musicMeter.getY();
    f.processor.captureStatus.store (3);
    for (int i = 0; i < 8; ++i)
        panel->tick();
    EXPECT_GT (panel->areas().musicMeter.getY(), meterY);
    EXPECT_GT (panel->getHeight(), shortHeight);
    // This is a different status from the one at the start, but its text is short enough to bring
    // back the same height.
    f.processor.captureStatus.store (1);
    for (int i = 0; i < 8; ++i)
        panel->tick();
    EXPECT_EQ (panel->getHeight(), shortHeight);

    // The Advanced row opens the component 12 px below it at full width.
    const auto row = panel->areas().advancedRow;
    // A hand-made single click, not a drag, at the row's centre. Calling mouseUp with it directly
    // means the panel needs no window.
    juce::MouseEvent up (juce::Desktop::getInstance().getMainMouseSource(), row.getCentre().toFloat(), {}, 0, 0, 0, 0, 0,
                         panel.get(), panel.get(), juce::Time(), row.getCentre().toFloat(), juce::Time(), 1, false);
    panel->mouseUp (up);
    auto* adv = panel->advancedComponent();
    EXPECT_TRUE (panel->isAdvancedOpen() && adv->isVisible());
    // The component keeps its own height of 200, while its original width of 10 is replaced by the
    // panel's.
    EXPECT_EQ (adv->getBounds(), juce::Rectangle<int> (0, row.getBottom() + 12, panel->getWidth(), 200));
    EXPECT_EQ (panel->getHeight(), adv->getBottom());
    // The component resizes itself here, with no call on the panel, and the panel has to grow
    // along with it.
    adv->setSize (panel->getWidth(), 260);
    EXPECT_EQ (panel->getHeight(), row.getBottom() + 12 + 260);
    panel->mouseUp (up);
    EXPECT_FALSE (adv->isVisible());
    EXPECT_EQ (panel->getHeight(), row.getBottom());
}

// Empty text and a zero width both count as one line, so heights worked out from the result never
// collapse. The long text is only compared between two widths, because exact counts depend on the
// installed font.
TEST (AudioRoutingPanel, CountWrappedLines)
{
    const juce::Font font (12.0f);
    EXPECT_EQ (AudioRoutingPanel::countWrappedLines ({}, font, 100), 1);
    EXPECT_EQ (AudioRoutingPanel::countWrappedLines ("word", font, 0), 1);
    EXPECT_EQ (AudioRoutingPanel::countWrappedLines ("word", font, 400), 1);
    const juce::String longText = juce::String::repeatedString ("word ", 40);
    EXPECT_GT (AudioRoutingPanel::countWrappedLines (longText, font, 100),
               AudioRoutingPanel::countWrappedLines (longText, font, 400));
}

//==============================================================================
TEST (AudioRoutingHooks, MixOutOnOffAndRefusals)
{
    RoutingFixture f;
    juce::Component owner;
    int changes = 0;
    auto hooks = makeAudioRoutingCallbacks (f.processor, f.devices, owner, [&] { ++changes; });
    // Copies the kind and title out while holding the lock, so the comparisons run without it.
    auto lastToast = [] {
        auto& s = StudioToast::state();
        const juce::ScopedLock sl (s.lock);
        return std::make_pair (s.current.kind, s.current.title);
    };

    hooks.onLivestreamOutput (cable);
    EXPECT_EQ (f.processor.getMixOutDeviceName(), cable);
    EXPECT_EQ (lastToast(), std::make_pair ((int) StudioToast::done, juce::String ("Livestream output on")));
    hooks.onLivestreamOutput ("Broken Device");
    EXPECT_EQ (lastToast(), std::make_pair ((int) StudioToast::failure, juce::String ("Livestream output not started")));
    EXPECT_EQ (f.processor.getMixOutDeviceName(), cable) << "a failed switch keeps the running sink";
    hooks.onLivestreamOutput ({});
    EXPECT_EQ (f.processor.getMixOutDeviceName(), juce::String());
    EXPECT_EQ (lastToast(), std::make_pair ((int) StudioToast::notice, juce::String ("Livestream output off")));

    // A device on the microphone's hardware is refused: the cable's two ends.
    const auto cableOut = cable.replace ("Input", "Output");
    hooks.onInputDevice (cableOut);
    EXPECT_EQ (lastToast(), std::make_pair ((int) StudioToast::headsUp, cableOut + " is a virtual device"));
    // An assertion rather than an expectation: the refusals below only make sense while the
    // microphone is on the cable's recording end.
    ASSERT_EQ (f.devices.getAudioDeviceSetup().inputDeviceName, cableOut);
    hooks.onMonitorOutput (cable);
    EXPECT_EQ (lastToast(), std::make_pair ((int) StudioToast::failure, juce::String ("Output not changed")));
    EXPECT_EQ (f.devices.getAudioDeviceSetup().outputDeviceName, "Speakers");
    // The refusal above left a toast with the same kind and title as the one expected next.
    // Overwriting it proves that the livestream hook shows its own.
    StudioToast::show (StudioToast::notice, "x", "x", 1200, nullptr);
    hooks.onLivestreamOutput (cable);
    EXPECT_EQ (lastToast(), std::make_pair ((int) StudioToast::failure, juce::String ("Output not changed")));
    EXPECT_EQ (f.processor.getMixOutDeviceName(), juce::String());
    // A device that doesn't share the microphone's hardware is accepted, so the refusal depends on
    // the pairing and not on the hook.
    hooks.onMonitorOutput ("Soundcore (Bluetooth)");
    EXPECT_EQ (f.devices.getAudioDeviceSetup().outputDeviceName, "Soundcore (Bluetooth)");

    // DAW cable without a capture: refused with its toast.
    hooks.onDawCable (cable);
    EXPECT_EQ (lastToast(), std::make_pair ((int) StudioToast::failure, juce::String ("DAW mode not started")));

    hooks.onInputDevice ("Laptop Mic");
    EXPECT_EQ (f.devices.getAudioDeviceSetup().inputDeviceName, "Laptop Mic");
    hooks.onInputChannelMode (1);
    EXPECT_EQ (f.processor.controls.inputChannelMode.load(), 1);
    // One change for each of the ten hook calls in this test, the failed and refused ones
    // included. Adding or removing a call here means changing this number.
    EXPECT_EQ (changes, 10);
}

// The hooks can outlive the window they were made for. Only the owner is destroyed here; the
// processor and the device manager are still alive, so unchanged values and a zero count show that
// the hooks themselves stop early.
TEST (AudioRoutingHooks, DoNothingOnceTheMainWindowIsGone)
{
    RoutingFixture f;
    auto owner = std::make_unique<juce::Component>();
    int changes = 0;
    auto hooks = makeAudioRoutingCallbacks (f.processor, f.devices, *owner, [&] { ++changes; });
    owner.reset();
    hooks.onLivestreamOutput (cable);
    hooks.onInputChannelMode (2);
    EXPECT_EQ (f.processor.getMixOutDeviceName(), juce::String());
    EXPECT_EQ (f.processor.controls.inputChannelMode.load(), 0);
    EXPECT_EQ (changes, 0);
}

//==============================================================================
class AudioRoutingOnServer : public mireltest::PrivatePulseSuite<AudioRoutingOnServer>
{
public:
    // The second string of each sink is the one the livestream list shows and setMixOutDevice
    // takes, so the first sink uses the shared cable name.
    static std::vector<mireltest::PrivatePulseServer::Sink> sinks()
    {
        return { { "vcable", cable, "" }, { "desk", "Desk Speakers", "speaker" } };
    }
};

TEST_F (AudioRoutingOnServer, LivestreamListAndRecordingSide)
{
    RoutingFixture f;
    juce::String error;
    // Set before the panel is built, so the first fill of the list already has to select the
    // cable, and the copy button has a recording side to offer.
    ASSERT_TRUE (f.processor.setMixOutDevice (cable, error));
    auto panel = f.makePanel();
    const auto expected = juce::StringArray { "1 Off", "## Virtual cables (recommended)", "2 " + cable, "## Other outputs",
                                              "3 Desk Speakers" };
    EXPECT_EQ (itemsOf (panel->livestreamCombo), expected.joinIntoString ("\n"));
    EXPECT_EQ (panel->livestreamCombo.getSelectedId(), 2);
    EXPECT_FALSE (panel->hasNoVirtualCable());
    EXPECT_TRUE (panel->copyButton.isVisible());
    // What OBS records is the sink's monitor, as the server names it.
    EXPECT_EQ (recordingSideName (cable), "Monitor of " + cable);

    panel->copyRecordingSideName();
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "Monitor of " + cable);
    auto& s = StudioToast::state();
    // The toast state is shared, so it is read under its lock, taken only after the copy has shown
    // its toast.
    const juce::ScopedLock sl (s.lock);
    EXPECT_EQ (s.current.message, "Copied: Monitor of " + cable);
}
