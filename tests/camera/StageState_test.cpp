/*
 * Runs a whole StageState: seatEvent lets guests arrive and moves the director, and simulate (t,
 * ...) turns the state into a frame record with seats, name tags, bursts, venue, wall and beat.
 * The tests set fields of the state directly, ask for frames at chosen times and compare them with
 * formulas worked out here. Effects depend on the time since their start, so a frame can be asked
 * for at any step size. The order matters: the audience is configured before guests arrive, and
 * the director before an event that should move it.
 */
#include "camera/Homography.h"
#include "camera/StageState.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mrcam;

namespace
{
// A landscape stage with an empty hall, the director still.
StageState emptyHall()
{
    StageState state;
    state.landscape = 1;
    state.settings.occupancy = 0.0f;
    state.audience.configure (1, 0.0f);
    return state;
}
} // namespace

TEST (StageState, AGuestWalksInHopsAndShowsItsNameTag)
{
    auto state = emptyHall();
    const double arrival = 10.0;
    const auto r = state.seatEvent (1, "An", arrival);
    // Index 5 is the middle of the 11 back row seats. The rest of the test reads that seat, so any
    // other result has to stop it.
    ASSERT_EQ (r.seatIndex, 5);
    state.audience.seats[5].nameTagSlot = 2;
    const auto& place = state.audience.places[5];
    // The guest's drawing scale. Offsets in the guest's own units become picture heights through p
    // / 960.
    const float p = place.scale * 1.7f;

    // Starts right of the entry point at 1.12, so the first frame passes the check that x does not
    // grow.
    double previousX = 2.0;
    bool hopped = false;
    // 210 frames are 7 s: the walk of 1.8 s, the name tag's 6 s and one second without it.
    for (int i = 0; i <= 210; ++i)
    {
        const double t = arrival + i / 30.0;
        const auto frame = state.simulate (t, 0.0f, 0.0f);
        ASSERT_EQ (frame.seats.size(), state.audience.places.size());
        const auto& seat = frame.seats[5];
        const double since = t - arrival;
        const float walked = (float) std::min (since / 1.8, 1.0);
        EXPECT_FLOAT_EQ (seat.a.w, 1.0f);
        EXPECT_LE (seat.a.x, previousX + 1e-6);
        previousX = seat.a.x;
        if (since < 1e-9)
        {
            EXPECT_FLOAT_EQ (seat.a.x, 1.12f);
        }
        if (walked >= 1.0f)
        {
            EXPECT_FLOAT_EQ (seat.a.x, place.x);
        }
        else
        {
            // Above the seat by the walk, the hop and at most the largest beat lift.
            const float m = 1.0f - std::pow (1.0f - walked, 3.0f);
            // The hop follows the frame time t and not the time since the arrival.
            const float hop = 6.0f * std::abs (std::sin (9.0f * (float) t));
            // Turns the height above the seat back into the guest's units and takes off the walk
            // and the hop. What remains is the beat lift, from 0 to 7.
            const float rise = (place.y - seat.a.y) * 960.0f / p - (1.0f - m) * 26.0f - hop;
            EXPECT_GE (rise, -1e-3f) << since;
            EXPECT_LE (rise, 7.01f) << since;
            // The hop's top is 6. A frame above 5 shows that the lower bound on rise was tested
            // with the guest well off the floor.
            hopped = hopped || hop > 5.0f;
        }

        if (since >= 6.0)
        {
            EXPECT_TRUE (frame.nameTags.empty()) << since;
            continue;
        }
        ASSERT_EQ (frame.nameTags.size(), 1u) << since;
        const auto& tag = frame.nameTags[0];
        EXPECT_EQ (tag.slot, 2);
        // Fades in over 0.6 s and out over the last second: 0.5 at 0.3 s and again at 5.5 s. At
        // the very start the tag is already listed, with alpha 0.
        const double expected = std::min (since / 0.6, 1.0) * std::clamp (6.0 - since, 0.0, 1.0);
        EXPECT_NEAR (tag.alpha, expected, 1e-4) << since;
        // At the full view the layers are the identity.
        EXPECT_NEAR (tag.x, seat.a.x, 1e-5);
        EXPECT_NEAR (tag.y, seat.a.y - 92.0f * p / 960.0f, 1e-5);
    }
    EXPECT_TRUE (hopped);

    state.settings.showNames = false;
    // One second after the arrival the tag would be fully visible, so the empty list is due to the
    // setting alone.
    EXPECT_TRUE (state.simulate (arrival + 1.0, 0.0f, 0.0f).nameTags.empty());
}

