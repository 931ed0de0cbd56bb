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
void drawRiceFieldScene (juce::Graphics& g, juce::Rectangle<float> area, double t);
void drawMoonVillageScene (juce::Graphics& g, juce::Rectangle<float> area, double t);
void drawRiverBoatScene (juce::Graphics& g, juce::Rectangle<float> area, double t);
void drawFirefliesScene (juce::Graphics& g, juce::Rectangle<float> area, double t);
void drawSeaScene (juce::Graphics& g, juce::Rectangle<float> area, double t);
void drawMountainPassScene (juce::Graphics& g, juce::Rectangle<float> area, double t);
void drawFallingPetalsScene (juce::Graphics& g, juce::Rectangle<float> area, double t);
void drawLotusPondScene (juce::Graphics& g, juce::Rectangle<float> area, double t);
void drawCityScene (juce::Graphics& g, juce::Rectangle<float> area, double t, bool rain);
void drawRainWindowScene (juce::Graphics& g, juce::Rectangle<float> area, double t);
void drawStarrySkyScene (juce::Graphics& g, juce::Rectangle<float> area, double t);
void drawFireworksScene (juce::Graphics& g, juce::Rectangle<float> area, double t);
void drawVioletGlowScene (juce::Graphics& g, juce::Rectangle<float> area, double t);

// Parts of the scenes.
// A palm silhouette on base; lean is the crown's horizontal offset as a fraction of the height.
void drawPalm (juce::Graphics& g, juce::Point<float> base, float height, float lean, juce::uint32 colour);
// A lotus petal with its base at c pointing at angle (radians clockwise from straight up).
void drawLotusPetal (juce::Graphics& g, juce::Point<float> c, float angle, float length, bool inner);
// A lotus with its stem, seven outer and five inner petals and its seed head; spread scales the
// angles between the petals (1 open, smaller more closed).
void drawLotusFlower (juce::Graphics& g, juce::Point<float> c, float size, float spread);
// A row of buildings standing on y = hz, left to right from 2 % left of the area; heights are
// fractions of the area's height.
void drawBuildingRow (juce::Graphics& g, juce::Rectangle<float> area, float hz, double t, int seed, float minHeight, float maxHeight,
                      juce::uint32 colour, float windowAlpha, float widthScale);
