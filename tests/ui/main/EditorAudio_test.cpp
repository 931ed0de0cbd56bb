// The main window's audio devices: the device picture and its name rules, the audio menus, the
// device choices, the virtual-output move on a private sound server, the settings panel's height
// and the plug-in's host card.
#include "ui/main/PluginEditor.h"

#include "AppSettings.h"
#include "PluginProcessor.h"
#include "platform/SoundServerDeviceType.h"
// The modal needs a window manager's atoms.
#include "support/XServerWithWindowManager.h"
#include "support/PrivateJackServer.h"
#include "support/PrivatePulseSuite.h"
#include "support/SoundServerTools.h"
#include "support/StandInMixOutSink.h"
#include "audio/SystemAudioLoopbackCapture.h"
#include "audio/ui/AudioSettingsPanel.h"
#include "ui/Icons.h"
#include "I18n.h"
#include "ui/StudioToast.h"
#include "ui/TextPanel.h"
#include "ui/main/EditorAudioNames.h"
#include "support/FreshEditorSettings.h"

#include <gtest/gtest.h>

#include <alsa/asoundlib.h>

using Editor = LarimonAudioProcessorEditor;
using mainwindow::DeviceStatus;
using mainwindow::DeviceStatusInput;

namespace
{
// Serves in one test or another as a fixture input, a server sink, the Mix Out name and the DAW
// cable. The word "Input" in it matters: byRule turns it into "CABLE Output (VB-Audio Virtual
// Cable)", the capture name StatusTable expects.
const juce::String cable = "CABLE Input (VB-Audio Virtual Cable)";

// Naming rule handed to computeDeviceStatus in place of a lookup on a sound server. A name without
// "Input" passes unchanged, so "system (Out 1-2)" is its own capture name, while "Loopback Input
// (Studio)" becomes "Loopback Output (Studio)".
juce::String byRule (const juce::String& name)
{
    return name.replace ("Input", "Output");
}

// Fixed device names without devices behind them.
class FixtureType : public juce::AudioIODeviceType
{
public:
    // The two lists are what the device menus are built from. An entry's place in them decides its
    // menu id, so reordering a list changes the ids a test must expect.
    FixtureType (const juce::String& typeName, juce::StringArray in, juce::StringArray out)
        : juce::AudioIODeviceType (typeName), inputs (std::move (in)), outputs (std::move (out))
    {
    }
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputs) const override { return wantInputs ? inputs : outputs; }
    // Answers 0 even for a type with empty lists, as the "Empty" one in the menu test.
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice*, bool) const override { return -1; }
    // With true, inputs and outputs are chosen separately. OneDevice in the settings panel test
    // turns this off to make the selector lay itself out differently.
    bool hasSeparateInputsAndOutputs() const override { return true; }
    // No device can be opened through this type, so tests on it cover names, menus and states
    // without sound hardware, and the manager's setup does not come from an opened device.
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return nullptr; }
    juce::StringArray inputs, outputs;
};

// Plain copy of the menu item fields the tests compare. The tests build menus as temporaries that
// die at the end of the statement, so the text has to be held by value here.
struct Item
{
    int id;
    juce::String text;
    bool enabled, ticked, header;
};

// Flattens the top level of a menu in display order. Separators are dropped, section headings stay
// and are marked by `header`, and the entries of a sub-menu are not visited, since the iterator
// does not recurse unless asked to.
std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& i = it.getItem();
        if (! i.isSeparator)
            items.push_back ({ i.itemID, i.text, i.isEnabled, i.isTicked, i.isSectionHeader });
    }
    return items;
}

// Waits until the reader thread's answer to the last refresh is in the picture.
void waitForNames (const LarimonAudioProcessorEditor& e)
{
    // Up to 300 rounds of 10 ms, about 3 s. The message loop runs instead of a sleep so that the
    // answer can be delivered, which also lets other queued work run, such as a pending move of
    // the output. On a timeout it returns quietly and the caller's next expectation reports the
    // stale name.
    for (int i = 0; i < 300 && e.deviceWatch().namesAnswered < e.deviceWatch().namesRequested; ++i)
        mireltest::runMessageLoopFor (10);
}

// The refresh has to come first: waiting before it would compare the counters of an earlier
// request and return with old names.
void refreshAndWait (LarimonAudioProcessorEditor& e)
{
    e.refreshDeviceStatus();
    waitForNames (e);
}

// Headings are skipped so that their ids cannot be taken for an entry's. The pointer leads into
// the given vector, so it must not be kept once that vector is reassigned, as the menu test does
// with `mic`. Null means the menu has no such row, which some tests expect.
const Item* findItem (const std::vector<Item>& items, int id)
{
    for (auto& i : items)
        if (! i.header && i.id == id)
            return &i;
    return nullptr;
}
} // namespace

