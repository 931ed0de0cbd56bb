/*
 * Runs ProviderClient over real HTTP against a ChatPeer, a scripted server that plays back queued
 * replies and records the requests it gets. A typical test scripts the replies, builds a client
 * with clientFor, calls chat or listModels, then compares the result with the recorded requests.
 * Clients remember what a server refused, so several tests call the same client again to see that
 * the lesson holds. The cancel tests call cancel from a different thread than the one inside chat.
 * The fixture installs the test certificate authority before https requests go out and removes it
 * afterwards.
 */
#include "assistant/ProviderClient.h"
#include "assistant/ProviderCatalog.h"
#include "ChatPeer.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using mireltest::ChatPeer;
using mireltest::TestWebServer;
using namespace assistant;
namespace chatreply = mireltest::chatreply;

namespace
{
double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

// Builds the smallest useful conversation, a system message followed by the user's text. The tool
// is added only on request, so tests without tools do not touch the tool fallback.
ChatRequest askFor (const juce::String& text, bool withTools = false)
{
    ChatRequest request;
    ChatMessage system;
    system.role = ChatMessage::Role::system;
    system.content = "You set up a voice.";
    ChatMessage user;
    user.content = text;
    request.messages = { system, user };
    if (withTools)
    {
        ToolDefinition tool;
        tool.name = "propose_patch";
        tool.description = "Proposes settings changes.";
        tool.parameters = juce::JSON::parse (R"({"type": "object", "properties": {"changes": {"type": "array"}}})");
        request.tools.push_back (tool);
    }
    return request;
}

juce::var bodyOf (const TestWebServer::Recorded& r) { return juce::JSON::parse (juce::String (r.body)); }

// The default key is the one the fixture's peer is told to expect. The delays are the waits before
// the first and the second retry, kept to milliseconds here so that retry tests stay quick.
std::shared_ptr<ProviderClient> clientFor (const ProviderInfo& info, const juce::String& key = "sk-test",
                                           std::vector<int> delays = { 40, 80 })
{
    auto client = ProviderClient::make (info, info.defaultModel, key, std::make_shared<JuceHttpTransport>());
    client->setRetryDelaysMs (std::move (delays));
    return client;
}

// Keeps the built-in entry's default model, model preference and extra body, and changes only the
// address. The loop variable is a copy on purpose: the built-in list is shared by the whole
// process and must not be altered.
ProviderInfo geminiAt (const ChatPeer& peer)
{
    for (auto info : builtInProviders())
        if (info.id == "gemini")
        {
            info.baseUrl = peer.baseUrl();
            return info;
        }
    // ADD_FAILURE marks the test as failed without leaving the function, so a value still has to
    // be returned.
    ADD_FAILURE() << "no built-in gemini";
    return {};
}

// Gives each test an https peer and a clean certificate setting. The peer is a member, so it
// already exists when SetUp tells it what to expect. Only this peer's violations are checked in
// TearDown; a test that makes its own peer has to check that one itself.
class ProviderClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The authority is a static setting that outlives the test, which is why TearDown resets
        // it.
        HttpClient::setTestCertificateAuthority (TestWebServer::caFile());
        // The three values are the key, the headers and the extra body fields the peer should see.
        peer.expect ({ "sk-test", {}, {} });
    }
    void TearDown() override
    {
        EXPECT_TRUE (peer.violations().isEmpty()) << peer.violations().joinIntoString ("\n");
        HttpClient::setTestCertificateAuthority ({});
    }

    ChatPeer peer { ChatPeer::Dialect::openai, TestWebServer::Kind::https };
};
} // namespace

namespace
{
// A reply whose body breaks off: a longer length is announced, and the connection closed.
chatreply::Reply cutOff (chatreply::Reply reply)
{
    // The length has to be taken before the body is halved. A body of 100 bytes is announced as
    // 300 and sent as 50, so the reader cannot mistake it for complete.
    reply.declaredLength = reply.body.size() + 200;
    reply.body = reply.body.substr (0, reply.body.size() / 2);
    return reply;
}
} // namespace

