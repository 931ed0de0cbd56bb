#pragma once

// A chat-model service on 127.0.0.1 for tests of the provider client: OpenAI-compatible (chat
// completions under basePath, "/v1" or "/v1beta/openai") or Anthropic-style (messages under
// "/v1"), on https with the test CA or on plain http. Use:
//
//   mireltest::ChatPeer peer (mireltest::ChatPeer::Dialect::openai, TestWebServer::Kind::https);
//   peer.expect ({ "sk-test", {}, {} });                  // what a well-formed request carries
//   peer.script (chatreply::openAiText ("Hello"));        // next chat request (then: a plain "ok")
//   peer.scriptModels (chatreply::modelData ({ "a", "models/b" }));
//   ... provider baseUrl = peer.baseUrl() ...
//   EXPECT_TRUE (peer.violations().isEmpty());
//
// Every chat request is held to the dialect's checker and every model-list request to GET, no body,
// no Content-Type and the dialect's key headers; a violation is recorded and answered with a 400 in
// the service's error shape. A request with "stream": true gets an event stream.

#include "TestWebServer.h"

#include "assistant/ProviderInfo.h"

#include <juce_core/juce_core.h>

#include <deque>
#include <mutex>
#include <vector>

namespace mireltest
{
class ChatPeer
{
public:
    enum class Dialect
    {
        openai,
        anthropic
    };

    struct Expected
    {
        juce::String apiKey;
        juce::StringPairArray providerHeaders;
        juce::var extraBody; // the provider's extra body; a request may leave it out (once it is off)
    };

    ChatPeer (Dialect dialect, TestWebServer::Kind kind, std::string basePath = "/v1");

    juce::String baseUrl() const; // with the base path
    // A provider of this peer's dialect at baseUrl, id "peer", name "Peer", model "m-1".
    assistant::ProviderInfo provider() const;
    TestWebServer& server() { return web; }
    std::string chatPath() const;
    std::string modelsPath() const { return basePath + "/models"; }

    void expect (Expected expected);
    void script (TestWebServer::Reply reply);
    void scriptModels (TestWebServer::Reply reply);

    juce::StringArray violations() const;
    size_t chatRequests() const { return web.requestCount (chatPath()); }
    std::vector<TestWebServer::Recorded> chatRequestsMade() const;
    // Milliseconds on the high-resolution counter at which each chat request arrived.
    std::vector<double> chatArrivals() const;

private:
    TestWebServer::Reply answerChat (const TestWebServer::Recorded& request);
    TestWebServer::Reply answerModels (const TestWebServer::Recorded& request);
    TestWebServer::Reply refuse (const juce::StringArray& found);

    const Dialect dialect;
    const std::string basePath;

    mutable std::mutex mutex;
    Expected expected;
    std::deque<TestWebServer::Reply> chatScript;
    TestWebServer::Reply modelsReply;
    juce::StringArray found;
    std::vector<double> arrivals;
    TestWebServer web; // last: it stops (and its handlers end) before the state above goes
};

// The services' reply shapes.
namespace chatreply
{
using Reply = TestWebServer::Reply;

Reply openAiText (const std::string& text);
Reply openAiRaw (const std::string& messageJson, const std::string& finishReason = "stop"); // a whole "message"
Reply openAiToolCall (const std::string& name, const std::string& argumentsJsonText);
Reply openAiError (int status, const std::string& message, const std::string& code = {});
Reply openAiErrorArray (int status, const std::string& message);
Reply openAiErrorIn200 (int code, const std::string& message);
Reply anthropicText (const std::string& text);
Reply anthropicToolUse (const std::string& name, const std::string& inputJson);
Reply anthropicError (int status, const std::string& type, const std::string& message);
Reply modelData (const std::vector<std::string>& ids);   // {"data": [{"id": ...}]}
Reply modelModels (const std::vector<std::string>& names); // {"models": [{"name": ...}]}
Reply delayed (Reply reply, int delayMs);
Reply hang();
} // namespace chatreply
} // namespace mireltest
