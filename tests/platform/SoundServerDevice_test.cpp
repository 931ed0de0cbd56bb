#include "platform/SoundServerDevice.h"
#include "platform/SoundServerDeviceList.h"
#include "platform/SoundServerDeviceType.h"
#include "platform/SystemAudioCapture.h"
#include "support/AllocationCounter.h"
#include "support/MessagePump.h"
#include "support/PrivatePulseSuite.h"
#include "support/ScopedEnvironmentVariable.h"
#include "audio/ui/AudioSettingsPanel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <cstdlib>
#include <signal.h>
#include <thread>

using mirel::platform::SoundServerDeviceType;
using Names = juce::StringArray;

namespace
{
// A friendly name with Vietnamese letters, as desktops show them.
const juce::String speakersName = juce::String::fromUTF8 ("Loa ngo\xc3\xa0i");
} // namespace

namespace
{
// Counts blocks and their sizes; from the first block on it also counts what the callback
// thread allocates, for as long as `countFor` blocks.
struct Recorder : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* out, int numOut, int n,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        if (blocks.load() == 0 && countFor > 0)
        {
            mireltest::allocationCount = 0;
            mireltest::countAllocations = true;
        }
        for (int c = 0; c < numOut; ++c)
            std::fill (out[c], out[c] + n, 0.0f);
        if (n != expectedSize.load())
            wrongSizes.fetch_add (1);
        if (blocks.fetch_add (1) + 1 == countFor)
        {
            mireltest::countAllocations = false;
            allocations = mireltest::allocationCount;
        }
    }
    void audioDeviceAboutToStart (juce::AudioIODevice* d) override { expectedSize = d->getCurrentBufferSizeSamples(); }
    void audioDeviceStopped() override {}

    std::atomic<int64_t> blocks { 0 };
    std::atomic<int> wrongSizes { 0 }, expectedSize { 0 };
    int64_t countFor = 0;
    std::atomic<long> allocations { -1 };
};

struct ChangeCounter : juce::AudioIODeviceType::Listener
{
    void audioDeviceListChanged() override { ++changes; }
    int changes = 0;
};

juce::BigInteger channels (int n)
{
    juce::BigInteger b;
    b.setRange (0, n, true);
    return b;
}
} // namespace

class SoundServerDeviceTest : public mireltest::PrivatePulseSuite<SoundServerDeviceTest>
{
public:
    static std::vector<mireltest::PrivatePulseServer::Sink> sinks()
    {
        return { { "speakers", speakersName, "speaker" }, { "headset", "Headset", "headset" } };
    }

protected:
    int pactl (const juce::StringArray& args, juce::String* out = nullptr) { return server->runTool ("pactl", args, out); }
};

TEST_F (SoundServerDeviceTest, ListsTheServersDevicesAndFollowsChanges)
{
    SoundServerDeviceType type;
    EXPECT_EQ (type.getTypeName(), SoundServerDeviceType::typeId);
    type.scanForDevices();
    const juce::String defaultName = SoundServerDeviceType::defaultDeviceId;
    EXPECT_EQ (type.getDeviceNames (false), Names (juce::StringArray { defaultName, speakersName, "Headset" }));
    // Sink monitors are not microphones; only "Default" would be left, so the input list is empty.
    EXPECT_TRUE (type.getDeviceNames (true).isEmpty());
    EXPECT_EQ (type.getDefaultDeviceIndex (false), 0);
    EXPECT_TRUE (type.hasSeparateInputsAndOutputs());

    ChangeCounter counter;
    static_cast<juce::AudioIODeviceType&> (type).addListener (&counter);
    juce::String out;
    ASSERT_EQ (pactl ({ "load-module", "module-null-sink", "sink_name=usb", "sink_properties=device.description=Headset" }, &out), 0);
    const auto module = out.trim();
    ASSERT_EQ (pactl ({ "load-module", "module-remap-source", "source_name=mic", "master=speakers.monitor",
                        "source_properties=device.description=Microphone" }, &out), 0);
    const auto micModule = out.trim();
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return type.getDeviceNames (false).size() == 4 && type.getDeviceNames (true).size() == 2; }, 5000));
    EXPECT_EQ (type.getDeviceNames (false), Names (juce::StringArray { defaultName, speakersName, "Headset", "Headset (2)" }));
    EXPECT_EQ (type.getDeviceNames (true), Names (juce::StringArray { defaultName, "Microphone" }));
    EXPECT_GE (counter.changes, 1);

    pactl ({ "unload-module", micModule });
    pactl ({ "unload-module", module });
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return type.getDeviceNames (false).size() == 3 && type.getDeviceNames (true).isEmpty(); }, 5000));
    static_cast<juce::AudioIODeviceType&> (type).removeListener (&counter);
}

