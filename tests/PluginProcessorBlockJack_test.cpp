// The processor as the device callback of a JACK dummy-driver server for 30 seconds, every
// stage of the voice chain at its defaults: blocks flow, no under-run, a plausible load figure.
#include "PluginProcessor.h"
#include "PrivateJackServer.h"

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <juce_audio_utils/juce_audio_utils.h>

namespace
{
struct XrunWatcher
{
    jack_client_t* client = nullptr;
    std::atomic<int> xruns { 0 };

    static int onXrun (void* arg)
    {
        static_cast<XrunWatcher*> (arg)->xruns.fetch_add (1);
        return 0;
    }
    bool open()
    {
        jack_status_t status {};
        client = jack_client_open ("mirelwatch", JackNoStartServer, &status);
        if (client == nullptr)
            return false;
        jack_set_xrun_callback (client, onXrun, this);
        return jack_activate (client) == 0;
    }
    ~XrunWatcher()
    {
        if (client != nullptr)
        {
            jack_deactivate (client);
            jack_client_close (client);
        }
    }
};
} // namespace

TEST (PluginProcessorBlockJack, ThirtySecondsOnTheDummyDriver)
{
    if (! juce::File ("/usr/bin/jackd").existsAsFile())
        GTEST_SKIP() << "jackd is not installed";

    // Real-time, as the processor runs in a studio: ordinary threads on a loaded machine make late
    // cycles of the driver's own, which it counts as under-runs.
    mireltest::PrivateJackServer server ("mirel-block-test", 48000, 1024, true);
    ASSERT_TRUE (server.waitUntilReady()) << "jackd did not start";
    XrunWatcher watcher;
    ASSERT_TRUE (watcher.open());

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    auto processor = std::make_unique<LarimonAudioProcessor>();
    processor->parameters.getParameter ("SPEAKER_MODE")->setValueNotifyingHost (1.0f); // the suppressor too

    juce::AudioDeviceManager devices;
    for (auto* type : devices.getAvailableDeviceTypes())
        if (type->getTypeName() == "JACK")
            type->scanForDevices();
    devices.setCurrentAudioDeviceType ("JACK", true);
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.inputDeviceName = setup.outputDeviceName = "system";
    setup.sampleRate = 48000.0;
    setup.bufferSize = 1024;
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
    const auto error = devices.initialise (2, 2, nullptr, false, {}, &setup);
    ASSERT_TRUE (error.isEmpty()) << error;
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);

    juce::AudioProcessorPlayer player;
    player.setProcessor (processor.get());
    devices.addAudioCallback (&player);

    juce::Thread::sleep (1000);
    const int blocksBefore = processor->blockStatus.blockCounter.load();
    watcher.xruns.store (0);
    juce::Thread::sleep (30000);
    const int blocks = processor->blockStatus.blockCounter.load() - blocksBefore;
    const auto summary =
        processor->loadMeter.summarise (juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks()));
    const float load = processor->meters.dspLoad.load();
    // Counted before the device closes: a client leaving mid-cycle is an under-run of its own.
    const int xruns = watcher.xruns.load();

    devices.removeAudioCallback (&player);
    player.setProcessor (nullptr);
    devices.closeAudioDevice();

    // 30 s of 1024-sample blocks at 48 kHz is 1406 calls; the dummy driver keeps time loosely.
    EXPECT_GT (blocks, 1250);
    EXPECT_LT (blocks, 1560);
    EXPECT_EQ (xruns, 0);
    EXPECT_GE (load, 4.0f);
    EXPECT_LT (load, 60.0f);
    EXPECT_GT (summary.blocks, 0);
    EXPECT_NEAR (summary.deadlineMs, 1024.0 / 48.0, 0.01);
    EXPECT_LT (summary.loadP99Pct, 50.0f);
}
