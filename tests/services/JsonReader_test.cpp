// The one JSON reader (parseJsonSafely) and the writer it reads back: the grammar, the numbers,
// the nesting limit, a round trip over generated values, and a look through the sources for any
// other reader of outside text.
#include "BuildPaths.h"
#include "services/JsonFields.h"
#include "services/JsonWriter.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{
// Passes pointer and length, so a NUL inside the text reaches the reader instead of ending the
// text early. The default depth of 64 is the limit the nesting test checks.
juce::Result parseBytes (const std::string& bytes, juce::var& v, int maxDepth = 64)
{
    return parseJsonSafely (bytes.data(), bytes.size(), v, maxDepth);
}

// For texts that have to parse: a refusal fails the test with text and message, and the void value
// goes on to the caller's checks.
juce::var read (const std::string& bytes)
{
    juce::var v;
    const auto r = parseBytes (bytes, v);
    EXPECT_TRUE (r.wasOk()) << bytes << "\n" << r.getErrorMessage();
    return v;
}

// With no inner text the innermost array is empty: nested (3) is [[[]]], which counts as three
// levels.
std::string nested (int levels, const std::string& inner = "")
{
    return std::string ((size_t) levels, '[') + inner + std::string ((size_t) levels, ']');
}

// Compares doubles by their bits, because == takes 0.0 and -0.0 as equal. memcpy is the defined
// way to look at the bits of another type.
std::uint64_t bitsOf (double d)
{
    std::uint64_t bits = 0;
    std::memcpy (&bits, &d, sizeof (d));
    return bits;
}

// The reader picks int or int64 by size, so an int64 holding 5 comes back as an int. Both count as
// one kind here.
bool isWhole (const juce::var& v) { return v.isInt() || v.isInt64(); }

// Strict sameness: the kind of each value (whole number, double, text, ...), the members in their
// order, each double to the bit (a double written as whole digits may read back as a whole number
// of the same value).
::testing::AssertionResult same (const juce::var& a, const juce::var& b, const std::string& at = "$")
{
    // Builds a failure with the path to the value and both values as compact JSON, so that a
    // difference deep inside a large generated value can be found.
    const auto differ = [&] (const std::string& why) {
        return ::testing::AssertionFailure() << at << ": " << why << " (" << writeJson (a, JsonLayout::compact) << " vs "
                                             << writeJson (b, JsonLayout::compact) << ")";
    };
    // The kind of a decides which test b has to pass. Each branch returns, so a b of another kind
    // ends in a failure and is not converted quietly.
    if (a.isVoid())
        return b.isVoid() ? ::testing::AssertionSuccess() : differ ("not null");
    if (a.isBool())
        return b.isBool() && (bool) a == (bool) b ? ::testing::AssertionSuccess() : differ ("bool");
    if (isWhole (a))
        return isWhole (b) && (juce::int64) a == (juce::int64) b ? ::testing::AssertionSuccess() : differ ("whole number");
    if (a.isDouble())
    {
        if (! isWhole (b) && ! b.isDouble())
            return differ ("no number");
        // A double such as 1e18 may be written as whole digits and read as int64, so it is turned
        // back before comparing. The text -0 would fail here: it reads as whole 0, which becomes
        // +0.0 with another sign bit, so the writer has to keep the sign of -0.0 readable.
        const double back = isWhole (b) ? (double) (juce::int64) b : (double) b;
        return bitsOf (back) == bitsOf ((double) a) ? ::testing::AssertionSuccess() : differ ("double bits");
    }
    if (a.isString())
        return b.isString() && a.toString() == b.toString() ? ::testing::AssertionSuccess() : differ ("text");
    if (auto* items = a.getArray())
    {
        auto* others = b.getArray();
        // getReference does not check its index in a release build, so the sizes have to agree
        // before the loop. The null test comes first, for a b that is no array.
        if (others == nullptr || others->size() != items->size())
            return differ ("array size");
        for (int i = 0; i < items->size(); ++i)
            if (auto r = same (items->getReference (i), others->getReference (i), at + "[" + std::to_string (i) + "]"); ! r)
                return r;
        return ::testing::AssertionSuccess();
    }
    if (auto* object = a.getDynamicObject())
    {
        auto* other = b.getDynamicObject();
        // The counts are compared before the loop because it walks by the members of a alone: an
        // extra member at the end of b would otherwise go unseen.
        if (other == nullptr || other->getProperties().size() != object->getProperties().size())
            return differ ("member count");
        for (int i = 0; i < object->getProperties().size(); ++i)
        {
            const auto name = object->getProperties().getName (i);
            // Names are compared by position, not looked up, so {"a":1,"b":2} and {"b":2,"a":1}
            // are different.
            if (other->getProperties().getName (i) != name)
                return differ ("member order");
            if (auto r = same (object->getProperties().getValueAt (i), other->getProperties().getValueAt (i),
                               at + "." + name.toString().toStdString());
                ! r)
                return r;
        }
        return ::testing::AssertionSuccess();
    }
    // Reached for any kind that JSON has no form for, such as binary data. It counts as a failure
    // even if both sides hold the same.
    return differ ("kind");
}

