// The score overlay server's connections over time: the event stream (what a new client gets,
// the queue's limit, unchanged states, keep-alive, a client that stops reading), the port
// fallback, the connection limit, requests that arrive in chunks, and stopping with clients.
#include "karaoke/ScoreOverlayServer.h"
#include "platform/JobQueue.h"
#include "services/JsonFields.h"
#include "support/OverlayClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using karaoke::ScoreOverlayServer;
using mireltest::EventStreamClient;
using mirel::platform::LoopbackSocket;

namespace
{
// Gives the server a run of ports that was free a moment ago, and returns the port it really
// listens on, or 0 when no run was found or the start failed. Callers assert a port above 0 before
// they connect.
int startOnFreeRun (ScoreOverlayServer& server)
{
    int base = 0;
    {
        // The sockets in held occupy the run until this inner block closes. Without the block they
        // would still be bound at the start below, and the server would find its ports taken.
        auto held = mireltest::holdPortRun (ScoreOverlayServer::portsTried, base);
    }
    // The port is read back from the server, as another program may take base between the release
    // and the start, and the server then moves on to a later port.
    return base > 0 && server.start (base) ? server.port() : 0;
}

// Builds a JSON object from name and value pairs. The properties keep the order they are given in,
// which the tests that compare whole JSON texts depend on. A repeated name would overwrite the
// earlier value.
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto* o = new juce::DynamicObject();
    for (const auto& [name, value] : members)
        o->setProperty (name, value);
    // DynamicObject is reference counted: the var takes hold of it, so nobody has to delete the
    // raw pointer.
    return juce::var (o);
}

std::vector<std::string> namesOf (const std::vector<std::pair<std::string, std::string>>& events)
{
    std::vector<std::string> names;
    for (const auto& e : events)
        names.push_back (e.first);
    return names;
}

// Polls every 10 ms until the condition holds. The condition is tested before the clock, so one
// that already holds succeeds whatever the timeout, and it gets another try after each sleep. A
// slow condition can overrun the timeout, as the clock is read between tries.
bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const auto end = mireltest::clockMs() + timeoutMs;
    while (! condition())
    {
        if (mireltest::clockMs() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    return true;
}
} // namespace

// 70 events are pushed while the stream is kept from sending, so the queue drops the first 6 and
// keeps 64. With the state sent on connecting, the client sees 65 events.
TEST (ScoreOverlayStream, ANewClientGetsTheStateAndOnlyLaterEventsAtMostTheLast64)
{
    ScoreOverlayServer server;
    const int port = startOnFreeRun (server);
    ASSERT_GT (port, 0);
    // One third has no finite decimal form, so this value also pins down how many digits the JSON
    // text carries.
    server.setState (object ({ { "score", 87 }, { "t", 1.0 / 3.0 } }));
    server.pushEvent ("song", object ({ { "title", "before" } }));

    EventStreamClient stream (port);
    // The client must be connected and served before the pushes. Otherwise the 70 events could
    // count as older than its stream and be left out.
    ASSERT_TRUE (stream.readUntilContains ("event: state\n"));
    // Held under the block's lock, the 70 pushes land between two rounds.
    {
        const auto shared = server.sharedBlock();
        // A juce::CriticalSection can be entered again by the thread that holds it, so pushing
        // from inside this block does not deadlock.
        const juce::ScopedLock sl (shared->lock);
        for (int i = 1; i <= 70; ++i)
            server.pushEvent ("shout", object ({ { "n", i } }));
    }
    // Events arrive in order, so once number 70 is here, whatever was going to come before it has
    // come.
    ASSERT_TRUE (stream.readUntilContains ("data: {\"n\": 70}\n\n"));
    const auto events = stream.events();
    ASSERT_EQ (events.size(), 65u);
    EXPECT_EQ (events[0], (std::pair<std::string, std::string> ("state", "{\"score\": 87, \"t\": 0.333333333333333}")));
    // events[0] is the state, so the shouts start at index 1. The oldest one kept is n = 7 (1 + 6)
    // and the last is n = 70 (64 + 6).
    for (size_t i = 1; i < events.size(); ++i)
        EXPECT_EQ (events[i], (std::pair<std::string, std::string> ("shout", "{\"n\": " + std::to_string (i + 6) + "}")));
    EXPECT_EQ (stream.received.find ("before"), std::string::npos);

    // A second client connecting now gets the same state again, and none of the old events.
    EventStreamClient late (port);
    ASSERT_TRUE (late.readUntilContains ("event: state\n"));
    server.pushEvent ("flash", object ({ { "text", "now" } }));
    ASSERT_TRUE (late.readUntilContains ("event: flash\n"));
    // The flash is newer than the shouts, so any old event sent to this client would stand before
    // it in the list.
    EXPECT_EQ (namesOf (late.events()), (std::vector<std::string> { "state", "flash" }));
}

