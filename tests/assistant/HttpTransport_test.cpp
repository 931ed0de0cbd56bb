/*
 * Exercises JuceHttpTransport over loopback against real test servers, one speaking https and one
 * plain http. A test registers a reply for a path, posts to it, and then checks both the response
 * and the requests the server recorded, which is how it proves that something was not sent.
 * Responses are also passed to the error parsers, tying each transport outcome to the error kind
 * it leads to. Covered are reply sizes, time-outs, cancelling, redirects and the rule for where
 * plain http may go.
 */
#include "assistant/HttpTransport.h"
#include "assistant/ChatReplies.h"
#include "assistant/ProviderErrorText.h"
#include "ChatPeer.h"

#include <gtest/gtest.h>

#include <thread>

using mireltest::TestWebServer;
using namespace assistant;

namespace
{
// Leaves the method at its default, which the first test expects to arrive as POST. The default
// time-out of a minute is far above the times measured here, so a quick end cannot be mistaken for
// a time-out.
HttpRequest postTo (const juce::String& url, int timeoutMs = 60000)
{
    HttpRequest r;
    r.url = url;
    r.body = "{\"ping\": 1}";
    r.headers.set ("Content-Type", "application/json");
    r.timeoutMs = timeoutMs;
    return r;
}

// GoogleTest creates a new fixture object for every test, so recorded requests, registered replies
// and a cancelled transport do not carry over.
class HttpTransportTest : public ::testing::Test
{
protected:
    // The authority is set through a static function and thus outlives the fixture object;
    // TearDown has to reset it, or later tests would inherit it.
    void SetUp() override { HttpClient::setTestCertificateAuthority (TestWebServer::caFile()); }
    void TearDown() override { HttpClient::setTestCertificateAuthority ({}); }

    // Members are destroyed in reverse order, so the transport goes before the servers it talks
    // to.
    TestWebServer https { TestWebServer::Kind::https };
    TestWebServer http { TestWebServer::Kind::http };
    JuceHttpTransport transport;
};
} // namespace

TEST_F (HttpTransportTest, StatusBodyAndFailureKinds)
{
    https.reply ("/ok", { 201, "{\"a\": 1}" });
    https.reply ("/bad", { 404, "{\"error\": \"no\"}" });
    // One byte over the limit: the table expects status 200 with an empty body, so an oversized
    // reply is dropped whole and not cut short.
    https.reply ("/big", { 200, std::string (static_cast<size_t> (JuceHttpTransport::maxReplyBytes) + 1, 'x') });
    https.reply ("/fits", { 200, std::string (200000, 'y') });

    struct Row
    {
        juce::String url;
        int status;
        size_t bodyBytes;
        ProviderErrorKind kind;
    };
    // Body sizes are counted in bytes, for example 8 for {"a": 1}. Status 0 marks the rows where
    // no HTTP reply came back: a closed port, and a TLS handshake with a server that speaks plain
    // http.
    const Row rows[] = {
        { https.baseUrl() + "/ok", 201, 8, ProviderErrorKind::unreadable }, // a body without choices
        { https.baseUrl() + "/bad", 404, 15, ProviderErrorKind::notFound },
        { https.baseUrl() + "/big", 200, 0, ProviderErrorKind::unreadable },
        { https.baseUrl() + "/fits", 200, 200000, ProviderErrorKind::unreadable },
        { "https://127.0.0.1:" + juce::String (TestWebServer::closedPort()) + "/v1", 0, 0, ProviderErrorKind::unreachable },
        { http.baseUrl().replace ("http://", "https://") + "/ok", 0, 0, ProviderErrorKind::unreachable }, // TLS to plain
    };
    for (const auto& row : rows)
    {
        const auto response = transport.post (postTo (row.url));
        EXPECT_EQ (response.status, row.status) << row.url;
        EXPECT_EQ (static_cast<size_t> (response.body.getNumBytesAsUTF8()), row.bodyBytes) << row.url;
        EXPECT_FALSE (response.timedOut || response.cancelled) << row.url;
        EXPECT_EQ (parseChatResponse ({}, response, false).error.kind, row.kind) << row.url;
    }
    // The rows run in order, so the first recorded request is the post to /ok. The ASSERT stops
    // the test before front() could be called on an empty list.
    const auto sent = https.requests();
    ASSERT_FALSE (sent.empty());
    EXPECT_EQ (sent.front().method, "POST");
    EXPECT_EQ (sent.front().body, "{\"ping\": 1}");

    // The copy still has its body set, yet the server must receive none with a GET.
    HttpRequest get = postTo (https.baseUrl() + "/ok");
    get.method = "GET";
    EXPECT_EQ (transport.post (get).status, 201);
    EXPECT_EQ (https.requests().back().method, "GET");
    EXPECT_TRUE (https.requests().back().body.empty());
}

