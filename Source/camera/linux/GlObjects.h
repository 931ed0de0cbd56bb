#pragma once

#include <cstdint>

namespace mrcam::lx::gl
{
// Every GL object the renderer makes goes through these, so that a count of creations can show
// that the steady state makes none. Each needs the context current on the calling thread; a
// result of 0 means the object could not be made.
unsigned newTexture();
unsigned newFramebuffer();
unsigned newBuffer();
unsigned newVertexArray();
unsigned newSampler();
unsigned newQuery();
unsigned newShader (unsigned type);
unsigned newProgram();

// GL objects made through the functions above in this process so far.
std::uint64_t objectsCreated();

// An owned texture with its size, deleted (context current) when it ends or is reset.
class Texture
{
public:
    Texture() = default;
    ~Texture() { reset(); }
    Texture (Texture&& other) noexcept;
    Texture& operator= (Texture&& other) noexcept;
    Texture (const Texture&) = delete;
    Texture& operator= (const Texture&) = delete;

    // An immutable texture of the internal format with this many mip levels; false (and empty)
    // when GL refuses.
    bool make (int width, int height, unsigned internalFormat, int levels = 1);
    // Made unless it already has this size, format and levels.
    bool ensure (int width, int height, unsigned internalFormat, int levels = 1);
    void reset();

    unsigned id = 0;
    int width = 0, height = 0;
    unsigned internalFormat = 0;
    int levels = 0;
};

// A framebuffer drawing into one texture (colour attachment 0).
class RenderTarget
{
public:
    RenderTarget() = default;
    ~RenderTarget() { reset(); }
    RenderTarget (const RenderTarget&) = delete;
    RenderTarget& operator= (const RenderTarget&) = delete;

    // The texture (RGBA8 unless told) and its framebuffer, unless they already have this size and format.
    bool ensure (int width, int height, unsigned internalFormat = 0x8058 /* GL_RGBA8 */);
    void reset();

    Texture texture;
    unsigned framebuffer = 0;
};

// The framebuffer's status is complete, drawing into the texture.
unsigned attachFramebuffer (unsigned framebuffer, unsigned texture);
} // namespace mrcam::lx::gl