//==============================================================================
TEST (EditorAudioNames, DeviceTypeAndNameRules)
{
    // Both spellings of JACK count. The answer decides whether a name with " (Out 1-2)" may stand
    // for the plain driver name, as the tick table below shows.
    for (auto* t : { "ASIO", "JACK", "JACK Audio Connection Kit" })
        EXPECT_TRUE (mainwindow::isSingleDriverType (t)) << t;
    // An empty type name, the state without a device type, falls on the side of separate inputs
    // and outputs.
    for (auto* t : { "ALSA", "Sound server", "" })
        EXPECT_FALSE (mainwindow::isSingleDriverType (t)) << t;

    // The names differ in case and wording, and in one the server is named only inside the
    // brackets of the ALSA default, so a comparison with one fixed name would not be enough.
    for (auto* n : { "default", "pulse", "pipewire", "PulseAudio Sound Server", "PipeWire Sound Server",
                     "Default ALSA Output (currently PulseAudio Sound Server)", "Pulseaudio input" })
        EXPECT_TRUE (mainwindow::isSoundServerPcm (n)) << n;
    for (auto* n : { "HDA Intel PCH; ALC3246 Analog", "USB Audio CODEC", "" })
        EXPECT_FALSE (mainwindow::isSoundServerPcm (n)) << n;

    // Buffer rows at 48 kHz and with no rate known.
    const std::pair<int, const char*> rows48[] = { { 64, "1.3" }, { 128, "2.7" }, { 256, "5.3" }, { 480, "10.0" }, { 512, "10.7" } };
    // The row texts below are compared in English, and the language is a global setting that an
    // earlier test may have left otherwise.
    i18n::setLanguage (true);
    for (auto [n, ms] : rows48)
    {
        // Milliseconds are samples / rate * 1000, rounded to one decimal: 64 / 48000 gives 1.33,
        // shown as 1.3, and 512 / 48000 gives 10.67, shown as 10.7. The row of 480 keeps its zero
        // as "10.0".
        EXPECT_EQ (mainwindow::bufferRowText (n, 48000.0), juce::String (n) + " samples (~" + ms + " ms)");
        // A rate of 0 must not be divided by. The text then carries the same 2.6 ms whatever the
        // buffer size.
        EXPECT_EQ (mainwindow::bufferRowText (n, 0.0), juce::String (n) + " samples (~2.6 ms)");
    }

    // Without a stored name the sound card row is ticked for the exact shown name only, or the
    // driver's " (Out 1-2)" form; with one, for the stored name, whatever is shown.
    const struct
    {
        const char *entry, *stored, *shown;
        // `single` tells whether the type has one driver for both sides. Just then does the suffix
        // count, so "USB Audio (Out 1-2)" ticks "USB Audio" with it and not without it. "USB Audio
        // 2 (Out 1-2)" stays unticked even then, because the part before the suffix must match in
        // full and not just begin alike.
        bool single, ticked;
    } rows[] = { { "USB Audio", "", "USB Audio", false, true },
                 { "USB Audio", "", "USB Audio 2", false, false },
                 { "USB Audio", "", "USB Audio (Out 1-2)", false, false },
                 { "USB Audio", "", "USB Audio (Out 1-2)", true, true },
                 { "USB Audio", "", "USB Audio 2 (Out 1-2)", true, false },
                 { "Default", "Default", "Headphones", false, true },
                 { "Headphones", "Default", "Headphones", false, false },
                 { "system", "system", "system (Out 1-2)", true, true } };
    for (const auto& r : rows)
        EXPECT_EQ (mainwindow::isSoundCardRowTicked (r.entry, r.stored, r.shown, r.single), r.ticked)
            << r.entry << " / " << r.stored << " / " << r.shown;
}

// Calls computeDeviceStatus directly, with no editor, device or server, so each row pins how the
// names fall back. A server's own name replaces that of its PCM, a setup name comes before the
// placeholders, and a Mix Out name wins over a cable found among the sinks.
TEST (EditorAudioNames, StatusTable)
{
    i18n::setLanguage (true);
    mainwindow::SoundServerNames server;
    // Marks the names as delivered by the server, so that they may replace the PCM name in the
    // picture.
    server.answered = true;
    server.source = "Built-in Audio Analog Stereo";
    server.sink = "Speakers (Realtek Audio)";
    server.sinks = { "Speakers (Realtek Audio)", cable };

    struct Row
    {
        const char* what;
        DeviceStatusInput in;
        // Expected texts. `output` is what the user reads and may be a placeholder or carry " (Out
        // 1-2)", while `currentOutput` is the bare device name and is empty when neither the setup
        // nor the device gives one. "JACK device name" shows both: "Mirel (Out 1-2)" and "Mirel".
        const char *type, *input, *output, *livestream, *capture, *currentOutput;
        bool virtualOut;
    };
    // Fills one input from the few values that differ between rows. The server's names go in just
    // with `serverPcm`, so the remaining rows run with a default SoundServerNames and have to
    // manage on the setup alone.
    auto make = [&] (const char* type, const char* in, const char* out, bool serverPcm, juce::StringArray sinks,
                     const char* mixOut, const char* deviceName = "") {
        DeviceStatusInput i;
        i.typeName = type;
        i.firstTypeName = "Sound server";
        // An output name or a device name counts as having a device, an input name alone does not.
        // "JACK fallbacks" passes neither and so gets the generic JACK texts.
        i.hasDevice = juce::String (deviceName).isNotEmpty() || juce::String (out).isNotEmpty();
        i.deviceIsOpen = true;
        i.sampleRate = 44100.0;
        i.bufferSize = 256;
        i.deviceName = deviceName;
        i.setupInput = in;
        i.setupOutput = out;
        // False for the empty type name, which makes the last row the case with no device type at
        // all: its type text is then taken from `firstTypeName`.
        i.hasTypeObject = juce::String (type).isNotEmpty();
        i.livestreamCandidates = sinks;
        i.mixOutName = mixOut;
        i.inputIsServer = i.outputIsServer = serverPcm;
        if (serverPcm)
            i.server = server;
        return i;
    };
    // The raw pointers taken from `cable` stay valid because it is a constant that lives as long
    // as the process. In "cable is the output" the cable is both headphones and livestream, which
    // sets `virtualOut`. In "pulse PCM resolved" it is merely one of the sinks, so it becomes the
    // livestream name and the output is not virtual.
    const Row rows[] = {
        { "no names", make ("ALSA", "", "", false, {}, ""), "ALSA", "Default Microphone", "Default Speakers / Headphones",
          "Default Speakers / Headphones", "Default Speakers / Headphones", "", false },
        { "pulse PCM resolved", make ("ALSA", "PulseAudio Sound Server", "PulseAudio Sound Server", true, server.sinks, ""),
          "ALSA", "Built-in Audio Analog Stereo", "Speakers (Realtek Audio)", cable.toRawUTF8(),
          "CABLE Output (VB-Audio Virtual Cable)", "Speakers (Realtek Audio)", false },
        { "JACK names", make ("JACK", "system", "system", false, {}, ""), "JACK", "system", "system (Out 1-2)",
          "system (Out 1-2)", "system (Out 1-2)", "system", false },
        { "JACK fallbacks", make ("JACK", "", "", false, {}, ""), "JACK", "JACK Input", "JACK Output", "JACK Output",
          "JACK Output", "", false },
        { "JACK device name", make ("JACK", "", "", false, {}, "", "Mirel"), "JACK", "Mirel", "Mirel (Out 1-2)",
          "Mirel (Out 1-2)", "Mirel (Out 1-2)", "Mirel", false },
        { "cable is the output", make ("Sound server", "Mic", cable.toRawUTF8(), false, server.sinks, ""), "Sound server",
          "Mic", cable.toRawUTF8(), cable.toRawUTF8(), "CABLE Output (VB-Audio Virtual Cable)", cable.toRawUTF8(), true },
        { "Mix Out wins", make ("Sound server", "", "", false, server.sinks, "Loopback Input (Studio)"), "Sound server",
          "Default Microphone", "Default Speakers / Headphones", "Loopback Input (Studio)", "Loopback Output (Studio)", "",
          false },
        { "no type: the first type's name", make ("", "", "", false, {}, ""), "Sound server", "Default Microphone",
          "Default Speakers / Headphones", "VB-CABLE / Loopback", "Analogue 1 + 2 (Focusrite Usb Audio)", "", false },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.what);
        // A new status for each row keeps one row's results out of the next. The last row expects
        // the same livestream and capture texts that the plug-in test finds in an editor without a
        // device manager.
        DeviceStatus s;
        mainwindow::computeDeviceStatus (r.in, s, byRule);
        EXPECT_EQ (s.typeName, r.type);
        EXPECT_EQ (s.inputDisplayName, r.input);
        EXPECT_EQ (s.outputDisplayName, r.output);
        EXPECT_EQ (s.livestreamDeviceName, r.livestream);
        EXPECT_EQ (s.livestreamCaptureName, r.capture);
        EXPECT_EQ (s.currentOutputDeviceName, r.currentOutput);
        EXPECT_EQ (s.outputIsVirtual, r.virtualOut);
    }
}

