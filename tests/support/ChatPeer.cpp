/*
 * Plays a chat-model service for a provider client: it compares each chat or model-list request
 * with a copy of what the test expects, then answers in the OpenAI or Anthropic shape. Findings
 * are recorded and, unless the chat request asked for a stream, answered with a 400; a chat
 * request without findings takes the next scripted reply. The test and the server's handlers share
 * the expectations, replies, findings and arrival times under one mutex. It is not recursive, so
 * no method may call refuse() while holding it. The chatreply builders only assemble replies and
 * touch no shared state.
 */
#include "ChatPeer.h"
#include "ChatProtocol.h"

#include "services/JsonFields.h"

namespace mireltest
{
namespace
{
juce::StringPairArray headersOf (const TestWebServer::Recorded& request)
{
    // The true makes lookups ignore case, as HTTP header names do: "content-type" is found as
    // "Content-Type". If a name comes twice, the later value replaces the earlier one.
    juce::StringPairArray headers (true);
    for (const auto& [name, value] : request.headers)
        headers.set (juce::String (name), juce::String (value));
    return headers;
}

// Gives a complete JSON string with its quotation marks and escapes, so callers add no quotes
// around it. The text is read up to its first zero byte.
juce::String quoted (const std::string& text)
{
    return juce::JSON::toString (juce::var (juce::String::fromUTF8 (text.c_str())));
}

// The reply as the service's event stream, for a request that asked for one.
TestWebServer::Reply asEventStream (bool anthropic)
{
    TestWebServer::Reply r;
    r.contentType = "text/event-stream";
    if (anthropic)
        r.body = "event: message_start\ndata: {\"type\": \"message_start\"}\n\n"
                 "event: content_block_delta\ndata: {\"type\": \"content_block_delta\", \"delta\": {\"type\": "
                 "\"text_delta\", \"text\": \"ok\"}}\n\nevent: message_stop\ndata: {\"type\": \"message_stop\"}\n\n";
    else
        r.body = "data: {\"object\": \"chat.completion.chunk\", \"choices\": [{\"index\": 0, \"delta\": {\"content\": "
                 "\"ok\"}}]}\n\ndata: [DONE]\n\n";
    return r;
}
} // namespace

ChatPeer::ChatPeer (Dialect d, TestWebServer::Kind kind, std::string path)
    : dialect (d), basePath (std::move (path)), web (kind)
{
    // Set before the handlers are registered, so a model-list request that no test has scripted
    // gets a valid empty list.
    modelsReply = chatreply::modelData ({});
    web.handle (chatPath(), [this] (const TestWebServer::Recorded& r) { return answerChat (r); });
    web.handle (modelsPath(), [this] (const TestWebServer::Recorded& r) { return answerModels (r); });
}

// With the base path "/v1" this is "/v1/messages" or "/v1/chat/completions". The handler and the
// request filter both use it, so they agree on what counts as a chat request.
std::string ChatPeer::chatPath() const
{
    return basePath + (dialect == Dialect::anthropic ? "/messages" : "/chat/completions");
}

juce::String ChatPeer::baseUrl() const { return web.baseUrl() + juce::String (basePath); }

assistant::ProviderInfo ChatPeer::provider() const
{
    assistant::ProviderInfo info;
    info.id = "peer";
    info.name = "Peer";
    info.api = dialect == Dialect::anthropic ? assistant::ProviderApi::anthropic : assistant::ProviderApi::openai;
    info.baseUrl = baseUrl();
    info.defaultModel = "m-1";
    return info;
}

void ChatPeer::expect (Expected e)
{
    const std::lock_guard<std::mutex> lock (mutex);
    expected = std::move (e);
}

// Replies are used first in, first out, one for each chat request that passes the checks. A
// refused or streaming request leaves the queue as it was.
void ChatPeer::script (TestWebServer::Reply reply)
{
    const std::lock_guard<std::mutex> lock (mutex);
    chatScript.push_back (std::move (reply));
}

// Unlike a scripted chat reply, this one is not used up: it answers each valid model-list request
// until it is replaced.
void ChatPeer::scriptModels (TestWebServer::Reply reply)
{
    const std::lock_guard<std::mutex> lock (mutex);
    modelsReply = std::move (reply);
}

juce::StringArray ChatPeer::violations() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return found;
}

std::vector<TestWebServer::Recorded> ChatPeer::chatRequestsMade() const
{
    // Filters the server's own record rather than state of this class, so the mutex is not needed
    // here.
    std::vector<TestWebServer::Recorded> made;
    for (auto& r : web.requests())
        if (r.path == chatPath())
            made.push_back (r);
    return made;
}

std::vector<double> ChatPeer::chatArrivals() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return arrivals;
}

