// A helper process on a line channel, with the test executable playing the helper: lines arrive
// on the message thread in order and whole, writes never wait on the helper, every way a helper
// can go (closed, killed, a line too long, deaf) is told once and leaves no process or descriptor.
#include "platform/HelperChannel.h"
#include "platform/JobQueue.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <sys/wait.h>

using namespace mirel::platform;

namespace
{
// The count includes the descriptor that opendir holds while listing. That extra one is in every
// count, so two results can be compared, but a single one is one too high.
int openDescriptorCount()
{
    int n = 0;
    if (DIR* dir = ::opendir ("/proc/self/fd"))
    {
        // Skips the entries "." and "..", which are not descriptors.
        while (const auto* entry = ::readdir (dir))
            n += entry->d_name[0] != '.' ? 1 : 0;
        ::closedir (dir);
    }
    return n;
}

bool noChildLeft()
{
    // waitpid returns 0 while a child still runs and a pid when it collects an ended one, so just
    // the error ECHILD proves that none is left. The check itself collects a zombie, so a second
    // call after a failed one could pass.
    return ::waitpid (-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

// What a channel delivered, and the helper started in a mode of the test executable.
struct Recorder
{
    // The callbacks hold this, so a Recorder must stay at its address while the channel lives.
    Recorder() : channel ({ [this] (const std::string& l) { onLine (l); }, [this] (HelperChannel::Gone g) { gone.push_back (g); } }) {}

    void onLine (const std::string& l)
    {
        // The two vectors have no lock; they rely on delivery on the thread that also runs the
        // test.
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        lines.push_back (l);
    }

    bool start (const char* mode, juce::StringArray extra = {})
    {
        extra.add (juce::String ("MIREL_TEST_CHANNEL_CHILD=") + mode);
        return channel.start (currentExecutable(), {}, extra);
    }

    // Lines are delivered by the message loop, so it must be pumped while waiting; a plain sleep
    // would see nothing arrive. Lines that came before the call count as well.
    bool waitForLine (const std::string& line, int timeoutMs = 15000)
    {
        return mireltest::pumpUntil ([&] { return std::find (lines.begin(), lines.end(), line) != lines.end(); }, timeoutMs);
    }

    std::vector<std::string> lines;
    std::vector<HelperChannel::Gone> gone;
    // Declared last, so it is built after the vectors and destroyed before them; a callback during
    // its destruction still finds them alive.
    HelperChannel channel;
};
} // namespace

TEST (HelperChannel, TenThousandLinesInBurstsArriveInOrderAndWritesComeBackInOrder)
{
    Recorder r;
    ASSERT_TRUE (r.start ("burst"));
    ASSERT_TRUE (r.waitForLine ("done", 30000));
    // The 10000 numbered lines and the final "done".
    ASSERT_EQ (r.lines.size(), 10001u);
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ (r.lines[(size_t) i], "n=" + std::to_string (i));

    // Lines to the helper, queued faster than it reads, come back whole and in order.
    r.lines.clear();
    // 2000 lines of about 3000 bytes make some 6 MB, far more than a pipe holds by default, so
    // sending has to queue.
    const std::string pad (3000, 'p');
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE (r.channel.send ("w=" + std::to_string (i) + pad));
    ASSERT_TRUE (r.waitForLine ("w=1999" + pad, 30000));
    ASSERT_EQ (r.lines.size(), 2000u);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ (r.lines[(size_t) i], "w=" + std::to_string (i) + pad);

    EXPECT_EQ (r.channel.stop ("quit"), ChildEnd::exited);
    EXPECT_FALSE (r.channel.isRunning());
    EXPECT_FALSE (r.channel.send ("late"));
    EXPECT_TRUE (r.gone.empty()) << "a stop is not a loss";
    EXPECT_TRUE (noChildLeft());
}

TEST (HelperChannel, MalformedAndBinaryLinesPassAsTheyCame)
{
    Recorder r;
    ASSERT_TRUE (r.start ("junk"));
    ASSERT_TRUE (r.waitForLine ("after"));
    // The third entry starts with a zero byte, so it needs its length of 6 spelled out; built from
    // the literal alone it would be empty. The empty line after it must arrive as a line of its
    // own.
    EXPECT_EQ (r.lines, (std::vector<std::string> { "not json", "{\"half\": ", std::string ("\x00\xff\xfe{\x01}", 6), "", "after" }));
    ASSERT_TRUE (r.channel.send ("still here"));
    EXPECT_TRUE (r.waitForLine ("still here"));
    EXPECT_EQ (r.channel.stop ("quit"), ChildEnd::exited);
}

TEST (HelperChannel, EveryWayAHelperGoesIsToldOnceAndTheNextStartWorks)
{
    // The default action is set on purpose: a write to a helper that has gone must come back as an
    // error in the channel and not as a signal.
    const auto old = std::signal (SIGPIPE, SIG_DFL); // a raised SIGPIPE ends this process
    struct Case
    {
        const char* what;
        const char* mode;
        std::function<void (Recorder&)> act;
        HelperChannel::Gone why;
        // Lines the helper sends unasked once it is up. When empty, the test sends "hello" and
        // waits for the echo instead.
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        { "quits by itself", "report", [] (Recorder& r) { r.channel.send ("quit"); }, HelperChannel::Gone::closed, {} },
        { "killed", "report", [] (Recorder& r) { ::kill (r.channel.pid(), SIGKILL); }, HelperChannel::Gone::closed, {} },
        { "killed during a burst of writes", "report",
          [] (Recorder& r) {
              const std::string big (200000, 'b');
              for (int i = 0; i < 40; ++i)
              {
                  // The kill comes after five of 40 sends of 200000 bytes, so data may still be
                  // queued. The result of send is ignored because it may turn false at any point
                  // after that.
                  if (i == 5)
                      ::kill (r.channel.pid(), SIGKILL);
                  r.channel.send (big);
              }
          },
          HelperChannel::Gone::closed, {} },
        { "a 9 MiB line", "long-line", [] (Recorder&) {}, HelperChannel::Gone::lineTooLong, { "before" } },
        { "deaf", "deaf",
          [] (Recorder& r) {
              const std::string big (1 << 20, 'd');
              int sent = 0;
              // Each send queues 1 MiB that the helper does not read. The loop must end by a
              // refused send; reaching 100 would mean that memory grows with a deaf helper.
              while (r.channel.send (big) && sent < 100)
                  ++sent;
              EXPECT_LT (sent, 100) << "the queue has a limit";
          },
          HelperChannel::Gone::stoppedReading, { "ready" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Recorder r;
        ASSERT_TRUE (r.start (c.mode));
        // Either way the helper has answered before the case acts, so the loss hits a running
        // helper and not one still starting.
        if (c.lines.empty())
        {
            ASSERT_TRUE (r.channel.send ("hello") && r.waitForLine ("hello"));
        }
        else
        {
            ASSERT_TRUE (r.waitForLine (c.lines.front()));
        }
        r.lines.clear();
        c.act (r);
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! r.gone.empty(); }, 15000));
        // Gives a second notice time to arrive; without the wait, the check for exactly one could
        // pass too early.
        mireltest::pumpFor (200);
        EXPECT_EQ (r.gone, std::vector<HelperChannel::Gone> { c.why }) << "once";
        EXPECT_FALSE (r.channel.isRunning());
        EXPECT_FALSE (r.channel.send ("after the end"));
        // The channel collected the child by itself; stop was not called on this path.
        EXPECT_TRUE (noChildLeft());

        // Started again, it works as new.
        ASSERT_TRUE (r.start ("report"));
        r.lines.clear();
        ASSERT_TRUE (r.channel.send ("again"));
        EXPECT_TRUE (r.waitForLine ("again"));
        EXPECT_EQ (r.channel.stop ("quit"), ChildEnd::exited);
        // The list was not cleared before the restart, so it still holds the first loss and shows
        // that the stop added none.
        EXPECT_EQ (r.gone.size(), 1u);
    }
    std::signal (SIGPIPE, old);
}

TEST (HelperChannel, StoppingReapsStubbornHelpersAndCyclesLeaveNothingBehind)
{
    struct Case
    {
        const char* mode;
        ChildEnd end;
    };
    // The three modes cover each step of stopping: leaving when asked, ending when terminated, and
    // being killed when neither helps.
    for (const auto& c : { Case { "report", ChildEnd::exited }, Case { "ignores-quit", ChildEnd::terminated },
                           Case { "stubborn", ChildEnd::killed } })
    {
        SCOPED_TRACE (c.mode);
        Recorder r;
        ASSERT_TRUE (r.start (c.mode));
        // A stop before this line could reach a helper that has not yet entered its mode, and the
        // way it ends would be another.
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! r.lines.empty(); }, 15000)) << "its first line";
        EXPECT_EQ (r.channel.stop ("quit"), c.end);
        EXPECT_TRUE (noChildLeft());
        EXPECT_TRUE (r.gone.empty());
    }

    // Taken when the helpers above are gone, as the base for the count after the cycles.
    const int before = openDescriptorCount();
    for (int i = 0; i < 20; ++i)
    {
        Recorder r;
        ASSERT_TRUE (r.start (i % 2 == 0 ? "burst" : "report"));
        // Holds for i = 1, 5, 9, 13 and 17: these exchange a line first, the other 15 are
        // destroyed right after the start.
        if (i % 4 == 1)
        {
            ASSERT_TRUE (r.channel.send ("hi") && r.waitForLine ("hi"));
        }
        // Destroyed at once, lines in flight.
    }
    EXPECT_TRUE (noChildLeft());
    EXPECT_EQ (JobQueue::lingeringThreads(), 0);
    EXPECT_EQ (openDescriptorCount(), before);
}
