/*
 * Runs the real-input FFT beside juce::dsp::FFT on identical noise and compares floats, then
 * inverts a spectrum back to its samples. A second test repeats the transforms under an allocation
 * counter. Both use in-place buffers of 2n floats with the signal in the first half.
 */
#include "dsp/RealFft.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>
#include <random>
#include <vector>

namespace
{
std::vector<float> noise (int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    // The zeroed second half is room for the spectrum, because the transforms work in place on 2n
    // floats.
    std::vector<float> x ((size_t) n * 2, 0.0f);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = uniform (rng);
    return x;
}
} // namespace

TEST (RealFft, SameLayoutAndScaleAsJuceFft)
{
    for (int order : { 4, 9, 11, 13 })
    {
        SCOPED_TRACE (order);
        const int n = 1 << order;
        RealFft ours (order);
        juce::dsp::FFT reference (order);
        ASSERT_EQ (ours.getSize(), n);

        for (bool onlyNonNegative : { true, false })
        {
            auto a = noise (n, (unsigned) order), b = a;
            ours.performRealOnlyForwardTransform (a.data(), onlyNonNegative);
            reference.performRealOnlyForwardTransform (b.data(), onlyNonNegative);
            // With only the non-negative bins asked for, n/2 + 1 complex bins are compared: order
            // 4 gives n = 16, hence 9 bins or 18 floats.
            const int checked = onlyNonNegative ? n + 2 : 2 * n;
            for (int i = 0; i < checked; ++i)
                ASSERT_NEAR (a[(size_t) i], b[(size_t) i], 1e-4f * std::sqrt ((float) n)) << "float " << i;
        }

        for (bool onlyNonNegative : { true, false })
        {
            auto a = noise (n, (unsigned) order + 7), b = a;
            ours.performFrequencyOnlyForwardTransform (a.data(), onlyNonNegative);
            reference.performFrequencyOnlyForwardTransform (b.data(), onlyNonNegative);
            for (int i = 0; i < 2 * n; ++i)
                ASSERT_NEAR (a[(size_t) i], b[(size_t) i], 1e-4f * std::sqrt ((float) n)) << "magnitude " << i;
        }

        // Round trip: the inverse reads bins 0..n/2 and scales by 1/n.
        const auto x = noise (n, 99);
        auto y = x;
        ours.performRealOnlyForwardTransform (y.data(), true);
        // Junk past float n + 1 would show up in the samples if the inverse read the mirrored
        // bins.
        std::fill (y.begin() + n + 2, y.end(), 12345.0f); // never read
        ours.performRealOnlyInverseTransform (y.data());
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (y[(size_t) i], x[(size_t) i], 1e-5f) << "sample " << i;
    }
}

TEST (RealFft, TransformsAllocateNothing)
{
    RealFft fft (11);
    auto x = noise (2048, 5);
    // The counter starts after the constructor and the noise buffer have done their allocating, so
    // what is counted comes from the loop.
    mireltest::allocationCount = 0;
    mireltest::countAllocations = true;
    for (int k = 0; k < 10; ++k)
    {
        fft.performRealOnlyForwardTransform (x.data(), k % 2 == 0);
        fft.performRealOnlyInverseTransform (x.data());
        fft.performFrequencyOnlyForwardTransform (x.data(), k % 2 == 1);
    }
    mireltest::countAllocations = false;
    EXPECT_EQ (mireltest::allocationCount, 0);
}
