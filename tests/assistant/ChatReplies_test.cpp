/*
 * Checks the way from a raw HTTP answer to a ChatReply and back into the next request. The tables
 * feed bodies to parseChatResponse, parseProviderError and parseTextToolReply and compare text,
 * tool calls, error kind and kept provider fields. Both API styles and both tool modes go through
 * the same reply table. Ids that the parser makes up are random, so they are compared by their
 * form and not by their value. Arguments and extra fields are compared as JSON text, with void
 * standing for "none" or "unusable".
 */
#include "assistant/ChatJson.h"
#include "assistant/ChatReplies.h"
#include "assistant/ChatRequests.h"
#include "assistant/TextTools.h"

#include <gtest/gtest.h>

#include <regex>

using namespace assistant;
using Kind = ProviderErrorKind;

namespace
{
// With the defaults this is an exchange that ran to its end; the two flags are for answers that
// were cut short.
HttpResponse response (int status, const juce::String& body, bool timedOut = false, bool cancelled = false)
{
    return { status, body, timedOut, cancelled };
}

// Sets what the tests need and leaves the other members at their defaults, so no extra body gets
// mixed into the request that is built further down.
ProviderInfo provider (ProviderApi api)
{
    ProviderInfo p;
    p.id = "p";
    p.api = api;
    p.baseUrl = "https://h.example/v1";
    return p;
}

// regex_match has to cover the whole id: for index 1, "call_0a1b2c3d_1" fits, while capital hex
// digits, a longer tail or another index do not.
bool isFreshCallId (const juce::String& id, int index)
{
    return std::regex_match (id.toStdString(), std::regex ("call_[0-9a-f]{8}_" + std::to_string (index)));
}

// "*N" stands for a fresh id made for the call at index N
struct ExpectedCall
{
    // The index counts the calls that were kept, not their places in the body. When the second of
    // three calls has no name and is dropped, a missing id on the third is expected as "*1".
    const char* id;
    const char* name;
    // Void means that the arguments held no JSON object, as with "not json" or "[1]"; the call
    // itself is kept.
    const char* arguments; // JSON text; null: void
    const char* extra;     // JSON text; null: void
};

// One answer and all that the parser must make of it. The rows fill the members by position.
struct ReplyCase
{
    const char* name;
    ProviderApi api;
    bool textTools;
    int status;
    // A String and not a const char*, because nested returns a temporary: a bare pointer into it
    // would dangle once the row is built.
    juce::String body;
    Kind kind;
    const char* text;
    std::vector<ExpectedCall> calls;
    // "" when the answer gives no reason.
    const char* stopReason;
    const char* messageExtra; // null: void
};

// Builds a body whose "choices" is nothing but arrays within arrays: nested (2) gives {"choices":
// [[]]}. With 10,000 levels the parser has to give up with unreadable instead of following the
// nesting down.
juce::String nested (int levels)
{
    return juce::String ("{\"choices\": ") + juce::String::repeatedString ("[", levels) + juce::String::repeatedString ("]", levels) + "}";
}

// Several rows differ by one detail to show which source wins. "tool_calls": null lets the old
// function_call speak, but an empty array hides it. In text-only mode a native call beats the JSON
// in the text, which then stays as it came. In native mode such JSON is ordinary text. Numeric ids
// become text, and 0 counts as a real id, so it gives "0" and no fresh one.
std::vector<ReplyCase> replyCases()
{
    const auto openai = ProviderApi::openai;
    const auto anthropic = ProviderApi::anthropic;
    // The row on the provider's own fields shows what is kept as extra: unknown members such as
    // thought_signature and extra_content stay, while known ones such as refusal, reasoning or a
    // call's index are left out. A failed status gives no text even when the body holds a usable
    // choice.
    return {
        { "openai: null content and a call without an id", openai, false, 200,
          R"({"choices": [{"message": {"role": "assistant", "content": null, "tool_calls": [{"type": "function", "function": {"name": "set_params", "arguments": "{\"a\": 1}"}}]}, "finish_reason": "tool_calls"}]})",
          Kind::none, "", { { "*0", "set_params", R"({"a": 1})", nullptr } }, "tool_calls", nullptr },
        { "openai: arguments that are JSON text, an object, or no JSON; a call without a name is dropped", openai, false, 200,
          R"({"choices": [{"message": {"content": "  Done.  ", "tool_calls": [)"
          R"({"id": "c1", "type": "function", "function": {"name": "a", "arguments": "{\"x\": [1, 2]}"}}, )"
          R"({"id": "c2", "type": "function", "function": {"name": "", "arguments": "{}"}}, )"
          R"({"id": "", "type": "function", "function": {"name": "b", "arguments": {"y": true}}}, )"
          R"({"id": "c4", "type": "function", "function": {"name": "c", "arguments": "not json"}}, )"
          R"({"id": "c5", "type": "function", "function": {"name": "d", "arguments": "[1]"}}]}, "finish_reason": "stop"}]})",
          Kind::none, "Done.",
          { { "c1", "a", R"({"x": [1, 2]})", nullptr }, { "*1", "b", R"({"y": true})", nullptr },
            { "c4", "c", nullptr, nullptr }, { "c5", "d", nullptr, nullptr } },
          "stop", nullptr },
        { "openai: the provider's own fields of the message and the calls are kept", openai, false, 200,
          R"({"choices": [{"index": 0, "message": {"role": "assistant", "content": "Hi", "refusal": null, "reasoning": "r", )"
          R"("reasoning_content": "rc", "annotations": [], "audio": null, "function_call": null, )"
          R"("thought_signature": "sig", "extra_content": {"k": 1}, )"
          R"("tool_calls": [{"id": "c1", "index": 0, "type": "function", "function": {"name": "a", "arguments": "{}"}, "extra_content": {"google": {"s": "x"}}}]}}]})",
          Kind::none, "Hi", { { "c1", "a", "{}", R"({"extra_content": {"google": {"s": "x"}}})" } }, "",
          R"({"thought_signature": "sig", "extra_content": {"k": 1}})" },
        { "openai: numeric call ids", openai, false, 200,
          R"({"choices": [{"message": {"content": "", "tool_calls": [{"id": 7, "function": {"name": "a", "arguments": "{}"}}, )"
          R"({"id": 0, "function": {"name": "b", "arguments": "{}"}}]}}]})",
          Kind::none, "", { { "7", "a", "{}", nullptr }, { "0", "b", "{}", nullptr } }, "", nullptr },
        { "openai: content as an array of parts", openai, false, 200,
          R"({"choices": [{"message": {"content": [{"type": "text", "text": "Warm "}, {"type": "image_url", "image_url": {}}, "and ", {"type": "text", "text": "bright"}]}, "finish_reason": "stop"}]})",
          Kind::none, "Warm and bright", {}, "stop", nullptr },
        { "openai: the old function_call", openai, false, 200,
          R"({"choices": [{"message": {"content": null, "function_call": {"name": "a", "arguments": "{\"q\": 1}"}}}]})",
          Kind::none, "", { { "*0", "a", R"({"q": 1})", nullptr } }, "", nullptr },
        { "openai: tool_calls that is no array leaves function_call to speak", openai, false, 200,
          R"({"choices": [{"message": {"content": "x", "tool_calls": null, "function_call": {"name": "a"}}}]})",
          Kind::none, "x", { { "*0", "a", nullptr, nullptr } }, "", nullptr },
        { "openai: an empty tool_calls array hides function_call", openai, false, 200,
          R"({"choices": [{"message": {"content": "x", "tool_calls": [], "function_call": {"name": "a"}}}]})",
          Kind::none, "x", {}, "", nullptr },
        { "openai: no choices", openai, false, 200, R"({"choices": []})", Kind::unreadable, "", {}, "", nullptr },
        { "openai: choices missing", openai, false, 200, R"({"id": "x", "content": [{"type": "text", "text": "t"}]})",
          Kind::unreadable, "", {}, "", nullptr },
        { "openai: a choice that is no object", openai, false, 200, R"({"choices": [5]})", Kind::none, "", {}, "", nullptr },
        { "an array body", openai, false, 200, R"([{"choices": [{"message": {"content": "x"}}]}])", Kind::unreadable, "", {}, "", nullptr },
        { "a body nested 10,000 levels", openai, false, 200, nested (10000), Kind::unreadable, "", {}, "", nullptr },
        { "a body nested 10,000 levels, Anthropic-style", anthropic, false, 200, nested (10000), Kind::unreadable, "", {}, "", nullptr },
        { "a body that is no JSON", openai, false, 200, "<html>busy</html>", Kind::unreadable, "", {}, "", nullptr },
        { "an empty body", anthropic, false, 200, "", Kind::unreadable, "", {}, "", nullptr },
        { "anthropic: text blocks and tool_use blocks", anthropic, false, 200,
          R"({"content": [{"type": "text", "text": "Let me "}, {"type": "tool_use", "id": "toolu_1", "name": "set_params", "input": {"a": 1}}, )"
          R"({"type": "text", "text": "set it. "}, {"type": "tool_use", "id": "", "name": "get_state", "input": "{\"b\": 2}"}, )"
          R"({"type": "tool_use", "id": "x", "name": "", "input": {}}, {"type": "thinking", "text": "no"}, 5, )"
          R"({"type": "tool_use", "id": 12, "name": "n", "input": [1]}], "stop_reason": "tool_use"})",
          Kind::none, "Let me set it.",
          { { "toolu_1", "set_params", R"({"a": 1})", nullptr }, { "*1", "get_state", R"({"b": 2})", nullptr },
            { "12", "n", nullptr, nullptr } },
          "tool_use", nullptr },
        { "anthropic: no content array", anthropic, false, 200, R"({"content": "text", "stop_reason": "end_turn"})",
          Kind::unreadable, "", {}, "", nullptr },
        { "anthropic: an OpenAI-style reply is unreadable", anthropic, false, 200,
          R"({"choices": [{"message": {"content": "x"}}]})", Kind::unreadable, "", {}, "", nullptr },
        { "a success with an error object and code 429", openai, false, 200, R"({"error": {"code": 429, "message": "slow down"}})",
          Kind::rateLimited, "", {}, "", nullptr },
        { "a success with an error object and code 500", openai, false, 200, R"({"error": {"code": 500, "message": "x"}})",
          Kind::unreadable, "", {}, "", nullptr },
        { "text-only: a sentence, then the JSON object", openai, true, 200,
          R"({"choices": [{"message": {"content": "Sure, here you go: {\"reply\": \" Warmer now \", \"calls\": [{\"name\": \"set_params\", \"arguments\": {\"g\": 2}}]} "}}]})",
          Kind::none, "Warmer now", { { "*0", "set_params", R"({"g": 2})", nullptr } }, "", nullptr },
        { "text-only: no braces stays as it is, trimmed", openai, true, 200,
          R"({"choices": [{"message": {"content": "  Just text.  "}}]})", Kind::none, "Just text.", {}, "", nullptr },
        { "text-only: native calls win over the text", openai, true, 200,
          R"({"choices": [{"message": {"content": "{\"reply\": \"r\", \"calls\": [{\"name\": \"x\"}]}", "tool_calls": [{"id": "n1", "function": {"name": "native", "arguments": "{}"}}]}}]})",
          Kind::none, R"({"reply": "r", "calls": [{"name": "x"}]})", { { "n1", "native", "{}", nullptr } }, "", nullptr },
        { "text-only, Anthropic-style: the object across text blocks", anthropic, true, 200,
          R"({"content": [{"type": "text", "text": "{\"reply\": \"ok\", "}, {"type": "text", "text": "\"calls\": []}"}], "stop_reason": "end_turn"})",
          Kind::none, "ok", {}, "end_turn", nullptr },
        { "native mode leaves a JSON reply text alone", openai, false, 200,
          R"({"choices": [{"message": {"content": "{\"reply\": \"r\", \"calls\": [{\"name\": \"x\"}]}"}}]})",
          Kind::none, R"({"reply": "r", "calls": [{"name": "x"}]})", {}, "", nullptr },
        { "a failed status keeps the reply empty", openai, false, 500,
          R"({"choices": [{"message": {"content": "x"}}], "error": {"message": "boom"}})", Kind::serverError, "", {}, "", nullptr },
    };
}

