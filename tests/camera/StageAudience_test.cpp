/*
 * Checks how a hall of seats is filled with anonymous fillers and how arriving guests are given
 * places. configure sets the orientation and the share of fillers and has to come first, since it
 * creates the seats and places, two lists with matching indices. placeGuest then seats, replaces
 * or only cheers, depending on the kind of guest and on what is asked for when no seat is free. It
 * reports the outcome, and bursts records the effects with their times.
 */
#include "camera/StageAudience.h"

#include <gtest/gtest.h>

using namespace mrcam;

namespace
{
int occupiedCount (const StageAudience& a)
{
    int n = 0;
    for (const auto& s : a.seats)
        n += s.occupied ? 1 : 0;
    return n;
}

// The test's own copy of the seat rule for guests: a seat too close to either side of the hall is
// not given to them. It must be kept in step with StageAudience.
bool qualifies (const StageSeatPlace& p) { return p.x > 0.04f && p.x < 0.96f; }
} // namespace

TEST (StageAudience, OccupancyFillsFillersOnly)
{
    struct Case
    {
        float occupancy;
        // -2 stands for every seat, because that number differs by orientation: 19 in landscape
        // and 12 in portrait.
        int expected; // -1: between none and all
    };
    for (int landscape : { 1, 0 })
        for (const auto& c : { Case { 0.0f, 0 }, Case { 1.0f, -2 }, Case { 0.7f, -1 } })
        {
            StageAudience a;
            a.configure (landscape, c.occupancy);
            const int all = (int) a.seats.size();
            ASSERT_EQ (all, landscape ? 19 : 12);
            const int n = occupiedCount (a);
            if (c.expected == -2)
                EXPECT_EQ (n, all);
            else if (c.expected == 0)
                EXPECT_EQ (n, 0);
            else
                EXPECT_TRUE (n > 0 && n < all) << n;
            for (size_t i = 0; i < a.seats.size(); ++i)
            {
                EXPECT_EQ (a.seats[i].seed, (int) i);
                // A filler's entry point is its own place, whereas a guest enters from beyond the
                // edge of the hall at -0.12 or 1.12.
                EXPECT_FLOAT_EQ (a.seats[i].entryX, a.places[i].x);
                EXPECT_FALSE (a.seats[i].guest);
            }
        }

    // A change below 0.0001 changes nothing; a guest stays through an occupancy change.
    StageAudience a;
    a.configure (1, 0.5f);
    const auto guest = a.placeGuest (1, "Lan", 3.0, 0);
    ASSERT_GE (guest.seatIndex, 0);
    const auto before = occupiedCount (a);
    // The argument comes to 0.50005, only 0.00005 away from the last value. lastOccupancy must
    // stay at 0.5, so that small steps are measured from the value last applied.
    a.configure (1, 1.0f - 0.99995f + 0.5f);
    EXPECT_EQ (occupiedCount (a), before);
    EXPECT_FLOAT_EQ (a.lastOccupancy, 0.5f);
    a.configure (1, 0.0f);
    // Occupancy 0 clears all the fillers, so the one seat left is the guest's.
    EXPECT_EQ (occupiedCount (a), 1);
    EXPECT_TRUE (a.seats[(size_t) guest.seatIndex].guest);
    EXPECT_EQ (a.seats[(size_t) guest.seatIndex].guestName, "Lan");

    // An orientation change drops every guest.
    a.configure (0, 0.0f);
    EXPECT_EQ (a.seats.size(), 12u);
    EXPECT_EQ (occupiedCount (a), 0);
}

TEST (StageAudience, GuestsTakeTheMiddleSeatsAndRotate)
{
    StageAudience a;
    a.configure (1, 0.0f);
    const auto first = a.placeGuest (1, "An", 1.0, 0);
    // The free seat nearest the middle, first of equals: B6 at x 0.5.
    EXPECT_EQ (first.seatIndex, 5);
    const auto& seat = a.seats[5];
    EXPECT_TRUE (seat.occupied && seat.guest && ! seat.vip);
    // Guests count their seeds up from 21, above the fillers' seeds, which are the seat indices 0
    // to 18.
    EXPECT_EQ (seat.seed, 21);
    EXPECT_FLOAT_EQ (seat.entryX, 1.12f); // x 0.5 is not below 0.5
    EXPECT_FLOAT_EQ (seat.threshold, 0.25f);
    EXPECT_TRUE (seat.lightStick);
    EXPECT_FLOAT_EQ (a.energy, 1.0f);
    const auto second = a.placeGuest (1, "Bao", 2.0, 0);
    EXPECT_EQ (a.seats[(size_t) second.seatIndex].seed, 22);
    EXPECT_FLOAT_EQ (a.seats[(size_t) second.seatIndex].entryX, a.places[(size_t) second.seatIndex].x < 0.5f ? -0.12f : 1.12f);

    // In a full hall the first guest with "rotate" replaces the first filler in seat order that qualifies.
    StageAudience full;
    full.configure (1, 1.0f);
    const auto r = full.placeGuest (1, "Chi", 5.0, 0);
    // Seat 0 stands too far out to qualify, so the first filler that can be replaced is in seat 1.
    EXPECT_EQ (r.seatIndex, 1);
    EXPECT_FALSE (r.noFreeSeat);
    EXPECT_EQ (r.kind, 1);

    // Outermost seats never take guests: fill every qualifying seat, then cheer.
    StageAudience empty;
    empty.configure (1, 0.0f);
    int qualifying = 0;
    for (const auto& p : empty.places)
        qualifying += qualifies (p) ? 1 : 0;
    // Uses up exactly the seats that qualify. The last argument is 1 here, which asks for a cheer
    // and not a replacement once they are gone.
    for (int i = 0; i < qualifying; ++i)
    {
        const auto g = empty.placeGuest (1, "G", 10.0 + i, 1);
        ASSERT_GE (g.seatIndex, 0);
        EXPECT_TRUE (qualifies (empty.places[(size_t) g.seatIndex]));
    }
    const auto none = empty.placeGuest (1, "Late", 50.0, 1);
    EXPECT_EQ (none.seatIndex, -1);
    // The outermost seats are still empty at this point, so "no free seat" means none that a guest
    // may take.
    EXPECT_TRUE (none.noFreeSeat);
    EXPECT_EQ (none.kind, 0);
    EXPECT_EQ (empty.bursts.back().kind, 2);
    for (size_t i = 0; i < empty.places.size(); ++i)
        EXPECT_EQ (empty.seats[i].occupied, qualifies (empty.places[i])) << i;
}