// Each open starts a loop thread and hands it a request at once; the request must be fully made
// before the loop runs it (libpulse aborts the process otherwise, now and then).
TEST_F (SoundServerDeviceTest, OpeningAgainAndAgainNeverAborts)
{
    SoundServerDeviceType type;
    type.scanForDevices();
    std::unique_ptr<juce::AudioIODevice> device (type.createDevice (SoundServerDeviceType::defaultDeviceId, {}));
    ASSERT_NE (device, nullptr);
    for (int i = 0; i < 150; ++i)
    {
        ASSERT_EQ (device->open ({}, channels (2), 48000, 256), "") << "open " << i;
        device->close();
    }
}

namespace
{
// The process's umask as the kernel has it; reading it with umask() would change it.
int processUmask()
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("Umask:", 0) == 0)
            return (int) std::strtol (line.c_str() + 6, nullptr, 8);
    return -1;
}
} // namespace

// libpulse sets the umask to 077 and back around making its runtime and cookie folders while a
// context connects (every connection, when the server is found through the runtime folder). The
// device, the system-audio capture and the device lists connect from three threads at once here,
// again and again; afterwards the umask is what it was.
TEST_F (SoundServerDeviceTest, ConnectingFromThreeThreadsAtOnceLeavesTheUmask)
{
    // Found as a desktop finds its server: through the runtime folder, which libpulse makes sure of.
    mireltest::ScopedEnvironmentVariable runtime ("PULSE_RUNTIME_PATH", server->folder().getFullPathName());
    const juce::String address = juce::SystemStats::getEnvironmentVariable ("PULSE_SERVER", {});
    ::unsetenv ("PULSE_SERVER");
    const int before = processUmask();
    ASSERT_GE (before, 0);

    SoundServerDeviceType type;
    type.scanForDevices();
    std::atomic<int> failures { 0 };
    constexpr int rounds = 80;
    std::thread device ([&] {
        std::unique_ptr<juce::AudioIODevice> d (type.createDevice (SoundServerDeviceType::defaultDeviceId, {}));
        for (int i = 0; i < rounds && d != nullptr; ++i)
        {
            failures += d->open ({}, channels (2), 48000, 256).isNotEmpty() ? 1 : 0;
            d->close();
        }
    });
    std::thread capture ([&] {
        for (int i = 0; i < 2 * rounds; ++i)
        {
            mirel::platform::SystemAudioCapture c;
            juce::String error;
            failures += c.open ("speakers", mirel::platform::SystemAudioCapture::Mode::leaveOutOwnProcess, error) ? 0 : 1;
        }
    });
    std::thread names ([&] {
        for (int i = 0; i < 4 * rounds; ++i)
            failures += mirel::platform::readSoundServerDevices (3000).serverRunning ? 0 : 1;
    });
    for (auto* t : { &device, &capture, &names })
        t->join();
    ::setenv ("PULSE_SERVER", address.toRawUTF8(), 1);
    EXPECT_EQ (failures.load(), 0);
    EXPECT_EQ (processUmask(), before) << "umask " << juce::String::formatted ("%04o", processUmask());
}

