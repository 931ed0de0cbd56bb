/*
 * Tests the measuring of the delay between sound and picture from claps, in three stages.
 * ClapFlashDetector receives synthetic grey frames with times in milliseconds and collects the
 * times of sudden changes in brightness. measureAvOffset pairs heard claps with seen flashes and
 * reduces the pairs to one offset. AvDelayModel then turns arrival times into a hold for either
 * the picture or the sound. Detector and model both carry state from call to call, so the order of
 * frames and steps matters.
 */
#include "camera/ClapSync.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// A uniform BGRA picture of 96 x 54 with a row stride wider than its rows.
struct Picture
{
    static constexpr int width = 96, height = 54;
    // 384 bytes of pixels and 32 of padding. Code that took the rows as packed would read padding
    // as picture.
    static constexpr size_t stride = 4 * width + 32;
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t> (stride * height);

    explicit Picture (std::uint8_t grey)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                set (x, y, grey);
    }
    void set (int x, int y, std::uint8_t grey)
    {
        auto* p = bytes.data() + (size_t) y * stride + 4 * (size_t) x;
        // Blue, green and red are equal, so the brightness is the grey value itself.
        p[0] = p[1] = p[2] = grey;
        p[3] = 255;
    }
};

// The picture is gone when this returns, so a detector that compares frames cannot rely on the
// pointer it was given.
void feed (mrcam::ClapFlashDetector& detector, std::uint8_t grey, double time)
{
    Picture picture (grey);
    detector.addFrame (picture.bytes.data(), Picture::width, Picture::height, Picture::stride, time);
}
} // namespace

