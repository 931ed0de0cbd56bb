/*
 * Drives the transposer with repeatable music-like signals and judges it by where exact silence
 * appears, how loud the output is and whether samples equal the input. The shift is a plain target
 * that the tests write before a process call, so a change takes effect from a block start. A
 * target set before prepare makes the transposer start active; one set afterwards goes through the
 * switch-on sequence of dry fade-out, muted latency and fade-in. Expected positions follow from a
 * 20 ms fade and a 150 ms engine latency.
 */
#include "dsp/MusicTransposer.h"

#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

using mireltest::allocationCount;
using mireltest::countAllocations;
using mireltest::pi;
using mireltest::Stereo;

namespace
{

// Music-like stereo test signal that never crosses zero exactly: offset, tones and a little noise.

Stereo music (int length, double rate, unsigned seed = 5)
{
    // The fixed seed gives the same signal on each call with the same arguments, so outputs of
    // separate runs can be compared.
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> dist (-0.02f, 0.02f);
    Stereo s { std::vector<float> ((size_t) length), std::vector<float> ((size_t) length) };
    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        s.l[(size_t) i] = 0.3f + 0.2f * (float) std::sin (2 * pi * 330 * t) + 0.1f * (float) std::sin (2 * pi * 1210 * t) + dist (gen);
        s.r[(size_t) i] = 0.3f + 0.2f * (float) std::sin (2 * pi * 440 * t + 1.0) + 0.1f * (float) std::sin (2 * pi * 2500 * t) + dist (gen);
    }
    return s;
}

// Feeds the signal in blocks; targetFor(blockStart) gives the shift for each block.
template <typename Target>
Stereo runBlocks (MusicTransposer& t, Stereo s, int block, Target targetFor)
{
    // The signal is taken by value and processed in place, which leaves the caller's input intact
    // for comparison.
    const int length = (int) s.l.size();
    for (int start = 0; start < length; start += block)
    {
        t.targetSemitones = targetFor (start);
        t.process (s.l.data() + start, s.r.data() + start, std::min (block, length - start));
    }
    return s;
}

// A start of -1 with length 0 means that no sample was zero in both channels.
struct ZeroRun
{
    int start = -1, length = 0;
};

// Longest run of exact zeros in both channels.
ZeroRun longestZeroRun (const Stereo& s, int from = 0)
{
    ZeroRun best, current;
    for (int i = from; i < (int) s.l.size(); ++i)
    {
        if (s.l[(size_t) i] == 0.0f && s.r[(size_t) i] == 0.0f)
        {
            // The old length is tested before it is raised, so start is stored only on the first
            // zero of a run.
            if (current.length++ == 0)
                current.start = i;
            // The strict comparison keeps the earliest of several runs of equal length.
            if (current.length > best.length)
                best = current;
        }
        else
            current = {};
    }
    return best;
}
} // namespace

//==============================================================================
TEST (MusicTransposer, ZeroShiftIsBitExactForAnyBlockSize)
{
    const auto in = music (30000, 48000.0);
    // Covers single samples as well as 10000, which is above the 4096-sample maximum block and has
    // to be split inside process.
    for (int block : { 1, 64, 4096, 10000 })
    {
        MusicTransposer t;
        t.prepare (48000.0);
        const auto out = runBlocks (t, in, block, [] (int) { return 0; });
        EXPECT_EQ (out.l, in.l) << block;
        EXPECT_EQ (out.r, in.r) << block;
    }
}

