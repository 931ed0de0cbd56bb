#include "platform/LoopbackSocket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mirel::platform
{
namespace
{
// Upper limit of a single poll, so a raised flag is noticed within about 100 ms even if nothing
// wakes the poll.
constexpr int waitSliceMs = 100;

sockaddr_in loopbackAddress (int port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons ((uint16_t) port);
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    return address;
}

int newTcpSocket()
{
    return ::socket (AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

long long socketClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

LoopbackSocket::~LoopbackSocket()
{
    close();
}

// Takes the descriptor and leaves -1 behind, so only one object closes it. Not for use while
// another thread waits on other.
LoopbackSocket::LoopbackSocket (LoopbackSocket&& other) noexcept : fd (other.fd), shutDown (other.shutDown.load())
{
    other.fd = -1;
}

LoopbackSocket& LoopbackSocket::operator= (LoopbackSocket&& other) noexcept
{
    if (this != &other)
    {
        close();
        fd = other.fd;
        shutDown.store (other.shutDown.load());
        other.fd = -1;
    }
    return *this;
}

LoopbackSocket LoopbackSocket::listenOn (int port, int backlog)
{
    if (port < 0 || port > 65535)
        return {};
    LoopbackSocket s (newTcpSocket());
    if (! s.isOpen())
        return {};
    // Lets a restarted server take its port while old connections linger in TIME_WAIT; a port
    // another socket listens on stays refused.
    const int yes = 1;
    ::setsockopt (s.fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));
    const auto address = loopbackAddress (port);
    if (::bind (s.fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0 || ::listen (s.fd, backlog) != 0)
        return {};
    return s;
}

LoopbackSocket LoopbackSocket::connectTo (int port, int timeoutMs)
{
    // Port 0 is refused here, unlike in listenOn, where it asks for a free one.
    if (port <= 0 || port > 65535)
        return {};
    LoopbackSocket s (newTcpSocket());
    if (! s.isOpen())
        return {};
    const auto address = loopbackAddress (port);
    if (::connect (s.fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        // A non-blocking connect that can't finish at once gives EINPROGRESS. Writable then means
        // only that the attempt has ended; SO_ERROR tells whether it succeeded.
        if (errno != EINPROGRESS || s.waitUntilWritable (timeoutMs) != Wait::ready)
            return {};
        int error = 0;
        socklen_t length = sizeof (error);
        if (::getsockopt (s.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return {};
    }
    const int yes = 1;
    ::setsockopt (s.fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof (yes));
    return s;
}

std::pair<LoopbackSocket, LoopbackSocket> LoopbackSocket::makePair()
{
    int fds[2] = { -1, -1 };
    if (::socketpair (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
        return {};
    return { LoopbackSocket (fds[0]), LoopbackSocket (fds[1]) };
}

int LoopbackSocket::localPort() const
{
    sockaddr_in address {};
    socklen_t length = sizeof (address);
    // An end of a socket pair has no port: its family is AF_UNIX, so the answer is 0.
    if (fd < 0 || ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length) != 0 || address.sin_family != AF_INET)
        return 0;
    return ntohs (address.sin_port);
}

LoopbackSocket LoopbackSocket::accept()
{
    if (fd < 0 || shutDown.load())
        return {};
    // The flags are given again, as Linux doesn't pass them on from the listening socket.
    const int client = ::accept4 (fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client < 0)
        return {};
    const int yes = 1;
    ::setsockopt (client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof (yes));
    return LoopbackSocket (client);
}

LoopbackSocket::Wait LoopbackSocket::waitFor (short events, int timeoutMs)
{
    if (fd < 0)
        return Wait::closed;
    const auto end = socketClockMs() + std::max (0, timeoutMs);
    for (;;)
    {
        if (shutDown.load())
            return Wait::closed;
        // Taken before the poll and tested after it, so a timeout of 0 still polls once. With 250
        // ms and no event, the polls last 100, 100 and 50 ms, then one of 0 ends in timedOut.
        const auto left = end - socketClockMs();
        pollfd p { fd, events, 0 };
        const int n = ::poll (&p, 1, (int) std::clamp<long long> (left, 0, waitSliceMs));
        if (n < 0 && errno != EINTR)
            return Wait::closed;
        if (n > 0)
        {
            if (shutDown.load() || (p.revents & (POLLERR | POLLNVAL)) != 0)
                return Wait::closed;
            // Tested before POLLHUP, so bytes that arrived before the peer hung up are still read.
            if ((p.revents & events) != 0)
                return Wait::ready;
            if ((p.revents & POLLHUP) != 0)
                return Wait::closed;
        }
        if (left <= 0)
            return Wait::timedOut;
    }
}

LoopbackSocket::Wait LoopbackSocket::waitUntilReadable (int timeoutMs)
{
    return waitFor (POLLIN, timeoutMs);
}

LoopbackSocket::Wait LoopbackSocket::waitUntilWritable (int timeoutMs)
{
    return waitFor (POLLOUT, timeoutMs);
}

// size must be above 0, since a result of 0 stands for a closed peer.
long LoopbackSocket::readSome (void* buffer, size_t size)
{
    if (fd < 0)
        return -2;
    for (;;)
    {
        const auto n = ::recv (fd, buffer, size, MSG_DONTWAIT);
        if (n >= 0)
            return (long) n;
        if (errno == EINTR)
            continue;
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? -1 : -2;
    }
}

long LoopbackSocket::sendSome (const void* data, size_t size)
{
    if (fd < 0 || shutDown.load())
        return -1;
    if (size == 0)
        return 0;
    for (;;)
    {
        const auto n = ::send (fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0)
            return (long) n;
        if (errno == EINTR)
            continue;
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    }
}

bool LoopbackSocket::sendAll (const void* data, size_t size, int stallMs, const std::atomic<bool>* stop)
{
    const auto* bytes = static_cast<const char*> (data);
    auto end = socketClockMs() + std::max (0, stallMs);
    while (size > 0)
    {
        if (stop != nullptr && stop->load())
            return false;
        const auto n = sendSome (bytes, size);
        if (n < 0)
            return false;
        bytes += n;
        size -= (size_t) n;
        if (size == 0)
            break;
        // Progress restarts the limit, so stallMs bounds the silence and not the whole send: with
        // 2000, a peer that takes some bytes each second can go on for minutes.
        if (n > 0)
            end = socketClockMs() + std::max (0, stallMs);
        const auto left = end - socketClockMs();
        if (left <= 0)
            return false;
        if (waitUntilWritable ((int) std::min<long long> (left, waitSliceMs)) == Wait::closed)
            return false;
    }
    return true;
}

void LoopbackSocket::setBufferSizes (int receiveBytes, int sendBytes)
{
    if (fd < 0)
        return;
    if (receiveBytes > 0)
        ::setsockopt (fd, SOL_SOCKET, SO_RCVBUF, &receiveBytes, sizeof (receiveBytes));
    if (sendBytes > 0)
        ::setsockopt (fd, SOL_SOCKET, SO_SNDBUF, &sendBytes, sizeof (sendBytes));
}

void LoopbackSocket::lingerUntilPeerCloses (int maxWaitMs)
{
    const auto end = socketClockMs() + std::max (0, maxWaitMs);
    while (! drainUntilPeerCloses())
    {
        const auto left = end - socketClockMs();
        if (left <= 0 || waitUntilReadable ((int) std::min<long long> (left, waitSliceMs)) == Wait::closed)
            break;
    }
}

bool LoopbackSocket::drainUntilPeerCloses()
{
    if (fd < 0)
        return true;
    ::shutdown (fd, SHUT_WR);
    char sink[4096];
    // At most 64 reads of 4096 bytes, 262,144 in one call, so a peer that keeps sending can't hold
    // the caller here.
    for (int i = 0; i < 64; ++i)
    {
        const auto n = readSome (sink, sizeof (sink));
        if (n == -1)
            return false;
        if (n <= 0)
            return true;
    }
    return false;
}

void LoopbackSocket::shutdown()
{
    // Flag first, so a poll woken by the system call below finds it set. The descriptor stays
    // open, as its number could otherwise be reused under a waiting thread.
    shutDown.store (true);
    if (fd >= 0)
        ::shutdown (fd, SHUT_RDWR);
}

// Leaves shutDown as it is. A second call does nothing, as fd is then -1.
void LoopbackSocket::close()
{
    if (fd >= 0)
        ::close (fd);
    fd = -1;
}
} // namespace mirel::platform
