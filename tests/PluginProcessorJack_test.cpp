// The program on JACK's dummy driver: the microphone passes through the processor, block after
// block, and the server reports no under-run.
#include "BuildPaths.h"
#include "AppSettings.h"
#include "TestEnv.h"
#include "PrivateJackServer.h"

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <juce_core/juce_core.h>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace
{
bool waitFor (const std::function<bool()>& condition, int ms)
{
    for (int t = 0; t < ms; t += 50)
    {
        if (condition())
            return true;
        juce::Thread::sleep (50);
    }
    return condition();
}

// Our own JACK client: plays a sine into the program's first input and measures its first output.
struct TestClient
{
    jack_client_t* client = nullptr;
    jack_port_t* out = nullptr;
    jack_port_t* in = nullptr;
    double phase = 0.0;
    std::atomic<int> xruns { 0 };
    std::atomic<double> sumSquares { 0.0 };
    std::atomic<long> frames { 0 };
    std::atomic<bool> measuring { false };

    static int process (jack_nframes_t n, void* arg)
    {
        auto& self = *static_cast<TestClient*> (arg);
        auto* o = static_cast<float*> (jack_port_get_buffer (self.out, n));
        auto* i = static_cast<float*> (jack_port_get_buffer (self.in, n));
        double sum = 0.0;
        for (jack_nframes_t k = 0; k < n; ++k)
        {
            o[k] = 0.5f * (float) std::sin (self.phase);
            self.phase += juce::MathConstants<double>::twoPi * 440.0 / 48000.0;
            sum += (double) i[k] * i[k];
        }
        if (self.measuring.load())
        {
            self.sumSquares.store (self.sumSquares.load() + sum);
            self.frames.fetch_add ((long) n);
        }
        return 0;
    }

    static int xrun (void* arg)
    {
        static_cast<TestClient*> (arg)->xruns.fetch_add (1);
        return 0;
    }

    bool open()
    {
        jack_status_t status {};
        client = jack_client_open ("mireltest", JackNoStartServer, &status);
        return client != nullptr;
    }

    bool start()
    {
        out = jack_port_register (client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        in = jack_port_register (client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback (client, process, this);
        jack_set_xrun_callback (client, xrun, this);
        return out != nullptr && in != nullptr && jack_activate (client) == 0;
    }

    ~TestClient()
    {
        if (client != nullptr)
        {
            jack_deactivate (client);
            jack_client_close (client);
        }
    }
};

// Kills a child process when the test leaves, however it leaves.
struct KillOnExit
{
    juce::ChildProcess& process;
    ~KillOnExit()
    {
        if (process.isRunning())
        {
            process.kill();
            process.waitForProcessToFinish (5000);
        }
    }
};

bool portExists (jack_client_t* client, const char* name)
{
    return jack_port_by_name (client, name) != nullptr;
}
} // namespace

TEST (PluginProcessorJack, ProgramRunsBlocksOnTheDummyDriverWithoutUnderruns)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const juce::File jackd ("/usr/bin/jackd");
    if (! jackd.existsAsFile())
        GTEST_SKIP() << "jackd is not installed";
    const juce::File program (MIREL_STANDALONE_PATH);
    ASSERT_TRUE (program.existsAsFile()) << program.getFullPathName();

    // A server of our own, so that no other test's server is ever met.
    mireltest::PrivateJackServer server ("mirel-processor-test");
    ASSERT_TRUE (server.waitUntilReady()) << "jackd did not start";
    TestClient client;
    ASSERT_TRUE (client.open());

    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "JACK");
    setup.setAttribute ("audioOutputDeviceName", "system");
    setup.setAttribute ("audioInputDeviceName", "system");
    setup.setAttribute ("audioDeviceRate", 48000.0);
    setup.setAttribute ("audioDeviceBufferSize", 1024);
    setup.setAttribute ("audioDeviceInChans", "11");
    setup.setAttribute ("audioDeviceOutChans", "11");
    settingsFileLocation().deleteFile();
    setSettingsValue ("audioSetup", setup.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));

    juce::ChildProcess app;
    ASSERT_TRUE (app.start (juce::StringArray { program.getFullPathName() }, 0));
    KillOnExit stopApp { app };

    const bool appOnJack = waitFor ([&] { return portExists (client.client, "Mirel Studio:in_1")
                                                 && portExists (client.client, "Mirel Studio:out_1"); },
                                    20000);
    bool connected = false;
    if (appOnJack && client.start())
        connected = jack_connect (client.client, "mireltest:out", "Mirel Studio:in_1") == 0
                    && jack_connect (client.client, "Mirel Studio:out_1", "mireltest:in") == 0;

    // Counted when the window ends: the program's end below is an under-run of its own.
    int xruns = -1;
    if (connected)
    {
        juce::Thread::sleep (1500); // start-up and connection changes settle
        client.xruns.store (0);
        client.measuring.store (true);
        juce::Thread::sleep (5000);
        client.measuring.store (false);
        xruns = client.xruns.load();
    }
    const bool appStillRunning = app.isRunning();
    app.kill();
    app.waitForProcessToFinish (5000);

    EXPECT_TRUE (appOnJack) << "the program did not open its JACK device";
    EXPECT_TRUE (connected);
    EXPECT_TRUE (appStillRunning);
    EXPECT_EQ (xruns, 0);
    // Five seconds of blocks came back: a 0.5 sine through the voice chain at the 80 % monitor level
    // (the compressor and the equaliser shape its level).
    EXPECT_GT (client.frames.load(), 4 * 48000);
    const double rms = client.frames.load() > 0 ? std::sqrt (client.sumSquares.load() / (double) client.frames.load()) : 0.0;
    EXPECT_GT (rms, 0.05);
    EXPECT_LT (rms, 0.8 * 0.891 / std::sqrt (2.0));
}
