/*
 * Pins three properties of the framed spectral pass: its sizes follow the sample rate, an
 * unchanged spectrum gives the input back, and a stop leaves the output as it was. run() hands a
 * callback the frame index and spectrum, and asks a stop check between blocks of frames. The tests
 * count both kinds of call in captured variables, so the order of frames and the spacing of checks
 * are pinned too.
 */
#include "takes/analysis/NoiseAndReverb.h"
#include "takes/analysis/SpectralFrames.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct RateCase
{
    double rate;
    int size, hop, reverbDelay;
};

// reverbDelay is 50 ms in hops, rounded: 44100 Hz gives 2205 / 512 = 4.31, so 4; 384000 Hz gives
// 19200 / 4096 = 4.69, so 5.
const RateCase rateCases[] = { { 44100.0, 2048, 512, 4 }, { 48000.0, 4096, 1024, 2 }, { 96000.0, 8192, 2048, 2 },
                               { 8000.0, 512, 128, 3 }, { 384000.0, 16384, 4096, 5 },
                               // 2.5 and 3.5 hops to 50 ms: halves go to the even neighbour
                               { 25600.0, 2048, 512, 2 }, { 71680.0, 4096, 1024, 4 } };
} // namespace

TEST (SpectralFrames, FrameSizeHopAndReverbDelayFollowTheRate)
{
    for (const auto& c : rateCases)
    {
        SpectralFrames frames (c.rate);
        EXPECT_EQ (frames.size, c.size) << c.rate;
        EXPECT_EQ (1 << frames.order, frames.size) << c.rate;
        EXPECT_EQ (frames.hop, c.hop) << c.rate;
        EXPECT_EQ (reverbDelayFrames (frames.hop, c.rate), c.reverbDelay) << c.rate;
    }
}

TEST (SpectralFrames, AnUntouchedSpectrumGivesTheInputBackToTheLastSample)
{
    for (const double rate : mireltest::testRates)
    {
        SpectralFrames frames (rate);
        // Odd length, loud first and last samples: the edges are where a missing frame shows.
        auto x = mireltest::uniformNoise ((int) (0.7 * rate) + 37, 5, 0.8f);
        x.front() = 0.9f;
        x.back() = -0.9f;
        std::vector<float> y (x.size(), 0.0f);
        int seen = 0;
        // The callback leaves the spectrum alone; comparing with seen++ fails on a skipped,
        // repeated or reordered frame.
        ASSERT_TRUE (frames.run (x.data(), y.data(), (int) x.size(), [&] (int i, std::complex<float>*) { EXPECT_EQ (i, seen++); }, {}));
        EXPECT_EQ (seen, frames.numFrames ((int) x.size()));
        double worst = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
            worst = std::max (worst, (double) std::abs (y[i] - x[i]));
        EXPECT_LT (worst, 2e-6) << rate;
        EXPECT_NEAR (y.front(), x.front(), 2e-6) << rate;
        EXPECT_NEAR (y.back(), x.back(), 2e-6) << rate;
    }
}

TEST (SpectralFrames, AStopBeforeEvery256thFrameLeavesTheOutputUntouched)
{
    SpectralFrames frames (48000.0);
    const int count = 1100 * frames.hop; // frames 0..1102: the checks before 0, 256, 512, 768, 1024
    auto x = mireltest::uniformNoise (count, 9, 0.5f);
    struct Case
    {
        int stopAtCall; // 0: never
        bool finished;
        int framesSeen;
    };
    for (const auto& c : { Case { 1, false, 0 }, Case { 3, false, 512 }, Case { 5, false, 1024 }, Case { 0, true, 1103 } })
    {
        // 7 is a marker: exact equality after a stop shows that not even zeros were written.
        std::vector<float> y ((size_t) count, 7.0f);
        int calls = 0, seen = 0;
        // The third check comes before frame 512, so stopAtCall 3 sees 512 frames. With 0 the
        // counter, already 1 at the first check, never matches.
        const bool done = frames.run (x.data(), y.data(), count, [&] (int, std::complex<float>*) { ++seen; },
                                      [&] { return ++calls == c.stopAtCall; });
        EXPECT_EQ (done, c.finished) << c.stopAtCall;
        EXPECT_EQ (seen, c.framesSeen) << c.stopAtCall;
        EXPECT_EQ (calls, c.stopAtCall == 0 ? 5 : c.stopAtCall);
        if (! done)
        {
            EXPECT_EQ (std::count (y.begin(), y.end(), 7.0f), count) << "output written before the end";
        }
    }
}
