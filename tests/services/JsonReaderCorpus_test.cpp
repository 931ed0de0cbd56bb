// Replays the committed seeds of the differential JSON reader fuzz target (the reader against the
// library's own DOM parser) through its own entry point, and the share codes' seeds too.
#include "../fuzz/JsonReader_fuzz.cpp"
#include "FuzzSeeds.h"

#include <gtest/gtest.h>

TEST (JsonReaderCorpus, EverySeedPassesTheFuzzChecks)
{
    EXPECT_GE (mireltest::replayFuzzSeeds ({ "jsonreader", "presetcode" }, LLVMFuzzerTestOneInput), 30);
}
