#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace mrcam
{
// One framing of the stage's director.
struct StageShot
{
    juce::String id;
    float zoom = 1.0f;    // 1..1.5
    float centreX = 0.5f; // 0..1
    float centreY = 0.5f; // 0..1
    float roll = 0.0f;    // degrees, -10..10
};

// The stage part of a scene, in output coordinates (x, y 0..1 from the top left).
struct StageSettings
{
    juce::String assetId { "led" };          // the built-in venue: "led", "tea", "fest"
    juce::String venue;                      // venue picture or video asset; empty: drawn from the palette
    juce::String crowd;                      // crowd video asset; empty: the drawn audience only
    std::vector<juce::Point<float>> corners; // the LED wall's own corners, used when exactly four
    int content = 0;                         // 0 camera, 1 composite
    float glow = 0.55f;
    float scanline = 0.35f;
    float pixelGrid = 0.2f;
    float brightness = 1.1f; // 0.5..2
    float floorReflection = 0.25f;
    float occupancy = 0.7f;
    bool spill = true;
    bool reactToVoice = true;
    bool beatLights = true;
    float laser = 0.3f;
    float smoke = 0.4f;
    bool strobe = false;
    float bpm = 96.0f; // 40..220
    bool bpmFromMusic = true;
    int mode = 0;      // 0 still, 1 manual, 2 beat, 3 auto
    bool parallax = true;
    bool followEvents = true;
    float maxZoom = 1.5f; // 1..1.5
    int barsPerMove = 4;  // 1..16
    std::vector<StageShot> shots; // empty: the default shots
    int giftSmall = 0;  // actions: 0 cheer, 1 seat, 2 vip, 3 confetti
    int giftMedium = 1;
    int giftLarge = 2;
    int whenFull = 0;   // 0 rotate, 1 cheer
    bool showNames = true;
};

// One built-in venue: its palette (24-bit RGB, the renderer's stage palette) and floor kind.
struct StageVenue
{
    juce::String id;
    juce::String title;
    juce::String subtitle;
    std::array<std::uint32_t, 11> colours {};
    int floorKind = 0;
};
} // namespace mrcam