// Each row gives the server's replies in order, then how many requests they should cause, how many
// retries the reply reports and which error is left. A success after a retry leaves no error
// behind.
TEST_F (ProviderClientTest, TransientFailuresAreRetriedTwiceAndTheRestSentOnce)
{
    struct Row
    {
        const char* what;
        std::vector<chatreply::Reply> script;
        size_t requests;
        int retries;
        ProviderErrorKind kind;
    };
    // The status alone does not decide. A 429 is normally retried, but with "insufficient_quota"
    // it means no credit and is sent once; an error inside a 200 is judged by its own code. A body
    // cut off is retried once only, so the third reply of the last row is never fetched, although
    // the client has two delays.
    const std::vector<Row> rows = {
        { "429 then 200", { chatreply::openAiError (429, "slow down"), chatreply::openAiText ("hi") }, 2, 1, ProviderErrorKind::none },
        { "503 three times", { chatreply::openAiError (503, "busy"), chatreply::openAiError (503, "busy"), chatreply::openAiError (503, "busy") }, 3, 2, ProviderErrorKind::serverError },
        { "402", { chatreply::openAiError (402, "no credit") }, 1, 0, ProviderErrorKind::noCredit },
        { "429 with no quota left", { chatreply::openAiError (429, "You exceeded your current quota", "insufficient_quota") }, 1, 0, ProviderErrorKind::noCredit },
        { "401", { chatreply::openAiError (401, "bad key") }, 1, 0, ProviderErrorKind::keyRefused },
        { "error array 500 then text", { chatreply::openAiErrorArray (500, "internal"), chatreply::openAiText ("x") }, 2, 1, ProviderErrorKind::none },
        { "an error in a 200 with code 429, then text", { chatreply::openAiErrorIn200 (429, "quota"), chatreply::openAiText ("x") }, 2, 1, ProviderErrorKind::none },
        { "a body cut off, then text", { cutOff (chatreply::openAiText ("a longer answer")), chatreply::openAiText ("x") }, 2, 1, ProviderErrorKind::none },
        { "a body cut off twice", { cutOff (chatreply::openAiText ("a longer answer")), cutOff (chatreply::openAiText ("a longer answer")), chatreply::openAiText ("x") }, 2, 1, ProviderErrorKind::brokenOff },
    };
    for (const auto& row : rows)
    {
        // Every row gets its own peer, so request counts start at zero and replies left unused
        // cannot reach the next row.
        ChatPeer p (ChatPeer::Dialect::openai, TestWebServer::Kind::https);
        p.expect ({ "sk-test", {}, {} });
        for (const auto& r : row.script)
            p.script (r);
        const auto reply = clientFor (p.provider())->chat (askFor ("brighter"));
        EXPECT_EQ (p.chatRequests(), row.requests) << row.what;
        EXPECT_EQ (reply.retries, row.retries) << row.what;
        EXPECT_EQ (reply.error.kind, row.kind) << row.what;
        EXPECT_TRUE (p.violations().isEmpty()) << row.what << ": " << p.violations().joinIntoString ("\n");
    }

    ChatPeer anthropic (ChatPeer::Dialect::anthropic, TestWebServer::Kind::https);
    anthropic.expect ({ "sk-test", {}, {} });
    // The Anthropic dialect reports overload as 529, which has to be retried like a 503. The tool
    // call in the second reply shows that the retried answer is read in full.
    anthropic.script (chatreply::anthropicError (529, "overloaded_error", "Overloaded"));
    anthropic.script (chatreply::anthropicToolUse ("propose_patch", R"({"changes": []})"));
    const auto reply = clientFor (anthropic.provider())->chat (askFor ("warmer", true));
    EXPECT_EQ (anthropic.chatRequests(), 2u);
    EXPECT_EQ (reply.error.kind, ProviderErrorKind::none);
    // An ASSERT, because the next line reads the first element.
    ASSERT_EQ (reply.toolCalls.size(), 1u);
    EXPECT_EQ (reply.toolCalls[0].name, "propose_patch");
    EXPECT_TRUE (anthropic.violations().isEmpty()) << anthropic.violations().joinIntoString ("\n");
}