// Generated values: nested objects and arrays, texts with every escape and non-ASCII, whole numbers
// and doubles at their edges and at random.
struct Generator
{
    // The seed of this generator settles the whole value, so the seed number printed with a
    // failure is enough to build the same value again.
    juce::Random random;

    static juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

    juce::String text()
    {
        // Covers each length of UTF-8 sequence, the control characters and the signs JSON itself
        // uses. 0 is left out because a juce::String ends there, and surrogates because they are
        // not characters of their own.
        static const juce::juce_wchar pool[] = {
            'a', 'Z', '0', ' ', '"', '\\', '/', '\b', '\f', '\n', '\r', '\t', 0x01, 0x07, 0x1f, 0x7f, 0x80, 0xe9,
            0x1ecd /* ọ */, 0x2028, 0x2029, 0x4e2d, 0xfeff, 0xfffd, 0xffff, 0x1f3a4 /* 🎤 */, 0x10ffff, '{', '[', '\'',
        };
        juce::String s;
        // Gives 0 to 11 characters, so empty texts occur as well.
        const int length = random.nextInt (12);
        for (int i = 0; i < length; ++i)
            s += juce::String::charToString (pool[random.nextInt ((int) std::size (pool))]);
        return s;
    }

    juce::var whole()
    {
        // The int limit is widened before 1 is added, since the sum would overflow as an int.
        // 9007199254740993 is 2^53 + 1, which a double cannot hold: a reader or writer going
        // through double would turn it into ...992.
        static const juce::int64 edges[] = { 0, 1, -1, std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
                                             (juce::int64) std::numeric_limits<int>::max() + 1,
                                             std::numeric_limits<juce::int64>::max(), std::numeric_limits<juce::int64>::min(),
                                             9007199254740993LL, 1000000000000000000LL };
        if (random.nextBool())
            return edges[random.nextInt ((int) std::size (edges))];
        const auto n = random.nextInt64();
        // The int form is chosen only where n fits, because the cast would change a larger number.
        if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max() && random.nextBool())
            return (int) n;
        return n;
    }

    // Draws evenly from four sources: fixed edges, random bit patterns, values spread over many
    // powers of ten, and everyday decimals.
    double real()
    {
        // Holds both zeros, the smallest denormal, the largest finite values, and numbers on both
        // sides of 1e21 and 1e-6, where number text commonly changes between plain digits and an
        // exponent.
        static const double edges[] = { 0.0, -0.0, 1e18, 1e19, 1e20, 1e21, 3e38, -3e38, 1e30, 5e-324, -5e-324,
                                        std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
                                        std::numeric_limits<double>::min(), (double) std::numeric_limits<juce::int64>::max(),
                                        (double) std::numeric_limits<juce::int64>::min(), 9007199254740992.0, 0.1, 1.0 / 3.0,
                                        1e-6, 1e-7, 9.999999999999999e20, 123456.789, 2.5, -1.0, 0.30000000000000004 };
        switch (random.nextInt (4))
        {
            case 0: return edges[random.nextInt ((int) std::size (edges))];
            case 1:
            {
                // any finite double, bit by bit
                for (;;)
                {
                    const auto bits = (std::uint64_t) random.nextInt64();
                    double d;
                    std::memcpy (&d, &bits, sizeof (d));
                    // Patterns with all eleven exponent bits set are infinities or NaN, about one
                    // in 2048. They are drawn again, because the writer turns them into null and
                    // they could not come back.
                    if (std::isfinite (d))
                        return d;
                }
            }
            // The power runs from -20 to 19 and the factor from -0.5 to just under 0.5, which
            // gives both signs and many sizes.
            case 2: return (random.nextDouble() - 0.5) * std::pow (10.0, random.nextInt (40) - 20);
            // Numbers with at most three decimals: 0.123456789 becomes 123457 after rounding and
            // then 123.457.
            default: return std::round (random.nextDouble() * 1.0e6) / 1000.0;
        }
    }

    // The depth decides which cases can be drawn: 5 to 7 at the top, so always a container; 0 to 7
    // on the next four levels; 0 to 4 from depth 5 on, so only scalars. The recursion therefore
    // ends with at most five containers inside each other, far below the reader's limit of 64.
    juce::var value (int depth)
    {
        // containers at the top, scalars at the bottom
        switch (depth == 0 ? 5 + random.nextInt (3) : random.nextInt (depth >= 5 ? 5 : 8))
        {
            // An empty var is void, which is written as null.
            case 0: return {};
            case 1: return random.nextBool();
            case 2: return whole();
            case 3: return real();
            case 4: return text();
            case 5:
            case 6:
            {
                juce::Array<juce::var> items;
                // The count is drawn once, before the loop: up to 11 items at the top and up to 4
                // further down, which keeps the values small.
                for (int i = random.nextInt (depth == 0 ? 12 : 5); --i >= 0;)
                    items.add (value (depth + 1));
                return items;
            }
            default:
            {
                auto* object = new juce::DynamicObject();
                // The var takes hold of the object at once, so it is released whatever happens
                // while the members are built.
                juce::var result (object);
                for (int i = random.nextInt (depth == 0 ? 12 : 5); --i >= 0;)
                {
                    auto name = text();
                    // The reader skips a member with an empty name, so such a member would be
                    // missing from the value read back and the counts would differ.
                    if (name.isEmpty())
                        name = "k";
                    // A name drawn twice replaces the earlier value, so no generated object holds
                    // the same name twice.
                    object->setProperty (name, value (depth + 1));
                }
                return result;
            }
        }
    }
};
} // namespace

