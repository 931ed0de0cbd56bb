#pragma once

// Raw HTTP clients of the score overlay server, on the project's loopback socket: a whole
// exchange, a slow reader and an event-stream reader. Ports come from the system (or a free run).
#include "platform/LoopbackSocket.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace mireltest
{
using mirel::platform::LoopbackSocket;

inline long long clockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Reads what arrives until the peer closes, more than maxBytes came, or timeoutMs passed.
// readSize and pauseMs make a slow reader (that many bytes, then a pause).
inline std::string readToEnd (LoopbackSocket& socket, int timeoutMs = 15000, size_t readSize = 65536, int pauseMs = 0,
                              bool* closedByPeer = nullptr, size_t maxBytes = 64u << 20)
{
    std::string got;
    std::vector<char> buffer (readSize);
    const auto end = clockMs() + timeoutMs;
    if (closedByPeer != nullptr)
        *closedByPeer = false;
    while (clockMs() < end && got.size() < maxBytes)
    {
        if (socket.waitUntilReadable ((int) std::max<long long> (1, end - clockMs())) != LoopbackSocket::Wait::ready)
            continue;
        const auto n = socket.readSome (buffer.data(), buffer.size());
        if (n == -1)
            continue;
        if (n <= 0)
        {
            if (closedByPeer != nullptr)
                *closedByPeer = true;
            break;
        }
        got.append (buffer.data(), (size_t) n);
        if (pauseMs > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (pauseMs));
    }
    return got;
}

// Sends the request text and returns everything the server answered until it closed.
inline std::string exchange (int port, const std::string& request, int timeoutMs = 15000)
{
    auto socket = LoopbackSocket::connectTo (port);
    if (! socket.isOpen() || ! socket.sendAll (request, 5000))
        return {};
    return readToEnd (socket, timeoutMs);
}

inline std::string getRequest (const std::string& path, int port, const std::string& method = "GET")
{
    return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string (port) + "\r\n\r\n";
}

struct HttpAnswer
{
    int status = 0;
    std::string head, body;

    // The value of a header line (name in any case), empty when there is none.
    std::string header (const std::string& name) const
    {
        const auto lower = juce::String (name).toLowerCase() + ":";
        for (const auto& line : juce::StringArray::fromLines (juce::String (head)))
            if (line.toLowerCase().startsWith (lower))
                return line.substring (lower.length()).trim().toStdString();
        return {};
    }
};

inline HttpAnswer parseAnswer (const std::string& raw)
{
    HttpAnswer a;
    const auto split = raw.find ("\r\n\r\n");
    a.head = raw.substr (0, split);
    a.body = split == std::string::npos ? std::string() : raw.substr (split + 4);
    if (raw.compare (0, 9, "HTTP/1.1 ") == 0)
        a.status = std::atoi (raw.c_str() + 9);
    return a;
}

// count consecutive free ports, each held by a listening socket of this process (the base in base).
inline std::vector<LoopbackSocket> holdPortRun (int count, int& base)
{
    std::mt19937 random ((unsigned) std::random_device {}());
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        base = 20000 + (int) (random() % 30000);
        std::vector<LoopbackSocket> held;
        for (int p = base; p < base + count; ++p)
        {
            auto s = LoopbackSocket::listenOn (p);
            if (! s.isOpen())
                break;
            held.push_back (std::move (s));
        }
        if ((int) held.size() == count)
            return held;
    }
    base = 0;
    return {};
}

// An open event stream: what arrived so far, read on demand.
struct EventStreamClient
{
    explicit EventStreamClient (int port, int receiveBuffer = 0)
    {
        socket = LoopbackSocket::connectTo (port);
        if (receiveBuffer > 0)
            socket.setBufferSizes (receiveBuffer, 0);
        socket.sendAll (getRequest ("/api/events", port), 5000);
    }

    // Reads until the condition holds for what arrived (true), or timeoutMs passed or the stream
    // ended (false).
    bool readUntil (const std::function<bool (const std::string&)>& condition, int timeoutMs = 10000)
    {
        const auto end = clockMs() + timeoutMs;
        while (! condition (received))
        {
            if (clockMs() > end || ended)
                return false;
            readOnce (50);
        }
        return true;
    }

    // Takes what has arrived by now, without waiting (for a test that keeps its message loop going).
    void readArrived()
    {
        while (readOnce (0))
        {
        }
    }

    // One read of what arrives within waitMs; false when nothing came.
    bool readOnce (int waitMs)
    {
        if (ended || socket.waitUntilReadable (waitMs) != LoopbackSocket::Wait::ready)
            return false;
        char buffer[65536];
        const auto n = socket.readSome (buffer, sizeof (buffer));
        if (n == 0 || n == -2)
            ended = true;
        else if (n > 0)
            received.append (buffer, (size_t) n);
        return n > 0;
    }

    bool readUntilContains (const std::string& text, int timeoutMs = 10000)
    {
        return readUntil ([&] (const std::string& r) { return r.find (text) != std::string::npos; }, timeoutMs);
    }

    // The events after the preamble, as {name, data} of every whole "event:/data:" block.
    std::vector<std::pair<std::string, std::string>> events() const
    {
        std::vector<std::pair<std::string, std::string>> out;
        auto at = received.find ("retry: 1000\n\n");
        if (at == std::string::npos)
            return out;
        at += 13;
        for (auto end = received.find ("\n\n", at); end != std::string::npos; end = received.find ("\n\n", at))
        {
            const auto block = received.substr (at, end - at);
            at = end + 2;
            if (block.compare (0, 7, "event: ") != 0)
                continue;
            const auto lineEnd = block.find ('\n');
            const auto dataAt = block.find ("\ndata: ");
            out.emplace_back (block.substr (7, lineEnd - 7), dataAt == std::string::npos ? std::string() : block.substr (dataAt + 7));
        }
        return out;
    }

    LoopbackSocket socket;
    std::string received;
    bool ended = false;
};
} // namespace mireltest
