#pragma once

#include "camera/StageSettings.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace mrcam
{
// What the director's virtual camera frames; the full view is zoom 1, centre (0.5, 0.5), roll 0.
struct StageFraming
{
    float zoom = 1.0f;
    float centreX = 0.5f;
    float centreY = 0.5f;
    float roll = 0.0f; // radians
    float punch = 0.0f;
};

// The English name of a move kind (0 Pan, 1 Push in, 2 Pull out, 3 Cut, 4 Beat punch); empty for others.
juce::String moveKindName (int kind);

// The stage's virtual camera: eased moves between shots, event follows, beat and auto moves.
// Plain state; callers hold the engine's stage lock.
struct StageDirector
{
    enum Kind { pan = 0, pushIn = 1, pullOut = 2, cut = 3, beatPunch = 4 };

    int mode = 0; // 0 still, 1 manual, 2 beat, 3 auto
    std::vector<StageShot> shots;
    float maxZoom = 1.5f;
    float zoomLimit = 1.5f; // 1.2 for a camera picture under 1000 pixels high
    int barsPerMove = 4;
    bool followEvents = true;

    StageFraming current; // its punch is unused: see punch
    float punch = 0.0f;
    StageFraming moveStart, moveTarget;
    double moveStartTime = 0.0, moveDuration = 0.0;
    bool moveRunning = false;

    double pauseUntil = -1.0;
    double nextAutoTime = 0.0;
    double pullOutAt = -1.0;
    double lastUpdate = -1.0;
    int moveCount = 0;
    int lastAutoKind = -1;
    juce::String moveName;
    juce::String shotTitle { "Wide" };
    int shotIndex = 0;
    float effectiveZoom = 1.0f;

    void configure (int newMode, std::vector<StageShot> newShots, float newMaxZoom, int newBarsPerMove, bool newFollowEvents);
    void moveTo (StageFraming target, double duration, double now, const juce::String& name, int index);
    void startMove (int kind, double now, bool pause);
    StageFraming update (double now);
    // The moves of "beat" mode, once a frame before update, with the beat index of the tempo in use.
    void beatMoves (int beatIndex, int previousBeatIndex, double now, bool beatLights);

    // The framing of a shot of the list; the full view for an index outside it.
    StageFraming shotFraming (int index) const;
    StageFraming limited (StageFraming f) const;

    // The name of the moves that follow a gift event (English; translated where shown).
    static constexpr const char* followEventName = NEEDS_TRANS ("Follows the event");
};
} // namespace mrcam