//==============================================================================
struct EditorAudioTest : ::testing::Test
{
    // A new processor on fresh settings for each test, so device names, Mix Out and music controls
    // set by one test do not reach the next.
    void SetUp() override
    {
        processor = mireltest::processorOnFreshSettings();
    }
    // The editors are locals of the test bodies and are gone by now, which the processor's end
    // depends on. The short run of the message loop then delivers what is still queued before the
    // next test starts.
    void TearDown() override
    {
        processor.reset();
        mireltest::runMessageLoopFor (10);
    }

    // Builds the editor as the standalone program has it; the plug-in tests pass false for both
    // context values. The editor keeps working with `devices`, so the manager has to outlive it:
    // tests declare the manager first, and locals are destroyed in reverse order. The first
    // picture is complete on return.
    std::unique_ptr<Editor> programEditor (juce::AudioDeviceManager& devices)
    {
        auto e = std::make_unique<Editor> (*processor, Editor::Context { true, true });
        e->useDeviceManagerForTesting (&devices);
        refreshAndWait (*e);
        return e;
    }

    std::unique_ptr<LarimonAudioProcessor> processor;
};

// No device manager is given here, and a refresh must leave the texts from construction as they
// are. Running both languages shows that type, input and output texts are translated while the two
// livestream names stay the same.
TEST_F (EditorAudioTest, PluginKeepsItsConstructionValuesAndShowsTheHostCard)
{
    for (const bool english : { true, false })
    {
        // Set before the editor is built, because the texts under test are those it takes at
        // construction.
        i18n::setLanguage (english);
        Editor editor (*processor, Editor::Context { false, false });
        editor.refreshDeviceStatus();
        EXPECT_EQ (editor.deviceTypeShown(), TRANS ("Sound server"));
        EXPECT_EQ (editor.inputNameShown(), TRANS ("Default Microphone"));
        EXPECT_EQ (editor.outputNameShown(), TRANS ("Default Speakers / Headphones"));
        EXPECT_TRUE (editor.isDeviceOpenShown());
        EXPECT_EQ (editor.livestreamNameShown(), "VB-CABLE / Loopback");
        EXPECT_EQ (editor.livestreamCaptureShown(), "Analogue 1 + 2 (Focusrite Usb Audio)");

        // In the plug-in the host owns the devices, so the same call that opens the routing
        // settings has to show a text card.
        editor.openAudioRouting();
        auto& modal = editor.getModal();
        ASSERT_TRUE (modal.isVisible());
        EXPECT_EQ (modal.getTitle(), TRANS ("Audio & MIDI Settings"));
        EXPECT_NE (dynamic_cast<TextPanel*> (modal.getContent()), nullptr);
        modal.close();
    }
    // The language outlives the test, and others compare English texts without setting it.
    i18n::setLanguage (true);
}

