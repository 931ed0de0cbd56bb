#pragma once

#include <deque>

namespace mrcam
{
// The stage's tempo: the manual (or tapped) one, or one estimated from the music level when its
// beat is clear. Plain state; callers hold the engine's stage lock.
struct TempoTracker
{
    float manualBpm = 96.0f;
    float musicBpm = 0.0f;
    double beatReference = 0.0; // a time at which a beat falls
    bool followMusic = true;
    bool locked = false;        // the music's beat is clear
    std::deque<float> onsets;   // one value per 1/30 s frame, at most 300
    int lastFrame = -1;
    float previousLevel = 0.0f;
    double nextEstimate = 0.0;
    double lastOnset = -100.0;

    // Once per drawn frame with the music level 0..1.
    void addLevel (double now, float level);

    float tempo() const;
    // Beats since the reference at time t; the beat index is its floor, the bar index floor(u / 4).
    double beatPosition (double t) const;

private:
    void estimate();
};
} // namespace mrcam
