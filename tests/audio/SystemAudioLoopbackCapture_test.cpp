// The music capture against a private sound server: what it records, which device it picks, the
// default device it switches and puts back, and how it survives devices and servers going away.
#include "PluginProcessor.h"
#include "audio/SystemAudioLoopbackCapture.h"
#include "platform/Process.h"
#include "platform/SystemAudio.h"
#include "platform/SystemAudioPulse.h"
#include "support/PrivatePulseServer.h"
#include "support/SoundServerTools.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

using namespace mireltest::soundserver;
using Sink = mireltest::PrivatePulseServer::Sink;

namespace
{
// A processor made outside any wrapper (so it has no capture of its own) with one started on the
// private server.
struct CaptureRig
{
    std::unique_ptr<LarimonAudioProcessor> processor = std::make_unique<LarimonAudioProcessor>();

    SystemAudioLoopbackCapture& start()
    {
        // The processor owns the capture and the capture refers back to the processor. It is
        // stored before its thread starts, so the thread finds the processor complete. The
        // returned reference is good until stop().
        processor->musicCapture = std::make_unique<SystemAudioLoopbackCapture> (*processor);
        processor->musicCapture->startThread (juce::Thread::Priority::highest);
        return *processor->musicCapture;
    }

    // Destroying the capture also has to finish its work on the default device:
    // PutsTheDefaultBackOnlyByTheRule reads the default right after this call, without waiting.
    void stop() { processor->musicCapture.reset(); }

    SystemAudioLoopbackCapture& capture() { return *processor->musicCapture; }

    juce::String recorded() { return processor->getMusicCaptureDeviceName(); }

    // The newest n samples of the left music channel.
    std::vector<float> lastMusic (int n)
    {
        std::vector<float> out ((size_t) n);
        // Loaded once, so the window stays put while the capture goes on writing during the copy.
        const int end = processor->musicRing.musicWriteIndex.load();
        // The write index is one past the newest sample. Adding the ring size keeps the sum from
        // going negative, and the mask wraps it, which needs a power of two as size and n no
        // larger than that. With end = 2 and n = 4 it reads size - 2, size - 1, 0 and 1, oldest
        // first.
        for (int i = 0; i < n; ++i)
            out[(size_t) i] = processor->musicRing.musicRingLeft[(end - n + i + LarimonAudioProcessor::musicRingSize)
                                                       & (LarimonAudioProcessor::musicRingSize - 1)];
        return out;
    }
};

// A sound server for one test, or for one case of a table. Where pulseaudio is not installed, ok
// stays false without a failure being reported, and NEED_SERVER turns that into a skip.
struct Server
{
    mireltest::PrivatePulseServer pulse;
    bool ok = false;

    explicit Server (const std::vector<Sink>& sinks)
    {
        if (! mireltest::PrivatePulseServer::isInstalled())
            return;
        juce::String error;
        ok = pulse.start (sinks, error);
        EXPECT_TRUE (ok) << error;
    }

    void setDefault (const juce::String& id) { EXPECT_EQ (pulse.runTool ("pactl", { "set-default-sink", id }), 0); }

