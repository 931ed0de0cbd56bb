#pragma once

#include "camera/linux/GlObjects.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mrcam::lx::gl
{
inline void clearErrors()
{
    while (glGetError() != GL_NO_ERROR) {}
}

// Rows of a frame's plane handed to GL: unpacked (or packed) at their stride.
inline void setRowLength (GLenum name, int strideBytes, int bytesPerPixel)
{
    glPixelStorei (name == GL_UNPACK_ROW_LENGTH ? GL_UNPACK_ALIGNMENT : GL_PACK_ALIGNMENT, 1);
    glPixelStorei (name, strideBytes / bytesPerPixel);
}

// The rows into the texture, made (or kept) at this size and format; false when GL refuses.
inline bool uploadPlane (Texture& texture, int width, int height, GLenum internalFormat, GLenum format,
                         int bytesPerPixel, const std::uint8_t* rows, int stride)
{
    if (! texture.ensure (width, height, internalFormat))
        return false;
    clearErrors();
    glBindTexture (GL_TEXTURE_2D, texture.id);
    setRowLength (GL_UNPACK_ROW_LENGTH, stride, bytesPerPixel);
    glTexSubImage2D (GL_TEXTURE_2D, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE, rows);
    glPixelStorei (GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture (GL_TEXTURE_2D, 0);
    return glGetError() == GL_NO_ERROR;
}

// The full mip chain's levels for a picture of this size.
inline int fullMipLevels (int width, int height)
{
    return 1 + (int) std::floor (std::log2 ((double) std::max (width, height)));
}

// The texture copied into mip 0 of the copy (made or kept with the full chain) and the mips made;
// false, with the copy released, when GL refuses.
inline bool copyWithMips (unsigned texture, int width, int height, GLenum internalFormat, Texture& copy)
{
    if (! copy.ensure (width, height, internalFormat, fullMipLevels (width, height)))
        return false;
    clearErrors();
    glCopyImageSubData (texture, GL_TEXTURE_2D, 0, 0, 0, 0, copy.id, GL_TEXTURE_2D, 0, 0, 0, 0, width, height, 1);
    glBindTexture (GL_TEXTURE_2D, copy.id);
    glGenerateMipmap (GL_TEXTURE_2D);
    glBindTexture (GL_TEXTURE_2D, 0);
    if (glGetError() == GL_NO_ERROR)
        return true;
    copy.reset();
    return false;
}
} // namespace mrcam::lx::gl
