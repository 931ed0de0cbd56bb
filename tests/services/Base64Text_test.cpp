/*
 * Checks decodeStandardBase64, both with a pointer and length and with a juce::String, on fixed
 * cases and on text written by juce::Base64. Both forms fill a MemoryBlock the caller supplies, so
 * the tests also look at what becomes of its earlier content.
 */
#include "services/Base64Text.h"

#include <gtest/gtest.h>
#include <cstring>

TEST (Base64Text, DecodesStandardTextAndRefusesTheRestWithoutTouchingTheBytes)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* bytes;
    };
    // Padding may be complete or left out altogether: "TQ==" and "TQ" both give "M", but the
    // half-padded "TQ=" is refused.
    for (const auto& c : { Case { "", true, "" }, Case { "TQ==", true, "M" }, Case { "TWE=", true, "Ma" },
                           Case { "TWFu", true, "Man" }, Case { "TQ", true, "M" }, Case { "TWE", true, "Ma" },
                           Case { "+/+/", true, "\xfb\xff\xbf" }, Case { "T", false, "" }, Case { "TQ=", false, "" },
                           Case { "TQ===", false, "" }, Case { "T=Q=", false, "" }, Case { "TW-u", false, "" },
                           Case { "TW_u", false, "" }, Case { "TWFu\n", false, "" }, Case { "TWF\xc3\xa9", false, "" }, Case { "TW=u", false, "" },
                           Case { "TWFuTW\x80u", false, "" }, Case { "=", false, "" }, Case { "TWFu====", false, "" } })
    {
        // Both blocks start with content that a success must replace entirely. After a refusal,
        // the String form must have left "keep" as it was.
        juce::MemoryBlock raw ("scratch", 7), text ("keep", 4);
        EXPECT_EQ (decodeStandardBase64 (c.text, std::strlen (c.text), raw), c.ok) << c.text;
        EXPECT_EQ (decodeStandardBase64 (juce::String::fromUTF8 (c.text), text), c.ok) << c.text;
        const auto expected = c.ok ? juce::MemoryBlock (c.bytes, std::strlen (c.bytes)) : juce::MemoryBlock ("keep", 4);
        if (c.ok)
        {
            EXPECT_EQ (raw, expected) << c.text;
        }
        EXPECT_EQ (text, expected) << c.text;
    }
}

TEST (Base64Text, ReadsBackWhatJuceWritesForEveryLength)
{
    juce::Random random (7);
    juce::MemoryBlock reused;
    // Covers all three remainders of a length divided by 3, and so each padding; the fixed seed
    // repeats the same bytes.
    for (int size = 0; size < 70; ++size)
    {
        juce::MemoryBlock bytes ((size_t) size);
        random.fillBitsRandomly (bytes.getData(), bytes.getSize());
        const auto text = juce::Base64::toBase64 (bytes.getData(), bytes.getSize());
        ASSERT_TRUE (decodeStandardBase64 (text.toRawUTF8(), text.getNumBytesAsUTF8(), reused)) << size;
        EXPECT_EQ (reused, bytes) << size;
    }
}
