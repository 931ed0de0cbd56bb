// Replays the committed seeds of the overlay request fuzz target through its own entry point.
#include "../fuzz/OverlayRequests_fuzz.cpp"
#include "FuzzSeeds.h"

#include <gtest/gtest.h>

TEST (OverlayRequestsCorpus, EverySeedPassesTheFuzzChecks)
{
    EXPECT_GE (mireltest::replayFuzzSeeds ({ "overlayrequests" }, LLVMFuzzerTestOneInput), 20);
}