TEST (MusicTransposer, SwitchingOnFadesOutMutesTheLatencyThenFadesIn)
{
    for (double rate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        const int block = 512, switchAt = 10 * block;
        const auto in = music (40000, rate);
        MusicTransposer t;
        t.prepare (rate);
        const auto out = runBlocks (t, in, block, [&] (int start) { return start >= switchAt ? 3 : 0; });

        // 7200 samples at 48 kHz and 6615 at 44.1 kHz; the fade below is 960 and 882 samples.
        const int latency = (int) std::lround (rate * 0.15);
        EXPECT_EQ (t.getEngineLatency(), latency);
        const int fade = (int) std::lround (rate * 0.02);

        // Untouched before the switch.
        for (int i = 0; i < switchAt; ++i)
            ASSERT_EQ (out.l[(size_t) i], in.l[(size_t) i]) << i;

        // Dry fade-out: the gain falls by 1/fade per sample.
        const auto zeros = longestZeroRun (out);
        // The first exact zero marks the end of the dry fade, so its distance from the switch is
        // the fade length.
        const int fadeOutLength = zeros.start - switchAt;
        EXPECT_NEAR (fadeOutLength, fade, 2);
        const int i = switchAt + fadeOutLength / 2;
        EXPECT_NEAR (out.l[(size_t) i] / in.l[(size_t) i], 0.5f, 0.01f);

        // Silence: the rest of the slice in which the fade ended, then the engine latency.
        const int sliceEnd = (zeros.start / block + 1) * block;
        // At 48 kHz, a run starting at 6080 lies in the slice that ends at 6144, so 64 zeros are
        // left there and 7200 follow for the latency: 7264 in all.
        EXPECT_EQ (zeros.length, sliceEnd - zeros.start + latency);

        // Fade-in of the transposed music: quiet at first, full level after about 20 ms.
        const int back = zeros.start + zeros.length;
        // The first 48 samples are about a twentieth of the fade, so their peak must stay far
        // below the peak taken once the fade is over.
        float early = 0.0f, late = 0.0f;
        for (int k = 0; k < 48; ++k)
            early = std::max (early, std::abs (out.l[(size_t) (back + k)]));
        for (int k = fade + 200; k < fade + 2000; ++k)
            late = std::max (late, std::abs (out.l[(size_t) (back + k)]));
        EXPECT_LT (early, 0.05f * late);
        EXPECT_GT (late, 0.3f);
        EXPECT_TRUE (t.isActive());
        EXPECT_EQ (t.getAppliedSemitones(), 3);
    }
}