TEST_F (ProviderClientTest, RetryWaitsAreTwoAndFiveSeconds)
{
    peer.script (chatreply::openAiError (429, "slow down"));
    peer.script (chatreply::openAiText ("hi"));
    // These longer waits replace the short defaults, so this test really takes about nine seconds.
    auto client = clientFor (peer.provider(), "sk-test", { 2000, 5000 });
    EXPECT_EQ (client->chat (askFor ("a")).retries, 1);
    auto at = peer.chatArrivals();
    ASSERT_EQ (at.size(), 2u);
    // The times are arrivals at the server, so each difference covers the wait plus the time of a
    // request; the 300 ms leave room for that.
    EXPECT_NEAR (at[1] - at[0], 2000.0, 300.0);

    for (int i = 0; i < 3; ++i)
        peer.script (chatreply::openAiError (503, "busy"));
    const auto reply = client->chat (askFor ("b"));
    EXPECT_EQ (reply.retries, 2);
    EXPECT_EQ (reply.error.kind, ProviderErrorKind::serverError);
    // The peer keeps counting across calls: entries 0 and 1 belong to the first call, 2 to 4 to
    // the second. The second call waits 2 s again before its first retry, so the delays start over
    // with each call.
    at = peer.chatArrivals();
    ASSERT_EQ (at.size(), 5u);
    EXPECT_NEAR (at[3] - at[2], 2000.0, 300.0);
    EXPECT_NEAR (at[4] - at[3], 5000.0, 300.0);
}

// A 429 that names its wait: the next request goes out no sooner, and only once; a wait longer
// than a request may take ends the call at once.
TEST_F (ProviderClientTest, RetryAfterIsWaitedForThenTriedOnce)
{
    // Makes a 429 that would be retried anyway and adds the header with the wait in seconds.
    const auto limited = [] (const char* seconds) {
        auto reply = chatreply::openAiError (429, "Rate limit reached for requests", "rate_limit_exceeded");
        reply.headers.push_back ({ "Retry-After", seconds });
        return reply;
    };
    peer.script (limited ("3"));
    peer.script (chatreply::openAiText ("hi"));
    // With delays of 10 ms, a gap of 3 s can only come from the Retry-After header.
    auto client = clientFor (peer.provider(), "sk-test", { 10, 10 });
    auto reply = client->chat (askFor ("a"));
    EXPECT_EQ (reply.error.kind, ProviderErrorKind::none);
    auto at = peer.chatArrivals();
    ASSERT_EQ (at.size(), 2u);
    EXPECT_GE (at[1] - at[0], 3000.0);

    // The client waits 1 s, tries once more, gets the second 429 and gives up, although two delays
    // are set. That makes two more requests, four in all.
    peer.script (limited ("1"));
    peer.script (limited ("1"));
    reply = client->chat (askFor ("b"));
    EXPECT_EQ (reply.error.kind, ProviderErrorKind::rateLimited);
    // The header's seconds are handed on in milliseconds: "1" becomes 1000.
    EXPECT_EQ (reply.error.retryAfterMs, 1000);
    EXPECT_EQ (peer.chatRequests(), 4u);

    // An hour is more than the call will wait for, so the error comes back after a single request
    // and the count rises from 4 to 5.
    peer.script (limited ("3600"));
    const auto started = nowMs();
    reply = client->chat (askFor ("c"));
    EXPECT_EQ (reply.error.kind, ProviderErrorKind::rateLimited);
    EXPECT_EQ (peer.chatRequests(), 5u);
    EXPECT_LT (nowMs() - started, 2000.0);
}

// The job's stop flag, set before the request goes out, keeps it from ever being sent.
TEST_F (ProviderClientTest, AModelListWhoseStopFlagIsSetSendsNothing)
{
    // The scripted hang would make a request that slipped out stall the call, so both the time
    // check and the request count would show it.
    peer.scriptModels (chatreply::hang());
    std::atomic<bool> stop { true };
    ProviderError error;
    const auto started = nowMs();
    EXPECT_TRUE (clientFor (peer.provider())->listModels (error, &stop).isEmpty());
    EXPECT_EQ (error.kind, ProviderErrorKind::cancelled);
    EXPECT_LT (nowMs() - started, 2000.0);
    EXPECT_EQ (peer.server().requestCount (peer.modelsPath()), 0u);
}

