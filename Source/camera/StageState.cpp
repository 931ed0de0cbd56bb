/*
 * Turns the stage's state into the numbers of one drawn frame and applies gift events to it. A
 * frame first feeds the music level to the tracker, then lets the director react to the beat and
 * give the framing, and from that builds the layer transforms, the wall, the seat figures and the
 * name tags. seatEvent changes the audience, director and strobe time that later frames read.
 * Energy, the last time and the last beat index carry over between frames, so simulate expects
 * rising times.
 */
#include "camera/StageState.h"

#include "camera/Homography.h"
#include "camera/StageLayout.h"

#include <algorithm>
#include <cmath>

namespace mrcam
{
namespace
{
    constexpr std::uint32_t shirtColours[] = { 0xbe123c, 0x1d4ed8, 0x047857, 0x7c3aed, 0xb45309, 0x0f766e, 0x475569, 0x9d174d };
    constexpr std::uint32_t hairColours[] = { 0x1b1410, 0x2a1d16, 0x3b2a20, 0x111111, 0x5b3a24, 0x2b2b35 };
    constexpr std::uint32_t stickColours[] = { 0x38bdf8, 0xf472b6, 0xa3e635, 0xfacc15, 0xc084fc };
    // The same value as stickColours[3], so other seats can show it too; a VIP is told apart by
    // the w of the shirt colour.
    constexpr std::uint32_t vipStickColour = 0xfacc15;
    // One factor per layerTransforms entry, larger moving more: with zoom 1.32 and no punch, 0.55
    // scales its layer by 1.176 and 1.22 by about 1.39. Seats use entries 3 and 4.
    constexpr float depthFactors[] = { 0.55f, 0.8f, 0.9f, 1.0f, 1.22f };
    constexpr size_t seatDrawLimit = 24;

    Float4 colourOf (std::uint32_t rgb, float w)
    {
        return { (float) ((rgb >> 16) & 0xff) / 255.0f, (float) ((rgb >> 8) & 0xff) / 255.0f, (float) (rgb & 0xff) / 255.0f, w };
    }

    // Floor keeps the result in 0..1 before the beat reference too: -0.25 gives 0.75, where a cast
    // to int would give -0.25.
    double frac (double v) { return v - std::floor (v); }
    float cube (float v) { return v * v * v; }

    // An unknown id gives the first preset, so the result is never null as long as the list has an
    // entry; the pointer goes into that list.
    const StageVenue* venueFor (const juce::String& id)
    {
        const auto& venues = stageVenuePresets();
        for (const auto& v : venues)
            if (v.id == id)
                return &v;
        return &venues.front();
    }

