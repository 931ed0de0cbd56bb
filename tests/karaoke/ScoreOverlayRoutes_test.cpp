// What the score overlay server answers on a real socket: every route and refusal (by a raw
// client and by curl), the exact bytes of a page, a refusal and the stream's start, whole large
// files to fast and slow readers, and clients that hang up mid-body.
#include "karaoke/ScoreOverlayServer.h"
#include "karaoke/ScoreThemes.h"
#include "Resources.h"
#include "platform/JobQueue.h"
#include "platform/Process.h"
#include "services/Sha256.h"
#include "support/OverlayClient.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using karaoke::ScoreOverlayServer;
using mireltest::HttpAnswer;
using mirel::platform::LoopbackSocket;

namespace
{
// The pieces join into one header value that is compared byte for byte. A change to the server's
// policy, even in spacing or order, has to be repeated here.
const std::string csp = "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline' "
                        "https://fonts.googleapis.com; font-src 'self' data: https://fonts.gstatic.com; img-src 'self' "
                        "data:; connect-src 'self'; media-src 'self'";

// Expected pages come from the same embedded resources that the server is built with, so editing a
// built-in theme needs no change in the rows below.
std::string resource (const char* name)
{
    int size = 0;
    const auto* data = mirel::getNamedResource (name, size);
    return std::string (data, (size_t) size);
}

// The fixed seed gives the same bytes on every run. All values from 0 to 255 can occur, so a body
// treated as text and cut at a zero byte would be noticed.
std::string randomBytes (size_t size, unsigned seed)
{
    std::string s (size, '\0');
    juce::Random r ((juce::int64) seed);
    for (auto& c : s)
        c = (char) r.nextInt (256);
    return s;
}

// The parent folders are made first, so callers can name nested paths directly. The assertion
// needs a void function and leaves only this helper; the calling test records the failure but
// carries on.
void write (const juce::File& f, const std::string& bytes)
{
    f.getParentDirectory().createDirectory();
    ASSERT_TRUE (f.replaceWithData (bytes.data(), bytes.size())) << f.getFullPathName();
}

// A started server on a port of the system's choosing among a free run, with user themes.
struct OverlayFixture : ::testing::Test
{
    void SetUp() override
    {
        int base = 0;
        {
            // The run of ports is held only inside these braces. It has to be released before
            // start, or the server would find its own candidates taken.
            auto held = mireltest::holdPortRun (ScoreOverlayServer::portsTried, base);
            ASSERT_GT (base, 0);
        }
        ASSERT_TRUE (server.start (base));
        // The server may try several ports from base on, so the one it really took is read back
        // and used in all requests and Host headers.
        port = server.port();
        themes = karaoke::scoreThemesFolder();
        // The themes folder lies outside the fixture object, so files from an earlier test are
        // cleared first. The server is already running while the new ones are written, so it has
        // to pick up themes without a restart.
        themes.deleteRecursively();
        write (themes.getChildFile ("mytheme/index.html"), "<p>mine</p>");
        write (themes.getChildFile ("mytheme/img/a.png"), png);
        // Four segments after the theme id, one of the paths that must be refused; img/a.png with
        // two is served.
        write (themes.getChildFile ("mytheme/a/b/c/d.png"), "deep");
        write (themes.getChildFile ("mytheme/.env"), "SECRET=1");
        write (themes.getChildFile ("mytheme/notes.txt"), "notes");
        // 9,000,000 bytes is above the largest size served, 8 MiB or 8,388,608 bytes, so this file
        // must answer 404.
        write (themes.getChildFile ("mytheme/big.png"), std::string (9'000'000, 'x'));
        write (themes.getChildFile ("mytheme/x.js"), "x");
        // This folder takes the id of a built-in theme. Its index must never replace the built-in
        // page, while its style.css is still served.
        write (themes.getChildFile ("mirel/index.html"), "<p>not the built-in</p>");
        write (themes.getChildFile ("mirel/style.css"), "p{}");
        write (outside.folder.getChildFile ("secret.png"), "outside");
        // The link itself sits inside the theme but its target does not, so a check on the link's
        // own path alone would let it through.
        ASSERT_EQ (::symlink (outside.folder.getChildFile ("secret.png").getFullPathName().toRawUTF8(),
                              themes.getChildFile ("mytheme/link.png").getFullPathName().toRawUTF8()), 0);
        // A relative target is resolved from the link's own folder, so this one leads to
        // mytheme/img/a.png and stays inside the themes.
        ASSERT_EQ (::symlink ("img/a.png", themes.getChildFile ("mytheme/inner.png").getFullPathName().toRawUTF8()), 0);
    }

