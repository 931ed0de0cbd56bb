// The device guardian on a real device manager: a test device type whose devices appear, vanish
// and stop calling back on request, the processor playing through it, and a clock the test drives.
#include "audio/DeviceGuardian.h"
#include "AppSettings.h"
#include "MessagePump.h"
#include "PluginProcessor.h"
#include "PrivateJackServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <juce_audio_utils/juce_audio_utils.h>
#include <cmath>
#include <map>
#include <utility>

namespace
{
// At 48000 Hz a block of 480 samples lasts 10 ms, so the 25 blocks that Rig::advance pumps for
// each check make exactly its 250 ms step.
constexpr int block = 480;
const juce::String cable = "CABLE Input (VB-Audio Virtual Cable)";

// TestDevice keeps a reference to its type, and its constructor and destructor read that type's
// members, so both are defined below, after TestDeviceType is complete.
class TestDeviceType;

// A device without a thread of its own: a block is processed only when somebody calls pump(), on
// the caller's thread. Open, playing and called back are therefore three separate conditions here,
// and a test can stop the last while the first two still hold.
class TestDevice : public juce::AudioIODevice
{
public:
    TestDevice (TestDeviceType& owner, const juce::String& in, const juce::String& out, int ins, int outs);
    ~TestDevice() override;

    juce::StringArray getOutputChannelNames() override { return names ("Out", numOuts); }
    juce::StringArray getInputChannelNames() override { return names ("In", numIns); }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { block }; }
    int getDefaultBufferSize() override { return block; }
    // Keeps only the channel bits the device really has: with two inputs, a request for bits 0 to
    // 3 leaves bits 0 and 1 active. Rate and buffer size are ignored because the device offers one
    // of each. The empty string tells JUCE that opening succeeded.
    juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double, int) override
    {
        activeIns = ins.getBitRange (0, numIns);
        activeOuts = outs.getBitRange (0, numOuts);
        opened = true;
        return {};
    }
    void close() override
    {
        // The callback hears that the device stopped while the device still counts as open.
        stop();
        opened = false;
    }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* cb) override
    {
        // The callback is prepared before it is stored, since from then on pump() would hand it
        // blocks. A null callback leaves the device open but not playing.
        if (cb != nullptr)
            cb->audioDeviceAboutToStart (this);
        callback = cb;
    }
    void stop() override
    {
        // The pointer is cleared before the callback is told, so close() after an earlier stop()
        // doesn't announce the stop a second time.
        if (auto* cb = std::exchange (callback, nullptr))
            cb->audioDeviceStopped();
    }
    // Stays true while a callback is held, even when no blocks are pumped. That is what a stalled
    // device looks like to the guardian: only the missing blocks give it away.
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return block; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOuts; }
    juce::BigInteger getActiveInputChannels() const override { return activeIns; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    // One block: a voice on every input; returns the RMS of the first output.
    float pump (double& phase)
    {
        // A device that isn't playing gives silence, and the caller's phase stays where it was.
        if (callback == nullptr)
            return 0.0f;
        const int nIn = activeIns.countNumberOfSetBits(), nOut = activeOuts.countNumberOfSetBits();
        // At least one channel is allocated even when none is active, so the buffers are never
        // empty. The callback still gets the true counts, nIn and nOut, which may be 0.
        juce::AudioBuffer<float> in (juce::jmax (1, nIn), block), out (juce::jmax (1, nOut), block);
        // A new AudioBuffer holds undefined samples, so without this the RMS could measure
        // leftovers where the callback writes nothing.
        out.clear();
        for (int i = 0; i < block; ++i)
        {
            const float v = 0.2f * (float) std::sin (phase);
            // The caller keeps the phase, so the 220 Hz tone runs on from one block to the next
            // without a jump.
            phase += juce::MathConstants<double>::twoPi * 220.0 / 48000.0;
            for (int ch = 0; ch < in.getNumChannels(); ++ch)
                in.setSample (ch, i, v);
        }
        // Active channels are passed packed together: with only channel 2 active, the callback
        // sees one channel at index 0.
        callback->audioDeviceIOCallbackWithContext (in.getArrayOfReadPointers(), nIn, out.getArrayOfWritePointers(),
                                                    nOut, block, {});
        return nOut > 0 ? out.getRMSLevel (0, 0, block) : 0.0f;
    }

    const juce::String inName, outName;

private:
    static juce::StringArray names (const char* prefix, int n)
    {
        juce::StringArray s;
        for (int i = 1; i <= n; ++i)
            s.add (juce::String (prefix) + " " + juce::String (i));
        return s;
    }

    // The type must outlive its devices, because the destructor writes to it.
    TestDeviceType& owner;
    const int numIns, numOuts;
    juce::BigInteger activeIns, activeOuts;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

// The device list is plain data that tests edit through plug() and unplug(), with each change
// announced to the listeners as a real driver type would do. The manager owns the type and the
// devices it creates; the tests reach both through raw pointers.
class TestDeviceType : public juce::AudioIODeviceType
{
public:
    TestDeviceType() : juce::AudioIODeviceType ("Test") {}

    void scanForDevices() override { ++scans; }
    juce::StringArray getDeviceNames (bool wantInputs) const override
    {
        juce::StringArray s;
        for (auto& [name, count] : wantInputs ? inputs : outputs)
            s.add (name);
        return s;
    }
    // The first entry is the default, so once "Interface" is unplugged a default choice means
    // "Laptop Mic" and "Speakers".
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* d, bool asInput) const override
    {
        auto* t = dynamic_cast<TestDevice*> (d);
        // A device opened for one direction only has an empty name for the other, which matches no
        // entry and gives -1.
        return t == nullptr ? -1 : getDeviceNames (asInput).indexOf (asInput ? t->inName : t->outName);
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& out, const juce::String& in) override
    {
        // JUCE passes the output name first, while TestDevice takes the input first. An empty or
        // unknown name gives -1; one known side is enough to create the device, and the other side
        // then gets 0 channels.
        const int ins = find (inputs, in), outs = find (outputs, out);
        if (ins < 0 && outs < 0)
            return nullptr;
        // Counting the devices made lets a test prove that nothing was reopened.
        ++creations;
        // The caller owns the new device. This pointer only watches it, and the device's
        // destructor resets it to null.
        device = new TestDevice (*this, in, out, juce::jmax (0, ins), juce::jmax (0, outs));
        return device;
    }

    // Devices by name and channel count, in list order (the first is the default).
    using List = std::vector<std::pair<juce::String, int>>;
    List inputs { { "Laptop Mic", 1 }, { "Interface", 2 } };
    List outputs { { "Speakers", 2 }, { "Interface", 2 }, { cable, 2 } };

    // Removes the name from both directions and tells the listeners. The open device object isn't
    // touched here: what happens to it is up to the manager. Change messages that the manager
    // posts arrive only when the queue is dispatched, hence the flushMessages() calls that follow
    // in the tests.
    void unplug (const juce::String& name)
    {
        for (auto* list : { &inputs, &outputs })
            list->erase (std::remove_if (list->begin(), list->end(), [&] (auto& e) { return e.first == name; }),
                         list->end());
        callDeviceChangeListeners();
    }
    // New entries go to the end of the list, so a device that comes back doesn't become the
    // default while others are listed. A count of 0 leaves that direction out.
    void plug (const juce::String& name, int ins, int outs)
    {
        if (ins > 0)
            inputs.push_back ({ name, ins });
        if (outs > 0)
            outputs.push_back ({ name, outs });
        callDeviceChangeListeners();
    }

    TestDevice* device = nullptr;
    int scans = 0, creations = 0;

private:
    // Returns the channel count, or -1 for a name that isn't listed, which keeps "absent" apart
    // from a listed device with 0 channels.
    static int find (const List& list, const juce::String& name)
    {
        for (auto& [n, count] : list)
            if (n == name)
                return count;
        return -1;
    }
};