// Compares the calls in order, since the index inside a fresh id depends on the position.
void expectCalls (const std::vector<ToolCall>& actual, const std::vector<ExpectedCall>& expected)
{
    // Guards the indexing below. A failed ASSERT leaves this helper but not the test that called
    // it, so the remaining rows still run.
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        // One digit is read after the star, so a row can expect fresh ids for the indices 0 to 9;
        // "*1" gives '1' - '0' = 1.
        if (e.id[0] == '*')
            EXPECT_TRUE (isFreshCallId (actual[i].id, e.id[1] - '0')) << actual[i].id;
        else
            EXPECT_EQ (actual[i].id, e.id);
        EXPECT_EQ (actual[i].name, e.name);
        if (e.arguments == nullptr)
            EXPECT_TRUE (actual[i].arguments.isVoid()) << chatJsonText (actual[i].arguments);
        else
            EXPECT_EQ (chatJsonText (actual[i].arguments), e.arguments);
        if (e.extra == nullptr)
            EXPECT_TRUE (actual[i].extra.isVoid()) << chatJsonText (actual[i].extra);
        else
            EXPECT_EQ (chatJsonText (actual[i].extra), e.extra);
    }
}
} // namespace

// Runs each row through the parser with the provider and tool mode it names, then compares the
// whole reply, including the members that must stay empty.
TEST (ChatReplies, ReplyTable)
{
    for (const auto& c : replyCases())
    {
        // Adds the row's name to failures, also to those raised inside expectCalls, which doesn't
        // know the row.
        SCOPED_TRACE (c.name);
        const auto reply = parseChatResponse (provider (c.api), response (c.status, c.body), c.textTools);
        EXPECT_EQ (reply.error.kind, c.kind);
        // The status is kept on success as well, so 200 is expected here together with Kind::none.
        EXPECT_EQ (reply.error.httpStatus, c.status);
        EXPECT_EQ (reply.text, c.text);
        EXPECT_EQ (reply.stopReason, c.stopReason);
        // Tells the mode that was asked for, not what the answer used: it is true even where a
        // native call won over the text.
        EXPECT_EQ (reply.usedTextTools, c.textTools);
        if (c.messageExtra == nullptr)
            EXPECT_TRUE (reply.messageExtra.isVoid()) << chatJsonText (reply.messageExtra);
        else
            EXPECT_EQ (chatJsonText (reply.messageExtra), c.messageExtra);
        expectCalls (reply.toolCalls, c.calls);
        // Parsing one answer leaves the notes about a changed model, dropped tools and retries
        // untouched.
        EXPECT_TRUE (reply.modelBefore.isEmpty() && reply.modelAfter.isEmpty() && reply.toolsFallbackNote.isEmpty());
        EXPECT_EQ (reply.retries, 0);
    }
}