    // Returns the raw answer, head and body together, for tests that compare exact bytes. An empty
    // host leaves the Host line out altogether.
    std::string get (const std::string& path, const std::string& host)
    {
        std::string request = "GET " + path + " HTTP/1.1\r\n";
        if (! host.empty())
            request += "Host: " + host + "\r\n";
        return mireltest::exchange (port, request + "\r\n");
    }

    std::string hostPort() const { return "127.0.0.1:" + std::to_string (port); }

    ScoreOverlayServer server;
    int port = 0;
    juce::File themes;
    // Lives apart from the themes folder. It holds the target of the outside link as well as the
    // files that curl writes.
    mireltest::ScopedTempFolder outside { "overlay-outside" };
    // These are random bytes and no real picture, so the image/png answer cannot depend on the
    // contents of the file.
    const std::string png = randomBytes (5000, 3);
};

// One request and the answer it must get. The last three fields have defaults, so a row that
// expects an exact body, no policy header and no curl run can stop after the body.
struct Row
{
    const char* what;
    // The placeholder is needed because the rows are written without the port, which differs from
    // run to run; withPort fills it in just before sending.
    std::string request; // "%PORT%" stands for the server's port
    int status;
    std::string type;
    std::string body; // exact, or (with contains) a stretch of it
    // When false, the policy header must be absent, not merely unchecked.
    bool csp = false;
    bool contains = false;
    // The same request by curl: method, path, Host header (empty: the request is curl's own)
    std::vector<std::string> curl = {};
};

// The search starts again from the front after each replacement. It ends because the digits put in
// can never form the placeholder again.
std::string withPort (std::string s, int port)
{
    for (auto at = s.find ("%PORT%"); at != std::string::npos; at = s.find ("%PORT%"))
        s.replace (at, 6, std::to_string (port));
    return s;
}

// Each header line passed in must bring its own CRLF, since only the blank line that ends the head
// is added here. An empty string therefore makes a request with no Host at all.
std::string req (const std::string& method, const std::string& path, const std::string& hostLines = "Host: 127.0.0.1:%PORT%\r\n")
{
    return method + " " + path + " HTTP/1.1\r\n" + hostLines + "\r\n";
}

// Both clients go through the same checks, and the trace names the row and the client when one of
// them fails.
void expectAnswer (const Row& row, const HttpAnswer& a, const char* client)
{
    SCOPED_TRACE (std::string (row.what) + " by " + client);
    EXPECT_EQ (a.status, row.status) << a.head;
    EXPECT_EQ (a.header ("Content-Type"), row.type);
    EXPECT_EQ (a.header ("Content-Security-Policy"), row.csp ? csp : std::string());
    EXPECT_EQ (a.header ("Access-Control-Allow-Origin"), "") << "never a CORS header";
    // Compares the announced length with the bytes that arrived, so a body cut short or overrun
    // shows up even in rows that look for just a stretch of it.
    EXPECT_EQ (a.header ("Content-Length"), std::to_string (a.body.size()));
    // Bodies are compared inside a plain true check so that a failure prints at most 300 bytes and
    // not a whole page or picture.
    if (row.contains)
        EXPECT_NE (a.body.find (row.body), std::string::npos) << a.body.substr (0, 300);
    else
        EXPECT_TRUE (a.body == row.body) << a.body.substr (0, 300);
}
} // namespace