TestDevice::TestDevice (TestDeviceType& o, const juce::String& in, const juce::String& out, int ins, int outs)
    : juce::AudioIODevice (out.isNotEmpty() ? out : in, "Test"), inName (in), outName (out), owner (o), numIns (ins),
      numOuts (outs)
{
}

TestDevice::~TestDevice()
{
    // A replacement may already have been created when the old device is destroyed, so the pointer
    // is cleared only if it still refers to this one.
    if (owner.device == this)
        owner.device = nullptr;
}

// A Mix Out renderer that stops when told.
struct FakeSink : MixOutSink
{
    explicit FakeSink (juce::String n) : name (std::move (n)) {}
    juce::String getDeviceName() const override { return name; }
    double getSampleRate() const override { return 48000.0; }
    bool isRunning() const override { return running; }
    juce::String name;
    // A test sets this to false to act out a Mix Out device that stopped by itself.
    bool running = true;
};

// Everything one test needs, driven from the test's own thread. The constructor opens the devices
// and connects the processor; the guardian is made separately, so a test can first change the
// device list, the channels or the stored settings it will find.
struct Rig
{
    juce::AudioDeviceManager manager;
    TestDeviceType* type = nullptr;
    std::unique_ptr<LarimonAudioProcessor> processor;
    juce::AudioProcessorPlayer player;
    std::unique_ptr<DeviceGuardian> guardian;
    // The guardian's clock in seconds, moved on only by the tests.
    double now = 100.0, phase = 0.0, musicPhase = 0.0;
    bool calling = true; // the device calls back
    // Level of the last block pumped. It keeps its old value while no blocks are pumped, so it
    // says something only after an advance with the device calling.
    float lastOutputRms = 0.0f;
    // The latest sink made, owned by whoever took it from the factory below.
    FakeSink* sink = nullptr;
    int sinksMade = 0;
    juce::StringArray restoredNames;

