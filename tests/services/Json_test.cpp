/*
 * Writes hand-built juce::var values as JSON and reads members out of parsed JSON, comparing both
 * directions with fixed expectations. The writer tests check the text in several layouts and
 * number formats, then send it back through parseJsonSafely to see that the values survive. The
 * reader tests ask for members that are missing, null, of another type or out of range, and tell a
 * fallback from a conversion. They get their input through parsed(), which reports a parse error
 * but lets the test go on. The tests share no state and need no order.
 */
#include "services/JsonFields.h"
#include "services/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// A failure is recorded with EXPECT, not ASSERT, so the caller still gets whatever the parse left
// in the value and its later checks may fail too. Look at the first message, which carries the
// text and the parser's error.
juce::var parsed (const juce::String& text)
{
    juce::var v;
    const auto r = parseJsonSafely (text, v);
    EXPECT_TRUE (r.wasOk()) << text << "\n" << r.getErrorMessage();
    return v;
}

// The two objects start as raw pointers. DynamicObject is reference counted and belongs to the
// juce::var that wraps it, so no delete is needed here.
juce::var sample()
{
    auto* inner = new juce::DynamicObject();
    inner->setProperty ("pi", juce::MathConstants<double>::pi);
    // NaN, infinity, undefined and void have no JSON form of their own. The layout test expects
    // null for the four of them.
    inner->setProperty ("n", std::numeric_limits<double>::quiet_NaN());
    inner->setProperty ("i", std::numeric_limits<double>::infinity());
    inner->setProperty ("u", juce::var::undefined());
    inner->setProperty ("v", juce::var());
    auto* root = new juce::DynamicObject();
    root->setProperty ("name", juce::String (juce::CharPointer_UTF8 ("Giọng hát Việt")));
    root->setProperty ("controls", juce::String ("a\"b\\c\b\f\n\r\t") + juce::String::charToString (7) + "z");
    // This is 2^53 + 1, the first whole number a double can't hold. If the writer or reader went
    // through double it would come back as 9007199254740992.
    root->setProperty ("big", (juce::int64) 9007199254740993LL);
    root->setProperty ("flag", true);
    root->setProperty ("list", juce::Array<juce::var> { 1, 2.5, "x" });
    root->setProperty ("empty", juce::Array<juce::var>());
    root->setProperty ("inner", juce::var (inner));
    return juce::var (root);
}
} // namespace

