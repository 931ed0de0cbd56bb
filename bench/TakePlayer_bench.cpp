// The take preview's audio-thread call: 256 frames of two mixed lines (the mixer's fast path, and
// the full one with regions and the master colour) beside JUCE's plain reader source under a
// transport on the same file, in one run. Reports the mean and the worst call of 10^5 each and
// the ratio of the means. Waits for the read-ahead happen between calls, outside the timing.
#include "takes/TakePlayer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <thread>

namespace
{
// Ten seconds at 48 kHz, or 1875 blocks. 100,000 calls therefore pass through the file more than
// 53 times, which is why both runs below have to restart playback.
constexpr int frames = 480000, block = 256, calls = 100000;

void writeNoise (const juce::File& file, unsigned seed)
{
    juce::AudioBuffer<float> b (2, frames);
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> d (-0.3f, 0.3f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            b.setSample (c, i, d (gen));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> w (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 2, 16, {}, 0));
    if (w != nullptr)
        w->writeFromAudioSampleBuffer (b, 0, frames);
}

// The units differ: the mean is in nanoseconds and the worst call in microseconds.
struct Timing
{
    double meanNs = 0.0, worstUs = 0.0;
};

// Runs between before each call and starts the clock after it, so refilling and rewinding stay out
// of both figures. A call of 2,500 ns adds 2,500 to the total and competes for the worst as 2.5.
template <typename Call, typename Between>
Timing timeCalls (Call&& call, Between&& between)
{
    Timing t;
    double total = 0.0;
    for (int i = 0; i < calls; ++i)
    {
        between();
        const auto t0 = std::chrono::steady_clock::now();
        call();
        const double ns = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - t0).count();
        total += ns;
        t.worstUs = std::max (t.worstUs, ns / 1000.0);
    }
    t.meanNs = total / calls;
    return t;
}

void takePreview (benchmark::State& state, bool fullPath)
{
    // createTempFile only picks an unused name, which then becomes a folder.
    const auto folder = juce::File::createTempFile ("take-bench");
    folder.createDirectory();
    writeNoise (folder.getChildFile ("Vocal (processed).wav"), 1);
    writeNoise (folder.getChildFile ("Backing.wav"), 2);

    for (auto _ : state)
    {
        TakePlayer player;
        player.prepare (48000.0, block);
        if (! player.load (resolveTakeFiles (folder)))
        {
            state.SkipWithError ("take did not load");
            // Leaves the loop rather than the function, so the folder is still deleted below.
            break;
        }
        TakeMixPlan plan;
        plan.endSample = frames;
        if (fullPath)
        {
            plan.regionCount = 1;
            // At 48 kHz these positions are 1 s and 5 s into the 10 s take, and the ramp of 480
            // samples is 10 ms.
            plan.regions[0] = { 48000, 240000, 0.7f, 1.2f };
            plan.regionRampSamples = 480;
            plan.masterPreset = 1;
        }
        player.setMixPlan (plan);
        player.play();
        std::vector<float> l (block), r (block);
        const auto preview = timeCalls ([&] { player.renderNextBlock (l.data(), r.data(), block, true); },
                                        [&] {
                                            // The transport stops at the end of the take; without
                                            // this restart the remaining calls would time a
                                            // stopped player.
                                            if (! player.transport.isPlaying())
                                            {
                                                player.setPosition (0.0);
                                                player.play();
                                            }
                                            // Four blocks, 1024 frames, must be ready before the
                                            // clock starts, so a timed call does not find the
                                            // read-ahead empty. The yield gives other threads a
                                            // chance to run.
                                            while (player.framesReady() < 4 * block)
                                            {
                                                player.catchUpReading();
                                                std::this_thread::yield();
                                            }
                                        });

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        // The true hands the reader to the source, which deletes it.
        juce::AudioFormatReaderSource plain (formats.createReaderFor (folder.getChildFile ("Vocal (processed).wav")), true);
        juce::AudioTransportSource transport;
        transport.prepareToPlay (block, 48000.0);
        // With a read-ahead of 0 and no thread, the file is read inside getNextAudioBlock. The
        // baseline's time therefore includes reading, which the preview does between its calls.
        transport.setSource (&plain, 0, nullptr, 48000.0);
        transport.start();
        juce::AudioBuffer<float> buffer (2, block);
        const auto baseline = timeCalls ([&] { transport.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, block)); },
                                         [&] {
                                             if (transport.hasStreamFinished())
                                             {
                                                 transport.setPosition (0.0);
                                                 transport.start();
                                             }
                                         });
        // The transport does not own plain, so it lets go of it before both leave scope.
        transport.setSource (nullptr);

        state.counters["preview_ns"] = preview.meanNs;
        state.counters["preview_worst_us"] = preview.worstUs;
        state.counters["plain_ns"] = baseline.meanNs;
        state.counters["plain_worst_us"] = baseline.worstUs;
        // Above 1 the preview costs more than the plain source: 3,000 ns against 2,000 ns gives
        // 1.5.
        state.counters["ratio"] = preview.meanNs / baseline.meanNs;
    }
    folder.deleteRecursively();
}
} // namespace

// One iteration already makes 200,000 timed calls. The counters hold the result; the benchmark's
// own milliseconds also include loading, waiting and rewinding.
BENCHMARK_CAPTURE (takePreview, fast_path, false)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (takePreview, full_path, true)->Iterations (1)->Unit (benchmark::kMillisecond);