TEST_F (EditorAudioTest, MenusListTheDevicesAndTheirStates)
{
    juce::AudioDeviceManager devices;
    // The cable sits at place 1 between two ordinary inputs, so the menu's regrouping shows in the
    // order of the ids: 100, 102, 101. "Mirel Music Tap" at place 3 is not offered as a
    // microphone, which leaves three kept names out of four.
    devices.addAudioDeviceType (std::make_unique<FixtureType> (
        "ALSA", juce::StringArray { "Analogue 1 + 2 (Scarlett Solo)", cable, "Microphone (Yeti Stereo)", "Mirel Music Tap" },
        juce::StringArray { "Speakers (Scarlett Solo)", "Headphones (Yeti Stereo)" }));
    devices.addAudioDeviceType (std::make_unique<FixtureType> ("JACK", juce::StringArray { "system", cable },
                                                               juce::StringArray { "system" }));
    devices.setCurrentAudioDeviceType ("ALSA", true);
    auto editor = programEditor (devices);

    // The cable comes after the ordinary inputs and keeps its id 100 + its place in the full list.
    juce::StringArray kept;
    auto mic = itemsOf (editor->buildMicrophoneMenu (kept));
    ASSERT_EQ (kept.size(), 3);
    // Device rows have the ids 100 to 199. The range leaves out the commands below it and the
    // fixed rows 500 and 999, so `order` holds the devices alone, as displayed.
    std::vector<int> order;
    for (auto& i : mic)
        if (! i.header && i.id >= 100 && i.id < 200)
            order.push_back (i.id);
    EXPECT_EQ (order, (std::vector<int> { 100, 102, 101 }));
    EXPECT_NE (findItem (mic, 500), nullptr);
    EXPECT_EQ (findItem (mic, 999), nullptr);

    // A virtual input in use as the program's output is listed disabled with the feedback text.
    processor->setAudioDeviceNames ("", cable, "ALSA");
    // Built again without a refresh: the output name was set on the processor, and that is enough
    // for the cable's row to change. The row stays in the list, disabled, so that its text can
    // tell the user why.
    mic = itemsOf (editor->buildMicrophoneMenu (kept));
    ASSERT_NE (findItem (mic, 101), nullptr);
    EXPECT_FALSE (findItem (mic, 101)->enabled);
    EXPECT_EQ (findItem (mic, 101)->text, cable + " (Mirel's output - would feed back)");
    // An ordinary microphone is not touched by the feedback rule.
    EXPECT_TRUE (findItem (mic, 100)->enabled);
    editor->handleMicrophoneMenu (101, kept); // chosen anyway: nothing changes
    EXPECT_NE (devices.getAudioDeviceSetup().inputDeviceName, cable);

    // Under JACK the same list has no virtual section.
    devices.setCurrentAudioDeviceType ("JACK", true);
    // The JACK fixture also lists the cable among its inputs, so a missing heading comes from the
    // driver type and not from a lack of virtual names.
    editor->refreshDeviceStatus();
    mic = itemsOf (editor->buildMicrophoneMenu (kept));
    bool virtualHeading = false;
    for (auto& i : mic)
        virtualHeading = virtualHeading || (i.header && i.text.contains ("Virtual devices"));
    EXPECT_FALSE (virtualHeading);

    // No inputs: the disabled row, and the settings entry stays.
    devices.addAudioDeviceType (std::make_unique<FixtureType> ("Empty", juce::StringArray {}, juce::StringArray {}));
    devices.setCurrentAudioDeviceType ("Empty", true);
    // Again no refresh after the switch, so the rows have to come from the manager's current type
    // at the moment the menu is built.
    mic = itemsOf (editor->buildMicrophoneMenu (kept));
    ASSERT_NE (findItem (mic, 999), nullptr);
    EXPECT_FALSE (findItem (mic, 999)->enabled);
    EXPECT_NE (findItem (mic, 500), nullptr);

    // Sound card menu: driver types with the current one ticked, buffer rows.
    devices.setCurrentAudioDeviceType ("ALSA", true);
    editor->refreshDeviceStatus();
    // Driver types are numbered from 10 in the order they were added: ALSA is 10 and JACK is 11.
    // Buffer sizes take the ids 50 to 54.
    auto card = itemsOf (editor->buildSoundCardMenu());
    EXPECT_TRUE (findItem (card, 10)->ticked);
    EXPECT_FALSE (findItem (card, 11)->ticked);
    EXPECT_EQ (findItem (card, 10)->text, "ALSA");
    for (int id = 50; id <= 54; ++id)
        EXPECT_NE (findItem (card, id), nullptr);
    EXPECT_TRUE (findItem (card, 51)->ticked); // 128 samples at construction

    // A menu's ids name the entries of the list it was built from, even after the devices changed.
    devices.setCurrentAudioDeviceType ("JACK", true);
    // Id 105 stands for place 5 of the kept names, and the handler has to check it against that
    // list before reading. The ids 1 and 12 after it are commands that need no list: 12 selects
    // channel mode 2.
    editor->handleMicrophoneMenu (105, kept);     // beyond the kept list: nothing
    editor->handleMicrophoneMenu (1, kept);       // mute
    EXPECT_TRUE (processor->controls.micMuted.load());
    editor->handleMicrophoneMenu (12, kept);
    EXPECT_EQ (processor->controls.inputChannelMode.load(), 2);

    // Audio status: Mix Out set but not running reads "stopped" in accentRed; off in textMuted.
    auto status = itemsOf (editor->buildAudioStatusMenu());
    ASSERT_NE (findItem (status, 905), nullptr);
    EXPECT_EQ (findItem (status, 905)->text, "Livestream (OBS / TikTok): off");

    // Music source: choosing a source while mixing is off turns it on; ids beyond the list do nothing.
    processor->controls.musicMixedIn.store (false);
    juce::StringArray sources;
    // `sources` is filled along with the menu and goes back to the handler, which finds the
    // meaning of an id from 100 upwards in it.
    auto music = itemsOf (editor->buildMusicSourceMenu (sources));
    EXPECT_TRUE (findItem (music, 10)->ticked);
    // The first id past the end: entries use 100 to 100 + size - 1, and an empty list makes even
    // 100 invalid. Music has to stay off after it, or a stale id would switch it on.
    editor->handleMusicSourceMenu (100 + sources.size(), sources);
    EXPECT_FALSE (processor->controls.musicMixedIn.load());
    editor->handleMusicSourceMenu (10, sources);
    EXPECT_TRUE (processor->controls.musicMixedIn.load());
}

TEST_F (EditorAudioTest, StoppedMixOutReadsStoppedAndRaisesAFault)
{
    // A sink that can be created and set but reports that it does not run, which is the state
    // after a device was lost.
    struct Stopped : StandInMixOutSink
    {
        using StandInMixOutSink::StandInMixOutSink;
        bool isRunning() const override { return false; }
    };
    // Has to be in place before setMixOutDevice, which gets its sink from this factory. The ring
    // and the error text are not used, as nothing is played.
    processor->mixOut.mixOutSinkFactory = [] (const juce::String& name, MixOutRing&, juce::String&) {
        return std::unique_ptr<MixOutSink> (std::make_unique<Stopped> (name));
    };
    juce::String error;
    // Setting the device succeeds although its sink is not running. The name therefore stays set
    // and is still shown as the livestream device below, with the status row telling the
    // difference.
    ASSERT_TRUE (processor->setMixOutDevice (cable, error)) << error;
    juce::AudioDeviceManager devices;
    devices.addAudioDeviceType (std::make_unique<FixtureType> ("ALSA", juce::StringArray { "Mic" },
                                                               juce::StringArray { "Phones" }));
    devices.setCurrentAudioDeviceType ("ALSA", true);
    auto editor = programEditor (devices);
    EXPECT_EQ (editor->livestreamNameShown(), cable);
    auto status = itemsOf (editor->buildAudioStatusMenu());
    ASSERT_NE (findItem (status, 905), nullptr);
    EXPECT_EQ (findItem (status, 905)->text,
               "Livestream (OBS / TikTok): " + cable + " [stopped (device unplugged or reconfigured)]");
}

TEST_F (EditorAudioTest, SettingsPanelFollowsTheSelectorWithoutLooping)
{
    juce::AudioDeviceManager devices;
    devices.addAudioDeviceType (std::make_unique<FixtureType> ("ALSA", juce::StringArray { "Mic" },
                                                               juce::StringArray { "Phones" }));
    devices.setCurrentAudioDeviceType ("ALSA", true);
    // One list for both directions in place of two changes the rows the selector needs, and with
    // them its height. The test depends on that difference and checks it before comparing the
    // panel.
    struct OneDevice : FixtureType
    {
        OneDevice() : FixtureType ("One", {}, { "Phones" }) {}
        bool hasSeparateInputsAndOutputs() const override { return false; }
    };
    devices.addAudioDeviceType (std::make_unique<OneDevice>());
    AudioSettingsPanel panel (devices);
    // Counts the panel's moves and resizes. If panel and selector kept resizing each other the
    // number would run up, so a small limit is enough to detect a loop.
    struct Counter : juce::ComponentListener
    {
        int moves = 0;
        void componentMovedOrResized (juce::Component&, bool, bool) override { ++moves; }
    } counter;
    // Registered after the panel is built, so its first layout is not counted.
    panel.addComponentListener (&counter);
    EXPECT_EQ (panel.getHeight(), panel.getSelector().getHeight());

    // A resize from outside settles once the panel has taken the selector's height.
    panel.setBounds (10, 20, 700, 900);
    // Leaves room for the outside resize and the panel's own correction of the height of 900, but
    // not for the two sizes chasing each other.
    EXPECT_LE (counter.moves, 3);
    EXPECT_EQ (panel.getWidth(), 700);
    EXPECT_EQ (panel.getHeight(), panel.getSelector().getHeight());

    // A device type with other options: the panel takes the selector's new height, keeps its width.
    counter.moves = 0;
    const int before = panel.getHeight();
    devices.setCurrentAudioDeviceType ("One", true);
    // The device manager announces a changed type through the message queue, so the selector does
    // not follow until the loop has run.
    mireltest::runMessageLoopFor (50);
    EXPECT_NE (panel.getSelector().getHeight(), before);
    EXPECT_EQ (panel.getHeight(), panel.getSelector().getHeight());
    EXPECT_EQ (panel.getWidth(), 700);
    EXPECT_LE (counter.moves, 3);
    // The counter is declared after the panel and is destroyed before it. Without this line the
    // panel would be left with a pointer to a dead listener.
    panel.removeComponentListener (&counter);
}

