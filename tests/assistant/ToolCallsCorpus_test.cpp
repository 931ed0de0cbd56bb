// Replays the committed seeds of the tool-calls fuzz target through its own entry point.
#include "fuzz/ToolCalls_fuzz.cpp"
#include "FuzzSeeds.h"

#include <gtest/gtest.h>

TEST (ToolCallsCorpus, EverySeedPassesTheFuzzChecks)
{
    EXPECT_GE (mireltest::replayFuzzSeeds ({ "toolcalls" }, LLVMFuzzerTestOneInput), 12);
}
