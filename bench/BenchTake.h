/*
 * Writes three stereo WAV files when benchTake is first called, and later calls return the same
 * object. The benchmarks therefore share one set of files, and a change made by one is seen by the
 * next. The folder is deleted when the static object is destroyed at program exit.
 */
#pragma once

// A 10-minute take (MIREL_BENCH_TAKE_MINUTES) with two lines and "Mix.wav" of uniform noise,
// written as the recorder writes them into a temporary folder, once per benchmark run.

#include "BenchSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>

namespace benchsupport
{
constexpr double takeRate = 48000.0;

struct BenchTake
{
    BenchTake()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("mirel-bench-take", "");
        folder.createDirectory();
        // Ten minutes give 28,800,000 frames per file, about 230 MB for each 32-bit file and 173
        // MB for the 24-bit one. Text that is not a number reads as 0 and gives files without
        // audio.
        const int minutes = std::getenv ("MIREL_BENCH_TAKE_MINUTES") != nullptr ? std::atoi (std::getenv ("MIREL_BENCH_TAKE_MINUTES")) : 10;
        const juce::int64 frames = (juce::int64) (minutes * 60 * takeRate);
        write ("Vocal (processed).wav", frames, 32, 1);
        write ("Backing.wav", frames, 32, 2);
        write ("Mix.wav", frames, 24, 3);
    }
    ~BenchTake() { folder.deleteRecursively(); }

    void write (const juce::String& name, juce::int64 frames, int bits, unsigned seed)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
            new juce::FileOutputStream (folder.getChildFile (name)), takeRate, 2, bits, {}, 0));
        const auto noise = benchsupport::uniformNoise (48000, seed, 0.3f);
        juce::AudioBuffer<float> chunk (2, 48000);
        chunk.copyFrom (0, 0, noise.data(), 48000);
        chunk.copyFrom (1, 0, noise.data(), 48000, 0.7f);
        // Repeats the same second of noise, and min cuts the last block to the frames left. The
        // writer completes the file when it goes out of scope.
        for (juce::int64 pos = 0; pos < frames; pos += 48000)
            writer->writeFromAudioSampleBuffer (chunk, 0, (int) std::min<juce::int64> (48000, frames - pos));
    }

    juce::File folder;
};

inline BenchTake& benchTake()
{
    static BenchTake take;
    return take;
}
} // namespace benchsupport
