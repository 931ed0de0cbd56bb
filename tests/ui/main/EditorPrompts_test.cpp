// The main window's prompt card: its rules, the device guardian's prompts on a real device
// manager, the speaker guard on a private sound server, the card's geometry and the three
// confirmations of singing through speakers, removing blocked frequencies and turning the camera off.
#include "ui/main/PluginEditor.h"

#include "AppSettings.h"
#include "MessagePump.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "ProcessorHarness.h"
#include "audio/DeviceGuardian.h"
#include "platform/SoundServerDeviceType.h"
#include "support/PrivatePulseSuite.h"
// The modal needs a window manager's atoms.
#include "support/XServerWithWindowManager.h"
#include "ui/ConfirmDialog.h"
#include "ui/StudioToast.h"
#include "I18n.h"
#include "ui/main/EditorPrompts.h"
#include "support/ProcessorParameters.h"
#include "support/FreshEditorSettings.h"
#include "SyntheticMouse.h"

#include <gtest/gtest.h>

#include <cmath>

using Editor = LarimonAudioProcessorEditor;
using namespace mainwindow;

namespace
{
std::unique_ptr<LarimonAudioProcessor> makeProcessor() { return ProcessorHarness::make(); }

using mireltest::setRealParam;

// A release at the point, as the window's click handling takes it.
void clickAt (juce::Component& c, juce::Point<int> p)
{
    c.mouseUp (mireltest::mouseAt (c, p));
}

// Gives null both when the modal is closed and when its content is some other component, so
// callers can use it to check that a dialog is open and that none is.
ConfirmDialog* dialogOf (Editor& editor) { return dynamic_cast<ConfirmDialog*> (editor.getModal().getContent()); }

// Presses the confirm button by its bounds, so the dialog's own click handling runs instead of a
// callback called directly.
void confirmOpenDialog (Editor& editor)
{
    auto* d = dialogOf (editor);
    // A fatal assertion leaves just this helper. The calling test goes on, so its later checks
    // fail too if no dialog was open.
    ASSERT_NE (d, nullptr);
    clickAt (*d, d->getConfirmBounds().getCentre());
    // Lets messages posted by the confirmation run before the caller looks at the result.
    mireltest::runMessageLoopFor (30);
}

// Device names without devices behind them; lists change on request.
class FixtureType : public juce::AudioIODeviceType
{
public:
    // The two lists are what a test edits to plug or unplug a device. The class sends no change
    // notice, so whoever watches it learns of an edit at its next look.
    FixtureType (const juce::String& typeName, juce::StringArray in, juce::StringArray out)
        : juce::AudioIODeviceType (typeName), inputs (std::move (in)), outputs (std::move (out))
    {
    }
    // Empty because the names come straight from the lists, so a rescan keeps whatever the test
    // last put there.
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputs) const override { return wantInputs ? inputs : outputs; }
    // The first name is the default, so with "Laptop Mic" and "USB Mic" the default input is the
    // laptop's, also after "USB Mic" is taken out.
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice*, bool) const override { return -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    // No device can be opened, so no audio callback ever comes from this type. The tests work on
    // names, states and the clock alone.
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return nullptr; }
    juce::StringArray inputs, outputs;
};

// Takes the louder channel, not an average, so a near-zero result means that both sides of a
// stereo buffer are quiet. A buffer without channels gives 0.
float rms (const juce::AudioBuffer<float>& b)
{
    float r = 0.0f;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        r = juce::jmax (r, b.getRMSLevel (ch, 0, b.getNumSamples()));
    return r;
}

// The loudest output of the last blocks of a second of a 220 Hz voice.
float outputOfSine (ProcessorHarness& h)
{
    float loudest = 0.0f;
    // Kept across blocks: 480 samples hold 2.2 periods of 220 Hz, so restarting at zero in each
    // block would put a jump at every block edge.
    double phase = 0.0;
    // 100 blocks of 480 samples are 48000 samples, one second at 48 kHz. Blocks 90 to 99, the last
    // tenth of a second, are measured.
    for (int block = 0; block < 100; ++block)
    {
        // Made anew for each block, because the output is read from the same buffer that carried
        // the input.
        juce::AudioBuffer<float> buffer (2, 480);
        for (int i = 0; i < 480; ++i)
        {
            // A peak of 0.3 is an RMS of about 0.21, far above both limits the callers use, 0.01
            // for heard and 0.00001 for silent.
            const float v = 0.3f * (float) std::sin (phase);
            phase += juce::MathConstants<double>::twoPi * 220.0 / 48000.0;
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }
        h.process (buffer);
        if (block >= 90) // after the tails of what came before
            loudest = juce::jmax (loudest, rms (buffer));
    }
    return loudest;
}
} // namespace

