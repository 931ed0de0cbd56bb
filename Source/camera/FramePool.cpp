/*
 * Recycles frames through a store shared by the pool and the deleters of its frames. acquire takes
 * an idle frame or makes one up to the limit, and the deleter puts it back. One mutex guards the
 * idle list and the count.
 */
#include "camera/FramePool.h"

#include <mutex>
#include <vector>

namespace mrcam
{
struct FramePool::Store
{
    std::mutex lock;
    std::vector<std::unique_ptr<Frame>> idle; // the last released at the back
    int made = 0;
};

FramePool::FramePool (FrameFormat format, int width, int height, int mostAlive)
    : poolFormat (format), poolWidth (width), poolHeight (height), most (mostAlive), store (std::make_shared<Store>())
{
}

FramePool::~FramePool() = default;

int FramePool::framesMade() const
{
    std::lock_guard<std::mutex> guard (store->lock);
    return store->made;
}

std::shared_ptr<Frame> FramePool::acquire()
{
    std::unique_ptr<Frame> frame;
    {
        std::lock_guard<std::mutex> guard (store->lock);
        if (! store->idle.empty())
        {
            frame = std::move (store->idle.back());
            store->idle.pop_back();
        }
        else if (store->made < most)
        {
            frame = std::make_unique<Frame> (poolFormat, poolWidth, poolHeight);
            // An unusable size is caught before made is raised, so it takes up no place.
            if (frame->isEmpty())
                return nullptr;
            ++store->made;
        }
        else
        {
            return nullptr;
        }
    }
    frame->setColourTag ({});
    frame->markFilled();

    // Held weakly, so that frames still out do not keep the store and its idle frames alive after
    // the pool.
    std::weak_ptr<Store> home = store;
    return std::shared_ptr<Frame> (frame.release(), [home] (Frame* released) {
        // Taking ownership first means the frame is freed when the store has gone.
        std::unique_ptr<Frame> owned (released);
        if (auto pool = home.lock())
        {
            std::lock_guard<std::mutex> guard (pool->lock);
            pool->idle.push_back (std::move (owned));
        }
    });
}
} // namespace mrcam