TEST (JsonReader, TakesStrictJsonOnly)
{
    struct Case
    {
        // A std::string, because some of the cases hold NUL bytes in the middle.
        std::string text;
        bool ok;
    };
    // Cases with a NUL give their length, since a string made from the literal alone would end at
    // the NUL: seven characters, the NUL and "garbage" make 15. Among the numbers, 1e309 is
    // refused because it is past the largest double, while 1e-400 is taken because it merely
    // rounds to zero.
    const Case cases[] = {
        { R"({"a": [1, 2.5, -3e2, true, false, null, "x"]})", true },
        { " \t\r\n{\"a\":1} \n", true },
        { "\xEF\xBB\xBF{\"bom\": 1}", true }, // a byte-order mark in front is skipped
        { "5", true }, { "\"text\"", true }, { "null", true }, { "[]", true }, { "{}", true },
        { "", false }, { " ", false }, { "{", false }, { "[1,]", false }, { "{\"a\":1,}", false }, { "[1 2]", false },
        { "{'a': 1}", false }, { "{\"x\": '\"'}", false }, { "{a: 1}", false }, { "{\"a\" 1}", false },
        { "[1] [2]", false }, { "{} x", false }, { "// c\n{}", false }, { "/* c */ {}", false }, { "{} // c", false },
        { "[NaN]", false }, { "[Infinity]", false }, { "[-Infinity]", false }, { "[undefined]", false },
        { "[True]", false }, { "[nul]", false },
        // numbers exactly as the grammar has them
        { "[01]", false }, { "[-01]", false }, { "[+1]", false }, { "[.5]", false }, { "[1.]", false }, { "[1.e5]", false },
        { "[1e]", false }, { "[1e+]", false }, { "[0x10]", false }, { "[- 1]", false }, { "[--1]", false }, { "[-]", false },
        { "[0]", true }, { "[-0]", true }, { "[-0.0]", true }, { "[1E5]", true }, { "[1e-5]", true }, { "[1e+05]", true },
        { "[1e99999999999]", false }, { "[1e309]", false }, { "[-1e309]", false }, // past a double: refused
        { "[1e-400]", true }, { "[123456789012345678901234567890]", true },
        // strings
        { "[\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\\u00e9\\uD83C\\uDFA4\"]", true },
        { "[\"\\x41\"]", false }, { "[\"\\a\"]", false }, { "[\"\\'\"]", false }, { "[\"\\u12\"]", false },
        { "[\"\\uD800\"]", false }, { "[\"\\uDC00\"]", false }, { "[\"\\uD800\\u0041\"]", false },
        { std::string ("[\"a\tb\"]"), false }, { std::string ("[\"a\nb\"]"), false }, { std::string ("[\"\x01\"]"), false },
        { "[\"unterminated]", false },
        // UTF-8: only valid sequences, and none outside a string
        { "[\"\xC3\xA9\xE1\xBB\x8D\xF0\x9F\x8E\xA4\"]", true },
        { "[\"\xB0\"]", false }, { "[\xB0\xB1]", false }, { "[\"\xC0\x80\"]", false }, { "[\"\xC3\"]", false },
        { "[\"\xED\xA0\x80\"]", false }, { "[\"\xF4\x90\x80\x80\"]", false }, { "[\"\xF5\x80\x80\x80\"]", false },
        { "[\"\xE0\x80\xAF\"]", false }, { "[\"\xFF\"]", false }, { "\xEF\xBB{}", false },
        // no NUL byte anywhere
        { std::string ("{}\0", 3), false }, { std::string ("{\"a\":1}\0garbage", 15), false },
        { std::string ("[\"a\0b\"]", 7), false }, { std::string ("{\"ok\":-\0[[[", 11), false },
        { std::string ("\0", 1), false },
    };
    for (const auto& c : cases)
    {
        // A fresh value for each case, so that the void check below cannot see what an earlier
        // case left.
        juce::var v;
        const auto r = parseBytes (c.text, v);
        EXPECT_EQ (r.wasOk(), c.ok) << juce::String::fromUTF8 (c.text.data(), (int) c.text.size()) << "\n" << r.getErrorMessage();
        if (! r.wasOk())
        {
            EXPECT_TRUE (v.isVoid());
            EXPECT_TRUE (r.getErrorMessage().startsWith ("JSON ")) << r.getErrorMessage();
            // The message has to stay on one line, even when the text it complains about has line
            // breaks.
            EXPECT_FALSE (r.getErrorMessage().containsAnyOf ("\r\n"));
        }
    }
}

