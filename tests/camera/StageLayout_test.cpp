/*
 * Checks the fixed tables of the stage (seats, LED wall corners, shots, venues), the rules that
 * choose between them and the user's settings, and the perspective mapping used for the wall. The
 * layouts and venues are built once and handed out by reference, so the tests compare addresses as
 * well as values. Corners and shots come from StageSettings when they are usable and otherwise
 * from the defaults of the orientation. Positions are fractions of the picture, with y growing
 * downwards.
 */
#include "camera/Homography.h"
#include "camera/StageLayout.h"

#include <gtest/gtest.h>

using namespace mrcam;

TEST (StageLayout, SeatFormulasRowsAndBands)
{
    // One row for each orientation. The outer seats lie outside 0 to 1, so both rows run past the
    // sides of the picture.
    struct Case
    {
        bool landscape;
        int back, front;
        float firstBackX, lastBackX, firstFrontX, lastFrontX, crowdX0, crowdX1, floorTop;
    };
    for (const auto& c : { Case { true, 11, 8, -0.04f, 1.04f, -0.03f, 1.03f, -0.04f, 1.04f, 0.55f },
                           Case { false, 7, 5, -0.06f, 1.06f, -0.04f, 1.04f, -0.06f, 1.06f, 0.53f } })
    {
        SCOPED_TRACE (c.landscape ? "landscape" : "portrait");
        const auto& layout = defaultStageLayout (c.landscape);
        EXPECT_EQ (&layout, &defaultStageLayout (c.landscape)); // built once
        // Has to stop the test on a wrong count, because the lines below index into the seats.
        ASSERT_EQ ((int) layout.seats.size(), c.back + c.front);
        EXPECT_EQ (layout.backRowCount, c.back);
        EXPECT_EQ (layout.seats[0].name, "B1");
        EXPECT_EQ (layout.seats[(size_t) c.back - 1].name, "B" + juce::String (c.back));
        // The back row comes first in the list and the front row follows, so backRowCount is also
        // the index of the first front seat.
        EXPECT_EQ (layout.seats[(size_t) c.back].name, "A1");
        EXPECT_NEAR (layout.seats[0].x, c.firstBackX, 1e-6);
        EXPECT_NEAR (layout.seats[(size_t) c.back - 1].x, c.lastBackX, 1e-6);
        EXPECT_NEAR (layout.seats[(size_t) c.back].x, c.firstFrontX, 1e-6);
        EXPECT_NEAR (layout.seats.back().x, c.lastFrontX, 1e-6);
        for (size_t i = 0; i < layout.seats.size(); ++i)
        {
            const bool front = (int) i >= c.back;
            EXPECT_EQ (layout.seats[i].frontRow, front ? 1 : 0);
            EXPECT_FLOAT_EQ (layout.seats[i].y, front ? 0.93f : 0.8f);
            EXPECT_FLOAT_EQ (layout.seats[i].scale, front ? 1.0f : 0.8f);
        }
        EXPECT_FLOAT_EQ (layout.floorTop, c.floorTop);
        EXPECT_FLOAT_EQ (layout.stageEdge, 0.74f);
        EXPECT_FLOAT_EQ (layout.crowdX0, c.crowdX0);
        EXPECT_FLOAT_EQ (layout.crowdX1, c.crowdX1);
        EXPECT_FLOAT_EQ (layout.crowdY0, 0.64f);
        EXPECT_FLOAT_EQ (layout.crowdY1, 1.0f);
    }
    EXPECT_FLOAT_EQ (defaultStageLayout (true).ledCorners[2].y, 0.525f);
    EXPECT_FLOAT_EQ (defaultStageLayout (false).ledCorners[0].x, 0.09f);
}

TEST (StageLayout, CornersUsedOnlyWhenExactlyFour)
{
    StageSettings s;
    const std::vector<juce::Point<float>> four { { 0.1f, 0.1f }, { 0.9f, 0.2f }, { 0.8f, 0.6f }, { 0.2f, 0.5f } };
    for (size_t n : { 0, 3, 4, 5 })
    {
        s.corners.clear();
        // The fifth point repeats the first. All that matters for n = 5 is that the count is
        // wrong.
        for (size_t i = 0; i < n; ++i)
            s.corners.push_back (four[i % 4]);
        for (bool landscape : { true, false })
        {
            const auto corners = ledWallCorners (s, landscape);
            // Four points are used as they are, in their order. With 0, 3 or 5 the whole default
            // wall is taken: points are neither filled up nor cut off.
            const auto expected = n == 4 ? std::array<juce::Point<float>, 4> { four[0], four[1], four[2], four[3] }
                                         : defaultStageLayout (landscape).ledCorners;
            EXPECT_EQ (corners, expected) << n << " points, landscape " << landscape;
        }
    }
}

