// Replays the committed seeds of the scene read fuzz target through its own entry point.
#include "../../../fuzz/SceneRead_fuzz.cpp"
#include "FuzzSeeds.h"

#include <gtest/gtest.h>

TEST (SceneReadCorpus, EverySeedPassesTheFuzzChecks)
{
    EXPECT_GE (mireltest::replayFuzzSeeds ({ "scenes" }, LLVMFuzzerTestOneInput), 5);
}