TEST (StageState, StrobeFlashesAfterAVipOnlyWhenOn)
{
    for (bool strobe : { true, false })
    {
        auto state = emptyHall();
        state.settings.strobe = strobe;
        const double arrival = 20.0;
        ASSERT_GE (state.seatEvent (2, "Star", arrival).seatIndex, 0);
        int flashes = 0;
        double flashTime = 0.0;
        bool wasOn = false;
        const double step = 0.001;
        for (int i = 0; i < 1500; ++i)
        {
            // The half millisecond keeps the samples away from round times, where a flash may
            // begin or end.
            const double t = arrival + 0.0005 + i * step;
            const bool on = state.simulate (t, 0.0f, 0.0f).strobeFlash > 0.5f;
            if (on)
            {
                // The samples go on for 1.5 s, so the last half second must stay dark.
                EXPECT_LT (t, arrival + 1.0);
                flashTime += step;
            }
            // Counts the changes from dark to lit, so a flash seen in many samples is one flash.
            flashes += on && ! wasOn ? 1 : 0;
            wasOn = on;
        }
        EXPECT_EQ (flashes, strobe ? 3 : 0);
        // Three flashes of 0.05 s on average; 0.004 allows for a few samples at their edges.
        EXPECT_NEAR (flashTime, strobe ? 0.15 : 0.0, 0.004);
    }
}

TEST (StageState, MinimalQualityDrawsNoArmsOrSticks)
{
    // Quality 0 is the control: it shows that this scene does raise arms and sticks, so the zeros
    // at quality 2 mean something.
    for (int quality : { 0, 2 })
    {
        StageState state;
        state.landscape = 1;
        state.audience.configure (1, 1.0f);
        state.qualityLevel = quality;
        int arms = 0, sticks = 0;
        // Sixteen moments over 4 s, since a single frame might catch a pose without arms or
        // sticks.
        for (double t = 100.0; t < 104.0; t += 0.25)
        {
            const auto frame = state.simulate (t, 0.0f, 1.0f); // a loud voice: the hall reacts
            EXPECT_EQ (frame.qualityLevel, quality);
            EXPECT_LE (frame.seats.size(), 24u);
            for (const auto& s : frame.seats)
            {
                arms += s.c.w > 0.0f ? 1 : 0;
                sticks += s.d.w > 0.0f ? 1 : 0;
                if (quality == 2)
                {
                    EXPECT_EQ (s.e.x, 0.0f);
                    EXPECT_EQ (s.f.z, 0.0f);
                    EXPECT_EQ (s.g.z, 0.0f);
                }
            }
        }
        if (quality == 0)
        {
            EXPECT_GT (arms, 0);
            EXPECT_GT (sticks, 0);
        }
        else
        {
            EXPECT_EQ (arms, 0);
            EXPECT_EQ (sticks, 0);
        }
    }
}

TEST (StageState, FloorAndStageEdgeFollowTheWall)
{
    struct Case
    {
        int landscape;
        std::vector<juce::Point<float>> corners;
        float floorTop, stageEdge;
    };
    // In the third row the lower bottom corner is 0.7: the floor starts 0.015 below it at 0.715,
    // and the stage edge 0.12 further at 0.835. In the fourth the same sums give 0.615 and 0.735,
    // but the edge stays at 0.74.
    const Case cases[] = {
        { 1, {}, 0.55f, 0.74f },
        { 0, {}, 0.53f, 0.74f },
        { 1, { { 0.2f, 0.1f }, { 0.8f, 0.1f }, { 0.8f, 0.7f }, { 0.2f, 0.65f } }, 0.715f, 0.835f },
        { 0, { { 0.1f, 0.1f }, { 0.9f, 0.1f }, { 0.9f, 0.55f }, { 0.1f, 0.6f } }, 0.615f, 0.74f },
        { 1, { { 0.2f, 0.1f }, { 0.8f, 0.1f }, { 0.8f, 0.9f } }, 0.55f, 0.74f }, // three points: the default wall
    };
    for (const auto& c : cases)
    {
        StageState state;
        state.landscape = c.landscape;
        state.settings.corners = c.corners;
        state.audience.configure (c.landscape, 0.5f);
        const auto frame = state.simulate (1.0, 0.0f, 0.0f);
        EXPECT_NEAR (frame.floorTop, c.floorTop, 1e-6);
        EXPECT_NEAR (frame.stageEdge, c.stageEdge, 1e-6);
        // The inverse homography takes the wall's corners back to the unit square.
        Homography inverse;
        // The frame holds the matrix as three rows of four values. The fourth is unused and must
        // be 0; the others go row by row into m.
        for (size_t r = 0; r < 3; ++r)
        {
            inverse.m[r * 3] = frame.ledInverse[r].x;
            inverse.m[r * 3 + 1] = frame.ledInverse[r].y;
            inverse.m[r * 3 + 2] = frame.ledInverse[r].z;
            EXPECT_EQ (frame.ledInverse[r].w, 0.0f);
        }
        const auto topRight = inverse.map (frame.ledCorners[1]);
        EXPECT_NEAR (topRight.x, 1.0f, 1e-4);
        EXPECT_NEAR (topRight.y, 0.0f, 1e-4);
    }
}