//==============================================================================
TEST (PromptRules, HighestKindWins)
{
    // Four facts give 16 combinations, so the whole truth table is covered.
    for (int bits = 0; bits < 16; ++bits)
    {
        PromptFacts f;
        f.welcomePending = (bits & 1) != 0;
        f.speakerGuardShown = (bits & 2) != 0;
        f.silentDriver = (bits & 4) != 0;
        f.deviceLost = (bits & 8) != 0;
        // The highest set bit decides and lower ones don't matter: bits 6 (guard and silent
        // driver) gives 3, bits 11 (lost device, guard and welcome) gives 4, and no fact at all
        // gives 0.
        const int expected = bits & 8 ? 4 : bits & 4 ? 3 : bits & 2 ? 2 : bits & 1 ? 1 : 0;
        EXPECT_EQ (decidePromptKind (f), expected) << bits;
    }
}

TEST (PromptRules, TextsAndHeights)
{
    // The language is global to the process, so it is set before texts are compared and put back
    // to English after the loop below has switched it.
    i18n::setLanguage (true);
    // One set of subjects is changed step by step and earlier changes stay, so each check also
    // shows which fact outranks those set before it.
    PromptSubjects s;
    s.lostDevice = "USB Mic";
    EXPECT_EQ (promptTextsFor (4, s).message,
               "USB Mic disconnected. Check the cable: plug it back in and Mirel reconnects by itself.");
    EXPECT_EQ (promptTextsFor (4, s).third, "Use computer mic");
    s.missingSinceStart = true;
    EXPECT_EQ (promptTextsFor (4, s).message, "USB Mic not found. Plug it in and Mirel connects by itself.");
    // missingSinceStart is still true here, so the computer mic wording must win over the "not
    // found" one. The third button goes because its switch has already been made.
    s.usingComputerMic = true;
    EXPECT_TRUE (promptTextsFor (4, s).message.startsWith ("Using the computer mic for now. Plug USB Mic back in"));
    EXPECT_TRUE (promptTextsFor (4, s).third.isEmpty());

    // The silent driver names itself ("ASIO" when unnamed) and the other types on offer.
    EXPECT_TRUE (promptTextsFor (3, s).message.startsWith ("The ASIO driver"));
    // With no other driver types to name, the message falls back to a general sentence. Once the
    // list is filled, the names appear in brackets.
    EXPECT_TRUE (promptTextsFor (3, s).message.contains ("Choose another driver in audio settings."));
    s.driver = "ALSA";
    s.otherDriverTypes = { "Sound server", "JACK" };
    EXPECT_TRUE (promptTextsFor (3, s).message.startsWith ("The ALSA driver"));
    EXPECT_TRUE (promptTextsFor (3, s).message.contains ("(Sound server, JACK)"));
    EXPECT_FALSE (promptTextsFor (3, s).message.contains ("Windows"));
    // Kind 0 is no card, so its texts are empty.
    EXPECT_EQ (promptTextsFor (0, s).primary, "");
    EXPECT_EQ (promptTextsFor (2, s).third, "Sing through speakers");

    // At least 34, and a message that wraps grows the card; both languages, every kind.
    for (bool english : { true, false })
    {
        i18n::setLanguage (english);
        for (int kind = 1; kind <= 4; ++kind)
        {
            const auto t = promptTextsFor (kind, s);
            // 1048576, more than any card height, so the first width passes the comparison. After
            // that the widths rise and the height may stay or shrink but not grow.
            int previous = 1 << 20;
            for (int w : { 400, 760, 920, 1100, 1440 })
            {
                const int h = promptHeightForWidth (t, w);
                EXPECT_GE (h, 34) << kind << " " << w;
                EXPECT_LE (h, previous) << kind << " " << w;
                previous = h;
            }
            if (kind == 2)
            {
                EXPECT_GT (promptHeightForWidth (t, 760), 34) << "the guard's long message wraps at 760";
            }
        }
    }
    i18n::setLanguage (true);
    // Even without texts the card keeps its minimum height. Hiding it is therefore not a matter of
    // this function.
    EXPECT_EQ (promptHeightForWidth ({}, 760), 34);
}