TEST (JsonReader, NumbersKeepTheirKindAndEveryFiniteOneReads)
{
    // Walks up to each limit and one past it, so a number that changes kind one step early or late
    // is caught. The order matters, as the checks below go by index.
    const auto v = read (R"([5, -7, 2147483647, -2147483648, 2147483648, 9223372036854775807, -9223372036854775808,
                             9223372036854775808, 18446744073709551616, 1e19, 2.0, -0.0, -0, 1e-400, 8888888888888888888888])");
    ASSERT_EQ (v.size(), 15);
    EXPECT_TRUE (v[0].isInt());
    EXPECT_EQ ((int) v[0], 5);
    EXPECT_TRUE (v[1].isInt());
    EXPECT_TRUE (v[2].isInt());
    EXPECT_TRUE (v[3].isInt());
    EXPECT_EQ ((int) v[3], std::numeric_limits<int>::min());
    // One past the largest int: the value widens to int64 and does not wrap or become a double.
    EXPECT_TRUE (v[4].isInt64());
    EXPECT_EQ ((juce::int64) v[4], 2147483648LL);
    EXPECT_EQ ((juce::int64) v[5], std::numeric_limits<juce::int64>::max());
    EXPECT_EQ ((juce::int64) v[6], std::numeric_limits<juce::int64>::min());
    // One past the largest int64. This is 2^63, a power of two, so the double holds it exactly.
    EXPECT_TRUE (v[7].isDouble());
    EXPECT_EQ ((double) v[7], 9223372036854775808.0);
    EXPECT_EQ ((double) v[8], 18446744073709551616.0);
    EXPECT_EQ ((double) v[9], 1e19);
    // The decimal point settles the kind: 2.0 stays a double although its value is whole.
    EXPECT_TRUE (v[10].isDouble());
    EXPECT_TRUE (v[11].isDouble());
    // The sign has to be asked for, because -0.0 == 0.0 is true.
    EXPECT_TRUE (std::signbit ((double) v[11]));
    EXPECT_TRUE (v[12].isInt()); // "-0" is a whole number
    // Too small for a double is rounded to zero, where too large is refused.
    EXPECT_EQ ((double) v[13], 0.0);
    EXPECT_EQ ((double) v[14], 8888888888888888888888.0);

    // A field that needs a whole number still checks the range where it is used.
    const auto o = read (R"({"expires_at": 1e19, "acct_rev": 1e20, "low": -1e30})");
    // The reader delivers 1e19 as a double and the accessor clamps it. A plain cast would be
    // undefined in C++ for a value outside the target's range.
    EXPECT_EQ (jsonInt64 (o, "expires_at", 0), std::numeric_limits<juce::int64>::max());
    EXPECT_EQ (jsonInt64 (o, "acct_rev", 0), std::numeric_limits<juce::int64>::max());
    // Clamping works downwards too, and to the limits of the type asked for: -1e30 becomes the
    // smallest int.
    EXPECT_EQ (jsonInt (o, "low", 0), std::numeric_limits<int>::min());
}

