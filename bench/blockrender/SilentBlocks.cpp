// Runs the processor at its first-start settings on a silent microphone with no music, after a
// warm-up of a voice and then silence, for counting the instructions of a resting block:
//
//   valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no mirel_silent_blocks [BLOCKS] [BLOCK_SIZE] [REST_SECONDS]
//
// Only the measured blocks are collected; the total divided by BLOCKS is the cost of one block.
// Valgrind does not flush denormals as the processor asks, so what it counts is a resting block
// of a machine without that: run alone, the tool prints the thread CPU time of a block (the
// least of ten runs of BLOCKS blocks), and perf record shows where it goes.
#include "../ProcessorBlockBench.h"

#include <valgrind/callgrind.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace
{
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}
} // namespace

int main (int argc, char** argv)
{
    const int blocks = argc > 1 ? std::atoi (argv[1]) : 3000;
    const int blockSize = argc > 2 ? std::atoi (argv[2]) : 128;
    if (blocks <= 0 || blockSize <= 0 || blockSize > benchsupport::ProcessorFixture::blockSize * 64)
    {
        std::fprintf (stderr, "usage: %s [BLOCKS] [BLOCK_SIZE]\n", argv[0]);
        return 2;
    }
    benchsupport::ProcessorFixture fixture ({});
    auto& p = *fixture.processor;
    p.prepareToPlay (benchsupport::ProcessorFixture::rate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    // A voice for a second, then a minute of silence (or as many seconds as asked): the tails
    // have died away.
    const double restSeconds = argc > 3 ? std::atof (argv[3]) : 60.0;
    const double rate = benchsupport::ProcessorFixture::rate;
    const int voiceBlocks = (int) (rate / blockSize), restBlocks = (int) (restSeconds * rate / blockSize);
    double phase = 0.0;
    for (int k = 0; k < voiceBlocks + restBlocks; ++k)
    {
        buffer.clear();
        if (k < voiceBlocks)
            for (int i = 0; i < blockSize; ++i, phase += juce::MathConstants<double>::twoPi * 220.0 / rate)
                buffer.setSample (0, i, 0.3f * (float) std::sin (phase));
        p.processBlock (buffer, midi);
    }

    const auto runBlocks = [&] {
        for (int k = 0; k < blocks; ++k)
        {
            buffer.clear();
            p.processBlock (buffer, midi);
        }
    };
    if (RUNNING_ON_VALGRIND)
    {
        CALLGRIND_START_INSTRUMENTATION;
        CALLGRIND_TOGGLE_COLLECT;
        runBlocks();
        CALLGRIND_TOGGLE_COLLECT;
        std::printf ("%d blocks of %d frames\n", blocks, blockSize);
    }
    else
    {
        double least = 1.0e30;
        for (int run = 0; run < 10; ++run)
        {
            const double start = threadCpuSeconds();
            runBlocks();
            least = std::min (least, threadCpuSeconds() - start);
        }
        std::printf ("%d blocks of %d frames: %.3f us of thread CPU time a block, %.3f %% of its deadline\n", blocks,
                     blockSize, least / blocks * 1.0e6, least / blocks / (blockSize / rate) * 100.0);
    }
    if (std::getenv ("MIREL_SILENT_BLOCKS_DEBUG") != nullptr)
    {
        float peak = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                peak = std::max (peak, std::abs (buffer.getSample (ch, i)));
        std::printf ("last block peak %g\n", (double) peak);
    }
    return 0;
}
