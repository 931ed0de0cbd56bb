#pragma once

#include "ui/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Card background with its 1 px outline.
void drawCard (juce::Graphics& g, const ThemePalette& palette, juce::Rectangle<float> bounds, float cornerRadius);

// Small labels left to right over a video preview; with `live` the first one carries a red dot.
void drawOverlayBadges (juce::Graphics& g, const ThemePalette& palette, juce::Rectangle<float> area,
                        const juce::StringArray& badges, bool live);

// The colour with its alpha multiplied by the factor (rounded, at most 255): the dimmed look of
// disabled widgets uses 0.45.
juce::Colour scaledAlpha (juce::Colour colour, float factor);

// 0.45 when the component or a parent is disabled, else 1.
float disabledFactor (const juce::Component& component);

// The image centred in the ellipse and clipped to it; nothing for an invalid image.
void drawImageInCircle (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> circle);
