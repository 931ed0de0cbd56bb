// The checkers of tests/support/ChatProtocol find what a chat server would refuse.
#include "ChatProtocol.h"

#include <gtest/gtest.h>

namespace
{
// One flawed request and the report it must cause. The rows fill the members by position, and
// neighbours such as method and path or body and violation share a type, so reordering them here
// would mix up the rows without a compile error.
struct BadRequest
{
    // Names the row in the failure output; the checkers don't get it.
    const char* what;
    // Picks the checker: true runs checkAnthropicRequest, false runs checkOpenAiChatRequest.
    bool anthropic;
    const char* method;
    const char* path;
    // Kept as plain pairs so that a row can spell out its own list with one header missing or one
    // too many; headersOf converts them for the checker.
    std::vector<std::pair<const char*, const char*>> headers;
    const char* body;
    const char* violation; // one of the violations the checker must report
    // Rows that stop after the violation are checked in native tool mode; a trailing true switches
    // to text-only mode, where tools travel inside the message text.
    bool textTools = false;
};

// The "k" here has to equal the apiKey set in connection, since the checker compares the header
// with the connection's key.
const std::vector<std::pair<const char*, const char*>> openAiHeaders { { "Content-Type", "application/json" },
                                                                       { "Authorization", "Bearer k" } };
// This style carries the bare key in x-api-key, without "Bearer", and an Authorization header
// beside it is itself a violation.
const std::vector<std::pair<const char*, const char*>> anthropicHeaders {
    { "Content-Type", "application/json" }, { "x-api-key", "k" }, { "anthropic-version", "2023-06-01" }
};

// A whole tool round that keeps the rules the table below breaks: one system message in first
// place, null content allowed because the assistant message has calls, call c1 answered by the
// message right after it, arguments given as a text that holds an object, and tools accompanied by
// "tool_choice": "auto". The member order model, messages, tools, tool_choice, stream counts too,
// so a new member can't be put just anywhere.
const char* const goodOpenAi =
    R"({"model": "m", "messages": [{"role": "system", "content": "s"}, {"role": "user", "content": "u"}, )"
    R"({"role": "assistant", "content": null, "tool_calls": [{"id": "c1", "type": "function", "function": {"name": "a", "arguments": "{}"}}]}, )"
    R"({"role": "tool", "tool_call_id": "c1", "content": "ok"}], )"
    R"("tools": [{"type": "function", "function": {"name": "a", "description": "d", "parameters": {"type": "object"}}}], "tool_choice": "auto", "stream": false})";

// The same kind of round in the Anthropic style. The system text stands beside the messages, not
// among them, the roles alternate from "user" on, and "input" is a real object instead of a text.
// In the last message the tool_result for t1 comes before the text block; the other way round
// would be a violation. There is no "stream" and no "tool_choice", and "max_tokens" has to be
// positive.
const char* const goodAnthropic =
    R"({"model": "m", "max_tokens": 1024, "system": "s", "messages": [{"role": "user", "content": "u"}, )"
    R"({"role": "assistant", "content": [{"type": "text", "text": "t"}, {"type": "tool_use", "id": "t1", "name": "a", "input": {}}]}, )"
    R"({"role": "user", "content": [{"type": "tool_result", "tool_use_id": "t1", "content": "ok"}, {"type": "text", "text": "more"}]}], )"
    R"("tools": [{"name": "a", "description": "d", "input_schema": {"type": "object"}}]})";

// Builds the table anew for each call. The members that point to text stay valid after the return
// because they point to string literals; the header lists are copied into the rows.
std::vector<BadRequest> badRequests()
{
    // Short names keep the rows readable; a row that tests a header writes its list in full
    // instead.
    const auto o = openAiHeaders;
    const auto a = anthropicHeaders;
    // Both paths begin with the basePath of connection. The row for the wrong path and the row for
    // the wrong method replace one value and leave the rest sound.
    const char* path = "/v1/chat/completions";
    const char* messagesPath = "/v1/messages";
    // The OpenAI-style rows come first, the Anthropic-style rows follow. A body may break more
    // than one rule, but each row names a single report. Answers are used up: when call "c" gets
    // two tool messages, the second is reported just like one that never had a call. A tool_use
    // must be answered in the very next user message, so a result for t1 that arrives two messages
    // later still leaves t1 reported. In the text-only row with a tool_use block, the call is
    // answered properly and the mode alone makes it wrong.
    return {
        { "a tool message without its call", false, "POST", path, o,
          R"({"model": "m", "messages": [{"role": "user", "content": "u"}, {"role": "tool", "tool_call_id": "x", "content": "r"}], "stream": false})",
          "a tool message answers no call" },
        { "a tool message answering a call twice", false, "POST", path, o,
          R"({"model": "m", "messages": [{"role": "assistant", "content": "", "tool_calls": [{"id": "c", "type": "function", "function": {"name": "a", "arguments": "{}"}}]}, )"
          R"({"role": "tool", "tool_call_id": "c", "content": "r"}, {"role": "tool", "tool_call_id": "c", "content": "r"}], "stream": false})",
          "a tool message answers no call" },
        { "an assistant message with neither content nor calls", false, "POST", path, o,
          R"({"model": "m", "messages": [{"role": "user", "content": "u"}, {"role": "assistant", "content": null}], "stream": false})",
          "an assistant message has neither text content nor null content with calls" },
        { "\"stream\" missing", false, "POST", path, o,
          R"({"model": "m", "messages": [{"role": "user", "content": "u"}]})", "\"stream\" is not false" },
        { "\"stream\" true", false, "POST", path, o,
          R"({"model": "m", "messages": [{"role": "user", "content": "u"}], "stream": true})", "\"stream\" is not false" },
        { "a token limit", false, "POST", path, o,
          R"({"model": "m", "max_tokens": 5, "messages": [{"role": "user", "content": "u"}], "stream": false})",
          "the members are [model, max_tokens, messages, stream], expected [model, messages, stream]" },
        { "members out of order", false, "POST", path, o,
          R"({"messages": [{"role": "user", "content": "u"}], "model": "m", "stream": false})",
          "the members are [messages, model, stream], expected [model, messages, stream]" },
        { "a call not answered before the next user message", false, "POST", path, o,
          R"({"model": "m", "messages": [{"role": "assistant", "content": "", "tool_calls": [{"id": "c", "type": "function", "function": {"name": "a", "arguments": "{}"}}]}, )"
          R"({"role": "user", "content": "u"}], "stream": false})",
          "the call c is not answered by a tool message before the next message" },
        { "call arguments that hold no object", false, "POST", path, o,
          R"({"model": "m", "messages": [{"role": "assistant", "content": "", "tool_calls": [{"id": "c", "type": "function", "function": {"name": "a", "arguments": "[1]"}}]}, )"
          R"({"role": "tool", "tool_call_id": "c", "content": "r"}], "stream": false})",
          "a tool call lacks \"id\", \"type\": \"function\", a name or arguments that hold a JSON object" },
        { "a second system message", false, "POST", path, o,
          R"({"model": "m", "messages": [{"role": "system", "content": "a"}, {"role": "system", "content": "b"}], "stream": false})",
          "a system message is not the first one" },
        { "a role of its own", false, "POST", path, o,
          R"({"model": "m", "messages": [{"role": "developer", "content": "a"}], "stream": false})",
          "a message has no role of system, user, assistant or tool" },
        { "tool names twice and a bad one", false, "POST", path, o,
          R"({"model": "m", "messages": [{"role": "user", "content": "u"}], "tools": [)"
          R"({"type": "function", "function": {"name": "a", "description": "d", "parameters": {"type": "object"}}}, )"
          R"({"type": "function", "function": {"name": "a", "description": "d", "parameters": {"type": "object"}}}], "tool_choice": "auto", "stream": false})",
          "the tool name \"a\" is listed twice" },
        { "a tool name with a space", false, "POST", path, o,
          R"({"model": "m", "messages": [{"role": "user", "content": "u"}], "tools": [)"
          R"({"type": "function", "function": {"name": "set it", "description": "d", "parameters": {"type": "object"}}}], "tool_choice": "auto", "stream": false})",
          "the tool name \"set it\" is not 1 to 64 letters, digits, \"_\" or \"-\"" },
        { "parameters without \"type\": \"object\"", false, "POST", path, o,
          R"({"model": "m", "messages": [{"role": "user", "content": "u"}], "tools": [)"
          R"({"type": "function", "function": {"name": "a", "description": "d", "parameters": {}}}], "tool_choice": "auto", "stream": false})",
          "the \"parameters\" of a tool is not an object schema with \"type\": \"object\"" },
        { "tools without tool_choice", false, "POST", path, o,
          R"({"model": "m", "messages": [{"role": "user", "content": "u"}], "tools": [)"
          R"({"type": "function", "function": {"name": "a", "description": "d", "parameters": {"type": "object"}}}], "stream": false})",
          "\"tool_choice\" is not \"auto\"" },
        { "tools in text-only mode", false, "POST", path, o,
          R"({"model": "m", "messages": [{"role": "user", "content": "u"}], "tools": [)"
          R"({"type": "function", "function": {"name": "a", "description": "d", "parameters": {"type": "object"}}}], "tool_choice": "auto", "stream": false})",
          "\"tools\" or \"tool_choice\" in text-only tool mode", true },
        { "a tool result in text-only mode without its head line", false, "POST", path, o,
          R"({"model": "m", "messages": [{"role": "user", "content": "[Tool result: a]ok"}], "stream": false})",
          "a tool result does not start with \"[Tool result: NAME #ID]\" and a line feed", true },
        { "a tool message in text-only mode", false, "POST", path, o,
          R"({"model": "m", "messages": [{"role": "tool", "tool_call_id": "x", "content": "r"}], "stream": false})",
          "a tool message in text-only tool mode", true },
        { "no key in the Authorization header", false, "POST", path, { { "Content-Type", "application/json" } },
          R"({"model": "m", "messages": [{"role": "user", "content": "u"}], "stream": false})",
          "no \"Authorization\" with the key" },
        { "an x-api-key on an OpenAI-compatible call", false, "POST", path,
          { { "Content-Type", "application/json" }, { "Authorization", "Bearer k" }, { "x-api-key", "k" } },
          R"({"model": "m", "messages": [{"role": "user", "content": "u"}], "stream": false})", "an \"x-api-key\" header" },
        { "the wrong path", false, "POST", "/v1/completions", o,
          R"({"model": "m", "messages": [{"role": "user", "content": "u"}], "stream": false})",
          "the path is not /v1/chat/completions" },
        { "a GET", false, "GET", path, o, R"({"model": "m", "messages": [{"role": "user", "content": "u"}], "stream": false})",
          "the method is not POST" },
        { "no content type", false, "POST", path, { { "Authorization", "Bearer k" } },
          R"({"model": "m", "messages": [{"role": "user", "content": "u"}], "stream": false})",
          "no \"Content-Type: application/json\"" },
        { "a body that is no object", false, "POST", path, o, "[1]", "the body is not one JSON object" },

        { "\"Authorization\" on an Anthropic-style call", true, "POST", messagesPath,
          { { "Content-Type", "application/json" }, { "x-api-key", "k" }, { "anthropic-version", "2023-06-01" },
            { "Authorization", "Bearer k" } },
          R"({"model": "m", "max_tokens": 10, "messages": [{"role": "user", "content": "u"}]})", "an \"Authorization\" header" },
        { "a blank text block", true, "POST", messagesPath, a,
          R"({"model": "m", "max_tokens": 10, "messages": [{"role": "user", "content": [{"type": "text", "text": " \n"}]}]})",
          "a text block is blank" },
        { "a tool_result placed after text", true, "POST", messagesPath, a,
          R"({"model": "m", "max_tokens": 10, "messages": [{"role": "user", "content": "u"}, )"
          R"({"role": "assistant", "content": [{"type": "tool_use", "id": "t1", "name": "a", "input": {}}]}, )"
          R"({"role": "user", "content": [{"type": "text", "text": "more"}, {"type": "tool_result", "tool_use_id": "t1", "content": "ok"}]}]})",
          "a tool_result block comes after a text block" },
        { "a tool_use answered only later", true, "POST", messagesPath, a,
          R"({"model": "m", "max_tokens": 10, "messages": [{"role": "user", "content": "u"}, )"
          R"({"role": "assistant", "content": [{"type": "tool_use", "id": "t1", "name": "a", "input": {}}]}, )"
          R"({"role": "user", "content": "later"}, {"role": "assistant", "content": "x"}, )"
          R"({"role": "user", "content": [{"type": "tool_result", "tool_use_id": "t1", "content": "ok"}]}]})",
          "the tool_use t1 is not answered in the next user message" },
        { "a tool_result without its tool_use", true, "POST", messagesPath, a,
          R"({"model": "m", "max_tokens": 10, "messages": [{"role": "user", "content": [{"type": "tool_result", "tool_use_id": "t0", "content": "ok"}]}]})",
          "a tool_result answers no tool_use of the message before" },
        { "the messages start with the assistant", true, "POST", messagesPath, a,
          R"({"model": "m", "max_tokens": 10, "messages": [{"role": "assistant", "content": "a"}, {"role": "user", "content": "u"}]})",
          "the messages do not start with \"user\"" },
        { "two user messages in a row", true, "POST", messagesPath, a,
          R"({"model": "m", "max_tokens": 10, "messages": [{"role": "user", "content": "a"}, {"role": "user", "content": "u"}]})",
          "the messages do not alternate user and assistant" },
        { "a system role inside the messages", true, "POST", messagesPath, a,
          R"({"model": "m", "max_tokens": 10, "messages": [{"role": "user", "content": "a"}, {"role": "system", "content": "u"}]})",
          "a system role inside \"messages\"" },
        { "\"stream\" sent", true, "POST", messagesPath, a,
          R"({"model": "m", "max_tokens": 10, "messages": [{"role": "user", "content": "a"}], "stream": false})",
          "\"stream\" or \"tool_choice\" is sent" },
        { "no token limit", true, "POST", messagesPath, a,
          R"({"model": "m", "max_tokens": 0, "messages": [{"role": "user", "content": "a"}]})",
          "\"max_tokens\" is not a positive integer" },
        { "a blank system text", true, "POST", messagesPath, a,
          R"({"model": "m", "max_tokens": 1, "system": "", "messages": [{"role": "user", "content": "a"}]})",
          "\"system\" is not a non-empty text" },
        { "a tool schema without \"type\": \"object\"", true, "POST", messagesPath, a,
          R"({"model": "m", "max_tokens": 1, "messages": [{"role": "user", "content": "a"}], "tools": [{"name": "a", "description": "d", "input_schema": {"type": "string"}}]})",
          "the \"input_schema\" of a tool is not an object schema with \"type\": \"object\"" },
        { "a tool_use block in text-only mode", true, "POST", messagesPath, a,
          R"({"model": "m", "max_tokens": 1, "messages": [{"role": "user", "content": "a"}, {"role": "assistant", "content": [{"type": "tool_use", "id": "t", "name": "a", "input": {}}]}, )"
          R"({"role": "user", "content": [{"type": "tool_result", "tool_use_id": "t", "content": "ok"}]}]})",
          "a tool_use block in text-only tool mode", true },
        { "no anthropic-version", true, "POST", messagesPath, { { "Content-Type", "application/json" }, { "x-api-key", "k" } },
          R"({"model": "m", "max_tokens": 1, "messages": [{"role": "user", "content": "a"}]})",
          "no \"anthropic-version: 2023-06-01\"" },
    };
}

// Turns a row's pairs into the type the checkers take. The default StringPairArray ignores case in
// names, so a list that held the same name in two spellings would end up with one entry and the
// later value.
juce::StringPairArray headersOf (const std::vector<std::pair<const char*, const char*>>& list)
{
    juce::StringPairArray headers;
    for (const auto& [name, value] : list)
        headers.set (name, value);
    return headers;
}

// The connection the checkers measure a request against. Its key and base path match the header
// lists and paths above; changing one side alone would make the sound requests fail. Provider
// headers and an extra body are left out, and the test that needs them adds them itself.
mireltest::ChatConnection connection (bool textTools)
{
    mireltest::ChatConnection c;
    c.basePath = "/v1";
    c.apiKey = "k";
    c.textTools = textTools;
    return c;
}
} // namespace