TEST_F (ProviderClientTest, ACancelDuringARetryWaitOrAHangReturnsAtOnceAndSendsNothingMore)
{
    // Both rounds begin with a 503 and a wait of 100 ms. The second request then either gets
    // another 503, which starts the 5 s wait, or no answer at all, so cancel is tried against a
    // sleeping client and a blocked one.
    for (const bool hang : { false, true })
    {
        ChatPeer p (ChatPeer::Dialect::openai, TestWebServer::Kind::https);
        p.expect ({ "sk-test", {}, {} });
        p.script (chatreply::openAiError (503, "busy"));
        if (hang)
            p.script (chatreply::hang());
        else
            p.script (chatreply::openAiError (503, "busy"));
        auto client = clientFor (p.provider(), "sk-test", { 100, 5000 });

        double cancelledAt = 0;
        std::thread canceller ([&] {
            // Waiting for the second request to arrive puts the cancel after the short first wait,
            // however slow the machine is.
            p.server().waitForRequests (p.chatPath(), 2, 5000);
            std::this_thread::sleep_for (std::chrono::milliseconds (300)); // inside the 5 s wait, or the hang
            cancelledAt = nowMs();
            client->cancel();
        });
        const auto reply = client->chat (askFor ("a"));
        const auto returnedAt = nowMs();
        // The join also makes cancelledAt readable here; it is a plain double written by the other
        // thread.
        canceller.join();
        EXPECT_LT (returnedAt - cancelledAt, 200.0) << (hang ? "hang" : "wait");
        EXPECT_EQ (reply.error.kind, ProviderErrorKind::cancelled);
        // Gives a third request sent by mistake time to arrive before the count is taken.
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        EXPECT_EQ (p.chatRequests(), 2u);
    }
}

// The turn sets its stop flag, then cancels; wherever that lands around the start of a call, the
// call ends soon and never waits for its time-out.
TEST_F (ProviderClientTest, TheTurnsStopFlagIsNeverLost)
{
    // Plain http spares a thousand calls the TLS handshake.
    ChatPeer p (ChatPeer::Dialect::openai, TestWebServer::Kind::http);
    p.expect ({ "sk-test", {}, {} });
    auto client = clientFor (p.provider());
    // A fixed seed repeats the same delays on each run, so a failure is easier to bring back.
    std::mt19937 random (104);
    // Zero to three milliseconds spreads the stop over the moments before the call starts, while
    // it connects and while it waits for the reply.
    std::uniform_int_distribution<int> spreadUs (0, 3000);
    double longest = 0;
    for (int i = 0; i < 1000; ++i)
    {
        // A call stopped before it sends leaves its reply in the queue. That does no harm, since
        // every queued reply is the same hang.
        p.script (chatreply::hang());
        std::atomic<bool> stop { false };
        double returnedAt = 0;
        std::thread worker ([&] {
            client->chat (askFor ("a"), &stop);
            returnedAt = nowMs();
        });
        std::this_thread::sleep_for (std::chrono::microseconds (spreadUs (random)));
        // The flag must be set before cancel is called. A cancel that comes before chat has begun
        // has nothing to interrupt, and then the flag is what the call finds when it starts.
        stop.store (true);
        const auto stoppedAt = nowMs();
        client->cancel();
        // The worker uses stop and returnedAt, both local to this round, so it has to be joined
        // before either is read or goes out of scope.
        worker.join();
        longest = juce::jmax (longest, returnedAt - stoppedAt);
    }
    // A lost flag waits for the request's 60 s time-out; a busy machine can hold one of the
    // thousand calls for a few hundred milliseconds.
    EXPECT_LT (longest, 2000.0);
}

TEST_F (ProviderClientTest, CancelsFromAnotherThreadWhileChatRuns)
{
    ChatPeer p (ChatPeer::Dialect::openai, TestWebServer::Kind::http);
    p.expect ({ "sk-test", {}, {} });
    auto client = clientFor (p.provider());
    for (int i = 0; i < 200; ++i)
    {
        // Alternating a hang with a 503 lets the cancel land in a stalled request as well as
        // around a retry wait.
        p.script (i % 2 == 0 ? chatreply::hang() : chatreply::openAiError (503, "busy"));
        std::atomic<bool> stop { false };
        std::thread worker ([&] { client->chat (askFor ("a"), &stop); });
        // Steps through delays below 2000 µs without random numbers: round 54 waits 1998 µs, round
        // 55 wraps from 2035 to 35.
        std::this_thread::sleep_for (std::chrono::microseconds ((i * 37) % 2000));
        stop.store (true);
        client->cancel();
        worker.join();
        (void) client->model();
    }
    // There is nothing to compare in the replies, as the outcome depends on timing. Coming through
    // 200 rounds without a crash or a lock-up is the result.
    SUCCEED();
}