TEST_F (HttpTransportTest, AHangTimesOutAtItsTimeOutAndAClosedPortFailsAtOnce)
{
    https.reply ("/hang", mireltest::chatreply::hang());
    auto start = juce::Time::getMillisecondCounterHiRes();
    const auto hung = transport.post (postTo (https.baseUrl() + "/hang", 2000));
    const auto took = juce::Time::getMillisecondCounterHiRes() - start;
    // Allows 1700 to 2300 ms, so ending too early fails as well as ending too late.
    EXPECT_NEAR (took, 2000.0, 300.0);
    EXPECT_EQ (hung.status, 0);
    EXPECT_TRUE (hung.timedOut);
    EXPECT_EQ (parseProviderError (hung).kind, ProviderErrorKind::timeout);

    start = juce::Time::getMillisecondCounterHiRes();
    const auto closed = transport.post (postTo ("http://127.0.0.1:" + juce::String (TestWebServer::closedPort()) + "/v1", 2000));
    // The bound lies below the 2000 ms time-out, so passing means the connection was refused and
    // not waited out.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0);
    EXPECT_FALSE (closed.timedOut);
    EXPECT_EQ (parseProviderError (closed).kind, ProviderErrorKind::unreachable);
}

TEST_F (HttpTransportTest, ACancelDuringAHangOrBeforeTheRequestEndsItAndSendsNothingMore)
{
    https.reply ("/hang", mireltest::chatreply::hang());
    // Waits until the server has seen the request, then another 100 ms, so the cancel strikes
    // during the hang and not before the post.
    std::thread canceller ([&] {
        https.waitForRequests ("/hang", 1, 5000);
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        transport.cancel();
    });
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto response = transport.post (postTo (https.baseUrl() + "/hang"));
    // Must come before the thread object goes out of scope, since destroying a joinable
    // std::thread terminates the program.
    canceller.join();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 100.0 + 200.0 + 1000.0); // the hang was reached, then the cancel
    EXPECT_TRUE (response.cancelled);
    EXPECT_FALSE (response.timedOut);
    EXPECT_EQ (parseProviderError (response).kind, ProviderErrorKind::cancelled);

    // a stop flag set before the post: nothing is sent
    std::atomic<bool> stop { true };
    const auto stopped = transport.post (postTo (https.baseUrl() + "/hang"), &stop);
    EXPECT_TRUE (stopped.cancelled);
    // Still 1 from the first post: the stopped one never reached the server.
    EXPECT_EQ (https.requestCount ("/hang"), 1u);
}

TEST_F (HttpTransportTest, RedirectsAreReturnedNotFollowed)
{
    TestWebServer other (TestWebServer::Kind::https);
    other.reply ("/v1/chat/completions", { 200, "{}" });
    // The last value is the redirect target on the second server, where a reply is ready, so a
    // followed redirect would show up as status 200 and a recorded request.
    https.reply ("/v1/chat/completions",
                 { 302, "", "text/plain", 0, false, (other.baseUrl() + "/v1/chat/completions").toStdString() });
    const auto response = transport.post (postTo (https.baseUrl() + "/v1/chat/completions"));
    EXPECT_EQ (response.status, 302);
    EXPECT_EQ (parseProviderError (response).kind, ProviderErrorKind::badRequest);
    EXPECT_EQ (other.requests().size(), 0u);
}

