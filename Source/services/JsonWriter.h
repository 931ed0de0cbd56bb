#pragma once

#include <juce_core/juce_core.h>

// The project's JSON writer: with the default maxDecimals, parseJsonSafely reads every text it
// writes back to the same value. Text stays raw UTF-8: only the quote, the backslash and control
// characters are escaped (\b \f \n \r \t, the rest as \u00XX); a byte that is not part of valid
// UTF-8 is written as U+FFFD. Integers are written as integers. A double is written as the shortest
// digits that read back to the same double (std::to_chars), in plain notation from 1e-6 up to 1e21
// and with an exponent outside (1e30, 5e-324), as JavaScript prints numbers; -0.0 as -0.0. With
// maxDecimals of 0 or more the double is first rounded to that many decimal places (and a zero it
// rounds to is written as 0). NaN, infinities, undefined values, methods and binary blobs are
// written as null.
enum class JsonLayout
{
    oneLine,  // {"a": 1, "b": [1, 2]}
    compact,  // {"a":1,"b":[1,2]}
    multiLine // two blanks of indent per level, one member or element per line
};

enum class JsonLineEnd
{
    lf,
    crlf
};

// No rounding: every double reads back exactly.
constexpr int jsonExactDecimals = -1;

juce::String writeJson (const juce::var& value, JsonLayout layout, int maxDecimals = jsonExactDecimals,
                        JsonLineEnd lineEnd = JsonLineEnd::lf);
