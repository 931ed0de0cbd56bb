// Replays the committed seeds of the assistant-stores fuzz target through its own entry point.
#include "fuzz/AssistantStores_fuzz.cpp"
#include "FuzzSeeds.h"

#include <gtest/gtest.h>

TEST (AssistantStoresCorpus, EverySeedPassesTheFuzzChecks)
{
    EXPECT_GE (mireltest::replayFuzzSeeds ({ "assistantstores" }, LLVMFuzzerTestOneInput), 20);
}
