/*
 * Serves scripted replies over HTTP or HTTPS on the loopback address, from a thread of its own,
 * and records the requests it handles. A request is recorded first, then its reply is chosen by
 * path and sent whole, late, in pieces, cut short or not at all. One mutex guards the record, the
 * scripts and the stopping flag. One condition variable wakes both tests waiting for requests and
 * replies being held back, so destruction need not sit out a long delay.
 */
#include "TestWebServer.h"
#include "BuildPaths.h"
#include "ChildProcesses.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mireltest
{
int TestWebServer::closedPort()
{
    const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which lets the system choose a free one; getsockname then tells which.
    // The result is 0 if any of this fails.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t length = sizeof (address);
    int port = 0;
    if (fd >= 0 && ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0
        && ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length) == 0)
        port = ntohs (address.sin_port);
    if (fd >= 0)
        ::close (fd); // never listened on: a connection is refused
    return port;
}

juce::File TestWebServer::caFolder()
{
    return juce::File (MIREL_BINARY_DIR).getChildFile ("test-ca");
}

juce::File TestWebServer::caFile()
{
    const auto folder = caFolder();
    // The key's presence stands for the whole set, so the script runs once for a build folder and
    // later tests reuse its files. A failure is reported to gtest, and the path is returned all
    // the same.
    if (! folder.getChildFile ("server.key").existsAsFile())
    {
        const auto script = juce::File (MIREL_SOURCE_DIR).getChildFile ("tests/support/make-test-ca.sh");
        const int child = spawn (juce::File ("/bin/sh"), { script.getFullPathName(), folder.getFullPathName() }, {},
                                 juce::File (MIREL_BINARY_DIR).getChildFile ("test-ca.log"));
        int code = -1;
        if (child < 0 || ! waitFor (child, 60000, &code) || code != 0)
            ADD_FAILURE() << "could not make the test CA with tests/support/make-test-ca.sh";
    }
    return folder.getChildFile ("ca.pem");
}

