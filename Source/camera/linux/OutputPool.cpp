/*
 * Recycles output textures so that a steady picture size needs no new GL objects. acquire() hands
 * out a shared pointer whose deleter calls giveBack(), which returns the texture to the free list
 * if it still fits and otherwise destroys it. The lock covers the list and the current size, while
 * GL work is done outside it.
 */
#include "camera/linux/OutputPool.h"

#include <epoxy/egl.h>

namespace mrcam::lx
{
namespace
{
// Deletes a texture's GL objects while its context is current here; otherwise forgets them.
void destroy (std::unique_ptr<OutputTexture> texture, void* context)
{
    if (texture == nullptr)
        return;
    if (context == nullptr || eglGetCurrentContext() != context)
    {
        // With the names set to 0, the destructors of the target and its texture make no GL calls.
        texture->target.framebuffer = 0;
        texture->target.texture.id = 0;
    }
    texture.reset();
}
} // namespace

std::shared_ptr<OutputPool> OutputPool::create (void* context)
{
    // The constructor is private, so make_shared cannot be used. The pool must belong to a shared
    // pointer because acquire() calls weak_from_this().
    return std::shared_ptr<OutputPool> (new OutputPool (context));
}

OutputPool::OutputPool (void* glContext) : context (glContext) {}

OutputPool::~OutputPool()
{
    for (auto& texture : free)
        destroy (std::move (texture), context);
}

std::shared_ptr<OutputTexture> OutputPool::acquire (int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    std::unique_ptr<OutputTexture> taken;
    std::vector<std::unique_ptr<OutputTexture>> released;
    {
        const std::lock_guard<std::mutex> guard (lock);
        // A new size empties the free list at once. Textures of the old size still in use fail the
        // size test in giveBack() and are destroyed there.
        if (width != poolWidth || height != poolHeight)
        {
            released.swap (free);
            poolWidth = width;
            poolHeight = height;
        }
        if (! free.empty())
        {
            taken = std::move (free.back());
            free.pop_back();
        }
    }
    for (auto& texture : released)
        destroy (std::move (texture), context);
    if (taken == nullptr)
    {
        taken = std::make_unique<OutputTexture>();
        if (! taken->target.ensure (width, height))
            return {};
    }
    std::weak_ptr<OutputPool> weak = weak_from_this();
    // Copied because the deleter may run after the pool has gone and still has to compare
    // contexts.
    void* const glContext = context;
    return std::shared_ptr<OutputTexture> (taken.release(),
                                           [weak, glContext] (OutputTexture* texture) { giveBack (weak, texture, glContext); });
}

// Runs on whichever thread drops the last reference. Putting a texture back makes no GL call, so
// that thread needs no context for it.
void OutputPool::giveBack (const std::weak_ptr<OutputPool>& weak, OutputTexture* texture, void* context)
{
    std::unique_ptr<OutputTexture> owned (texture);
    if (auto pool = weak.lock())
    {
        const std::lock_guard<std::mutex> guard (pool->lock);
        if (owned->width() == pool->poolWidth && owned->height() == pool->poolHeight
            && (int) pool->free.size() < mostFree)
        {
            pool->free.push_back (std::move (owned));
            return;
        }
    }
    destroy (std::move (owned), context);
}

int OutputPool::freeCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return (int) free.size();
}

int OutputPool::width() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return poolWidth;
}

int OutputPool::height() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return poolHeight;
}
} // namespace mrcam::lx
