#pragma once

#include <juce_graphics/juce_graphics.h>

struct ThemePalette;

// Shared drawing and number formats of the calibration overlay's pages.
namespace calibration
{
// "−18.0 dB": the value with the decimals, "+" in front when asked and above 0, minus as U+2212.
juce::String formatDb (float value, int decimals, bool plusSign = false);
// "880 Hz" below 1000, else "1.2 kHz" (one decimal below 10 kHz, none from there).
juce::String formatHz (float hz);
// Every "-" of the text as U+2212.
juce::String withMinusSign (const juce::String& text);

// A knobTrack circle with an arc from 12 o'clock filled clockwise over the fraction.
void drawProgressRing (juce::Graphics& g, const ThemePalette& palette, juce::Point<float> centre, float radius,
                       float thickness, float fraction, juce::Colour colour);

// Text in the look-and-feel's face, kept to `lines` lines, shortened rather than squeezed.
void drawLabel (juce::Graphics& g, const juce::String& text, float size, bool bold, juce::Colour colour,
                juce::Rectangle<float> area, juce::Justification justification, int lines = 1);

float textWidth (const juce::String& text, float size, bool bold);
} // namespace calibration
