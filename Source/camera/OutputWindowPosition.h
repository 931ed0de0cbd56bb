#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace mrcam
{
// The output window's top-left as its position file keeps it: "left top", two decimal integers of
// "-0123456789" joined by one space, white space at both ends ignored; nothing for any other text.
// A leading minus makes a number negative and reading stops at the first character that does not
// continue it ("1-2" reads 1); values are held within +-10^9.
std::optional<juce::Point<int>> parseOutputWindowPosition (const juce::String& text);
// The same of the file's bytes: a file holding any byte outside ASCII reads as nothing.
std::optional<juce::Point<int>> parseOutputWindowPosition (const void* bytes, size_t size);

// The text of a top-left for the file, with no line end.
juce::String outputWindowPositionText (juce::Point<int> topLeft);
} // namespace mrcam