//==============================================================================
// A private sound server; Suite::sinks() names its sinks.
template <class Suite>
struct ServerDesk : mireltest::PrivatePulseSuite<Suite>
{
    using mireltest::PrivatePulseSuite<Suite>::server;

    // A skip or fatal failure in the base set-up returns from that function alone, so it has to be
    // asked for here. The processor is then left null, the test body does not run, and the resets
    // in TearDown do no harm on null pointers.
    void SetUp() override
    {
        mireltest::PrivatePulseSuite<Suite>::SetUp();
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure())
            return;
        processor = mireltest::processorOnFreshSettings();
    }
    // The order follows the references: the editor uses both the device manager and the processor,
    // so it goes first and the processor last. The message loop runs after that to deliver what is
    // still queued.
    void TearDown() override
    {
        editor.reset();
        devices.reset();
        processor.reset();
        mireltest::runMessageLoopFor (10);
    }

    // A source of the server's own, e.g. the microphone of a USB headset.
    void addSource (const juce::String& name, const juce::String& description)
    {
        juce::String out;
        ASSERT_EQ (server->runTool ("pactl", { "load-module", "module-null-source", "source_name=" + name,
                                               "rate=48000", "channels=2",
                                               "description='" + description + "'" },
                                    &out),
                   0)
            << out;
    }

    // Opens the devices first and creates the editor on the running setup afterwards. It does not
    // refresh, so a test can look at the state right after its own first refresh. A failed
    // assertion leaves just this function with `editor` still null, which is why some tests wrap
    // the call in ASSERT_NO_FATAL_FAILURE.
    void openOnSoundServer (const juce::String& input, const juce::String& output)
    {
        devices = std::make_unique<juce::AudioDeviceManager>();
        devices->addAudioDeviceType (std::make_unique<mirel::platform::SoundServerDeviceType>());
        devices->setCurrentAudioDeviceType (mirel::platform::SoundServerDeviceType::typeId, true);
        // A device type has to be scanned before its names can be used in a setup.
        devices->getCurrentDeviceTypeObject()->scanForDevices();
        auto setup = devices->getAudioDeviceSetup();
        setup.inputDeviceName = input;
        setup.outputDeviceName = output;
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
        // An empty string means success; otherwise the text is the error, and the comparison
        // prints it.
        ASSERT_EQ (devices->setAudioDeviceSetup (setup, true), "");
        editor = std::make_unique<Editor> (*processor, Editor::Context { true, true });
        editor->useDeviceManagerForTesting (devices.get());
    }

    // The server's list of playing streams. Its "Sink: n" lines tell which sink a stream really
    // reaches, independent of what the program believes.
    juce::String sinkInputs() const
    {
        juce::String out;
        server->runTool ("pactl", { "list", "sink-inputs" }, &out);
        return out;
    }

    // The index of the module that made the sink or source of this name.
    juce::String moduleOf (const juce::String& name) const
    {
        juce::String out;
        server->runTool ("pactl", { "list", "short", "modules" }, &out);
        for (const auto& line : juce::StringArray::fromLines (out))
        {
            // Quoted text stays in one piece, so a description with spaces is not split up. Whole
            // words are compared: "sink_name=cable" must not match "sink_name=cablea", and the
            // Bluetooth desk has both. The first word of the line is the module index.
            const auto words = juce::StringArray::fromTokens (line, " \t", "'\"");
            if (words.contains ("sink_name=" + name) || words.contains ("source_name=" + name))
                return words[0];
        }
        // Empty when no module matches; the caller checks this before unloading.
        return {};
    }

    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<juce::AudioDeviceManager> devices;
    std::unique_ptr<Editor> editor;
};

// The sinks of a streaming desk.
struct EditorAudioServer : ServerDesk<EditorAudioServer>
{
    // The order counts. The cable comes first and is therefore sink 0, which the "Sink: 0" checks
    // rely on, and the speakers are the first ordinary sink, where the output goes when the
    // microphone matches none. "Headphones (USB Audio)" is also the name some tests give to a
    // source, which makes the two one piece of hardware.
    static std::vector<mireltest::PrivatePulseServer::Sink> sinks()
    {
        return { { "cable", cable, "" },
                 { "speakers", "Speakers (Realtek Audio)", "speaker" },
                 { "usbphones", "Headphones (USB Audio)", "headphone" },
                 { "focusrite", "Focusrite USB Audio", "" },
                 { "bt", "Bluetooth Headphones", "headphone" } };
    }
};

// A desk whose only hardware is Bluetooth, with a second cable that a test unplugs.
struct EditorAudioBluetoothDesk : ServerDesk<EditorAudioBluetoothDesk>
{
    // With no ordinary sink besides Bluetooth, a move away from the cable has one place left to
    // go. The Bluetooth sink is otherwise passed over.
    static std::vector<mireltest::PrivatePulseServer::Sink> sinks()
    {
        return { { "cable", cable, "" },
                 { "bt", "Bluetooth Headphones", "headphone" },
                 { "cablea", "CABLE-A Input (VB-Audio Cable A)", "" } };
    }
};