// Some providers expect their own fields back with the next request. The test parses an answer,
// puts its parts into an assistant message as a caller would, and compares the complete body of
// the following request.
TEST (ChatReplies, WhatARepliedMessageHoldsGoesBackInTheNextRequest)
{
    const auto p = provider (ProviderApi::openai);
    // "oops" is no JSON object, so the parsed arguments are void. "index" is a known field and
    // gets dropped, "meta" is unknown and is kept with the call.
    const auto reply = parseChatResponse (
        p,
        response (200, R"({"choices": [{"message": {"role": "assistant", "content": null, "thought_signature": "sig", )"
                       R"("tool_calls": [{"id": "c1", "type": "function", "index": 0, "function": {"name": "a", "arguments": "oops"}, "meta": 1}]}}]})"),
        false);
    ChatMessage assistantMessage;
    assistantMessage.role = ChatMessage::Role::assistant;
    // Empty here, because the content was null; with calls present it is sent as null again and
    // not as "".
    assistantMessage.content = reply.text;
    assistantMessage.toolCalls = reply.toolCalls;
    assistantMessage.extra = reply.messageExtra;
    ChatMessage result;
    result.role = ChatMessage::Role::tool;
    // Must equal the id of the call above, or the request would hold a result without its call.
    result.toolCallId = "c1";
    result.toolName = "a";
    result.content = "ok";
    ChatRequest next;
    // The history has to stay in this order: the result follows directly after the message that
    // made the call.
    next.messages = { { ChatMessage::Role::user, "Hi", {}, {}, {}, {} }, assistantMessage, result };
    // Kept fields come first in their object: "thought_signature" before "role", "meta" before
    // "id". The void arguments go out as the text "{}", so the request stays well-formed although
    // the model's own text was not. The tool name set on the result doesn't appear in this style.
    EXPECT_EQ (buildChatRequest (p, "m", "", next).body,
               R"({"model": "m", "messages": [{"role": "user", "content": "Hi"}, {"thought_signature": "sig", "role": "assistant", "content": null, )"
               R"("tool_calls": [{"meta": 1, "id": "c1", "type": "function", "function": {"name": "a", "arguments": "{}"}}]}, )"
               R"({"role": "tool", "tool_call_id": "c1", "content": "ok"}], "stream": false})");
}

