/*
 * Checks the JSON text that karaoke::jsonText makes of a juce::var, first value by value and then
 * for a nested object, whose layout is compared with JUCE's own writer.
 */
#include "karaoke/JsonNumbers.h"

#include "support/ParsedJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (JsonText, NumbersAreWrittenAsTheyReadBack)
{
    struct Case { juce::var value; const char* text; };
    const Case cases[] = {
        { 75.1, "75.1" },
        { 57.12, "57.12" },
        { 0.30000000000000004, "0.30000000000000004" },
        { 0.0, "0.0" },
        { 64.0, "64.0" },
        { -2.5, "-2.5" },
        { 1.0e300, "1e+300" },
        { 3, "3" },
        { (juce::int64) 1 << 40, "1099511627776" },
        { std::nan (""), "null" },
        { std::numeric_limits<double>::infinity(), "null" },
        { true, "true" },
        { juce::var(), "null" },
        { juce::String::fromUTF8 ("Nắng \"ấm\"\n"), "\"N\\u1eafng \\\"\\u1ea5m\\\"\\n\"" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (karaoke::jsonText (c.value), c.text);
        // NaN and infinity are written as null, so there is no number to read back for them.
        if (c.value.isDouble() && std::isfinite ((double) c.value))
        {
            EXPECT_EQ ((double) mireltest::parsedJson (karaoke::jsonText (c.value)), (double) c.value) << c.text;
        }
    }
}

TEST (JsonText, ObjectsAndArraysKeepJucesLayoutAndOrder)
{
    // The var that wraps each DynamicObject shares its ownership by reference count, so nothing is
    // deleted by hand.
    auto* inner = new juce::DynamicObject();
    inner->setProperty ("z", 1.25);
    inner->setProperty ("a", juce::Array<juce::var>());
    auto* outer = new juce::DynamicObject();
    outer->setProperty ("list", juce::Array<juce::var> { 1, 75.1, "x", juce::var (inner) });
    outer->setProperty ("empty", juce::var (new juce::DynamicObject()));
    outer->setProperty ("b", false);
    const juce::var value (outer);
    EXPECT_EQ (karaoke::jsonText (value), "{\"list\": [1, 75.1, \"x\", {\"z\": 1.25, \"a\": []}], \"empty\": {}, \"b\": false}");
    // JUCE spells 75.1 as 75.09999999999999. With that one number replaced, the rest has to match
    // character for character.
    EXPECT_EQ (juce::JSON::toString (value, true).replace ("75.09999999999999", "75.1"), karaoke::jsonText (value))
        << "the layout is JUCE's own";
}
