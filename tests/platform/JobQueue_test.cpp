// Worker threads: jobs in order, named threads, cancelling and dropping at shutdown, and a job
// that outlives the shutdown left to end on its thread.
#include "platform/JobQueue.h"

#include <gtest/gtest.h>
#include <chrono>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

using mirel::platform::JobQueue;

namespace
{
// Polls every millisecond for at least 20 seconds before giving up. The last call of the condition
// decides, so a change during the final sleep still counts.
template <class Condition>
bool waitFor (Condition&& condition)
{
    for (int i = 0; i < 20000 && ! condition(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    return condition();
}
} // namespace

TEST (JobQueue, RunsJobsInOrderOnNamedThreads)
{
    // Jobs share these results by shared_ptr instead of a reference, so a job that is still
    // running when a failed ASSERT leaves the test writes to live memory.
    auto order = std::make_shared<std::vector<int>>();
    auto name = std::make_shared<std::string>();
    auto done = std::make_shared<std::atomic<int>> (0);
    {
        JobQueue queue ("Mirel Job Queue Test Thread", 1);
        queue.post ([name] (JobQueue::Control&) {
            // Linux keeps 15 bytes of a thread name and a closing zero, so 32 is ample.
            char buffer[32] = {};
            pthread_getname_np (pthread_self(), buffer, sizeof (buffer));
            *name = buffer;
        });
        for (int i = 0; i < 100; ++i)
            queue.post ([order, done, i] (JobQueue::Control& c) {
                // Needs no lock because the queue has one thread; the test reads the vector after
                // the shutdown has returned.
                order->push_back (i);
                done->fetch_add (1);
                c.progress.store (1.0);
            });
        auto last = queue.post ([] (JobQueue::Control&) {});
        // The one thread takes the next job only when it has put the last one away.
        auto nextRan = std::make_shared<std::atomic<bool>> (false);
        queue.post ([nextRan] (JobQueue::Control&) { nextRan->store (true); });
        // Waiting for the hundred jobs alone would not do: "last" could still be in the queue, and
        // the shutdown would mark it as cancelled.
        ASSERT_TRUE (waitFor ([&] { return done->load() == 100 && nextRan->load(); }));
        EXPECT_TRUE (queue.shutdown (2000));
        EXPECT_FALSE (last->cancelled.load()) << "a job that ended before the shutdown";
    }
    EXPECT_EQ (*name, "Mirel Job Queue") << "the first 15 bytes";
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ ((*order)[(size_t) i], i);
}

TEST (JobQueue, ThreadsRunJobsSideBySide)
{
    // With fewer than three threads the first jobs would wait for a third that cannot start, and
    // the check for 3 would run into its time limit.
    JobQueue queue ("side by side", 3);
    auto started = std::make_shared<std::atomic<int>>(0);
    std::vector<std::shared_ptr<JobQueue::Control>> controls;
    for (int i = 0; i < 3; ++i)
        controls.push_back (queue.post ([started] (JobQueue::Control& c) {
            started->fetch_add (1);
            // Each waits until all three run at once (or the shutdown cancels it).
            while (started->load() < 3 && ! c.cancelled.load())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }));
    EXPECT_TRUE (waitFor ([&] { return started->load() == 3; }));
    EXPECT_TRUE (queue.shutdown (2000));
}

TEST (JobQueue, ShutdownCancelsRunningAndDropsWaitingJobs)
{
    // A single thread keeps the second job waiting for as long as the first one runs.
    JobQueue queue ("cancel", 1);
    auto running = std::make_shared<std::atomic<bool>> (false);
    auto dropRan = std::make_shared<std::atomic<bool>> (false);
    auto first = queue.post ([running] (JobQueue::Control& c) {
        running->store (true);
        while (! c.cancelled.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    });
    auto second = queue.post ([dropRan] (JobQueue::Control&) { dropRan->store (true); });
    // Without this wait the shutdown could come before the first job starts, and the test would
    // see two dropped jobs instead of a running and a waiting one.
    ASSERT_TRUE (waitFor ([&] { return running->load(); }));
    EXPECT_TRUE (queue.shutdown (2000));
    EXPECT_TRUE (first->cancelled.load());
    // A dropped job is marked as cancelled too, so whoever holds its control can tell that it will
    // not run.
    EXPECT_TRUE (second->cancelled.load());
    EXPECT_FALSE (dropRan->load());
    EXPECT_TRUE (queue.shutdown (0)) << "a second shutdown does nothing";

    // Posting after the shutdown still returns a usable control, already cancelled, so callers
    // need no null check here.
    auto late = queue.post ([dropRan] (JobQueue::Control&) { dropRan->store (true); });
    EXPECT_TRUE (late->cancelled.load());
    // Leaves time for a job started by mistake to show itself.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_FALSE (dropRan->load());
}

TEST (JobQueue, AJobOutlivingTheShutdownEndsOnItsThread)
{
    // The counter is static and shared by the queues of the process, so the test compares with its
    // value at the start and not with 0.
    const int before = JobQueue::lingeringThreads();
    auto release = std::make_shared<std::atomic<bool>> (false);
    auto ended = std::make_shared<std::atomic<bool>> (false);
    {
        JobQueue queue ("stubborn", 1);
        auto entered = std::make_shared<std::atomic<bool>> (false);
        queue.post ([release, ended, entered] (JobQueue::Control&) {
            entered->store (true);
            while (! release->load()) // deaf to the cancel flag, like a hung disk
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            ended->store (true);
        });
        ASSERT_TRUE (waitFor ([&] { return entered->load(); }));
        // The job ignores the cancel flag, so the 50 ms run out and false reports that its thread
        // is still busy.
        EXPECT_FALSE (queue.shutdown (50));
    } // the queue goes; its thread is alive, not killed
    EXPECT_EQ (JobQueue::lingeringThreads(), before + 1);
    EXPECT_FALSE (ended->load());
    // Comes after the checks above, which need the job to be still running. Without it the thread
    // would loop until the process ends.
    release->store (true);
    EXPECT_TRUE (waitFor ([&] { return JobQueue::lingeringThreads() == before; }));
    // The count falls back after the job has returned, so the flag must be set by now.
    EXPECT_TRUE (ended->load()) << "the job finished its work";
}
