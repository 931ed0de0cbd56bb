/*
 * Pins how the chat code's JSON helpers treat well-formed and odd input. The inputs are either
 * parsed values or plain strings that may hold JSON, and most object results go back through
 * chatJsonText, so the comparison covers member order and spacing as well as content. Void is the
 * common answer for "no object here" and for "nothing left to copy".
 */
#include "assistant/ChatJson.h"

#include "services/JsonFields.h"

#include "ParsedJson.h"

#include <gtest/gtest.h>

using namespace assistant;

namespace
{
// fromUTF8 is needed because juce::String takes a bare const char* as ASCII, which would spoil
// accented letters.
juce::var parse (const char* text) { return mireltest::parsedJson (juce::String::fromUTF8 (text)); }
} // namespace

TEST (ChatJson, AsObjectTable)
{
    struct Case
    {
        juce::var value;
        const char* expected; // JSON text of the result; null: void
    };
    // juce::var around a text keeps it a string that asObject has to read as JSON, while parse
    // hands over the finished value. Both forms of an object give the same result; arrays,
    // numbers, cut-off JSON and other text give void.
    const Case cases[] {
        { parse (R"({"a": 1})"), R"({"a": 1})" },
        { juce::var (R"({"a": [1, 2], "b": {"c": "d"}})"), R"({"a": [1, 2], "b": {"c": "d"}})" },
        { juce::var ("  {\"a\": 1}\n"), R"({"a": 1})" },
        { juce::var ("{}"), "{}" },
        { juce::var ("[1, 2]"), nullptr },
        { juce::var ("\"text\""), nullptr },
        { juce::var ("not json"), nullptr },
        { juce::var ("{\"a\": 1"), nullptr },
        { juce::var (""), nullptr },
        { parse ("[1, 2]"), nullptr },
        { parse ("[{\"a\": 1}]"), nullptr },
        { juce::var (42), nullptr },
        { juce::var (true), nullptr },
        { juce::var(), nullptr },
        // deeper than the reader's 64 levels
        { juce::var (juce::String::repeatedString ("{\"a\": ", 100) + "1" + juce::String::repeatedString ("}", 100)), nullptr },
    };
    for (const auto& c : cases)
    {
        const auto result = asObject (c.value);
        if (c.expected == nullptr)
            EXPECT_TRUE (result.isVoid()) << c.value.toString();
        else
            EXPECT_EQ (chatJsonText (result), c.expected) << c.value.toString();
    }
}

TEST (ChatJson, ContentTextTable)
{
    struct Case
    {
        juce::var value;
        const char* text;
    };
    // An array joins its plain strings with the parts whose "type" is "text": the third row takes
    // "a", "b" and "c" and skips the image, the part without a type and the 5. One such part
    // outside an array gives "".
    const Case cases[] {
        { juce::var ("plain"), "plain" },
        { juce::var (""), "" },
        { parse (R"(["a", {"type": "text", "text": "b"}, {"type": "image", "text": "x"}, {"text": "y"}, 5, "c"])"), "abc" },
        { parse (R"([{"type": "text", "text": 12}])"), "12" },
        { parse ("[]"), "" },
        { parse (R"({"type": "text", "text": "t"})"), "" },
        { juce::var (3), "" },
        { juce::var(), "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (contentText (c.value), c.text);
}

TEST (ChatJson, CopyExceptKeepsSourceOrderAndMergeReplacesInPlace)
{
    const auto source = parse (R"({"role": "assistant", "z": 1, "content": "x", "a": [true], "m": null})");
    EXPECT_EQ (chatJsonText (copyExcept (source, { "role", "content" })), R"({"z": 1, "a": [true], "m": null})");
    // With each member left out the result is void, not {}.
    EXPECT_TRUE (copyExcept (source, { "role", "z", "content", "a", "m" }).isVoid());
    EXPECT_TRUE (copyExcept (parse ("{}"), {}).isVoid());
    EXPECT_TRUE (copyExcept (parse ("[1]"), {}).isVoid());
    EXPECT_TRUE (copyExcept (juce::var ("text"), {}).isVoid());

    auto target = parse (R"({"a": 1, "b": 2})");
    // "a" gets its new value but keeps its first place, although the source lists it after "c";
    // "c" is new and goes to the end.
    mergeProperties (target, parse (R"({"c": 3, "a": "one"})"));
    EXPECT_EQ (chatJsonText (target), R"({"a": "one", "b": 2, "c": 3})");
    // A source that is no object changes nothing, and below neither does a target that is none.
    mergeProperties (target, parse ("[1]"));
    mergeProperties (target, juce::var ("x"));
    EXPECT_EQ (chatJsonText (target), R"({"a": "one", "b": 2, "c": 3})");
    auto notAnObject = parse ("[1]");
    mergeProperties (notAnObject, parse (R"({"c": 3})"));
    EXPECT_EQ (chatJsonText (notAnObject), "[1]");
}

TEST (ChatJson, TextIsOneLineRawUtf8WithFifteenDecimals)
{
    auto object = newObject();
    object.getDynamicObject()->setProperty ("text", juce::String::fromUTF8 ("Giọng ấm \"vừa\"\n"));
    // Rounded at the fifteenth decimal: ...123456789 becomes 0.123456789012346.
    object.getDynamicObject()->setProperty ("x", 0.1234567890123456789);
    object.getDynamicObject()->setProperty ("list", juce::Array<juce::var> { 1, false, juce::var() });
    object.getDynamicObject()->setProperty ("empty", newObject());
    EXPECT_EQ (chatJsonText (object),
               juce::String::fromUTF8 (R"({"text": "Giọng ấm \"vừa\"\n", "x": 0.123456789012346, "list": [1, false, null], "empty": {}})"));
    EXPECT_EQ (textOf (parse (R"({"n": 5, "s": "t", "z": null})"), "n"), "5");
    EXPECT_EQ (textOf (parse (R"({"n": 5, "s": "t", "z": null})"), "z"), "");
    EXPECT_EQ (textOf (parse (R"({"n": 5})"), "missing"), "");
    EXPECT_EQ (textOf (parse ("[5]"), "n"), "");
}