// Every offered rate and a spread of block sizes: one callback per block of the chosen size.
TEST_F (SoundServerDeviceTest, OpensAtEachRateAndBlockSize)
{
    SoundServerDeviceType type;
    type.scanForDevices();
    struct Case
    {
        double rate;
        int asked, expected;
    };
    for (auto c : { Case { 44100, 64, 64 }, Case { 48000, 256, 256 }, Case { 96000, 2048, 2048 }, Case { 48000, 100, 128 },
                    Case { 48000, 0, 256 } })
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.asked) + " frames");
        std::unique_ptr<juce::AudioIODevice> device (type.createDevice (SoundServerDeviceType::defaultDeviceId, {}));
        ASSERT_NE (device, nullptr);
        EXPECT_EQ (device->getOutputChannelNames().size(), 2);
        ASSERT_EQ (device->open ({}, channels (2), c.rate, c.asked), "");
        EXPECT_EQ (device->getCurrentBufferSizeSamples(), c.expected);
        EXPECT_EQ (device->getCurrentSampleRate(), c.rate);
        Recorder rec;
        device->start (&rec);
        // A null sink that sat idle has rendered up to two seconds ahead; it asks again once the
        // clock catches up.
        const auto firstBlocks = [&] { return rec.blocks.load() >= 8; };
        ASSERT_TRUE (mireltest::pumpUntil (firstBlocks, 4000));
        const auto before = rec.blocks.load();
        const double seconds = 0.6;
        std::this_thread::sleep_for (std::chrono::milliseconds ((int) (seconds * 1000)));
        const auto blocks = rec.blocks.load() - before;
        EXPECT_EQ (rec.wrongSizes.load(), 0);
        // The server's clock drives the callbacks: about rate/size blocks a second.
        const double expectedBlocks = seconds * c.rate / c.expected;
        EXPECT_GT ((double) blocks, 0.6 * expectedBlocks);
        EXPECT_LT ((double) blocks, 1.6 * expectedBlocks + 4);
        const int latency = device->getOutputLatencyInSamples();
        EXPECT_GE (latency, c.expected);
        EXPECT_LT (latency, (int) (0.25 * c.rate) + 3 * c.expected);
        EXPECT_TRUE (device->isPlaying());
        device->stop();
        const auto afterStop = rec.blocks.load();
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        EXPECT_EQ (rec.blocks.load(), afterStop);
        device->close();
    }
}

TEST_F (SoundServerDeviceTest, CallbackThreadAllocatesNothingFor10Seconds)
{
    juce::String out;
    ASSERT_EQ (pactl ({ "load-module", "module-remap-source", "source_name=mic", "master=speakers.monitor",
                        "source_properties=device.description=Microphone" }, &out), 0);
    SoundServerDeviceType type;
    type.scanForDevices();
    std::unique_ptr<juce::AudioIODevice> device (type.createDevice (SoundServerDeviceType::defaultDeviceId, "Microphone"));
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (device->open (channels (2), channels (2), 48000, 256), "");
    Recorder rec;
    rec.countFor = 1 + (int64_t) (10.0 * 48000 / 256);
    device->start (&rec);
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return rec.allocations.load() >= 0; }, 20000));
    EXPECT_EQ (rec.allocations.load(), 0);
    device->close();
    pactl ({ "unload-module", out.trim() });
}

// Input that stops coming while playback goes on leaves blocks short: each counts as an xrun,
// which the device manager (and so the audio-health figures) reports.
// The device manager running the sound-server device from "Microphone" (the speakers' monitor)
// to the speakers at 256 frames, past its first 100 blocks.
struct RunningOnMicrophone
{
    using Pactl = std::function<int (const juce::StringArray&, juce::String*)>;
    void start (const Pactl& pactl)
    {
        juce::String out;
        ASSERT_EQ (pactl ({ "load-module", "module-remap-source", "source_name=mic", "master=speakers.monitor",
                            "source_properties=device.description=Microphone" }, &out), 0);
        module = out.trim();
        mirel::platform::installProgramAudioDeviceTypes (manager);
        ASSERT_EQ (manager.initialise (2, 2, nullptr, false), "");
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return manager.getAvailableDeviceTypes()[0]->getDeviceNames (true).contains ("Microphone"); }, 5000));
        auto setup = manager.getAudioDeviceSetup();
        setup.outputDeviceName = speakersName;
        setup.inputDeviceName = "Microphone";
        setup.bufferSize = 256;
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
        ASSERT_EQ (manager.setAudioDeviceSetup (setup, true), "");
        manager.addAudioCallback (&rec);
        // A null sink that sat idle has rendered up to two seconds ahead.
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return rec.blocks.load() > 100; }, 8000));
        device = dynamic_cast<mirel::platform::SoundServerDevice*> (manager.getCurrentAudioDevice());
        ASSERT_NE (device, nullptr);
    }
    void finish (const Pactl& pactl)
    {
        manager.removeAudioCallback (&rec);
        manager.closeAudioDevice();
        if (module.isNotEmpty())
            pactl ({ "unload-module", module }, nullptr);
    }

    juce::AudioDeviceManager manager;
    Recorder rec;
    mirel::platform::SoundServerDevice* device = nullptr;
    juce::String module;
};

