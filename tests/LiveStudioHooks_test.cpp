// Built without the program's start-up registrations, as the plug-in is.

#include "LiveStudioHooks.h"
#include "support/CapturedLog.h"
#include <gtest/gtest.h>

TEST (LiveStudioHooks, PluginBuildSetsNoHooks)
{
    mireltest::CapturedLog log;
    EXPECT_EQ (makeLivePage.load(), nullptr);
    EXPECT_EQ (livestreamAvailabilityProbe.load(), nullptr);
    EXPECT_EQ (killSwitchMatcher.load(), nullptr);

    // With no probe set, the answer is "available" with empty texts. A second call must return the
    // same object, and asking must not write to the log.
    const auto& a = getLivestreamAvailability();
    EXPECT_TRUE (a.available);
    EXPECT_TRUE (a.reason.isEmpty());
    EXPECT_TRUE (a.gpuText.isEmpty());
    EXPECT_EQ (&getLivestreamAvailability(), &a);
    EXPECT_TRUE (log.lines().isEmpty());
}
