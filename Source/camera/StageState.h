#pragma once

#include "camera/StageAudience.h"
#include "camera/StageDirector.h"
#include "camera/StageFrame.h"
#include "camera/StageSettings.h"
#include "camera/TempoTracker.h"

namespace mrcam
{
// The engine's model of a stage scene; callers hold the engine's stage lock.
struct StageState
{
    StageSettings settings;
    int landscape = 0;
    StageDirector director;
    TempoTracker tracker;
    StageAudience audience;
    int qualityLevel = 0; // 0 full, 1 lighter, 2 minimal
    int lastBeatIndex = -1;
    double lastSimulation = -1.0;
    double strobeUntil = -1.0;

    // One drawn frame at now (seconds since the engine started) with the music and voice levels 0..1.
    StageFrame simulate (double now, float musicLevel, float voiceLevel);
    // The same into a frame whose lists keep their storage.
    void simulate (double now, float musicLevel, float voiceLevel, StageFrame& frame);
    // A gift action 0..3 for a viewer.
    StageEventResult seatEvent (int action, const juce::String& name, double now);
};
} // namespace mrcam
