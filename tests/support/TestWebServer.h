#pragma once

// A web server inside the test process, on 127.0.0.1 with a free port, for tests of web-service
// clients. Use:
//
//   mireltest::TestWebServer server (mireltest::TestWebServer::Kind::https);
//   HttpClient::setTestCertificateAuthority (mireltest::TestWebServer::caFile());
//   server.reply ("/api/v1/session", { 200, R"({"ok": true})" });      // every call of that path
//   server.replyOnce ("/api/v1/session", { 500, "broken" });            // the next call only
//   ... request server.baseUrl() + "/api/v1/session" ...
//   server.requests();                                                  // what arrived, in order
//
// handle() answers a path from each request instead, as a scripted peer does.
// A reply can wait (delayMs), never answer (hang: until the server stops), redirect (status 3xx
// and location), send its body one byte (or dripBytes) per dripIntervalMs or break off before its announced length. Paths without a reply get 404.
// The https kind uses a certificate of a throw-away CA that the CTest fixture "test_ca" makes
// with openssl (made on first use when a test runs outside CTest). Tests linking this need the
// fixture: list them in MIREL_WEB_TESTS in tests/CMakeLists.txt.

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib
{
class Server;
}

namespace mireltest
{
class TestWebServer
{
public:
    enum class Kind
    {
        http,
        https
    };

    struct Reply
    {
        Reply() = default;
        Reply (int statusCode, std::string replyBody = {}, std::string type = "application/json", int delay = 0,
               bool hangs = false, std::string redirectTo = {})
            : status (statusCode), body (std::move (replyBody)), contentType (std::move (type)), delayMs (delay),
              hang (hangs), location (std::move (redirectTo))
        {
        }

        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        int delayMs = 0;
        bool hang = false;
        std::string location;   // sent as Location (with a 3xx status)
        int dripIntervalMs = 0; // > 0: the body goes out one byte (or dripBytes) at a time
        size_t dripBytes = 1;
        std::vector<std::pair<std::string, std::string>> headers;
        size_t declaredLength = 0; // > body size: announces this length, sends the body, closes
    };

    struct Recorded
    {
        std::string method, path, query, body;
        std::map<std::string, std::string> headers; // names in lower case
    };

    explicit TestWebServer (Kind kind);
    ~TestWebServer();

    int port() const { return boundPort; }
    juce::String baseUrl() const; // "https://127.0.0.1:<port>" (or http)

    void reply (const std::string& path, Reply reply);
    void replyOnce (const std::string& path, Reply reply);
    // Answers every call of that path from the recorded request (after any replyOnce left).
    void handle (const std::string& path, std::function<Reply (const Recorded&)> handler);

    std::vector<Recorded> requests() const;
    size_t requestCount (const std::string& path) const;
    // Waits until count requests for path have arrived; false after timeoutMs.
    bool waitForRequests (const std::string& path, size_t count, int timeoutMs) const;

    // The test CA's certificate (and its folder), made when missing.
    static juce::File caFile();
    static juce::File caFolder();
    // A port on 127.0.0.1 that nothing listens on.
    static int closedPort();

private:
    Reply replyFor (const Recorded& request);
    bool sleepUnlessStopping (int ms);

    const Kind kind;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int boundPort = 0;

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool stopping = false;
    std::map<std::string, Reply> replies;
    std::map<std::string, std::deque<Reply>> onceReplies;
    std::map<std::string, std::function<Reply (const Recorded&)>> handlers;
    std::vector<Recorded> recorded;
};
} // namespace mireltest