TEST (JsonWriter, LayoutsEscapesAndNumbers)
{
    const auto v = sample();
    struct Case
    {
        JsonLayout layout;
        // Digits allowed after the point: with 4, pi is rounded to 3.1416.
        int decimals;
        JsonLineEnd lineEnd;
        const char* pi;
    };
    const Case cases[] = {
        { JsonLayout::oneLine, 15, JsonLineEnd::lf, "3.141592653589793" },
        { JsonLayout::compact, 4, JsonLineEnd::lf, "3.1416" },
        { JsonLayout::multiLine, 15, JsonLineEnd::lf, "3.141592653589793" },
        { JsonLayout::multiLine, 15, JsonLineEnd::crlf, "3.141592653589793" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.layout * 10 + (int) c.lineEnd);
        const auto text = writeJson (v, c.layout, c.decimals, c.lineEnd);
        EXPECT_TRUE (text.contains (juce::CharPointer_UTF8 ("\"Giọng hát Việt\""))) << text;
        EXPECT_TRUE (text.contains (R"("a\"b\\c\b\f\n\r\t\u0007z")")) << text;
        EXPECT_TRUE (text.contains ("9007199254740993"));
        EXPECT_TRUE (text.contains (c.pi)) << text;
        // These substring checks work because no key or text in sample() contains the three words.
        // A new key such as "info" would make the last one fail.
        EXPECT_FALSE (text.contains ("undefined"));
        EXPECT_FALSE (text.contains ("nan"));
        EXPECT_FALSE (text.contains ("inf"));
        EXPECT_FALSE (text.contains ("\\a"));

        const auto sep = c.layout == JsonLayout::compact ? juce::String (":") : juce::String (": ");
        for (const char* key : { "n", "i", "u", "v" })
            EXPECT_TRUE (text.contains ("\"" + juce::String (key) + "\"" + sep + "null")) << key << "\n" << text;

        switch (c.layout)
        {
            case JsonLayout::compact:
                // The name is taken out first because its value has spaces of its own. What is
                // left must have no space or line break; those in "controls" are written as
                // escapes and don't count.
                EXPECT_FALSE (text.replace (v["name"].toString(), {}).containsAnyOf (" \n\r")) << text;
                break;
            case JsonLayout::oneLine:
                EXPECT_FALSE (text.containsAnyOf ("\n\r"));
                EXPECT_TRUE (text.contains ("[1, 2.5, \"x\"]")) << text;
                EXPECT_TRUE (text.contains ("\"empty\": []"));
                break;
            case JsonLayout::multiLine:
                EXPECT_TRUE (text.contains (c.lineEnd == JsonLineEnd::crlf ? "{\r\n  \"name\"" : "{\n  \"name\""));
                // Holds in both directions: the crlf case must have the pair and the lf case must
                // not. The \n\r inside "controls" is escaped text, so it can't upset the result.
                EXPECT_EQ (text.contains ("\r\n"), c.lineEnd == JsonLineEnd::crlf);
                EXPECT_TRUE (text.contains ("\"empty\": []"));
                break;
        }

        // Round trip through the program's reader.
        const auto back = parsed (text);
        EXPECT_EQ (back["name"].toString(), v["name"].toString());
        EXPECT_EQ (back["controls"].toString(), v["controls"].toString());
        EXPECT_EQ ((juce::int64) back["big"], 9007199254740993LL);
        EXPECT_TRUE ((bool) back["flag"]);
        EXPECT_EQ (back["list"].size(), 3);
        // NaN was written as null, and null reads back as a void var, so the round trip loses the
        // kind of number on purpose.
        EXPECT_TRUE (back["inner"]["n"].isVoid());
        // With 4 decimals the text 3.1416 is about 0.0000073 away from pi, so the wide tolerance
        // is needed for that case alone.
        EXPECT_NEAR ((double) back["inner"]["pi"], juce::MathConstants<double>::pi, c.decimals == 4 ? 1e-4 : 1e-14);
    }
}

// Two ways of writing a double are compared. A plain count of decimals rounds and drops trailing
// zeros, so 0.00001 with 4 decimals becomes 0 and the sign of -0.0 is lost. jsonExactDecimals
// keeps what is needed to read the same double again, so 0.1 + 0.2 keeps its last 4 and -0.0 its
// sign.
TEST (JsonWriter, NumbersKeepOnlyTheDigitsTheyNeed)
{
    struct Case
    {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        { 0.5, 15, "0.5" }, { 2.0, 15, "2" }, { -0.0, 15, "0" }, { 0.00001, 4, "0" },
        { -1.23456, 4, "-1.2346" }, { 1e20, 15, "100000000000000000000" }, { 0.1, 15, "0.1" },
        // exact: the shortest digits that read back, plain from 1e-6 up to 1e21
        { -0.0, jsonExactDecimals, "-0.0" }, { 0.0, jsonExactDecimals, "0" }, { 2.0, jsonExactDecimals, "2" },
        { 0.1 + 0.2, jsonExactDecimals, "0.30000000000000004" }, { 1e18, jsonExactDecimals, "1000000000000000000" },
        { 1e19, jsonExactDecimals, "10000000000000000000" }, { 1e21, jsonExactDecimals, "1e21" },
        { 1e30, jsonExactDecimals, "1e30" }, { 3e38, jsonExactDecimals, "3e38" }, { -1.5e300, jsonExactDecimals, "-1.5e300" },
        { 5e-324, jsonExactDecimals, "5e-324" }, { 1e-6, jsonExactDecimals, "0.000001" }, { 1.5e-7, jsonExactDecimals, "1.5e-7" },
        { 1.7976931348623157e308, jsonExactDecimals, "1.7976931348623157e308" }, { 1e30, 15, "1e30" },
        { 3.141592653589793, jsonExactDecimals, "3.141592653589793" }, { 1.0 / 3.0, 15, "0.333333333333333" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (writeJson (c.value, JsonLayout::compact, c.decimals), c.text) << c.value;
    // A bare value is a complete JSON text for the writer; the root need not be an object. The
    // next check shows that an empty object stays on one line even in the multi-line layout.
    EXPECT_EQ (writeJson (juce::var(), JsonLayout::oneLine), "null");
    EXPECT_EQ (writeJson (juce::var (new juce::DynamicObject()), JsonLayout::multiLine), "{}");
}

// A member that is present is converted, even when it is null: "none" gives an empty text, 0 and
// false instead of the fallbacks. The fallback is for a name that isn't there.
TEST (JsonFields, ReadersFallBackOnlyWhenTheMemberIsMissing)
{
    const auto object = parsed (R"({"skip_hours": 12, "five": 5, "none": null, "text": "7", "yes": true, "big": 8589934592})");
    // An array, a number, a text and a void value have no members, so looking up a name in them
    // must give the fallback and not fail.
    const juce::var shapes[] = { parsed ("[1, 2]"), juce::var (3), juce::var ("text"), juce::var() };
    for (const auto& shape : shapes)
    {
        EXPECT_EQ (jsonInt (shape, "skip_hours", -1), -1);
        EXPECT_EQ (jsonString (shape, "skip_hours", "fb"), "fb");
        EXPECT_TRUE (jsonBool (shape, "skip_hours", true));
        EXPECT_EQ (jsonInt64 (shape, "skip_hours", -2), -2);
    }
    EXPECT_EQ (jsonInt (object, "missing", 4), 4);
    EXPECT_EQ (jsonInt (object, "skip_hours", 4), 12);
    EXPECT_EQ (jsonString (object, "five", "fb"), "5");
    EXPECT_EQ (jsonString (object, "none", "fb"), "");
    EXPECT_EQ (jsonInt (object, "none", 9), 0);
    EXPECT_FALSE (jsonBool (object, "none", true));
    EXPECT_EQ (jsonInt (object, "text", 0), 7);
    EXPECT_TRUE (jsonBool (object, "yes", false));
    // 8589934592 is 2^33, too large for an int, so this passes only if the 64-bit reader doesn't
    // narrow on the way.
    EXPECT_EQ (jsonInt64 (object, "big", 0), 8589934592LL);

    // A method sits among the object's properties like a value, but the readers must treat it as
    // missing: the result is the fallback 3, not the 1 the function would return.
    auto* withMethod = new juce::DynamicObject();
    withMethod->setMethod ("call", [] (const juce::var::NativeFunctionArgs&) { return juce::var (1); });
    EXPECT_EQ (jsonInt (juce::var (withMethod), "call", 3), 3);
}

TEST (JsonFields, SafeParsingRefusesBrokenAndDeepText)
{
    struct Case
    {
        juce::String text;
        bool ok;
    };
    // The brackets in the first case are inside a text and must not count as nesting. 64 nested
    // arrays are accepted, while 100000 opening brackets must end in an error result and not
    // exhaust the stack.
    const Case cases[] = {
        { R"({"a": [1, {"b": "[[[["}]})", true },
        { R"({"a": [1, 2)", false },
        { R"({"a": "unterminated)", false },
        { juce::String::repeatedString ("[", 100000), false },
        { juce::String::repeatedString ("[", 64) + juce::String::repeatedString ("]", 64), true },
        // Whole numbers of any length read (those past int64 as doubles).
        { R"({"a": 8888888888888888888888})", true },
        { R"({"a": -12345678901234567890})", true },
        { R"({"a": 123456789012345678})", true },
        { R"({"c": "12345678901234567890"})", true },
    };
    for (const auto& c : cases)
    {
        juce::var v;
        // The text is cut to 40 characters so that a failing deep case doesn't print 100000
        // brackets.
        EXPECT_EQ (parseJsonSafely (c.text, v).wasOk(), c.ok) << c.text.substring (0, 40);
    }
}

TEST (JsonFields, WholeNumbersOutsideTheTypeAreClamped)
{
    // Numbers and numeric texts follow the same rules: values past the range stop at its end,
    // fractions are cut towards zero (-2.9 gives -2), and a text is read up to the first character
    // that doesn't fit (12abc gives 12).
    const auto object = parsed (R"({"huge": 1e300, "low": -1e300, "cut": -2.9, "minText": "-2147483648", "lead": "12abc",
                                    "minLong": "-9223372036854775808", "bigText": "99999999999999999999"})");
    EXPECT_EQ (jsonInt (object, "huge", 0), std::numeric_limits<int>::max());
    EXPECT_EQ (jsonInt (object, "low", 0), std::numeric_limits<int>::min());
    EXPECT_EQ (jsonInt (object, "cut", 0), -2);
    EXPECT_EQ (jsonInt (object, "minText", 0), std::numeric_limits<int>::min());
    EXPECT_EQ (jsonInt (object, "lead", 0), 12);
    EXPECT_EQ (jsonInt (object, "bigText", 0), std::numeric_limits<int>::max());
    EXPECT_EQ (jsonInt64 (object, "huge", 0), std::numeric_limits<juce::int64>::max());
    EXPECT_EQ (jsonInt64 (object, "minLong", 0), std::numeric_limits<juce::int64>::min());
}

// Number and truth of a text are read separately and may disagree: ".5" is 0.5 but false, and
// "true" is true but 0.
TEST (JsonFields, NumbersAndTruthOfTextsAsTheFrameworkReadsThem)
{
    struct Row
    {
        const char* json;
        double number; // jsonDouble with fallback -7
        bool truth;
    };
    // The fallback -7 sets the cases apart: "abc", null and [1] give 0 because the member exists,
    // while the text with the huge exponent gives -7 because it has no finite value.
    const Row rows[] = {
        { "2.5", 2.5, true },
        { "\"2.5\"", 2.5, true },
        { "\"  -3e2x\"", -300.0, true },
        { "\"+4\"", 4.0, false }, // the framework reads no sign in a whole number
        { "\".5\"", 0.5, false },
        { "\"abc\"", 0.0, false },
        { "\"true\"", 0.0, true },
        { "\"Yes\"", 0.0, true },
        { "\"inf\"", 0.0, false },
        { "\"1e99999999999\"", -7.0, true },  // a long exponent: too large
        { "\"-1e-99999999999\"", 0.0, true }, // too small
        { "\"-2147483648\"", -2147483648.0, true },
        { "null", 0.0, false },
        { "true", 1.0, true },
        { "[1]", 0.0, true },
        { "{}", 0.0, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.json);
        const auto object = parsed (juce::String ("{\"v\": ") + row.json + "}");
        EXPECT_EQ (jsonDouble (object, "v", -7.0), row.number);
        EXPECT_EQ (jsonNumber (object["v"], -7.0), row.number);
        EXPECT_EQ (jsonBool (object, "v", false), row.truth);
        EXPECT_EQ (jsonTruth (object["v"]), row.truth);
    }
    EXPECT_EQ (jsonDouble (parsed ("{}"), "v", -7.0), -7.0);
    // jsonNumber gets a value, not a name, so it can't see a missing member: void counts as null
    // and gives 0, where jsonDouble on the line before gives the fallback.
    EXPECT_EQ (jsonNumber (juce::var(), -7.0), 0.0);
    // Unlike 1e300, which is finite and is clamped to the largest int, this text must not end at
    // that limit.
    EXPECT_EQ (jsonInt (parsed (R"({"v": "1e99999999999"})"), "v", 0), 0) << "no finite number";
}