TEST_F (ProviderClientTest, AnExtraBodyFieldTheServerRefusesIsLeftOutFromThenOn)
{
    ChatPeer gemini (ChatPeer::Dialect::openai, TestWebServer::Kind::https, "/v1beta/openai");
    const auto info = geminiAt (gemini);
    gemini.expect ({ "sk-test", {}, info.extraBody });
    // Only the first request gets a scripted reply; the later ones get the peer's default answer,
    // a plain success.
    gemini.script (chatreply::openAiErrorArray (400, "Invalid JSON payload received. Unknown name \"reasoning_effort\": Cannot find field."));
    auto client = clientFor (info);
    EXPECT_EQ (client->chat (askFor ("a")).error.kind, ProviderErrorKind::none);
    EXPECT_EQ (client->chat (askFor ("b")).error.kind, ProviderErrorKind::none);
    const auto sent = gemini.chatRequestsMade();
    // Call "a" is sent with the field, refused and sent again without it. Call "b" leaves it out
    // from the start, so there are three requests, not four.
    ASSERT_EQ (sent.size(), 3u);
    EXPECT_TRUE (bodyOf (sent[0]).hasProperty ("reasoning_effort"));
    EXPECT_FALSE (bodyOf (sent[1]).hasProperty ("reasoning_effort"));
    EXPECT_FALSE (bodyOf (sent[2]).hasProperty ("reasoning_effort"));
    EXPECT_TRUE (gemini.violations().isEmpty()) << gemini.violations().joinIntoString ("\n");
}

TEST_F (ProviderClientTest, AnUnknownModelIsReplacedByTheBestListedOne)
{
    ChatPeer gemini (ChatPeer::Dialect::openai, TestWebServer::Kind::https, "/v1beta/openai");
    const auto info = geminiAt (gemini);
    gemini.expect ({ "sk-test", {}, info.extraBody });
    gemini.script (chatreply::openAiError (404, "models/gemini-3.8-flash is not found for API version v1beta"));
    // The list still contains the refused model, which must not be picked again. The "-lite" and
    // "-preview" names are passed over too, so "models/gemini-2.5-flash" wins and is used without
    // its "models/" prefix.
    gemini.scriptModels (chatreply::modelData (
        { "models/gemini-2.5-flash", "gemini-3.8-flash", "gemini-3.8-flash-lite", "gemini-3.8-flash-preview" }));
    auto client = clientFor (info);
    // The rest of the test depends on the catalogue's default being the model the scripted 404
    // refuses.
    ASSERT_EQ (client->model(), "gemini-3.8-flash");
    const auto reply = client->chat (askFor ("a"));
    EXPECT_EQ (reply.error.kind, ProviderErrorKind::none);
    EXPECT_EQ (reply.modelBefore, "gemini-3.8-flash");
    EXPECT_EQ (reply.modelAfter, "gemini-2.5-flash");
    EXPECT_EQ (client->model(), "gemini-2.5-flash");
    const auto sent = gemini.chatRequestsMade();
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (bodyOf (sent[1])["model"].toString(), "gemini-2.5-flash");
    // The list is fetched once, for the replacement; the next call uses the stored model without
    // asking again.
    EXPECT_EQ (gemini.server().requestCount (gemini.modelsPath()), 1u);

    // the next call keeps the new model and reports no switch
    const auto next = client->chat (askFor ("b"));
    EXPECT_TRUE (next.modelAfter.isEmpty());
    EXPECT_EQ (bodyOf (gemini.chatRequestsMade().back())["model"].toString(), "gemini-2.5-flash");
    EXPECT_TRUE (gemini.violations().isEmpty()) << gemini.violations().joinIntoString ("\n");
}

