/*
 * Runs HttpClient::send against two local web servers, one https and one http, which answer from
 * scripted replies and record the requests they receive. A test scripts its paths, builds a
 * request with get, and checks both the returned result and what the server saw. The test
 * certificate authority is a static setting of HttpClient, so the fixture sets it before a test
 * and clears it after. A path that was not scripted answers 404 with the body "not scripted",
 * which some tests use on purpose.
 */
#include "services/HttpClient.h"
#include "support/NoFileWrites.h"
#include "TestEnv.h"
#include "TestWebServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using mireltest::TestWebServer;
using Failure = HttpClient::Failure;

namespace
{
double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// The limits keep a call that goes wrong from blocking the test run; tests about time set their
// own.
HttpClient::Request get (const juce::String& url)
{
    HttpClient::Request r;
    r.url = url;
    r.connectTimeoutMs = 3000;
    r.totalTimeoutMs = 5000;
    return r;
}

// The servers are members, so they are running and have their ports before SetUp and the test body
// begin.
class HttpClientTest : public ::testing::Test
{
protected:
    void SetUp() override { HttpClient::setTestCertificateAuthority (TestWebServer::caFile()); }
    void TearDown() override { HttpClient::setTestCertificateAuthority ({}); }

    TestWebServer https { TestWebServer::Kind::https };
    TestWebServer http { TestWebServer::Kind::http };
};
} // namespace

