#include "takes/TakeMixer.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

// The preview runs the mixer on the audio thread: neither path allocates, and a plan whose colour
// changes preset or amount between blocks reconfigures it without allocating either.
TEST (TakeMixerAllocations, BlocksOfBothPathsAllocateNothing)
{
    TakeMixPlan fast;
    fast.endSample = 48000;
    fast.fadeInSamples = 2000;
    fast.silenceCount = 1;
    fast.silences[0] = { 1000, 3000 };
    fast.silenceRampSamples = 576;
    auto full = fast;
    full.regionCount = 1;
    full.regions[0] = { 500, 5000, 2.0f, 0.5f };
    full.regionRampSamples = 960;
    full.masterPreset = 2;
    auto other = full;
    other.masterPreset = 5;
    other.masterAmount = 30.0f;

    std::vector<float> line (256, 0.1f), l (256), r (256);
    const TakeMixer::Line lines[2] { { line.data(), line.data() }, { line.data(), line.data() } };
    TakeMixer mixer;
    mixer.prepare (48000.0);

    mireltest::allocationCount = 0;
    mireltest::countAllocations = true;
    for (int b = 0; b < 30; ++b)
    {
        const auto& plan = b % 3 == 0 ? fast : b % 3 == 1 ? full : other;
        mixer.process (lines, 2, l.data(), r.data(), 256, (juce::int64) b * 256, plan);
    }
    mireltest::countAllocations = false;
    EXPECT_EQ (mireltest::allocationCount, 0);
    EXPECT_EQ (mixer.fastPathCalls(), 10);
}