TEST_F (OverlayFixture, EveryRouteAndRefusalAnswersAsItsRowSays)
{
    const std::string html = "text/html; charset=utf-8", text = "text/plain; charset=utf-8";
    const std::string notFound = "Not found", forbidden = "Open this page from 127.0.0.1";
    const auto neon = resource ("theme_neon_arcade_html");
    const auto mirelPage = resource ("theme_mirel_html");
    // Keeps the placeholder in the curl Host values; the real port is put in when the row runs.
    const std::string p = "%PORT%";
    // The Host rows show that name and port must both match, that letter case is ignored, and that
    // the last of several Host lines decides. The theme rows show that paths are judged after
    // percent-decoding: %5c is refused as a backslash and %00 as a NUL. Empty segments are
    // dropped, so mytheme//img//a.png reaches img/a.png. Refusals under a theme share one plain
    // 404, so the answer does not tell a hidden or oversized file from one that does not exist.
    const std::vector<Row> rows = {
        { "index", req ("GET", "/"), 200, html, "<h1>Mirel Studio: OBS</h1>", true, true, { "GET", "/", "127.0.0.1:" + p } },
        { "index.html", req ("GET", "/index.html"), 200, html, "<title>Mirel Studio score</title>", true, true },
        { "host in capitals", req ("GET", "/api/score", "Host: LOCALHOST:%PORT%\r\n"), 200,
          "application/json; charset=utf-8", "{}", false, false, { "GET", "/api/score", "LOCALHOST:" + p } },
        { "host without port", req ("GET", "/api/score", "Host: 127.0.0.1\r\n"), 403, text, forbidden, false, false,
          { "GET", "/api/score", "127.0.0.1" } },
        { "another port", req ("GET", "/api/score", "Host: 127.0.0.1:1\r\n"), 403, text, forbidden },
        { "IPv6 loopback", req ("GET", "/api/score", "Host: [::1]:%PORT%\r\n"), 403, text, forbidden, false, false,
          { "GET", "/api/score", "[::1]:" + p } },
        { "another name", req ("GET", "/api/score", "Host: rebind.test:%PORT%\r\n"), 403, text, forbidden, false, false,
          { "GET", "/api/score", "rebind.test:" + p } },
        { "no host", req ("GET", "/api/score", ""), 403, text, forbidden },
        { "the last host counts", req ("GET", "/api/score", "Host: evil.test\r\nhOsT:  127.0.0.1:%PORT% \r\n"), 200,
          "application/json; charset=utf-8", "{}" },
        { "a later bad host", req ("GET", "/api/score", "Host: 127.0.0.1:%PORT%\r\nHost: evil.test:%PORT%\r\n"), 403, text, forbidden },
        { "POST", req ("POST", "/api/score"), 405, text, "Read only", false, false, { "POST", "/api/score", "127.0.0.1:" + p } },
        { "lower-case get", req ("get", "/api/score"), 405, text, "Read only" },
        { "request line alone", "GET /\r\n\r\n", 400, text, "Bad request" },
        { "not HTTP", "GET / FTP/1.0\r\n\r\n", 400, text, "Bad request" },
        { "upper-case path", req ("GET", "/API/SCORE"), 404, text, notFound, false, false, { "GET", "/API/SCORE", "127.0.0.1:" + p } },
        { "score", req ("GET", "/api/score?x=1#y"), 200, "application/json; charset=utf-8", "{}" },
        { "sdk", req ("GET", "/mirel/score-sdk.js"), 200, "text/javascript; charset=utf-8", resource ("score_sdk_js") },
        { "built-in", req ("GET", "/score/neon-arcade/"), 200, html, neon, true, false, { "GET", "/score/neon-arcade/", "127.0.0.1:" + p } },
        { "built-in with a query", req ("GET", "/score/neon-arcade/index.html?bg=green"), 200, html, neon, true },
        { "built-in without the slash", req ("GET", "/score/neon-arcade"), 200, html, neon, true },
        { "user index", req ("GET", "/score/mytheme/"), 200, html, "<p>mine</p>", true },
        { "user picture", req ("GET", "/score/mytheme/img/a.png"), 200, "image/png", png, false, false,
          { "GET", "/score/mytheme/img/a.png", "127.0.0.1:" + p } },
        { "empty segments dropped", req ("GET", "/score/mytheme//img//a.png"), 200, "image/png", png },
        { "a link inside the themes", req ("GET", "/score/mytheme/inner.png"), 200, "image/png", png },
        { "four segments", req ("GET", "/score/mytheme/a/b/c/d.png"), 404, text, notFound },
        { "hidden file", req ("GET", "/score/mytheme/.env"), 404, text, notFound },
        { "encoded dots", req ("GET", "/score/mytheme/%2e%2e/x.js"), 404, text, notFound, false, false,
          { "GET", "/score/mytheme/%2e%2e/x.js", "127.0.0.1:" + p } },
        { "dots", req ("GET", "/score/mytheme/../mytheme/x.js"), 404, text, notFound },
        { "backslash", req ("GET", "/score/mytheme/img%5ca.png"), 404, text, notFound },
        { "encoded NUL", req ("GET", "/score/mytheme/x.js%00.png"), 404, text, notFound },
        { "user script", req ("GET", "/score/mytheme/x.js"), 200, "text/javascript; charset=utf-8", "x" },
        { "no type for .txt", req ("GET", "/score/mytheme/notes.txt"), 404, text, notFound },
        { "a 9 MB file", req ("GET", "/score/mytheme/big.png"), 404, text, notFound },
        { "a link to outside", req ("GET", "/score/mytheme/link.png"), 404, text, notFound },
        { "a built-in's name keeps its page", req ("GET", "/score/mirel/"), 200, html, mirelPage, true },
        { "a built-in's name serves its other files", req ("GET", "/score/mirel/style.css"), 200, "text/css; charset=utf-8", "p{}" },
        { "no such theme", req ("GET", "/score/nope/"), 404, text, notFound },
        { "no id", req ("GET", "/score/"), 404, text, notFound },
        { "relative path", req ("GET", "api/score"), 404, text, notFound },
        { "unknown route", req ("GET", "/favicon.ico"), 404, text, notFound },
    };
    for (const auto& row : rows)
    {
        // The raw client sends the request exactly as written, which allows malformed request
        // lines, a missing Host and repeated Host lines.
        expectAnswer (row, mireltest::parseAnswer (mireltest::exchange (port, withPort (row.request, port))), "raw client");
        if (row.curl.empty())
            continue;
        const auto head = outside.folder.getChildFile ("head"), body = outside.folder.getChildFile ("body");
        // Both files are reused by every curl row. Without deleting them, a run that wrote nothing
        // would be judged by the previous row's answer.
        head.deleteFile();
        body.deleteFile();
        // By default curl folds dot segments before sending, so --path-as-is is needed for the
        // path to reach the server unchanged. The -H value replaces curl's own Host line. There is
        // no -f here, because the bodies of refusals are compared too.
        const auto run = mirel::platform::runProgramAndWait (
            "curl", { "-s", "--path-as-is", "-X", row.curl[0], "-H", "Host: " + withPort (row.curl[2], port), "-D",
                      head.getFullPathName(), "-o", body.getFullPathName(), "http://127.0.0.1:" + juce::String (port) + row.curl[1] },
            20000);
        ASSERT_TRUE (run.exited) << row.what;
        // The body is read as bytes, not as text, since the picture rows contain zero bytes and
        // invalid UTF-8.
        juce::MemoryBlock bodyBytes;
        body.loadFileAsData (bodyBytes);
        // The head file has no body in it, so the parsed answer gets its body from the other file
        // before the shared checks run.
        HttpAnswer a = mireltest::parseAnswer (head.loadFileAsString().toStdString());
        a.body.assign (static_cast<const char*> (bodyBytes.getData()), bodyBytes.getSize());
        expectAnswer (row, a, "curl");
    }
}