TEST (PromptRules, LoudspeakerRules)
{
    int asked = 0;
    // Stands in for the check of an output name. It says yes each time and counts its calls, which
    // lets the rows below show that it wasn't reached.
    auto speakers = [&asked] (const juce::String&) { ++asked; return true; };
    SpeakerCheck c;
    c.outputName = "Speakers (Realtek Audio)";
    c.typeName = "Sound server";
    EXPECT_TRUE (loudspeakersDetected (c, speakers));
    EXPECT_FALSE (loudspeakersDetected (c, [] (const juce::String&) { return false; }));

    // Each row changes one field of a check that is otherwise judged as loudspeakers, so a false
    // result can come from that field alone.
    struct Row { const char* what; std::function<void (SpeakerCheck&)> change; };
    const Row rows[] = {
        { "no output", [] (SpeakerCheck& x) { x.outputName = {}; } },
        { "JACK", [] (SpeakerCheck& x) { x.typeName = "JACK"; } },
        { "ASIO", [] (SpeakerCheck& x) { x.typeName = "asio"; } },
        { "overridden", [] (SpeakerCheck& x) { x.overridden = true; } },
        { "speaker mode", [] (SpeakerCheck& x) { x.speakerModeOn = true; } },
        { "declared headphones", [] (SpeakerCheck& x) { x.safeOutputs = { "Other", "Speakers (Realtek Audio)" }; } },
    };
    for (const auto& row : rows)
    {
        auto x = c;
        row.change (x);
        // Set back for each row, since the check of the unchanged case above has already counted a
        // call.
        asked = 0;
        EXPECT_FALSE (loudspeakersDetected (x, speakers)) << row.what;
        // These exceptions have to be settled before the output is looked up at all, not by
        // overruling its answer.
        EXPECT_EQ (asked, 0) << row.what;
    }
    // The safe list compares exactly.
    auto x = c;
    // One entry differs in case and the other is longer by " 2". Neither may excuse the output, so
    // a second device with a similar name is still guarded.
    x.safeOutputs = { "speakers (realtek audio)", "Speakers (Realtek Audio) 2" };
    EXPECT_TRUE (loudspeakersDetected (x, speakers));

    // Entries are separated by line breaks, so names may hold spaces. The empty line between "B C"
    // and "D" gives no entry.
    EXPECT_EQ (splitSafeOutputs ("A\nB C\n\nD"), juce::StringArray ({ "A", "B C", "D" }));
    EXPECT_EQ (joinSafeOutputs ({ "A", "B" }), "A\nB");
    EXPECT_TRUE (splitSafeOutputs ({}).isEmpty());
}

//==============================================================================
// The window on a device manager of fixture types with the real device guardian and a clock the test drives.
struct PromptGuardianTest : ::testing::Test
{
    void SetUp() override
    {
        // Fresh settings hold no saved audio setup, which is what makes the welcome pending in
        // these tests.
        processor = mireltest::processorOnFreshSettings();
        devices = std::make_unique<juce::AudioDeviceManager>();
        auto t = std::make_unique<FixtureType> ("Test", juce::StringArray { "Laptop Mic", "USB Mic" },
                                                juce::StringArray { "Speakers" });
        // The manager takes ownership on the next line, so this raw pointer is the test's only way
        // to edit the lists later. It is valid until devices is reset.
        type = t.get();
        devices->addAudioDeviceType (std::move (t));
        auto o = std::make_unique<FixtureType> ("Other", juce::StringArray { "Other Mic" }, juce::StringArray { "Other Out" });
        // The manager makes the platform's own types only while its list is empty. With these two
        // added first, "Other" is the one alternative the silent driver's card can offer.
        devices->addAudioDeviceType (std::move (o));
        devices->setCurrentAudioDeviceType ("Test", true);
    }
    void TearDown() override
    {
        // The editor uses both the manager and the processor, so it goes first. The pump at the
        // end runs what the teardown has left in the message queue.
        editor.reset();
        devices.reset();
        processor.reset();
        mireltest::runMessageLoopFor (10);
    }
    // Has to be called before openEditor, so that the guardian finds the wanted device in the
    // settings when it starts. The type and both names match the first fixture type.
    void preferUsbMic()
    {
        setSettingsValue ("preferredAudioSetup", "<PREFERREDAUDIO type=\"Test\" input=\"USB Mic\" output=\"Speakers\" "
                                                 "rate=\"48000\" buffer=\"480\" inChans=\"11\" outChans=\"11\"/>");
    }
    void openEditor()
    {
        // The program's devices (the welcome's audio setup is the program's).
        editor = std::make_unique<Editor> (*processor, Editor::Context { false, true });
        // The fixture manager is set before the guardian starts, so the guardian's first look is
        // at the fixture's names and not at the machine's devices.
        editor->useDeviceManagerForTesting (devices.get());
        // The clock is read through this fixture, so the time moves only when advance changes it
        // and waits cost no real time.
        editor->startDeviceGuardian ([this] { return now; });
        editor->refreshPrompt();
    }
    // Moves the clock in one jump and gives the guardian a single look, however long the jump is:
    // advance (10.0) is one callback, not many small ones. The prompt is refreshed after it, from
    // the state that look left.
    void advance (double seconds)
    {
        now += seconds;
        editor->getDeviceGuardian()->timerCallback();
        editor->refreshPrompt();
    }
    // The rectangle is taken by value because the click can change the layout it came from.
    void click (juce::Rectangle<int> r)
    {
        // An empty rectangle still has a centre, so a button that isn't shown must be caught here
        // and not clicked at a meaningless point.
        ASSERT_FALSE (r.isEmpty());
        EXPECT_TRUE (editor->handlePromptClick (r.getCentre()));
    }

    double now = 100.0;
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<juce::AudioDeviceManager> devices;
    FixtureType* type = nullptr;
    std::unique_ptr<Editor> editor;
};

