// Replays the committed seeds of the remark file fuzz target through its own entry point.
#include "../fuzz/RemarkStyles_fuzz.cpp"
#include "FuzzSeeds.h"

#include <gtest/gtest.h>

TEST (RemarkStylesCorpus, EverySeedPassesTheFuzzChecks)
{
    EXPECT_GE (mireltest::replayFuzzSeeds ({ "remarkstyles" }, LLVMFuzzerTestOneInput), 6);
}