TEST_F (SoundServerDeviceTest, BlocksShortOfInputCountAsXruns)
{
    auto run = [this] (const juce::StringArray& args, juce::String* out) { return pactl (args, out); };
    RunningOnMicrophone on;
    on.start (run);
    if (HasFatalFailure())
        return on.finish (run);
    auto* device = on.device;
    const auto before = device->inputGaps();

    const int block = device->getCurrentBufferSizeSamples();
    EXPECT_GE (device->captureFigures().cushion, block / 2);

    ASSERT_EQ (pactl ({ "suspend-source", "mic", "1" }), 0);
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return device->inputGaps() > before + 10; }, 5000));
    EXPECT_EQ (device->getXRunCount(), (int) (device->inputGaps() + device->playbackUnderflows()));
    EXPECT_GE (on.manager.getXRunCount(), (int) device->inputGaps());
    // Short blocks grow the input kept beyond a block, up to two blocks; it stays once input is back.
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return device->captureFigures().cushion == 2 * block; }, 5000))
        << device->captureFigures().cushion;
    pactl ({ "suspend-source", "mic", "0" });
    const auto blocks = on.rec.blocks.load();
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return on.rec.blocks.load() > blocks + 100; }, 5000));
    EXPECT_EQ (device->captureFigures().cushion, 2 * block);
    on.finish (run);
}

// A pause of the server shows in the figures of the stream it held up: the longest time between
// two deliveries (taken back to nothing once read) and a late delivery counted.
TEST_F (SoundServerDeviceTest, ServerPausesShowInTheDeliveryFigures)
{
    struct Case
    {
        const char* command;
        const char* what;
        bool capture; // whose deliveries the pause holds up
    };
    for (auto c : { Case { "suspend-source", "mic", true }, Case { "suspend-sink", "speakers", false } })
    {
        SCOPED_TRACE (juce::String (c.command) + " " + c.what);
        auto run = [this] (const juce::StringArray& args, juce::String* out) { return pactl (args, out); };
        RunningOnMicrophone on;
        on.start (run);
        if (HasFatalFailure())
            return on.finish (run);
        auto figures = [&] { return c.capture ? on.device->captureFigures() : on.device->playbackFigures(); };
        const auto before = figures();
        EXPECT_GE (before.slowestMs, 0.0);
        EXPECT_GE (before.lateDeliveries, 0);

        constexpr int pauseMs = 600;
        ASSERT_EQ (pactl ({ c.command, c.what, "1" }), 0);
        std::this_thread::sleep_for (std::chrono::milliseconds (pauseMs));
        ASSERT_EQ (pactl ({ c.command, c.what, "0" }), 0);
        const auto blocks = on.rec.blocks.load();
        EXPECT_TRUE (mireltest::pumpUntil ([&] { return on.rec.blocks.load() > blocks + 40; }, 5000));
        const auto after = figures();
        EXPECT_GE (after.slowestMs, 0.5 * pauseMs);
        EXPECT_GT (after.lateDeliveries, before.lateDeliveries);
        // Read again: only what came since.
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        EXPECT_LT (figures().slowestMs, 0.5 * pauseMs);
        on.finish (run);
    }
}