TEST_F (OverlayFixture, APageARefusalAndTheStreamStartAreExactlyTheseBytes)
{
    // Fixes the order of the headers as well as their values. The length 11 is that of the body
    // <p>mine</p>.
    EXPECT_EQ (get ("/score/mytheme/index.html", hostPort()),
               "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 11\r\nCache-Control: no-store\r\n"
               "X-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\nContent-Security-Policy: "
                   + csp + "\r\nConnection: close\r\n\r\n<p>mine</p>");
    // A refusal carries the same protective headers as a page except for the content policy; 9 is
    // the length of "Not found".
    EXPECT_EQ (get ("/nope", hostPort()),
               "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 9\r\n"
               "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n"
               "Connection: close\r\n\r\nNot found");

    // Before any state the stream starts with "{}", and at once.
    mireltest::EventStreamClient stream (port);
    // No score has been published in this test, so the first event has to come from the server on
    // connecting and not from a change of state.
    ASSERT_TRUE (stream.readUntilContains ("data: {}\n\n"));
    // Unlike the other answers, the stream has no Content-Length and stays open, because its body
    // has no end. The retry field tells the browser to wait 1000 ms before it reconnects.
    EXPECT_EQ (stream.received, "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream; charset=utf-8\r\nCache-Control: no-store\r\n"
                                "X-Content-Type-Options: nosniff\r\nConnection: keep-alive\r\n\r\nretry: 1000\n\n"
                                "event: state\ndata: {}\n\n");
}

