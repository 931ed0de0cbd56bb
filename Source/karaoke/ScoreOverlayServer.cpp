/*
 * Answers HTTP on the loopback address with the score pages, the state as JSON and a live event
 * stream. An accept loop hands each client to a job that reads one request, lets route build the
 * answer and, for the event path, goes on in streamEvents. The owner's setState and pushEvent only
 * change Shared under its lock, and the streams notice by comparing a state version and event
 * sequence numbers on each round. Stopping raises flags and shuts the sockets down so that blocked
 * waits return, then waits for the queues. Shared survives that, so a later start carries on with
 * the same state and numbering.
 */
#include "karaoke/ScoreOverlayServer.h"

#include "Resources.h"
#include "karaoke/OverlayHttp.h"
#include "platform/Files.h"
#include "platform/JobQueue.h"
#include "platform/LoopbackSocket.h"
#include "platform/SafePaths.h"
#include "services/JsonWriter.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

using mirel::platform::JobQueue;
using mirel::platform::LoopbackSocket;

namespace karaoke
{
namespace
{
constexpr int acceptWaitMs = 250;
constexpr int lingerMs = 1000;
constexpr int stopWaitMs = 2000;

// Steady time, so a change of the system clock neither cuts a deadline short nor stretches it.
// Only differences between two readings mean anything.
long long overlayClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The text must hold no line break: formatSseEvent puts it behind a single "data: ", and a break
// inside would end that field early.
juce::String oneLineJson (const juce::var& value)
{
    return writeJson (value, JsonLayout::oneLine, 15);
}

// Touches A to Z only, so the result does not depend on the locale and other bytes pass unchanged.
std::string lowerAscii (std::string s)
{
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');
    return s;
}

std::string trimmed (const std::string& s)
{
    const auto first = s.find_first_not_of (" \t");
    if (first == std::string::npos)
        return {};
    // A non-blank character exists at this point, so the search from the end finds one too and the
    // length is at least 1.
    return s.substr (first, s.find_last_not_of (" \t") - first + 1);
}

// Splits at "\n" and drops one "\r" before it, so both line endings work. The result is never
// empty: an empty text gives one empty line, which lets route call front() without a check. A
// final line break adds an empty last line.
std::vector<std::string> splitLines (const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size())
    {
        auto end = text.find ('\n', start);
        if (end == std::string::npos)
            end = text.size();
        auto line = text.substr (start, end - start);
        if (! line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back (std::move (line));
        // With no further line break, end is text.size(), so start becomes one past it and the
        // loop ends.
        start = end + 1;
    }
    return lines;
}

// Runs of spaces and tabs count as one separator, and blanks at either end give no empty part:
// "GET  / HTTP/1.1 " yields three parts.
std::vector<std::string> splitAtBlanks (const std::string& line)
{
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const auto start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            parts.push_back (line.substr (start, i - start));
    }
    return parts;
}

int hexValue (char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes in a single pass, so "%252e" becomes "%2e" and is not decoded again. A "%" without two
// hex digits behind it is copied as it stands, and "+" becomes a space. The result may hold any
// byte, NUL included, which themeSegment sorts out later.
std::string urlDecoded (const std::string& s)
{
    std::string out;
    out.reserve (s.size());
    for (size_t i = 0; i < s.size(); ++i)
    {
        if (s[i] == '+')
            out += ' ';
        else if (s[i] == '%' && i + 2 < s.size() && hexValue (s[i + 1]) >= 0 && hexValue (s[i + 2]) >= 0)
        {
            out += (char) (hexValue (s[i + 1]) * 16 + hexValue (s[i + 2]));
            i += 2;
        }
        else
            out += s[i];
    }
    return out;
}

// The leading decimal number of a text (0 when it does not begin with a digit), saturated.
long long leadingNumber (const std::string& s)
{
    long long n = 0;
    for (char c : s)
    {
        if (c < '0' || c > '9')
            break;
        // The cap keeps n * 10 far below the limit of long long however many digits follow;
        // "8080abc" gives 8080.
        n = std::min<long long> (n * 10 + (c - '0'), 1LL << 40);
    }
    return n;
}

// Only pages opened as this server (by its address and port) may read it: a page of another name
// that resolves here (DNS rebinding) is refused.
bool hostIsAllowed (const std::vector<std::string>& lines, int serverPort)
{
    std::string host;
    for (size_t i = 1; i < lines.size(); ++i)
        if (lowerAscii (lines[i].substr (0, 5)) == "host:")
            host = lowerAscii (trimmed (lines[i].substr (5)));
    const auto colon = host.rfind (':');
    const auto name = colon == std::string::npos ? host : host.substr (0, colon);
    const auto number = leadingNumber (colon == std::string::npos ? host : host.substr (colon + 1));
    return (name == "127.0.0.1" || name == "localhost") && (serverPort == 0 || number == serverPort);
}

ScoreOverlayServer::Response answer (std::string bytes)
{
    return { std::move (bytes), false };
}

ScoreOverlayServer::Response notFound()
{
    return answer (writeTextResponse (404, "Not Found", "Not found"));
}

// There is no Content-Length because the body goes on until the connection closes. The "retry"
// line already belongs to the stream and tells the browser to wait 1000 ms before it reconnects.
std::string eventStreamPreamble()
{
    return "HTTP/1.1 200 OK\r\n"
           "Content-Type: text/event-stream; charset=utf-8\r\n"
           "Cache-Control: no-store\r\n"
           "X-Content-Type-Options: nosniff\r\n"
           "Connection: keep-alive\r\n"
           "\r\n"
           "retry: 1000\n\n";
}

std::string indexPage (int port)
{
    juce::String html ("<!doctype html><meta charset=utf-8><title>Mirel Studio score</title><style>body{font:15px "
                       "system-ui,sans-serif;background:#0b1020;color:#e2e8f0;padding:32px;max-width:760px}a{color:#5eead4}"
                       "code{background:#111824;padding:2px 6px;border-radius:6px}li{margin:10px 0}</style>"
                       "<h1>Mirel Studio: OBS</h1><p>");
    // Goes through fromUTF8 because the text holds bytes outside ASCII, which JUCE's plain char
    // constructor does not accept.
    html << juce::String::fromUTF8 ("Thêm <b>Browser Source</b> trong OBS với một link dưới đây, kích thước gợi ý kèm theo.")
         << "</p><ul>";
    for (const auto& t : listUserScoreThemes())
    {
        html << "<li><a href=\"/score/" << t.id << "/\">" << escapeHtml (t.name) << "</a> <code>http://127.0.0.1:"
             << port << "/score/" << t.id << "/</code> " << t.width << "x" << t.height;
        if (t.description.isNotEmpty())
            html << " - " << escapeHtml (t.description);
        html << "</li>";
    }
    html << "</ul>";
    return html.toStdString();
}

// A theme id or path segment of the decoded path, or empty when it is not a valid one (bytes
// outside ASCII, NUL included, never reach the text conversion).
juce::String themeSegment (const std::string& bytes)
{
    // Both comparisons are needed: where char is signed, bytes from 0x80 up are negative and the
    // first one catches them; where it is unsigned, the second does.
    for (const auto c : bytes)
        if (c <= 0 || c >= 0x7f)
            return {};
    const juce::String text (bytes.c_str());
    return isValidThemeId (text) ? text : juce::String();
}

// Takes what follows "/score/", such as "neon/img/a.png": the part before the first slash is the
// theme id, the rest a path inside that theme's folder. Each kind of failure gives the same 404,
// so the answer does not tell why.
ScoreOverlayServer::Response themeFile (const std::string& rest)
{
    const auto slash = rest.find ('/');
    const auto id = themeSegment (rest.substr (0, slash));
    auto file = slash == std::string::npos ? std::string() : rest.substr (slash + 1);
    if (id.isEmpty())
        return notFound();
    if (file.empty() || file == "index.html")
    {
        int size = 0;
        // A built-in page wins over a folder with the same id, but only for the index page. Other
        // files of that id are still looked up on disk.
        if (const auto* page = builtInScoreThemePage (id, size))
            return answer (writeHttpResponse (200, "OK", "text/html; charset=utf-8", page, (size_t) size, true));
        file = "index.html";
    }
    juce::StringArray segments;
    size_t start = 0;
    while (start <= file.size())
    {
        auto end = file.find ('/', start);
        if (end == std::string::npos)
            end = file.size();
        // Empty segments are skipped, so "img//a.png" equals "img/a.png". Each remaining one must
        // pass the id check by itself before the path is joined again.
        if (end > start)
        {
            const auto segment = file.substr (start, end - start);
            const auto text = themeSegment (segment);
            if (text.isEmpty())
                return notFound();
            segments.add (text);
        }
        start = end + 1;
    }
    // No segment is left when the file part was only slashes. Three segments allow two folder
    // levels below the theme, as in "a/b/c.png".
    if (segments.isEmpty() || segments.size() > 3)
        return notFound();
    // The last segment alone decides the type, and a name with no known type is refused before the
    // disk is touched.
    const auto type = mimeTypeFor (segments[segments.size() - 1]);
    if (type.isEmpty())
        return notFound();
    const auto root = scoreThemesFolder();
    const auto path = root.getChildFile (id).getChildFile (segments.joinIntoString ("/"));
    // The real path must lie in the real themes folder: a link inside a theme may point anywhere.
    if (! mirel::platform::isInsideFolder (path, root))
        return notFound();
    const auto bytes = mirel::platform::readSmallRegularFile (mirel::platform::realPathOf (path),
                                                              ScoreOverlayServer::maxThemeFileBytes);
    if (! bytes)
        return notFound();
    return answer (writeHttpResponse (200, "OK", type, bytes->getData(), bytes->getSize(), type.startsWith ("text/html")));
}
} // namespace

//==============================================================================
// The threads' side: an accept loop and one job per connection, all holding the hub by shared
// ownership, so a job that outlives the listener still finds what it uses.
struct OverlayHub
{
    std::shared_ptr<ScoreOverlayServer::Shared> shared;
    LoopbackSocket socket;
    std::atomic<bool> stop { false };
    std::mutex lock; // the live connections' sockets
    // Not owned: each pointer leads into a living OverlayConnection, which takes it out under the
    // lock before its socket goes.
    std::vector<LoopbackSocket*> clients;
};

// One accepted client, counted and reachable for the stop's shutdown while it lives. It goes
// when its job ends, or with the job when the queue drops it.
struct OverlayConnection
{
    // The hub keeps the address of the member socket, so the object must stay in place; acceptLoop
    // therefore creates it behind a shared_ptr.
    OverlayConnection (std::shared_ptr<OverlayHub> h, LoopbackSocket s) : hub (std::move (h)), socket (std::move (s))
    {
        hub->shared->clientCount.fetch_add (1);
        const std::lock_guard<std::mutex> sl (hub->lock);
        hub->clients.push_back (&socket);
    }