TEST_F (EditorAudioServer, CableAsHeadphonesMovesToTheMicrophonesHardwareOnce)
{
    // Named like the "usbphones" sink, so the move should pick that sink even though the speakers
    // stand before it in the list.
    addSource ("usbmic", "Headphones (USB Audio)");
    openOnSoundServer ("Headphones (USB Audio)", cable);
    // A plain refresh without waiting: the wait runs the message loop, and the move could be over
    // before the pending flag is read.
    editor->refreshDeviceStatus();
    EXPECT_TRUE (editor->deviceWatch().outputIsVirtual);
    EXPECT_TRUE (editor->deviceWatch().virtualOutputMovePending);
    waitForNames (*editor);
    EXPECT_EQ (editor->livestreamNameShown(), cable);
    EXPECT_EQ (editor->livestreamCaptureShown(), "Monitor of " + cable);

    mireltest::runMessageLoopFor (300);
    EXPECT_EQ (editor->deviceWatch().moves, 1);
    EXPECT_EQ (devices->getAudioDeviceSetup().outputDeviceName, "Headphones (USB Audio)");
    EXPECT_EQ (processor->getMixOutDeviceName(), cable);
    // Asks the server and not the program, so a Mix Out that has the name but no stream would be
    // noticed.
    EXPECT_TRUE (sinkInputs().contains ("Sink: 0")) << sinkInputs(); // Mix Out plays into the cable
    const auto& toast = StudioToast::state().current;
    EXPECT_EQ (toast.title, cable + " moved to Livestream Output");
    EXPECT_TRUE (toast.message.contains ("Headphones (USB Audio)") && toast.message.contains (cable)) << toast.message;

    // The same cable again: not moved a second time while the window lives.
    juce::String error;
    // Mix Out is emptied so that its hold on the cable cannot be the reason why no second move
    // follows. The choice of the same cable then has to stand, as the last expectation shows.
    processor->setMixOutDevice ({}, error);
    auto setup = devices->getAudioDeviceSetup();
    setup.outputDeviceName = cable;
    ASSERT_EQ (devices->setAudioDeviceSetup (setup, true), "");
    editor->refreshDeviceStatus();
    EXPECT_FALSE (editor->deviceWatch().virtualOutputMovePending);
    mireltest::runMessageLoopFor (100);
    EXPECT_EQ (editor->deviceWatch().moves, 1);
    EXPECT_EQ (devices->getAudioDeviceSetup().outputDeviceName, cable);
}

TEST_F (EditorAudioServer, DefaultDeviceShowsTheServersDevicesAndMovesTheOwnStream)
{
    // The program plays through the server's default device, which is the cable.
    server->runTool ("pactl", { "set-default-sink", "cable" });
    // This name matches none of the sinks, so the move cannot follow the microphone's hardware and
    // has to take the first suitable sink.
    addSource ("builtin", "Built-in Audio Analog Stereo");
    server->runTool ("pactl", { "set-default-source", "builtin" });
    const juce::String defaultName = mirel::platform::SoundServerDeviceType::defaultDeviceId;
    openOnSoundServer (defaultName, defaultName);
    // The names behind the default device are those of the program's running stream, so it needs
    // time to start before they are asked for.
    mireltest::runMessageLoopFor (200); // the stream plays
    refreshAndWait (*editor);
    EXPECT_EQ (editor->inputNameShown(), "Built-in Audio Analog Stereo");
    // The server named the cable as the output, and the move that follows at once took it.
    EXPECT_EQ (editor->deviceWatch().virtualOutputsHandled, juce::StringArray { cable });

    // Gives the move time to finish and to show that it happens once.
    mireltest::runMessageLoopFor (400);
    EXPECT_EQ (editor->deviceWatch().moves, 1);
    EXPECT_EQ (processor->getMixOutDeviceName(), cable);
    // The program's own stream now plays into the first ordinary sink without Bluetooth.
    refreshAndWait (*editor);
    EXPECT_EQ (editor->outputNameShown(), "Speakers (Realtek Audio)");
}

// The sound card menu ticks the stored "Default", not the sink the server puts behind it.
TEST_F (EditorAudioServer, SoundCardMenuTicksTheStoredDefault)
{
    // The default leads to a sink that has a row of its own in the menu. A tick that followed the
    // shown name would land on "Headphones (USB Audio)".
    server->runTool ("pactl", { "set-default-sink", "usbphones" });
    addSource ("builtin", "Built-in Audio Analog Stereo");
    const juce::String defaultName = mirel::platform::SoundServerDeviceType::defaultDeviceId;
    openOnSoundServer (defaultName, defaultName);
    mireltest::runMessageLoopFor (200); // the stream plays
    refreshAndWait (*editor);
    ASSERT_EQ (editor->outputNameShown(), "Headphones (USB Audio)");
    const auto card = itemsOf (editor->buildSoundCardMenu());
    juce::StringArray ticked;
    // Sound card rows start at id 200, which leaves out ticked driver types and buffer sizes.
    // Joining the texts makes a second ticked row visible as well.
    for (const auto& i : card)
        if (! i.header && i.id >= 200 && i.ticked)
            ticked.add (i.text);
    EXPECT_EQ (ticked.joinIntoString (" | "), "Default");
    devices->closeAudioDevice();
}

TEST_F (EditorAudioServer, ChoicesRefuseTheMicrophoneAndTellTheCaptureSide)
{
    const juce::String cableMic = "CABLE Output (VB-Audio Virtual Cable)";
    // The recording end of the same cable whose playback end is among the sinks, so that the two
    // can be chosen against each other.
    addSource ("cablemic", cableMic);
    addSource ("usbmic", "Headphones (USB Audio)");
    openOnSoundServer ("Headphones (USB Audio)", "Speakers (Realtek Audio)");
    editor->refreshDeviceStatus();

    // A virtual microphone gets the heads-up and still changes.
    editor->chooseInputDevice (cableMic);
    EXPECT_EQ (StudioToast::state().current.title, cableMic + " is a virtual device");
    EXPECT_EQ (devices->getAudioDeviceSetup().inputDeviceName, cableMic);

    // The microphone's own hardware is refused as headphones.
    editor->chooseOutputDevice (cable);
    // The microphone is now the cable's recording end, so headphones on its playback end would
    // come straight back in. The refusal must leave the speakers in the setup.
    EXPECT_EQ (StudioToast::state().current.title, "Output not changed");
    EXPECT_EQ (devices->getAudioDeviceSetup().outputDeviceName, "Speakers (Realtek Audio)");

    // Livestream on names the capture side; off shows the 4 s notice and leaves the headphones.
    editor->chooseInputDevice ("Headphones (USB Audio)");
    // The microphone is back on the headset by now, so the cable is free to carry the livestream.
    editor->chooseLivestreamOutput (cable);
    // The capture name comes with the server's answer, so toast and picture are read after it.
    waitForNames (*editor);
    EXPECT_EQ (StudioToast::state().current.title, "Livestream output on");
    EXPECT_TRUE (StudioToast::state().current.message.endsWith ("Monitor of " + cable)) << StudioToast::state().current.message;
    EXPECT_EQ (editor->livestreamCaptureShown(), "Monitor of " + cable);
    EXPECT_TRUE (sinkInputs().contains ("Sink: 0")) << sinkInputs(); // the cable is sink 0
    // An empty name switches the livestream off. The speakers checked below show that the
    // headphone side is left alone.
    editor->chooseLivestreamOutput ({});
    EXPECT_EQ (StudioToast::state().current.title, "Livestream output off");
    EXPECT_EQ (StudioToast::state().current.durationMs, 4000);
    EXPECT_EQ (devices->getAudioDeviceSetup().outputDeviceName, "Speakers (Realtek Audio)");
}

