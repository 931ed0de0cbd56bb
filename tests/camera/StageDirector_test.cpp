/*
 * Drives a StageDirector with made-up times in seconds and checks the framing it gives back. Moves
 * start from direct calls (moveTo, startMove, beatMoves) or from times stored in pullOutAt and
 * pauseUntil; update (t) then carries the move forward and returns the framing for that time. Mode
 * 0 goes back to the first shot after a pause, mode 1 waits for calls or a pending pull-out, mode
 * 2 is driven by beatMoves and mode 3 picks its own times. A cut or a move of duration 0 takes
 * effect in the call itself, before the next update.
 */
#include "camera/StageDirector.h"
#include "camera/StageLayout.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mrcam;

namespace
{
bool isFullView (const StageFraming& f)
{
    return std::abs (f.zoom - 1.0f) < 1e-5f && std::abs (f.centreX - 0.5f) < 1e-5f && std::abs (f.centreY - 0.5f) < 1e-5f
           && std::abs (f.roll) < 1e-6f;
}

// Runs update every frame from..to and returns the last framing.
StageFraming runUntil (StageDirector& d, double from, double to)
{
    StageFraming f;
    // The 1e-9 keeps the last frame when rounding puts the summed t just above the end. The
    // framing returned can be up to one frame older than the end time, and a range without frames
    // gives a default framing.
    for (double t = from; t <= to + 1e-9; t += 1.0 / 30.0)
        f = d.update (t);
    return f;
}
} // namespace

TEST (StageDirector, MoveKindNames)
{
    const char* names[] = { "Pan", "Push in", "Pull out", "Cut", "Beat punch" };
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (moveKindName (k), names[k]);
    EXPECT_TRUE (moveKindName (-1).isEmpty());
    EXPECT_TRUE (moveKindName (5).isEmpty());
}

TEST (StageDirector, WithoutShotsMovesGoToTheFullView)
{
    StageDirector d; // made with no shots
    d.mode = 1;
    // Duration 0 puts the framing into current at once. The assertion below makes sure that a full
    // view found later is the result of a move.
    d.moveTo ({ 1.4f, 0.6f, 0.4f, 0.05f }, 0.0, 0.0, {}, -1);
    ASSERT_FALSE (isFullView (d.current));
    for (int kind : { StageDirector::pushIn, StageDirector::pullOut })
    {
        // Zoomed in again before each kind, since the run for the kind before ended at the full
        // view.
        d.moveTo ({ 1.4f, 0.6f, 0.4f, 0.05f }, 0.0, 1.0, {}, -1);
        d.startMove (kind, 1.0, true);
        EXPECT_TRUE (isFullView (runUntil (d, 1.0, 5.0))) << kind;
        EXPECT_EQ (d.shotIndex, -1);
    }
    d.moveTo ({ 1.4f, 0.6f, 0.4f, 0.05f }, 0.0, 6.0, {}, -1);
    const auto before = d.current;
    d.startMove (StageDirector::cut, 6.0, true);
    EXPECT_EQ (d.current.zoom, before.zoom);
    // A cut without shots leaves the framing alone. The count also shows that the push in and pull
    // out started above were not counted.
    EXPECT_EQ (d.moveCount, 0);

    // The still mode's return and a pending pull-out go to the full view too.
    d.mode = 0;
    // The pause ended before 7.0, so the return starts with the first update, and two seconds
    // leave room for its 1.5 s.
    d.pauseUntil = -1.0;
    EXPECT_TRUE (isFullView (runUntil (d, 7.0, 9.0)));
    d.moveTo ({ 1.3f, 0.5f, 0.5f, 0.0f }, 0.0, 10.0, {}, -1);
    d.mode = 1;
    // Due at 11.0 and 2.5 s long, the pull-out is over at about 13.5, inside the run to 14.0.
    d.pullOutAt = 11.0;
    EXPECT_TRUE (isFullView (runUntil (d, 10.0, 14.0)));
}

