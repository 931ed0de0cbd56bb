// Replays the committed seeds of the JSON stores fuzz target through its own entry point.
#include "../fuzz/JsonStores_fuzz.cpp"
#include "FuzzSeeds.h"

#include <gtest/gtest.h>

TEST (JsonStoresCorpus, EverySeedPassesTheFuzzChecks)
{
    EXPECT_GE (mireltest::replayFuzzSeeds ({ "jsonstores" }, LLVMFuzzerTestOneInput), 20);
}
