// Replays the committed seeds of the chat-formats fuzz target through its own entry point.
#include "fuzz/ChatFormats_fuzz.cpp"
#include "FuzzSeeds.h"

#include <gtest/gtest.h>

TEST (ChatFormatsCorpus, EverySeedPassesTheFuzzChecks)
{
    EXPECT_GE (mireltest::replayFuzzSeeds ({ "chatformats" }, LLVMFuzzerTestOneInput), 40);
}