    Homography layerHomography (const std::array<Float4, 3>& rows)
    {
        Homography h;
        h.m = { rows[0].x, rows[0].y, rows[0].z, rows[1].x, rows[1].y, rows[1].z, rows[2].x, rows[2].y, rows[2].z };
        return h;
    }
} // namespace

StageFrame StageState::simulate (double now, float musicLevel, float voiceLevel)
{
    StageFrame frame;
    simulate (now, musicLevel, voiceLevel, frame);
    return frame;
}

void StageState::simulate (double now, float musicLevel, float voiceLevel, StageFrame& frame)
{
    // The first call has no earlier time and gives 0; a clock going back also gives 0, and a long
    // pause counts as at most 0.1 s.
    const double dt = lastSimulation < 0.0 ? 0.0 : std::clamp (now - lastSimulation, 0.0, 0.1);
    lastSimulation = now;

    tracker.addLevel (now, musicLevel);
    // Read after addLevel, which may have changed the tempo and the beat reference.
    const double u = tracker.beatPosition (now);
    const int beatIndex = (int) std::floor (u);
    director.beatMoves (beatIndex, lastBeatIndex, now, settings.beatLights);
    lastBeatIndex = beatIndex;

    auto& energy = audience.energy;
    // Energy falls by 0.18 a second, so from 1 to the floor of 0.2 takes about 4.4 s; a voice
    // level of 0.4 or more then lifts it to at least 0.75.
    energy = std::max (energy - 0.18f * (float) dt, 0.2f);
    if (settings.reactToVoice)
        energy = std::max (energy, 0.2f + 0.55f * std::clamp (2.5f * voiceLevel, 0.0f, 1.0f));

    auto& bursts = audience.bursts;
    bursts.erase (std::remove_if (bursts.begin(), bursts.end(), [now] (const StageBurst& b) { return now - b.time > 5.0; }),
                  bursts.end());

    const auto framing = director.update (now);

    frame.reset();
    frame.valid = true;
    frame.qualityLevel = qualityLevel;
    frame.time = (float) now;
    frame.zoom = framing.zoom;
    frame.centreX = framing.centreX;
    frame.centreY = framing.centreY;
    frame.roll = framing.roll;
    frame.punch = framing.punch;

    // Depth layers: each maps an output coordinate to the layer's coordinate.
    const float aspect = landscape != 0 ? 16.0f / 9.0f : 9.0f / 16.0f;
    const float d = std::cos (-framing.roll), e = std::sin (-framing.roll);
    const float punchScale = std::sin (std::min (framing.punch, 1.0f) * juce::MathConstants<float>::halfPi);
    for (size_t layer = 0; layer < 5; ++layer)
    {
        const float o = settings.parallax ? depthFactors[layer] : 1.0f;
        const float c = (1.0f + 0.05f * o * punchScale) * (1.0f + (framing.zoom - 1.0f) * o);
        auto& rows = frame.layerTransforms[layer];
        // The offsets make the output centre (0.5, 0.5) land on the framing centre, its shift from
        // 0.5 scaled by the depth factor. Dividing and multiplying the sine terms by the aspect
        // keeps a roll from skewing the picture on a non-square output.
        rows[0] = { d / c, -e / (c * aspect), (framing.centreX - 0.5f) * o + 0.5f - 0.5f * d / c + 0.5f * e / (c * aspect), 0.0f };
        rows[1] = { e * aspect / c, d / c, (framing.centreY - 0.5f) * o + 0.5f - 0.5f * e * aspect / c - 0.5f * d / c, 0.0f };
        rows[2] = { 0.0f, 0.0f, 1.0f, 0.0f };
    }

    const auto corners = ledWallCorners (settings, landscape != 0);
    const auto ledInverse = Homography::squareToQuad (corners).inverted();
    for (size_t r = 0; r < 3; ++r)
        frame.ledInverse[r] = { ledInverse.m[r * 3], ledInverse.m[r * 3 + 1], ledInverse.m[r * 3 + 2], 0.0f };
    frame.ledCorners = corners;

    const auto& layout = defaultStageLayout (landscape != 0);
    // The floor starts at least 0.015 below the lower of corners 2 and 3, and the edge at least
    // 0.12 below that, even when the settings move the wall down.
    frame.floorTop = std::max (std::max (corners[2].y, corners[3].y) + 0.015f, layout.floorTop);
    frame.stageEdge = std::max (layout.stageEdge, frame.floorTop + 0.12f);

    frame.beatPulse = cube (1.0f - (float) frac (u));
    frame.barIndex = (int) std::floor (u / 4.0);
    frame.beatPosition = (float) u;
    frame.energy = energy;

    frame.settings = settings;
    frame.venue = venueFor (settings.assetId);
    frame.backRowCount = audience.backRowCount;
    frame.bursts.assign (bursts.begin(), bursts.end());
    frame.crowdX0 = layout.crowdX0;
    frame.crowdY0 = layout.crowdY0;
    frame.crowdX1 = layout.crowdX1;
    frame.crowdY1 = layout.crowdY1;

    // Three flashes a second, each 0.05 s long (0.15 / 3).
    if (settings.strobe && now < strobeUntil)
        frame.strobeFlash = frac (3.0 * now) < 0.15 ? 1.0f : 0.0f;

    // Seats as drawn figures.
    const float t = (float) now;
    const double tempo = tracker.tempo();
    const auto backLayer = layerHomography (frame.layerTransforms[3]).inverted();
    const auto frontLayer = layerHomography (frame.layerTransforms[4]).inverted();
    const size_t count = std::min ({ audience.places.size(), audience.seats.size(), seatDrawLimit });
    for (size_t i = 0; i < count; ++i)
    {
        const auto& place = audience.places[i];
        const auto& s = audience.seats[i];
        const float p = place.scale * 1.7f;
        StageSeatDraw draw;
        // An empty seat is still pushed, with a.w 0, so frame.seats keeps the index of places.
        draw.a = { place.x, place.y, p / 960.0f, 0.0f };
        draw.g = { place.x, place.y, 0.0f, (float) place.frontRow };
        if (s.occupied)
        {
            const float walked = (float) std::clamp ((now - s.arrival) / 1.8, 0.0, 1.0);
            const bool seated = walked >= 1.0f;
            // Fast at first, slow at the end: after 0.9 s, half the time, the figure has gone
            // 0.875 of the way.
            const float m = seated ? 1.0f : 1.0f - cube (1.0f - walked);
            int mood = 0;
            if (now < s.standUntil)
                mood = 3;
            else if (energy > s.threshold)
                mood = s.lightStick ? 2 : 1;
            // The phase shifts each seat by 0.01 s per unit, so seats with different phases do not
            // bounce in perfect step.
            const double us = (0.01 * s.phase + now - tracker.beatReference) * tempo / 60.0;
            const float q = cube (1.0f - (float) frac (us));
            const float hop = seated ? 0.0f : 6.0f * p * std::abs (std::sin (9.0f * t));
            float lift;
            if (mood > 0)
                lift = (4.0f * energy + 3.0f) * q * p + (mood == 3 ? 20.0f * p : 0.0f);
            else
                lift = 1.5f * p * std::sin (s.phase + 1.4f * t) + (settings.reactToVoice ? 2.0f * q * p : 0.0f);

            const float x = s.entryX + (place.x - s.entryX) * m;
            const float y = place.y - ((1.0f - m) * 26.0f * p + hop + lift) / 960.0f;
            draw.a = { x, y, p / 960.0f, 1.0f };
            draw.b = colourOf (shirtColours[(3 * s.seed) % 8], s.vip ? 1.0f : 0.0f);
            draw.c = colourOf (hairColours[s.seed % 6], 0.0f);

            if (seated && qualityLevel < 2)
            {
                const double w = 0.05 * s.phase + u;
                if (mood == 1)
                {
                    // Runs twice per beat: the hands are 4 units from the middle at the start and
                    // 14 at the end, most of the way out by half time (11.5).
                    const float f = 1.0f - (float) frac (2.0 * w);
                    const float z = 4.0f + 10.0f * (1.0f - f * f);
                    draw.e = { -z, -66.0f, z, -66.0f };
                    draw.c.w = 1.0f;
                }
                else if (mood == 3)
                {
                    const float z = 10.0f * std::sin (s.phase + 5.0f * t);
                    draw.e = { z - 46.0f, -84.0f, z + 46.0f, -84.0f };
                    draw.c.w = 1.0f;
                }
                if (s.lightStick && mood != 1)
                {
                    const float side = s.phase > 3.14f ? 1.0f : -1.0f;
                    float angle, baseY, length, intensity, glow;
                    if (mood >= 2)
                    {
                        angle = 0.25f + (0.35f + 0.25f * energy) * (float) std::sin (juce::MathConstants<double>::pi * w + s.phase);
                        baseY = -4.0f, length = 58.0f, intensity = 1.0f, glow = 0.5f + 0.5f * energy;
                    }
                    else
                    {
                        angle = 0.95f, baseY = 10.0f, length = 40.0f, intensity = 0.6f, glow = 0.2f;
                    }
                    // side mirrors the base and the tilt; at rest the tip is about 32.5 units
                    // outward and 23.3 up from the base.
                    draw.f = { 30.0f * side, baseY, 30.0f * side + length * std::sin (side * angle),
                               baseY - length * std::cos (side * angle) };
                    const auto stick = s.vip ? vipStickColour : s.guest ? stickColours[s.seed % 5] : stickColours[i % 5];
                    draw.d = colourOf (stick, intensity);
                    draw.g.z = glow;
                }
            }

            if (s.guest && s.nameTagSlot >= 0 && settings.showNames && now - s.arrival < 6.0)
            {
                // Layer transforms go from output to layer, so a tag needs the inverse of its
                // seat's layer to get a place on the output.
                const auto& inverse = place.frontRow != 0 ? frontLayer : backLayer;
                const auto spot = inverse.map ({ x, y - 92.0f * p / 960.0f });
                // Full after 0.6 s (a third of the walk), then fading during the sixth second: 0.5
                // at 5.5 s.
                const float alpha = std::min (3.0f * walked, 1.0f) * (float) std::clamp (6.0 - (now - s.arrival), 0.0, 1.0);
                frame.nameTags.push_back ({ s.nameTagSlot, spot.x, spot.y, alpha });
            }
        }
        frame.seats.push_back (draw);
    }
}

StageEventResult StageState::seatEvent (int action, const juce::String& name, double now)
{
    const auto result = audience.placeGuest (action, name, now, settings.whenFull);
    if (result.seatIndex >= 0)
    {
        const bool vip = audience.seats[(size_t) result.seatIndex].vip;
        if (director.followEvents && director.mode != 0)
        {
            const float x = audience.places[(size_t) result.seatIndex].x;
            if (vip)
            {
                director.moveTo ({ 1.32f, std::clamp (x, 0.38f, 0.62f), 0.74f, 0.0f, 0.0f }, 1.4, now,
                                 StageDirector::followEventName, -1);
                director.pullOutAt = now + 4.6;
                director.pauseUntil = now + 5.0;
            }
            else
            {
                director.moveTo ({ 1.14f, std::clamp (x, 0.4f, 0.6f), 0.6f, 0.0f, 0.0f }, 1.2, now,
                                 StageDirector::followEventName, -1);
                director.pauseUntil = now + 4.0;
            }
        }
        if (vip && settings.strobe)
            strobeUntil = now + 1.0;
    }
    else if (settings.followEvents && director.mode != 0)
    {
        // No seat to aim at here; max keeps a stronger punch already running.
        director.punch = std::max (director.punch, 1.0f);
    }
    return result;
}
} // namespace mrcam
