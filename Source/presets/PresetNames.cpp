/*
 * Cleans preset names and texts and compares texts without regard to case. The comparisons all
 * rest on foldCaseChar, which maps one code point to one code point, so a search needs no folded
 * copies of the texts.
 */
#include "presets/PresetNames.h"

namespace
{
constexpr int maxPresetNameLength = 24;
}

juce::String sanitisePresetName (const juce::String& text)
{
    auto s = text.replaceCharacters ("\r\n\t", "   ").trim();
    juce::String out;
    out.preallocateBytes (s.getNumBytesAsUTF8());
    bool lastBlank = false;
    int length = 0;
    for (auto c : s)
    {
        const bool blank = c == ' ';
        if (blank && lastBlank)
            continue;
        lastBlank = blank;
        // Tested after repeated blanks are skipped, so only characters that are kept count. The
        // last one kept may be a blank, hence the trimEnd below.
        if (length == maxPresetNameLength)
            break;
        out += juce::String::charToString (c);
        ++length;
    }
    return out.trimEnd();
}

juce::String cleanPresetText (const juce::String& text, int maxLength, bool collapse)
{
    auto s = text.removeCharacters (collapse ? "\r\t\n" : "\r\t").trim();
    // One pass only halves a run: four blanks become two, then one.
    if (collapse)
        while (s.contains ("  "))
            s = s.replace ("  ", " ");
    return s.substring (0, juce::jmax (0, maxLength)).trim();
}

juce::juce_wchar foldCaseChar (juce::juce_wchar c) noexcept
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 32;
    // Capitals are even here and their small letters follow them, so setting the lowest bit folds
    // a capital and leaves a small letter alone: 0x102 and 0x103 both give 0x103.
    if (c >= 0x100 && c <= 0x137)
        return c | 1;
    // In this block the capitals are odd, so c | 1 would not fold them: 0x139 must become 0x13A.
    if (c >= 0x139 && c <= 0x148)
        return (c & 1) != 0 ? c + 1 : c;
    if (c >= 0x14A && c <= 0x177)
        return c | 1;
    if (c == 0x178)
        return 0xFF;
    if (c >= 0x179 && c <= 0x17E)
        return (c & 1) != 0 ? c + 1 : c;
    if (c == 0x1A0 || c == 0x1AF) // Ơ, Ư
        return c + 1;
    if (c >= 0x1EA0 && c <= 0x1EF9) // Vietnamese letters with tone marks
        return c | 1;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)
        return c + 32;
    if (c >= 0x410 && c <= 0x42F)
        return c + 32;
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    return c;
}

juce::String foldCase (const juce::String& text)
{
    juce::String out;
    out.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto c : text)
        out += juce::String::charToString (foldCaseChar (c));
    return out;
}

bool equalsIgnoringCase (const juce::String& a, const juce::String& b)
{
    auto p = a.getCharPointer(), q = b.getCharPointer();
    for (;;)
    {
        const auto x = foldCaseChar (p.getAndAdvance()), y = foldCaseChar (q.getAndAdvance());
        // When one text ends first, its terminating 0 differs from the other's character, so the
        // loop returns before either pointer moves past its end.
        if (x != y)
            return false;
        if (x == 0)
            return true;
    }
}

int indexOfIgnoringCase (const juce::StringArray& list, const juce::String& text)
{
    for (int i = 0; i < list.size(); ++i)
        if (equalsIgnoringCase (list[i], text))
            return i;
    return -1;
}