TEST_F (OverlayFixture, TheIndexListsEveryThemeWithItsAddressAndSize)
{
    // In the raw string the backslashes belong to the JSON, so the description is A "quoted" &
    // more. With the tag in the name, this covers every character whose escaping is checked below.
    write (themes.getChildFile ("mytheme/theme.json"), R"({"name": "Mine <b>", "description": "A \"quoted\" & more", "width": 640, "height": 360})");
    const auto page = mireltest::parseAnswer (get ("/", hostPort())).body;
    const auto address = "http://127.0.0.1:" + std::to_string (port);
    EXPECT_NE (page.find ("<li><a href=\"/score/neon-arcade/\">Neon Arcade</a> <code>" + address + "/score/neon-arcade/</code> 1280x720 - "),
               std::string::npos)
        << page;
    // Name and description come from a file of the user's and go into HTML, so they must arrive
    // escaped. The size is taken from the same file: 640x360 here against 1280x720 for the
    // built-in above.
    EXPECT_NE (page.find ("<li><a href=\"/score/mytheme/\">Mine &lt;b&gt;</a> <code>" + address
                          + "/score/mytheme/</code> 640x360 - A &quot;quoted&quot; &amp; more</li>"),
               std::string::npos)
        << page;
    // The left search needs the built-in's title and the right one takes the last link to that id.
    // A user entry listed after the built-in would move the right position and make them differ.
    // The address in the code element does not count, as it is not followed by a quote and a
    // bracket.
    EXPECT_EQ (page.find ("/score/mirel/\">Mirel Studio</a>"), page.rfind ("/score/mirel/\">")) << "the built-in one only";
    // Both closing tags together are ten characters, so the list must be the very end of the page.
    EXPECT_EQ (page.substr (page.size() - 10), "</li></ul>");
    EXPECT_NE (page.find (juce::String::fromUTF8 ("Thêm <b>Browser Source</b> trong OBS với một link dưới đây, kích thước gợi ý kèm theo.</p><ul>")
                              .toStdString()),
               std::string::npos);
}