TEST (JsonReader, TextsMembersAndTheStringOverload)
{
    const auto v = read ("{\"t\": \"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\\u00e9\\uD83C\\uDFA4\", \"\": 1, \"d\": 1, \"d\": 2, "
                         "\"nul\": \"ab\\u0000cd\", \"\\u00e9\": true, \"x\\u0000y\": 9}");
    EXPECT_EQ (v["t"].toString(), juce::String (juce::CharPointer_UTF8 ("a\"b\\c/d\b\f\n\r\t\xC3\xA9\xF0\x9F\x8E\xA4")));
    auto* object = v.getDynamicObject();
    ASSERT_NE (object, nullptr);
    EXPECT_EQ (object->getProperties().size(), 4); // the empty name and the one with a NUL skipped, "d" once
    EXPECT_EQ ((int) v["d"], 2);                     // the later member wins
    EXPECT_EQ (v["nul"].toString(), "ab");           // a string's text ends at \u0000
    // The name is built from UTF-8, since a plain literal handed to juce::String is expected to be
    // ASCII.
    EXPECT_TRUE ((bool) v[juce::Identifier (juce::String (juce::CharPointer_UTF8 ("\xC3\xA9")))]);

    // what a skipped member holds is read and dropped, containers too
    const auto skipped = read ("{\"\": [1, {\"a\": [2, []]}], \"x\\u0000\": {\"b\": [{}]}, \"k\": 3}");
    // While dropping a value the reader has to follow its containers to their end. If it lost
    // count, "k" would land in the wrong place or vanish.
    ASSERT_NE (skipped.getDynamicObject(), nullptr);
    EXPECT_EQ (skipped.getDynamicObject()->getProperties().size(), 1);
    EXPECT_EQ ((int) skipped["k"], 3);

    // The String overload reads the same grammar.
    juce::var fromText;
    EXPECT_TRUE (parseJsonSafely (juce::String ("{\"a\": [1, 2]}"), fromText).wasOk());
    EXPECT_EQ (fromText["a"].size(), 2);
    EXPECT_FALSE (parseJsonSafely (juce::String ("{'a': 1}"), fromText).wasOk());
    // The same variable held an array two lines earlier, so this shows that a refusal clears an
    // old value.
    EXPECT_TRUE (fromText.isVoid());
    EXPECT_FALSE (parseJsonSafely (juce::String(), fromText).wasOk());

    // Exactly six bytes with no closing NUL, so the reader has to go by the size of the block.
    juce::MemoryBlock block ("[true]", 6);
    EXPECT_TRUE (parseJsonSafely (block, fromText).wasOk());
    EXPECT_TRUE ((bool) fromText[0]);
}

