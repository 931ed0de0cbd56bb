/*
 * Compares what buildChatRequest produces, character for character, with JSON written out by hand,
 * for two request dialects and for tools sent natively or as plain text. Small builder functions
 * assemble messages, tool calls and providers; encoderCases combines them into rows, and
 * EncoderTable builds a request from each row and compares URL and body. The same request then
 * goes through the dialect's checker, which is told the connection settings separately and returns
 * a list of violations. The remaining tests cover header order and call the text helpers directly,
 * so a failure there points at one piece of the body rather than at a whole request.
 */
#include "assistant/ChatJson.h"
#include "assistant/ChatRequests.h"
#include "assistant/TextTools.h"

#include "ChatProtocol.h"
#include "services/JsonFields.h"

#include "ParsedJson.h"

#include <gtest/gtest.h>

using namespace assistant;

namespace
{
using Role = ChatMessage::Role;

// Expected bodies depend on key order, so the keys in the JSON given here must stand in the order
// in which the encoder is to write them.
juce::var parse (const juce::String& text) { return mireltest::parsedJson (text); }

ChatMessage message (Role role, const juce::String& content)
{
    ChatMessage m;
    m.role = role;
    m.content = content;
    return m;
}

// Arguments and extra are given as JSON text but stored parsed, so the encoder has to serialise
// them again. With the empty text for arguments, the expected requests carry an empty object, as
// in the read_state and get_state calls.
ToolCall call (const char* id, const char* name, const char* arguments, const char* extra = "")
{
    return { id, name, parse (arguments), parse (extra) };
}

// The extra JSON belongs to the whole message, unlike the extra of a single call. In native openai
// requests its keys are expected in front of "role"; in text mode they are dropped.
ChatMessage assistantMessage (const juce::String& content, std::vector<ToolCall> calls, const char* extra = "")
{
    auto m = message (Role::assistant, content);
    m.toolCalls = std::move (calls);
    m.extra = parse (extra);
    return m;
}

// Both id and name are needed: native requests refer to the call by id, while text mode writes
// both, as in "[Tool result: set_params #c3]".
ChatMessage toolMessage (const char* id, const char* name, const juce::String& content)
{
    auto m = message (Role::tool, content);
    m.toolCallId = id;
    m.toolName = name;
    return m;
}

// Headers are set in the order of the list, which HeadersInOrder relies on when it compares the
// joined header lines. The extra body is JSON text whose keys are expected at the front of the
// request body.
ProviderInfo provider (ProviderApi api, const char* baseUrl, const char* extraBody = "",
                       std::initializer_list<std::pair<const char*, const char*>> headers = {})
{
    ProviderInfo p;
    p.id = "test";
    p.api = api;
    p.baseUrl = baseUrl;
    p.extraBody = parse (extraBody);
    for (const auto& [name, value] : headers)
        p.headers.set (name, value);
    return p;
}

// Its name, description and schema are repeated by hand in the native bodies and in the escaped
// tools text below, so a change here must be made in those places too.
const ToolDefinition setParams { "set_params", "Sets parameters", parse (R"({"type": "object"})") };

// toolsAsText of setParams, as it stands inside a JSON text
const char* const setParamsToolsJsonText =
    R"(TOOLS (no native tool calling on this connection). To use a tool, answer with exactly one JSON object and nothing else, in this shape:\n)"
    R"({\"reply\": \"what you say to the user\", \"calls\": [{\"name\": \"<tool name>\", \"arguments\": { ... }}]}\n)"
    R"(Use \"calls\": [] when no tool is needed. Tool results come back as a user message starting with \"[Tool result:\". Available tools (name, description, JSON Schema of arguments):\n)"
    R"(- set_params: Sets parameters\n  arguments schema: {\"type\": \"object\"}\n)";

// One row of the encoder table: the input to buildChatRequest followed by the exact output
// expected. Rows are filled by position, so a new field in the middle would shift the values of
// every row.
struct Case
{
    const char* name;
    // Held by value, so several rows can start from copies of one provider without affecting each
    // other.
    ProviderInfo provider;
    juce::String model, key;
    ChatRequest request;
    juce::String url;
    juce::String body;
    juce::StringArray violations; // what the dialect's checker must find (none for a sound request)
};

// The defaults describe a native request with the provider's extra body switched on. The token
// limit shows up as "max_tokens" in the anthropic bodies (1024 unless a row says otherwise) and
// does not appear in the openai ones.
ChatRequest request (std::vector<ChatMessage> messages, std::vector<ToolDefinition> tools = {}, bool textTools = false,
                     bool useExtraBody = true, juce::uint32 maxTokens = 1024)
{
    ChatRequest r;
    r.messages = std::move (messages);
    r.tools = std::move (tools);
    r.textTools = textTools;
    r.useExtraBody = useExtraBody;
    r.maxTokens = maxTokens;
    return r;
}

// Builds the rows afresh on each call. Bodies are compared as text, so key order and the space
// after each colon and comma count: an equivalent JSON object with two keys swapped would fail.
std::vector<Case> encoderCases()
{
    const auto openai = ProviderApi::openai;
    const auto anthropic = ProviderApi::anthropic;
    // Shared by the first two rows, which differ in useExtraBody: "reasoning_effort" must appear
    // in the first body and be absent from the second.
    const auto gemini = provider (openai, "https://g.example/v1beta/openai", R"({"reasoning_effort": "low"})");
    std::vector<Case> cases;

    // Extras come first at three levels: "reasoning_effort" before "model", "reasoning_details"
    // before "role", "extra_content" before "id". An empty assistant text beside a call becomes
    // null. Call arguments travel as a string holding JSON, hence the escaped quotes, whereas the
    // tool's schema stays a real object. "tool_choice" accompanies the tools and is missing from
    // the rows that send none.
    cases.push_back ({ "openai native: extra body first, echoed message and call extras, tools",
                       gemini, "gemini-3.8-flash", "k1",
                       request ({ message (Role::system, "S"), message (Role::user, "Brighter voice"),
                                  assistantMessage ("", { call ("c1", "set_params", R"({"patch": {"EQ1_GAIN": 2.5}})",
                                                                R"({"extra_content": {"google": {"thought_signature": "sig"}}})") },
                                                    R"({"reasoning_details": [{"type": "x"}]})"),
                                  toolMessage ("c1", "set_params", R"({"ok": true})"), message (Role::user, "Thanks") },
                                { setParams }),
                       "https://g.example/v1beta/openai/chat/completions",
                       R"({"reasoning_effort": "low", "model": "gemini-3.8-flash", "messages": [{"role": "system", "content": "S"}, )"
                       R"({"role": "user", "content": "Brighter voice"}, {"reasoning_details": [{"type": "x"}], "role": "assistant", "content": null, )"
                       R"("tool_calls": [{"extra_content": {"google": {"thought_signature": "sig"}}, "id": "c1", "type": "function", )"
                       R"("function": {"name": "set_params", "arguments": "{\"patch\": {\"EQ1_GAIN\": 2.5}}"}}]}, )"
                       R"({"role": "tool", "tool_call_id": "c1", "content": "{\"ok\": true}"}, {"role": "user", "content": "Thanks"}], )"
                       R"("tools": [{"type": "function", "function": {"name": "set_params", "description": "Sets parameters", )"
                       R"("parameters": {"type": "object"}}}], "tool_choice": "auto", "stream": false})",
                       {} });

    // Assistant text that is not empty stays next to its call instead of turning into null. The
    // arguments must still be a string with a JSON object inside, so the expected value is "{}" in
    // quotes and not a bare object.
    cases.push_back ({ "openai: extra body off, unreadable arguments sent as {}, no key",
                       gemini, "m", "",
                       request ({ message (Role::user, "Hi"),
                                  assistantMessage ("Let me look", { call ("c2", "read_state", "") }),
                                  toolMessage ("c2", "read_state", "state") },
                                {}, false, false),
                       "https://g.example/v1beta/openai/chat/completions",
                       R"({"model": "m", "messages": [{"role": "user", "content": "Hi"}, {"role": "assistant", "content": "Let me look", )"
                       R"("tool_calls": [{"id": "c2", "type": "function", "function": {"name": "read_state", "arguments": "{}"}}]}, )"
                       R"({"role": "tool", "tool_call_id": "c2", "content": "state"}], "stream": false})",
                       {} });

    // The row's model wins over the one in the extra body but keeps that key's position:
    // temperature, model, top_p, then messages and stream. Appending the model instead would move
    // it behind "top_p". The last message also shows that an assistant turn without calls gets no
    // "tool_calls" key.
    cases.push_back ({ "openai: an extra \"model\" is replaced in its place",
                       provider (openai, "http://localhost:11434/v1", R"({"temperature": 0.2, "model": "x", "top_p": 1})"),
                       "qwen2.5:7b", "",
                       request ({ message (Role::user, "Hi"), assistantMessage ("Hello", {}) }),
                       "http://localhost:11434/v1/chat/completions",
                       R"({"temperature": 0.2, "model": "qwen2.5:7b", "top_p": 1, "messages": [{"role": "user", "content": "Hi"}, )"
                       R"({"role": "assistant", "content": "Hello"}], "stream": false})",
                       {} });

    // Three system messages shrink to one: "A" and "B" are joined by a blank line, the empty one
    // adds nothing, and the tools text follows after another blank line. The assistant turn with a
    // call becomes a JSON reply inside its content, the tool result turns into a user message, and
    // the turn without calls remains plain "Done". Neither "tools" nor "tool_choice" is sent. The
    // first literal is wrapped in juce::String because two char pointers cannot be added with +.
    cases.push_back ({ "openai text-only: system texts and tools text, calls and results as text",
                       provider (openai, "https://o.example/v1"), "gpt-4.1-mini", "k2",
                       request ({ message (Role::system, "A"), message (Role::system, "B"), message (Role::system, ""),
                                  message (Role::user, "u1"),
                                  assistantMessage ("Sure", { call ("c3", "set_params", R"({"x": 1})") }, R"({"kept": "no"})"),
                                  toolMessage ("c3", "set_params", "done"), assistantMessage ("Done", {}) },
                                { setParams }, true),
                       "https://o.example/v1/chat/completions",
                       juce::String (R"({"model": "gpt-4.1-mini", "messages": [{"role": "system", "content": "A\n\nB\n\n)")
                           + setParamsToolsJsonText
                           + R"("}, {"role": "user", "content": "u1"}, )"
                             R"({"role": "assistant", "content": "{\"reply\": \"Sure\", \"calls\": [{\"name\": \"set_params\", \"arguments\": {\"x\": 1}}]}"}, )"
                             R"({"role": "user", "content": "[Tool result: set_params #c3]\ndone"}, {"role": "assistant", "content": "Done"}], )"
                             R"("stream": false})",
                       {} });

    cases.push_back ({ "openai: a Vietnamese system text stays raw UTF-8",
                       provider (openai, "https://o.example/v1"), "gpt-4.1-mini", "k3",
                       request ({ message (Role::system, juce::String::fromUTF8 ("Bạn là trợ lý giọng hát.")),
                                  message (Role::user, juce::String::fromUTF8 ("Giọng ấm hơn, đừng quá vang")) }),
                       "https://o.example/v1/chat/completions",
                       juce::String::fromUTF8 (R"({"model": "gpt-4.1-mini", "messages": [{"role": "system", "content": "Bạn là trợ lý giọng hát."}, )"
                                               R"({"role": "user", "content": "Giọng ấm hơn, đừng quá vang"}], "stream": false})"),
                       {} });

    // Five messages after the system text become three, so that roles alternate: both calls share
    // one assistant message, and both results plus the next user text share one user message,
    // results first in the order of the calls. The system text moves out to a top-level key. Call
    // input is a JSON object here, not a string, and the limit of 2048 must reach "max_tokens".
    cases.push_back ({ "anthropic: calls and results merge into three messages",
                       provider (anthropic, "https://a.example/v1"), "claude-haiku-5-5", "sk-ant",
                       request ({ message (Role::system, "Be brief"), message (Role::user, "Warmer"),
                                  assistantMessage ("", { call ("t1", "set_params", R"({"a": 1})"), call ("t2", "get_state", "") }),
                                  toolMessage ("t1", "set_params", "ok1"), toolMessage ("t2", "get_state", "ok2"),
                                  message (Role::user, "And now?") },
                                { setParams, { "get_state", "Reads", parse (R"({"type": "object", "properties": {}})") } },
                                false, true, 2048),
                       "https://a.example/v1/messages",
                       R"({"model": "claude-haiku-5-5", "max_tokens": 2048, "system": "Be brief", "messages": [)"
                       R"({"role": "user", "content": [{"type": "text", "text": "Warmer"}]}, )"
                       R"({"role": "assistant", "content": [{"type": "tool_use", "id": "t1", "name": "set_params", "input": {"a": 1}}, )"
                       R"({"type": "tool_use", "id": "t2", "name": "get_state", "input": {}}]}, )"
                       R"({"role": "user", "content": [{"type": "tool_result", "tool_use_id": "t1", "content": "ok1"}, )"
                       R"({"type": "tool_result", "tool_use_id": "t2", "content": "ok2"}, {"type": "text", "text": "And now?"}]}], )"
                       R"("tools": [{"name": "set_params", "description": "Sets parameters", "input_schema": {"type": "object"}}, )"
                       R"({"name": "get_state", "description": "Reads", "input_schema": {"type": "object", "properties": {}}}]})",
                       {} });

    // The one row that expects a finding from the checker. The single-space block keeps an
    // assistant turn between "Hi" and "Again", so the two user texts stay in separate messages;
    // the checker reports that block as blank, and the test passes only with exactly this
    // violation.
    cases.push_back ({ "anthropic: an assistant message with neither text nor calls is one \" \" block",
                       provider (anthropic, "https://a.example/v1"), "c", "",
                       request ({ message (Role::user, "Hi"), assistantMessage ("", {}), message (Role::user, "Again") }),
                       "https://a.example/v1/messages",
                       R"({"model": "c", "max_tokens": 1024, "messages": [{"role": "user", "content": [{"type": "text", "text": "Hi"}]}, )"
                       R"({"role": "assistant", "content": [{"type": "text", "text": " "}]}, )"
                       R"({"role": "user", "content": [{"type": "text", "text": "Again"}]}]})",
                       { "a text block is blank" } });

    // Combines extra body and text mode: "metadata" leads, then the encoder's own keys. No "tools"
    // key and no tool_use or tool_result block may appear; a call is a text block holding the JSON
    // reply, and its result is a text block in a user message. "S" and the tools text are
    // separated by a blank line in "system".
    cases.push_back ({ "anthropic text-only: tools in the system text, calls and results as text blocks",
                       provider (anthropic, "https://a.example/v1", R"({"metadata": {"user_id": "u"}})"), "c", "sk",
                       request ({ message (Role::system, "S"), message (Role::user, "u"),
                                  assistantMessage ("Ok", { call ("t9", "set_params", R"({"b": true})") }),
                                  toolMessage ("t9", "set_params", "fine") },
                                { setParams }, true),
                       "https://a.example/v1/messages",
                       juce::String (R"({"metadata": {"user_id": "u"}, "model": "c", "max_tokens": 1024, "system": "S\n\n)")
                           + setParamsToolsJsonText
                           + R"(", "messages": [{"role": "user", "content": [{"type": "text", "text": "u"}]}, )"
                             R"({"role": "assistant", "content": [{"type": "text", "text": "{\"reply\": \"Ok\", \"calls\": [{\"name\": \"set_params\", \"arguments\": {\"b\": true}}]}"}]}, )"
                             R"({"role": "user", "content": [{"type": "text", "text": "[Tool result: set_params #t9]\nfine"}]}]})",
                       {} });
    return cases;
}