TEST_F (ProviderClientTest, AServerWithoutToolsGetsTextOnlyToolsFromThenOn)
{
    peer.script (chatreply::openAiError (400, "tools are not supported"));
    // The answer's text is itself a JSON object: "reply" becomes the reply's text and "calls"
    // becomes its tool calls, so a caller sees the same structure as with native tools.
    peer.script (chatreply::openAiText (R"({"reply": "Done.", "calls": [{"name": "propose_patch", "arguments": {"changes": []}}]})"));
    auto client = clientFor (peer.provider());
    const auto reply = client->chat (askFor ("a", true));
    EXPECT_EQ (reply.error.kind, ProviderErrorKind::none);
    EXPECT_EQ (reply.toolsFallbackNote, "HTTP 400: tools are not supported");
    EXPECT_TRUE (reply.usedTextTools);
    EXPECT_EQ (reply.text, "Done.");
    ASSERT_EQ (reply.toolCalls.size(), 1u);
    EXPECT_EQ (reply.toolCalls[0].name, "propose_patch");
    // The note is given only by the call that made the switch; later calls use text tools without
    // reporting it.
    EXPECT_TRUE (client->chat (askFor ("b", true)).toolsFallbackNote.isEmpty());
    const auto sent = peer.chatRequestsMade();
    // Call "a" takes two requests, with tools and then without, and call "b" takes one.
    ASSERT_EQ (sent.size(), 3u);
    EXPECT_TRUE (bodyOf (sent[0]).hasProperty ("tools"));
    EXPECT_FALSE (bodyOf (sent[1]).hasProperty ("tools"));
    EXPECT_FALSE (bodyOf (sent[2]).hasProperty ("tools"));
}

TEST_F (ProviderClientTest, AnUpperCaseSchemeWorks)
{
    auto info = peer.provider();
    info.baseUrl = info.baseUrl.replace ("https://", "HTTPS://");
    const auto reply = clientFor (info)->chat (askFor ("a"));
    EXPECT_EQ (reply.error.kind, ProviderErrorKind::none);
    EXPECT_EQ (reply.text, "ok");
}

// The settings are checked in a fixed order: address, key, model. The first row lacks all three
// and must report only "baseUrl".
TEST (ProviderClientSettings, CheckSettingsNamesTheFirstMissingSetting)
{
    struct Row
    {
        const char* baseUrl;
        bool needsKey;
        const char* key;
        const char* model;
        const char* missing; // "" : none
    };
    // Plain http is refused for a public host but accepted for 192.168.1.4. A key or model of
    // blanks counts as missing, and an empty key is fine when the provider needs none.
    const Row rows[] = {
        { "http://example.com/v1", true, "", "", "baseUrl" }, { "", true, "k", "m", "baseUrl" },
        { "example.com/v1", true, "k", "m", "baseUrl" },       { "https://x.example/v1", true, " ", "m", "apiKey" },
        { "https://x.example/v1", true, "k", " ", "model" },  { "https://x.example/v1", false, "", "m", "" },
        { "http://192.168.1.4:11434/v1", false, "", "m", "" },
    };
    for (const auto& row : rows)
    {
        ProviderInfo info;
        info.baseUrl = row.baseUrl;
        info.needsKey = row.needsKey;
        ProviderClient client (info, row.model, row.key, std::make_shared<JuceHttpTransport>());
        const auto error = client.checkSettings();
        EXPECT_EQ (error.kind, *row.missing ? ProviderErrorKind::missingSetting : ProviderErrorKind::none) << row.baseUrl;
        EXPECT_EQ (error.message, juce::String (row.missing)) << row.baseUrl;
        if (*row.missing)
        {
            // chat has to report the same missing setting itself, since a caller may not have
            // called checkSettings first.
            EXPECT_EQ (client.chat (askFor ("a")).error.message, juce::String (row.missing));
        }
    }
}