TEST (StageState, FrameRecordsVenueBurstsAndBeat)
{
    const auto& venues = stageVenuePresets();
    // An id that is not in the table, such as "moon", gets the first venue.
    for (const auto& [id, row] : { std::pair { "fest", 2 }, std::pair { "moon", 0 }, std::pair { "", 0 }, std::pair { "tea", 1 } })
    {
        StageState state;
        state.settings.assetId = id;
        EXPECT_EQ (state.simulate (1.0, 0.0f, 0.0f).venue, &venues[(size_t) row]) << id;
    }

    auto state = emptyHall();
    state.audience.addBurst (1, 1.0);
    state.audience.addBurst (2, 2.0);
    // A burst lasts 5 s: here the two are 4.9 and 3.9 s old. At 6.05 the first is past its end, at
    // 7.01 the second too.
    EXPECT_EQ (state.simulate (5.9, 0.0f, 0.0f).bursts.size(), 2u);
    const auto later = state.simulate (6.05, 0.0f, 0.0f);
    ASSERT_EQ (later.bursts.size(), 1u);
    EXPECT_EQ (later.bursts[0].kind, 2);
    EXPECT_EQ (state.simulate (7.01, 0.0f, 0.0f).bursts.size(), 0u);

    // The manual tempo of 96 BPM from reference 0: 12.5 s is beat 20 exactly, bar 5.
    const auto beat = state.simulate (12.5, 0.0f, 0.0f);
    EXPECT_NEAR (beat.beatPosition, 20.0f, 1e-4);
    // Beat 20 / 4 = 5, with bars counted from 0. The pulse is at its top because the time falls
    // right on a beat.
    EXPECT_EQ (beat.barIndex, 5);
    EXPECT_NEAR (beat.beatPulse, 1.0f, 1e-3);
    EXPECT_EQ (beat.backRowCount, 11);
    EXPECT_FLOAT_EQ (beat.crowdX0, -0.04f);
    EXPECT_TRUE (beat.valid);
}

TEST (StageState, EventsMoveTheDirectorUnlessStill)
{
    auto state = emptyHall();
    state.director.configure (1, defaultStageShots (true), 1.5f, 4, true);
    const auto vip = state.seatEvent (2, "Star", 30.0);
    ASSERT_GE (vip.seatIndex, 0);
    EXPECT_EQ (state.director.moveName, "Follows the event");
    // seatEvent sets both times itself, without a simulate: the pull-out 4.6 s after the arrival
    // and the end of the pause 5 s after it.
    EXPECT_DOUBLE_EQ (state.director.pullOutAt, 34.6);
    EXPECT_DOUBLE_EQ (state.director.pauseUntil, 35.0);
    EXPECT_EQ (state.director.shotIndex, -1);
    // The target is checked and not current, because the move there takes time and has just begun.
    EXPECT_FLOAT_EQ (state.director.moveTarget.zoom, 1.32f);
    EXPECT_FLOAT_EQ (state.director.moveTarget.centreY, 0.74f);

    state.settings.whenFull = 1;
    state.audience.configure (1, 1.0f);
    // Marked by hand so that no seat is left for the late guest.
    for (auto& seat : state.audience.seats)
        seat.occupied = true;
    const auto full = state.seatEvent (1, "Late", 40.0);
    EXPECT_TRUE (full.noFreeSeat);
    // The guest gets no seat, but the event still gives the camera its punch.
    EXPECT_FLOAT_EQ (state.director.punch, 1.0f);

    auto still = emptyHall();
    ASSERT_GE (still.seatEvent (2, "Star", 30.0).seatIndex, 0);
    EXPECT_TRUE (still.director.moveName.isEmpty());
    // In still mode the guest is seated all the same, while the director gets neither a move nor a
    // pending pull-out.
    EXPECT_DOUBLE_EQ (still.director.pullOutAt, -1.0);
    EXPECT_FALSE (still.director.moveRunning);
}
