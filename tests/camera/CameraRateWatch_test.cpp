/*
 * Drives one CameraRateWatch with a rate per second and compares the verdict after each update.
 * The watch keeps its state between calls, so the order of the seconds within a case is part of
 * the test. The second test reads the mean of the recent rates and the fields that a disabled
 * update clears.
 */
#include "camera/CameraRateWatch.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The arguments of one update call and the verdict expected from it.
struct Second
{
    float measured;
    float nominal;
    const char* camera; // nullptr: the watch is disabled
    bool verdict;
};
} // namespace

TEST (CameraRateWatch, VerdictsSecondBySecond)
{
    // At a nominal 30, a measured 20 is 67 per cent and counts as slow, 28 is 93 per cent and
    // counts as good, and 24 is 80 per cent, between the limits. After a reset the next second
    // primes again, so a verdict needs five slow seconds. In the half-frame case 30.5 and 29.5 lie
    // a whole frame apart and still pass, because each is within half a frame of the first 30.
    struct Case
    {
        const char* name;
        std::vector<Second> seconds;
    } cases[] = {
        { "the first second primes, four slow ones raise, three good ones clear",
          { { 30, 30, "A", false }, { 20, 30, "A", false }, { 20, 30, "A", false }, { 20, 30, "A", false },
            { 20, 30, "A", true }, { 28, 30, "A", true }, { 28, 30, "A", true }, { 28, 30, "A", false } } },
        { "between 75 and 90 per cent: neither raises nor clears, and both counts start over",
          { { 30, 30, "A", false }, { 20, 30, "A", false }, { 20, 30, "A", false }, { 20, 30, "A", false },
            { 24, 30, "A", false }, { 20, 30, "A", false }, { 20, 30, "A", false }, { 20, 30, "A", false },
            { 20, 30, "A", true }, { 28, 30, "A", true }, { 28, 30, "A", true }, { 24, 30, "A", true },
            { 28, 30, "A", true }, { 28, 30, "A", true }, { 28, 30, "A", false } } },
        { "a nominal change of more than half a frame resets at once",
          { { 30, 30, "A", false }, { 20, 30, "A", false }, { 20, 30, "A", false }, { 20, 30, "A", false },
            { 20, 30, "A", true }, { 20, 25, "A", false }, { 15, 25, "A", false }, { 15, 25, "A", false },
            { 15, 25, "A", false }, { 15, 25, "A", true } } },
        { "a change of half a frame or less is the same rate",
          { { 30, 30, "A", false }, { 20, 30.5f, "A", false }, { 20, 29.5f, "A", false }, { 20, 30, "A", false },
            { 20, 30, "A", true } } },
        { "another camera or a disabled watch resets",
          { { 30, 30, "A", false }, { 20, 30, "A", false }, { 20, 30, "A", false }, { 20, 30, "A", false },
            { 20, 30, "A", true }, { 20, 30, "B", false }, { 20, 30, "B", false }, { 20, 30, nullptr, false },
            { 20, 30, "B", false }, { 20, 30, "B", false }, { 20, 30, "B", false }, { 20, 30, "B", false },
            { 20, 30, "B", true } } },
        { "no nominal rate never measures",
          { { 5, 0, "A", false }, { 5, 0, "A", false }, { 5, 0, "A", false }, { 5, 0, "A", false }, { 5, 0, "A", false } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new watch for each case, so no counts carry over.
        mrcam::CameraRateWatch watch;
        for (size_t i = 0; i < c.seconds.size(); ++i)
        {
            const auto& s = c.seconds[i];
            const bool enabled = s.camera != nullptr;
            EXPECT_EQ (watch.update (s.measured, s.nominal, enabled, enabled ? s.camera : ""), s.verdict) << "second " << i;
        }
    }
}

TEST (CameraRateWatch, ReportsTheMeanOfItsLastFourRates)
{
    mrcam::CameraRateWatch watch;
    EXPECT_FLOAT_EQ (watch.recentMean(), 0.0f);
    watch.update (30, 30, true, "A");
    EXPECT_FLOAT_EQ (watch.recentMean(), 0.0f) << "the priming second is not a measurement";
    for (float rate : { 10.0f, 20.0f })
        watch.update (rate, 30, true, "A");
    EXPECT_FLOAT_EQ (watch.recentMean(), 15.0f);
    for (float rate : { 20.0f, 20.0f, 24.0f })
        watch.update (rate, 30, true, "A");
    // The rates were 10, 20, 20, 20, 24; the 10 has dropped out, and 84 / 4 = 21.
    EXPECT_FLOAT_EQ (watch.recentMean(), 21.0f);

    // Disabling forgets the camera even though its name is still passed.
    watch.update (20, 30, false, "A");
    EXPECT_TRUE (watch.cameraId.isEmpty());
    EXPECT_FLOAT_EQ (watch.nominal, 0.0f);
    EXPECT_FLOAT_EQ (watch.recentMean(), 0.0f);
}
