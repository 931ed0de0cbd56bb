// The loopback socket: bound to 127.0.0.1 only, taken ports refused, a pair that carries bytes
// both ways, whole sends to a slow reader, no SIGPIPE from a peer that hung up, and a shutdown
// from another thread that wakes a wait.
#include "platform/LoopbackSocket.h"
#include "support/OverlayClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdio>
#include <ifaddrs.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

using mirel::platform::LoopbackSocket;

namespace
{
// Bytes that show a lost, repeated or shifted block. The factor 7919 alone would repeat every 256
// bytes, so i / 251 moves the pattern on: byte 0 is 0, and byte 256 is 1, not 0 again.
std::string patternBytes (size_t size)
{
    std::string s (size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = (char) ((i * 7919 + i / 251) & 0xff);
    return s;
}

// Restores the signal's old handling when it goes.
struct DefaultSigpipe
{
    // An ignored SIGPIPE can be inherited from whatever started the test, and would hide a send
    // that raises it.
    DefaultSigpipe() { old = std::signal (SIGPIPE, SIG_DFL); }
    ~DefaultSigpipe() { std::signal (SIGPIPE, old); }
    void (*old) (int);
};
} // namespace

TEST (LoopbackSocket, ListensOnTheLoopbackAddressOnlyAndRefusesATakenPort)
{
    // Port 0 has the system pick a free one, so the test does not depend on a fixed number;
    // localPort() tells which.
    auto server = LoopbackSocket::listenOn (0);
    ASSERT_TRUE (server.isOpen());
    const int port = server.localPort();
    ASSERT_GT (port, 0);

    // The connection completes in the listener's queue before anyone calls accept(), so one thread
    // can play both sides.
    auto client = LoopbackSocket::connectTo (port);
    ASSERT_TRUE (client.isOpen());
    ASSERT_EQ (server.waitUntilReadable (5000), LoopbackSocket::Wait::ready);
    auto accepted = server.accept();
    ASSERT_TRUE (accepted.isOpen());
    EXPECT_FALSE (server.accept().isOpen()) << "nothing else waits";

    // Another address of this computer does not reach it.
    ifaddrs* interfaces = nullptr;
    ASSERT_EQ (::getifaddrs (&interfaces), 0);
    int others = 0;
    for (auto* i = interfaces; i != nullptr; i = i->ifa_next)
    {
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET)
            continue;
        auto address = *reinterpret_cast<sockaddr_in*> (i->ifa_addr);
        // The whole 127.x.x.x block is loopback: 0x7f000001 in host order, shifted right by 24,
        // leaves 127.
        if (ntohl (address.sin_addr.s_addr) >> 24 == 127)
            continue;
        ++others;
        address.sin_port = htons ((uint16_t) port);
        const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
        EXPECT_NE (::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0) << i->ifa_name;
        ::close (fd);
    }
    ::freeifaddrs (interfaces);
    if (others == 0)
        std::printf ("no other IPv4 address here: only the loopback address was tried\n");

    // -1 and 65536 lie just outside the 16-bit range; port is still held by server, so this has to
    // run before the close below.
    for (int bad : { -1, 65536, port })
        EXPECT_FALSE (LoopbackSocket::listenOn (bad).isOpen()) << bad;
    server.close();
    EXPECT_FALSE (LoopbackSocket::connectTo (port, 1000).isOpen()) << "nobody listens any more";
}

TEST (LoopbackSocket, APairAndATcpConnectionCarryEveryByteBothWays)
{
    auto pair = LoopbackSocket::makePair();
    auto listener = LoopbackSocket::listenOn (0);
    auto tcpClient = LoopbackSocket::connectTo (listener.localPort());
    ASSERT_EQ (listener.waitUntilReadable (5000), LoopbackSocket::Wait::ready);
    auto tcpServer = listener.accept();

    struct Ends
    {
        const char* name;
        LoopbackSocket* a;
        LoopbackSocket* b;
    };
    for (const auto& ends : { Ends { "pair", &pair.first, &pair.second }, Ends { "tcp", &tcpClient, &tcpServer } })
    {
        SCOPED_TRACE (ends.name);
        ASSERT_TRUE (ends.a->isOpen() && ends.b->isOpen());
        char buffer[16];
        // -1 stands for nothing to read yet, while 0 is kept for the end of the stream.
        EXPECT_EQ (ends.b->readSome (buffer, sizeof (buffer)), -1) << "nothing there yet";
        EXPECT_EQ (ends.b->waitUntilReadable (0), LoopbackSocket::Wait::timedOut);

        // 3 MiB each way at once: neither side may stop the other's progress.
        const auto forth = patternBytes (3u << 20), back = patternBytes ((3u << 20) + 17);
        std::string gotForth, gotBack;
        bool sentForth = false, sentBack = false;
        // Four threads, as two ends that each sent everything before reading could fill both
        // directions and stall. Each thread writes one variable of its own, read only after the
        // joins, so no lock is needed. Neither end hangs up, so the readers are given the size to
        // expect.
        std::thread threads[] = {
            std::thread ([&] { sentForth = ends.a->sendAll (forth, 10000); }),
            std::thread ([&] { sentBack = ends.b->sendAll (back, 10000); }),
            std::thread ([&] { gotForth = mireltest::readToEnd (*ends.b, 20000, 65536, 0, nullptr, forth.size()); }),
            std::thread ([&] { gotBack = mireltest::readToEnd (*ends.a, 20000, 65536, 0, nullptr, back.size()); }),
        };
        for (auto& t : threads)
            t.join();
        EXPECT_TRUE (sentForth && sentBack);
        // Compared inside EXPECT_TRUE so that a mismatch prints the size received and not
        // megabytes of data.
        EXPECT_TRUE (gotForth == forth) << gotForth.size();
        EXPECT_TRUE (gotBack == back) << gotBack.size();
    }
}

