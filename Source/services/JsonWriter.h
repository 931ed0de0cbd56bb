#pragma once

#include <juce_core/juce_core.h>

// The project's JSON writer. Text stays raw UTF-8: only the quote, the backslash and control
// characters are escaped (\b \f \n \r \t, the rest as \u00XX). Doubles get at most maxDecimals
// decimal places with trailing zeros dropped; NaN, infinities, undefined values, methods and
// binary blobs are written as null.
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

juce::String writeJson (const juce::var& value, JsonLayout layout, int maxDecimals = 15,
                        JsonLineEnd lineEnd = JsonLineEnd::lf);