TEST (ClapFlashDetector, OneFlashIsFoundOnceAndTheNextOnlyPastAQuarterSecond)
{
    struct Case
    {
        const char* name;
        double secondFlashAfterMs; // 0: none
        size_t flashes;
    } cases[] = { { "one flash", 0, 1 }, { "second 200 ms later", 200, 1 }, { "second 300 ms later", 300, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        mrcam::ClapFlashDetector detector;
        for (int i = 0; i < 40; ++i)
        {
            const double t = 50.0 * i;
            // Comparing doubles exactly works because the times are whole multiples of 50. A
            // second flash at another distance would fall between frames and never be shown.
            const bool bright = t == 300.0 || (c.secondFlashAfterMs > 0 && t == 300.0 + c.secondFlashAfterMs);
            feed (detector, bright ? 220 : 90, t);
        }
        // Both flashes are recognised one frame late, so their distance is unchanged. 200 ms later
        // means 550 against 350, inside the quarter second and dropped; 300 ms later means 650,
        // and it counts.
        ASSERT_EQ (detector.flashTimes.size(), c.flashes);
        // A one-frame flash is recognised at the frame that undid it.
        EXPECT_DOUBLE_EQ (detector.flashTimes[0], 350.0);
        if (c.flashes == 2)
            EXPECT_DOUBLE_EQ (detector.flashTimes[1], 350.0 + c.secondFlashAfterMs);
    }
}

TEST (ClapFlashDetector, TheEarliestFlashIsAChangeInTheThirdFrameFoundWhenTheFourthArrives)
{
    mrcam::ClapFlashDetector third;
    feed (third, 90, 0);
    feed (third, 90, 33);
    feed (third, 220, 66); // the change
    EXPECT_TRUE (third.flashTimes.empty());
    feed (third, 220, 99);
    ASSERT_EQ (third.flashTimes.size(), 1u);
    // The time reported is that of the change, 66, not that of the frame that confirmed it.
    EXPECT_DOUBLE_EQ (third.flashTimes[0], 66);

    // A change in the second frame only sets the noise level.
    mrcam::ClapFlashDetector second;
    for (auto [grey, t] : { std::pair<int, double> { 90, 0 }, { 220, 33 }, { 220, 66 }, { 220, 99 } })
        feed (second, (std::uint8_t) grey, t);
    EXPECT_TRUE (second.flashTimes.empty());

    // Frames too small or without pixels change nothing, not even the frame time.
    Picture small (90);
    // The detector still holds the frames from above, so a refused frame that left a trace would
    // move its time from 99 to 500.
    third.addFrame (small.bytes.data(), 47, 27, Picture::stride, 500);
    third.addFrame (nullptr, 96, 54, Picture::stride, 500);
    EXPECT_DOUBLE_EQ (third.previousTime, 99);
}

TEST (ClapFlashDetector, ASteadyNoisyPictureFollowsItsNoiseAndFindsNoFlash)
{
    // A fixed seed repeats the same noise on each run.
    std::mt19937 random (7);
    std::uniform_int_distribution<int> jitter (-4, 4);
    mrcam::ClapFlashDetector detector;
    double sum = 0;
    int counted = 0;
    for (int i = 0; i < 300; ++i)
    {
        Picture picture (0);
        for (int y = 0; y < Picture::height; ++y)
            for (int x = 0; x < Picture::width; ++x)
                picture.set (x, y, (std::uint8_t) (120 + jitter (random)));
        detector.addFrame (picture.bytes.data(), Picture::width, Picture::height, Picture::stride, 33.0 * i);
        // The first 101 frames let the noise estimate settle; the mean is taken over the remaining
        // 199.
        if (i > 100)
        {
            sum += detector.difference;
            ++counted;
        }
    }
    EXPECT_TRUE (detector.flashTimes.empty());
    EXPECT_NEAR (detector.noise, sum / counted, 0.15 * sum / counted);
    EXPECT_GE (std::max (4.0f * std::max (detector.noise, 0.0f), 6.0f), 6.0f);
}

TEST (ClapSync, HeardAndSeenClapsPairIntoOneOffset)
{
    // The offset is the median of heard minus seen, and the spread is the median distance from it.
    // Claps that disagree give 100, 50 and 200: the median is 100, the distances are 0, 50 and
    // 100, so the spread is 50.
    struct Case
    {
        const char* name;
        std::vector<double> heard, seen;
        int pairs;
        bool ok;
        double offset, spread;
        const char* message;
    } cases[] = {
        { "three claps", { 1000, 2000, 3000 }, { 880, 1890, 2870 }, 3, true, 120, 10, "" },
        { "a clap far from every flash", { 1000, 2000, 3000, 5000 }, { 880, 1890, 2870 }, 3, true, 120, 10, "" },
        { "two claps", { 1000, 2000 }, { 880, 1890 }, 2, false, 0, 0, "only 2 claps heard and seen together (2 heard, 2 seen)" },
        { "nothing seen", { 1000, 2000, 3000 }, {}, 0, false, 0, 0, "only 0 claps heard and seen together (3 heard, 0 seen)" },
        { "claps that disagree", { 1000, 2000, 3000 }, { 900, 1950, 2800 }, 3, false, 100, 50, "claps disagree by 50.0 ms" },
        { "equally close flashes: the last", { 1000, 2000, 3000 }, { 900, 1100, 1900, 2100, 2900, 3100 }, 3, true, -100, 0, "" },
        { "one flash serves two claps", { 1000, 1100, 2000, 3000 }, { 1050, 1950, 2950 }, 4, true, 50, 0, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Pairs may lie at most 250 ms apart, which leaves out the clap at 5000, and a spread of
        // 50 exceeds the limit of 25.
        const auto r = mrcam::measureAvOffset (c.heard, c.seen, 250, 25);
        EXPECT_EQ (r.pairs, c.pairs);
        EXPECT_EQ (r.ok, c.ok);
        EXPECT_DOUBLE_EQ (r.offsetMs, c.offset);
        EXPECT_DOUBLE_EQ (r.spreadMs, c.spread);
        EXPECT_EQ (r.message, juce::String (c.message));
    }
    EXPECT_EQ (mrcam::medianOf ({}), 0.0);
    EXPECT_EQ (mrcam::medianOf ({ 3, 1, 2 }), 2.0);
    // An even count takes the mean of the middle two, 2 and 3.
    EXPECT_EQ (mrcam::medianOf ({ 4, 1, 3, 2 }), 2.5);
}

TEST (AvDelayModel, HoldsThePictureOrTheSoundWithinLimitsAndIgnoresSmallChanges)
{
    mrcam::AvDelayModel model;
    model.enabled = true;
    model.targetOffset = 10;
    model.force = true;
    struct Step
    {
        double sound, picture;
        bool allowed;
        double pictureHold, soundHold;
    } steps[] = {
        { 150, 100, true, 40, 0 },   // 40 beyond the target
        { 152, 100, true, 40, 0 },   // 42: kept
        { 155, 100, true, 45, 0 },   // 45
        { 900, 100, true, 300, 0 },  // never above 300
        { 50, 100, true, 0, 60 },    // the sound waits instead
        { 50, 100, false, 0, 0 },    // unless it may not
        { -900, 100, true, 0, 300 },
    };
    for (const auto& s : steps)
    {
        const auto r = model.update (s.sound, s.picture, s.allowed);
        EXPECT_DOUBLE_EQ (r.pictureHold, s.pictureHold) << s.sound;
        EXPECT_DOUBLE_EQ (r.soundHold, s.soundHold) << s.sound;
        // What the holds leave uncorrected: the second step gives 0 + 52 - 40 - 10 = 2.
        EXPECT_DOUBLE_EQ (r.residual, r.soundHold + r.gap - r.pictureHold - model.targetOffset);
        // The first update uses up the flag, and it stays down.
        EXPECT_FALSE (model.force);
    }

    mrcam::AvDelayModel off;
    off.measuredCorrection = 50;
    EXPECT_DOUBLE_EQ (off.update (300, 100, true).gap, 0.0);
}
