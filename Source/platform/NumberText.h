#pragma once

#include <juce_core/juce_core.h>

namespace mirel::platform
{
// The number a text begins with (after white space), as JUCE's text reader reads it, 0 when it
// begins with none (nor "inf" or "nan"). Not that reader: it overflows an int on a long exponent ("1e0700001716").
// Too large for a double: NaN; too small: 0.
double numberInText (const juce::String& text);

// The number a text begins with as JUCE's String::getDoubleValue reads it ("nan" and "inf" as
// such, a number too large for a double as infinity, too small as 0, none as 0), without that
// reader's int overflow on a long exponent.
double doubleFromText (const juce::String& text);

// A number attribute of stored XML, read as doubleFromText reads it; fallback when absent.
double numberAttribute (const juce::XmlElement& element, juce::StringRef name, double fallback = 0.0);
} // namespace mirel::platform