    explicit Rig (const juce::String& in = "Interface", const juce::String& out = "Interface")
    {
        auto t = std::make_unique<TestDeviceType>();
        type = t.get();
        // JUCE creates the platform's own device types only when the manager has none, so adding
        // this one before initialise() keeps real sound hardware out of the tests.
        manager.addAudioDeviceType (std::move (t));
        manager.initialise (2, 2, nullptr, false);
        select (in, out);

        // JUCE applies this to the next processor constructed, so it has to come first.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        processor->setInputChannelMode (1);
        // Each start of the Mix Out asks this factory for a sink, so a growing sinksMade shows a
        // restart.
        processor->mixOut.mixOutSinkFactory = [this] (const juce::String& name, MixOutRing&, juce::String&) {
            auto s = std::make_unique<FakeSink> (name);
            sink = s.get();
            ++sinksMade;
            return std::unique_ptr<MixOutSink> (std::move (s));
        };
        player.setProcessor (processor.get());
        manager.addAudioCallback (&player);
    }

    ~Rig()
    {
        // The guardian refers to both the manager and the processor, so it goes first. The player
        // then leaves the manager before it loses its processor, and the device is closed last.
        guardian.reset();
        manager.removeAudioCallback (&player);
        player.setProcessor (nullptr);
        manager.closeAudioDevice();
    }

    void makeGuardian()
    {
        // The guardian reads time through this function, so its limits of 1.5, 2 or 4 s are
        // reached by moving `now`, without waiting.
        guardian = std::make_unique<DeviceGuardian> (manager, *processor, [this] { return now; });
        guardian->onRestored = [this] (const juce::String& name) { restoredNames.add (name); };
    }

    // Opens the pair as a user's choice, with the default channels of each device. Returns an
    // empty string on success and JUCE's error text otherwise.
    juce::String select (const juce::String& in, const juce::String& out)
    {
        auto s = manager.getAudioDeviceSetup();
        s.inputDeviceName = in;
        s.outputDeviceName = out;
        s.useDefaultInputChannels = s.useDefaultOutputChannels = true;
        return manager.setAudioDeviceSetup (s, true);
    }

    void flushMessages()
    {
        // With true, JUCE returns false as soon as no message is waiting, so this empties the
        // queue without blocking.
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
    }

    // Runs the clock on in 250 ms checks, the device calling back meanwhile unless told not to.
    void advance (double seconds)
    {
        // The small tolerance keeps rounding from adding a step: 1.75 s gives seven checks. A
        // length that isn't a multiple of 0.25 is rounded up, so 0.3 s gives two.
        for (double t = 0.0; t < seconds - 1.0e-9; t += 0.25)
        {
            now += 0.25;
            // The device is looked up again for each block because it may be gone or replaced
            // after a check; with none open the clock still moves on.
            for (int b = 0; b < 25 && calling && type->device != nullptr; ++b)
            {
                // Music goes in before the block that should play it.
                feedMusic();
                lastOutputRms = type->device->pump (phase);
            }
            // Pending device changes are delivered before the check, so the guardian judges the
            // current state.
            flushMessages();
            guardian->timerCallback();
        }
    }

    // Supplies one block of a 330 Hz stereo tone, the sound the tests listen for at the output.
    void feedMusic()
    {
        float l[block], r[block];
        for (int i = 0; i < block; ++i)
        {
            l[i] = r[i] = 0.3f * (float) std::sin (musicPhase);
            musicPhase += juce::MathConstants<double>::twoPi * 330.0 / 48000.0;
        }
        processor->writeMusicInput (l, r, block, 48000.0);
    }

    juce::String stored() const { return openSettingsFile()->getValue ("preferredAudioSetup"); }
    juce::String currentOutput() const { return manager.getAudioDeviceSetup().outputDeviceName; }
};

void clearStoredSetup()
{
    // Both copies have to go: deleting the file alone would leave the value in settings already
    // loaded into memory, and the next test would start with it.
    settingsFileLocation().deleteFile();
    if (auto* g = globalSettings.load())
        g->removeValue ("preferredAudioSetup");
}
} // namespace

