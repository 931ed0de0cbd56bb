/*
 * Moves a virtual camera over the stage and gives one framing for each call of update. Manual,
 * beat and auto moves all go through startMove, which picks a target and hands it to moveTo;
 * update then eases current towards it and returns a limited copy. The punch is a separate value
 * that fades by itself and is added to the result. pauseUntil holds automatic moves back after a
 * manual one, and moveCount varies the choices.
 */
#include "camera/StageDirector.h"

#include "camera/StageHash.h"
#include "camera/StageLayout.h"

#include <algorithm>
#include <cmath>

namespace mrcam
{
juce::String moveKindName (int kind)
{
    // The order must match the Kind enum, whose values index this table.
    static const char* const names[] = { NEEDS_TRANS ("Pan"), NEEDS_TRANS ("Push in"), NEEDS_TRANS ("Pull out"),
                                         NEEDS_TRANS ("Cut"), NEEDS_TRANS ("Beat punch") };
    return kind >= 0 && kind < 5 ? juce::String (names[kind]) : juce::String();
}

namespace
{
    int firstShotWithId (const std::vector<StageShot>& shots, const char* id)
    {
        for (size_t i = 0; i < shots.size(); ++i)
            if (shots[i].id == id)
                return (int) i;
        return -1;
    }

    double clampedStep (double now, double& last)
    {
        // The first call has no earlier time and gives 0; the cap of 0.1 seconds keeps a long
        // stall from using up the whole punch at once.
        const double dt = last < 0.0 ? 0.0 : std::clamp (now - last, 0.0, 0.1);
        last = now;
        return dt;
    }
} // namespace

void StageDirector::configure (int newMode, std::vector<StageShot> newShots, float newMaxZoom, int newBarsPerMove,
                               bool newFollowEvents)
{
    mode = newMode;
    shots = newShots.empty() ? defaultStageShots (false) : std::move (newShots);
    maxZoom = std::clamp (newMaxZoom, 1.0f, 1.5f);
    // At least 1, because beatMoves takes a remainder by this value times 4.
    barsPerMove = std::max (1, newBarsPerMove);
    followEvents = newFollowEvents;
    if (shotIndex >= (int) shots.size())
        shotIndex = 0;
}

StageFraming StageDirector::limited (StageFraming f) const
{
    f.zoom = f.zoom < 1.0f ? 1.0f : std::min ({ f.zoom, maxZoom, zoomLimit });
    // The closer the zoom, the further the centre may move: zoom 1.25 gives r = 0.5 - 0.4 + 0.12 =
    // 0.22, so 0.28 to 0.72. The zoom must therefore be limited first.
    const float r = 0.5f - 0.5f / f.zoom + 0.12f;
    f.centreX = std::clamp (f.centreX, 0.5f - r, 0.5f + r);
    f.centreY = std::clamp (f.centreY, 0.5f - r, 0.5f + r);
    f.roll = std::clamp (f.roll, -0.06f, 0.06f);
    return f;
}

StageFraming StageDirector::shotFraming (int index) const
{
    if (index < 0 || index >= (int) shots.size())
        return {};
    const auto& s = shots[(size_t) index];
    return { s.zoom, s.centreX, s.centreY, s.roll * juce::MathConstants<float>::pi / 180.0f, 0.0f };
}

void StageDirector::moveTo (StageFraming target, double duration, double now, const juce::String& name, int index)
{
    target = limited (target);
    target.punch = punch;
    if (duration <= 0.0)
    {
        current = target;
        moveRunning = false;
    }
    else
    {
        // Starting from the present framing lets a new move take over from a running one without a
        // jump.
        moveStart = current;
        moveStart.punch = punch;
        moveTarget = target;
        moveStartTime = now;
        moveDuration = duration;
        moveRunning = true;
    }
    moveName = name;
    shotIndex = index;
    shotTitle = index >= 0 && index < (int) shots.size() ? mrcam::shotTitle (shots[(size_t) index]) : juce::String();
}

void StageDirector::startMove (int kind, double now, bool pause)
{
    if (pause)
    {
        // Beat, auto and still-mode moves wait out these 8 seconds. The planned pull-out does not
        // look at the pause, so it has to be cancelled here.
        pauseUntil = now + 8.0;
        pullOutAt = -1.0;
    }
    switch (kind)
    {
        case pan:
        {
            auto f = current;
            // Keeps a closer zoom but never goes below 1.16, then heads for the other side: from
            // the middle to 0.61, from there to 0.39. The index -1 says that no listed shot is
            // framed.
            f.zoom = current.zoom > 1.16f ? current.zoom : 1.16f;
            f.centreX = current.centreX > 0.5f ? 0.39f : 0.61f;
            f.centreY = 0.45f;
            moveTo (f, 5.0, now, moveKindName (pan), -1);
            break;
        }
        case pushIn:
        {
            int index = firstShotWithId (shots, "led");
            if (index < 0)
                index = shots.size() >= 2 ? 1 : (int) shots.size() - 1;
            // With an empty list the index is -1, and shotFraming answers with the full view.
            moveTo (shotFraming (index), 3.2, now, moveKindName (pushIn), index);
            break;
        }
        case pullOut:
        {
            int index = firstShotWithId (shots, "wide");
            if (index < 0)
                index = shots.empty() ? -1 : 0;
            moveTo (shotFraming (index), 3.2, now, moveKindName (pullOut), index);
            break;
        }
        case cut:
        {
            std::vector<int> candidates;
            for (int i = 0; i < (int) shots.size(); ++i)
                if (i != shotIndex)
                    candidates.push_back (i);
            if (candidates.empty())
                return;
            // With five shots, shot 0 showing and moveCount 2, the candidates are 1, 2, 3, 4 and 6
            // % 4 = 2 picks shot 3.
            const int index = candidates[(size_t) ((moveCount * 3) % (int) candidates.size())];
            ++moveCount;
            moveTo (shotFraming (index), 0.0, now, moveKindName (cut), index);
            break;
        }
        case beatPunch:
            punch = std::max (punch, 1.0f);
            break;
        default:
            break;
    }
}

StageFraming StageDirector::update (double now)
{
    const double dt = clampedStep (now, lastUpdate);

    if (moveRunning)
    {
        const double p = moveDuration > 0.0 ? std::clamp ((now - moveStartTime) / moveDuration, 0.0, 1.0) : 1.0;
        // A cubic ease in and out: a quarter of the time covers 0.0625 of the way, half covers 0.5
        // and three quarters 0.9375.
        const double e = p < 0.5 ? 4.0 * p * p * p : 1.0 - std::pow (2.0 - 2.0 * p, 3.0) / 2.0;
        const auto mix = [e] (float a, float b) { return (float) (a + (b - a) * e); };
        current.zoom = mix (moveStart.zoom, moveTarget.zoom);
        current.centreX = mix (moveStart.centreX, moveTarget.centreX);
        current.centreY = mix (moveStart.centreY, moveTarget.centreY);
        current.roll = mix (moveStart.roll, moveTarget.roll);
        if (p >= 1.0)
        {
            moveRunning = false;
            // The name of an event follow stays after the camera arrives; other names end with
            // their move.
            if (moveName != followEventName)
                moveName.clear();
        }
    }

    // A full punch of 1 fades out in about 0.29 seconds.
    punch = std::max (0.0f, punch - 3.5f * (float) dt);

    if (pullOutAt > 0.0 && now >= pullOutAt)
    {
        pullOutAt = -1.0;
        moveTo (shotFraming (0), 2.5, now, moveKindName (pullOut), 0);
    }

    // A manual framing stands until its pause runs out, then the camera eases back to the first
    // shot.
    if (mode == 0 && ! moveRunning && now > pauseUntil)
    {
        const bool fullView = std::abs (current.zoom - 1.0f) <= 0.001f && std::abs (current.centreX - 0.5f) <= 0.001f
                              && std::abs (current.centreY - 0.5f) <= 0.001f && std::abs (current.roll) <= 1e-4f;
        if (! fullView)
            moveTo (shotFraming (0), 1.5, now, {}, 0);
    }

    if (mode == 3 && ! moveRunning && now > pauseUntil && now > nextAutoTime)
    {
        int k = std::clamp ((int) (4.0f * stageHash ((float) moveCount * 1.7f + 3.0f)), 0, 3);
        // k indexes the kinds table below, not the enum; a repeat steps on to the next entry.
        if (k == lastAutoKind)
            k = (k + 1) % 4;
        lastAutoKind = k;
        ++moveCount;
        static const int kinds[] = { pan, pushIn, cut, pullOut };
        // nextAutoTime is 0 on the first pass, which only sets the timer; later moves start 7 to
        // 11 seconds apart or more.
        if (nextAutoTime > 0.0)
            startMove (kinds[k], now, false);
        nextAutoTime = now + 7.0 + 4.0 * stageHash ((float) moveCount);
    }

    // Limited again because maxZoom may have changed since the move was set; current itself stays
    // untouched.
    auto f = limited (current);
    effectiveZoom = f.zoom;
    f.punch = punch;
    return f;
}

void StageDirector::beatMoves (int beatIndex, int previousBeatIndex, double now, bool beatLights)
{
    // Acts only when the beat has moved forward from a known one, so a restarted count causes no
    // move.
    if (beatIndex == previousBeatIndex || previousBeatIndex < 0 || beatIndex < previousBeatIndex || mode != 2)
        return;
    if (beatIndex % 4 == 0 && beatLights)
        punch = std::max (punch, 0.35f);
    // Bars have four beats, so 4 bars per move means beats 16, 32, 48 and so on. A beat that falls
    // in a pause or a running move is passed over.
    if (beatIndex % (barsPerMove * 4) == 0 && now > pauseUntil && ! moveRunning)
    {
        static const int sequence[] = { pushIn, pullOut, pan, cut, pan, pullOut };
        const int old = moveCount++;
        startMove (sequence[old % 6], now, false);
    }
}
} // namespace mrcam