juce::String pathOf (const juce::String& url)
{
    const auto rest = url.fromFirstOccurrenceOf ("://", false, false);
    return rest.substring (rest.indexOfChar ('/'));
}
} // namespace

// Uses EXPECT throughout, so a row that fails does not keep the later ones from running.
TEST (ChatRequests, EncoderTable)
{
    for (const auto& c : encoderCases())
    {
        // Adds the row's name to each failure message inside the loop; without it a mismatch would
        // not tell which row it came from.
        SCOPED_TRACE (c.name);
        const auto http = buildChatRequest (c.provider, c.model, c.key, c.request);
        EXPECT_EQ (http.method, "POST");
        EXPECT_EQ (http.timeoutMs, 60000);
        EXPECT_EQ (http.url, c.url);
        // This comparison pins the exact text, while the checker further down judges the request
        // by the dialect's rules. A mistake copied into the expected body can therefore still be
        // caught there.
        EXPECT_EQ (http.body, c.body);

        // The connection is filled from the row and not from the built request, so the checker has
        // independent values to hold the request against.
        mireltest::ChatConnection connection;
        connection.basePath = pathOf (c.provider.baseUrl);
        connection.apiKey = c.key;
        connection.providerHeaders = c.provider.headers;
        // With the extra body switched off the checker gets a void var, matching a request that
        // must not contain the provider's keys.
        connection.extraBody = c.request.useExtraBody ? c.provider.extraBody : juce::var();
        connection.textTools = c.request.textTools;
        const auto violations = c.provider.api == ProviderApi::anthropic ? mireltest::checkAnthropicRequest (http, connection)
                                                                         : mireltest::checkOpenAiChatRequest (http, connection);
        // Compares the whole list, so an unexpected violation fails the row and so does an
        // expected one that is not reported.
        EXPECT_EQ (violations, c.violations) << violations.joinIntoString ("\n");
    }
}

