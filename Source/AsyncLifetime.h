#pragma once

#include <memory>
#include <mutex>

// Alive guard shared between an owner and its pending asynchronous callbacks. The owner
// copies the shared pointer into every callback it starts and calls markDead() first thing
// in its destructor; a callback that runs later finds isAlive() false and returns.
struct AsyncLifetime
{
    std::mutex mutex;
    bool alive = true; // guarded by mutex

    static std::shared_ptr<AsyncLifetime> create() { return std::make_shared<AsyncLifetime>(); }

    bool isAlive()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return alive;
    }

    void markDead()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        alive = false;
    }

    // Runs fn while holding the guard, only when the owner is alive, so that a worker thread
    // may touch the owner safely: markDead() waits until fn has returned. fn must not call
    // back into this guard nor destroy the owner. Returns whether fn ran.
    template <typename Fn>
    bool runIfAlive (Fn&& fn)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (! alive)
            return false;
        fn();
        return true;
    }
};
