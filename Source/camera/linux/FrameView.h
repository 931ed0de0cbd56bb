#pragma once

#include "camera/Frame.h"
#include "camera/linux/GlObjects.h"

#include <cstdint>
#include <memory>

namespace mrcam::lx
{
// An input as the passes sample it: a texture (RGBA order, or one red channel for an R8 frame)
// of the frame's size. Without a texture the input counts as missing.
struct FrameView
{
    unsigned texture = 0;
    int width = 0, height = 0;
    FrameFormat format = FrameFormat::bgra; // bgra (sampled as RGBA) or r8

    bool isEmpty() const noexcept { return texture == 0; }
};

// NV12 to RGBA for one input: the planes on the GPU (or, on a software rasteriser, the picture
// converted on the CPU) and the converted target.
struct Nv12Converter
{
    gl::Texture luma, chroma;       // R8 and RG8 planes
    gl::RenderTarget target;        // RGBA8 of the frame's size
    std::unique_ptr<Frame> cpuBgra; // the CPU way's converted picture
    std::uint64_t serial = 0;       // the frame it holds

    void reset()
    {
        luma.reset();
        chroma.reset();
        target.reset();
        cpuBgra.reset();
        serial = 0;
    }
};

// One input's cache (the copy texture): the frame's upload, kept while the serial stays.
struct CopyTexture
{
    gl::Texture texture;
    std::uint64_t serial = 0;
    FrameView view;

    void reset()
    {
        texture.reset();
        serial = 0;
        view = {};
    }
};
} // namespace mrcam::lx