TEST (JsonReader, TheParserCountsTheNestingWhileItReads)
{
    juce::var v;
    // The limit is inclusive: 64 levels are read and the 65th is refused.
    EXPECT_TRUE (parseBytes (nested (64), v).wasOk());
    EXPECT_EQ (parseBytes (nested (65), v).getErrorMessage(), "JSON nested too deeply");
    // A caller may set a lower limit, and it counts in the same way: three pass and four do not.
    EXPECT_TRUE (parseBytes (nested (3), v, 3).wasOk());
    EXPECT_FALSE (parseBytes (nested (4), v, 3).wasOk());

    std::string objects;
    for (int i = 0; i < 65; ++i)
        objects += "{\"a\":";
    // Closes all 65 objects, so the text is valid apart from its depth and only the nesting can be
    // the reason.
    objects += "1" + std::string (65, '}');
    EXPECT_EQ (parseBytes (objects, v).getErrorMessage(), "JSON nested too deeply");

    // What hid the brackets from the old guard hides nothing now: the parse stops where the text
    // goes wrong, or at the 65th level.
    struct Hidden
    {
        std::string text;
        const char* error;
    };
    // In the first text the apostrophe is the sixth byte, after {"x": with its five, so the error
    // has to name byte 6. In the last one the second brace stands where a member name must come,
    // hence byte 2. The long runs of brackets would take a reader that calls itself for each level
    // deep into the stack.
    const Hidden hidden[] = {
        { "{\"x\":'\"',\"y\":" + std::string (200000, '['), "JSON not readable at byte 6: " },
        { "{\"ok\":-" + std::string (1, '\0') + std::string (200000, '['), "JSON not readable: the text holds a NUL byte" },
        { "{\"x\":\"\\\\\",\"y\":" + nested (100000), "JSON nested too deeply" }, // an escaped backslash before the quote
        { "[\"" + std::string ("\xB0") + "\"," + nested (100000) + "]", "JSON not readable at byte 3: " },
        { std::string (1000000, '[') + "1" + std::string (1000000, ']'), "JSON nested too deeply" },
        { std::string (500000, '{'), "JSON not readable at byte 2: " },
    };
    for (const auto& h : hidden)
    {
        const auto r = parseBytes (h.text, v);
        EXPECT_FALSE (r.wasOk());
        // Only the start is compared, because what follows the byte position is the detail for
        // that one error.
        EXPECT_TRUE (r.getErrorMessage().startsWith (h.error)) << r.getErrorMessage();
        EXPECT_TRUE (v.isVoid());
    }
}

