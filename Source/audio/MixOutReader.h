#pragma once

#include "MixOutRing.h"

// The Mix Out renderer's side of the ring: a Catmull-Rom reader at the ratio of the two rates,
// trimmed by up to 0.5 % to hold the target fill (a proportional
// and a slow integral part), with 5 ms fades around gaps and jumps. The state
// belongs to the one renderer that reads; nothing here allocates, locks or waits.
struct MixOutReader
{
    double readPos = 0.0; // in frames since the ring was made (never wraps)
    bool playing = false;
    bool resyncPending = false;
    float gain = 0.0f;
    double trim = 0.0;    // learnt speed difference of the two clocks

    // Starts over from the writer's current position, silent until the target fill is there.
    void reset (const MixOutRing& ring) noexcept;
};

// Renders n frames at deviceRate into left and right (right may be null). Silence while the ring
// holds less than the target; under-runs are counted in the ring.
void readMixOutRing (MixOutRing& ring, MixOutReader& reader, float* left, float* right, int n,
                     double deviceRate) noexcept;