// The counterpart to the table of bad requests. That table merely asks whether a certain report is
// among those found, so a checker that complained about everything would pass it; here the list of
// reports has to be empty.
TEST (ChatProtocol, SoundRequestsPass)
{
    EXPECT_EQ (mireltest::checkOpenAiChatRequest ("POST", "/v1/chat/completions", headersOf (openAiHeaders), goodOpenAi,
                                                  connection (false)),
               juce::StringArray());
    EXPECT_EQ (mireltest::checkAnthropicRequest ("POST", "/v1/messages", headersOf (anthropicHeaders), goodAnthropic,
                                                 connection (false)),
               juce::StringArray());
}

// Runs each row through the checker it belongs to and looks for the expected report among all that
// were found.
TEST (ChatProtocol, BadRequestsTable)
{
    for (const auto& bad : badRequests())
    {
        // Both checkers take the same five arguments, so a row differs in nothing but its data.
        // The header list is converted per row, and the connection is fresh each time, with the
        // row's tool mode.
        const auto found = bad.anthropic ? mireltest::checkAnthropicRequest (bad.method, bad.path, headersOf (bad.headers), bad.body,
                                                                             connection (bad.textTools))
                                         : mireltest::checkOpenAiChatRequest (bad.method, bad.path, headersOf (bad.headers), bad.body,
                                                                              connection (bad.textTools));
        // contains compares whole strings with case, so the wording in the table has to match the
        // checker's to the letter, down to the member lists such as [messages, model, stream].
        // Further reports don't fail the row. On a miss the output lists what was found, which
        // shows whether the rule or just its wording changed.
        EXPECT_TRUE (found.contains (bad.violation)) << bad.what << ": found\n" << found.joinIntoString ("\n");
    }
}

