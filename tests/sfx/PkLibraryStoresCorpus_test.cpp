// Replays the committed seeds of the PK library stores fuzz target through its own entry point.
#include "fuzz/PkLibraryStores_fuzz.cpp"
#include "FuzzSeeds.h"

#include <gtest/gtest.h>

TEST (PkLibraryStoresCorpus, EverySeedPassesTheFuzzChecks)
{
    ASSERT_EQ (LLVMFuzzerInitialize (nullptr, nullptr), 0);
    EXPECT_GE (mireltest::replayFuzzSeeds ({ "pklibrary" }, LLVMFuzzerTestOneInput), 10);
    pklibraryfuzz::home().deleteRecursively(); // this test's process ends without exit handlers
}