TEST (JsonRoundTrip, EveryGeneratedValueReadsBackAsItWas)
{
    const JsonLayout layouts[] = { JsonLayout::compact, JsonLayout::oneLine, JsonLayout::multiLine };
    // Seed % 3 picks the layout and seed % 2 the line end. As 3 and 2 share no factor, all six
    // pairs occur, 500 times each.
    for (int seed = 1; seed <= 3000; ++seed)
    {
        Generator g { juce::Random (seed) };
        const auto v = g.value (0);
        const auto layout = layouts[seed % 3];
        // Exact decimals are asked for because same compares doubles to the bit, and a shortened
        // number would fail.
        const auto text = writeJson (v, layout, jsonExactDecimals, seed % 2 == 0 ? JsonLineEnd::crlf : JsonLineEnd::lf);
        juce::var back;
        const auto r = parseJsonSafely (text, back);
        ASSERT_TRUE (r.wasOk()) << "seed " << seed << ": " << r.getErrorMessage() << "\n" << text;
        // An ASSERT, so the run stops at the first seed that fails instead of printing thousands
        // of large values.
        ASSERT_TRUE (same (v, back)) << "seed " << seed << "\n" << text;
        // written again, the same text
        ASSERT_EQ (writeJson (back, layout, jsonExactDecimals, seed % 2 == 0 ? JsonLineEnd::crlf : JsonLineEnd::lf), text)
            << "seed " << seed;
        // and the library's own reader takes it too
        const auto utf8 = text.toStdString();
        // accept checks the grammar without building a value, and knows nothing of this reader's
        // own limits and skipped members.
        ASSERT_TRUE (nlohmann::json::accept (utf8)) << "seed " << seed << "\n" << text;
    }
}

TEST (JsonRoundTrip, TheEdgesOneByOne)
{
    // Fixed values, so that each edge is tried in every run and not only when the generator
    // happens to draw it.
    const double doubles[] = { 1e18, 1e19, 3e38, (double) std::numeric_limits<juce::int64>::max(),
                               (double) std::numeric_limits<juce::int64>::min(), 5e-324, -0.0, 0.0,
                               std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
                               std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(),
                               1e21, 9.999999999999999e20, 1e-6, 9.99999999999999e-7, 0.1, 1.0 / 3.0, 2.0 / 3.0,
                               123456789012345680000.0, 1.5e19, 4294967296.5 };
    for (const auto d : doubles)
    {
        // No number of decimals is given here, so the default has to keep every bit as well.
        const auto text = writeJson (juce::Array<juce::var> { d }, JsonLayout::compact);
        juce::var back;
        ASSERT_TRUE (parseJsonSafely (text, back).wasOk()) << text;
        EXPECT_TRUE (same (juce::Array<juce::var> { d }, back)) << text;
    }
    const juce::int64 wholes[] = { std::numeric_limits<juce::int64>::max(), std::numeric_limits<juce::int64>::min(), 0,
                                   -1, 9007199254740993LL };
    for (const auto n : wholes)
    {
        const auto text = writeJson (juce::Array<juce::var> { n }, JsonLayout::compact);
        // Whole numbers must be written digit for digit: through a double, 9007199254740993 would
        // end in 2.
        EXPECT_EQ (text, "[" + juce::String (n) + "]");
        juce::var back;
        ASSERT_TRUE (parseJsonSafely (text, back).wasOk());
        EXPECT_EQ ((juce::int64) back[0], n);
    }
    {
        // as a library loaded with the program may leave the process: denormals taken for zero
        const juce::ScopedNoDenormals denormalsAsZero;
        // With denormals taken for zero, 5e-324 == 0.0 is true for the processor, so a writer that
        // compares or calculates would put 0. The values have to come from their bits. -1e-310 is
        // a denormal too, as normal doubles end near 2.2e-308.
        EXPECT_EQ (writeJson (juce::Array<juce::var> { 5e-324, -1e-310, 0.0 }, JsonLayout::compact), "[5e-324,-1e-310,0]");
    }
    // never NaN or an infinity: null
    EXPECT_EQ (writeJson (juce::Array<juce::var> { std::nan (""), HUGE_VAL, -HUGE_VAL }, JsonLayout::compact),
               "[null,null,null]");
}

