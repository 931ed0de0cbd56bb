/*
 * Formats a number in fixed notation through std::to_chars, with the decimals clamped to 0 to 30.
 */
#include "services/DecimalText.h"

#include <charconv>
#include <cmath>

juce::String fixedDecimalText (double value, int decimals)
{
    if (! std::isfinite (value))
        value = 0.0;
    // The longest result takes 341 characters: sign, 309 digits, point and 30 decimals.
    char text[400];
    const auto r = std::to_chars (text, text + sizeof (text), value, std::chars_format::fixed, juce::jlimit (0, 30, decimals));
    return r.ec == std::errc() ? juce::String (text, (size_t) (r.ptr - text)) : juce::String();
}
