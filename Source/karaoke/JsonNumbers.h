#pragma once

#include <juce_core/juce_core.h>

// Numbers of the karaoke stores. Values from a file arrive as doubles of any size: they are
// clamped as doubles before they become an int or a float.
namespace karaoke
{
// The number cut towards zero (as juce::var converts) and clamped to lo..hi.
int clampedWholeNumber (double value, int lo, int hi);
// A member as such a number; the fallback when it is missing or no finite number.
int jsonClampedInt (const juce::var& object, const juce::Identifier& name, int fallback, int lo, int hi);
// A member as a float, clamped to the float range.
float jsonFloatOf (const juce::var& object, const juce::Identifier& name, float fallback);

// A float as the shortest decimal that reads back to it (0.7f is written 0.7, not 0.699999988).
juce::var jsonFloat (float value);
// A whole double as an int or int64 value, so that the writer spells it without a fraction.
juce::var jsonWholeNumber (double value);

// One-line JSON in JUCE's layout, but with each double as the shortest decimal that reads back to
// it (JUCE writes 75.1 as 75.09999999999999); whole doubles keep a ".0", what is not finite is null.
juce::String jsonText (const juce::var& value);
} // namespace karaoke