// Callers must not hold the mutex, since it is taken here. The inner scope releases it before the
// reply text is built.
TestWebServer::Reply ChatPeer::refuse (const juce::StringArray& problems)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        found.addArray (problems);
    }
    const auto text = problems.joinIntoString ("; ").toStdString();
    return dialect == Dialect::anthropic ? chatreply::anthropicError (400, "invalid_request_error", text)
                                         : chatreply::openAiError (400, text);
}

TestWebServer::Reply ChatPeer::answerChat (const TestWebServer::Recorded& request)
{
    Expected e;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Noted before any check, so refused requests have an arrival time too, and a test can
        // measure the gaps between retries.
        arrivals.push_back (juce::Time::getMillisecondCounterHiRes());
        // The checks work on this copy without the lock, so a call to expect() meanwhile affects
        // later requests only.
        e = expected;
    }
    const auto body = juce::String::fromUTF8 (request.body.c_str(), static_cast<int> (request.body.size()));
    juce::var parsed;
    // An unreadable body becomes void: the hasProperty calls below then return false, and the
    // checker reports the body itself.
    if (parseJsonSafely (body, parsed).failed())
        parsed = juce::var();

    ChatConnection connection;
    connection.basePath = juce::String (basePath);
    connection.apiKey = e.apiKey;
    connection.providerHeaders = e.providerHeaders;
    // The client turns the extra body and the tools off by itself after a refusal.
    bool extraOn = false;
    // One member of the extra body is enough to count it as on, and then all of it is required.
    // With {"a": 1, "b": 2} expected, a request with only "a" is a violation, while one with
    // neither passes.
    if (auto* object = e.extraBody.getDynamicObject())
        for (const auto& property : object->getProperties())
            extraOn = extraOn || parsed.hasProperty (property.name);
    connection.extraBody = extraOn ? e.extraBody : juce::var();
    // The mode is read from the request itself: without "tools" it is held to the text-only rules,
    // under which tool calls in the message history are violations.
    connection.textTools = ! parsed.hasProperty ("tools");

    const auto problems = dialect == Dialect::anthropic
                              ? checkAnthropicRequest (juce::String (request.method), juce::String (request.path),
                                                       headersOf (request), body, connection)
                              : checkOpenAiChatRequest (juce::String (request.method), juce::String (request.path),
                                                        headersOf (request), body, connection);
    // The program never asks for a stream; one that does is recorded and answered as the services do.
    if (parsed.getProperty ("stream", false).isBool() && (bool) parsed.getProperty ("stream", false))
    {
        // Both checkers object to a true "stream", so this path records at least one violation
        // although the reply is no error.
        const std::lock_guard<std::mutex> lock (mutex);
        found.addArray (problems);
        return asEventStream (dialect == Dialect::anthropic);
    }
    if (! problems.isEmpty())
        return refuse (problems);

    const std::lock_guard<std::mutex> lock (mutex);
    if (chatScript.empty())
        return dialect == Dialect::anthropic ? chatreply::anthropicText ("ok") : chatreply::openAiText ("ok");
    // Copied out first, because pop_front destroys the element that front() refers to.
    auto next = chatScript.front();
    chatScript.pop_front();
    return next;
}

TestWebServer::Reply ChatPeer::answerModels (const TestWebServer::Recorded& request)
{
    Expected e;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        e = expected;
    }
    const auto headers = headersOf (request);
    juce::StringArray problems;
    if (request.method != "GET")
        problems.add ("the model list is not asked with GET");
    if (! request.body.empty())
        problems.add ("the model list request has a body");
    if (headers.containsKey ("Content-Type"))
        problems.add ("the model list request has a Content-Type");
    if (dialect == Dialect::anthropic)
    {
        if (headers.containsKey ("Authorization"))
            problems.add ("an \"Authorization\" header");
        if (headers["anthropic-version"] != "2023-06-01")
            problems.add ("no \"anthropic-version: 2023-06-01\"");
        // With a key the header must equal it, and a missing header reads as empty text and so
        // differs. Without a key the header must not be there at all.
        if (e.apiKey.isNotEmpty() ? headers["x-api-key"] != e.apiKey : headers.containsKey ("x-api-key"))
            problems.add ("\"x-api-key\" is not the key");
    }
    else
    {
        if (headers.containsKey ("x-api-key"))
            problems.add ("an \"x-api-key\" header");
        // The same rule with the prefix: for the key "k1" the value must be exactly "Bearer k1".
        if (e.apiKey.isNotEmpty() ? headers["Authorization"] != "Bearer " + e.apiKey
                                  : headers.containsKey ("Authorization"))
            problems.add ("\"Authorization\" is not the key");
    }
    for (int i = 0; i < e.providerHeaders.size(); ++i)
        if (headers[e.providerHeaders.getAllKeys()[i]] != e.providerHeaders.getAllValues()[i])
            problems.add ("the provider's header \"" + e.providerHeaders.getAllKeys()[i] + "\" is missing or differs");
    if (! problems.isEmpty())
        return refuse (problems);
    const std::lock_guard<std::mutex> lock (mutex);
    return modelsReply;
}

