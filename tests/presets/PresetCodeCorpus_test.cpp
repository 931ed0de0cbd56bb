// Replays the committed seeds of the preset-code fuzz target through its own entry point.
#include "../fuzz/PresetCode_fuzz.cpp"
#include "FuzzSeeds.h"

#include <gtest/gtest.h>

TEST (PresetCodeCorpus, EverySeedPassesTheFuzzChecks)
{
    // the host the fuzzer's initialiser would make, owned here
    auto host = std::make_unique<mireltest::ParameterHost>();
    presetcodefuzz::host = host.get();
    EXPECT_GE (mireltest::replayFuzzSeeds ({ "presetcode" }, LLVMFuzzerTestOneInput), 10);
    presetcodefuzz::host = nullptr;
}
