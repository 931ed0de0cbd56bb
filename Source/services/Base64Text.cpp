/*
 * Turns Base64 text into bytes by way of a table built at compile time. The raw overload trims
 * trailing "=", rejects impossible lengths, sizes the block, then unpacks four digits into three
 * bytes at a time and handles a short last group apart. The JUCE string overload runs it on a
 * scratch block.
 */
#include "services/Base64Text.h"

#include <array>
#include <cstring>

namespace
{
constexpr std::array<signed char, 256> makeDigits()
{
    std::array<signed char, 256> d {};
    for (auto& v : d)
        v = -1;
    for (int i = 0; i < 26; ++i)
    {
        d[(size_t) ('A' + i)] = (signed char) i;
        d[(size_t) ('a' + i)] = (signed char) (26 + i);
    }
    for (int i = 0; i < 10; ++i)
        d[(size_t) ('0' + i)] = (signed char) (52 + i);
    d[(size_t) '+'] = 62;
    d[(size_t) '/'] = 63;
    return d;
}

constexpr auto digitOf = makeDigits();

// The cast keeps a byte above 127 from becoming a negative index where char is signed.
inline int digit (char c) { return digitOf[(unsigned char) c]; }
} // namespace

bool decodeStandardBase64 (const char* text, size_t size, juce::MemoryBlock& bytes)
{
    size_t digits = size;
    while (digits > 0 && text[digits - 1] == '=')
        --digits;
    const size_t padding = size - digits;
    // Padding, where present, has to complete a group of four: "YQ" and "YQ==" pass, "YQ=" does
    // not.
    if (digits % 4 == 1 || padding > 2 || (padding > 0 && size % 4 != 0))
        return false;

    // One pass: a character outside the alphabet (a "=" inside the text too) makes a digit
    // negative, which the OR of all digits keeps.
    const size_t whole = digits / 4, rest = digits % 4;
    // 7 digits give one whole group and a rest of 3, so 3 + 2 = 5 bytes.
    const size_t outSize = whole * 3 + (rest == 0 ? 0 : rest - 1);
    bytes.setSize (outSize);
    auto* out = static_cast<juce::uint8*> (bytes.getData());
    const char* in = text;
    int bad = 0;
    for (size_t g = 0; g < whole; ++g, in += 4, out += 3)
    {
        const int a = digit (in[0]), b = digit (in[1]), c = digit (in[2]), d = digit (in[3]);
        bad |= a | b | c | d;
        const auto group = ((juce::uint32) a << 18) | ((juce::uint32) b << 12) | ((juce::uint32) c << 6) | (juce::uint32) d;
        out[0] = (juce::uint8) (group >> 16);
        out[1] = (juce::uint8) (group >> 8);
        out[2] = (juce::uint8) group;
    }
    if (rest > 1)
    {
        juce::uint32 group = 0;
        for (size_t i = 0; i < rest; ++i)
        {
            const int v = digit (in[i]);
            bad |= v;
            group = (group << 6) | (juce::uint32) v;
        }
        // Lines a short group up with the byte positions of a full one: "YQ" is 24 and 16, so
        // 1552, and after the shift by 12 the top byte is 97, "a".
        group <<= 6 * (4 - rest);
        out[0] = (juce::uint8) (group >> 16);
        if (rest == 3)
            out[1] = (juce::uint8) (group >> 8);
    }
    return bad >= 0;
}

bool decodeStandardBase64 (const juce::String& text, juce::MemoryBlock& bytes)
{
    const auto* utf8 = text.toRawUTF8();
    juce::MemoryBlock decoded;
    if (! decodeStandardBase64 (utf8, std::strlen (utf8), decoded))
        return false;
    // Swapping only after success leaves the caller's block untouched on failure.
    bytes.swapWith (decoded);
    return true;
}
