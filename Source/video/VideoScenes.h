#pragma once

#include "BackgroundScenePresets.h"

#include <juce_graphics/juce_graphics.h>

// The catalogue row of a scene id (byte for byte, case-sensitive); null for an empty or unknown id.
const BackgroundScenePreset* findVideoSceneStyle (const juce::String& id);

// Draws the scene of the id into area at t seconds, clipped to the area, with the vignette over it,
// and leaves g's state as it found it. An unknown id draws the dark fallback gradient. A scene
// depends on its id, the area and t alone: any thread may draw, each into its own image.
void drawBackgroundScene (const juce::String& id, juce::Graphics& g, juce::Rectangle<float> area, double t);

// Darkens the edges of area: the middle 55 % of the half diagonal untouched, the corners at strength.
void drawSceneVignette (juce::Graphics& g, juce::Rectangle<float> area, float strength);

// Three box blurs along the rows, then three down the columns, on the stored (premultiplied) bytes;
// amount is the blur scale in pixels (nothing below 0.5).
void softBlurImage (juce::Image& image, float amount);
// The box radius softBlurImage uses for an amount (at least 1).
int softBlurRadius (float amount);

// The scenes.
void drawSunsetHillsScene (juce::Graphics& g, juce::Rectangle<float> area, double t);
void drawDriveScene (juce::Graphics& g, juce::Rectangle<float> area, double t, bool night);