// Checks order as well as content: the content type first, then the provider's own headers as
// given, then those of the dialect.
TEST (ChatRequests, HeadersInOrder)
{
    // Hides the Case of the enclosing namespace within this test; here a row needs just the
    // dialect, the key and the expected headers.
    struct Case
    {
        ProviderApi api;
        const char* key;
        const char* headers; // name=value lines
    };
    // Without a key the authorisation header is left out entirely rather than sent with an empty
    // value. The anthropic version header does not depend on the key and stays in both rows.
    const Case cases[] {
        { ProviderApi::openai, "k", "Content-Type=application/json|HTTP-Referer=https://mirel.studio/|X-Title=Mirel Studio|Authorization=Bearer k" },
        { ProviderApi::openai, "", "Content-Type=application/json|HTTP-Referer=https://mirel.studio/|X-Title=Mirel Studio" },
        { ProviderApi::anthropic, "k", "Content-Type=application/json|HTTP-Referer=https://mirel.studio/|X-Title=Mirel Studio|x-api-key=k|anthropic-version=2023-06-01" },
        { ProviderApi::anthropic, "", "Content-Type=application/json|HTTP-Referer=https://mirel.studio/|X-Title=Mirel Studio|anthropic-version=2023-06-01" },
    };
    for (const auto& c : cases)
    {
        const auto p = provider (c.api, "https://h.example/v1", "",
                                 { { "HTTP-Referer", "https://mirel.studio/" }, { "X-Title", "Mirel Studio" } });
        const auto http = buildChatRequest (p, "m", c.key, request ({ message (Role::user, "Hi") }));
        juce::StringArray lines;
        // Keys and values are parallel arrays in insertion order, so one index gives a matching
        // pair.
        for (int i = 0; i < http.headers.size(); ++i)
            lines.add (http.headers.getAllKeys()[i] + "=" + http.headers.getAllValues()[i]);
        EXPECT_EQ (lines.joinIntoString ("|"), c.headers);
    }
}

