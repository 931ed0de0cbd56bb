#pragma once

#include "karaoke/ScoreThemes.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <deque>
#include <memory>
#include <string>

namespace mirel::platform
{
class LoopbackSocket;
}

namespace karaoke
{
// Serves the live score to streaming software on 127.0.0.1: theme pages, the current state as
// JSON and an event stream. The state and the queued events live in Shared, which outlives a stop
// and is shared with the server's threads (an accept loop and one job per connection).
class ScoreOverlayServer
{
public:
    static constexpr int portsTried = 10;
    static constexpr int maxConnections = 16;
    static constexpr int maxQueuedEvents = 64;
    static constexpr int requestTimeoutMs = 3000;
    static constexpr int maxRequestBytes = 8192;
    static constexpr juce::int64 maxThemeFileBytes = 8 * 1024 * 1024;
    static constexpr int streamRoundMs = 66;
    // A response whose reader takes nothing for this long is given up.
    static constexpr int writeStallMs = 5000;
    // An event-stream tail not taken within this long ends the stream.
    static constexpr int streamTailMs = 2000;
    // A viewer that leaves what it was sent unread this long is closed (it reconnects by itself).
    static constexpr int readerStallMs = 5000;

    struct Event
    {
        juce::int64 sequence = 0;
        juce::String name, data;
    };

    struct Shared
    {
        juce::CriticalSection lock; // the fields up to nextSequence
        juce::String stateText { "{}" };
        juce::int64 stateVersion = 0;
        std::deque<Event> events; // oldest first
        juce::int64 nextSequence = 1;

        std::atomic<int> port { 0 }; // 0 while not listening
        std::atomic<bool> stopping { false };
        std::atomic<int> clientCount { 0 };
        std::atomic<int> keepAliveMs { 15000 };
    };

    struct Response
    {
        std::string bytes;
        bool stream = false; // the connection goes on as an event stream
    };

    ScoreOverlayServer();
    ~ScoreOverlayServer();

    // Listens on the preferred port (clamped to 1024..65000) or one of the nine after it; true
    // when listening (also when it already was).
    bool start (int preferredPort);
    // Ends every server thread; the state and the queued events stay for a later start.
    void stop();
    bool isRunning() const;
    int port() const { return shared->port.load(); }

    // "http://127.0.0.1:<port>/score/<id>/" while listening, else empty.
    juce::String themeUrl (const juce::String& themeId) const;

    // Stores the state as one-line JSON; a state equal to the stored one changes nothing.
    void setState (const juce::var& state);
    // Queues a named event for the streams (the oldest go past 64).
    void pushEvent (const juce::String& name, const juce::var& payload);

    // The block the server's threads share (holding its lock holds every stream's next round).
    std::shared_ptr<Shared> sharedBlock() const { return shared; }

    // How long a stream with nothing to send waits before a keep-alive comment.
    void setKeepAliveInterval (int ms) { shared->keepAliveMs.store (ms); }

    // The answer to one request's bytes, and whether the connection goes on as an event stream.
    Response route (const std::string& request) const { return route (*shared, request); }
    static Response route (Shared& shared, const std::string& request);

    // "event: <name>\ndata: <data>\n\n"
    static std::string formatSseEvent (const juce::String& name, const juce::String& data);

    // Sends the event stream to a connected client, the events after lastSequence first, until it
    // goes, a tail stays unsent for streamTailMs, what it was sent stays unread for readerStallMs,
    // or stop (or Shared's stopping) is set.
    static void streamEvents (Shared& shared, mirel::platform::LoopbackSocket& socket, const std::atomic<bool>& stop,
                              juce::int64 lastSequence);

    // Bytes sent on the connection that its reader has not taken yet (in this side's send queue
    // and in the reader's receive queue); -1 when the system does not tell.
    static long long unreadBytes (int descriptor);

    class Listener;

private:
    static bool bindLoopback (Listener& listener, int firstPort);
    friend class Listener;

    std::shared_ptr<Shared> shared;
    std::unique_ptr<Listener> listener; // null until started

    JUCE_DECLARE_NON_COPYABLE (ScoreOverlayServer)
};
} // namespace karaoke
