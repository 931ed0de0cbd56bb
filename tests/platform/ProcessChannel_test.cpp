// A child with a channel: descriptor 3 is the pair's other end and nothing else of ours leaks in,
// its own process group, the added environment, lines both ways, a child that died (no SIGPIPE),
// and the stop that always reaps, however stubborn the child.
#include "platform/Process.h"
#include "support/OverlayClient.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mirel::platform;

namespace
{
ChannelChild startChild (const char* mode, juce::StringArray extra = {})
{
    extra.add (juce::String ("MIREL_TEST_CHANNEL_CHILD=") + mode);
    return spawnWithChannel (currentExecutable(), {}, extra);
}

// The next line the child wrote, or empty when none came within the time.
std::string readLine (LoopbackSocket& channel, std::string& pending, int timeoutMs = 10000)
{
    const auto end = mireltest::clockMs() + timeoutMs;
    char buffer[4096];
    while (pending.find ('\n') == std::string::npos && mireltest::clockMs() < end)
    {
        if (channel.waitUntilReadable (100) != LoopbackSocket::Wait::ready)
            continue;
        const auto n = channel.readSome (buffer, sizeof (buffer));
        if (n <= 0 && n != -1)
            break;
        if (n > 0)
            pending.append (buffer, (size_t) n);
    }
    const auto at = pending.find ('\n');
    if (at == std::string::npos)
        return {};
    const auto line = pending.substr (0, at);
    pending.erase (0, at + 1);
    return line;
}

bool isGone (int pid)
{
    return ::waitpid (pid, nullptr, WNOHANG) < 0 && errno == ECHILD;
}
} // namespace

TEST (ProcessChannel, TheChildGetsTheChannelAsDescriptorThreeInAGroupOfItsOwn)
{
    // A descriptor of ours without close-on-exec must not reach the child.
    const int leaky = ::open ("/dev/null", O_RDONLY);
    ASSERT_GT (leaky, 3);
    auto child = startChild ("report", { "MIREL_TEST_CHANNEL_ENV=added", "GDK_BACKEND=x11" });
    ::close (leaky);
    ASSERT_GT (child.pid, 0);
    ASSERT_TRUE (child.channel.isOpen());

    std::string pending;
    const auto report = readLine (child.channel, pending);
    const auto fds = juce::StringArray::fromTokens (juce::String (report).fromFirstOccurrenceOf ("fds=", false, false)
                                                        .upToFirstOccurrenceOf (" ", false, false), ",", {});
    juce::StringArray sorted (fds);
    sorted.sort (false);
    EXPECT_EQ (sorted.joinIntoString (","), "0,1,2,3") << report;
    EXPECT_NE (report.find (" pgid=" + std::to_string (child.pid) + " pid=" + std::to_string (child.pid)), std::string::npos) << report;
    EXPECT_NE (report.find (" env=added"), std::string::npos) << report;

    for (const auto& line : { std::string ("one"), std::string ("zwei: ba"), std::string (100000, 'x') })
    {
        ASSERT_TRUE (child.channel.sendAll (line + "\n", 5000));
        EXPECT_EQ (readLine (child.channel, pending), line);
    }
    ASSERT_TRUE (child.channel.sendAll (std::string ("quit\n"), 5000));
    EXPECT_EQ (stopChildGroup (child.pid), ChildEnd::exited);
    EXPECT_TRUE (isGone (child.pid));
    EXPECT_EQ (stopChildGroup (child.pid), ChildEnd::notAChild);
}

TEST (ProcessChannel, AChildThatDiedEndsTheChannelWithoutSigpipe)
{
    const auto old = std::signal (SIGPIPE, SIG_DFL); // a raised SIGPIPE ends this process
    auto child = startChild ("ignores-quit");
    ASSERT_GT (child.pid, 0);
    std::string pending;
    ASSERT_EQ (readLine (child.channel, pending), "ready");
    ::kill (child.pid, SIGKILL);
    ASSERT_EQ (::waitpid (child.pid, nullptr, 0), child.pid);
    const std::string burst (1 << 20, 'x');
    EXPECT_FALSE (child.channel.sendAll (burst, 2000));
    char c;
    EXPECT_EQ (child.channel.readSome (&c, 1), 0) << "the end of the channel";
    std::signal (SIGPIPE, old);
}

TEST (ProcessChannel, StoppingReapsEveryChildHoweverItAnswers)
{
    struct Case
    {
        const char* mode;
        bool sendQuit;
        ChildEnd end;
    };
    for (const auto& c : { Case { "report", true, ChildEnd::exited }, Case { "ignores-quit", true, ChildEnd::terminated },
                           Case { "stubborn", true, ChildEnd::killed }, Case { "stubborn", false, ChildEnd::killed } })
    {
        SCOPED_TRACE (c.mode);
        auto child = startChild (c.mode);
        ASSERT_GT (child.pid, 0);
        std::string pending;
        ASSERT_FALSE (readLine (child.channel, pending).empty()) << "the child runs";
        if (c.sendQuit)
            child.channel.sendAll (std::string ("quit\n"), 1000);
        EXPECT_EQ (stopChildGroup (child.pid, 300, 600), c.end);
        EXPECT_TRUE (isGone (child.pid));
    }
    EXPECT_EQ (spawnWithChannel (juce::File ("/nonexistent/helper"), {}).pid, -1);
}
