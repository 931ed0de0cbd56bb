/*
 * Checks how the time view maps seconds of a take to x positions, and how it limits the visible
 * range and the selection. Each test starts from viewOf, which sets the take length first and then
 * the drawing area. The view keeps a start and a length, where length 0 stands for the whole take,
 * and both mappings and zooming work from these.
 */
#include "takes/editor/TakeTimeView.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
TakeTimeView viewOf (double seconds, int x = 100, int width = 700)
{
    TakeTimeView v;
    v.setTakeLength (seconds);
    v.setArea (x, width);
    return v;
}
} // namespace

TEST (TakeTimeView, SetViewClampsToTheTakeAndItsShortestView)
{
    // Inputs first, then the expected state. A start too far right is moved back: 4 s from 8 in a
    // 10 s take begins at 6. Lengths below 0.25 s are raised to it, unless the take itself is
    // shorter.
    struct Case
    {
        double take, start, length;
        double viewStart, viewLength, visible;
    };
    const Case cases[] = {
        { 10.0, 0.0, 0.1, 0.0, 0.25, 0.25 },
        { 10.0, 3.0, 9.9999999999, 0.0, 0.0, 10.0 },
        { 10.0, -2.0, 4.0, 0.0, 4.0, 4.0 },
        { 10.0, 8.0, 4.0, 6.0, 4.0, 4.0 },
        { 10.0, 8.0, 50.0, 0.0, 0.0, 10.0 },
        { 10.0, 2.0, 3.0, 2.0, 3.0, 3.0 },
        { 0.1, 0.0, 0.01, 0.0, 0.0, 0.1 },
    };
    for (const auto& c : cases)
    {
        auto v = viewOf (c.take);
        v.setView (c.start, c.length);
        EXPECT_DOUBLE_EQ (v.viewStart(), c.viewStart) << c.start << " " << c.length;
        EXPECT_DOUBLE_EQ (v.viewLength(), c.viewLength) << c.start << " " << c.length;
        EXPECT_DOUBLE_EQ (v.visibleSeconds(), c.visible) << c.start << " " << c.length;
    }
    // A take of no length must not cause a division by zero: each time lands on the left edge and
    // each x on time 0.
    auto empty = viewOf (0.0);
    empty.setView (1.0, 2.0);
    EXPECT_EQ (empty.viewLength(), 0.0);
    EXPECT_EQ (empty.timeToX (3.0), 100.0f);
    EXPECT_EQ (empty.xToTime (400), 0.0);
}

TEST (TakeTimeView, TimeAndXMapBothWays)
{
    auto v = viewOf (10.0);
    EXPECT_FLOAT_EQ (v.timeToX (0.0), 100.0f);
    EXPECT_FLOAT_EQ (v.timeToX (10.0), 800.0f);
    // 450 is 350 pixels into a 700 pixel area, half of 10 s.
    EXPECT_DOUBLE_EQ (v.xToTime (450), 5.0);
    EXPECT_DOUBLE_EQ (v.xToTime (0), 0.0) << "limited to the take";
    EXPECT_DOUBLE_EQ (v.xToTime (5000), 10.0);
    v.setView (2.0, 2.0);
    EXPECT_FLOAT_EQ (v.timeToX (3.0), 450.0f);
    EXPECT_DOUBLE_EQ (v.xToTime (450), 3.0);
    auto flat = viewOf (10.0, 100, 0);
    EXPECT_EQ (flat.xToTime (120), 0.0);
}

TEST (TakeTimeView, ZoomKeepsTheTimeUnderTheAnchor)
{
    // A fixed seed repeats the same 500 steps on every run.
    std::mt19937 random (7);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    auto v = viewOf (183.0);
    for (int i = 0; i < 500; ++i)
    {
        const int x = 100 + (int) (unit (random) * 700);
        const double t = v.xToTime (x);
        const double factor = unit (random) < 0.5 ? 1.0 + unit (random) * 3.0 : 1.0 / (1.0 + unit (random) * 3.0);
        const double before = v.visibleSeconds();
        v.zoomAt (t, factor);
        // At the shortest view, the whole take or either end, the range is limited and the anchor
        // may move, so only the bounds are checked.
        const bool clamped = before / factor <= 0.25 || before / factor >= 183.0 || v.viewStart() <= 0.0
                             || v.viewStart() + v.visibleSeconds() >= 183.0 - 1e-9;
        if (! clamped)
        {
            EXPECT_NEAR (v.timeToX (t), (float) x, 1.0f) << "step " << i;
        }
        EXPECT_GE (v.visibleSeconds(), 0.25);
        EXPECT_GE (v.viewStart(), 0.0);
        EXPECT_LE (v.viewStart() + v.visibleSeconds(), 183.0 + 1e-9);
    }
}

TEST (TakeTimeView, ASelectionIsAtLeastTwentyMilliseconds)
{
    auto v = viewOf (10.0);
    // 19 ms is too short, 20 ms is enough, and an end before the start is no selection.
    for (const auto& [a, b, has] : { std::tuple { 1.0, 1.019, false }, std::tuple { 1.0, 1.02, true },
                                     std::tuple { 2.0, 1.0, false }, std::tuple { 0.0, 10.0, true } })
    {
        v.selectionStart = a;
        v.selectionEnd = b;
        EXPECT_EQ (v.hasSelection(), has) << a << " " << b;
    }
    v.clearSelection();
    EXPECT_FALSE (v.hasSelection());
}
