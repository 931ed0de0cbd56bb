// Replays the committed seeds of the take edit fuzz target through its own entry point.
#include "../fuzz/TakeEditLoad_fuzz.cpp"
#include "FuzzSeeds.h"

#include <gtest/gtest.h>

TEST (TakeEditCorpus, EverySeedPassesTheFuzzChecks)
{
    EXPECT_GE (mireltest::replayFuzzSeeds ({ "takeedit" }, LLVMFuzzerTestOneInput), 30);
}
