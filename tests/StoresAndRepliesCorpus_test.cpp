// Replays the committed seeds of the stores-and-replies fuzz target through its own entry point.
#include "fuzz/StoresAndReplies_fuzz.cpp"
#include "FuzzSeeds.h"

#include <gtest/gtest.h>

TEST (StoresAndRepliesCorpus, EverySeedPassesTheFuzzChecks)
{
    ASSERT_EQ (LLVMFuzzerInitialize (nullptr, nullptr), 0);
    EXPECT_GE (mireltest::replayFuzzSeeds ({ "storesandreplies" }, LLVMFuzzerTestOneInput), 20);
    home.deleteRecursively(); // this test's process ends without exit handlers
}