    ~OverlayConnection()
    {
        {
            const std::lock_guard<std::mutex> sl (hub->lock);
            // Leaves the list before the socket closes, so the listener's destructor, which walks
            // the list under the same lock, never shuts down a closed or destroyed socket.
            hub->clients.erase (std::remove (hub->clients.begin(), hub->clients.end(), &socket), hub->clients.end());
        }
        socket.close();
        // Comes last, so the place counts as free only once the socket is closed.
        hub->shared->clientCount.fetch_sub (1);
    }

    const std::shared_ptr<OverlayHub> hub;
    LoopbackSocket socket;
};

// One listening period: the socket, the accept job and the client jobs. Destroying it is how the
// server stops.
class ScoreOverlayServer::Listener
{
public:
    explicit Listener (std::shared_ptr<Shared> s) : hub (std::make_shared<OverlayHub>())
    {
        hub->shared = std::move (s);
    }

    ~Listener()
    {
        // Both flags are raised before any socket is shut down, so a thread woken by the shutdown
        // finds its reason to leave. A client registered after the walk over the list still ends,
        // because serve tests hub->stop before it reads and again before it answers.
        hub->shared->stopping.store (true);
        hub->stop.store (true);
        hub->socket.shutdown();
        {
            const std::lock_guard<std::mutex> sl (hub->lock);
            for (auto* c : hub->clients)
                c->shutdown();
        }
        // Every wait wakes at the shutdowns; the queues wait for the jobs and never kill them.
        acceptQueue.shutdown (stopWaitMs);
        clientQueue->shutdown (stopWaitMs);
        hub->shared->port.store (0);
    }

