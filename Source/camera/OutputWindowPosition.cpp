/*
 * Converts the output window's top-left to its stored text and back. Raw bytes are checked for
 * size and ASCII first and then take the same path as text, which splits at the first space and
 * reads each half as a bounded integer.
 */
#include "camera/OutputWindowPosition.h"

#include <algorithm>

namespace mrcam
{
namespace
{
int readInteger (const juce::String& text)
{
    auto p = text.getCharPointer();
    const bool negative = *p == '-';
    if (negative)
        ++p;
    long long value = 0;
    // Capping at every digit keeps a long digit run from overflowing: the value stays at 10^9,
    // which also fits the int returned.
    for (; *p >= '0' && *p <= '9'; ++p)
        value = std::min (value * 10 + (*p - '0'), 1000000000LL);
    return (int) (negative ? -value : value);
}
} // namespace

std::optional<juce::Point<int>> parseOutputWindowPosition (const juce::String& text)
{
    const auto trimmed = text.trim();
    const int space = trimmed.indexOfChar (' ');
    if (space < 0)
        return std::nullopt;
    const auto left = trimmed.substring (0, space), top = trimmed.substring (space + 1);
    const auto isNumberText = [] (const juce::String& part)
    { return part.isNotEmpty() && part.containsOnly ("-0123456789"); };
    // A second space stays at the front of the right half and fails here, so "10  20" is refused
    // while "-1920 40" passes.
    if (! isNumberText (left) || ! isNumberText (top))
        return std::nullopt;
    return juce::Point<int> (readInteger (left), readInteger (top));
}

std::optional<juce::Point<int>> parseOutputWindowPosition (const void* bytes, size_t size)
{
    // The file is ASCII. JUCE's UTF-8 checks pass some malformed sequences that its string
    // copies then size and write differently, so no other byte reaches a juce::String.
    if (bytes == nullptr || size > 1024)
        return std::nullopt;
    const auto* p = static_cast<const unsigned char*> (bytes);
    if (std::any_of (p, p + size, [] (unsigned char c) { return c >= 0x80; }))
        return std::nullopt;
    // The 1024 byte limit above makes the cast to int lossless.
    return parseOutputWindowPosition (juce::String::fromUTF8 (static_cast<const char*> (bytes), (int) size));
}

juce::String outputWindowPositionText (juce::Point<int> topLeft)
{
    return juce::String (topLeft.x) + " " + juce::String (topLeft.y);
}
} // namespace mrcam
