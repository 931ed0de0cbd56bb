// The take preview heard through a real sound server: the processor plays on the program's own
// device layer into a private PulseAudio null sink, and parecord listens at the sink's monitor.
#include "takes/TakePlayer.h"

#include "PluginProcessor.h"
#include "ProcessorHarness.h"
#include "platform/SoundServerDeviceType.h"
#include "support/MessagePump.h"
#include "support/PrivatePulseSuite.h"
#include "support/Signals.h"
#include "support/TempFolder.h"
#include "support/WavFiles.h"

#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <thread>

#include <signal.h>
#include <sys/wait.h>

namespace
{
using mirel::platform::SoundServerDeviceType;
constexpr double rate = 48000.0;
constexpr float toneLevel = 0.25f;

// At 48 kHz a 1 kHz tone repeats every 48 samples, so a window of one second holds exactly 1000
// periods wherever it starts.
juce::AudioBuffer<float> tone (int frames)
{
    juce::AudioBuffer<float> b (2, frames);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            b.setSample (c, i, toneLevel * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate));
    return b;
}

// Bits 0 and 1 select the first two output channels when the device is opened.
juce::BigInteger stereo()
{
    juce::BigInteger b;
    b.setRange (0, 2, true);
    return b;
}
} // namespace

class TakePlayerServer : public mireltest::PrivatePulseSuite<TakePlayerServer>
{
public:
    // The base class gets the sinks to create from here. The name has to match the monitor that
    // listen records, speakers.monitor.
    static std::vector<mireltest::PrivatePulseServer::Sink> sinks() { return { { "speakers", "Speakers", "speaker" } }; }

protected:
    // The left channel heard at the sink's monitor over the given time.
    std::vector<float> listen (const juce::File& file, int ms)
    {
        file.deleteFile();
        const int pid = server->startTool ("parecord", { "-d", "speakers.monitor", "--file-format=wav", "--format=float32le",
                                                         "--rate=48000", "--channels=2", "--latency-msec=20",
                                                         file.getFullPathName() });
        EXPECT_GT (pid, 0);
        std::this_thread::sleep_for (std::chrono::milliseconds (ms));
        // An interrupted parecord finishes the file's header.
        ::kill (pid, SIGINT);
        // Waits up to 2 s for the tool to end by itself. An exited child still answers kill with 0
        // until it is collected, so waitpid is what notices the exit, and it collects the child at
        // the same time.
        for (int i = 0; i < 200 && ::kill (pid, 0) == 0 && ::waitpid (pid, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        server->stopTool (pid);
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        std::vector<float> left;
        if (reader == nullptr)
        {
            // The failure is recorded without ending the test. The empty result then reads as -1
            // in toneHeard.
            ADD_FAILURE() << "nothing recorded: " << server->folder().getChildFile ("tools.out").loadFileAsString();
            return left;
        }
        juce::AudioBuffer<float> b (2, (int) reader->lengthInSamples);
        reader->read (&b, 0, b.getNumSamples(), 0, true, true);
        left.assign (b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples());
        return left;
    }

    // The 1 kHz amplitude over the last second of what was heard.
    static double toneHeard (const std::vector<float>& x)
    {
        // Less than a second of sound gives -1, which no real amplitude can be, so a failed
        // recording is not mistaken for silence. Using only the last second leaves out the start
        // of the stream.
        if (x.size() < 48000)
            return -1.0;
        return mireltest::toneAmplitude (x, (int) x.size() - 48000, 48000, 1000.0, rate);
    }
};

TEST_F (TakePlayerServer, APreviewedToneReachesTheSinkButNotDuringARecording)
{
    mireltest::ScopedTempFolder folder ("mirel-preview-server");
    // The tone lasts 30 s, longer than both recordings of 3 s with their waits, so it is still
    // playing during the second.
    mireltest::saveWav (folder.folder.getChildFile ("Mix.wav"), tone (30 * 48000), rate, 16);
    auto processor = ProcessorHarness::make();

    SoundServerDeviceType type;
    type.scanForDevices();
    std::unique_ptr<juce::AudioIODevice> device (type.createDevice (SoundServerDeviceType::defaultDeviceId, {}));
    ASSERT_NE (device, nullptr);
    // An empty string means that the device opened. No inputs are asked for, and a block is 480
    // samples, or 10 ms.
    ASSERT_EQ (device->open ({}, stereo(), rate, 480), "");
    juce::AudioProcessorPlayer player;
    player.setProcessor (processor.get());
    device->start (&player);

    ASSERT_TRUE (processor->takePlayer.load (resolveTakeFiles (folder.folder)));
    processor->takePlayer.play();
    const auto heard = listen (folder.folder.getChildFile ("heard.wav"), 3000);
    // The device hears the stream mix at the monitor level, the preview in it as it is.
    const float monitor = processor->parameters.getRawParameterValue ("MONITOR_LEVEL")->load() / 100.0f;
    // The parameter is a percentage: at 80 the expected amplitude would be 0.25 * 0.8 = 0.2, give
    // or take 0.02.
    EXPECT_NEAR (toneHeard (heard), toneLevel * monitor, toneLevel * monitor * 0.1);

    juce::String error;
    // The rate is stored before the recorder starts, and the recorder is started with that same
    // value.
    processor->recordStartSampleRate = processor->sampleRate.load();
    ASSERT_TRUE (processor->recorder.start (processor->recordStartSampleRate, folder.folder.getChildFile ("takes"), error, 1))
        << error;
    const auto whileRecording = listen (folder.folder.getChildFile ("recording.wav"), 3000);
    EXPECT_TRUE (processor->takePlayer.transport.isPlaying()); // moving on, unheard
    processor->recorder.stop();
    // This rules out the -1 of a missing or short recording, which would otherwise pass the check
    // below.
    EXPECT_GE (toneHeard (whileRecording), 0.0);
    EXPECT_LT (toneHeard (whileRecording), 0.001);

    // The device stops calling the player before the processor is detached. The player is declared
    // after the device and so is destroyed first, which must not happen while callbacks still run.
    device->stop();
    device->close();
    player.setProcessor (nullptr);
}