TEST_F (PromptGuardianTest, MissingAtStartReplacesTheWelcomeUntilIgnored)
{
    preferUsbMic();
    // Removed before the window opens, so the guardian has never seen the device. That gives the
    // "not found" wording instead of "disconnected".
    type->inputs.removeString ("USB Mic");
    openEditor();
    // The welcome is still pending under the card. The lost device outranks it, and it can come
    // back once that card is ignored.
    ASSERT_TRUE (editor->isWelcomePending());
    EXPECT_EQ (editor->getDeviceGuardian()->state, 1);
    EXPECT_EQ (editor->promptKindShown(), promptDeviceLost);
    auto t = editor->promptTexts();
    EXPECT_EQ (t.message, "USB Mic not found. Plug it in and Mirel connects by itself.");
    EXPECT_EQ (t.third, "Use computer mic");
    EXPECT_FALSE (editor->getLayout().promptThirdButton.isEmpty());

    // "Use computer mic": the guardian's own switch; the button goes.
    click (editor->getLayout().promptThirdButton);
    EXPECT_TRUE (editor->getDeviceGuardian()->usingDefaultInput);
    EXPECT_TRUE (editor->promptTexts().message.startsWith ("Using the computer mic for now. Plug USB Mic back in"));
    EXPECT_TRUE (editor->promptTexts().third.isEmpty());
    EXPECT_TRUE (editor->getLayout().promptThirdButton.isEmpty());

    // "Ignore": the card goes, the welcome comes back and stays while the guardian keeps waiting.
    click (editor->getLayout().promptSecondButton);
    EXPECT_TRUE (editor->getDeviceGuardian()->recoveryHidden);
    EXPECT_EQ (editor->promptKindShown(), promptWelcome);
    // Eight looks over two seconds of the test's clock. Waiting on must not bring the ignored card
    // back, although the state stays 1.
    for (int i = 0; i < 8; ++i)
        advance (0.25);
    EXPECT_EQ (editor->getDeviceGuardian()->state, 1);
    EXPECT_EQ (editor->promptKindShown(), promptWelcome);
}

TEST_F (PromptGuardianTest, DisconnectedWhileRunningAndManualSetup)
{
    preferUsbMic();
    openEditor();
    EXPECT_EQ (editor->getDeviceGuardian()->state, 0);
    EXPECT_EQ (editor->promptKindShown(), promptWelcome);

    type->inputs.removeString ("USB Mic");
    // The guardian saw the device at the start and misses it at this look, so missingAtStart stays
    // false and the card speaks of a disconnection.
    advance (10.0);
    ASSERT_EQ (editor->getDeviceGuardian()->state, 1);
    EXPECT_FALSE (editor->getDeviceGuardian()->missingAtStart);
    EXPECT_EQ (editor->promptKindShown(), promptDeviceLost);
    EXPECT_EQ (editor->promptTexts().message,
               "USB Mic disconnected. Check the cable: plug it back in and Mirel reconnects by itself.");

    // It comes back: the guardian restores (state 2) and the card stays.
    type->inputs.add ("USB Mic");
    // A single look 2.5 seconds after the name is back is enough to leave the waiting state.
    advance (2.5);
    EXPECT_EQ (editor->getDeviceGuardian()->state, 2);
    EXPECT_EQ (editor->promptKindShown(), promptDeviceLost);

    // "Set up the mic again": manual setup, the routing panel opens and the welcome is withdrawn.
    editor->setSize (920, editor->getHeight());
    // The button opens a modal, so the editor is put on the desktop and made visible before the
    // click.
    editor->addToDesktop (0);
    editor->setVisible (true);
    click (editor->getLayout().promptPrimaryButton);
    EXPECT_EQ (editor->getDeviceGuardian()->state, 3);
    EXPECT_FALSE (editor->isWelcomePending());
    // Two things must be gone for no card to show: state 3 no longer counts as a lost device, and
    // the pending welcome, next in rank, is withdrawn.
    EXPECT_EQ (editor->promptKindShown(), promptNone);
    EXPECT_NE (editor->getModal().getContent(), nullptr);
    editor->getModal().close();
}

// The reconnect toast follows a device that went away while running, never a device that only
// came in after the start (the program's device types are installed after the window is made).
TEST_F (PromptGuardianTest, ReconnectToastOnlyAfterARealDisconnect)
{
    struct Row
    {
        const char* what;
        bool atStart;
        const char* title;
    };
    const Row rows[] = { { "restored at start", true, "" }, { "reconnected while running", false, "Sound card reconnected" } };
    preferUsbMic();
    openEditor();
    auto* guardian = editor->getDeviceGuardian();
    ASSERT_NE (guardian, nullptr);
    ASSERT_TRUE (guardian->onRestored != nullptr);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // The toast is shared state outside the editor, so it is read and written under its lock.
        auto& toast = StudioToast::state();
        {
            const juce::ScopedLock sl (toast.lock);
            // Emptied for each row, so an empty title afterwards means that this call showed
            // nothing. The inner scope gives the lock back before the callback runs.
            toast.current = {};
        }
        // The flag is set before the callback, which is called by hand here, so both cases run
        // without a real device coming back.
        guardian->restoredAtStart = row.atStart;
        guardian->onRestored ("USB Mic");
        const juce::ScopedLock sl (toast.lock);
        EXPECT_EQ (toast.current.title, row.title);
        if (! row.atStart)
        {
            EXPECT_EQ (toast.current.message, "USB Mic is back with your settings. Carry on singing.");
        }
    }
}

