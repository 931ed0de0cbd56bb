/*
 * Hands a finished frame's pixels to a consumer callback, as BGRA at full or reduced size, or as
 * NV12 planes. The BGRA routes work on the CPU, through a temporary frame when the source is NV12.
 * The NV12 route looks for the texture the frame was made from and converts it with a compute
 * shader, or else converts the frame's own bytes. Both NV12 ways fill the same kept planes. The
 * consumer runs before the method returns, and not at all when an earlier step fails.
 */
#include "camera/linux/Renderer.h"

#include "camera/FrameConvert.h"
#include "camera/linux/GpuBlocks.h"
#include "platform/PixelConvert.h"

#include <epoxy/gl.h>

namespace mrcam::lx
{
namespace
{
// The null test comes first because the later tests dereference the frame. The size held by the
// reference must equal that of the frame itself.
bool usable (const FrameRef& frame)
{
    return frame && ! frame->isEmpty() && frame->width() == frame.width() && frame->height() == frame.height();
}

// The frame as BGRA: itself, or NV12 converted by its tag into scratch.
const Frame* asBgra (const Frame& frame, std::unique_ptr<Frame>& scratch)
{
    if (frame.format() == FrameFormat::bgra)
        return &frame;
    if (frame.format() != FrameFormat::nv12)
        return nullptr;
    // The caller owns scratch, so the returned pointer stays valid until the caller returns.
    scratch = std::make_unique<Frame> (FrameFormat::bgra, frame.width(), frame.height());
    return mrcam::convertNv12ToBgra (frame, *scratch) ? scratch.get() : nullptr;
}
} // namespace

// The rows belong to the frame or to the local scratch, so a consumer that wants them later must
// copy them.
bool Renderer::readbackImage (const FrameRef& frame, const BgraConsumer& consumer)
{
    if (! usable (frame) || consumer == nullptr)
        return false;
    std::unique_ptr<Frame> scratch;
    const auto* bgra = asBgra (*frame.get(), scratch);
    if (bgra == nullptr)
        return false;
    consumer (bgra->plane (0), bgra->width(), bgra->height(), (std::uint32_t) bgra->stride (0));
    return true;
}

bool Renderer::readbackScaledImage (const FrameRef& frame, int maxWidth, int maxHeight, const BgraConsumer& consumer)
{
    if (maxWidth <= 0 || maxHeight <= 0 || ! usable (frame) || consumer == nullptr)
        return false;
    std::unique_ptr<Frame> scratch;
    const auto* bgra = asBgra (*frame.get(), scratch);
    if (bgra == nullptr)
        return false;
    const auto size = bilinearFitSize (bgra->width(), bgra->height(), maxWidth, maxHeight);
    // A picture that already has the fitted size goes out directly, which saves a second frame and
    // a filter pass.
    if (size.x == bgra->width() && size.y == bgra->height())
    {
        consumer (bgra->plane (0), bgra->width(), bgra->height(), (std::uint32_t) bgra->stride (0));
        return true;
    }
    Frame scaled (FrameFormat::bgra, size.x, size.y);
    if (! scaleBgraBilinear (*bgra, scaled))
        return false;
    consumer (scaled.plane (0), scaled.width(), scaled.height(), (std::uint32_t) scaled.stride (0));
    return true;
}

bool Renderer::readbackNv12 (const FrameRef& frame, const Nv12Consumer& consumer)
{
    // NV12 has one chroma sample per 2 x 2 pixels, so both sides must be even. The OR tests them
    // together: 1280 | 721 has its lowest bit set and is refused.
    if (! usable (frame) || consumer == nullptr || frame->format() != FrameFormat::bgra
        || ((frame.width() | frame.height()) & 1) != 0)
        return false;
    // The texture can be used only with its context current on this thread. The serial finds the
    // texture this frame came from, and the GPU result is returned as it is, without a CPU attempt
    // after it.
    if (gpuWay && nv12 != 0 && device != nullptr && device->impl->isCurrentOnThisThread())
        for (const auto& made : madeFrames)
            if (made.serial == frame->serial() && made.texture != nullptr && made.texture->width() == frame.width()
                && made.texture->height() == frame.height())
                return nv12OnGpu (*made.texture, consumer);
    return nv12OnCpu (*frame.get(), consumer);
}

bool Renderer::nv12OnCpu (const Frame& bgra, const Nv12Consumer& consumer)
{
    // The planes are kept between calls and remade when the size changes, so the next conversion
    // overwrites what the consumer was shown.
    if (nvPlanes == nullptr || nvPlanes->width() != bgra.width() || nvPlanes->height() != bgra.height())
        nvPlanes = std::make_unique<Frame> (FrameFormat::nv12, bgra.width(), bgra.height());
    if (! mirel::platform::convertBgraToNv12 (bgra.plane (0), bgra.stride (0), bgra.width(), bgra.height(),
                                              nvPlanes->writablePlane (0), nvPlanes->stride (0),
                                              nvPlanes->writablePlane (1), nvPlanes->stride (1)))
        return false;
    consumer (nvPlanes->plane (0), (std::uint32_t) nvPlanes->stride (0), nvPlanes->plane (1),
              (std::uint32_t) nvPlanes->stride (1), bgra.width(), bgra.height());
    return true;
}

bool Renderer::nv12OnGpu (const OutputTexture& source, const Nv12Consumer& consumer)
{
    const int width = source.width(), height = source.height();
    // Luma is full size and chroma half: 1920 x 1080 needs 960 x 540. If either fails, both are
    // dropped, so no half pair is left.
    if (! nvLuma.ensure (width, height, GL_R8) || ! nvChroma.ensure (width / 2, height / 2, GL_RG8))
    {
        nvLuma.reset();
        nvChroma.reset();
        return false;
    }
    if (nvPlanes == nullptr || nvPlanes->width() != width || nvPlanes->height() != height)
        nvPlanes = std::make_unique<Frame> (FrameFormat::nv12, width, height);
    // Errors left by earlier GL calls are drained, so the checks below report this method's own.
    while (glGetError() != GL_NO_ERROR) {}
    glUseProgram (nv12);
    bindTexture (unit::nvSrc, source.target.texture.id);
    glBindImageTexture (unit::nvY, nvLuma.id, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_R8);
    glBindImageTexture (unit::nvUV, nvChroma.id, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RG8);
    // One invocation handles one chroma sample, in groups of 8 x 8, rounded up. For 960 x 540 that
    // is 120 x 68 groups; the shader returns early for the rows past 540.
    glDispatchCompute ((GLuint) (width / 2 + 7) / 8, (GLuint) (height / 2 + 7) / 8, 1);
    // Image writes are not ordered with later reads by themselves; the barrier makes them visible
    // to glGetTexImage.
    glMemoryBarrier (GL_TEXTURE_UPDATE_BARRIER_BIT | GL_PIXEL_BUFFER_BARRIER_BIT);
    glBindImageTexture (unit::nvY, 0, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_R8);
    glBindImageTexture (unit::nvUV, 0, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RG8);
    bindTexture (unit::nvSrc, 0);
    glUseProgram (0);
    if (glGetError() != GL_NO_ERROR)
        return false;

    const auto read = [] (const gl::Texture& plane, GLenum format, int bytesPerPixel, std::uint8_t* rows, int stride) {
        glBindTexture (GL_TEXTURE_2D, plane.id);
        glPixelStorei (GL_PACK_ALIGNMENT, 1);
        // GL counts the row length in pixels, so a chroma stride of 1920 bytes at 2 bytes each
        // gives 960. It is set back to 0 after the read because it is context state.
        glPixelStorei (GL_PACK_ROW_LENGTH, stride / bytesPerPixel);
        glGetTexImage (GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, rows);
        glPixelStorei (GL_PACK_ROW_LENGTH, 0);
        glBindTexture (GL_TEXTURE_2D, 0);
    };
    read (nvLuma, GL_RED, 1, nvPlanes->writablePlane (0), nvPlanes->stride (0));
    read (nvChroma, GL_RG, 2, nvPlanes->writablePlane (1), nvPlanes->stride (1));
    if (glGetError() != GL_NO_ERROR)
        return false;
    consumer (nvPlanes->plane (0), (std::uint32_t) nvPlanes->stride (0), nvPlanes->plane (1),
              (std::uint32_t) nvPlanes->stride (1), width, height);
    return true;
}
} // namespace mrcam::lx
