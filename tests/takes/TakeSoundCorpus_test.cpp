// Replays the committed seeds of the take-sound fuzz target through its own entry point (also run
// under valgrind, which sees inside the system's decoders).
#include "../fuzz/TakeSound_fuzz.cpp"
#include "FuzzSeeds.h"

#include <gtest/gtest.h>

TEST (TakeSoundCorpus, EverySeedIsRefusedOrReadsAfterItsJumps)
{
    EXPECT_GE (mireltest::replayFuzzSeeds ({ "takesound" }, LLVMFuzzerTestOneInput), 10);
}
