#pragma once

#include "ui/Theme.h"

#include <juce_graphics/juce_graphics.h>

// Card background with its 1 px outline.
void drawCard (juce::Graphics& g, const ThemePalette& palette, juce::Rectangle<float> bounds, float cornerRadius);

// Small labels left to right over a video preview; with `live` the first one carries a red dot.
void drawOverlayBadges (juce::Graphics& g, const ThemePalette& palette, juce::Rectangle<float> area,
                        const juce::StringArray& badges, bool live);