TEST_F (OverlayFixture, WholeLargeFilesReachFastAndSlowReaders)
{
    // Exactly 8,388,608 bytes, right at the limit, so this also checks that the limit itself is
    // still allowed. It goes under img and leaves the refused 9 MB file alone.
    const auto big = randomBytes (8 * 1024 * 1024, 11); // the largest file served
    write (themes.getChildFile ("mytheme/img/big.png"), big);
    // Comparing digests keeps a failure message short, where comparing the bodies could print
    // megabytes.
    const auto expected = sha256Hex (big.data(), big.size());

    const auto out = outside.folder.getChildFile ("fetched.png");
    // Here -f matters: it turns an HTTP error into a nonzero exit status, so an error page cannot
    // pass for a finished download.
    const auto run = mirel::platform::runProgramAndWait (
        "curl", { "-s", "-f", "-o", out.getFullPathName(), "http://127.0.0.1:" + juce::String (port) + "/score/mytheme/img/big.png" }, 60000);
    ASSERT_TRUE (run.exited);
    EXPECT_EQ (run.exitStatus, 0);
    juce::MemoryBlock fetched;
    out.loadFileAsData (fetched);
    EXPECT_EQ (sha256Hex (fetched.getData(), fetched.getSize()), expected) << fetched.getSize();

    // 64 KiB every 100 ms: the server keeps writing as room appears, for the whole body.
    auto slow = LoopbackSocket::connectTo (port);
    // The small buffer keeps the system from taking in much of the file ahead of the reader, so
    // the server really meets a full connection and has to wait.
    slow.setBufferSizes (65536, 0);
    ASSERT_TRUE (slow.sendAll (mireltest::getRequest ("/score/mytheme/img/big.png", port), 5000));
    bool closed = false;
    // At this pace 8 MiB takes at least 128 reads, about 12.8 seconds, well inside the limit of
    // 120 seconds.
    const auto answer = mireltest::parseAnswer (mireltest::readToEnd (slow, 120000, 65536, 100, &closed));
    // The read must have ended because the server closed the connection after the body, and not
    // because time ran out.
    EXPECT_TRUE (closed);
    EXPECT_EQ (answer.status, 200);
    EXPECT_EQ (answer.body.size(), big.size());
    EXPECT_EQ (sha256Hex (answer.body.data(), answer.body.size()), expected);
}

TEST_F (OverlayFixture, ClientsThatHangUpMidBodyLeaveTheServerServing)
{
    // If the signal were ignored in this process, a write that raises it would go unnoticed. With
    // the default action restored, such a write ends the test run at once.
    const auto old = std::signal (SIGPIPE, SIG_DFL); // a raised SIGPIPE ends this process
    write (themes.getChildFile ("mytheme/img/big.png"), randomBytes (8 * 1024 * 1024, 5));
    for (int i = 0; i < 8; ++i)
    {
        auto client = LoopbackSocket::connectTo (port);
        // With little room on the client's side, most of the 8 MiB is still unsent when the client
        // leaves.
        client.setBufferSizes (4096, 0);
        ASSERT_TRUE (client.sendAll (mireltest::getRequest ("/score/mytheme/img/big.png", port), 5000));
        // Each client stops a little later than the one before, from 4096 bytes for the first to
        // 32768 for the eighth, so the hang-ups fall at different points early in the body.
        mireltest::readToEnd (client, 5000, 4096, 0, nullptr, 4096u * (size_t) (i + 1));
        client.close();
    }
    // Every one of those connections ends, and the server answers as before.
    for (int i = 0; i < 500 && server.sharedBlock()->clientCount.load() > 0; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    // The wait above gives up after 500 rounds of 20 ms, or 10 seconds, so a connection that never
    // ends shows up here as a count above zero.
    EXPECT_EQ (server.sharedBlock()->clientCount.load(), 0);
    EXPECT_EQ (mireltest::parseAnswer (get ("/api/score", hostPort())).status, 200);
    // The signal setting belongs to the whole process, so the earlier handler is put back for the
    // tests that follow.
    std::signal (SIGPIPE, old);
}