TEST (ChatRequests, SystemTextJoinsTheSystemMessagesAndTheToolsText)
{
    // The user message stands between the system messages on purpose of the check: "A" and "B"
    // must be joined although they are not neighbours, and the empty one must not leave an extra
    // blank line.
    auto r = request ({ message (Role::system, "A"), message (Role::user, "u"), message (Role::system, "B"),
                        message (Role::system, "") },
                      { setParams }, true);
    const auto tools = toolsAsText ({ setParams });
    EXPECT_EQ (systemText (r), "A\n\nB\n\n" + tools);
    // Holds real newlines and quotes, whereas setParamsToolsJsonText is the same text already
    // escaped for use inside a JSON string.
    EXPECT_TRUE (tools.endsWith ("- set_params: Sets parameters\n  arguments schema: {\"type\": \"object\"}\n"));
    EXPECT_TRUE (tools.startsWith ("TOOLS (no native tool calling on this connection). To use a tool, answer with exactly "
                                   "one JSON object and nothing else, in this shape:\n{\"reply\": "));
    // The tools are still in the request here, so it is the flag alone that removes their text.
    r.textTools = false;
    EXPECT_EQ (systemText (r), "A\n\nB");
    // The flag goes back on before the tools are cleared, which shows that an empty tool list adds
    // no text even in text mode.
    r.textTools = true;
    r.tools.clear();
    EXPECT_EQ (systemText (r), "A\n\nB");
    // With no system message the tools text stands alone, without a leading blank line.
    EXPECT_EQ (systemText (request ({ message (Role::user, "u") }, { setParams }, true)), tools);
    EXPECT_EQ (systemText (request ({ message (Role::user, "u") })), "");

    // a schema that is no object is described as {}
    EXPECT_TRUE (toolsAsText ({ { "t", "d", juce::var ("x") } }).endsWith ("- t: d\n  arguments schema: {}\n"));
}

TEST (ChatRequests, TextModeContentAndResultText)
{
    // The long fraction tests number output: the expected text has 15 decimals, fewer than the
    // input. The second call has no readable arguments and must still show an empty object.
    const auto withCalls = assistantMessage (juce::String::fromUTF8 ("Đã chỉnh"),
                                             { call ("a", "set_params", R"({"v": 0.333333333333333333})"), call ("b", "get_state", "") });
    EXPECT_EQ (textModeAssistantContent (withCalls),
               juce::String::fromUTF8 (R"({"reply": "Đã chỉnh", "calls": [{"name": "set_params", "arguments": {"v": 0.333333333333333}}, )"
                                       R"({"name": "get_state", "arguments": {}}]})"));
    // The result text is placed after the header line as it is, without quoting or escaping.
    EXPECT_EQ (toolResultText (toolMessage ("call_1", "get_state", "{}")), "[Tool result: get_state #call_1]\n{}");
}