TEST_F (ProviderClientTest, ModelListsCarryEachDialectsHeadersAndAreCleaned)
{
    struct Row
    {
        ChatPeer::Dialect dialect;
        const char* key;
    };
    // Each dialect is tried with and without a key, because an empty key must leave the key header
    // out instead of sending it empty.
    for (const auto& row : { Row { ChatPeer::Dialect::anthropic, "sk-ant" }, Row { ChatPeer::Dialect::anthropic, "" },
                             Row { ChatPeer::Dialect::openai, "sk-oai" }, Row { ChatPeer::Dialect::openai, "" } })
    {
        ChatPeer p (row.dialect, TestWebServer::Kind::https);
        auto info = p.provider();
        info.headers.set ("X-Title", "Mirel Studio");
        p.expect ({ row.key, info.headers, {} });
        // An empty id falls back to "name", so "models/x" gives "x", while an entry with neither
        // is dropped. The second "b-2" is a repeat, and "models" is not read because "data" is
        // there.
        p.scriptModels (chatreply::Reply (
            200, R"({"data": [{"id": "b-2"}, {"id": ""}, {"id": "", "name": "models/x"}, {"id": "b-10"}, {"id": "b-2"}], "models": [{"name": "ignored"}]})"));
        ProviderError error;
        const auto names = clientFor (info, row.key)->listModels (error);
        EXPECT_EQ (error.kind, ProviderErrorKind::none);
        // Numbers within names are compared by value, which puts "b-2" before "b-10"; a plain text
        // order would swap them.
        EXPECT_EQ (names, juce::StringArray ({ "b-2", "b-10", "x" }));
        EXPECT_TRUE (p.violations().isEmpty()) << row.key << ": " << p.violations().joinIntoString ("\n");
        const auto asked = p.server().requests();
        ASSERT_EQ (asked.size(), 1u);
        // The Authorization header belongs to the OpenAI dialect alone and is sent only with a
        // key. The recorded header names are looked up in lower case.
        EXPECT_EQ (asked[0].headers.count ("authorization"), row.dialect == ChatPeer::Dialect::openai && *row.key ? 1u : 0u);
    }

    // This reply has its entries under "models" instead of "data", and in reverse order, so the
    // result also shows the sorting.
    peer.scriptModels (chatreply::modelModels ({ "models/gemini-2.5-pro", "models/gemini-2.5-flash" }));
    // One error object serves all the calls below, so each failing call has to write its own kind
    // over the one before.
    ProviderError error;
    EXPECT_EQ (clientFor (peer.provider())->listModels (error), juce::StringArray ({ "gemini-2.5-flash", "gemini-2.5-pro" }));
    // A 200 without a list is an error of its own, so a caller can tell it from a service that
    // lists no models.
    peer.scriptModels (chatreply::Reply (200, R"({"object": "list"})"));
    EXPECT_TRUE (clientFor (peer.provider())->listModels (error).isEmpty());
    EXPECT_EQ (error.kind, ProviderErrorKind::unreadable);
    peer.scriptModels (chatreply::openAiError (401, "bad key"));
    EXPECT_TRUE (clientFor (peer.provider())->listModels (error).isEmpty());
    EXPECT_EQ (error.kind, ProviderErrorKind::keyRefused);
    auto bad = peer.provider();
    bad.baseUrl = "ftp://x";
    clientFor (bad)->listModels (error);
    EXPECT_EQ (error.kind, ProviderErrorKind::missingSetting);
    EXPECT_EQ (error.message, "baseUrl");
}

