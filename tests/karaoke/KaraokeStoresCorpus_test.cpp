// Replays the committed seeds of the karaoke stores fuzz target through its own entry point.
#include "../fuzz/KaraokeStores_fuzz.cpp"
#include "FuzzSeeds.h"

#include <gtest/gtest.h>

TEST (KaraokeStoresCorpus, EverySeedPassesTheFuzzChecks)
{
    EXPECT_GE (mireltest::replayFuzzSeeds ({ "karaoke" }, LLVMFuzzerTestOneInput), 8);
}
