/*
 * Fills the seats with repeatable spectators and puts guests among them when gift events arrive.
 * configure must run before placeGuest, since it creates the seats; places and seats run in
 * parallel, so one index serves both. The fillers come from hashes of the seat index, while guests
 * are written over free or occupied seats and survive later changes of occupancy.
 */
#include "camera/StageAudience.h"

#include "camera/StageHash.h"

#include <cmath>

namespace mrcam
{
void StageAudience::configure (int landscapeFlag, float occupancy)
{
    if (seats.empty() || landscapeFlag != landscape)
    {
        landscape = landscapeFlag;
        const auto& layout = defaultStageLayout (landscapeFlag != 0);
        places = layout.seats;
        backRowCount = layout.backRowCount;
        seats.assign (places.size(), StageSeat());
        // No real occupancy is this close to -1, so the new seats are sure to be filled below.
        lastOccupancy = -1.0f;
    }
    if (std::abs (occupancy - lastOccupancy) < 1e-4f)
        return;
    lastOccupancy = occupancy;

    for (size_t i = 0; i < seats.size(); ++i)
    {
        auto& seat = seats[i];
        if (seat.guest && seat.occupied)
            continue;
        const float f = (float) i;
        seat.reset();
        // Each seat has a fixed hash in 0..1, so raising the occupancy adds spectators without
        // moving those already there; 0 seats nobody and 1 fills every seat.
        seat.occupied = occupancy > stageHash (f * 3.7f + 1.0f);
        seat.seed = (int) i;
        seat.threshold = 0.3f + 0.45f * stageHash (f * 5.1f);
        seat.phase = 6.28f * stageHash (f);
        seat.lightStick = stageHash (f * 7.3f) < 0.45f;
        seat.entryX = places[i].x;
    }
}

void StageAudience::addBurst (int kind, double now)
{
    const float before = (float) bursts.size();
    bursts.push_back ({ kind, now, 100.0f * stageHash (before + (float) (now * 0.37)) });
    if (bursts.size() > 4)
        bursts.erase (bursts.begin());
}

StageEventResult StageAudience::placeGuest (int action, const juce::String& name, double now, int whenFull)
{
    StageEventResult result { action, -1, false };
    energy = 1.0f;
    if (action == 0 || action == 3)
    {
        addBurst (action == 0 ? 2 : 1, now);
        return result;
    }
    if (action != 1 && action != 2)
        return result;

    const bool vip = action == 2;
    // Leaves out the seats at the picture's edges, such as the outermost ones of each row; a VIP
    // also needs the front row.
    const auto qualifies = [&] (size_t i) {
        const auto& p = places[i];
        return p.x > 0.04f && p.x < 0.96f && (! vip || p.frontRow != 0);
    };

    int taken = -1;
    float bestDistance = 0.0f;
    for (size_t i = 0; i < seats.size(); ++i)
    {
        if (seats[i].occupied || ! qualifies (i))
            continue;
        const float distance = std::abs (places[i].x - 0.5f);
        if (taken < 0 || distance < bestDistance)
        {
            taken = (int) i;
            bestDistance = distance;
        }
    }
    if (taken < 0 && whenFull == 0)
    {
        double earliest = 0.0;
        for (size_t i = 0; i < seats.size(); ++i)
        {
            if (! seats[i].occupied || seats[i].vip || ! qualifies (i))
                continue;
            // Fillers keep the default arrival of -99 and so give way before guests; VIPs are
            // never replaced.
            if (taken < 0 || seats[i].arrival < earliest)
            {
                taken = (int) i;
                earliest = seats[i].arrival;
            }
        }
    }
    // Reached when whenFull forbids replacing, or when VIPs hold every seat that qualifies; the
    // gift becomes a cheer.
    if (taken < 0)
    {
        result.noFreeSeat = true;
        result.kind = 0;
        addBurst (2, now);
        return result;
    }

    auto& seat = seats[(size_t) taken];
    seat.reset();
    seat.occupied = true;
    seat.guest = true;
    seat.vip = vip;
    seat.guestName = name;
    seat.arrival = now;
    // Guest seeds start at 21, above the filler seeds, which are seat indices up to 18.
    seat.seed = guestCount++ + 21;
    seat.entryX = places[(size_t) taken].x < 0.5f ? -0.12f : 1.12f;
    seat.threshold = 0.25f;
    seat.phase = 6.28f * stageHash ((float) seat.seed);
    seat.lightStick = true;

    if (vip)
    {
        addBurst (1, now);
        // The front row starts at backRowCount; its other spectators stand for 2.5 to 4 seconds,
        // spread by their position.
        for (size_t i = (size_t) backRowCount; i < seats.size(); ++i)
            if ((int) i != taken && seats[i].occupied)
                seats[i].standUntil = now + 2.5 + 1.5 * stageHash (places[i].x * 9.0f);
    }
    result.seatIndex = taken;
    return result;
}
} // namespace mrcam
