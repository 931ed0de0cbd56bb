#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <utility>

namespace mirel::platform
{
// A stream socket on this computer only: TCP bound to 127.0.0.1, or one end of a connected pair.
// Never blocks: reads and writes take what the system takes now, and waits are polls with a time
// limit. Every send is made with MSG_NOSIGNAL, so a peer that hung up never raises SIGPIPE.
// shutdown() may be called from another thread while one waits on the socket: it wakes the wait
// at once, and every later wait reports closed. The descriptor itself is closed only by the owner
// (close() or the destructor), never under another thread's wait.
class LoopbackSocket
{
public:
    enum class Wait
    {
        ready,
        timedOut,
        closed // hung up, failed, or shut down here
    };

    LoopbackSocket() = default;
    ~LoopbackSocket();
    LoopbackSocket (LoopbackSocket&& other) noexcept;
    LoopbackSocket& operator= (LoopbackSocket&& other) noexcept;

    // A listening socket on 127.0.0.1:port (0: a free port the system chooses); not open when the
    // port is taken or out of range.
    static LoopbackSocket listenOn (int port, int backlog = 64);
    // A connection to 127.0.0.1:port, waiting up to timeoutMs for it; not open when refused.
    static LoopbackSocket connectTo (int port, int timeoutMs = 2000);
    // Two connected ends (a local stream pair).
    static std::pair<LoopbackSocket, LoopbackSocket> makePair();

    bool isOpen() const { return fd >= 0; }
    // The system's descriptor (-1 when not open), for handing an end to a child process.
    int descriptor() const { return fd; }
    int localPort() const;

    // Takes a waiting connection of a listening socket; not open when none waits.
    LoopbackSocket accept();

    Wait waitUntilReadable (int timeoutMs);
    Wait waitUntilWritable (int timeoutMs);

    // Up to size bytes that have arrived: the count, 0 when the peer closed, -1 when nothing is
    // there yet, -2 on failure.
    long readSome (void* buffer, size_t size);
    // As much as the system takes now: the count (0 when it takes nothing yet), -1 on failure.
    long sendSome (const void* data, size_t size);
    // Sends everything, waiting for room in slices of at most 100 ms; false when the peer took
    // nothing for stallMs, went away, or stop became true (or shutdown() was called).
    bool sendAll (const void* data, size_t size, int stallMs, const std::atomic<bool>* stop = nullptr);
    bool sendAll (const std::string& text, int stallMs, const std::atomic<bool>* stop = nullptr)
    {
        return sendAll (text.data(), text.size(), stallMs, stop);
    }
    // Ends the sending side, then reads and drops what the peer still sends until it hangs up, for
    // at most maxWaitMs. Closing with unread bytes would reset the connection, and the peer could
    // lose the end of what was sent.
    void lingerUntilPeerCloses (int maxWaitMs);
    // The same without waiting: true when the peer has hung up (or the socket failed).
    bool drainUntilPeerCloses();

    // Asks the system for a smaller (or larger) receive or send buffer.
    void setBufferSizes (int receiveBytes, int sendBytes);

    // Ends both directions and wakes every wait; safe from any thread while the owner waits.
    void shutdown();
    bool isShutDown() const { return shutDown.load(); }
    void close();

private:
    explicit LoopbackSocket (int descriptor) : fd (descriptor) {}
    Wait waitFor (short events, int timeoutMs);

    int fd = -1;
    std::atomic<bool> shutDown { false };

    LoopbackSocket (const LoopbackSocket&) = delete;
    LoopbackSocket& operator= (const LoopbackSocket&) = delete;
};
} // namespace mirel::platform
