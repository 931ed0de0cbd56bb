#pragma once

#include "camera/linux/GlObjects.h"

#include <epoxy/gl.h>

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
} // namespace mrcam::lx::gl