TEST_F (HttpTransportTest, TheSchemeIsReadWithoutCase)
{
    https.reply ("/v1/x", { 200, "{}" });
    // The mixed-case scheme must select the same handling as the lower-case one, for https here
    // and for plain http below.
    EXPECT_EQ (transport.post (postTo (https.baseUrl().replace ("https://", "HTTPS://") + "/v1/x")).status, 200);
    http.reply ("/v1/x", { 200, "{}" });
    EXPECT_EQ (transport.post (postTo (http.baseUrl().replace ("http://", "Http://") + "/v1/x")).status, 200);
}

// Plain http goes off this computer only to the local network, and a key not at all. The address
// connected to is replaced, so every test stays on loopback.
TEST_F (HttpTransportTest, PlainHttpGoesOnlyWhereTheConnectedAddressAllows)
{
    http.reply ("/v1/chat/completions", { 200, "{}" });
    struct Row
    {
        const char* connected; // nullptr: the real (loopback) address
        bool withKey;
        bool sent;
    };
    const Row rows[] = {
        { nullptr, true, true },          { nullptr, false, true },         { "203.0.113.7", false, false },
        { "203.0.113.7", true, false },   { "192.168.1.20", false, true },  { "192.168.1.20", true, false },
        { "10.1.2.3", false, true },      { "::ffff:192.168.0.9", false, true }, { "::ffff:192.168.0.9", true, false },      { "172.20.0.5", false, true },    { "172.32.0.5", false, false },
        { "169.254.3.4", false, true },   { "fd12:3456::1", false, true },  { "fe80::1", false, true },
        { "fd12:3456::1", true, false },  { "2001:db8::1", false, false },  { "::1", true, true },
        { "", false, false },
    };
    for (const auto& row : rows)
    {
        // A new transport per row keeps an injected address from leaking into the next row.
        JuceHttpTransport t;
        if (row.connected != nullptr)
            t.setConnectedAddressForTest ([a = juce::String (row.connected)] (const juce::String&) { return a; });
        auto request = postTo (http.baseUrl() + "/v1/chat/completions");
        if (row.withKey)
            request.headers.set ("Authorization", "Bearer sk-local");
        // The server's count grows over the whole loop, so each row looks at the difference.
        const auto before = http.requestCount ("/v1/chat/completions");
        const auto response = t.post (request);
        const auto what = juce::String (row.connected != nullptr ? row.connected : "loopback") + (row.withKey ? " with key" : "");
        EXPECT_EQ (http.requestCount ("/v1/chat/completions") - before, row.sent ? 1u : 0u) << what;
        EXPECT_EQ (response.status, row.sent ? 200 : 0) << what;
        if (! row.sent)
        {
            const auto error = parseProviderError (response);
            EXPECT_EQ (error.kind, ProviderErrorKind::unreachable) << what;
            EXPECT_EQ (providerErrorText (error, "Peer").contains ("https://"), row.withKey) << what;
        }
    }

    // https never goes through the check: an injected refusal changes nothing
    https.reply ("/v1/chat/completions", { 200, "{}" });
    // This address was refused for plain http above, so status 200 with a key attached shows that
    // https ignores it.
    transport.setConnectedAddressForTest ([] (const juce::String&) { return juce::String ("203.0.113.7"); });
    auto secure = postTo (https.baseUrl() + "/v1/chat/completions");
    secure.headers.set ("x-api-key", "sk-remote");
    EXPECT_EQ (transport.post (secure).status, 200);
}