TEST (JsonWriter, BytesThatAreNoUtf8AreWrittenAsTheReplacementCharacter)
{
    // What a juce::String made from damaged bytes holds: written as U+FFFD, so that the file reads.
    const char damaged[] = "a\xB0" "b\xC3" "c\xED\xA0\x80" "d\xF4\x90\x80\x80" "e\xC3\xA9";
    // One is taken off for the closing NUL that sizeof counts. The literal is in pieces because a
    // hex escape goes on over following hex digits: without the break, \xB0 would swallow the b.
    const auto text = juce::String::fromUTF8 (damaged, (int) sizeof (damaged) - 1);
    auto* object = new juce::DynamicObject();
    juce::var root (object);
    object->setProperty ("t", text);
    // The damaged text serves as a member name too, since a name that is not UTF-8 would make the
    // file just as unreadable as a value.
    object->setProperty (juce::Identifier (text), 1);
    const auto written = writeJson (root, JsonLayout::compact);
    juce::var back;
    ASSERT_TRUE (parseJsonSafely (written, back).wasOk()) << written;
    const auto fffd = juce::String (juce::CharPointer_UTF8 ("\xEF\xBF\xBD"));
    // One replacement character for each bad byte, not for each bad sequence: B0 gives one, the
    // lone C3 one, ED A0 80 three and F4 90 80 80 four. The valid C3 A9 at the end stays as it is.
    const auto expected = "a" + fffd + "b" + fffd + "c" + fffd + fffd + fffd + "d" + fffd + fffd + fffd + fffd + "e"
                          + juce::String (juce::CharPointer_UTF8 ("\xC3\xA9"));
    EXPECT_EQ (back["t"].toString(), expected);
    // The name was set second, and members keep their order through writing and reading, so it is
    // found at index 1.
    EXPECT_EQ (back.getDynamicObject()->getProperties().getName (1).toString(), expected);
}

TEST (JsonSources, JucesJsonReaderReadsNoOutsideText)
{
    // Every JSON text the program reads comes from outside (files, replies, pastes, settings):
    // all of it goes through parseJsonSafely, none through JUCE's own recursive reader.
    const juce::File root (MIREL_SOURCE_DIR);
    int files = 0;
    for (const auto* folder : { "Source", "tools" })
        for (const auto& file : root.getChildFile (folder).findChildFiles (juce::File::findFiles, true, "*.cpp;*.h;*.mm"))
        {
            ++files;
            juce::StringArray lines;
            lines.addLines (file.loadFileAsString());
            for (int i = 0; i < lines.size(); ++i)
            {
                // Only the part before // is searched, so a comment may mention the banned names.
                const auto code = lines[i].upToFirstOccurrenceOf ("//", false, false);
                // Entry points and helper names of JUCE's JSON support, looked for as plain text,
                // so they are found with or without the juce:: in front.
                for (const char* banned : { "JSON::parse", "JSON::fromString", "JSONParser", "JSONUtils" })
                    EXPECT_FALSE (code.contains (banned))
                        << file.getRelativePathFrom (root) << ":" << i + 1 << ": " << lines[i];
                // Writing with JUCE is still allowed: a line that names juce::JSON:: passes only
                // if it also has toString or escapeString.
                EXPECT_FALSE (code.contains ("juce::JSON::") && ! code.contains ("JSON::toString")
                              && ! code.contains ("JSON::escapeString"))
                    << file.getRelativePathFrom (root) << ":" << i + 1 << ": " << lines[i];
            }
        }
    // If the folders were not found, the loops would run over nothing and pass, so a minimum
    // number of files shows that the search took place.
    EXPECT_GT (files, 300);
    // the one reader stands on the library's SAX parser
    EXPECT_TRUE (root.getChildFile ("Source/services/JsonFields.cpp").loadFileAsString().contains ("nlohmann::json::sax_parse"));
}
