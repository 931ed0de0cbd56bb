// Replays the committed seeds of the pitch analysis fuzz target through its own entry point.
#include "../../fuzz/PitchAnalysisRead_fuzz.cpp"
#include "FuzzSeeds.h"

#include <gtest/gtest.h>

TEST (PitchAnalysisCorpus, EverySeedPassesTheFuzzChecks)
{
    EXPECT_GE (mireltest::replayFuzzSeeds ({ "pitchanalysis" }, LLVMFuzzerTestOneInput), 12);
    pitchfuzz::folder().deleteRecursively();
}
