#pragma once

// Helpers of the tests that play and record on a private sound server: tone files for paplay, a
// tone player inside this process, single-bin amplitudes and waiting for a condition.

#include "platform/SystemAudioCapture.h"
#include "platform/SystemAudioPlayback.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace mireltest::soundserver
{
using namespace mirel::platform;

constexpr double rate = 48000.0;

// A 16-bit stereo WAV file with a sine tone, for paplay.
inline juce::File writeTone (double hz, double seconds, float amplitude)
{
    const auto file = mireltest::testHome().getNonexistentChildFile ("tone", ".wav");
    juce::AudioBuffer<float> buffer (2, (int) (rate * seconds));
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto v = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate);
        buffer.setSample (0, i, v);
        buffer.setSample (1, i, v);
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
        ADD_FAILURE() << "could not write " << file.getFullPathName();
    return file;
}

// Amplitude of one frequency in a block (a single DFT bin).
inline double amplitudeAt (const std::vector<float>& x, double hz)
{
    double re = 0, im = 0;
    for (size_t n = 0; n < x.size(); ++n)
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * hz * (double) n / rate;
        re += x[n] * std::cos (w);
        im -= x[n] * std::sin (w);
    }
    return 2.0 * std::sqrt (re * re + im * im) / (double) x.size();
}

inline double zeroCrossingFrequency (const std::vector<float>& x)
{
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i)
        crossings += (x[i - 1] < 0.0f && x[i] >= 0.0f) ? 1 : 0;
    return crossings * rate / (double) x.size();
}

// Collects the left channel of a capture; keeps the audio from the first non-silent sample on.
struct Recorder
{
    explicit Recorder (SystemAudioCapture& c) : capture (c) {}

    SystemAudioCapture& capture;
    std::vector<float> audio;
    bool failed = false;
    std::vector<float> l = std::vector<float> (16384), r = std::vector<float> (16384);

    void poll()
    {
        for (;;)
        {
            const int size = capture.getNextPacketSize();
            if (size < 0)
                failed = true;
            if (size <= 0)
                return;
            const int n = capture.readPacket (l.data(), r.data(), (int) l.size());
            if (n < 0)
            {
                failed = true;
                return;
            }
            for (int i = 0; i < n; ++i)
                if (! audio.empty() || std::abs (l[(size_t) i]) > 1.0e-4f)
                    audio.push_back (l[(size_t) i]);
        }
    }

    std::vector<float> last (size_t n) const
    {
        return audio.size() < n ? audio : std::vector<float> (audio.end() - (long) n, audio.end());
    }
};

// Plays a sine into a device from this process until stopped. Its buffer is long: the tests measure
// what is mixed, not how soon, and an ordinary thread on a loaded machine misses 20 ms deadlines.
struct TonePlayer
{
    std::atomic<bool> stop { false }, opened { false }, failed { false };
    juce::String error; // written by the player thread before it sets failed
    std::thread thread;

    TonePlayer (const juce::String& deviceName, double hz)
    {
        thread = std::thread ([this, deviceName, hz]
        {
            SystemAudioPlayback out;
            if (! out.open (deviceName, 200.0, error))
            {
                failed = true;
                return;
            }
            opened = true;
            const int channels = out.getNumChannels();
            std::vector<float> block ((size_t) (1024 * channels));
            double phase = 0;
            while (! stop && ! out.hasFailed())
            {
                if (! out.waitForSpace (200))
                    continue;
                const int n = juce::jmin (1024, out.getWritableFrames());
                for (int i = 0; i < n; ++i)
                {
                    const auto v = 0.4f * (float) std::sin (phase);
                    phase += 2.0 * juce::MathConstants<double>::pi * hz / out.getSampleRate();
                    for (int c = 0; c < channels; ++c)
                        block[(size_t) (i * channels + c)] = v;
                }
                out.write (block.data(), n);
            }
        });
    }

    ~TonePlayer()
    {
        stop = true;
        thread.join();
    }
};

template <typename Fn>
bool eventually (Fn&& condition, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    return condition();
}

struct ScopedServerAddress
{
    explicit ScopedServerAddress (const juce::String& address)
    {
        if (const char* old = std::getenv ("PULSE_SERVER"))
            previous = old, hadPrevious = true;
        ::setenv ("PULSE_SERVER", address.toRawUTF8(), 1);
    }
    ~ScopedServerAddress()
    {
        if (hadPrevious)
            ::setenv ("PULSE_SERVER", previous.c_str(), 1);
        else
            ::unsetenv ("PULSE_SERVER");
    }
    std::string previous;
    bool hadPrevious = false;
};
} // namespace mireltest::soundserver