    // A failed attempt changes nothing, so bindLoopback can call this again with the next port.
    bool listenOn (int port)
    {
        auto socket = LoopbackSocket::listenOn (port);
        if (! socket.isOpen())
            return false;
        hub->socket = std::move (socket);
        // The destructor of an earlier listener left this flag set in the Shared block, and
        // streamEvents would return at once if it stayed.
        hub->shared->stopping.store (false);
        hub->shared->port.store (port);
        if (! started)
        {
            started = true;
            // Posted after the socket and the port are in place, since the loop waits on that
            // socket and route compares the Host header with that port. The job holds its own
            // references to the hub and the client queue.
            acceptQueue.post ([h = hub, q = clientQueue] (JobQueue::Control&) { acceptLoop (h, *q); });
        }
        return true;
    }

private:
    static void acceptLoop (const std::shared_ptr<OverlayHub>& hub, JobQueue& clientQueue);
    static void serve (OverlayHub& hub, LoopbackSocket& socket);

    std::shared_ptr<OverlayHub> hub;
    bool started = false;
    // Shared with the accept job, which posts to it: a job that outlived the stop posts into a
    // queue that is shut down (and drops the job) instead of a destroyed one.
    std::shared_ptr<JobQueue> clientQueue = std::make_shared<JobQueue> ("Mirel score client", maxConnections);
    JobQueue acceptQueue { "Mirel score overlay", 1 };
};

void ScoreOverlayServer::Listener::acceptLoop (const std::shared_ptr<OverlayHub>& hub, JobQueue& clientQueue)
{
    auto& shared = *hub->shared;
    // Refused clients, closed once they have read the answer and hung up (or after lingerMs).
    std::vector<std::pair<LoopbackSocket, long long>> closing;
    while (! hub->stop.load())
    {
        closing.erase (std::remove_if (closing.begin(), closing.end(),
                                       [] (auto& c) { return c.first.drainUntilPeerCloses() || overlayClockMs() > c.second; }),
                       closing.end());
        // Waits only 20 ms while refused clients are pending, so they are drained and dropped
        // soon; otherwise an idle loop wakes every acceptWaitMs.
        const auto wait = hub->socket.waitUntilReadable (closing.empty() ? acceptWaitMs : 20);
        if (wait == LoopbackSocket::Wait::closed)
            break;
        if (wait == LoopbackSocket::Wait::timedOut)
            continue;
        auto client = hub->socket.accept();
        if (! client.isOpen())
            continue;
        if (hub->stop.load())
            break;
        // Only this loop adds connections and other threads only remove them, so the count cannot
        // rise between this test and the new connection below.
        if (shared.clientCount.load() >= maxConnections)
        {
            client.sendAll (writeTextResponse (503, "Busy", "Too many connections"), 100, &hub->stop);
            // Closing a TCP socket with unread input can send a reset that destroys the answer on
            // its way, so the client is kept and drained for a while.
            if (! client.drainUntilPeerCloses())
                closing.emplace_back (std::move (client), overlayClockMs() + lingerMs);
            continue;
        }
        // Counted from here until the job's connection goes, so the check above never lets a
        // seventeenth in.
        auto connection = std::make_shared<OverlayConnection> (hub, std::move (client));
        // The job's copy of the pointer keeps the connection alive, so its count and list entry go
        // whether the job runs or is dropped.
        clientQueue.post ([connection] (JobQueue::Control&) { serve (*connection->hub, connection->socket); });
    }
}

void ScoreOverlayServer::Listener::serve (OverlayHub& hub, LoopbackSocket& socket)
{
    std::string request;
    // One deadline covers the whole request, so a client sending a byte now and then gets no more
    // time than a silent one.
    const auto deadline = overlayClockMs() + requestTimeoutMs;
    char buffer[1024];
    while (! hub.stop.load() && request.size() < (size_t) maxRequestBytes)
    {
        const auto left = deadline - overlayClockMs();
        if (left <= 0)
            break;
        // Waits in slices of at most 100 ms so that the loop also looks at the stop flag.
        const auto wait = socket.waitUntilReadable ((int) std::min<long long> (left, 100));
        if (wait == LoopbackSocket::Wait::timedOut)
            continue;
        if (wait == LoopbackSocket::Wait::closed)
            break;
        // Asks for no more than the room left, so the request never grows past maxRequestBytes.
        const auto n = socket.readSome (buffer, std::min (sizeof (buffer), (size_t) maxRequestBytes - request.size()));
        if (n == -1)
            continue;
        if (n <= 0)
            break;
        // The end mark may be split between two reads, for instance "\r\n\r" and then "\n", so the
        // search goes back three bytes.
        const auto from = request.size() >= 3 ? request.size() - 3 : 0;
        request.append (buffer, (size_t) n);
        if (request.find ("\r\n\r\n", from) != std::string::npos)
            break;
    }
    if (hub.stop.load())
        return;
    // Also reached after a timeout, a full buffer or a hang-up. What has arrived is then judged as
    // it is, and an empty or cut request line gets a 400.
    const auto response = route (*hub.shared, request);
    // A stream starts after the events queued before its preamble: one pushed once the client
    // has the preamble is sent, however late this thread runs.
    juce::int64 streamFrom = 0;
    if (response.stream)
    {
        const juce::ScopedLock sl (hub.shared->lock);
        // If the next event will be number 5, this gives 4, and streamEvents sends only numbers
        // above it.
        streamFrom = hub.shared->nextSequence - 1;
    }
    if (socket.sendAll (response.bytes, writeStallMs, &hub.stop) && response.stream)
        streamEvents (*hub.shared, socket, hub.stop, streamFrom);
    if (! hub.stop.load())
        socket.lingerUntilPeerCloses (lingerMs);
}

//==============================================================================
ScoreOverlayServer::ScoreOverlayServer() : shared (std::make_shared<Shared>()) {}

ScoreOverlayServer::~ScoreOverlayServer()
{
    stop();
}

bool ScoreOverlayServer::start (int preferredPort)
{
    if (isRunning())
        return true;
    // The old listener's destructor writes port 0 and the stopping flag into Shared, so it has to
    // finish before listenOn sets both anew.
    listener.reset();
    listener = std::make_unique<Listener> (shared);
    // With the clamp, 80 becomes 1024 and the ports 1024 to 1033 are tried; the highest ever tried
    // is 65009, still a valid port.
    if (bindLoopback (*listener, std::clamp (preferredPort, 1024, 65000)))
        return true;
    listener.reset();
    return false;
}

bool ScoreOverlayServer::bindLoopback (Listener& l, int firstPort)
{
    // Keeps firstPort + portsTried within int: 2147483637 + 10 is exactly the largest value, one
    // more would overflow.
    if (firstPort >= 2147483638)
        return false;
    for (int port = firstPort; port < firstPort + portsTried; ++port)
        if (l.listenOn (port))
            return true;
    return false;
}

void ScoreOverlayServer::stop()
{
    listener.reset();
}

bool ScoreOverlayServer::isRunning() const
{
    return listener != nullptr && shared->port.load() > 0;
}

juce::String ScoreOverlayServer::themeUrl (const juce::String& themeId) const
{
    if (! isRunning())
        return {};
    return "http://127.0.0.1:" + juce::String (shared->port.load()) + "/score/" + themeId + "/";
}

void ScoreOverlayServer::setState (const juce::var& state)
{
    // The text is made before the lock is taken, so the streams are not held up by the conversion.
    const auto text = oneLineJson (state);
    const juce::ScopedLock sl (shared->lock);
    if (text != shared->stateText)
    {
        shared->stateText = text;
        // Each stream remembers the version it sent last, so this step alone makes them all send
        // the state again. Several changes within one round reach the viewer as the newest state
        // only.
        ++shared->stateVersion;
    }
}

void ScoreOverlayServer::pushEvent (const juce::String& name, const juce::var& payload)
{
    const auto data = oneLineJson (payload);
    const juce::ScopedLock sl (shared->lock);
    // Numbering and queueing happen under one lock, so the deque stays sorted by sequence.
    shared->events.push_back ({ shared->nextSequence++, name, data });
    // Event 65 pushes out event 1. A stream that had not sent it yet skips it without notice,
    // since it only looks for higher numbers.
    while (shared->events.size() > (size_t) maxQueuedEvents)
        shared->events.pop_front();
}

std::string ScoreOverlayServer::formatSseEvent (const juce::String& name, const juce::String& data)
{
    // The blank line at the end is what makes the client deliver the event.
    return "event: " + name.toStdString() + "\ndata: " + data.toStdString() + "\n\n";
}

// Checks run from the form of the request to its method, its host and then its path. It does no
// socket work: for the event path it returns just the preamble with the stream flag, and serve
// does the rest.
ScoreOverlayServer::Response ScoreOverlayServer::route (Shared& shared, const std::string& request)
{
    const auto lines = splitLines (request);
    const auto parts = splitAtBlanks (lines.front());
    if (parts.size() < 3 || parts[2].compare (0, 5, "HTTP/") != 0)
        return answer (writeTextResponse (400, "Bad Request", "Bad request"));
    if (parts[0] != "GET")
        return answer (writeTextResponse (405, "Method Not Allowed", "Read only"));
    const int port = shared.port.load();
    if (! hostIsAllowed (lines, port))
        return answer (writeTextResponse (403, "Forbidden", "Open this page from 127.0.0.1"));

    auto target = parts[1];
    // The query is cut off before decoding, so an encoded "%3F" stays part of the path instead of
    // starting a query.
    target = target.substr (0, target.find ('?'));
    target = target.substr (0, target.find ('#'));
    const auto path = urlDecoded (target);
    // Tested on the decoded text, so "%2e%2e" is caught just like "..".
    if (path.find ("..") != std::string::npos || path.find ('\\') != std::string::npos || path.empty() || path[0] != '/')
        return notFound();

    if (path == "/" || path == "/index.html")
        return answer (writeHttpResponse (200, "OK", "text/html; charset=utf-8", indexPage (port), true));
    if (path == "/api/score")
    {
        juce::String state;
        {
            // Only the copy is made under the lock; the answer is built after it is released.
            const juce::ScopedLock sl (shared.lock);
            state = shared.stateText;
        }
        return answer (writeHttpResponse (200, "OK", "application/json; charset=utf-8", state.toStdString(), false));
    }
    if (path == "/api/events")
        return { eventStreamPreamble(), true };
    if (path == "/mirel/score-sdk.js")
    {
        int size = 0;
        const auto* sdk = mirel::getNamedResource ("score_sdk_js", size);
        return answer (writeHttpResponse (200, "OK", "text/javascript; charset=utf-8", sdk, (size_t) size, false));
    }
    static const std::string themePrefix ("/score/");
    if (path.compare (0, themePrefix.size(), themePrefix) == 0)
        return themeFile (path.substr (themePrefix.size()));
    return notFound();
}

// Adds two queues, because the kernel acknowledges bytes before the program reads them: with a
// stalled reader the send queue can be empty while its receive queue is full.
long long ScoreOverlayServer::unreadBytes (int fd)
{
    int queued = 0;
    if (::ioctl (fd, SIOCOUTQ, &queued) != 0)
        return -1;
    sockaddr_in local {}, peer {};
    socklen_t localSize = sizeof (local), peerSize = sizeof (peer);
    if (::getsockname (fd, reinterpret_cast<sockaddr*> (&local), &localSize) != 0
        || ::getpeername (fd, reinterpret_cast<sockaddr*> (&peer), &peerSize) != 0 || local.sin_family != AF_INET)
        return -1;
    // The reader's socket (on this machine) is looked up by its addresses, from its side.
    const int diag = ::socket (AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (diag < 0)
        return -1;
    // Limits the wait for the kernel's reply to 200 ms, as the streaming thread is blocked
    // meanwhile.
    const timeval wait { 0, 200000 };
    ::setsockopt (diag, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof (wait));
    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } ask {};
    ask.header.nlmsg_len = sizeof (ask);
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST;
    ask.request.sdiag_family = AF_INET;
    ask.request.sdiag_protocol = IPPROTO_TCP;
    ask.request.idiag_states = ~0u;
    // Source and destination are swapped against this side's view, since the socket asked about is
    // the reader's own. Ports and addresses are copied unconverted, being in network byte order on
    // both sides.
    ask.request.id.idiag_sport = peer.sin_port;
    ask.request.id.idiag_dport = local.sin_port;
    std::memcpy (&ask.request.id.idiag_src[0], &peer.sin_addr, 4);
    std::memcpy (&ask.request.id.idiag_dst[0], &local.sin_addr, 4);
    // Means that no cookie is known, so the kernel matches by addresses and ports alone.
    ask.request.id.idiag_cookie[0] = ask.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    // If the lookup below fails or finds no socket, the send queue's figure is returned by itself.
    long long unread = queued;
    alignas (nlmsghdr) char reply[4096];
    if (::send (diag, &ask, sizeof (ask), 0) == (ssize_t) sizeof (ask))
    {
        const auto n = ::recv (diag, reply, sizeof (reply), 0);
        const auto* h = reinterpret_cast<const nlmsghdr*> (reply);
        if (n >= (ssize_t) NLMSG_LENGTH (sizeof (inet_diag_msg)) && h->nlmsg_type == SOCK_DIAG_BY_FAMILY)
            unread += static_cast<const inet_diag_msg*> (NLMSG_DATA (h))->idiag_rqueue;
    }
    ::close (diag);
    return unread;
}

void ScoreOverlayServer::streamEvents (Shared& shared, LoopbackSocket& socket, const std::atomic<bool>& stop,
                                       juce::int64 lastSequence)
{
    // Versions start at 0, so -1 makes each new stream begin with the current state.
    juce::int64 lastVersion = -1;
    auto lastWrite = overlayClockMs();
    // Since when what was sent lies unread (0 while the reader keeps up); looked at a few times a second.
    long long unreadSince = 0, lastLook = 0;
    // A write the client took only some of: its tail goes out before anything new, so the client
    // never sees half an event followed by another.
    std::string pending;
    long long pendingSince = 0;
    char sink[256];
    while (! stop.load() && ! shared.stopping.load())
    {
        const auto roundStart = overlayClockMs();
        // Looked at before this round writes: a reader that keeps up has taken the last round's bytes.
        if (roundStart - lastLook >= 250)
        {
            lastLook = roundStart;
            // An unknown result (-1) counts as keeping up, so a system that does not tell never
            // costs a viewer its connection.
            if (unreadBytes (socket.descriptor()) > 0)
            {
                if (unreadSince == 0)
                    unreadSince = roundStart;
                else if (roundStart - unreadSince >= readerStallMs)
                    return;
            }
            else
                unreadSince = 0;
        }
        if (pending.empty())
        {
            {
                const juce::ScopedLock sl (shared.lock);
                if (shared.stateVersion != lastVersion)
                {
                    pending += formatSseEvent ("state", shared.stateText);
                    lastVersion = shared.stateVersion;
                }
                // With lastSequence 4 and events 3 to 6 queued, 5 and 6 are added and lastSequence
                // becomes 6. The state goes in front of them.
                for (const auto& e : shared.events)
                    if (e.sequence > lastSequence)
                    {
                        pending += formatSseEvent (e.name, e.data);
                        lastSequence = e.sequence;
                    }
            }
            // A line starting with a colon is a comment that event-stream clients ignore; it keeps
            // an idle connection in use.
            if (pending.empty() && roundStart - lastWrite > shared.keepAliveMs.load())
                pending = ":\n\n";
            pendingSince = roundStart;
        }
        if (! pending.empty())
        {
            const auto n = socket.sendSome (pending.data(), pending.size());
            if (n < 0)
                return;
            // A result of 0 removes nothing, and the whole text waits for the next round.
            pending.erase (0, (size_t) n);
            if (pending.empty())
                lastWrite = overlayClockMs();
            else if (overlayClockMs() - pendingSince > streamTailMs)
                return;
        }
        // The rest of the round waits for the client's bytes (dropped) or its leaving.
        for (;;)
        {
            // Counted from the start of the round, so time spent sending is part of the 66 ms and
            // a slow round is followed by the next at once.
            const auto left = roundStart + streamRoundMs - overlayClockMs();
            if (left <= 0)
                break;
            const auto wait = socket.waitUntilReadable ((int) left);
            if (wait == LoopbackSocket::Wait::closed)
                return;
            if (wait == LoopbackSocket::Wait::timedOut)
                break;
            // Input has to be read even though it is not used; otherwise the socket would stay
            // readable and this loop would spin until the round ends.
            const auto n = socket.readSome (sink, sizeof (sink));
            if (n == 0 || n == -2)
                return;
        }
    }
}
} // namespace karaoke
