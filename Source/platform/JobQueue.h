#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace mirel::platform
{
// Named worker threads running posted jobs in the order they were posted. Threads are never
// killed: shutdown waits a while, and a job still running after that ends on its own thread,
// which a process-wide keeper joins before the program's statics are destroyed. A job must hold
// what it uses by shared ownership. A loop is one job on a one-thread queue.
class JobQueue
{
public:
    // Shared between the poster and the job.
    struct Control
    {
        std::atomic<bool> cancelled { false };
        std::atomic<double> progress { 0.0 };
    };

    using Job = std::function<void (Control&)>;

    // Linux keeps the first 15 bytes of the name. highPriority asks the system for a higher share
    // of the processor (granted only where the user may raise it).
    explicit JobQueue (std::string threadName, int numThreads = 1, bool highPriority = false);
    // Shuts down with a wait of 2,000 ms.
    ~JobQueue();

    // Queues a job; its control is returned. After shutdown the job is dropped (its control cancelled).
    std::shared_ptr<Control> post (Job job);

    // Drops the waiting jobs, cancels the running ones and waits up to waitMs for every thread to
    // end. True when they all ended; later calls do nothing.
    bool shutdown (int waitMs);

    // Threads of shut-down queues still running a job, waiting for the keeper.
    static int lingeringThreads();

    struct Shared;

private:
    std::shared_ptr<Shared> shared;
    std::vector<std::thread> threads;

    JobQueue (const JobQueue&) = delete;
    JobQueue& operator= (const JobQueue&) = delete;
};
} // namespace mirel::platform
