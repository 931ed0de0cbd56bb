#pragma once

#include "camera/linux/GlObjects.h"

#include <memory>
#include <mutex>
#include <vector>

namespace mrcam::lx
{
// One output texture (RGBA8, drawn into through its framebuffer and sampled).
struct OutputTexture
{
    gl::RenderTarget target;
    int width() const noexcept { return target.texture.width; }
    int height() const noexcept { return target.texture.height; }
};

// The renderer's output textures of the current size, at most 6 kept free. A texture handed out
// holds only a weak reference to the pool: released after the pool has gone (or when the size has
// changed or 6 are free) it is deleted instead, and only while its context is current on the
// releasing thread (otherwise the context's end frees it).
class OutputPool : public std::enable_shared_from_this<OutputPool>
{
public:
    static constexpr int mostFree = 6;

    // The context whose textures it keeps (the EGLContext).
    static std::shared_ptr<OutputPool> create (void* context);
    ~OutputPool();

    // A texture of this size, a free one when there is one; null when GL cannot make one.
    std::shared_ptr<OutputTexture> acquire (int width, int height);

    int freeCount() const;
    int width() const;
    int height() const;

private:
    explicit OutputPool (void* context);
    static void giveBack (const std::weak_ptr<OutputPool>& pool, OutputTexture* texture, void* context);

    void* const context;
    mutable std::mutex lock;
    std::vector<std::unique_ptr<OutputTexture>> free;
    int poolWidth = 0, poolHeight = 0;
};
} // namespace mrcam::lx