//==============================================================================
// One driver for both sides: JACK on the dummy driver.
TEST_F (EditorAudioTest, JackShowsOneDriverForBothSides)
{
    if (! juce::File ("/usr/bin/jackd").existsAsFile())
        GTEST_SKIP() << "jackd is not installed";
    mireltest::PrivateJackServer server ("mirel-editor-audio-test", 48000, 256);
    ASSERT_TRUE (server.waitUntilReady()) << "jackd did not start";
    {
        // Declared inside an inner block so that the editor and the manager are gone before the
        // JACK server is stopped.
        juce::AudioDeviceManager devices;
        devices.addAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_JACK()));
        devices.getAvailableDeviceTypes()[0]->scanForDevices();
        devices.setCurrentAudioDeviceType ("JACK", true);
        auto setup = devices.getAudioDeviceSetup();
        setup.outputDeviceName = "system";
        // The input is left empty on purpose: the picture still has to show "system" for the
        // microphone, because the driver serves both sides.
        setup.inputDeviceName = {};
        setup.useDefaultOutputChannels = true;
        ASSERT_EQ (devices.setAudioDeviceSetup (setup, true), "");
        auto editor = programEditor (devices);
        EXPECT_EQ (editor->deviceTypeShown(), "JACK");
        EXPECT_EQ (editor->inputNameShown(), "system");
        EXPECT_EQ (editor->outputNameShown(), "system (Out 1-2)");
        EXPECT_FALSE (editor->deviceWatch().virtualOutputMovePending);

        // A microphone choice sets both sides of the one driver.
        editor->chooseInputDevice ("system");
        EXPECT_EQ (devices.getAudioDeviceSetup().inputDeviceName, "system");
        EXPECT_EQ (devices.getAudioDeviceSetup().outputDeviceName, "system");

        // The sound card row of the driver is ticked through its " (Out 1-2)" name.
        auto card = itemsOf (editor->buildSoundCardMenu());
        ASSERT_NE (findItem (card, 200), nullptr);
        EXPECT_TRUE (findItem (card, 200)->ticked);
        // Under one driver both sides share the name, so the refusal that protects separate
        // devices must not apply, or no output could be chosen.
        EXPECT_FALSE (editor->refuseOutputIfMicrophone ("system"));
        devices.closeAudioDevice();
    }
    server.stop();
}

//==============================================================================
TEST_F (EditorAudioServer, AlsaPulsePcmShowsTheServersDevices)
{
    // The ALSA library reads its configuration once per process, and its sound-server part only when
    // a server runs then: an earlier test of this process without one would leave it out.
    snd_config_update_free_global();
    // The defaults are set before the devices are opened, since the PCM gives no device of its own
    // and leads to whatever the server has as default.
    server->runTool ("pactl", { "set-default-sink", "speakers" });
    addSource ("builtin", "Built-in Audio Analog Stereo");
    server->runTool ("pactl", { "set-default-source", "builtin" });
    devices = std::make_unique<juce::AudioDeviceManager>();
    devices->addAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_ALSA()));
    devices->setCurrentAudioDeviceType ("ALSA", true);
    auto* type = devices->getCurrentDeviceTypeObject();
    ASSERT_NE (type, nullptr);
    type->scanForDevices();
    // The "pulse" PCM of the ALSA plug-ins, not the "default" one that may lead elsewhere.
    auto pulsePcm = [] (const juce::StringArray& names) {
        // Takes the first name that belongs to the server. The prefix test is needed because
        // "Default ALSA Output (currently PulseAudio Sound Server)" counts as a server PCM too.
        // Without a match the result is empty, and the assertion below lists the names found.
        for (const auto& n : names)
            if (mainwindow::isSoundServerPcm (n) && ! n.startsWithIgnoreCase ("Default"))
                return n;
        return juce::String();
    };
    const auto in = pulsePcm (type->getDeviceNames (true)), out = pulsePcm (type->getDeviceNames (false));
    ASSERT_TRUE (in.isNotEmpty() && out.isNotEmpty()) << type->getDeviceNames (false).joinIntoString (" | ");
    auto setup = devices->getAudioDeviceSetup();
    setup.inputDeviceName = in;
    setup.outputDeviceName = out;
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
    ASSERT_EQ (devices->setAudioDeviceSetup (setup, true), "");
    editor = std::make_unique<Editor> (*processor, Editor::Context { true, true });
    editor->useDeviceManagerForTesting (devices.get());
    mireltest::runMessageLoopFor (200); // the stream plays
    refreshAndWait (*editor);
    EXPECT_EQ (editor->deviceTypeShown(), "ALSA");
    // The setup holds the PCM's name, but the user should read the device behind it. The processor
    // is given the same resolved output name, which the feedback row of the microphone menu uses.
    EXPECT_EQ (editor->inputNameShown(), "Built-in Audio Analog Stereo");
    EXPECT_EQ (editor->outputNameShown(), "Speakers (Realtek Audio)");
    EXPECT_EQ (processor->getOutputDeviceName(), "Speakers (Realtek Audio)");
    EXPECT_FALSE (editor->deviceWatch().outputIsVirtual);
    devices->closeAudioDevice();
}