TEST_F (PromptGuardianTest, SilentDriverIgnoredUntilTheDeviceChanges)
{
    openEditor();
    // Without this the pending welcome would show whenever the other cards are gone, and
    // promptNone could not be told apart.
    editor->setWelcomePendingForTesting (false);
    editor->refreshPrompt();
    EXPECT_EQ (editor->promptKindShown(), promptNone);
    // No fixture device delivers sound, so five seconds on the clock are enough for the notice. No
    // preferred setup was stored, so no lost device outranks it.
    advance (5.0);
    ASSERT_TRUE (editor->getDeviceGuardian()->silentNotice);
    EXPECT_EQ (editor->promptKindShown(), promptSilentDriver);
    EXPECT_TRUE (editor->promptTexts().message.startsWith ("The Test driver is sending Mirel no sound"));
    EXPECT_TRUE (editor->promptTexts().message.contains ("(Other)"));

    click (editor->getLayout().promptSecondButton); // "Ignore"
    EXPECT_EQ (editor->promptKindShown(), promptNone);
    // The same wait that raised the notice must not raise it again for the driver that was
    // ignored.
    advance (5.0);
    EXPECT_EQ (editor->promptKindShown(), promptNone);

    devices->setCurrentAudioDeviceType ("Other", true);
    // A first short look lets the guardian take in the new type. The following five seconds then
    // pass as silence of that driver.
    advance (0.25);
    advance (5.0);
    EXPECT_EQ (editor->promptKindShown(), promptSilentDriver);
    EXPECT_TRUE (editor->promptTexts().message.startsWith ("The Other driver"));
}

//==============================================================================
TEST (PromptCard, GeometryAndClicksBetweenButtons)
{
    auto processor = mireltest::processorOnFreshSettings();
    Editor editor (*processor, Editor::Context { false, true });
    ASSERT_TRUE (editor.isWelcomePending()); // no audio setup saved yet
    EXPECT_EQ (editor.promptKindShown(), promptWelcome);

    for (bool docked : { false, true })
    {
        editor.layoutInputs().assistantVisible = editor.layoutInputs().assistantWidened = docked;
        for (int w : { 760, 920, 1100, 1440 })
        {
            // With the assistant docked the window is 360 wider, so 760 becomes 1120.
            editor.setSize (w + (docked ? 360 : 0), editor.getHeight());
            // JUCE calls resized only when the size really changes. The explicit call lays out
            // again after the assistant flags have changed, also if the width happens to be the
            // same.
            editor.resized();
            const auto& L = editor.getLayout();
            EXPECT_GE (L.promptCard.getHeight(), 34) << w;
            EXPECT_TRUE (L.promptCard.contains (L.promptPrimaryButton)) << w;
            EXPECT_TRUE (L.promptCard.contains (L.promptSecondButton)) << w;
            // The second button lies to the left of the primary one with space between them, which
            // the click into the gap further down relies on.
            EXPECT_LT (L.promptSecondButton.getRight(), L.promptPrimaryButton.getX()) << w;
            EXPECT_GT (L.keyRow.getY(), L.promptCard.getBottom()) << w;
        }
    }
    editor.layoutInputs().assistantVisible = editor.layoutInputs().assistantWidened = false;
    editor.setSize (920, editor.getHeight());
    editor.resized();

    // Between the buttons: taken, nothing done. Outside: not taken.
    const auto& L = editor.getLayout();
    // Three pixels past the second button's right edge, at the height of the primary button's
    // centre.
    const juce::Point<int> gap (L.promptSecondButton.getRight() + 3, L.promptPrimaryButton.getCentreY());
    EXPECT_TRUE (editor.handlePromptClick (gap));
    EXPECT_TRUE (editor.handlePromptClick (L.promptCard.getTopLeft() + juce::Point<int> (4, 4)));
    EXPECT_TRUE (editor.isWelcomePending());
    // Six pixels below the card. A click that isn't taken returns false, so the caller can offer
    // it to what lies there.
    EXPECT_FALSE (editor.handlePromptClick (L.promptCard.getBottomLeft() + juce::Point<int> (0, 6)));

    // "Later" withdraws the welcome for good.
    EXPECT_TRUE (editor.handlePromptClick (L.promptSecondButton.getCentre()));
    EXPECT_FALSE (editor.isWelcomePending());
    EXPECT_EQ (editor.promptKindShown(), promptNone);
    EXPECT_TRUE (editor.getLayout().promptCard.isEmpty());
    // With the card gone, a click on the key row must not be swallowed by it.
    EXPECT_FALSE (editor.handlePromptClick (L.keyRow.getCentre()));
}