// The states as this test meets them: 0 is normal running, 1 is recovery with the preferred device
// gone, 2 is the preferred device being restored but not yet proven healthy, and 3 is recovery
// stopped by the user. The steps build on each other, so their order matters.
TEST (DeviceGuardian, KeepsThePreferredSetupAcrossUnplugStallAndUserChoices)
{
    clearStoredSetup();
    Rig rig;
    ASSERT_NE (rig.type->device, nullptr);
    rig.makeGuardian();

    // First start without a stored setup: stored once open, playing and called back for 2 s.
    rig.advance (1.75);
    // Seven checks end at 1.75 s, just short of the 2 s limit; the next two reach 2.25 s. The same
    // pair of steps brackets that limit again further down.
    EXPECT_TRUE (rig.stored().isEmpty());
    rig.advance (0.5);
    EXPECT_EQ (rig.guardian->preferred.output, "Interface");
    EXPECT_EQ (DeviceGuardian::Setup::fromXmlText (rig.stored()).output, "Interface");
    // Channel sets are stored as binary digits, so "11" means channels 1 and 2.
    EXPECT_EQ (DeviceGuardian::Setup::fromXmlText (rig.stored()).outChans, "11");
    rig.advance (4.0); // past the first 5 s
    EXPECT_GT (rig.lastOutputRms, 0.01f); // the music plays

    juce::String error;
    ASSERT_TRUE (rig.processor->setMixOutDevice ("Stream Out", error));

    // Unplugged: the manager falls back to its default devices; recovery at the next check.
    rig.type->unplug ("Interface");
    // Delivering the messages is enough to enter recovery: the clock hasn't moved since the
    // unplugging.
    rig.flushMessages();
    EXPECT_EQ (rig.guardian->state, 1);
    EXPECT_FALSE (rig.guardian->missingAtStart);
    EXPECT_TRUE (rig.processor->controls.inputMutedByGuardian.load());
    EXPECT_TRUE (rig.processor->controls.outputMutedByGuardian.load());
    // The fallback is the setup in use while the preferred one is away. It matters again below,
    // when recovery is stopped.
    EXPECT_EQ (rig.guardian->fallback.output, "Speakers");
    rig.advance (0.5);
    EXPECT_EQ (rig.currentOutput(), "Speakers");
    EXPECT_LT (rig.lastOutputRms, 1.0e-6f); // device output muted

    // A virtual-cable output is the stream itself and stays unmuted.
    rig.processor->setAudioDeviceNames ("Laptop Mic", cable, "Test");
    // Only the names given to the processor changed; the manager still has "Speakers" open. The
    // sound returns because of the output's name alone.
    rig.advance (0.5);
    EXPECT_GT (rig.lastOutputRms, 0.01f);
    rig.processor->setAudioDeviceNames ("Laptop Mic", "Speakers", "Test");

    // Plugged back: restored at once, a stopped Mix Out started again, state 0 once healthy.
    rig.sink->running = false;
    // Taken before the device returns, since the restart has to make a new sink rather than revive
    // the stopped one.
    const int sinksBefore = rig.sinksMade;
    rig.type->plug ("Interface", 2, 2);
    rig.flushMessages();
    // The device is open again, but state 0 and the end of the muting wait for 2 s of healthy
    // callbacks.
    EXPECT_EQ (rig.guardian->state, 2);
    EXPECT_EQ (rig.currentOutput(), "Interface");
    EXPECT_GT (rig.sinksMade, sinksBefore);
    EXPECT_TRUE (rig.processor->isMixOutRunning());
    rig.advance (2.25);
    EXPECT_EQ (rig.guardian->state, 0);
    EXPECT_EQ (rig.restoredNames, juce::StringArray { "Interface" });
    EXPECT_FALSE (rig.processor->controls.inputMutedByGuardian.load());
    EXPECT_FALSE (rig.processor->controls.outputMutedByGuardian.load());
    EXPECT_TRUE (rig.guardian->fallback.type.isEmpty());

    // Callbacks stop after 2 s stable: recovery as stalled once 1.5 s passed, then a restore.
    rig.advance (1.0);
    // The device stays listed, open and playing; only its blocks stop.
    rig.calling = false;
    rig.advance (1.25);
    EXPECT_EQ (rig.guardian->state, 0);
    rig.advance (0.5);
    EXPECT_EQ (rig.guardian->state, 2); // entered at 1.5 s, the first restore at the next check
    EXPECT_TRUE (rig.guardian->fallback.type.isEmpty()); // it was on the preferred device
    rig.calling = true;
    rig.advance (2.25);
    EXPECT_EQ (rig.guardian->state, 0);
    EXPECT_EQ (rig.restoredNames.size(), 2);

    // Another output picked while the preferred device is there: adopted after 2 s healthy.
    ASSERT_TRUE (rig.select ("Interface", "Speakers").isEmpty());
    rig.advance (1.75);
    EXPECT_EQ (rig.guardian->preferred.output, "Interface");
    rig.advance (0.5);
    EXPECT_EQ (rig.guardian->preferred.output, "Speakers");
    EXPECT_EQ (DeviceGuardian::Setup::fromXmlText (rig.stored()).output, "Speakers");
    // Puts the preferred setup back to "Interface" for the next part, again after 2 s healthy.
    ASSERT_TRUE (rig.select ("Interface", "Interface").isEmpty());
    rig.advance (2.25);
    EXPECT_EQ (rig.guardian->preferred.output, "Interface");

    // Recovery stopped by the user: the setup in use when it began is never adopted, a third is.
    rig.type->unplug ("Interface");
    rig.flushMessages();
    ASSERT_EQ (rig.guardian->state, 1);
    rig.guardian->stopRecovery();
    EXPECT_EQ (rig.guardian->state, 3);
    EXPECT_FALSE (rig.processor->controls.inputMutedByGuardian.load());
    EXPECT_FALSE (rig.processor->controls.outputMutedByGuardian.load());
    // 3 s would be long enough to adopt any other healthy setup, yet the fallback stays unadopted:
    // it was the manager's choice, not the user's.
    rig.advance (3.0);
    EXPECT_EQ (rig.guardian->state, 3);
    EXPECT_EQ (rig.guardian->preferred.output, "Interface");
    // This pair differs from the fallback in its output, so it counts as a real choice and also
    // ends state 3.
    ASSERT_TRUE (rig.select ("Laptop Mic", cable).isEmpty());
    rig.advance (2.25);
    EXPECT_EQ (rig.guardian->state, 0);
    EXPECT_EQ (rig.guardian->preferred.output, cable);
    EXPECT_EQ (rig.guardian->preferred.input, "Laptop Mic");
}