TEST_F (HttpClientTest, AddressesAndCertificates)
{
    https.reply ("/ok", { 200, R"({"ok": true})" });
    http.reply ("/ok", { 200, "plain" });

    struct Case
    {
        const char* name;
        juce::String url;
        bool withTestCa;
        Failure failure;
        int status;
        std::string body;
    };
    // Plain http is accepted for the loopback address and refused for other hosts. In the user
    // info case, everything before the @ is user info, so the real host is example.com although
    // the address seems to start with 127.0.0.1.
    const Case cases[] = {
        { "https with the test CA", https.baseUrl() + "/ok", true, Failure::none, 200, R"({"ok": true})" },
        { "https without the test CA", https.baseUrl() + "/ok", false, Failure::tls, 0, "" },
        { "https by name", "https://localhost:" + juce::String (https.port()) + "/ok", true, Failure::none, 200,
          R"({"ok": true})" },
        { "http to loopback", http.baseUrl() + "/ok", true, Failure::none, 200, "plain" },
        { "http to another host", "http://192.0.2.1/ok", true, Failure::refused, 0, "" },
        { "http to a name", "http://example.com/ok", true, Failure::refused, 0, "" },
        { "user info hiding the host", "https://127.0.0.1:" + juce::String (https.port()) + "@example.com/ok", true,
          Failure::refused, 0, "" },
        { "another scheme", "ftp://127.0.0.1/ok", true, Failure::refused, 0, "" },
        { "a blank inside", https.baseUrl() + "/o k", true, Failure::refused, 0, "" },
        { "a 404 keeps its body", https.baseUrl() + "/missing", true, Failure::none, 404, "not scripted" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Set for each case, since the authority from SetUp would let the case without it connect.
        HttpClient::setTestCertificateAuthority (c.withTestCa ? TestWebServer::caFile() : juce::File());
        const auto start = nowMs();
        const auto r = HttpClient::send (get (c.url));
        EXPECT_EQ (r.failure, c.failure) << r.error;
        EXPECT_EQ (r.status, c.status);
        EXPECT_EQ (r.bodyText().toStdString(), c.body);
        // succeeded() says that an answer arrived, not that it was a good one: the 404 counts as
        // succeeded and keeps its status and body.
        EXPECT_EQ (r.succeeded(), c.failure == Failure::none);
        EXPECT_EQ (r.error.isEmpty(), c.failure == Failure::none);
        if (c.failure == Failure::refused)
        {
            EXPECT_LT (nowMs() - start, 50.0); // refused before any connection
        }
    }
    // One request for one call, so a 404 is not tried again.
    EXPECT_EQ (https.requestCount ("/missing"), 1u);
}

TEST_F (HttpClientTest, AClosedPortGivesNoAnswer)
{
    int port = 0;
    {
        TestWebServer gone (TestWebServer::Kind::http);
        port = gone.port();
    }
    const auto r = HttpClient::send (get ("http://127.0.0.1:" + juce::String (port) + "/x"));
    EXPECT_EQ (r.status, 0);
    EXPECT_EQ (r.failure, Failure::unreachable);
    EXPECT_FALSE (r.error.isEmpty());
}

// The same path is called with each method, and the server's record shows what really went over
// the wire. Header names are looked up in lower case there.
TEST_F (HttpClientTest, MethodsHeadersAndBodiesArrive)
{
    https.reply ("/echo", { 201, "made" });
    for (const char* method : { "GET", "POST", "PUT" })
    {
        SCOPED_TRACE (method);
        auto request = get (https.baseUrl() + "/echo?token=secret");
        request.method = method;
        request.headers.set ("X-Mirel-Test", "yes");
        if (juce::String (method) != "GET")
            request.setJsonBody (juce::CharPointer_UTF8 (R"({"name": "Xuân"})"));
        const auto r = HttpClient::send (request);
        EXPECT_EQ (r.status, 201);
        EXPECT_TRUE (r.isSuccessStatus());
        auto last = https.requests().back();
        EXPECT_EQ (last.method, method);
        EXPECT_EQ (last.query, "token=secret");
        EXPECT_EQ (last.headers["x-mirel-test"], "yes");
        if (juce::String (method) != "GET")
        {
            EXPECT_EQ (last.body, R"({"name": "Xuân"})");
            EXPECT_EQ (last.headers["content-type"], "application/json");
        }
        else
            EXPECT_EQ (last.body, "");
    }
    auto bad = get (https.baseUrl() + "/echo");
    // The address is valid here, so the refusal comes from the method alone.
    bad.method = "TRACE";
    EXPECT_EQ (HttpClient::send (bad).failure, Failure::refused);
}

// Checks the redirect limit, the change of host and the change of scheme. A refused redirect
// reports status 0, not the status of the redirect it stopped at.
TEST_F (HttpClientTest, RedirectRules)
{
    const auto base = https.baseUrl().toStdString();
    // Builds a chain from /hop0 to /hop6 in which each path redirects to the next. Starting at
    // /hop1 takes five redirects to arrive and starting at /hop0 takes six, one on each side of
    // the limit of 5.
    for (int i = 0; i < 6; ++i)
        https.reply ("/hop" + std::to_string (i), { 302, "", "text/plain", 0, false, base + "/hop" + std::to_string (i + 1) });
    https.reply ("/hop6", { 200, "arrived" });
    https.reply ("/to-http", { 301, "", "text/plain", 0, false, http.baseUrl().toStdString() + "/ok" });
    https.reply ("/to-name", { 307, "", "text/plain", 0, false,
                               "https://localhost:" + std::to_string (https.port()) + "/hop6" });
    https.reply ("/see-other", { 303, "", "text/plain", 0, false, base + "/hop6" });
    http.reply ("/ok", { 200, "plain" });

    struct Case
    {
        const char* name;
        std::string path;
        int maxRedirects;
        bool mayChangeHost;
        Failure failure;
        int status;
    };
    const Case cases[] = {
        { "five redirects are followed", "/hop1", 5, true, Failure::none, 200 },
        { "a sixth is refused", "/hop0", 5, true, Failure::refused, 0 },
        { "none allowed: the redirect comes back", "/hop5", 0, true, Failure::none, 302 },
        { "https to http is refused", "/to-http", 5, true, Failure::refused, 0 },
        { "another host when allowed", "/to-name", 5, true, Failure::none, 200 },
        { "another host when not allowed", "/to-name", 5, false, Failure::refused, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto request = get (https.baseUrl() + juce::String (c.path));
        request.maxRedirects = c.maxRedirects;
        request.redirectMayChangeHost = c.mayChangeHost;
        const auto r = HttpClient::send (request);
        EXPECT_EQ (r.failure, c.failure) << r.error;
        EXPECT_EQ (r.status, c.status);
        // With a limit of 0 the redirect is an ordinary answer, and the caller can read where it
        // points from its headers.
        if (c.status == 302)
        {
            EXPECT_EQ (r.headers["location"].toStdString(), base + "/hop6");
        }
    }
    // The step from https down to http must be refused before the http server is contacted at all.
    EXPECT_EQ (http.requestCount ("/ok"), 0u);

    // A POST answered with 303 goes on as a GET without its body.
    auto post = get (https.baseUrl() + "/see-other");
    post.method = "POST";
    post.setJsonBody ("{}");
    EXPECT_EQ (HttpClient::send (post).status, 200);
    const auto last = https.requests().back();
    EXPECT_EQ (last.method, "GET");
    EXPECT_EQ (last.path, "/hop6");
}

// Both redirects end at the same server and port; just the host name differs. The comparison is
// thus on the name in the address, and localhost counts as another host than 127.0.0.1.
TEST_F (HttpClientTest, CredentialsFollowARedirectOnlyToTheSameHost)
{
    const auto port = std::to_string (https.port());
    https.reply ("/same", { 307, "", "text/plain", 0, false, "https://127.0.0.1:" + port + "/landing" });
    https.reply ("/other", { 307, "", "text/plain", 0, false, "https://localhost:" + port + "/landing" });
    https.reply ("/landing", { 200, "arrived" });
    struct Case { const char* path; bool kept; };
    for (const auto& c : { Case { "/same", true }, Case { "/other", false } })
    {
        SCOPED_TRACE (c.path);
        auto request = get (https.baseUrl() + c.path);
        request.headers.set ("Authorization", "Bearer secret-1");
        request.headers.set ("Proxy-Authorization", "Basic secret-2");
        request.headers.set ("Cookie", "session=secret-3");
        request.headers.set ("X-Api-Key", "secret-4");
        request.headers.set ("X-Upload-Token", "secret-5");
        // A header that carries no credential must go along in both cases, so dropping all headers
        // on a change of host would fail.
        request.headers.set ("X-Trace", "plain");
        ASSERT_EQ (HttpClient::send (request).status, 200);
        // Each call adds two requests, the redirected one and the landing, and the list keeps
        // growing over the cases, so they are taken from its end. The first must carry the
        // credentials, or their absence from the last would prove nothing.
        const auto first = https.requests()[https.requests().size() - 2], last = https.requests().back();
        ASSERT_EQ (last.path, "/landing");
        EXPECT_EQ (first.headers.count ("authorization"), 1u);
        for (const char* name : { "authorization", "proxy-authorization", "cookie", "x-api-key", "x-upload-token" })
            EXPECT_EQ (last.headers.count (name), c.kept ? 1u : 0u) << name;
        EXPECT_EQ (last.headers.count ("x-trace"), 1u);
    }
}

// The total limit covers the whole call. /hang sends no answer, so the status stays 0; /drip has
// sent its status line, so 200 is kept although the body never finishes, and the bytes that keep
// arriving do not extend the time.
TEST_F (HttpClientTest, TimeOutsEndOnTime)
{
    TestWebServer::Reply hang;
    hang.hang = true;
    https.reply ("/hang", hang);
    TestWebServer::Reply drip;
    drip.body = std::string (1000, 'x');
    drip.dripIntervalMs = 50;
    https.reply ("/drip", drip);

    struct Case
    {
        const char* path;
        int status;
    };
    for (const Case c : { Case { "/hang", 0 }, Case { "/drip", 200 } })
    {
        SCOPED_TRACE (c.path);
        auto request = get (https.baseUrl() + c.path);
        // Longer than the total limit, so it must be the total that ends the call at about 1000
        // ms. The check also fails if the call gives up before 750 ms.
        request.connectTimeoutMs = 5000;
        request.totalTimeoutMs = 1000;
        const auto start = nowMs();
        const auto r = HttpClient::send (request);
        const auto took = nowMs() - start;
        EXPECT_EQ (r.failure, Failure::timedOut);
        EXPECT_EQ (r.status, c.status);
        EXPECT_NEAR (took, 1000.0, 250.0);
    }
}

// /big is twice its cap. /chunked announces no length, so its 400 bytes have to be counted as they
// come in. /fits has exactly the 100 bytes allowed, which is not too large.
TEST_F (HttpClientTest, BodiesOverTheCapAreRefused)
{
    https.reply ("/big", { 200, std::string (2 * 1024 * 1024, 'a') });
    TestWebServer::Reply chunked;
    chunked.body = std::string (400, 'b');
    chunked.dripIntervalMs = 1; // no length announced
    https.reply ("/chunked", chunked);
    https.reply ("/fits", { 200, std::string (100, 'c') });

    struct Case
    {
        const char* path;
        juce::int64 cap;
        Failure failure;
    };
    for (const auto& c : { Case { "/big", 1024 * 1024, Failure::tooLarge }, Case { "/chunked", 100, Failure::tooLarge },
                           Case { "/fits", 100, Failure::none } })
    {
        SCOPED_TRACE (c.path);
        auto request = get (https.baseUrl() + c.path);
        request.maxBodyBytes = c.cap;
        const auto r = HttpClient::send (request);
        EXPECT_EQ (r.failure, c.failure);
        // Holds for the refused bodies too: what was kept before the failure may not exceed the
        // cap.
        EXPECT_LE ((juce::int64) r.body.getSize(), c.cap);
    }
}

TEST_F (HttpClientTest, ACancelFromAnotherThreadEndsTheCallQuickly)
{
    TestWebServer::Reply hang;
    hang.hang = true;
    https.reply ("/hang", hang);

    auto request = get (https.baseUrl() + "/hang");
    request.totalTimeoutMs = 20000;
    request.cancel = std::make_shared<HttpClient::CancelToken>();
    // Written by the canceller before it cancels and read here after join, which puts the write
    // before the read without a lock.
    double cancelledAt = 0;
    std::thread canceller ([&] {
        // The wait lets the request reach the server and hang there, so the cancel has to
        // interrupt a call already waiting.
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        cancelledAt = nowMs();
        request.cancel->cancel();
    });
    const auto r = HttpClient::send (request);
    const auto endedAt = nowMs();
    canceller.join();
    EXPECT_EQ (r.failure, Failure::cancelled);
    EXPECT_LT (endedAt - cancelledAt, 200.0);

    // A token cancelled before the call sends nothing.
    const auto before = https.requests().size();
    // The token stays cancelled after the first call, so a request that is to be sent again needs
    // a new one.
    EXPECT_EQ (HttpClient::send (request).failure, Failure::cancelled);
    EXPECT_EQ (https.requests().size(), before);
}

TEST_F (HttpClientTest, ABodyFileIsWrittenWholeOrNotAtAll)
{
    https.reply ("/file", { 200, "file body" });
    https.reply ("/big", { 200, std::string (5000, 'z') });
    const auto target = mireltest::testHome().getChildFile ("downloads/reply.bin");

    auto request = get (https.baseUrl() + "/file");
    request.bodyFile = target;
    auto r = HttpClient::send (request);
    EXPECT_TRUE (r.succeeded()) << r.error;
    EXPECT_EQ (target.loadFileAsString(), "file body");
    // The body went to the file, so it is not held in memory as well.
    EXPECT_EQ (r.body.getSize(), 0u);

    // A failed download leaves the earlier file alone and no partial file behind.
    request.url = https.baseUrl() + "/big";
    request.maxBodyBytes = 1000;
    r = HttpClient::send (request);
    EXPECT_EQ (r.failure, Failure::tooLarge);
    EXPECT_EQ (target.loadFileAsString(), "file body");
    // The target is the one file in its folder; a partial file left beside it would make this 2.
    EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);

    // A disk that takes only part of the body (a file size limit here) fails the download.
    {
        // Raises the cap well above the 5000 bytes, so the 1000 byte file limit is what stops the
        // download. The block ends that limit before the later checks and calls.
        request.maxBodyBytes = 1 << 20;
        mireltest::NoFileWrites limit (true, 1000);
        r = HttpClient::send (request);
    }
    EXPECT_EQ (r.failure, Failure::localFile) << r.error;
    EXPECT_EQ (target.loadFileAsString(), "file body");
    EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);

    // An error reply is not a download: its body stays in memory.
    request.url = https.baseUrl() + "/missing";
    // bodyFile is still set, so the unchanged target shows that the status decides where a body
    // goes.
    r = HttpClient::send (request);
    EXPECT_EQ (r.status, 404);
    EXPECT_EQ (r.bodyText(), "not scripted");
    EXPECT_EQ (target.loadFileAsString(), "file body");
}
