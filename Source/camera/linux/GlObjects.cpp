/*
 * Makes, counts and owns the renderer's GL objects. The new functions pass each fresh name through
 * one process-wide counter, which objectsCreated() reads. Texture and RenderTarget build on them:
 * ensure() keeps what already fits and otherwise remakes it, and a failed make leaves the object
 * empty. Apart from the counter, the work needs the GL context current on the calling thread.
 */
#include "camera/linux/GlObjects.h"

#include <epoxy/gl.h>

#include <atomic>
#include <utility>

// The header spells this value out as a default argument so that it needs no GL include; the check
// keeps the two equal.
static_assert (GL_RGBA8 == 0x8058);

namespace mrcam::lx::gl
{
namespace
{
std::atomic<std::uint64_t> created { 0 };

// Counts a name just made and hands it on. A name of 0 is a failure and leaves the count alone.
unsigned counted (unsigned name)
{
    if (name != 0)
        created.fetch_add (1, std::memory_order_relaxed);
    return name;
}

template <typename Generate>
unsigned generated (Generate generate)
{
    GLuint name = 0;
    generate (1, &name);
    return counted (name);
}
} // namespace

unsigned newFramebuffer() { return generated (glGenFramebuffers); }
unsigned newBuffer() { return generated (glGenBuffers); }
unsigned newVertexArray() { return generated (glGenVertexArrays); }
unsigned newSampler() { return generated (glGenSamplers); }
unsigned newQuery() { return generated (glGenQueries); }
unsigned newShader (unsigned type) { return counted (glCreateShader (type)); }
unsigned newProgram() { return counted (glCreateProgram()); }

unsigned newTexture() { return generated (glGenTextures); }

std::uint64_t objectsCreated()
{
    return created.load (std::memory_order_relaxed);
}

// The source is left with id 0, so its destructor deletes nothing and the texture keeps a single
// owner.
Texture::Texture (Texture&& other) noexcept
    : id (std::exchange (other.id, 0u)), width (std::exchange (other.width, 0)),
      height (std::exchange (other.height, 0)), internalFormat (std::exchange (other.internalFormat, 0u)),
      levels (std::exchange (other.levels, 0))
{
}

Texture& Texture::operator= (Texture&& other) noexcept
{
    if (this != &other)
    {
        // The texture held so far is deleted here, so the context must be current for a move onto
        // a non-empty object.
        reset();
        id = std::exchange (other.id, 0u);
        width = std::exchange (other.width, 0);
        height = std::exchange (other.height, 0);
        internalFormat = std::exchange (other.internalFormat, 0u);
        levels = std::exchange (other.levels, 0);
    }
    return *this;
}

bool Texture::make (int newWidth, int newHeight, unsigned format, int newLevels)
{
    reset();
    if (newWidth <= 0 || newHeight <= 0 || newLevels < 1)
        return false;
    // Errors left by earlier calls are drained first, or the check after the allocation would
    // blame this texture for them.
    while (glGetError() != GL_NO_ERROR) {}
    id = newTexture();
    if (id == 0)
        return false;
    glBindTexture (GL_TEXTURE_2D, id);
    // Storage made this way is immutable, so another size, format or level count needs a new
    // texture rather than a resize.
    glTexStorage2D (GL_TEXTURE_2D, newLevels, format, newWidth, newHeight);
    glBindTexture (GL_TEXTURE_2D, 0);
    if (glGetError() != GL_NO_ERROR)
    {
        reset();
        return false;
    }
    width = newWidth;
    height = newHeight;
    internalFormat = format;
    levels = newLevels;
    return true;
}

bool Texture::ensure (int newWidth, int newHeight, unsigned format, int newLevels)
{
    if (id != 0 && width == newWidth && height == newHeight && internalFormat == format && levels == newLevels)
        return true;
    return make (newWidth, newHeight, format, newLevels);
}

void Texture::reset()
{
    if (id != 0)
        glDeleteTextures (1, &id);
    id = 0;
    width = height = 0;
    internalFormat = 0;
    levels = 0;
}

// Attaches mip 0 and returns the status for the caller to compare. Framebuffer 0 is bound
// afterwards, whatever was bound before.
unsigned attachFramebuffer (unsigned framebuffer, unsigned texture)
{
    glBindFramebuffer (GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const auto status = glCheckFramebufferStatus (GL_FRAMEBUFFER);
    glBindFramebuffer (GL_FRAMEBUFFER, 0);
    return status;
}

bool RenderTarget::ensure (int newWidth, int newHeight, unsigned internalFormat)
{
    if (framebuffer != 0 && texture.width == newWidth && texture.height == newHeight
        && texture.internalFormat == internalFormat)
        return true;
    reset();
    if (! texture.make (newWidth, newHeight, internalFormat))
        return false;
    framebuffer = newFramebuffer();
    // An incomplete framebuffer counts as a failure, and the reset releases the new texture as
    // well.
    if (framebuffer == 0 || attachFramebuffer (framebuffer, texture.id) != GL_FRAMEBUFFER_COMPLETE)
    {
        reset();
        return false;
    }
    return true;
}

void RenderTarget::reset()
{
    if (framebuffer != 0)
        glDeleteFramebuffers (1, &framebuffer);
    framebuffer = 0;
    texture.reset();
}
} // namespace mrcam::lx::gl