    // The id of the default sink, cut from the matching line of "pactl info", or an empty string
    // if there is no such line.
    juce::String defaultSink()
    {
        juce::String out;
        pulse.runTool ("pactl", { "info" }, &out);
        for (auto& line : juce::StringArray::fromLines (out))
            if (line.startsWith ("Default Sink: "))
                return line.fromFirstOccurrenceOf (": ", false, false).trim();
        return {};
    }
};

// A macro and not a function, because GTEST_SKIP and ASSERT_TRUE return from the function they
// stand in, and here that must be the test itself. The check for the installation comes first,
// since ok is false in that case too.
#define NEED_SERVER(s)                                                                  \
    if (! mireltest::PrivatePulseServer::isInstalled())                                 \
        GTEST_SKIP() << "pulseaudio is not installed";                                  \
    ASSERT_TRUE ((s).ok)

// A copy of sleep under another name, seen as that program.
struct RenamedProgram
{
    int pid = -1;
    explicit RenamedProgram (const juce::String& name)
    {
        // The file's name is what makes the process look like the program, so sleep is copied
        // instead of started directly.
        const auto file = mireltest::testHome().getChildFile ("bin/" + name);
        file.getParentDirectory().createDirectory();
        juce::File ("/bin/sleep").copyFileTo (file);
        file.setExecutePermission (true);
        // The argument makes it end by itself after a minute, even if end() is not reached.
        pid = mirel::platform::launchProcess (file, { "60" });
    }
    void end()
    {
        // kill() with -1 would signal every process this user may signal, so a failed launch must
        // not get that far.
        if (pid > 0)
            ::kill (pid, SIGTERM);
        // The test may call end() and the destructor calls it again. Clearing the pid keeps the
        // second call from hitting an unrelated process that got the same number.
        pid = -1;
    }
    ~RenamedProgram() { end(); }
};

// One stream of this process that follows the server's default device, as the ALSA "pulse" and
// "default" devices make.
struct DefaultFollowingStream
{
    // Declared before the stream and destroyed after the destructor's body, so the stream is
    // released while its connection still exists.
    mirel::platform::pulse::Connection connection;
    pa_stream* stream = nullptr;