// A sink that goes away stops the callback and the device manager lets go of the device; when it
// comes back, "Default" plays again.
TEST_F (SoundServerDeviceTest, RemovedSinkStopsTheDeviceAndDefaultPlaysAgain)
{
    juce::String out;
    ASSERT_EQ (pactl ({ "load-module", "module-null-sink", "sink_name=only", "sink_properties=device.description=Only" }, &out), 0);
    auto module = out.trim();
    // Only the new sink is left to play to.
    pactl ({ "set-default-sink", "only" });

    juce::AudioDeviceManager manager;
    mirel::platform::installProgramAudioDeviceTypes (manager);
    ASSERT_EQ (manager.getAvailableDeviceTypes()[0]->getTypeName(), SoundServerDeviceType::typeId);
    EXPECT_EQ (manager.getAvailableDeviceTypes()[1]->getTypeName(), "ALSA");
    EXPECT_EQ (manager.getAvailableDeviceTypes()[2]->getTypeName(), "JACK");
    ASSERT_EQ (manager.initialise (0, 2, nullptr, false), "");
    EXPECT_EQ (manager.getCurrentAudioDeviceType(), SoundServerDeviceType::typeId);
    auto setup = manager.getAudioDeviceSetup();
    setup.outputDeviceName = "Only";
    ASSERT_EQ (manager.setAudioDeviceSetup (setup, true), "");
    Recorder rec;
    manager.addAudioCallback (&rec);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return rec.blocks.load() > 10; }, 3000));

    ASSERT_EQ (pactl ({ "unload-module", module }), 0);
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return manager.getCurrentAudioDevice() == nullptr
                                       || manager.getCurrentAudioDevice()->getName() != "Only"; }, 5000));
    const auto stoppedAt = rec.blocks.load();
    ASSERT_EQ (pactl ({ "load-module", "module-null-sink", "sink_name=only", "sink_properties=device.description=Only" }, &out), 0);
    module = out.trim();
    pactl ({ "set-default-sink", "only" });
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return manager.getAvailableDeviceTypes()[0]->getDeviceNames (false).contains ("Only"); }, 5000));
    setup = manager.getAudioDeviceSetup();
    setup.outputDeviceName = SoundServerDeviceType::defaultDeviceId;
    ASSERT_EQ (manager.setAudioDeviceSetup (setup, true), "");
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return rec.blocks.load() > stoppedAt + 10; }, 3000));
    // It plays into the sink that came back.
    juce::String sinkList, inputs;
    pactl ({ "list", "short", "sinks" }, &sinkList);
    pactl ({ "list", "short", "sink-inputs" }, &inputs);
    juce::String onlyIndex;
    for (auto& line : juce::StringArray::fromLines (sinkList))
        if (juce::StringArray::fromTokens (line, "\t", "")[1] == "only")
            onlyIndex = juce::StringArray::fromTokens (line, "\t", "")[0];
    bool playsThere = false;
    for (auto& line : juce::StringArray::fromLines (inputs))
        playsThere = playsThere || (onlyIndex.isNotEmpty() && juce::StringArray::fromTokens (line, "\t", "")[1] == onlyIndex);
    EXPECT_TRUE (playsThere) << sinkList << inputs;
    manager.removeAudioCallback (&rec);
    manager.closeAudioDevice();
    pactl ({ "unload-module", module });
}

// The daemon serving a private folder, found by its command line.
int daemonOf (const juce::File& folder)
{
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        juce::MemoryBlock raw;
        entry.getFile().getChildFile ("cmdline").loadFileAsData (raw);
        for (size_t i = 0; i < raw.getSize(); ++i)
            if (raw[i] == 0)
                raw[i] = ' ';
        const auto cmdline = raw.toString();
        if (cmdline.startsWith (mireltest::PrivatePulseServer::findProgram().getFullPathName())
            && cmdline.contains (folder.getFullPathName()))
            return entry.getFile().getFileName().getIntValue();
    }
    return -1;
}

// No server (nothing at the address, or a server that does not answer): empty lists within a
// second, the program's device manager falls back to another type, and the settings say why.
TEST (SoundServerWithoutServer, ListsNothingQuicklyAndSaysSo)
{
    mireltest::PrivatePulseServer frozen;
    juce::String error;
    int frozenPid = -1;
    if (mireltest::PrivatePulseServer::isInstalled())
    {
        ASSERT_TRUE (frozen.start ({}, error)) << error;
        frozenPid = daemonOf (frozen.folder());
        ASSERT_GT (frozenPid, 0);
        ::kill (frozenPid, SIGSTOP);
    }

    for (auto address : { juce::String ("unix:/nonexistent/mirel/native"), frozenPid > 0 ? frozen.address() : juce::String() })
    {
        if (address.isEmpty())
            continue;
        SCOPED_TRACE (address);
        const mireltest::ScopedEnvironmentVariable server ("PULSE_SERVER", address);
        SoundServerDeviceType type;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        type.scanForDevices();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0);
        EXPECT_TRUE (type.getDeviceNames (false).isEmpty());
        EXPECT_TRUE (type.getDeviceNames (true).isEmpty());
        EXPECT_FALSE (type.isServerRunning());
        EXPECT_EQ (type.createDevice (SoundServerDeviceType::defaultDeviceId, {}), nullptr);

        juce::AudioDeviceManager manager;
        mirel::platform::installProgramAudioDeviceTypes (manager);
        manager.initialise (0, 2, nullptr, true);
        EXPECT_NE (manager.getCurrentAudioDeviceType(), SoundServerDeviceType::typeId);
        AudioSettingsPanel panel (manager);
        EXPECT_EQ (panel.noticeText(), SoundServerDeviceType::noServerMessage());
    }
    if (frozenPid > 0)
        ::kill (frozenPid, SIGCONT);
}