TEST_F (ProviderClientTest, EachReplyShapeOfTheServicesIsRead)
{
    struct Row
    {
        const char* what;
        chatreply::Reply reply;
        const char* text;
        const char* callName; // "" : no call
        const char* callArgument;
        const char* extraKey; // a provider field kept with the message, or with the call
    };
    // The services give tool arguments as JSON text inside a string; the client has to parse them,
    // or the argument lookup below would find no property. The legacy "function_call" must end up
    // as an ordinary tool call.
    const Row rows[] = {
        { "text", chatreply::openAiText ("Warmer now."), "Warmer now.", "", "", "" },
        { "null content", chatreply::openAiRaw (R"({"role": "assistant", "content": null})"), "", "", "", "" },
        { "parts", chatreply::openAiRaw (R"({"role": "assistant", "content": [{"type": "text", "text": "A"}, {"type": "text", "text": "B"}]})"), "AB", "", "", "" },
        { "tool_calls", chatreply::openAiToolCall ("propose_patch", R"({"changes": [1]})"), "", "propose_patch", "changes", "" },
        { "legacy function_call", chatreply::openAiRaw (R"({"role": "assistant", "content": null, "function_call": {"name": "get_state", "arguments": "{\"what\": \"all\"}"}})", "function_call"), "", "get_state", "what", "" },
        { "extra_content in the message", chatreply::openAiRaw (R"({"role": "assistant", "content": "x", "extra_content": {"google": {"thought": true}}})"), "x", "", "", "message:extra_content" },
        { "extra_content in a call", chatreply::openAiRaw (R"({"role": "assistant", "content": null, "tool_calls": [{"id": "c1", "type": "function", "function": {"name": "propose_patch", "arguments": "{\"changes\": []}"}, "extra_content": {"google": {"thought_signature": "s"}}}]})", "tool_calls"), "", "propose_patch", "changes", "call:extra_content" },
    };
    for (const auto& row : rows)
    {
        peer.script (row.reply);
        const auto reply = clientFor (peer.provider())->chat (askFor ("a", true));
        EXPECT_EQ (reply.error.kind, ProviderErrorKind::none) << row.what;
        EXPECT_EQ (reply.text, juce::String (row.text)) << row.what;
        // Stops the test if the number of calls is wrong, as the checks below read toolCalls[0].
        // The row that looks for an extra field in a call also names a call, so the element exists
        // there too.
        ASSERT_EQ (reply.toolCalls.size(), *row.callName ? 1u : 0u) << row.what;
        if (*row.callName)
        {
            EXPECT_EQ (reply.toolCalls[0].name, juce::String (row.callName)) << row.what;
            EXPECT_TRUE (reply.toolCalls[0].arguments.hasProperty (row.callArgument)) << row.what;
        }
        const juce::String extra (row.extraKey);
        // The part after the colon is the field's name: "call:extra_content" gives
        // "extra_content". A juce::Identifier may not be empty, so rows without an extra field use
        // "none", which is never looked up.
        const juce::Identifier extraName (extra.isEmpty() ? juce::String ("none") : extra.fromFirstOccurrenceOf (":", false, false));
        if (extra.startsWith ("message:"))
        {
            EXPECT_TRUE (reply.messageExtra.hasProperty (extraName)) << row.what;
        }
        else if (extra.startsWith ("call:"))
        {
            EXPECT_TRUE (reply.toolCalls[0].extra.hasProperty (extraName)) << row.what;
        }
    }

    // The same client reads a success and then a refusal in the Anthropic dialect, and the error
    // message must be the service's own text without the surrounding JSON.
    ChatPeer anthropic (ChatPeer::Dialect::anthropic, TestWebServer::Kind::http);
    anthropic.expect ({ "sk-test", {}, {} });
    anthropic.script (chatreply::anthropicText ("Brighter."));
    anthropic.script (chatreply::anthropicError (401, "authentication_error", "invalid x-api-key"));
    auto client = clientFor (anthropic.provider());
    const auto said = client->chat (askFor ("a"));
    EXPECT_EQ (said.text, "Brighter.");
    EXPECT_EQ (said.stopReason, "end_turn");
    const auto refused = client->chat (askFor ("b"));
    EXPECT_EQ (refused.error.kind, ProviderErrorKind::keyRefused);
    EXPECT_EQ (refused.error.message, "invalid x-api-key");
    EXPECT_TRUE (anthropic.violations().isEmpty()) << anthropic.violations().joinIntoString ("\n");
}

// Tests the peer itself, without a ProviderClient: a streaming request is answered with "data:"
// events ending in "[DONE]". It is also noted as a violation despite the 200, so the answer alone
// does not show that a request met the peer's rules.
TEST (ChatPeerTest, AStreamRequestGetsAnEventStreamAndIsRecorded)
{
    ChatPeer peer (ChatPeer::Dialect::openai, TestWebServer::Kind::http);
    JuceHttpTransport transport;
    HttpRequest request;
    request.url = peer.baseUrl() + "/chat/completions";
    request.headers.set ("Content-Type", "application/json");
    request.body = R"({"model": "m", "messages": [{"role": "user", "content": "hi"}], "stream": true})";
    const auto response = transport.post (request);
    EXPECT_EQ (response.status, 200);
    EXPECT_TRUE (response.body.startsWith ("data: {"));
    EXPECT_TRUE (response.body.contains ("[DONE]"));
    EXPECT_FALSE (peer.violations().isEmpty());

    // Only the body changes; the address and headers are reused. An empty message list is refused
    // with a 400 whose body has the OpenAI error layout.
    request.body = R"({"model": "m", "messages": []})";
    const auto refused = transport.post (request);
    EXPECT_EQ (refused.status, 400);
    EXPECT_TRUE (refused.body.startsWith ("{\"error\": {\"message\": "));
}