// Pins the moment from which a stream owes its client events: the client having the preamble. Both
// orders are accepted, a preamble sent while the lock is held and one sent after it, but in either
// the event pushed afterwards has to arrive.
TEST (ScoreOverlayStream, AnEventPushedOnceTheClientHasThePreambleArrivesHoweverLateTheStreamStarts)
{
    ScoreOverlayServer server;
    const int port = startOnFreeRun (server);
    ASSERT_GT (port, 0);
    // While the block's lock is held the stream cannot look at the queue; a preamble that still
    // arrives then must not leave an event pushed after it behind.
    const auto shared = server.sharedBlock();
    // Declared outside the locked block because the same connection is read again after the lock
    // is released.
    std::unique_ptr<EventStreamClient> stream;
    bool pushedWhileHeld = false;
    {
        const juce::ScopedLock sl (shared->lock);
        stream = std::make_unique<EventStreamClient> (port);
        // This short wait may fail without failing the test. A server that needs the lock before
        // it sends the preamble stays silent for the 500 ms, and the push then happens further
        // down.
        if (stream->readUntilContains ("retry: 1000\n\n", 500))
        {
            server.pushEvent ("flash", object ({ { "text", "pushed" } }));
            pushedWhileHeld = true;
        }
    }
    ASSERT_TRUE (stream->readUntilContains ("retry: 1000\n\n"));
    // The event is pushed once in total, here or under the lock, and in both cases after the
    // client has the preamble.
    if (! pushedWhileHeld)
        server.pushEvent ("flash", object ({ { "text", "pushed" } }));
    EXPECT_TRUE (stream->readUntilContains ("event: flash\n")) << (pushedWhileHeld ? "pushed under the lock" : "pushed after");
}

// States are compared by content. Five equal ones produce no event and leave the version alone, so
// the client sees the empty state, 50, the marker and 51.
TEST (ScoreOverlayStream, AnUnchangedStateIsSentOnceAndAChangedOneAgain)
{
    ScoreOverlayServer server;
    const int port = startOnFreeRun (server);
    ASSERT_GT (port, 0);
    EventStreamClient stream (port);
    // A server that was given no state sends an empty object. Waiting for it keeps it from being
    // replaced by the first real state before it is sent.
    ASSERT_TRUE (stream.readUntilContains ("data: {}\n\n"));
    const auto state = object ({ { "score", 50 } });
    server.setState (state);
    ASSERT_TRUE (stream.readUntilContains ("data: {\"score\": 50}"));
    // A new object is built each time, so a comparison of object identity would take each one for
    // a change.
    for (int i = 0; i < 5; ++i)
        server.setState (object ({ { "score", 50 } }));
    server.pushEvent ("song", object ({ { "title", "marker" } })); // the rounds after the equal states
    ASSERT_TRUE (stream.readUntilContains ("marker"));
    server.setState (object ({ { "score", 51 } }));
    ASSERT_TRUE (stream.readUntilContains ("data: {\"score\": 51}"));
    EXPECT_EQ (namesOf (stream.events()), (std::vector<std::string> { "state", "state", "song", "state" }));
    // The version counts changes: 0 to 1 for score 50, and 1 to 2 for score 51. The five repeats
    // add nothing.
    EXPECT_EQ (server.sharedBlock()->stateVersion, 2);
}

