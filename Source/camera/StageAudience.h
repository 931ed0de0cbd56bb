#pragma once

#include "camera/StageFrame.h"
#include "camera/StageLayout.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace mrcam
{
// One seat's spectator: a filler of the occupancy, or a guest seated by a gift event.
struct StageSeat
{
    bool occupied = false;
    bool guest = false;
    bool vip = false;
    int seed = 0;
    double arrival = -99.0;
    float entryX = 0.5f;
    float threshold = 0.5f; // the energy above which the spectator reacts
    float phase = 0.0f;     // 0..2 pi
    bool lightStick = false;
    double standUntil = -1.0;
    juce::String guestName;
    int nameTagSlot = -1; // 0..3

    void reset() { *this = StageSeat(); }
};

// The seats of the default layout with their spectators, the recent bursts and the hall's energy.
struct StageAudience
{
    int landscape = 0;
    std::vector<StageSeatPlace> places;
    std::vector<StageSeat> seats;
    std::vector<StageBurst> bursts; // at most 4
    int backRowCount = 0;
    int guestCount = 0;
    float lastOccupancy = -1.0f;
    float energy = 0.2f; // 0.2..1

    // Rebuilds the seats for another orientation (dropping every guest) and refills the fillers.
    void configure (int landscapeFlag, float occupancy);
    void addBurst (int kind, double now);
    // A gift action: 0 cheer, 1 seat, 2 VIP, 3 confetti; whenFull 0 rotate, 1 cheer.
    StageEventResult placeGuest (int action, const juce::String& name, double now, int whenFull);
};
} // namespace mrcam