TEST (LoopbackSocket, SendAllWaitsForASlowReaderAndGivesUpOnAStalledOne)
{
    auto [writer, slow] = LoopbackSocket::makePair();
    // Small buffers hold a fraction of the 1 MiB, so sendAll has to wait for the reader again and
    // again.
    writer.setBufferSizes (0, 16384);
    slow.setBufferSizes (16384, 0);
    const auto data = patternBytes (1u << 20);
    std::string got;
    std::thread reader ([&, &s = slow] { got = mireltest::readToEnd (s, 30000, 65536, 5, nullptr, data.size()); });
    EXPECT_TRUE (writer.sendAll (data, 5000));
    reader.join();
    EXPECT_TRUE (got == data);

    // Nobody reads now: the buffers fill and the send ends false instead of waiting for ever.
    EXPECT_FALSE (writer.sendAll (data, 300));
}

TEST (LoopbackSocket, APeerThatHungUpMakesSendsFailWithoutSigpipe)
{
    const DefaultSigpipe sigpipe; // a raised SIGPIPE would end this test process
    auto listener = LoopbackSocket::listenOn (0);
    auto client = LoopbackSocket::connectTo (listener.localPort());
    ASSERT_EQ (listener.waitUntilReadable (5000), LoopbackSocket::Wait::ready);
    auto server = listener.accept();
    client.close();
    const auto data = patternBytes (1u << 16);
    bool failed = false;
    // The first send to a closed TCP peer can succeed, since the kernel takes the bytes before the
    // peer's reset arrives; later ones fail. Hence a bounded loop and not a single check.
    for (int i = 0; i < 100 && ! failed; ++i)
        failed = server.sendSome (data.data(), data.size()) < 0;
    EXPECT_TRUE (failed);
    EXPECT_FALSE (server.sendAll (data, 1000));

    auto [a, b] = LoopbackSocket::makePair();
    b.close();
    EXPECT_EQ (a.sendSome ("x", 1), -1);
    char c;
    EXPECT_EQ (a.readSome (&c, 1), 0) << "the end of the stream";
    EXPECT_EQ (a.waitUntilReadable (1000), LoopbackSocket::Wait::ready) << "a hang-up reads as the end";
}

TEST (LoopbackSocket, ShutdownFromAnotherThreadWakesEveryWait)
{
    auto listener = LoopbackSocket::listenOn (0);
    auto [a, b] = LoopbackSocket::makePair();
    auto [full, unread] = LoopbackSocket::makePair();
    full.setBufferSizes (0, 4096);
    const auto lots = patternBytes (1u << 20);
    // unread stays open and is never read, so nothing makes room in full before its shutdown.
    while (full.sendSome (lots.data(), lots.size()) > 0) // until no room is left
        ;

    LoopbackSocket::Wait accepting {}, reading {}, writing {};
    bool sent = true;
    std::thread t1 ([&, &s = listener] { accepting = s.waitUntilReadable (60000); });
    std::thread t2 ([&, &s = a] { reading = s.waitUntilReadable (60000); });
    std::thread t3 ([&, &s = full] { writing = s.waitUntilWritable (60000); sent = s.sendAll (lots, 60000); });
    // Gives the threads time to enter their waits; a shutdown before that would not show that a
    // wait is woken.
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    listener.shutdown();
    a.shutdown();
    full.shutdown();
    // Each wait would last a minute: they end now, and say so.
    t1.join();
    t2.join();
    t3.join();
    // The peers b and unread are still open, so closed stems from each socket's own shutdown and
    // not from a hang-up.
    EXPECT_EQ (accepting, LoopbackSocket::Wait::closed);
    EXPECT_EQ (reading, LoopbackSocket::Wait::closed);
    EXPECT_EQ (writing, LoopbackSocket::Wait::closed);
    EXPECT_FALSE (sent);
    EXPECT_FALSE (listener.accept().isOpen());
    char c;
    EXPECT_EQ (b.readSome (&c, 1), 0) << "the other end sees the shutdown";
}
