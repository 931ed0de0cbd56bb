/*
 * Checks the text made for durations, byte counts and time left against tables of exact strings.
 * Each test walks its own table with EXPECT_EQ, so a wrong row is reported with its input and the
 * later rows still run. The rows sit mostly on both sides of a rounding step or a change of unit,
 * where a small change in the formatting would show first.
 */
#include "takes/FormatDuration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Seconds are cut, not rounded: 59.9 gives 00:59. Hours appear from 3600 s, or earlier with
// forceHours, and don't wrap into days, so 360000 s is 100:00:00. Negative and NaN input reads as
// zero.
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
        { 3599.0, false, "59:59" },   { 3600.0, false, "01:00:00" }, { 61.0, true, "00:01:01" }, { 5.0, true, "00:00:05" },
        { 360000.0, false, "100:00:00" }, { -5.0, false, "00:00" },  { std::nan (""), false, "00:00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatDuration (c.seconds, c.forceHours), c.expected) << c.seconds;
}

TEST (FormatDuration, SizesInMegabytesAndGigabytes)
{
    struct Case
    {
        juce::int64 bytes;
        const char* expected;
    };
    // The unit is picked from the bytes before rounding, which is why 1073741823 gives 1024 MB and
    // not 1.0 GB. The decimal goes away at 100 GB.
    const Case cases[] = {
        { 0, "0 MB" },
        { 2621440, "2 MB" },             // 2.5 MB: half to even
        { 3670016, "4 MB" },             // 3.5 MB
        { 1073741823, "1024 MB" },       // a byte short of a GB
        { 1073741824, "1.0 GB" },
        { 1127428916, "1.1 GB" },        // just over 1.05 GB: one decimal, halves up
        { 106837311488, "99.5 GB" },
        { 107374182400, "100 GB" },
        { 269509197824, "251 GB" },      // 251.0
        { 270582939648, "252 GB" },      // 252.0
        { 268972326912, "250 GB" },      // 250.5 GB: half to even
        { -5, "0 MB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatSize (c.bytes), c.expected) << c.bytes;
}

// Decimal units: a take of 12 345 678 bytes is 12.3 MB, as the file manager says, not 11.8.
TEST (FormatDuration, DecimalSizesInTheUnitTheRoundedFigureReaches)
{
    struct Case
    {
        juce::int64 bytes;
        const char* expected;
    };
    // Here the unit is picked after rounding: 999950 bytes is 999.95 KB, which would round to
    // 1000.0 KB, so it moves up to 1.0 MB. GB is the last unit, however large the number.
    const Case cases[] = {
        { -5, "0 bytes" },          { 0, "0 bytes" },          { 1, "1 byte" },           { 999, "999 bytes" },
        { 1000, "1.0 KB" },         { 1024, "1.0 KB" },        { 999949, "999.9 KB" },    { 999950, "1.0 MB" },
        { 1048576, "1.0 MB" },      { 12345678, "12.3 MB" },   { 999950000, "1.0 GB" },   { 1073741824, "1.1 GB" },
        { 25000000000000, "25000.0 GB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatDecimalSize (c.bytes), c.expected) << c.bytes;
}

TEST (FormatDuration, TimeLeftInMinutesThenHours)
{
    struct Case
    {
        double seconds;
        const char* expected;
    };
    // Halves round to even: 150 s is 2.5 min and gives 2, 12600 s is 3.5 h and gives 4. Nothing
    // reads below 1 min, and 99 full hours, infinity and NaN all give 99+ h.
    const Case cases[] = {
        { 0.0, "1 min" },      { 10.0, "1 min" },      { 89.0, "1 min" },      { 91.0, "2 min" },
        { 150.0, "2 min" },    { 3599.0, "60 min" },   { 3600.0, "1 h" },      { 5400.0, "2 h" },
        { 9000.0, "2 h" },     { 12600.0, "4 h" },     { 356399.0, "99 h" },   { 356400.0, "99+ h" },
        { std::numeric_limits<double>::infinity(), "99+ h" }, { std::nan (""), "99+ h" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatTimeLeft (c.seconds), c.expected) << c.seconds;
}