// Covers how the flags, the status and the error text together decide the kind, and where the
// message is taken from.
TEST (ChatReplies, ProviderErrorTable)
{
    struct Case
    {
        int status;
        const char* body;
        Kind kind;
        const char* message;
        // Last and with defaults, so that only rows about broken-off exchanges name them.
        bool timedOut = false, cancelled = false;
    };
    // Cancelled beats timed out, and both beat the status. A 2xx counts as an error only if its
    // object has "error" but neither "choices" nor "content"; a code of 429, as number or text,
    // then gives rateLimited and 500 gives unreadable. A refusal of tools is recognised for 400,
    // 404 and 422, but not for 401, 418 or 502. A 429 about used-up credit becomes noCredit. The
    // message comes from "message", then from "type" if that is empty, from a flat "error" text,
    // or from the top level.
    const Case cases[] {
        { 0, "", Kind::unreachable, "" },
        { 0, "", Kind::timeout, "", true },
        { 0, "", Kind::cancelled, "", true, true },
        { 200, R"({"choices": []})", Kind::cancelled, "", false, true },
        { 200, R"({"choices": []})", Kind::none, "" },
        { 204, "", Kind::none, "" },
        { 200, "[1]", Kind::none, "" },
        { 200, R"([{"error": {"code": 429}}])", Kind::none, "" },
        { 200, R"({"error": {"code": 429, "message": "quota"}})", Kind::rateLimited, "quota" },
        { 200, R"({"error": {"code": "429"}})", Kind::rateLimited, "" },
        { 200, R"({"error": {"code": 401, "message": "bad key"}})", Kind::keyRefused, "bad key" },
        { 200, R"({"error": {"code": 500, "message": "x"}})", Kind::unreadable, "x" },
        { 200, R"({"error": "flat"})", Kind::unreadable, "flat" },
        { 200, R"({"error": {"code": 429}, "choices": [{}]})", Kind::none, "" },
        { 200, R"({"error": {"code": 429}, "content": []})", Kind::none, "" },
        { 400, R"({"error": {"message": "Unknown name \"reasoning_effort\""}})", Kind::badRequest, "Unknown name \"reasoning_effort\"" },
        { 400, R"([{"error": {"code": 400, "message": "first"}}, {"error": {"message": "second"}}])", Kind::badRequest, "first" },
        { 400, "[]", Kind::badRequest, "" },
        { 400, R"({"error": {"message": "", "type": "invalid_request_error"}})", Kind::badRequest, "invalid_request_error" },
        { 400, R"({"error": {"type": "overloaded"}})", Kind::badRequest, "overloaded" },
        { 400, R"({"error": 5, "message": "top"})", Kind::badRequest, "top" },
        { 400, R"({"message": "top level"})", Kind::badRequest, "top level" },
        { 400, R"({"error": {"message": "This model does not support Tools"}})", Kind::toolsUnsupported, "This model does not support Tools" },
        { 400, R"({"error": "function calling is off: Function Call not allowed"})", Kind::toolsUnsupported, "function calling is off: Function Call not allowed" },
        { 400, R"({"error": "functions are not supported"})", Kind::toolsUnsupported, "functions are not supported" },
        { 400, R"({"error": "bad function_call"})", Kind::toolsUnsupported, "bad function_call" },
        { 401, R"({"error": {"message": "tools need a paid key"}})", Kind::keyRefused, "tools need a paid key" },
        { 402, "", Kind::noCredit, "" },
        { 429, R"({"error": {"message": "You exceeded your current quota", "type": "insufficient_quota", "code": "insufficient_quota"}})", Kind::noCredit, "You exceeded your current quota" },
        { 429, R"({"error": {"message": "Your credit balance is too low"}})", Kind::noCredit, "Your credit balance is too low" },
        { 429, R"({"type": "error", "error": {"type": "rate_limit_error", "message": "Number of requests has exceeded your rate limit"}})", Kind::rateLimited, "Number of requests has exceeded your rate limit" },
        { 403, R"({"error": "region"})", Kind::forbidden, "region" },
        { 404, R"({"error": {"message": "model gemini-9 not found"}})", Kind::notFound, "model gemini-9 not found" },
        { 404, R"({"error": {"message": "No endpoints found that support tool use"}})", Kind::toolsUnsupported, "No endpoints found that support tool use" },
        { 408, "", Kind::timeout, "" },
        { 422, R"({"error": {"message": "tool_choice is invalid"}})", Kind::toolsUnsupported, "tool_choice is invalid" },
        { 422, R"({"detail": "x"})", Kind::badRequest, "" },
        { 429, R"({"error": {"message": "rate"}})", Kind::rateLimited, "rate" },
        { 500, "<html>oops</html>", Kind::serverError, "" },
        { 502, R"({"error": {"message": "tools"}})", Kind::serverError, "tools" },
        { 503, "", Kind::serverError, "" },
        { 504, "", Kind::timeout, "" },
        { 599, "", Kind::serverError, "" },
        { 302, "", Kind::badRequest, "" },
        { 100, "", Kind::badRequest, "" },
        { 418, R"({"error": {"message": "teapot tool"}})", Kind::badRequest, "teapot tool" },
        { -1, "", Kind::badRequest, "" },
    };
    for (const auto& c : cases)
    {
        const auto error = parseProviderError (response (c.status, c.body, c.timedOut, c.cancelled));
        EXPECT_EQ (error.kind, c.kind) << c.status << " " << c.body;
        // The kind may come from a code in the body, but the status stays that of the HTTP answer:
        // 200 with code 429 keeps 200.
        EXPECT_EQ (error.httpStatus, c.status);
        EXPECT_EQ (error.message, c.message) << c.status << " " << c.body;
    }
}