// Some requirements come from the connection instead of the protocol. The test changes one thing
// at a time on the same connection and headers, so the order of the steps matters.
TEST (ChatProtocol, TheConnectionsOwnHeadersAndExtraBodyAreExpected)
{
    auto c = connection (false);
    c.providerHeaders.set ("X-Title", "Mirel Studio");
    // An extra member belongs to the expected body from here on, with its value and not just its
    // name.
    c.extraBody = juce::JSON::parse (R"({"reasoning_effort": "low"})");
    // The extra member stands before "model". The exact check further down passes with this order,
    // so the member-order rule takes the connection's extra body into account.
    const char* body = R"({"reasoning_effort": "low", "model": "m", "messages": [{"role": "user", "content": "u"}], "stream": false})";
    auto headers = headersOf (openAiHeaders);
    // The headers don't hold X-Title yet, so the body can be right and the request is still
    // reported.
    EXPECT_TRUE (mireltest::checkOpenAiChatRequest ("POST", "/v1/chat/completions", headers, body, c)
                     .contains ("the provider's header \"X-Title\" is missing or differs"));
    // Written in lower case on purpose: the header must count as X-Title, since header names have
    // no case. The value stays the same.
    headers.set ("x-title", "Mirel Studio");
    EXPECT_EQ (mireltest::checkOpenAiChatRequest ("POST", "/v1/chat/completions", headers, body, c), juce::StringArray());
    // The headers are complete by now, so "high" in place of "low" is what this request gets
    // wrong.
    EXPECT_TRUE (mireltest::checkOpenAiChatRequest ("POST", "/v1/chat/completions", headers,
                                                    R"({"reasoning_effort": "high", "model": "m", "messages": [{"role": "user", "content": "u"}], "stream": false})", c)
                     .contains ("the extra body member \"reasoning_effort\" differs"));
    // Clearing the key while the headers still hold "Bearer k" turns the rule around: with a key
    // the header is required, without one it must not be sent.
    c.apiKey = {};
    EXPECT_TRUE (mireltest::checkOpenAiChatRequest ("POST", "/v1/chat/completions", headers, body, c)
                     .contains ("\"Authorization\" without a key"));
}
