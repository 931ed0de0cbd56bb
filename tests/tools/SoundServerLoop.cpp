// mirel-soundserver-loop: opens one duplex device and sends input channel 1 to the last output
// channel (the others stay silent), so that a test can measure the round trip from outside and
// stop or continue the process. Prints "ready" with the reported latencies, runs until SIGTERM.
// On the sound server it prints where the delay sits ("buffers ...") after "ready" and on SIGUSR1.
//
//   mirel-soundserver-loop TYPE INPUT OUTPUT RATE BLOCK [music]
//   TYPE is "sound-server" or "alsa"; INPUT/OUTPUT are device names, "-" for the type's default.
//   With "music" it also records what the server's default playback device plays, leaving this
//   process out, into a music ring that each block reads (and drops), as the program's music
//   capture does; its figures follow the buffers.

#include "MusicInputRing.h"
#include "platform/SoundServerDevice.h"
#include "platform/SoundServerDeviceType.h"
#include "platform/SystemAudio.h"
#include "platform/SystemAudioCapture.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>
#include <unistd.h>

namespace
{
// Written by the signal handlers and polled elsewhere: quit by the main loop and the music thread,
// figuresWanted by the main loop.
std::atomic<bool> quit { false }, figuresWanted { false };

// Turns the figures into " key=value" pairs, each with a leading space so that the result can
// follow a word directly. A negative value is left out: a target of 960 with a prebuf of -1 gives
// " target=960" alone.
juce::String describe (const mirel::platform::SoundServerDevice::StreamFigures& f)
{
    juce::String s;
    auto add = [&s] (const char* key, int value) {
        if (value >= 0)
            s << " " << key << "=" << value;
    };
    add ("askedTarget", f.askedTarget);
    add ("target", f.target);
    add ("prebuf", f.prebuf);
    add ("minreq", f.minreq);
    add ("askedFragment", f.askedFragment);
    add ("fragment", f.fragment);
    add ("server", f.serverLatency);
    add ("ring", f.ring);
    add ("cushion", f.cushion);
    add ("ahead", f.ahead);
    if (f.slowestMs >= 0)
        s << " slowestMs=" << juce::String (f.slowestMs, 1) << " late=" << (int) f.lateDeliveries;
    return s;
}

// Shared by two threads: captureMusic writes packets into it and the audio callback reads blocks
// from it.
MusicInputRing music;
std::atomic<bool> musicOn { false };
std::atomic<int64_t> musicFrames { 0 };
std::atomic<int> musicStreams { 0 };

// The program's music capture, in short: packets of the default device, this process left out.
void captureMusic()
{
    using mirel::platform::SystemAudioCapture;
    std::vector<float> left ((size_t) SystemAudioCapture::mixPacketFrames), right (left.size());
    // The outer loop opens a new capture whenever the inner one breaks off, so music resumes after
    // the server drops the connection. Both loops test quit, which is how the thread ends.
    while (! quit.load())
    {
        SystemAudioCapture capture;
        juce::String error;
        if (! capture.open (mirel::platform::getDefaultPlaybackDeviceId(), SystemAudioCapture::Mode::leaveOutOwnProcess, error))
        {
            std::fprintf (stderr, "music capture: %s\n", error.toRawUTF8());
            // Keeps a capture that cannot open from retrying in a tight loop.
            juce::Thread::sleep (300);
            continue;
        }
        while (! quit.load())
        {
            int size = capture.getNextPacketSize();
            // A negative size is an error and leads to a new capture; zero means that nothing is
            // ready yet.
            if (size < 0)
                break;
            musicStreams = capture.getNumMixedStreams();
            if (size == 0)
            {
                // A short wait, so that quit is looked at again soon even when nothing plays.
                if (! capture.waitForServer (10))
                    break;
                continue;
            }
            const int n = capture.readPacket (left.data(), right.data(), (int) left.size());
            if (n < 0)
                break;
            music.writePacket (left.data(), right.data(), n, capture.getSampleRate());
            musicFrames += n;
        }
    }
}

void printFigures (juce::AudioIODevice& device, const char* when)
{
    // An ALSA device fails this cast, so the buffers line is left out for it.
    if (auto* d = dynamic_cast<mirel::platform::SoundServerDevice*> (&device))
        std::printf ("buffers %s: playback%s; capture%s; gaps=%lld underflows=%lld dropped=%lld skips=%lld\n", when,
                     describe (d->playbackFigures()).toRawUTF8(), describe (d->captureFigures()).toRawUTF8(),
                     (long long) d->inputGaps(), (long long) d->playbackUnderflows(),
                     (long long) d->droppedInputFrames(), (long long) d->inputSkips());
    if (musicOn.load())
        std::printf ("music %s: streams=%d frames=%lld buffered=%.1fms target=%.1fms dropouts=%d\n", when,
                     musicStreams.load(), (long long) musicFrames.load(), (double) music.musicBufferedMs.load(),
                     (double) music.musicTargetMs.load(), music.musicDropouts.load());
    // Output to a pipe is held back in a buffer, and a test reading it would otherwise wait for
    // lines already printed.
    std::fflush (stdout);
}

// The audio callback. It works in buffers allocated beforehand, so it does not allocate memory on
// the audio thread.
struct Loop : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const* in, int numIn, float* const* out, int numOut, int n,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        // With two outputs channel 0 gets zeros and channel 1 the input. Without an input channel
        // the last output is silent too.
        for (int c = 0; c < numOut; ++c)
            for (int i = 0; i < n; ++i)
                out[c][i] = (c == numOut - 1 && numIn > 0) ? in[0][i] : 0.0f;
        // A block larger than the 4096 frames of the buffers skips the music read and does not
        // overrun them.
        if (musicOn.load() && n <= (int) musicLeft.size())
            music.readBlock ({ rate, 0.0f, false }, n, musicLeft.data(), musicRight.data(), musicReference.data());
        blocks.fetch_add (1);
    }
    // JUCE calls this before the first block, so rate and the reader are ready when blocks arrive.
    void audioDeviceAboutToStart (juce::AudioIODevice* d) override
    {
        rate = d->getCurrentSampleRate();
        music.resetReader();
    }
    void audioDeviceStopped() override {}
    std::atomic<int64_t> blocks { 0 };
    double rate = 48000;
    // The other two copy musicLeft as it is initialised, so it has to stay declared first.
    std::vector<float> musicLeft = std::vector<float> (4096), musicRight = musicLeft, musicReference = musicLeft;
};