TEST (ScoreOverlayStream, AnIdleStreamSendsAKeepAliveCommentAfterTheInterval)
{
    ScoreOverlayServer server;
    // A short interval lets two keep-alives arrive in well under a second of waiting.
    server.setKeepAliveInterval (300);
    const int port = startOnFreeRun (server);
    ASSERT_GT (port, 0);
    EventStreamClient stream (port);
    ASSERT_TRUE (stream.readUntilContains ("data: {}\n\n"));
    const auto afterState = stream.received.size();
    // A keep-alive is a line with just a colon and then a blank line, 3 bytes, so 6 more bytes are
    // two of them. Event stream readers ignore such comment lines, so they make no event.
    ASSERT_TRUE (stream.readUntil ([&] (const std::string& r) { return r.size() >= afterState + 6; }));
    EXPECT_EQ (stream.received.substr (afterState), ":\n\n:\n\n") << "one comment per interval, nothing else";
}

// A write to a slow client may stop in the middle of an event. The stream must then finish that
// event or end, but not start another inside it, or the client would read broken JSON.
TEST (ScoreOverlayStream, AClientThatStopsReadingGetsOnlyWholeEventsBeforeItsStreamEnds)
{
    ScoreOverlayServer server;
    const int port = startOnFreeRun (server);
    ASSERT_GT (port, 0);
    EventStreamClient stuck (port, 262144);
    ASSERT_TRUE (stuck.readUntilContains ("data: {}\n\n"));
    // Large states, changing faster than the rounds, to a client that reads a little now and then
    // for 2 s (so writes go out in parts), and then nothing for 3 s.
    const auto start = mireltest::clockMs();
    char buffer[4096];
    // Each pad is at least 1,000,000 characters, while the client takes at most 4096 bytes in
    // every second round, so it falls behind at once. As i is part of the state, no two are equal
    // and none is skipped as unchanged.
    for (int i = 0; mireltest::clockMs() < start + 5000; ++i)
    {
        server.setState (object ({ { "i", i }, { "pad", juce::String::repeatedString ("ab", 500000 + i) } }));
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        if (mireltest::clockMs() < start + 2000 && i % 2 == 0)
            if (const auto n = stuck.socket.readSome (buffer, sizeof (buffer)); n > 0)
                stuck.received.append (buffer, (size_t) n);
    }
    // The condition is never true, so reading goes on until the stream ends or 30 s pass. Both
    // give false here, and the ended flag on the next line tells them apart.
    ASSERT_FALSE (stuck.readUntil ([] (const std::string&) { return false; }, 30000));
    EXPECT_TRUE (stuck.ended) << "the stream ended";
    const auto events = stuck.events();
    // The empty state from the connection, and at least one of the large ones.
    ASSERT_GE (events.size(), 2u);
    for (const auto& [name, data] : events)
    {
        EXPECT_EQ (name, "state");
        juce::var parsed;
        // A cut or mixed event would fail to parse. The message shows 80 characters, as the whole
        // data can be over a million.
        EXPECT_TRUE (parseJsonSafely (data.data(), data.size(), parsed).wasOk()) << data.substr (0, 80);
    }
    // What follows the last whole event is the start of one that never finished (no event).
    const auto tail = stuck.received.substr (stuck.received.rfind ("\n\n") + 2);
    const std::string eventStart = "event: state\ndata: {\"i\": ";
    // The tail may be empty or shorter than eventStart, so the two are compared over the shorter
    // length. A tail of "event: st" is held against the first 9 characters.
    EXPECT_EQ (tail.substr (0, eventStart.size()), eventStart.substr (0, std::min (tail.size(), eventStart.size())));
    // The search starts at 1 to pass over the tail's own "event:" at position 0.
    EXPECT_EQ (tail.find ("event:", 1), std::string::npos) << "one unfinished event at most";

    // A client that reconnects gets the current state.
    EventStreamClient again (port);
    ASSERT_TRUE (again.readUntilContains ("\n\n", 5000));
    // The pad alone is 1,000,000 characters or more, so this size is reached when the large state
    // really comes through, not just its beginning.
    ASSERT_TRUE (again.readUntil ([] (const std::string& r) { return r.find ("\"pad\"") != std::string::npos && r.size() > 1000000; }));
}

