#pragma once

#include "SoftwareGl.h"
#include "camera/linux/Renderer.h"
#include "camera/linux/ScopedGpuContext.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace mireltest
{
// The GPU wait of tests that check whole stage or ambient pictures: on a software rasteriser
// under the sanitizers, beside other tests, such a frame can take longer than the 2 s a frame
// gets in use.
inline constexpr std::chrono::milliseconds wholePictureGpuWait { 20000 };

// Stand-ins for the shaders other passes write: a composite that copies the camera pixel for
// pixel, empty compute passes, and plain optional sets.
inline std::map<std::string, std::string> stubShaderSources()
{
    const std::string plainPixel = "#version 430 core\nout vec4 colour;\nvoid main() { colour = vec4 (0.0); }\n";
    const std::string emptyCompute = "#version 430 core\nlayout (local_size_x = 1) in;\nvoid main() {}\n";
    return {
        { "composite", "#version 430 core\nlayout (binding = 0) uniform sampler2D cam;\nout vec4 colour;\n"
                       "void main() { colour = texelFetch (cam, ivec2 (gl_FragCoord.xy), 0); }\n" },
        { "refinePerson", emptyCompute },
        { "average", emptyCompute },
        { "ambientComposite", plainPixel },
        { "particleVertex", "#version 430 core\nvoid main() { gl_Position = vec4 (0.0); }\n" },
        { "particlePixel", plainPixel },
        { "stage", plainPixel },
        { "stageAmbient", plainPixel },
    };
}

inline mrcam::lx::Renderer::Options stubOptions (bool gpuConversions)
{
    mrcam::lx::Renderer::Options options;
    options.shaderSources = stubShaderSources();
    options.gpuConversions = gpuConversions;
    return options;
}

// A device on llvmpipe, current on this thread while the fixture lives.
class GlFixture
{
public:
    GlFixture() : device (gl.makeDevice()), context (std::make_unique<mrcam::lx::ScopedGpuContext> (device.get())) {}
    ~GlFixture() { context.reset(); }

    mrcam::lx::GpuDevice* gpu() const { return device.get(); }

    SoftwareGl gl;
    std::unique_ptr<mrcam::lx::GpuDevice> device;
    std::unique_ptr<mrcam::lx::ScopedGpuContext> context;
};

struct Bgr
{
    int b = 0, g = 0, r = 0;
};

inline std::shared_ptr<mrcam::Frame> bgraFrame (int width, int height, const std::function<Bgr (int x, int y)>& colour)
{
    auto frame = std::make_shared<mrcam::Frame> (mrcam::FrameFormat::bgra, width, height);
    for (int y = 0; y < height; ++y)
    {
        auto* row = frame->writablePlane (0) + (size_t) y * (size_t) frame->stride (0);
        for (int x = 0; x < width; ++x)
        {
            const auto c = colour (x, y);
            row[4 * x] = (std::uint8_t) c.b, row[4 * x + 1] = (std::uint8_t) c.g, row[4 * x + 2] = (std::uint8_t) c.r;
            row[4 * x + 3] = 255;
        }
    }
    frame->markFilled();
    return frame;
}

struct Yuv
{
    int y = 0, u = 128, v = 128;
};

inline std::shared_ptr<mrcam::Frame> nv12Frame (int width, int height, mrcam::FrameColourTag tag,
                                                const std::function<Yuv (int x, int y)>& sample)
{
    auto frame = std::make_shared<mrcam::Frame> (mrcam::FrameFormat::nv12, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto s = sample (x, y);
            frame->writablePlane (0)[(size_t) y * (size_t) frame->stride (0) + (size_t) x] = (std::uint8_t) s.y;
            if (((x | y) & 1) == 0)
            {
                auto* uv = frame->writablePlane (1) + (size_t) (y / 2) * (size_t) frame->stride (1) + (size_t) x;
                uv[0] = (std::uint8_t) s.u, uv[1] = (std::uint8_t) s.v;
            }
        }
    frame->setColourTag (tag);
    frame->markFilled();
    return frame;
}

inline mrcam::FrameRef refOf (std::shared_ptr<mrcam::Frame> frame)
{
    const int w = frame->width(), h = frame->height();
    return mrcam::FrameRef (std::move (frame), w, h);
}

// A view's texture read back as BGRA rows (or one byte a pixel for an R8 view), rows packed.
inline std::vector<std::uint8_t> readView (const mrcam::lx::FrameView& view)
{
    const bool red = view.format == mrcam::FrameFormat::r8;
    std::vector<std::uint8_t> pixels ((size_t) view.width * (size_t) view.height * (red ? 1u : 4u));
    glBindTexture (GL_TEXTURE_2D, view.texture);
    glPixelStorei (GL_PACK_ALIGNMENT, 1);
    glGetTexImage (GL_TEXTURE_2D, 0, red ? GL_RED : GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture (GL_TEXTURE_2D, 0);
    return pixels;
}

// Both ways of the conversions: the CPU (false) and the GL passes (true).
inline std::string wayName (const testing::TestParamInfo<bool>& info)
{
    return info.param ? "GlPasses" : "Cpu";
}
} // namespace mireltest
