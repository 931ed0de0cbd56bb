#pragma once

#include <juce_core/juce_core.h>

// A number with exactly that many decimals and a "." whatever the locale (JUCE's String (double,
// int) follows the global C++ locale). Not finite: "0" with the decimals.
juce::String fixedDecimalText (double value, int decimals);
