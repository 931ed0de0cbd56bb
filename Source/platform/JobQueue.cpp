/*
 * Runs posted jobs on a fixed set of named threads and shuts down without killing one. The queue
 * and its threads share a Shared block under one lock and condition: post adds to waiting, work
 * lists the job's control in running while it executes, and shutdown cancels both lists and waits
 * for live to reach zero. Threads still busy at the deadline go to the Keeper, which joins them
 * when the program's statics are destroyed.
 */
#include "platform/JobQueue.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace mirel::platform
{
struct JobQueue::Shared
{
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::pair<Job, std::shared_ptr<Control>>> waiting;
    std::vector<std::shared_ptr<Control>> running;
    bool stopping = false;
    int live = 0;
};

namespace
{
// Joins the threads that outlived their queue's shutdown, before the statics they may use go.
class Keeper
{
public:
    static Keeper& get()
    {
        static Keeper keeper;
        return keeper;
    }

    void keep (std::vector<std::thread> threads, std::shared_ptr<JobQueue::Shared> shared)
    {
        const std::lock_guard<std::mutex> sl (lock);
        for (auto& t : threads)
            kept.push_back (std::move (t));
        queues.push_back (std::move (shared));
    }

    int lingering()
    {
        const std::lock_guard<std::mutex> sl (lock);
        int n = 0;
        for (auto& q : queues)
        {
            // The keeper's lock comes first, then a queue's; shutdown calls keep only after
            // releasing the queue's lock, so the two can't deadlock.
            const std::lock_guard<std::mutex> ql (q->lock);
            n += q->live;
        }
        return n;
    }

    ~Keeper()
    {
        for (auto& t : kept)
            if (t.joinable())
                t.join();
    }

private:
    std::mutex lock;
    std::vector<std::thread> kept;
    std::vector<std::shared_ptr<JobQueue::Shared>> queues;
};

void work (const std::shared_ptr<JobQueue::Shared>& shared)
{
    std::unique_lock<std::mutex> sl (shared->lock);
    for (;;)
    {
        shared->changed.wait (sl, [&] { return shared->stopping || ! shared->waiting.empty(); });
        // Checked before the next job is taken, so none starts once shutdown has begun.
        if (shared->stopping)
            break;
        auto [job, control] = std::move (shared->waiting.front());
        shared->waiting.pop_front();
        shared->running.push_back (control);
        // Unlocked while the job runs, so post, shutdown and the other threads can go on.
        sl.unlock();
        job (*control);
        job = nullptr; // what the job captured goes before the thread may be counted as ended
        sl.lock();
        shared->running.erase (std::remove (shared->running.begin(), shared->running.end(), control), shared->running.end());
    }
    --shared->live;
    shared->changed.notify_all();
}
} // namespace

JobQueue::JobQueue (std::string threadName, int numThreads, bool highPriority) : shared (std::make_shared<Shared>())
{
    Keeper::get(); // made before any job can outlive the queue, so destroyed after their statics
    // pthread_setname_np refuses a name longer than 15 bytes, so a longer one is cut rather than
    // lost.
    const auto name = threadName.substr (0, 15);
    shared->live = std::max (1, numThreads);
    threads.reserve ((size_t) shared->live);
    for (int i = 0; i < shared->live; ++i)
        threads.emplace_back ([s = shared, name, highPriority] {
            pthread_setname_np (pthread_self(), name.c_str());
            if (highPriority)
                setpriority (PRIO_PROCESS, (id_t) syscall (SYS_gettid), -5); // refused without the right: ignored
            work (s);
        });
}

JobQueue::~JobQueue()
{
    shutdown (2000);
}

std::shared_ptr<JobQueue::Control> JobQueue::post (Job job)
{
    auto control = std::make_shared<Control>();
    {
        const std::lock_guard<std::mutex> sl (shared->lock);
        if (shared->stopping)
        {
            control->cancelled.store (true);
            return control;
        }
        shared->waiting.emplace_back (std::move (job), control);
    }
    shared->changed.notify_one();
    return control;
}

// Cancelling only sets a flag: a job must look at its control to end early. A further call finds
// no threads and returns true, even if the first ran out of time.
bool JobQueue::shutdown (int waitMs)
{
    if (threads.empty())
        return true;
    bool ended;
    {
        std::unique_lock<std::mutex> sl (shared->lock);
        shared->stopping = true;
        for (auto& w : shared->waiting)
            w.second->cancelled.store (true);
        shared->waiting.clear();
        for (auto& c : shared->running)
            c->cancelled.store (true);
        shared->changed.notify_all();
        ended = shared->changed.wait_for (sl, std::chrono::milliseconds (std::max (0, waitMs)),
                                          [&] { return shared->live == 0; });
    }
    // With live at zero each thread has left its last job, so these joins return almost at once.
    if (ended)
        for (auto& t : threads)
            t.join();
    else
        Keeper::get().keep (std::move (threads), shared);
    threads.clear();
    return ended;
}

int JobQueue::lingeringThreads()
{
    return Keeper::get().lingering();
}
} // namespace mirel::platform