//==============================================================================
// The speaker guard on a private sound server: a speaker sink and headphones.
struct SpeakerGuardServer : mireltest::PrivatePulseSuite<SpeakerGuardServer>
{
    // Each entry is the sink's name, the description that serves as device name in these tests,
    // and the form factor. The second speaker sink is there to show that remembering one speaker
    // name doesn't excuse another.
    static std::vector<mireltest::PrivatePulseServer::Sink> sinks()
    {
        return { { "speakers", "Speakers (Realtek Audio)", "speaker" },
                 { "usbphones", "Headphones (USB Audio)", "headphone" },
                 { "hdspeakers", "Speakers (Realtek HD Audio)", "speaker" } };
    }

    void SetUp() override
    {
        PrivatePulseSuite::SetUp();
        // When the base class has skipped or failed there may be no server to load a source on.
        // The pointers then stay null, which TearDown can reset as well.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Outputs remembered as headphones by an earlier test would keep the guard from acting.
        settingsFileLocation().deleteFile();
        i18n::setLanguage (true);
        harness = std::make_unique<ProcessorHarness> (48000.0, 480);
        // Static, so the number goes on from test to test. The sources aren't unloaded here, and a
        // new name such as "USB Mic 2" keeps each test's microphone apart from earlier ones.
        static int sources = 0;
        const juce::String n (++sources);
        juce::String out;
        ASSERT_EQ (server->runTool ("pactl", { "load-module", "module-null-source", "source_name=mic" + n, "rate=48000",
                                               "channels=2", "description='USB Mic " + n + "'" },
                                    &out),
                   0)
            << out;
        micName = "USB Mic " + n;
    }
    void TearDown() override
    {
        editor.reset();
        devices.reset();
        harness.reset();
        mireltest::runMessageLoopFor (10);
    }

    // Any earlier editor must be gone before this is called, because the manager it uses is
    // replaced on the first line.
    void openOn (const juce::String& output)
    {
        devices = std::make_unique<juce::AudioDeviceManager>();
        devices->addAudioDeviceType (std::make_unique<mirel::platform::SoundServerDeviceType>());
        devices->setCurrentAudioDeviceType (mirel::platform::SoundServerDeviceType::typeId, true);
        // A device type has to be scanned before its names can be used, so this comes before the
        // setup is chosen.
        devices->getCurrentDeviceTypeObject()->scanForDevices();
        auto setup = devices->getAudioDeviceSetup();
        setup.inputDeviceName = micName;
        setup.outputDeviceName = output;
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
        // The manager returns an error text, so an empty string means the devices opened. On
        // failure the helper ends here and no editor is made.
        ASSERT_EQ (devices->setAudioDeviceSetup (setup, true), "");
        newEditor();
    }
    void newEditor()
    {
        // Reset first, because the assignment below would build the new window before destroying
        // the old one, whose end releases its pause.
        editor.reset();
        editor = std::make_unique<Editor> (*harness->processor, Editor::Context { true, true });
        editor->useDeviceManagerForTesting (devices.get());
        editor->setWelcomePendingForTesting (false);
        refresh();
    }
    void useOutput (const juce::String& output)
    {
        auto setup = devices->getAudioDeviceSetup();
        setup.outputDeviceName = output;
        ASSERT_EQ (devices->setAudioDeviceSetup (setup, true), "");
        refresh();
    }
    // The device status comes first, so that the prompt judges the output now in use and not the
    // one before the switch.
    void refresh()
    {
        editor->refreshDeviceStatus();
        editor->refreshPrompt();
    }
    // The flag lives in the processor and not in the window, so it can still be read after the
    // editor is gone.
    bool paused() const { return harness->processor->micPausedForSpeakers.load(); }

    std::unique_ptr<ProcessorHarness> harness;
    std::unique_ptr<juce::AudioDeviceManager> devices;
    std::unique_ptr<Editor> editor;
    juce::String micName;
};