TEST (StageDirector, CutsAlternateAndSkipTheCurrentShot)
{
    StageDirector d;
    d.configure (1, { { "a", 1.2f, 0.45f, 0.5f, 0.0f }, { "b", 1.3f, 0.55f, 0.5f, 0.0f } }, 1.5f, 4, true);
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i)
    {
        d.startMove (StageDirector::cut, (double) i, false);
        seen.push_back (d.shotIndex);
        EXPECT_FALSE (d.moveRunning);
        EXPECT_EQ (d.moveName, "Cut");
    }
    // configure starts at shot 0, so with two shots the first cut can go only to 1 and the next
    // one back to 0.
    EXPECT_EQ (seen, (std::vector<int> { 1, 0, 1, 0 }));
    EXPECT_FLOAT_EQ (d.current.zoom, 1.2f);
    EXPECT_EQ (d.shotTitle, "a");

    StageDirector one;
    one.configure (1, { { "only", 1.2f, 0.5f, 0.5f, 0.0f } }, 1.5f, 4, true);
    EXPECT_EQ (one.shotIndex, 0);
    one.startMove (StageDirector::cut, 1.0, false);
    EXPECT_EQ (one.moveCount, 0);
    // Still 1.0 and not the shot's 1.2: configure selects shot 0 without taking its framing, and a
    // cut with no other shot to go to changes nothing.
    EXPECT_FLOAT_EQ (one.current.zoom, 1.0f);

    // An empty list becomes the portrait defaults.
    StageDirector defaults;
    defaults.configure (0, {}, 3.0f, 0, false);
    ASSERT_EQ (defaults.shots.size(), 5u);
    // 0.37 belongs to the portrait list; the landscape list has 0.33 here.
    EXPECT_FLOAT_EQ (defaults.shots[1].centreY, 0.37f);
    // Settings out of range are brought into it: a zoom of 3.0 becomes 1.5 and 0 bars becomes 1.
    EXPECT_FLOAT_EQ (defaults.maxZoom, 1.5f);
    EXPECT_EQ (defaults.barsPerMove, 1);
}

TEST (StageDirector, StillModeReturnsAfterAShotKeyAndAVipPullsOut)
{
    StageDirector d;
    d.configure (0, defaultStageShots (true), 1.5f, 4, true);
    // A shot key at 10 s: the framing jumps to "crowd" and is held 8 s.
    const double key = 10.0;
    d.update (key);
    d.pauseUntil = key + 8.0;
    d.pullOutAt = -1.0;
    d.moveTo (d.shotFraming (2), 0.0, key, {}, 2);
    EXPECT_FLOAT_EQ (d.update (key + 7.9).zoom, 1.2f);
    EXPECT_FALSE (d.moveRunning);
    // Just past pauseUntil (18.0), so this update starts the return. It ends at 19.51, before the
    // run to 19.6 is over.
    d.update (key + 8.01);
    EXPECT_TRUE (d.moveRunning);
    EXPECT_NEAR (d.moveDuration, 1.5, 1e-9);
    EXPECT_EQ (d.shotIndex, 0);
    EXPECT_TRUE (isFullView (runUntil (d, key + 8.05, key + 9.6)));

    // A VIP event in manual mode: the pull-out runs 4.6 s later, over 2.5 s, to the first shot.
    d.mode = 1;
    const double vip = 30.0;
    d.moveTo ({ 1.32f, 0.5f, 0.74f, 0.0f }, 1.4, vip, StageDirector::followEventName, -1);
    d.pullOutAt = vip + 4.6;
    // The pause lasts to 35.0, yet the pull-out due at 34.6 must start at 34.61: a pause does not
    // hold it back.
    d.pauseUntil = vip + 5.0;
    // Stops short of 34.6, so the event's framing, reached at 31.4, is still held.
    runUntil (d, vip, vip + 4.55);
    EXPECT_FLOAT_EQ (d.current.zoom, 1.32f);
    EXPECT_EQ (d.moveName, "Follows the event"); // kept after the move ends
    d.update (vip + 4.61);
    EXPECT_TRUE (d.moveRunning);
    EXPECT_EQ (d.moveName, "Pull out");
    EXPECT_NEAR (d.moveDuration, 2.5, 1e-9);
    EXPECT_TRUE (isFullView (runUntil (d, vip + 4.65, vip + 7.2)));
    EXPECT_TRUE (d.moveName.isEmpty());
}