// An exact name wins over a partial one: for "USB Audio" a list of "USB Audio 2", "USB Audio"
// gives the second entry. No match gives an empty name.
juce::String pick (juce::AudioIODeviceType& type, bool input, const juce::String& wanted)
{
    const auto names = type.getDeviceNames (input);
    if (wanted != "-")
    {
        for (auto& n : names)
            if (n == wanted)
                return n;
        for (auto& n : names)
            if (n.containsIgnoreCase (wanted))
                return n;
        return {};
    }
    // A default index of -1 is raised to 0, and an empty list gives an empty string, as
    // StringArray does for an index out of range.
    return names[juce::jmax (0, type.getDefaultDeviceIndex (input))];
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 6 && ! (argc == 7 && juce::String (argv[6]) == "music"))
    {
        std::fprintf (stderr, "usage: %s sound-server|alsa INPUT OUTPUT RATE BLOCK [music]\n", argv[0]);
        return 2;
    }
    // The handlers do no more than store to an atomic, because printing or locking is not allowed
    // in a signal handler.
    std::signal (SIGTERM, [] (int) { quit = true; });
    std::signal (SIGINT, [] (int) { quit = true; });
    std::signal (SIGUSR1, [] (int) { figuresWanted = true; });

    // Declared ahead of the device type and the device, so JUCE is shut down after both are
    // destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<juce::AudioIODeviceType> type;
    if (juce::String (argv[1]) == "alsa")
        type.reset (juce::AudioIODeviceType::createAudioIODeviceType_ALSA());
    else
        type = std::make_unique<mirel::platform::SoundServerDeviceType>();
    // JUCE requires a scan before the names can be asked for.
    type->scanForDevices();

    const auto inName = pick (*type, true, argv[2]);
    const auto outName = pick (*type, false, argv[3]);
    // createDevice takes the output name first, the reverse of the order of the two picks.
    std::unique_ptr<juce::AudioIODevice> device (type->createDevice (outName, inName));
    if (device == nullptr)
    {
        std::fprintf (stderr, "no device (input \"%s\", output \"%s\")\n", inName.toRawUTF8(), outName.toRawUTF8());
        return 1;
    }
    // Bit 0 opens input channel 1; bits 0 and 1 open two outputs, so the loop's last output is
    // channel 2.
    juce::BigInteger ins, outs;
    ins.setRange (0, 1, true);
    outs.setRange (0, 2, true);
    const auto error = device->open (ins, outs, juce::String (argv[4]).getDoubleValue(), juce::String (argv[5]).getIntValue());
    if (error.isNotEmpty())
    {
        std::fprintf (stderr, "open failed: %s\n", error.toRawUTF8());
        return 1;
    }
    Loop loop;
    device->start (&loop);
    std::thread musicThread;
    if (argc == 7)
    {
        musicOn = true;
        musicThread = std::thread (captureMusic);
    }
    // Waits at most 200 times 10 ms, 2 seconds, for the first block. The extra 300 ms then let the
    // streams run a little before the figures are taken.
    for (int i = 0; i < 200 && loop.blocks.load() == 0; ++i)
        juce::Thread::sleep (10);
    juce::Thread::sleep (300);
    std::printf ("ready input=\"%s\" output=\"%s\" rate=%g block=%d inLatency=%d outLatency=%d\n", inName.toRawUTF8(),
                 outName.toRawUTF8(), device->getCurrentSampleRate(), device->getCurrentBufferSizeSamples(),
                 device->getInputLatencyInSamples(), device->getOutputLatencyInSamples());
    std::fflush (stdout);
    printFigures (*device, "at start");
    while (! quit.load())
    {
        // exchange reads and clears the flag in one step, so a signal arriving during the printing
        // is kept for the next round.
        if (figuresWanted.exchange (false))
            printFigures (*device, "now");
        ::usleep (20000);
    }
    // Printed before the stop, while the streams they describe are still running.
    printFigures (*device, "at the end");
    if (musicThread.joinable())
        musicThread.join();
    // loop was declared after device and is destroyed before it, so the callbacks have to be
    // stopped here first.
    device->stop();
    if (auto* d = dynamic_cast<mirel::platform::SoundServerDevice*> (device.get()))
        std::printf ("dropped input frames: %lld of %lld blocks\n", (long long) d->droppedInputFrames(), (long long) loop.blocks.load());
    std::fflush (stdout);
    device->close();
    return 0;
}