TEST_F (SpeakerGuardServer, PausesOnSpeakersAndRemembersHeadphones)
{
    openOn ("Speakers (Realtek Audio)");
    EXPECT_EQ (editor->deviceWatch().currentOutputDeviceName, "Speakers (Realtek Audio)");
    EXPECT_TRUE (paused());
    EXPECT_TRUE (editor->promptState().speakerGuardActive);
    EXPECT_EQ (editor->promptKindShown(), promptSpeakerGuard);
    EXPECT_LT (outputOfSine (*harness), 1.0e-5f); // a voice never heard: the outputs stay silent

    // Headphones release the pause at the next refresh; speakers take it again.
    useOutput ("Headphones (USB Audio)");
    EXPECT_FALSE (paused());
    EXPECT_EQ (editor->promptKindShown(), promptNone);
    useOutput ("Speakers (Realtek Audio)");
    EXPECT_TRUE (paused());

    // "I'm using headphones": heard at once, remembered in the settings file.
    editor->resized();
    EXPECT_TRUE (editor->handlePromptClick (editor->getLayout().promptSecondButton.getCentre()));
    EXPECT_FALSE (paused());
    EXPECT_EQ (editor->promptKindShown(), promptNone);
    EXPECT_GT (outputOfSine (*harness), 0.01f);
    auto settings = openSettingsFile();
    // Read from a newly opened settings file, so the answer was really written and isn't just held
    // by the window.
    EXPECT_EQ (settings->getValue ("speakerSafeOutputs"), "Speakers (Realtek Audio)");

    // A new window (and a new run reading the file) keeps it; another speaker name triggers again.
    newEditor();
    EXPECT_FALSE (paused());
    // The list now holds "Speakers (Realtek Audio)" alone, and the HD name differs from it, so the
    // guard acts.
    useOutput ("Speakers (Realtek HD Audio)");
    EXPECT_TRUE (paused());
    editor->resized();
    EXPECT_TRUE (editor->handlePromptClick (editor->getLayout().promptSecondButton.getCentre()));
    // The second answer is added to the first on a line of its own, in the order given.
    EXPECT_EQ (openSettingsFile()->getValue ("speakerSafeOutputs"), "Speakers (Realtek Audio)\nSpeakers (Realtek HD Audio)");
}

TEST_F (SpeakerGuardServer, AJudgementStandsUntilTheServerChanges)
{
    // A sink whose name says neither: its form factor decides.
    auto loadDesk = [this] (const char* formFactor, juce::String* index) {
        return server->runTool ("pactl", { "load-module", "module-null-sink", "sink_name=desk", "rate=48000", "channels=2",
                                           juce::String ("sink_properties='device.description=\"Desk Output\" device.form_factor=")
                                               + formFactor + "'" },
                                index);
    };
    juce::String index;
    ASSERT_EQ (loadDesk ("headphone", &index), 0) << index;
    openOn ("Desk Output");
    EXPECT_FALSE (paused());

    // The same name back as speakers: the watcher hears it and the next look judges again.
    auto* type = dynamic_cast<mirel::platform::SoundServerDeviceType*> (devices->getCurrentDeviceTypeObject());
    ASSERT_NE (type, nullptr);
    ASSERT_GE (type->serverChangeCount(), 0);
    // Trimmed because the number comes as printed by the tool and is passed on as an argument.
    ASSERT_EQ (server->runTool ("pactl", { "unload-module", index.trim() }), 0);
    ASSERT_EQ (loadDesk ("speaker", nullptr), 0);
    // The server's change arrives in its own time, so this looks again for up to ten seconds. Just
    // the prompt is refreshed and the output name stays the same, so the new judgement must come
    // from the server's change.
    EXPECT_TRUE (mireltest::pumpUntil ([&] {
        editor->refreshPrompt();
        return paused();
    }, 10000));
    EXPECT_EQ (editor->promptKindShown(), promptSpeakerGuard);
}

TEST_F (SpeakerGuardServer, SpeakerModeReleasesAndOverridesForTheWindow)
{
    openOn ("Speakers (Realtek Audio)");
    ASSERT_TRUE (paused());

    // SPEAKER_MODE on from elsewhere: released at the next refresh; the guard returns when it goes off.
    setRealParam (*harness->processor, ParamIDs::SPEAKER_MODE, 1.0f);
    editor->refreshPrompt();
    EXPECT_FALSE (paused());
    EXPECT_FALSE (editor->promptState().speakerGuardActive);
    setRealParam (*harness->processor, ParamIDs::SPEAKER_MODE, 0.0f);
    editor->refreshPrompt();
    EXPECT_TRUE (paused());

    // Turning speaker mode off through the switch leaves the guard as it is.
    editor->setSpeakerMode (false);
    EXPECT_TRUE (paused());
    EXPECT_TRUE (editor->promptState().speakerGuardActive);

    // The confirmed switch: audible at once, the card changes, and the guard stays off in this window.
    editor->setSize (920, editor->getHeight());
    editor->addToDesktop (0);
    editor->setVisible (true);
    editor->confirmSpeakerMode();
    ASSERT_NE (dialogOf (*editor), nullptr);
    EXPECT_EQ (editor->getModal().getTitle(), "Sing through speakers");
    EXPECT_EQ (dialogOf (*editor)->getOptions().bullets.size(), 2);
    confirmOpenDialog (*editor);
    EXPECT_TRUE (editor->isSpeakerModeOn());
    EXPECT_FALSE (paused());
    EXPECT_EQ (editor->promptKindShown(), promptNone);
    EXPECT_GT (outputOfSine (*harness), 0.01f);
    // The same step brought the guard back earlier, when the parameter had been set from outside.
    // After the confirmed switch the override holds and the microphone stays on.
    editor->setSpeakerMode (false);
    editor->refreshPrompt();
    EXPECT_FALSE (paused());
    EXPECT_TRUE (editor->promptState().speakerWarningOverridden);

    // A new window guards again.
    newEditor();
    EXPECT_TRUE (paused());

    // The third button asks through a posted call.
    editor->setSize (920, editor->getHeight());
    editor->addToDesktop (0);
    editor->setVisible (true);
    editor->resized();
    EXPECT_TRUE (editor->handlePromptClick (editor->getLayout().promptThirdButton.getCentre()));
    // Still no dialog right after the click, because it opens from the message queue. The pump
    // below lets that happen.
    EXPECT_EQ (dialogOf (*editor), nullptr);
    mireltest::runMessageLoopFor (50);
    ASSERT_NE (dialogOf (*editor), nullptr);
    EXPECT_EQ (dialogOf (*editor)->getOptions().confirmText, "Turn on Sing through speakers");
    editor->getModal().close();
}