namespace chatreply
{
// messageJson goes in as it is and must be a complete JSON object; finishReason is not escaped
// either.
Reply openAiRaw (const std::string& messageJson, const std::string& finishReason)
{
    return Reply (200, "{\"id\": \"chatcmpl-1\", \"object\": \"chat.completion\", \"model\": \"m\", \"choices\": "
                       "[{\"index\": 0, \"message\": " + messageJson + ", \"finish_reason\": \"" + finishReason + "\"}]}");
}

Reply openAiText (const std::string& text)
{
    return openAiRaw ("{\"role\": \"assistant\", \"content\": " + quoted (text).toStdString() + "}");
}

Reply openAiToolCall (const std::string& name, const std::string& argumentsJsonText)
{
    // The arguments are JSON text inside a JSON string, so they are quoted once more: {"a": 1} is
    // sent as "{\"a\": 1}". The name is not escaped. The id is always "call_1", which the client's
    // tool message has to repeat.
    return openAiRaw ("{\"role\": \"assistant\", \"content\": null, \"tool_calls\": [{\"id\": \"call_1\", \"type\": "
                      "\"function\", \"function\": {\"name\": \"" + name + "\", \"arguments\": "
                          + quoted (argumentsJsonText).toStdString() + "}}]}",
                      "tool_calls");
}

Reply openAiError (int status, const std::string& message, const std::string& code)
{
    // An empty code is sent as null, not as an empty string.
    return Reply (status, "{\"error\": {\"message\": " + quoted (message).toStdString() + ", \"type\": "
                          "\"invalid_request_error\", \"code\": " + (code.empty() ? std::string ("null") : quoted (code).toStdString()) + "}}");
}

Reply openAiErrorArray (int status, const std::string& message)
{
    // The error object sits inside an array here, and its code is a number that repeats the HTTP
    // status.
    return Reply (status, "[{\"error\": {\"code\": " + std::to_string (status) + ", \"message\": "
                          + quoted (message).toStdString() + ", \"status\": \"INVALID_ARGUMENT\"}}]");
}

Reply openAiErrorIn200 (int code, const std::string& message)
{
    // The HTTP status says success and only the body tells of the error, so a client that looks at
    // the status alone misses it.
    return Reply (200, "{\"error\": {\"code\": " + std::to_string (code) + ", \"message\": " + quoted (message).toStdString() + "}}");
}

Reply anthropicText (const std::string& text)
{
    return Reply (200, "{\"id\": \"msg_1\", \"type\": \"message\", \"role\": \"assistant\", \"content\": [{\"type\": "
                       "\"text\", \"text\": " + quoted (text).toStdString() + "}], \"stop_reason\": \"end_turn\"}");
}

Reply anthropicToolUse (const std::string& name, const std::string& inputJson)
{
    // inputJson is placed as a JSON value, not as quoted text as in openAiToolCall, so it must be
    // valid JSON by itself.
    return Reply (200, "{\"id\": \"msg_1\", \"type\": \"message\", \"role\": \"assistant\", \"content\": [{\"type\": "
                       "\"tool_use\", \"id\": \"toolu_1\", \"name\": \"" + name + "\", \"input\": " + inputJson
                           + "}], \"stop_reason\": \"tool_use\"}");
}

Reply anthropicError (int status, const std::string& type, const std::string& message)
{
    return Reply (status, "{\"type\": \"error\", \"error\": {\"type\": \"" + type + "\", \"message\": "
                          + quoted (message).toStdString() + "}}");
}

Reply modelData (const std::vector<std::string>& ids)
{
    std::string list;
    // The separator goes before each entry but the first, and no ids give "data": []. The
    // std::string is needed because two character pointers cannot be added.
    for (const auto& id : ids)
        list += (list.empty() ? "" : ", ") + std::string ("{\"id\": ") + quoted (id).toStdString() + ", \"object\": \"model\"}";
    return Reply (200, "{\"object\": \"list\", \"data\": [" + list + "]}");
}

Reply modelModels (const std::vector<std::string>& names)
{
    std::string list;
    for (const auto& name : names)
        list += (list.empty() ? "" : ", ") + std::string ("{\"name\": ") + quoted (name).toStdString() + "}";
    return Reply (200, "{\"models\": [" + list + "]}");
}

Reply delayed (Reply reply, int delayMs)
{
    // The reply came by value, so the caller's own reply keeps its delay.
    reply.delayMs = delayMs;
    return reply;
}

Reply hang()
{
    Reply r (200);
    r.hang = true;
    return r;
}
} // namespace chatreply
} // namespace mireltest