TestWebServer::TestWebServer (Kind k) : kind (k)
{
    if (kind == Kind::https)
    {
        // Called for its side effect: the certificate and key must exist before SSLServer opens
        // them.
        caFile();
        const auto folder = caFolder();
        server = std::make_unique<httplib::SSLServer> (folder.getChildFile ("server.pem").getFullPathName().toRawUTF8(),
                                                       folder.getChildFile ("server.key").getFullPathName().toRawUTF8());
    }
    else
        server = std::make_unique<httplib::Server>();

    EXPECT_TRUE (server->is_valid());
    // Each connection serves one request, so an idle client does not hold on to a worker.
    server->set_keep_alive_max_count (1);

    // Runs on the server's worker threads, possibly several at once.
    const auto handle = [this] (const httplib::Request& req, httplib::Response& res) {
        Recorded r;
        {
            r.method = req.method;
            r.path = req.path;
            // The query is kept as sent, without decoding: "/a?x=1&y=2" gives "x=1&y=2".
            r.query = req.target.find ('?') != std::string::npos ? req.target.substr (req.target.find ('?') + 1) : "";
            r.body = req.body;
            // Names are stored in lower case, so a test looks up "content-type" however the client
            // spelt it. Of a repeated header the last value stays.
            for (const auto& [name, value] : req.headers)
                r.headers[juce::String (name).toLowerCase().toStdString()] = value;
            // Recorded before any delay, so waitForRequests() also sees requests whose reply
            // hangs. The lock must be gone before replyFor(), which takes the same mutex.
            const std::lock_guard<std::mutex> lock (mutex);
            recorded.push_back (r);
        }
        changed.notify_all();

        const auto reply = replyFor (r);
        if (reply.delayMs > 0 && ! sleepUnlessStopping (reply.delayMs))
            return;
        if (reply.hang)
        {
            // Ten minutes, or until the server is destroyed.
            sleepUnlessStopping (600000);
            return;
        }
        res.status = reply.status;
        for (const auto& [name, value] : reply.headers)
            res.set_header (name, value);
        if (! reply.location.empty())
            res.set_header ("Location", reply.location);
        if (reply.dripIntervalMs > 0)
        {
            // The provider is called after this handler has returned, so it holds copies of what
            // it needs from the reply.
            const auto body = reply.body;
            const int interval = reply.dripIntervalMs;
            // At least one byte, or the body would never end. Ten bytes with dripBytes 4 go out as
            // 4, 4 and 2, with a pause before each piece, the first included.
            const size_t step = std::max<size_t> (1, reply.dripBytes);
            res.set_chunked_content_provider (reply.contentType, [this, body, interval, step] (size_t offset, httplib::DataSink& sink) {
                if (offset >= body.size())
                {
                    sink.done();
                    return true;
                }
                if (! sleepUnlessStopping (interval))
                    return false;
                return sink.write (body.data() + offset, std::min (step, body.size() - offset));
            });
            return;
        }
        // Promises more than it sends, to imitate a broken transfer: with 100 declared and a body
        // of 10, the client gets 10 bytes and then the connection ends. A dripped reply has
        // already returned above, so declaredLength plays no part there.
        if (reply.declaredLength > reply.body.size())
        {
            const auto body = reply.body;
            res.set_content_provider (reply.declaredLength, reply.contentType,
                                      [body] (size_t offset, size_t, httplib::DataSink& sink) {
                                          if (offset >= body.size())
                                              return false; // closes the connection early
                                          return sink.write (body.data() + offset, body.size() - offset);
                                      });
            return;
        }
        res.set_content (reply.body, reply.contentType.c_str());
    };
    // The pattern takes every path, so unscripted ones are recorded too and get replyFor()'s 404.
    server->Get (".*", handle);
    server->Post (".*", handle);
    server->Put (".*", handle);
    server->Delete (".*", handle);

    // Bound before the thread starts, so baseUrl() has its port as soon as the constructor
    // returns. The loop below then waits up to about a second (500 times 2 ms) for the server to
    // run.
    boundPort = server->bind_to_any_port ("127.0.0.1");
    EXPECT_GT (boundPort, 0);
    thread = std::thread ([this] { server->listen_after_bind(); });
    for (int i = 0; i < 500 && ! server->is_running(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
}

TestWebServer::~TestWebServer()
{
    {
        // The flag is set before the server is stopped and the thread joined, since a worker still
        // inside a hanging reply would hold up the join. Setting it under the lock means no
        // sleeper can miss the wake-up.
        const std::lock_guard<std::mutex> lock (mutex);
        stopping = true;
    }
    changed.notify_all();
    server->stop();
    if (thread.joinable())
        thread.join();
}

juce::String TestWebServer::baseUrl() const
{
    return juce::String (kind == Kind::https ? "https" : "http") + "://127.0.0.1:" + juce::String (boundPort);
}

void TestWebServer::reply (const std::string& path, Reply r)
{
    const std::lock_guard<std::mutex> lock (mutex);
    replies[path] = std::move (r);
}

void TestWebServer::replyOnce (const std::string& path, Reply r)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Queued: several calls for one path are used up in order, one a request, before a handler or
    // standing reply gets its turn.
    onceReplies[path].push_back (std::move (r));
}

void TestWebServer::handle (const std::string& path, std::function<Reply (const Recorded&)> handler)
{
    const std::lock_guard<std::mutex> lock (mutex);
    handlers[path] = std::move (handler);
}

TestWebServer::Reply TestWebServer::replyFor (const Recorded& request)
{
    const auto& path = request.path;
    std::function<Reply (const Recorded&)> handler;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // After replyOnce() with 500 and reply() with 200, the first request gets 500 and later
        // ones 200. Paths are compared whole, without the query.
        if (auto once = onceReplies.find (path); once != onceReplies.end() && ! once->second.empty())
        {
            auto r = once->second.front();
            once->second.pop_front();
            return r;
        }
        if (auto found = handlers.find (path); found != handlers.end())
            handler = found->second;
    }
    // Called on a copy and without the lock, so a handler may itself call reply() or requests()
    // without a deadlock.
    if (handler)
        return handler (request);
    const std::lock_guard<std::mutex> lock (mutex);
    if (auto found = replies.find (path); found != replies.end())
        return found->second;
    Reply missing;
    missing.status = 404;
    missing.body = "not scripted";
    missing.contentType = "text/plain";
    return missing;
}

bool TestWebServer::sleepUnlessStopping (int ms)
{
    std::unique_lock<std::mutex> lock (mutex);
    // True when the full time has passed, false once the server is stopping. New requests notify
    // the same variable, but the predicate sends the sleeper back for the time left.
    return ! changed.wait_for (lock, std::chrono::milliseconds (ms), [this] { return stopping; });
}

std::vector<TestWebServer::Recorded> TestWebServer::requests() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return recorded;
}

size_t TestWebServer::requestCount (const std::string& path) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    size_t n = 0;
    for (const auto& r : recorded)
        n += r.path == path ? 1 : 0;
    return n;
}

bool TestWebServer::waitForRequests (const std::string& path, size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock (mutex);
    // Counts from the server's start, not from this call: after two requests, waiting for one more
    // means asking for 3. The count is made here because requestCount() would lock the mutex that
    // is already held.
    return changed.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] {
        size_t n = 0;
        for (const auto& r : recorded)
            n += r.path == path ? 1 : 0;
        return n >= count;
    });
}
} // namespace mireltest
