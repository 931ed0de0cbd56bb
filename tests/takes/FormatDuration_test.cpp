#include "takes/FormatDuration.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (FormatDuration, MinutesThenHours)
{
    struct Case
    {
        double seconds;
        bool forceHours;
        const char* expected;
    };
    const Case cases[] = {
        { 0.0, false, "00:00" },      { 59.9, false, "00:59" },      { 60.0, false, "01:00" },
        { 3599.0, false, "59:59" },   { 3600.0, false, "01:00:00" }, { 61.0, true, "00:01:01" },
        { 360000.0, false, "100:00:00" }, { -5.0, false, "00:00" },  { std::nan (""), false, "00:00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatDuration (c.seconds, c.forceHours), c.expected) << c.seconds;
}