TEST (StageDirector, EasedMoveAndZoomLimit)
{
    StageDirector d;
    d.configure (1, defaultStageShots (true), 1.5f, 4, true);
    d.update (0.0);
    d.moveTo ({ 1.5f, 0.5f, 0.5f, 0.0f }, 4.0, 0.0, "Push in", 1);
    // The curve is slow at both ends: zoom is 1.03125 after a quarter of the time and 1.46875
    // after three quarters, where a linear move would give 1.125 and 1.375.
    EXPECT_NEAR (d.update (1.0).zoom, 1.0f + 0.5f * 0.0625f, 1e-5);  // p 0.25: 4p^3
    EXPECT_NEAR (d.update (3.0).zoom, 1.0f + 0.5f * 0.9375f, 1e-5);  // p 0.75: 1 - (2 - 2p)^3 / 2
    EXPECT_FLOAT_EQ (d.update (4.0).zoom, 1.5f);
    EXPECT_FALSE (d.moveRunning);
    EXPECT_TRUE (d.moveName.isEmpty());

    // A camera 720 pixels high: every zoom at most 1.2, and the centre held to its range.
    d.zoomLimit = 1.2f;
    // The limit also acts on a framing that is merely held, with no move running.
    EXPECT_FLOAT_EQ (d.update (4.1).zoom, 1.2f);
    EXPECT_FLOAT_EQ (d.effectiveZoom, 1.2f);
    for (int kind : { StageDirector::pushIn, StageDirector::pan, StageDirector::cut, StageDirector::pullOut })
    {
        d.startMove (kind, 5.0 + kind * 10.0, false);
        for (double t = 5.0 + kind * 10.0; t < 15.0 + kind * 10.0; t += 0.1)
        {
            const auto f = d.update (t);
            EXPECT_LE (f.zoom, 1.2f + 1e-6f);
            // At zoom z the view can shift 0.5 - 0.5 / z before it leaves the picture, and 0.12
            // more is allowed. At 1.2 that gives 0.083 + 0.12 = 0.203, at 1.0 just the 0.12.
            const float r = 0.5f - 0.5f / f.zoom + 0.12f;
            EXPECT_LE (std::abs (f.centreX - 0.5f), r + 1e-6f);
            EXPECT_LE (std::abs (f.roll), 0.06f + 1e-7f);
        }
    }
}

TEST (StageDirector, AutoModeSchedulesThenNeverRepeatsAKind)
{
    StageDirector d;
    d.configure (3, defaultStageShots (true), 1.5f, 4, true);
    d.update (1.0);
    EXPECT_FALSE (d.moveRunning);
    EXPECT_TRUE (d.moveName.isEmpty());
    // The count is 1 before anything has moved, so the loop below looks for a change of the count
    // and not for a total.
    EXPECT_EQ (d.moveCount, 1);
    double scheduled = d.nextAutoTime;
    EXPECT_GE (scheduled, 8.0);
    EXPECT_LE (scheduled, 12.0);

    int lastKind = -1, moves = 0;
    double lastStart = 0.0;
    for (double t = 1.0; t < 200.0; t += 1.0 / 30.0)
    {
        const int before = d.moveCount;
        d.update (t);
        if (d.moveCount == before)
            continue;
        // A move starts on the first frame at or after its time, so it is late by less than one
        // frame (0.033 s).
        EXPECT_GE (t, scheduled);
        EXPECT_LT (t, scheduled + 0.04);
        if (moves > 0)
        {
            const double gap = t - lastStart;
            EXPECT_GE (gap, 7.0);
            // The wait is 7 to 11 s; the 0.04 allows for that late frame.
            EXPECT_LE (gap, 11.04);
        }
        EXPECT_NE (d.lastAutoKind, lastKind);
        lastKind = d.lastAutoKind;
        lastStart = t;
        scheduled = d.nextAutoTime;
        ++moves;
    }
    // Even with the longest gaps, the first move comes by 12.04 s and about 17 more fit before 200
    // s, so 12 leaves ample room.
    EXPECT_GT (moves, 12);
}

TEST (StageDirector, BeatModeMovesEveryFourBars)
{
    StageDirector d;
    d.configure (2, defaultStageShots (true), 1.5f, 4, true);
    std::vector<juce::String> names;
    std::vector<double> starts;
    int lastBeat = -1;
    juce::String previousName;
    for (int frame = 0; frame <= 30 * 49; ++frame)
    {
        const double t = frame / 30.0;
        // 120 BPM is two beats a second, so four bars of four beats last 8 s and the 49 s hold six
        // moves.
        const int beat = (int) std::floor (t * 120.0 / 60.0);
        const int countBefore = d.moveCount;
        d.beatMoves (beat, lastBeat, t, true);
        lastBeat = beat;
        if (d.moveCount != countBefore)
        {
            // Read before update, which clears the name of some moves when they end.
            names.push_back (d.moveName);
            starts.push_back (t);
        }
        d.update (t);
    }
    const std::vector<juce::String> expected { "Push in", "Pull out", "Pan", "Cut", "Pull out", "Push in" };
    EXPECT_EQ (names, expected);
    for (size_t i = 0; i < starts.size(); ++i)
        EXPECT_NEAR (starts[i], 8.0 * (double) (i + 1), 1e-6);
}