TEST (StageLayout, ShotsOfTheOrientationAndTitles)
{
    StageSettings s;
    for (bool landscape : { true, false })
    {
        // The settings hold no shots yet, so the list comes from the orientation.
        const auto shots = stageShotsFor (s, landscape);
        ASSERT_EQ (shots.size(), 5u);
        EXPECT_EQ (shots[0].id, "wide");
        EXPECT_EQ (shots[4].id, "right");
        EXPECT_FLOAT_EQ (shots[1].centreY, landscape ? 0.33f : 0.37f);
        EXPECT_FLOAT_EQ (shots[3].centreX, landscape ? 0.42f : 0.40f);
        EXPECT_FLOAT_EQ (shots[3].roll, -1.7f);
    }
    // A list of the user's own replaces all five defaults, in both orientations, even when it
    // holds a single shot.
    s.shots = { { "mine", 1.3f, 0.4f, 0.6f, 2.0f } };
    ASSERT_EQ (stageShotsFor (s, true).size(), 1u);
    EXPECT_EQ (stageShotsFor (s, false)[0].id, "mine");

    // An id without a title of its own is shown as it is, like "balcony".
    const std::pair<const char*, const char*> titles[] = { { "wide", "Wide" }, { "led", "Close on the LED" },
        { "crowd", "Over the audience" }, { "left", "Left angle" }, { "right", "Right angle" }, { "balcony", "balcony" },
        { "Wide", "Wide" } };
    for (const auto& [id, title] : titles)
        EXPECT_EQ (shotTitle ({ id }), title) << id;
}

TEST (StageLayout, VenueTable)
{
    const auto& venues = stageVenuePresets();
    ASSERT_EQ (venues.size(), 3u);
    // Simulated frames keep a pointer into this table, so it must stay the same object from call
    // to call.
    EXPECT_EQ (&venues, &stageVenuePresets());
    EXPECT_EQ (venues[0].id, "led");
    EXPECT_EQ (venues[1].title, "Tea room");
    EXPECT_EQ (venues[2].subtitle, "Night sky, coloured lights");
    EXPECT_EQ (venues[0].colours[0], 0x04050du);
    EXPECT_EQ (venues[1].colours[10], 0xf59e0bu);
    EXPECT_EQ (venues[2].colours[8], 0x022c22u);
    // The row number doubles as the floor kind, so a venue put in between shifts the kinds of
    // those after it.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (venues[(size_t) i].floorKind, i);
}

TEST (Homography, MapInvertAndDegenerateCases)
{
    // The top and bottom edges are not parallel, so the mapping needs its perspective terms; an
    // affine one could not reach all four corners. The order is top left, top right, bottom right,
    // bottom left, the same as in the unit square below.
    const std::array<juce::Point<float>, 4> quad { { { 0.24f, 0.07f }, { 0.8f, 0.1f }, { 0.76f, 0.6f }, { 0.2f, 0.525f } } };
    const auto h = Homography::squareToQuad (quad);
    const std::array<juce::Point<float>, 4> square { { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } } };
    const auto inverse = h.inverted();
    for (size_t i = 0; i < 4; ++i)
    {
        const auto mapped = h.map (square[i]);
        EXPECT_NEAR (mapped.x, quad[i].x, 1e-5);
        EXPECT_NEAR (mapped.y, quad[i].y, 1e-5);
        // Takes the mapped point and not the quad's corner, which makes this a true round trip.
        const auto back = inverse.map (mapped);
        EXPECT_NEAR (back.x, square[i].x, 1e-5);
        EXPECT_NEAR (back.y, square[i].y, 1e-5);
    }

    Homography singular;
    // The second row is twice the first, so the determinant is 0 and there is no inverse. The
    // result is then a default Homography instead of a division by zero.
    singular.m = { 1, 2, 3, 2, 4, 6, 0, 0, 1 };
    EXPECT_EQ (singular.inverted().m, Homography().m);

    Homography zeroW;
    zeroW.m = { 1, 0, 5, 0, 1, 5, 1, 0, 0 }; // w = x
    // w is 0 here, so the point has no image and (0, 0) comes back.
    EXPECT_EQ (zeroW.map ({ 0.0f, 0.7f }), juce::Point<float>());
    // With w = 2 the sums (2 + 5, 0 + 5) are halved to (3.5, 2.5).
    EXPECT_EQ (zeroW.map ({ 2.0f, 0.0f }), juce::Point<float> (3.5f, 2.5f));
}