// A VIP is seated in the front row only. Although the whole back row is empty here, a full front
// row leads to a replacement with 0 and to a mere cheer with 1.
TEST (StageAudience, VipInAFullFrontRow)
{
    for (int whenFull : { 0, 1 })
    {
        SCOPED_TRACE (whenFull);
        StageAudience a;
        a.configure (1, 0.0f);
        // Every qualifying front seat held by guests; the front row stands from index 11.
        std::vector<int> frontGuests;
        for (int i = 0; i < 10 && (int) frontGuests.size() < 6; ++i)
        {
            const auto r = a.placeGuest (2, "V", 1.0 + i, whenFull);
            ASSERT_GE (r.seatIndex, 11);
            frontGuests.push_back (r.seatIndex);
        }
        // The front row has eight seats, 11 to 18, and the two outermost never take guests. The
        // bound of 10 in the loop above only keeps it from running on.
        ASSERT_EQ (frontGuests.size(), 6u); // A2..A7
        for (int idx : frontGuests)
            a.seats[(size_t) idx].vip = false; // ordinary guests now
        // The first to be seated, at time 1.0, and so the one who has been there longest. This is
        // not the lowest index, because seats are given out from the middle.
        const int earliest = frontGuests.front();

        const auto r = a.placeGuest (2, "Star", 20.0, whenFull);
        if (whenFull == 0)
        {
            EXPECT_EQ (r.seatIndex, earliest);
            EXPECT_FALSE (r.noFreeSeat);
            EXPECT_TRUE (a.seats[(size_t) earliest].vip);
            EXPECT_EQ (a.seats[(size_t) earliest].guestName, "Star");
            EXPECT_EQ (a.bursts.back().kind, 1);
            for (int idx : frontGuests)
                if (idx != earliest)
                {
                    // The neighbours stand up for the star until 2.5 to 4 seconds after the
                    // arrival at 20.0.
                    EXPECT_GE (a.seats[(size_t) idx].standUntil, 22.5);
                    EXPECT_LE (a.seats[(size_t) idx].standUntil, 24.0);
                }
        }
        else
        {
            EXPECT_EQ (r.seatIndex, -1);
            EXPECT_TRUE (r.noFreeSeat);
            EXPECT_EQ (r.kind, 0);
            EXPECT_EQ (a.bursts.back().kind, 2);
        }
        EXPECT_LE (a.bursts.size(), 4u);
    }
}

TEST (StageAudience, BurstsKeepTheNewestFour)
{
    StageAudience a;
    a.configure (0, 0.5f);
    // Five bursts at times 0 to 4 with kinds alternating between 1 and 2. The fifth pushes out the
    // one at time 0, leaving 1 to 4 in order of time.
    for (int i = 0; i < 5; ++i)
        a.addBurst (1 + i % 2, (double) i);
    ASSERT_EQ (a.bursts.size(), 4u);
    EXPECT_DOUBLE_EQ (a.bursts.front().time, 1.0);
    EXPECT_DOUBLE_EQ (a.bursts.back().time, 4.0);
    for (const auto& b : a.bursts)
    {
        EXPECT_GE (b.randomValue, 0.0f);
        EXPECT_LT (b.randomValue, 100.0f);
    }
    const auto cheer = a.placeGuest (0, {}, 6.0, 0);
    EXPECT_EQ (cheer.kind, 0);
    EXPECT_EQ (cheer.seatIndex, -1);
    // Kind 0 never asks for a seat, so an index of -1 does not mean that the hall was full.
    EXPECT_FALSE (cheer.noFreeSeat);
    EXPECT_EQ (a.bursts.back().kind, 2);
    EXPECT_EQ (a.placeGuest (3, {}, 7.0, 0).kind, 3);
    EXPECT_EQ (a.bursts.back().kind, 1);
}