// The device calls back on its own thread while the guardian checks on the message thread: the
// setup is stored while blocks arrive, and a stall is seen once the thread stops.
TEST (DeviceGuardian, ChecksWhileTheDeviceCallsBackOnItsOwnThread)
{
    clearStoredSetup();
    Rig rig;
    ASSERT_NE (rig.type->device, nullptr);
    rig.makeGuardian();
    // The audio thread uses this one pointer throughout, so the device must not be reopened before
    // the thread is joined.
    auto* device = rig.type->device;
    std::atomic<bool> quit { false };
    std::thread audio ([&] {
        double phase = 0.0;
        while (! quit.load())
        {
            rig.feedMusic();
            device->pump (phase);
        }
    });
    auto check = [&] {
        // Waits for at least one new block before moving the clock. Otherwise six quick checks
        // could cover 1.5 s without a block and look like a stall. Once quit is set there is
        // nothing to wait for, and the clock runs on alone.
        const int blocks = rig.processor->blockStatus.blockCounter.load();
        while (! quit.load() && rig.processor->blockStatus.blockCounter.load() == blocks)
            std::this_thread::yield();
        rig.now += 0.25;
        rig.flushMessages();
        rig.guardian->timerCallback();
    };
    // Twelve checks make 3 s, past the 2 s needed to store the setup.
    for (int i = 0; i < 12; ++i)
        check();
    EXPECT_EQ (DeviceGuardian::Setup::fromXmlText (rig.stored()).output, "Interface");
    EXPECT_EQ (rig.guardian->state, 0);
    EXPECT_FALSE (rig.processor->controls.outputMutedByGuardian.load());

    quit = true;
    // The thread must have ended before the next checks, because the restore they trigger may
    // replace the device it was using.
    audio.join();
    // Eight checks make 2 s, past the 1.5 s stall limit. As no blocks follow, the restored device
    // never proves healthy and the state stays 2.
    for (int i = 0; i < 8; ++i)
        check();
    EXPECT_EQ (rig.guardian->state, 2) << "stalled";
}

TEST (DeviceGuardian, PreferredDeviceMissingAtStartAndTheDefaultInput)
{
    clearStoredSetup();
    // The fields are type, input, output, input channels, output channels, rate and buffer; the
    // stored text lists them in another order.
    DeviceGuardian::Setup stored { "Test", "Interface", "Interface", "11", "11", 48000.0, block };
    // Has to be written before makeGuardian(), since the guardian takes its preferred setup from
    // the settings when it is constructed.
    setSettingsValue ("preferredAudioSetup", stored.toXmlText());

    Rig rig ("Laptop Mic", "Speakers");
    // The device disappears before the guardian exists, which is what makes it missing at start
    // rather than lost while running.
    rig.type->unplug ("Interface");
    rig.makeGuardian();
    int changes = 0;
    rig.guardian->onChange = [&] { ++changes; };
    rig.advance (0.25);
    EXPECT_EQ (rig.guardian->state, 1);
    EXPECT_TRUE (rig.guardian->missingAtStart);
    EXPECT_EQ (rig.guardian->preferredDeviceName(), "Interface");

    rig.guardian->hideRecoveryNotice();
    EXPECT_TRUE (rig.guardian->recoveryHidden);
    EXPECT_EQ (changes, 1); // the recovery notice went away

    // The default input lifts the input hold, not the mute.
    rig.select ("", "Speakers");
    // No input is open at this point, so the guardian has to choose one: the first in the list,
    // "Laptop Mic".
    rig.guardian->useDefaultInput();
    EXPECT_TRUE (rig.guardian->usingDefaultInput);
    EXPECT_EQ (rig.manager.getAudioDeviceSetup().inputDeviceName, "Laptop Mic");
    EXPECT_EQ (rig.guardian->fallback.input, "Laptop Mic");
    EXPECT_FALSE (rig.processor->controls.inputMutedByGuardian.load());
    EXPECT_TRUE (rig.processor->controls.outputMutedByGuardian.load());
    EXPECT_EQ (changes, 2); // the default-input notice

    rig.type->plug ("Interface", 2, 2);
    rig.flushMessages();
    rig.advance (2.25);
    EXPECT_EQ (rig.guardian->state, 0);
    EXPECT_FALSE (rig.guardian->missingAtStart);
    // The restore brings back the preferred input as well, in place of the default one chosen
    // meanwhile.
    EXPECT_EQ (rig.manager.getAudioDeviceSetup().inputDeviceName, "Interface");
}