TEST (MusicTransposer, ChangesBetweenShiftsWithoutGapOrRestart)
{
    // A case holds first until switchAt, second for secondBlocks blocks and third until the end.
    // In the first case second equals third, so its block count has no effect.
    struct Case
    {
        const char* name;
        int first, second, third;
        int secondBlocks; // how long the second shift is held
    };
    // +3 -> +5 retunes in place; +3 -> 0 -> +3 turns the fade back up before it ends.
    const Case cases[] = { { "3 to 5", 3, 5, 5, 40 }, { "3 to 0 and back", 3, 0, 3, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int block = 512, switchAt = 40 * block;
        const auto in = music (60000, 48000.0);
        MusicTransposer t;
        // Set before prepare, so the transposer is active at once and no dry fade-out comes first.
        t.targetSemitones = c.first;
        t.prepare (48000.0);
        EXPECT_TRUE (t.isActive());
        // In the second case the zero shift lasts one block of 512 samples, less than the
        // 960-sample fade, so the shift returns while the transposed music is still audible.
        const auto out = runBlocks (t, in, block, [&] (int start) {
            return start < switchAt ? c.first : start < switchAt + c.secondBlocks * block ? c.second : c.third;
        });

        // After the engine's own start-up, no exact silence and no dip in level.
        EXPECT_LT (longestZeroRun (out, 9000).length, 2);
        // Level of the left channel over 1024 samples from w. The caller must leave that many
        // samples after w, which is why the last loop stops 1024 before the end.
        auto rmsAt = [&] (int w) {
            double sum = 0.0;
            for (int k = 0; k < 1024; ++k)
                sum += (double) out.l[(size_t) (w + k)] * out.l[(size_t) (w + k)];
            return std::sqrt (sum / 1024);
        };
        // The 8192 samples before the switch give 32 window starts 256 apart, so adding a 32nd of
        // each level yields their mean.
        double steady = 0.0;
        for (int w = switchAt - 8192; w < switchAt; w += 256)
            steady += rmsAt (w) / 32.0;
        // A restart would leave some 7000 samples near silence; the level only wobbles with the signal.
        for (int w = switchAt - 4096; w < (int) in.l.size() - 1024; w += 256)
            ASSERT_GT (rmsAt (w), 0.35 * steady) << "window at " << w;
        EXPECT_EQ (t.getAppliedSemitones(), c.third);
    }
}

TEST (MusicTransposer, SwitchingOffFadesToDryWithoutMutedLatency)
{
    const int block = 512, switchAt = 30 * block;
    const auto in = music (40000, 48000.0);
    MusicTransposer t;
    t.targetSemitones = 4;
    t.prepare (48000.0);
    const auto out = runBlocks (t, in, block, [&] (int start) { return start >= switchAt ? 0 : 4; });

    // The search starts at 9000 to leave out the engine's start-up, whose silence would otherwise
    // be the longest run.
    const auto zeros = longestZeroRun (out, 9000);
    // The fade needs about 960 samples, so silence before switchAt + 900 would mean that the
    // transposed music was cut off. The fade ends near 16320 and its slice at 16384, which leaves
    // some 64 zeros.
    EXPECT_GE (zeros.start, switchAt + 900);
    EXPECT_LT (zeros.length, block); // only the rest of the slice where the fade ended
    EXPECT_FALSE (t.isActive());
    // The dry music is back at full level once the fade-in is over.
    for (int i = zeros.start + zeros.length + 1000; i < (int) in.l.size(); ++i)
        ASSERT_EQ (out.l[(size_t) i], in.l[(size_t) i]) << i;
}

TEST (MusicTransposer, LongBlocksAreSlicedLikeShortOnes)
{
    const auto in = music (3 * 10000, 48000.0);
    // Builds both transposers in the same way, so any difference between the outputs comes from
    // the block sizes alone.
    auto fresh = [] {
        auto t = std::make_unique<MusicTransposer>();
        t->targetSemitones = -2;
        t->prepare (48000.0);
        return t;
    };
    auto whole = fresh();
    auto sliced = fresh();
    const auto a = runBlocks (*whole, in, 10000, [] (int) { return -2; });
    auto b = in;
    // The inner loop moves start through 4096 + 4096 + 1808 = 10000 samples and then takes them
    // back, so that the outer step does not count them twice.
    for (int start = 0; start < (int) in.l.size(); start += 10000)
        for (int n : { 4096, 4096, 1808 })
        {
            sliced->process (b.l.data() + start, b.r.data() + start, n);
            start += n;
            if (n == 1808)
                start -= 10000;
        }
    EXPECT_EQ (a.l, b.l);
    EXPECT_EQ (a.r, b.r);
    // The hand-made slices above rest on this limit; if it changes, they have to change with it.
    EXPECT_EQ (whole->getMaxBlock(), 4096);
}

TEST (MusicTransposer, OneChannelIsTransposedLikeTwoEqualChannels)
{
    const auto in = music (20000, 48000.0);
    MusicTransposer mono, stereo;
    mono.targetSemitones = stereo.targetSemitones = 5;
    mono.prepare (48000.0);
    stereo.prepare (48000.0);

    auto monoOut = in.l;
    Stereo both { in.l, in.l };
    // The blocks are a fixed 1000 samples, so the signal length must stay a multiple of 1000 or
    // the last call would run past the end.
    for (int start = 0; start < (int) in.l.size(); start += 1000)
    {
        mono.process (monoOut.data() + start, nullptr, 1000);
        stereo.process (both.l.data() + start, both.r.data() + start, 1000);
    }
    EXPECT_EQ (monoOut, both.l);
}

TEST (MusicTransposer, IgnoresEmptyCalls)
{
    MusicTransposer t;
    t.prepare (48000.0);
    // Set after prepare, so only a process call could start the switch. Neither a null left
    // channel nor a length of zero may do so.
    t.targetSemitones = 3;
    float x[4] = { 0.1f, 0.2f, 0.3f, 0.4f };
    t.process (nullptr, x, 4);
    t.process (x, x, 0);
    EXPECT_FALSE (t.isActive());
    EXPECT_FLOAT_EQ (x[3], 0.4f);
}

TEST (MusicTransposer, ProcessDoesNotAllocateEvenWhenSwitching)
{
    const auto in = music (48000, 48000.0);
    MusicTransposer t;
    t.prepare (48000.0);
    // Copied before counting starts, since the copy itself allocates.
    auto buffer = in;

    allocationCount = 0;
    countAllocations = true;
    for (int start = 0; start < (int) buffer.l.size(); start += 480)
    {
        // The target is read at block starts 480 apart, so the changes fall at 8160, 30240 and
        // 40320: switching on, retuning while active and switching off are all counted.
        t.targetSemitones = start < 8000 ? 0 : start < 30000 ? 7 : start < 40000 ? -12 : 0;
        t.process (buffer.l.data() + start, buffer.r.data() + start, 480);
    }
    // Counting stops before the check so that allocations made by the test framework are not
    // included.
    countAllocations = false;
    EXPECT_EQ (allocationCount, 0);
}
