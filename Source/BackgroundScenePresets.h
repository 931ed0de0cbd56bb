#pragma once

#include <juce_core/juce_core.h>

#include <array>

// One drawn background scene of the music-video maker. Title and category are Vietnamese
// program data in precomposed UTF-8 (not translated).
struct BackgroundScenePreset
{
    const char* id;        // stored in a take's video settings
    const char* title;     // UTF-8
    const char* category;  // UTF-8
    bool badge;            // the tile carries the marker icon
    juce::uint32 accent;   // ARGB

    juce::String titleText() const { return juce::String::fromUTF8 (title); }
    juce::String categoryText() const { return juce::String::fromUTF8 (category); }
};

inline constexpr int numBackgroundScenePresets = 17;

// The scenes in the order the video maker lays out its tiles.
extern const std::array<BackgroundScenePreset, numBackgroundScenePresets> backgroundScenePresets;