// A restore that ends a recovery begun at start (the program's device types come in after the
// guardian is made) is told apart from one after a device went away while running.
TEST (DeviceGuardian, TellsARestoreAtStartFromAReconnect)
{
    struct Row
    {
        const char* what;
        bool missingAtStart;
        int reconnects; // unplugged and plugged back while running, after the start
        std::vector<bool> expected; // restoredAtStart of each restore, in order
    };
    const Row rows[] = {
        { "listed only after the start", true, 0, { true } },
        { "unplugged while running", false, 1, { false } },
        { "listed late, then unplugged while running", true, 1, { true, false } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        clearStoredSetup();
        DeviceGuardian::Setup stored { "Test", "Interface", "Interface", "11", "11", 48000.0, block };
        setSettingsValue ("preferredAudioSetup", stored.toXmlText());

        Rig rig ("Laptop Mic", "Speakers");
        // Either the stored device is taken away and the fallback pair stays open, or it is
        // selected so that the guardian starts with its preferred setup in use.
        if (row.missingAtStart)
            rig.type->unplug ("Interface");
        else
            ASSERT_TRUE (rig.select ("Interface", "Interface").isEmpty());
        rig.makeGuardian();
        std::vector<bool> atStart;
        // Replaces the hook set by makeGuardian(). The flag is read inside the call because it
        // describes the restore just reported and can differ for the next one.
        rig.guardian->onRestored = [&] (const juce::String&) { atStart.push_back (rig.guardian->restoredAtStart); };

        rig.advance (0.5);
        if (row.missingAtStart)
        {
            EXPECT_TRUE (rig.guardian->missingAtStart);
            rig.type->plug ("Interface", 2, 2);
            rig.flushMessages();
        }
        rig.advance (6.0);
        EXPECT_EQ (rig.guardian->state, 0);
        EXPECT_EQ (rig.currentOutput(), "Interface");

        for (int i = 0; i < row.reconnects; ++i)
        {
            rig.type->unplug ("Interface");
            rig.flushMessages();
            rig.advance (1.0);
            EXPECT_EQ (rig.guardian->state, 1);
            rig.type->plug ("Interface", 2, 2);
            rig.flushMessages();
            rig.advance (2.5);
            EXPECT_EQ (rig.guardian->state, 0);
        }
        // Compares the number of restores too: the row that starts on its preferred device must
        // report none for the start itself.
        EXPECT_EQ (atStart, row.expected);
    }
}

TEST (DeviceGuardian, SilentDeviceNoticeUntilAcknowledged)
{
    clearStoredSetup();
    Rig rig ("Laptop Mic", "Speakers");
    rig.calling = false;
    rig.makeGuardian();
    // Fifteen checks end at 3.75 s; one more reaches the 4 s at which the notice appears.
    rig.advance (3.75);
    EXPECT_FALSE (rig.guardian->silentNotice);
    rig.advance (0.25);
    EXPECT_TRUE (rig.guardian->silentNotice);
    EXPECT_TRUE (rig.stored().isEmpty()); // never healthy

    rig.guardian->acknowledgeSilentDevice();
    // The device is still silent, but the acknowledgement holds for this combination of devices.
    rig.advance (2.0);
    EXPECT_FALSE (rig.guardian->silentNotice);

    // Another summary (type|input|output) brings it back after 4 s.
    ASSERT_TRUE (rig.select ("Laptop Mic", cable).isEmpty());
    rig.flushMessages();
    rig.advance (3.75);
    EXPECT_FALSE (rig.guardian->silentNotice);
    rig.advance (0.5);
    EXPECT_TRUE (rig.guardian->silentNotice);

    // Callbacks clear it.
    rig.calling = true;
    // A single check with blocks is enough; there is no 2 s wait as there is for storing a setup.
    rig.advance (0.25);
    EXPECT_FALSE (rig.guardian->silentNotice);
}

// Channel sets are written in binary with channel 1 as the last digit. A single channel gets its
// partner from the pairs 1-2, 3-4, 5-6 and so on: "100" is channel 3, its partner is channel 4,
// and the result is "1100". A partner beyond the limit isn't added.
TEST (DeviceGuardian, ChannelPairing)
{
    struct Case
    {
        const char* channels;
        // The number of channels the device has, or 0 for no limit.
        int limit;
        const char* paired;
    };
    const Case cases[] = {
        { "10", 2, "11" },   // channel 2 of 2: with channel 1
        { "1", 2, "11" },    // channel 1: with channel 2
        { "1", 1, "1" },     // a one-input device
        { "100", 8, "1100" }, // channel 3 of 8: with channel 4
        { "11", 2, "11" },   // two channels stay
        { "0", 2, "0" },
        { "10000", 0, "110000" }, // no limit
    };
    for (auto& c : cases)
    {
        juce::BigInteger in;
        in.parseString (c.channels, 2);
        EXPECT_EQ (DeviceGuardian::pairChannels (in, c.limit).toString (2), c.paired) << c.channels << " of " << c.limit;
    }
}

TEST (DeviceGuardian, InputAndOutputChannelFixesOnTheOpenDevice)
{
    struct Case
    {
        const char* name;
        const char* input;
        const char* inChans;
        const char* activeAfter;
    };
    const Case cases[] = {
        { "mono channel 2 of 2", "Interface", "10", "11" },
        { "mono channel 1 of 2", "Interface", "1", "11" },
        { "one-input device", "Laptop Mic", "1", "1" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        clearStoredSetup();
        Rig rig (c.input, "Speakers");
        auto s = rig.manager.getAudioDeviceSetup();
        s.inputChannels.parseString (c.inChans, 2);
        // With the default flag left on, the manager would choose the channels itself and ignore
        // the set given here.
        s.useDefaultInputChannels = false;
        ASSERT_TRUE (rig.manager.setAudioDeviceSetup (s, true).isEmpty());
        rig.makeGuardian();
        rig.advance (0.5);
        // Asks the open device rather than the manager's setup, so the channels must really have
        // been reopened.
        EXPECT_EQ (rig.type->device->getActiveInputChannels().toString (2), c.activeAfter);
    }

    // No active output channel on a device that has some: default output channels go on, once.
    clearStoredSetup();
    Rig rig ("Interface", "Speakers");
    auto s = rig.manager.getAudioDeviceSetup();
    s.outputChannels.clear();
    s.useDefaultOutputChannels = false;
    ASSERT_TRUE (rig.manager.setAudioDeviceSetup (s, true).isEmpty());
    // Confirms the starting point: the device has two outputs, but none is active.
    ASSERT_TRUE (rig.type->device->getActiveOutputChannels().isZero());
    rig.makeGuardian();
    rig.advance (0.25);
    EXPECT_EQ (rig.type->device->getActiveOutputChannels().toString (2), "11");
    const int creations = rig.type->creations;
    // Twelve more checks must not create another device, which shows that the correction isn't
    // repeated.
    rig.advance (3.0);
    EXPECT_EQ (rig.type->creations, creations);
}

TEST (DeviceGuardian, StoredValuesThatAreNotAUsableSetup)
{
    struct Case
    {
        const char* name;
        juce::String text;
    };
    DeviceGuardian::Setup noOutChans { "Test", "Interface", "Interface", "11", "", 48000.0, block };
    DeviceGuardian::Setup tap { "Test", "Mirel Music Tap", "Interface", "11", "11", 48000.0, block };
    // A number after the tap's name doesn't hide it: this one is refused too.
    DeviceGuardian::Setup tapOut { "Test", "Interface", "Mirel Music Tap 2", "11", "11", 48000.0, block };
    const Case cases[] = {
        { "not XML", "PREFERREDAUDIO type=Test" },
        { "another tag", "<DEVICESETUP type=\"Test\" input=\"Interface\" output=\"Interface\" outChans=\"11\"/>" },
        { "missing attributes", "<PREFERREDAUDIO input=\"Interface\"/>" },
        { "no output channels", noOutChans.toXmlText() },
        { "music tap input", tap.toXmlText() },
        { "music tap output", tapOut.toXmlText() },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        clearStoredSetup();
        setSettingsValue ("preferredAudioSetup", c.text);
        Rig rig ("Laptop Mic", "Speakers");
        rig.makeGuardian();
        // Unusable text counts as no stored setup at all, already on construction. Without a
        // preferred device there is nothing to recover, so the checks below find state 0 and no
        // muting.
        EXPECT_FALSE (rig.guardian->preferred.namesDevice());
        rig.advance (0.5);
        EXPECT_EQ (rig.guardian->state, 0);
        EXPECT_FALSE (rig.processor->controls.outputMutedByGuardian.load());
        EXPECT_EQ (rig.currentOutput(), "Speakers");
    }

    // A setup on the program's own tap device is never stored.
    clearStoredSetup();
    Rig rig ("Laptop Mic", "Speakers");
    rig.type->plug ("Mirel Music Tap", 0, 2);
    ASSERT_TRUE (rig.select ("Laptop Mic", "Mirel Music Tap").isEmpty());
    rig.makeGuardian();
    // Longer than the 2 s after which an ordinary setup would have been stored.
    rig.advance (3.0);
    EXPECT_TRUE (rig.stored().isEmpty());
    EXPECT_FALSE (rig.guardian->preferred.namesDevice());

    // The stored form: the element and its attributes in order.
    DeviceGuardian::Setup s { "Test", "In", "Out", "1", "11", 44100.0, 256 };
    const auto e = juce::parseXML (s.toXmlText());
    ASSERT_NE (e, nullptr);
    EXPECT_EQ (e->getTagName(), "PREFERREDAUDIO");
    juce::StringArray order;
    for (int i = 0; i < e->getNumAttributes(); ++i)
        order.add (e->getAttributeName (i));
    // The order is part of the stored form, so a change to how the attributes are written shows up
    // here.
    EXPECT_EQ (order.joinIntoString (","), "type,input,output,rate,buffer,inChans,outChans");
    const auto back = DeviceGuardian::Setup::fromXmlText (s.toXmlText());
    EXPECT_EQ (back.toXmlText(), s.toXmlText());
}

// The same loss and return on a real JACK server. The guardian gets no test clock here, so the
// test dispatches messages in real time and the numbers passed to pumpUntil are upper limits in
// milliseconds, not fixed waits.
TEST (DeviceGuardian, JackServerStoppedAndStartedAgain)
{
    if (! juce::File ("/usr/bin/jackd").existsAsFile())
        GTEST_SKIP() << "jackd is not installed";
    clearStoredSetup();
    auto server = std::make_unique<mireltest::PrivateJackServer> ("mirel-guardian-test", 48000, 256);
    ASSERT_TRUE (server->waitUntilReady()) << "jackd did not start";

    juce::AudioDeviceManager manager;
    manager.addAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> (juce::AudioIODeviceType::createAudioIODeviceType_JACK()));
    // JUCE expects a scan before a type is asked for its devices.
    manager.getAvailableDeviceTypes()[0]->scanForDevices();
    manager.setCurrentAudioDeviceType ("JACK", true);
    auto setup = manager.getAudioDeviceSetup();
    setup.inputDeviceName = setup.outputDeviceName = "system";
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
    ASSERT_TRUE (manager.setAudioDeviceSetup (setup, true).isEmpty());

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    auto processor = std::make_unique<LarimonAudioProcessor>();
    juce::AudioProcessorPlayer player;
    player.setProcessor (processor.get());
    manager.addAudioCallback (&player);
    {
        // The inner block destroys the guardian before the callback, the processor and the device
        // are taken down below.
        DeviceGuardian guardian (manager, *processor);
        // The guardian must first have adopted the running setup; without a preferred device,
        // stopping the server would start no recovery.
        EXPECT_TRUE (mireltest::pumpUntil ([&] { return guardian.preferred.output == "system"; }, 8000));

        server->stop();
        // Either state may be the one seen between two polls, depending on whether a restore is
        // being tried at that moment.
        EXPECT_TRUE (mireltest::pumpUntil ([&] { return guardian.state == 1 || guardian.state == 2; }, 8000));
        EXPECT_TRUE (processor->controls.outputMutedByGuardian.load());

        // The new server starts under the same name before the assignment destroys the old object,
        // which is why the old one was stopped explicitly above.
        server = std::make_unique<mireltest::PrivateJackServer> ("mirel-guardian-test", 48000, 256);
        ASSERT_TRUE (server->waitUntilReady()) << "jackd did not start again";
        EXPECT_TRUE (mireltest::pumpUntil ([&] { return guardian.state == 0; }, 15000));
        // Fetched afresh, since recovery may have replaced the device object.
        auto* device = manager.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_TRUE (device->isOpen() && device->isPlaying());
        EXPECT_EQ (manager.getAudioDeviceSetup().outputDeviceName, "system");
        EXPECT_FALSE (processor->controls.outputMutedByGuardian.load());
    }
    manager.removeAudioCallback (&player);
    player.setProcessor (nullptr);
    manager.closeAudioDevice();
}
