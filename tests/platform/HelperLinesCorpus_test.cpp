// Replays the committed seeds of the helper line reader's fuzz target through its own entry point.
#include "../fuzz/HelperLines_fuzz.cpp"
#include "FuzzSeeds.h"

#include <gtest/gtest.h>

TEST (HelperLinesCorpus, EverySeedPassesTheFuzzChecks)
{
    EXPECT_GE (mireltest::replayFuzzSeeds ({ "helperlines" }, LLVMFuzzerTestOneInput), 6);
}