    bool open()
    {
        juce::String error;
        if (! connection.connect (3000, error))
            return false;
        pa_sample_spec spec { PA_SAMPLE_FLOAT32NE, 48000, 2 };
        stream = pa_stream_new (connection.context(), "default follower", &spec, nullptr);
        // The null device name leaves the choice to the server, which takes its default sink.
        if (stream == nullptr || pa_stream_connect_playback (stream, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0)
            return false;
        auto* s = stream;
        // Connecting only starts the stream. The connection has to be run until the server reports
        // it ready, and until then it may not be listed.
        return connection.runUntil ([s] { return pa_stream_get_state (s) == PA_STREAM_READY; }, 3000);
    }

    ~DefaultFollowingStream()
    {
        // Null if open() failed before making the stream. Disconnecting ends playback, unref then
        // gives up our reference.
        if (stream != nullptr)
        {
            pa_stream_disconnect (stream);
            pa_stream_unref (stream);
        }
    }
};

juce::String ownStreamDevice()
{
    // Returns the first stream with our process id, so it fits tests where this process plays one
    // stream. An empty result means that none is listed yet.
    for (auto& s : mirel::platform::listApplicationStreams())
        if (s.processId == (int) ::getpid())
            return s.deviceId;
    return {};
}
} // namespace

//==============================================================================
TEST (SystemAudioLoopbackCapture, RecordsOtherProgramsButNotItsOwnOutput)
{
    Server server ({ { "speakers", "Test Speakers", "speaker" } });
    NEED_SERVER (server);

    // Our own 1000 Hz tone and paplay's 440 Hz tone go to the same device, so the two can be told
    // apart only by the program that plays them.
    TonePlayer own ("Test Speakers", 1000.0);
    // Waiting for either outcome ends the wait as soon as the player fails, and the next line then
    // prints its error.
    ASSERT_TRUE (eventually ([&] { return own.opened || own.failed; }));
    ASSERT_TRUE (own.opened.load()) << own.error;
    const int player = server.pulse.startTool ("paplay", { "--device=speakers", writeTone (440.0, 8.0, 0.5f).getFullPathName() });
    ASSERT_GT (player, 0);

    CaptureRig rig;
    rig.start();
    ASSERT_TRUE (eventually ([&] { return rig.processor->captureStatus.load() == 0; }, 8000));
    // The ring starts without the tone, so this waits until a whole window of 24000 samples
    // carries it.
    ASSERT_TRUE (eventually ([&] { return std::abs (zeroCrossingFrequency (rig.lastMusic (24000)) - 440.0) < 4.0; }, 8000));

    const auto block = rig.lastMusic (24000);
    EXPECT_NEAR (zeroCrossingFrequency (block), 440.0, 4.0);
    EXPECT_NEAR (amplitudeAt (block, 440.0), 0.5, 0.06);
    // Measured on the block that holds the other tone at about 0.5, so our own sound must be at
    // least some 34 dB below it.
    EXPECT_LT (amplitudeAt (block, 1000.0), 0.01);
    EXPECT_TRUE (rig.processor->controls.heardDirectlyAuto.load());
    EXPECT_FALSE (rig.processor->controls.selfCaptureGuard.load());
    EXPECT_EQ (rig.recorded(), "Test Speakers");
    EXPECT_EQ (rig.processor->getMusicCaptureDevices(), juce::StringArray { "Test Speakers" });
    server.pulse.stopTool (player);
}

TEST (SystemAudioLoopbackCapture, ChoosesTheDeviceBySinkSet)
{
    // In the second case the two virtual devices come before the headset in the list and must be
    // passed over, while the default stays on the cable. In the third the Realtek device wins
    // although the headset is listed first, and the default moves with it.
    const struct
    {
        const char* what;
        std::vector<Sink> sinks;
        const char* defaultSink;
        const char* ownOutput;     // description a stream of this process plays into, or empty
        const char* daw;           // name of a running stand-in program, or empty
        const char* recorded;      // expected name of the music source
        const char* defaultAfter;  // expected default sink once the capture runs
    } cases[] = {
        { "own output is the default: leave ourselves out",
          { { "hw", "Built-in Audio", "" }, { "usb", "USB Headset", "" } }, "hw", "Built-in Audio", "",
          "Built-in Audio", "hw" },
        { "own output is a cable and the default: first usable other",
          { { "cable", "CABLE Input (VB-Audio Virtual Cable)", "" }, { "asio", "Speakers 01 (ASIO Link)", "" },
            { "zoom", "ZoomAudioDevice", "" }, { "usb", "USB Headset", "" } },
          "cable", "CABLE Input (VB-Audio Virtual Cable)", "", "USB Headset", "cable" },
        { "virtual speakers are the default, no DAW: the first Realtek takes over",
          { { "usb", "USB Headset", "" }, { "asio", "Speakers 01 (ASIO Link)", "" },
            { "rt", "Realtek High Definition Audio", "" } },
          "asio", "", "", "Realtek High Definition Audio", "rt" },
        { "a DAW runs: its virtual speakers become the default",
          { { "rt", "Realtek High Definition Audio", "" }, { "asio", "Speakers 01 (ASIO Link)", "" } }, "rt", "",
          "Cubase13", "Speakers 01 (ASIO Link) (Cubase Sync)", "asio" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Server server (c.sinks);
        NEED_SERVER (server);
        server.setDefault (c.defaultSink);

        std::unique_ptr<TonePlayer> own;
        // Plays before the capture starts, so that our own output is already known when the
        // capture first chooses a device.
        if (juce::String (c.ownOutput).isNotEmpty())
        {
            own = std::make_unique<TonePlayer> (c.ownOutput, 1000.0);
            ASSERT_TRUE (eventually ([&] { return own->opened || own->failed; }));
            ASSERT_TRUE (own->opened.load()) << own->error;
        }
        std::unique_ptr<RenamedProgram> daw;
        if (juce::String (c.daw).isNotEmpty())
        {
            daw = std::make_unique<RenamedProgram> (c.daw);
            // Without this wait the capture could choose before the program is visible and settle
            // as if no DAW were running.
            ASSERT_TRUE (eventually ([] { return isCubaseOrAsioLinkRunning(); }));
        }

        CaptureRig rig;
        rig.start();
        EXPECT_TRUE (eventually ([&] { return rig.processor->captureStatus.load() == 0 && rig.recorded() == c.recorded; }, 8000))
            << rig.recorded();
        // Read without waiting: by the time the new source's name is shown, the default must
        // already be in place.
        EXPECT_EQ (server.defaultSink(), c.defaultAfter);

        if (daw != nullptr)
        {
            // The DAW ends: within the capture's next check the default goes back to real speakers.
            daw->end();
            EXPECT_TRUE (eventually ([&] { return rig.recorded() == "Realtek High Definition Audio"; }, 10000))
                << rig.recorded();
        }
        rig.stop();
    }
}

TEST (SystemAudioLoopbackCapture, PutsTheDefaultBackOnlyByTheRule)
{
    const std::vector<Sink> sinks { { "a", "First Output", "" }, { "b", "Second Output", "" }, { "c", "Third Output", "" } };
    // The old default returns only if the capture was in DAW mode and the default is still the one
    // it set. From a, with b picked: without DAW mode b stays, with it a returns, and if c was set
    // in between, c is kept.
    const struct
    {
        const char* what;
        bool daw;
        bool changeMeanwhile;
        const char* defaultAtEnd;
    } cases[] = { { "a user pick stays the default", false, false, "b" },
                  { "a DAW cable is put back", true, false, "a" },
                  { "a default changed meanwhile is left alone", true, true, "c" } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Server server (sinks);
        NEED_SERVER (server);
        server.setDefault ("a");

        CaptureRig rig;
        auto& capture = rig.start();
        // pickDevice() takes an index into this list, so the list has to be complete first. Index
        // 1 is then "b".
        ASSERT_TRUE (eventually ([&] { return rig.processor->getMusicCaptureDevices().size() == 3; }));
        capture.dawMode.store (c.daw);
        capture.pickDevice (1);
        // The pick is carried out by the capture's thread, so both the default and the recorded
        // name are waited for before the test goes on.
        ASSERT_TRUE (eventually ([&] { return server.defaultSink() == "b" && rig.recorded() == "Second Output"; }));
        // The id the capture remembers as its own doing. In the last case the server's default no
        // longer matches it.
        EXPECT_EQ (capture.getLastSetDefaultId(), "b");
        if (c.changeMeanwhile)
            server.setDefault ("c");
        rig.stop();
        EXPECT_EQ (server.defaultSink(), c.defaultAtEnd);
    }
}

TEST (SystemAudioLoopbackCapture, PicksByIdWhenTheListChangesMeanwhile)
{
    // The order matters: "b" is entry 2 now and entry 1 once "x" is gone. A pick kept as a bare
    // index would end up on "c".
    Server server ({ { "a", "First Output", "" }, { "x", "Short-lived Output", "" }, { "b", "Second Output", "" },
                     { "c", "Third Output", "" } });
    NEED_SERVER (server);
    server.setDefault ("a");

    CaptureRig rig;
    auto& capture = rig.start();
    ASSERT_TRUE (eventually ([&] { return rig.processor->getMusicCaptureDevices().size() == 4; }));

    // The user picks entry 2 ("Second Output"); then an earlier device goes and the list shifts.
    capture.pickDevice (2);
    juce::String modules;
    server.pulse.runTool ("pactl", { "list", "short", "modules" }, &modules);
    // The lines hold the module's index, a tab, its name and its arguments. The space after x
    // keeps longer sink names that begin with x from matching.
    for (auto& line : juce::StringArray::fromLines (modules))
        if (line.contains ("sink_name=x "))
            server.pulse.runTool ("pactl", { "unload-module", line.upToFirstOccurrenceOf ("\t", false, false).trim() });
    capture.requestReopen();

    EXPECT_TRUE (eventually ([&] { return rig.processor->getMusicCaptureDevices().size() == 3; }));
    EXPECT_TRUE (eventually ([&] { return rig.recorded() == "Second Output" && server.defaultSink() == "b"; }))
        << rig.recorded();
    // Looks again after a pause, so a right choice that is replaced a moment later still fails.
    juce::Thread::sleep (300);
    EXPECT_EQ (rig.recorded(), "Second Output");
    EXPECT_EQ (server.defaultSink(), "b");
    // The stored index has followed the device to its new place in the shorter list.
    EXPECT_EQ (capture.targetDeviceIndex.load(), 1);
}

TEST (SystemAudioLoopbackCapture, OwnStreamStaysWhereItPlayedWhenTheDefaultMoves)
{
    Server server ({ { "a", "First Output", "" }, { "b", "Second Output", "" } });
    NEED_SERVER (server);
    server.setDefault ("a");

    // Opened without a device name and before the capture, so the server may move it along when
    // the default changes.
    DefaultFollowingStream ours;
    ASSERT_TRUE (ours.open());
    ASSERT_TRUE (eventually ([] { return ownStreamDevice() == "a"; }));

    CaptureRig rig;
    auto& capture = rig.start();
    ASSERT_TRUE (eventually ([&] { return rig.processor->getMusicCaptureDevices().size() == 2; }));
    capture.pickDevice (1);
    ASSERT_TRUE (eventually ([&] { return server.defaultSink() == "b"; }));
    // A check that nothing moves can't be polled, as it would pass at once. The pause gives a move
    // time to happen.
    juce::Thread::sleep (500);
    EXPECT_EQ (ownStreamDevice(), "a");
}

TEST (SystemAudioLoopbackCapture, SurvivesItsDeviceGoing)
{
    Server server ({ { "keep", "Kept Output", "" } });
    NEED_SERVER (server);
    // Loaded separately so that it can be unloaded alone, which leaves "Kept Output" to fall back
    // on.
    server.pulse.runTool ("pactl", { "load-module", "module-null-sink", "sink_name=gone",
                                     "sink_properties=device.description=Removable" });
    server.setDefault ("gone");

    CaptureRig rig;
    rig.start();
    ASSERT_TRUE (eventually ([&] { return rig.recorded() == "Removable" && rig.processor->captureStatus.load() == 0; }));
    // Read before the device goes; read later, it might already include the pass that the test
    // waits for.
    const int passes = rig.capture().passCount.load();

    juce::String modules;
    server.pulse.runTool ("pactl", { "list", "short", "modules" }, &modules);
    for (auto& line : juce::StringArray::fromLines (modules))
        if (line.contains ("sink_name=gone"))
            server.pulse.runTool ("pactl", { "unload-module", line.upToFirstOccurrenceOf ("\t", false, false).trim() });

    // The higher count shows that the capture really began again, and the name shows where it
    // went.
    EXPECT_TRUE (eventually ([&] { return rig.capture().passCount.load() > passes && rig.recorded() == "Kept Output"; }, 8000))
        << rig.recorded();
    EXPECT_TRUE (eventually ([&] { return rig.processor->captureStatus.load() == 0; }));
}

TEST (SystemAudioLoopbackCaptureNoServer, ReportsUnsupportedWithinASecond)
{
    const auto missing = mireltest::testHome().getChildFile ("no-server/native");
    // Points at a socket path where nothing listens, and has to stay in scope for as long as the
    // capture runs. No server is needed, so this test also runs where pulseaudio is not installed.
    ScopedServerAddress address ("unix:" + missing.getFullPathName());

    CaptureRig rig;
    EXPECT_EQ (rig.processor->captureStatus.load(), 1);
    rig.start();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Waits up to three seconds although one is the limit, so a slow answer fails below with its
    // measured time instead of a plain timeout.
    ASSERT_TRUE (eventually ([&] { return rig.processor->captureStatus.load() == 5; }, 3000));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0);
    EXPECT_EQ (LarimonAudioProcessor::captureStatusName (rig.processor->captureStatus.load()), "unsupported");
    rig.stop();
}