// The refusal check works on the provider's free text, so the samples mark its limits on both
// sides.
TEST (ChatReplies, ToolsRefusalAndCallIds)
{
    // Case doesn't matter, and "tool" counts anywhere in the text.
    for (const auto* text : { "tool", "TOOLS are off", "no Function Call here", "function_call", "Functions are not supported" })
        EXPECT_TRUE (isToolsRefusal (text)) << text;
    // "functions" alone or "function-call" with a hyphen is not enough; a wider match would
    // mistake other errors for a refusal of tools.
    for (const auto* text : { "", "model not found", "functions", "function-call", "calling" })
        EXPECT_FALSE (isToolsRefusal (text)) << text;

    // Repeats are not added, so 20 entries at the end mean that no two ids were equal.
    juce::StringArray ids;
    for (int i = 0; i < 20; ++i)
    {
        const auto id = makeCallId (i);
        EXPECT_TRUE (isFreshCallId (id, i)) << id;
        ids.addIfNotAlreadyThere (id);
    }
    EXPECT_EQ (ids.size(), 20);
}

// Covers the text-only mode, where the model writes its answer and its calls as one JSON object,
// often with a sentence around it.
TEST (ChatReplies, TextToolReplyTable)
{
    struct Case
    {
        const char* text;
        // The expected return value: whether the text held an object with "reply" or "calls".
        bool usable;
        const char* reply;
        std::vector<std::pair<const char*, const char*>> calls; // name, arguments (null: void)
    };
    // If the text is not usable, the reply is the whole text, trimmed. Two objects in one text
    // count as unusable, since what lies between the first { and the last } is no single object.
    // In the third row the entries without a name and the 5 are dropped, so "a" gets index 0 and
    // "b" index 1. "calls" that is no array is ignored while the reply still counts.
    const Case cases[] {
        { R"(I will do it. {"reply": "Done", "calls": [{"name": "a", "arguments": {"x": 1}}]} thanks)", true, "Done", { { "a", R"({"x": 1})" } } },
        { R"({"reply": "only text"})", true, "only text", {} },
        { R"({"calls": [{"name": "a", "arguments": "{\"y\": 2}"}, {"name": "", "arguments": {}}, {"arguments": {}}, 5, {"name": "b", "arguments": [1]}]})",
          true, "", { { "a", R"({"y": 2})" }, { "b", nullptr } } },
        { R"({"reply": "r", "calls": {"name": "a"}})", true, "r", {} },
        { R"({"reply": 12})", true, "12", {} },
        { R"(  {"other": 1}  )", false, R"({"other": 1})", {} },
        { "  no braces  ", false, "no braces", {} },
        { "} backwards {", false, "} backwards {", {} },
        { R"(broken {"reply": "x", } end)", false, R"(broken {"reply": "x", } end)", {} },
        { R"({"reply": "a"} and {"reply": "b"})", false, R"({"reply": "a"} and {"reply": "b"})", {} },
        { "", false, "", {} },
    };
    for (const auto& c : cases)
    {
        // Both outputs start with old content, so a parser that merely added to them or left them
        // alone on failure would be noticed.
        juce::String reply = "stale";
        std::vector<ToolCall> calls (1);
        EXPECT_EQ (parseTextToolReply (c.text, reply, calls), c.usable) << c.text;
        EXPECT_EQ (reply, c.reply) << c.text;
        // Stops the whole test on a mismatch, because the loop below indexes both lists with one
        // counter.
        ASSERT_EQ (calls.size(), c.calls.size()) << c.text;
        for (size_t i = 0; i < calls.size(); ++i)
        {
            EXPECT_EQ (calls[i].name, c.calls[i].first);
            // The expected index is the position among the kept calls, as in the reply table.
            EXPECT_TRUE (isFreshCallId (calls[i].id, (int) i)) << calls[i].id;
            if (c.calls[i].second == nullptr)
                EXPECT_TRUE (calls[i].arguments.isVoid());
            else
                EXPECT_EQ (chatJsonText (calls[i].arguments), c.calls[i].second);
        }
    }
}