// Two viewers get the same traffic and differ in one thing: one drains its socket each round. The
// other must be closed after about readerStallMs, though its writes still succeed.
TEST (ScoreOverlayStream, AViewerThatLeavesItsEventsUnreadIsClosedAndOneThatReadsStays)
{
    ScoreOverlayServer server;
    const int port = startOnFreeRun (server);
    ASSERT_GT (port, 0);
    EventStreamClient stalled (port), reading (port);
    ASSERT_TRUE (stalled.readUntilContains ("data: {}\n\n"));
    ASSERT_TRUE (reading.readUntilContains ("data: {}\n\n"));
    EXPECT_EQ (ScoreOverlayServer::unreadBytes (stalled.socket.descriptor()), 0) << "the server's end is asked, not this";

    // Small events, far too few to fill any buffer: only the unread bytes tell.
    const auto shared = server.sharedBlock();
    const auto start = mireltest::clockMs();
    int i = 0;
    // Ends as soon as one client is left. The 9 s limit makes a viewer that is not closed fail the
    // checks below instead of looping for ever.
    while (mireltest::clockMs() < start + 9000 && shared->clientCount.load() > 1)
    {
        server.pushEvent ("shout", object ({ { "i", ++i } }));
        // Uses the number just counted up for the event, so after the loop i is still the number
        // in the current state.
        server.setState (object ({ { "i", i } }));
        // Without this the second viewer would leave its bytes unread too and be closed like the
        // first.
        reading.readArrived();
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    const auto closedAfter = mireltest::clockMs() - start;
    EXPECT_EQ (shared->clientCount.load(), 1) << "the stalled viewer is closed";
    // The two limits are loose, 300 ms early and 2.5 s late, as the server measures the stall on
    // its own rounds and not from this test's start.
    EXPECT_GE (closedAfter, ScoreOverlayServer::readerStallMs - 300);
    EXPECT_LT (closedAfter, ScoreOverlayServer::readerStallMs + 2500);
    EXPECT_FALSE (reading.ended);
    // What was left for it ends, and a new stream starts on the current state.
    ASSERT_FALSE (stalled.readUntil ([] (const std::string&) { return false; }, 5000));
    EXPECT_TRUE (stalled.ended);
    EventStreamClient again (port);
    // Nothing was set after the loop, so the new stream's first state must carry the last i.
    ASSERT_TRUE (again.readUntilContains ("{\"i\": " + std::to_string (i) + "}"));
}

// The server tries portsTried ports upwards from the preferred one. Covered are a run partly
// taken, a run wholly taken, and preferred ports outside the accepted range.
TEST (ScoreOverlayStream, TakenPortsAreSkippedAndPreferredPortsClamped)
{
    int base = 0;
    auto held = mireltest::holdPortRun (ScoreOverlayServer::portsTried, base);
    ASSERT_GT (base, 0);
    {
        // The first six taken: the seventh.
        std::vector<LoopbackSocket> firstSix;
        for (int i = 0; i < 6; ++i)
            firstSix.push_back (std::move (held[(size_t) i]));
        // The first six entries were moved from and hold no port any more. Erasing them closes
        // nothing, and firstSix keeps base to base + 5 taken.
        held.erase (held.begin(), held.begin() + 6);
        held.clear(); // the other four are free again
        ScoreOverlayServer server;
        ASSERT_TRUE (server.start (base));
        EXPECT_EQ (server.port(), base + 6);
        EXPECT_EQ (server.themeUrl ("kawaii"), "http://127.0.0.1:" + juce::String (base + 6) + "/score/kawaii/");
        EXPECT_TRUE (server.start (base)) << "already listening";
        EXPECT_EQ (server.port(), base + 6);
    }
    {
        // The block above has closed its server and sockets by now. This call writes a new base,
        // and with the whole run held every try fails.
        auto all = mireltest::holdPortRun (ScoreOverlayServer::portsTried, base);
        ScoreOverlayServer server;
        EXPECT_FALSE (server.start (base));
        EXPECT_FALSE (server.isRunning());
        EXPECT_EQ (server.port(), 0);
        EXPECT_EQ (server.themeUrl ("kawaii"), "");
        all.clear();
        EXPECT_TRUE (server.start (base)) << "a later start tries again";
    }
    struct Clamp
    {
        int preferred, first;
    };
    // Preferred ports are brought into 1024 to 65000 before the search: 80 and -5 become 1024, and
    // 70000 becomes 65000, which leaves room above it for the further tries.
    for (const auto& c : { Clamp { 80, 1024 }, Clamp { 70000, 65000 }, Clamp { -5, 1024 } })
    {
        ScoreOverlayServer server;
        ASSERT_TRUE (server.start (c.preferred)) << c.preferred;
        const int port = server.port();
        EXPECT_GE (port, c.first);
        EXPECT_LT (port, c.first + ScoreOverlayServer::portsTried);
        // Ports from 1024 up may be in use on the machine, so the exact port is not fixed. Each
        // one passed over must refuse this test as well, which shows that it was taken.
        for (int p = c.first; p < port; ++p)
            EXPECT_FALSE (LoopbackSocket::listenOn (p).isOpen()) << "port " << p << " was free, yet skipped";
    }
}

TEST (ScoreOverlayStream, TheSeventeenthConnectionIsTurnedAwayAndStoppingEndsEveryThread)
{
    auto server = std::make_unique<ScoreOverlayServer>();
    // Set before the first start and not again, so the answer after the restart at the end shows
    // that stop() keeps the state.
    server->setState (object ({ { "kept", true } }));
    const int port = startOnFreeRun (*server);
    ASSERT_GT (port, 0);
    std::vector<std::unique_ptr<EventStreamClient>> streams;
    for (int i = 0; i < ScoreOverlayServer::maxConnections; ++i)
    {
        streams.push_back (std::make_unique<EventStreamClient> (port));
        // Waiting for the state makes sure this connection is served and counted before the next
        // one, so the request after the loop really finds every place in use.
        ASSERT_TRUE (streams.back()->readUntilContains ("event: state\n")) << i;
    }
    const auto busy = mireltest::parseAnswer (mireltest::exchange (port, mireltest::getRequest ("/api/score", port)));
    EXPECT_EQ (busy.status, 503);
    // The status line with its line end is 19 characters. The next two show that a header starting
    // with "Co" follows directly.
    EXPECT_EQ (busy.head.substr (0, 21), "HTTP/1.1 503 Busy\r\nCo");
    EXPECT_EQ (busy.body, "Too many connections");
    EXPECT_EQ (busy.header ("Content-Security-Policy"), "");

    // One leaves: a place is free again.
    streams.pop_back();
    // The server notices the closed client some time later, and a request before that still gets
    // 503, so it is repeated until one is answered.
    EXPECT_TRUE (waitUntil ([&] {
        return mireltest::parseAnswer (mireltest::exchange (port, mireltest::getRequest ("/api/score", port))).status == 200;
    }));
    // Once that request's connection has gone too, a sixteenth stream is let in.
    EXPECT_TRUE (waitUntil ([&] { return server->sharedBlock()->clientCount.load() < ScoreOverlayServer::maxConnections; }));
    streams.push_back (std::make_unique<EventStreamClient> (port));
    ASSERT_TRUE (streams.back()->readUntilContains ("event: state\n"));

    // Stopping with 16 streams: every stream ends, and no thread is left behind.
    server->stop();
    EXPECT_FALSE (server->isRunning());
    // Checked straight after stop(), without polling: it has to return with its threads already
    // finished.
    EXPECT_EQ (mirel::platform::JobQueue::lingeringThreads(), 0);
    EXPECT_EQ (server->sharedBlock()->clientCount.load(), 0);
    for (auto& s : streams)
    {
        // Reads what was still on its way until the stream closes. A false result with ended set
        // means a real end and not the 5 s timeout.
        EXPECT_FALSE (s->readUntil ([] (const std::string&) { return false; }, 5000));
        EXPECT_TRUE (s->ended);
    }
    EXPECT_FALSE (LoopbackSocket::connectTo (port, 1000).isOpen());

    // The state survives for the next start.
    ASSERT_TRUE (server->start (port));
    EXPECT_EQ (mireltest::parseAnswer (mireltest::exchange (port, mireltest::getRequest ("/api/score", port))).body, "{\"kept\": true}");
    // Destroys a server that is still running. The destructor has to finish the threads just as
    // stop() does.
    server.reset();
    EXPECT_EQ (mirel::platform::JobQueue::lingeringThreads(), 0);
}

// A request is answered at its blank line, or at the deadline with what has come by then. A
// complete request line is enough for an answer at the deadline, and less than that gives 400.
TEST (ScoreOverlayStream, ARequestInChunksIsAnsweredWhenItsBlankLineArrivesOrAfterThreeSeconds)
{
    ScoreOverlayServer server;
    const int port = startOnFreeRun (server);
    ASSERT_GT (port, 0);
    server.setState (object ({ { "x", 1 } }));
    const std::string host = "Host: 127.0.0.1:" + std::to_string (port) + "\r\n";

    struct Case
    {
        const char* what;
        std::vector<std::string> chunks;
        int status;
        bool waitsForTheDeadline;
    };
    // The second case cuts the blank line between its "\r" and "\n", so the end of the request
    // must be found across two reads. The last has no chunks and just connects.
    const std::vector<Case> cases = {
        { "in four chunks", { "GET /api/sc", "ore HTTP/1.1\r\n", host, "\r\n" }, 200, false },
        { "the blank line split", { "GET /api/score HTTP/1.1\r\n" + host + "\r", "\n" }, 200, false },
        { "never finished, a whole line", { "GET /api/score HTTP/1.1\r\n" + host }, 200, true },
        { "never finished, half a line", { "GET /api/score" }, 400, true },
        { "nothing at all", {}, 400, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Before the connection: the server's wait starts at its accept, which may come before
        // connectTo returns here.
        const auto start = mireltest::clockMs();
        auto client = LoopbackSocket::connectTo (port);
        for (const auto& chunk : c.chunks)
        {
            // The pause keeps the chunks from arriving as one read. Four of them take about 600
            // ms, well before the deadline.
            std::this_thread::sleep_for (std::chrono::milliseconds (150));
            ASSERT_TRUE (client.sendAll (chunk, 5000));
            // Compares addresses, so the last chunk is known by its place even if another has the
            // same text. With no chunks the loop body does not run, and back() is not called on an
            // empty vector.
            if (&chunk != &c.chunks.back())
            {
                char byte;
                // Here -1 means that nothing has arrived yet. An early answer would give 1.
                EXPECT_EQ (client.readSome (&byte, 1), -1) << "answered before the request was whole";
            }
        }
        const auto answer = mireltest::parseAnswer (mireltest::readToEnd (client, 10000));
        EXPECT_EQ (answer.status, c.status);
        if (c.status == 200)
        {
            EXPECT_EQ (answer.body, "{\"x\": 1}");
        }
        // Not a limit on speed: which of the two ends of the wait answered.
        EXPECT_EQ (mireltest::clockMs() - start >= ScoreOverlayServer::requestTimeoutMs, c.waitsForTheDeadline);
    }
}