TEST_F (SpeakerGuardServer, ClosingTheWindowReleasesOnlyItsOwnPause)
{
    openOn ("Speakers (Realtek Audio)");
    ASSERT_TRUE (paused());
    // Destroying the window gives the pause back. Otherwise the processor, which lives on, would
    // keep the microphone muted with no card left to release it.
    editor.reset();
    EXPECT_FALSE (paused());

    // A pause this window did not take stays.
    openOn ("Headphones (USB Audio)");
    // Set from outside while the window's own guard is off, so the window must leave the flag
    // alone when it closes.
    harness->processor->micPausedForSpeakers.store (true);
    EXPECT_FALSE (editor->promptState().speakerGuardActive);
    editor.reset();
    EXPECT_TRUE (paused());
    harness->processor->micPausedForSpeakers.store (false);
}

TEST (SpeakerGuard, ThePluginNeverPauses)
{
    settingsFileLocation().deleteFile();
    auto processor = makeProcessor();
    // With a default context, unlike the windows above, the guard must not touch the processor's
    // flag.
    Editor editor (*processor, {});
    editor.refreshPrompt();
    EXPECT_FALSE (processor->micPausedForSpeakers.load());
    EXPECT_FALSE (editor.promptState().speakerGuardActive);
}

//==============================================================================
TEST (PromptConfirmations, BlockedFrequenciesAndCamera)
{
    settingsFileLocation().deleteFile();
    i18n::setLanguage (true);
    ProcessorHarness h (48000.0, 480);
    auto& processor = *h.processor;
    // The braces zero all the slots, so the first one is the only active notch.
    FeedbackSuppressor::SavedNotches notches {};
    notches[0].hz = 2500.0f;
    notches[0].depthDb = -12.0f;
    notches[0].active = 1;
    notches[0].saved = 1;
    processor.setFeedbackNotches (notches);
    ASSERT_TRUE (processor.parameters.state.getChildWithName ("FeedbackNotches").isValid());
    juce::AudioBuffer<float> buffer (2, 480);
    buffer.clear();
    // The block carries the stored notches into the suppressor, so its state is read after it and
    // not straight after the setter.
    h.process (buffer);
    FeedbackSuppressor::AllNotches all {};
    EXPECT_GE (processor.feedbackSuppressor.exportNotchStates (all), 1);

    Editor editor (processor, {});
    editor.setSize (920, editor.getHeight());
    editor.addToDesktop (0);
    editor.setVisible (true);

    // "Keep them" changes nothing.
    editor.confirmRemoveBlockedFrequencies();
    ASSERT_NE (dialogOf (editor), nullptr);
    EXPECT_EQ (editor.getModal().getTitle(), "Remove blocked frequencies?");
    clickAt (*dialogOf (editor), dialogOf (editor)->getCancelBounds().getCentre());
    mireltest::runMessageLoopFor (30);
    // After a cancel the stored notches must still be in the state tree.
    EXPECT_TRUE (processor.parameters.state.getChildWithName ("FeedbackNotches").isValid());

    editor.confirmRemoveBlockedFrequencies();
    EXPECT_EQ (dialogOf (editor)->getOptions().confirmText, "Remove them");
    confirmOpenDialog (editor);
    // The processor's own rule: an empty child stays (no "Notch" in it).
    EXPECT_EQ (processor.parameters.state.getChildWithName ("FeedbackNotches").getNumChildren(), 0);
    EXPECT_EQ (processor.getSavedFeedbackNotches()[0].active, 0);
    // The removal too is checked in the suppressor after another block. The checks above cover the
    // saved state.
    h.process (buffer);
    EXPECT_EQ (processor.feedbackSuppressor.exportNotchStates (all), 0);

    // Camera off without a Livestream page: the dialog closes and only the header repaints.
    editor.refreshCounts() = {};
    editor.confirmCameraOff();
    EXPECT_EQ (editor.getModal().getTitle(), "Turn Mirel Camera off?");
    EXPECT_TRUE (dialogOf (editor)->getOptions().message.contains ("**Click the Mirel Camera button again"));
    confirmOpenDialog (editor);
    EXPECT_EQ (dialogOf (editor), nullptr);
    // No full repaint may happen, while at least one partial repaint must.
    EXPECT_EQ (editor.refreshCounts().fullRepaints, 0);
    EXPECT_GE (editor.refreshCounts().repaints, 1);
}