TEST_F (EditorAudioServer, MusicChoicesEndDawModeAndShowTheProcessorsRefusals)
{
    addSource ("usbmic", "Microphone (USB Audio)");
    ASSERT_NO_FATAL_FAILURE (openOnSoundServer ("Microphone (USB Audio)", "Speakers (Realtek Audio)"));
    // The capture thread fills the list of music devices in its own time, so the test waits for
    // the cable to turn up before choosing it.
    processor->musicCapture = std::make_unique<SystemAudioLoopbackCapture> (*processor);
    processor->musicCapture->startThread();
    ASSERT_TRUE (mireltest::soundserver::eventually ([&] { return processor->getMusicCaptureDevices().contains (cable); }))
        << processor->getMusicCaptureDevices().joinIntoString (" | ");
    refreshAndWait (*editor);

    // The processor's refusals reach the toast word for word.
    editor->chooseDawCable ("Nowhere Cable");
    EXPECT_EQ (StudioToast::state().current.title, "DAW mode not started");
    EXPECT_EQ (StudioToast::state().current.message, "Nowhere Cable was not found");
    juce::String error;
    // Occupies the cable as Mix Out, which turns the next choice of it into a refusal. Mix Out is
    // released afterwards so that DAW mode can start on the same cable.
    ASSERT_TRUE (processor->setMixOutDevice (cable, error)) << error;
    editor->chooseDawCable (cable);
    EXPECT_EQ (StudioToast::state().current.title, "DAW mode not started");
    EXPECT_EQ (StudioToast::state().current.message,
               cable + " is already Mirel's output (Livestream or headphones). DAW mode needs a second virtual cable.");
    processor->setMixOutDevice ({}, error);

    // A music app: DAW mode ends, the source goes back to Auto and the music is mixed in.
    editor->chooseDawCable (cable);
    ASSERT_EQ (processor->getDawMusicCable(), cable) << StudioToast::state().current.message;
    EXPECT_EQ (StudioToast::state().current.title, "DAW mode on");
    // Switched off before each choice, so that the later true can be put down to the choice
    // itself.
    processor->controls.musicMixedIn.store (false);
    editor->chooseMusicApp ("Spotify");
    EXPECT_EQ (processor->getDawMusicCable(), "");
    // Index -1 together with a false manual flag is the automatic source; a device picked for DAW
    // mode must not remain behind it.
    EXPECT_EQ (processor->musicCapture->targetDeviceIndex.load(), -1);
    EXPECT_FALSE (processor->musicCapture->manualDevice.load());
    EXPECT_EQ (processor->getMusicApp(), "Spotify");
    EXPECT_TRUE (processor->controls.musicMixedIn.load());

    // A source by index ends DAW mode too and turns the music on.
    editor->chooseDawCable (cable);
    ASSERT_EQ (processor->getDawMusicCable(), cable);
    processor->controls.musicMixedIn.store (false);
    editor->chooseMusicSourceIndex (-1);
    EXPECT_EQ (processor->getDawMusicCable(), "");
    EXPECT_TRUE (processor->controls.musicMixedIn.load());
    // The capture was given a reference to the processor, so it is ended while the processor is
    // still complete.
    processor->musicCapture.reset();
}

TEST_F (EditorAudioBluetoothDesk, OnlyBluetoothAndTheCableMoveToBluetooth)
{
    addSource ("usbmic", "Microphone (USB Audio)");
    ASSERT_NO_FATAL_FAILURE (openOnSoundServer ("Microphone (USB Audio)", cable));
    refreshAndWait (*editor);
    // The move runs on the message loop, so each poll has to run the loop for a moment; waiting
    // alone would hold it up. The limit is 3000 ms.
    ASSERT_TRUE (mireltest::soundserver::eventually ([&] {
        mireltest::runMessageLoopFor (10);
        return editor->deviceWatch().moves == 1;
    }, 3000));
    EXPECT_EQ (devices->getAudioDeviceSetup().outputDeviceName, "Bluetooth Headphones");
    EXPECT_EQ (processor->getMixOutDeviceName(), cable);
    EXPECT_EQ (StudioToast::state().current.title, cable + " moved to Livestream Output");
    EXPECT_TRUE (StudioToast::state().current.message.contains ("Bluetooth Headphones")) << StudioToast::state().current.message;
}

TEST_F (EditorAudioBluetoothDesk, UnpluggedMixOutDeviceReadsStoppedInRed)
{
    const juce::String cableA = "CABLE-A Input (VB-Audio Cable A)";
    addSource ("usbmic", "Microphone (USB Audio)");
    // The headphones are on Bluetooth from the start, so no virtual output waits to be moved and
    // Mix Out is the only use of the second cable.
    ASSERT_NO_FATAL_FAILURE (openOnSoundServer ("Microphone (USB Audio)", "Bluetooth Headphones"));
    juce::String error;
    ASSERT_TRUE (processor->setMixOutDevice (cableA, error)) << error;
    // Wait until it really plays first, or the stop below could be mistaken for a stream that had
    // not yet started.
    ASSERT_TRUE (mireltest::soundserver::eventually ([&] { return processor->isMixOutRunning(); }));
    refreshAndWait (*editor);

    const auto module = moduleOf ("cablea");
    ASSERT_TRUE (module.isNotEmpty());
    // Removing the module takes the sink away from a running stream, as pulling out a device
    // would.
    ASSERT_EQ (server->runTool ("pactl", { "unload-module", module }), 0);
    ASSERT_TRUE (mireltest::soundserver::eventually ([&] { return ! processor->isMixOutRunning(); }));
    refreshAndWait (*editor);

    // Kept in a local and walked directly, because itemsOf drops the icons. The icon belongs to
    // the menu's item, so the menu has to live while the colour is read.
    juce::PopupMenu menu = editor->buildAudioStatusMenu();
    bool found = false;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().itemID == 905)
        {
            found = true;
            EXPECT_EQ (it.getItem().text, "Livestream (OBS / TikTok): " + cableA + " [stopped (device unplugged or reconfigured)]");
            auto* icon = dynamic_cast<const StudioIcons::MenuIcon*> (it.getItem().image.get());
            ASSERT_NE (icon, nullptr);
            EXPECT_EQ (icon->colour, editor->getModernLookAndFeel().palette.accentRed);
        }
    // Without this a menu lacking row 905 would pass, since none of the checks in the loop would
    // run.
    EXPECT_TRUE (found);
}

TEST_F (EditorAudioTest, OpeningRoutingWithdrawsTheWelcomeInBothBuilds)
{
    juce::AudioDeviceManager devices;
    devices.addAudioDeviceType (std::make_unique<FixtureType> ("ALSA", juce::StringArray { "Mic" },
                                                               juce::StringArray { "Phones" }));
    devices.setCurrentAudioDeviceType ("ALSA", true);
    // One processor serves both passes, and each editor ends with its pass. The plug-in pass gets
    // no device manager, so the welcome has to be withdrawn whichever content the modal shows.
    for (const bool program : { false, true })
    {
        SCOPED_TRACE (program ? "program" : "plug-in");
        Editor editor (*processor, Editor::Context { program, program });
        if (program)
            editor.useDeviceManagerForTesting (&devices);
        // Set by hand so that the test does not depend on whether the settings would ask for a
        // welcome.
        editor.setWelcomePendingForTesting (true);
        editor.openAudioRouting();
        EXPECT_FALSE (editor.isWelcomePending());
        EXPECT_TRUE (editor.getModal().isVisible());
        editor.getModal().close();
    }
}
