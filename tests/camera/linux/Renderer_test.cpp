#include "CapturedLog.h"
#include "ScopedEnvironmentVariable.h"
#include "RendererTestSupport.h"
#include "camera/linux/GlObjects.h"
#include "platform/PixelConvert.h"

#include <gtest/gtest.h>

#include <cmath>

using mireltest::Bgr;
using mireltest::GlFixture;
using mireltest::Yuv;
using mrcam::FrameColourTag;
using mrcam::FrameRef;
using mrcam::lx::Renderer;

namespace
{
struct Planes
{
    int calls = 0, width = 0, height = 0;
    std::vector<std::uint8_t> y, uv; // packed rows

    Renderer::Nv12Consumer consumer()
    {
        return [this] (const std::uint8_t* yRows, std::uint32_t yPitch, const std::uint8_t* uvRows, std::uint32_t uvPitch,
                       int w, int h) {
            ++calls;
            width = w, height = h;
            y.clear(), uv.clear();
            for (int row = 0; row < h; ++row)
                y.insert (y.end(), yRows + (size_t) row * yPitch, yRows + (size_t) row * yPitch + (size_t) w);
            for (int row = 0; row < h / 2; ++row)
                uv.insert (uv.end(), uvRows + (size_t) row * uvPitch, uvRows + (size_t) row * uvPitch + (size_t) w);
        };
    }
    int yAt (int x, int row) const { return y[(size_t) row * (size_t) width + (size_t) x]; }
    int uAt (int x, int row) const { return uv[(size_t) (row / 2) * (size_t) width + (size_t) (x / 2) * 2]; }
    int vAt (int x, int row) const { return uv[(size_t) (row / 2) * (size_t) width + (size_t) (x / 2) * 2 + 1]; }
};

mrcam::SceneSettings landscapeScene()
{
    mrcam::SceneSettings scene;
    scene.landscape = 1;
    return scene;
}

// The Part's YUV rule in doubles, as bytes 0..255 (R, G, B).
std::array<double, 3> referenceRgb (FrameColourTag tag, int y, int u, int v)
{
    const bool full = tag.fullRange != 0;
    const double kr = tag.bt601 ? 0.299 : 0.2126, kb = tag.bt601 ? 0.114 : 0.0722, kg = 1.0 - kr - kb;
    const double l = (y / 255.0 - (full ? 0.0 : 16.0 / 255.0)) * (full ? 1.0 : 255.0 / 219.0);
    const double cb = (u / 255.0 - 128.0 / 255.0) * (full ? 1.0 : 255.0 / 224.0);
    const double cr = (v / 255.0 - 128.0 / 255.0) * (full ? 1.0 : 255.0 / 224.0);
    const auto byte = [] (double c) { return std::clamp (c, 0.0, 1.0) * 255.0; };
    return { byte (l + 2 * (1 - kr) * cr), byte (l - 2 * kb * (1 - kb) / kg * cb - 2 * kr * (1 - kr) / kg * cr),
             byte (l + 2 * (1 - kb) * cb) };
}
} // namespace

TEST (RendererConstruction, TheFirstFailingStepIsReportedAndTheRendererIsNotReady)
{
    GlFixture gl;
    ASSERT_NE (gl.gpu(), nullptr);
    struct Case
    {
        const char* name;
        juce::StringArray failing;
        std::map<std::string, std::string> sources;
        bool stubs;
        juce::String expectedStart;
    };
    const Case cases[] = {
        { "two failing steps", { "dummy texture", "sampler" }, {}, true, "sampler failed (0x0502)" },
        { "a constant buffer", { "constant buffer" }, {}, true, "constant buffer failed (0x0502)" },
        { "a shader that does not compile", {}, { { "upscale", "#version 430 core\nvoid main() { nonsense; }\n" } },
          true, "upscale shader failed (0:" },
    };
    for (const auto& c : cases)
    {
        auto options = c.stubs ? mireltest::stubOptions (false) : Renderer::Options {};
        options.failingSteps = c.failing;
        for (const auto& [name, text] : c.sources)
            options.shaderSources[name] = text;
        const Renderer renderer (gl.gpu(), options);
        EXPECT_FALSE (renderer.isReady()) << c.name;
        EXPECT_TRUE (renderer.errorText().startsWith (c.expectedStart)) << c.name << ": " << renderer.errorText();
        EXPECT_TRUE (renderer.errorText().endsWith (")")) << c.name;
    }

    const Renderer working (gl.gpu(), mireltest::stubOptions (false));
    EXPECT_TRUE (working.isReady()) << working.errorText();
    EXPECT_EQ (working.errorText(), "");
    EXPECT_TRUE (working.hasAmbientShaders());
    EXPECT_TRUE (working.hasStageShaders());

    // The built-in table compiles every pass of a standard frame; the optional sets come later.
    const Renderer builtIn (gl.gpu(), Renderer::Options {});
    EXPECT_TRUE (builtIn.isReady()) << builtIn.errorText();
    EXPECT_EQ (builtIn.errorText(), "");
    EXPECT_TRUE (builtIn.hasAmbientShaders());
}

TEST (RendererConstruction, AnOptionalSetFailsAloneWithItsLogLine)
{
    GlFixture gl;
    ASSERT_NE (gl.gpu(), nullptr);
    struct Case
    {
        juce::StringArray failing;
        bool ambient, stage;
        const char* line;
    };
    const Case cases[] = {
        { { "particlePixel shader" }, false, true, "[Mirel Camera] ambient effects unavailable on this OpenGL device" },
        { { "seats buffer" }, true, false, "[Mirel Camera] stage shader unavailable, stage scenes are drawn as normal ones" },
    };
    for (const auto& c : cases)
    {
        const mireltest::CapturedLog log;
        auto options = mireltest::stubOptions (false);
        options.failingSteps = c.failing;
        const Renderer renderer (gl.gpu(), options);
        EXPECT_TRUE (renderer.isReady()) << renderer.errorText();
        EXPECT_EQ (renderer.errorText(), "");
        EXPECT_EQ (renderer.hasAmbientShaders(), c.ambient);
        EXPECT_EQ (renderer.hasStageShaders(), c.stage);
        EXPECT_EQ (log.lines(), juce::StringArray (c.line));
    }
}

TEST (RendererConstruction, TooFewTextureUnitsOrALostDeviceLeaveItNotReady)
{
    GlFixture gl;
    ASSERT_NE (gl.gpu(), nullptr);
    auto options = mireltest::stubOptions (false);
    options.textureUnits = 27;
    const Renderer fewUnits (gl.gpu(), options);
    EXPECT_FALSE (fewUnits.isReady());
    EXPECT_EQ (fewUnits.errorText(), "the GPU gives 27 texture units to a shader; the compositor needs 28");

    const Renderer noDevice (nullptr, mireltest::stubOptions (false));
    EXPECT_FALSE (noDevice.isReady());
    EXPECT_EQ (noDevice.errorText(), "no OpenGL 4.3 device");

    gl.device->impl->simulatedLoss = true;
    const Renderer lost (gl.gpu(), mireltest::stubOptions (false));
    EXPECT_FALSE (lost.isReady());
    EXPECT_EQ (lost.errorText(), "no OpenGL 4.3 device");
}

TEST (RendererInputs, TheEnvironmentTurnsTheGlConversionsOn)
{
    for (const auto& [value, on] : { std::pair { "1", true }, { "0", false }, { "", false } })
    {
        const mireltest::ScopedEnvironmentVariable variable ("MIREL_CAMERA_GPU_CONVERSIONS", value);
        EXPECT_EQ (Renderer::defaultOptions().gpuConversions, on) << value;
    }
}

TEST (RendererInputs, SettersStoreClampAndMarkAsThePartSays)
{
    Renderer renderer (nullptr, {});
    for (const auto& [given, kept] : { std::pair { 0.1f, 0.25f }, { 2.0f, 1.0f }, { 0.5f, 0.5f } })
    {
        renderer.setRenderScale (given);
        EXPECT_EQ (renderer.inputs().renderScale, kept) << given;
    }

    mrcam::SceneSettings scene;
    scene.layers.resize (3);
    renderer.setScene (scene);
    EXPECT_EQ (renderer.inputs().layerImages.size(), 3u);
    const juce::Image picture (juce::Image::ARGB, 4, 4, true);
    renderer.setLayerImage (-1, picture);
    EXPECT_EQ (renderer.inputs().layerImages.size(), 3u);
    EXPECT_EQ (renderer.inputs().layerDirty, std::vector<bool> (3, false));
    renderer.setLayerImage (7, picture);
    EXPECT_EQ (renderer.inputs().layerImages.size(), 8u);
    EXPECT_TRUE (renderer.inputs().layerDirty[7]);
    // Slots never shrink with a smaller scene.
    renderer.setScene (mrcam::SceneSettings {});
    EXPECT_EQ (renderer.inputs().layerImages.size(), 8u);

    // Taken for upload the marks clear; the same picture again marks it again.
    EXPECT_TRUE (renderer.takeInputs().layerDirty[7]);
    EXPECT_FALSE (renderer.inputs().layerDirty[7]);
    renderer.setLayerImage (7, picture);
    EXPECT_TRUE (renderer.inputs().layerDirty[7]);

    renderer.setSeatLabel (4, picture);
    renderer.setSeatLabel (-1, picture);
    for (bool dirty : renderer.inputs().seatLabelDirty)
        EXPECT_FALSE (dirty);
    renderer.setSeatLabel (3, picture);
    EXPECT_TRUE (renderer.inputs().seatLabelDirty[3]);
    EXPECT_TRUE (renderer.inputs().seatLabels[3].isValid());
}

class RendererWays : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        ASSERT_NE (gl.gpu(), nullptr);
        renderer = std::make_unique<Renderer> (gl.gpu(), mireltest::stubOptions (GetParam()));
        ASSERT_TRUE (renderer->isReady()) << renderer->errorText();
        ASSERT_EQ (renderer->convertsOnGpu(), GetParam());
    }
    void TearDown() override { renderer.reset(); }

    GlFixture gl;
    std::unique_ptr<Renderer> renderer;
    mrcam::lx::CopyTexture copy;
    mrcam::lx::Nv12Converter converter;
};

TEST_P (RendererWays, Nv12IsConvertedByItsColourTag)
{
    struct Case
    {
        FrameColourTag tag;
        Yuv sample;
        Bgr expected;
    };
    const Case cases[] = {
        { {}, { 16, 128, 128 }, { 0, 0, 0 } },
        { {}, { 235, 128, 128 }, { 255, 255, 255 } },
        { { 1, 0 }, { 0, 128, 128 }, { 0, 0, 0 } },
        { { 1, 0 }, { 255, 128, 128 }, { 255, 255, 255 } },
        { { 1, 0 }, { 128, 128, 128 }, { 128, 128, 128 } },
        // BT.601 limited red: green stays 0 (BT.709 would give about 24).
        { { 0, 1 }, { 81, 90, 240 }, { 0, 0, 254 } },
    };
    for (const auto& c : cases)
    {
        const auto view = renderer->prepareFrameView (
            mireltest::refOf (mireltest::nv12Frame (16, 8, c.tag, [&] (int, int) { return c.sample; })), copy, converter);
        ASSERT_FALSE (view.isEmpty());
        EXPECT_EQ (view.format, mrcam::FrameFormat::bgra);
        const auto pixels = mireltest::readView (view);
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            ASSERT_NEAR (pixels[i], c.expected.b, 1) << "Y " << c.sample.y << " at " << i / 4;
            ASSERT_NEAR (pixels[i + 1], c.expected.g, 1) << "Y " << c.sample.y;
            ASSERT_NEAR (pixels[i + 2], c.expected.r, 1) << "Y " << c.sample.y;
            ASSERT_EQ (pixels[i + 3], 255);
        }
    }
}

TEST_P (RendererWays, MissingAndOneChannelInputs)
{
    const auto nv12 = mireltest::nv12Frame (64, 64, {}, [] (int, int) { return Yuv { 100 }; });
    EXPECT_TRUE (renderer->prepareFrameView (FrameRef (nv12, 63, 64), copy, converter).isEmpty());
    EXPECT_TRUE (renderer->prepareFrameView (FrameRef (nv12, 64, 63), copy, converter).isEmpty());
    EXPECT_TRUE (renderer->prepareFrameView (FrameRef(), copy, converter).isEmpty());
    EXPECT_TRUE (renderer->prepareFrameView (mireltest::refOf (std::make_shared<mrcam::Frame> (mrcam::FrameFormat::bgra, 0, 0)),
                                             copy, converter)
                     .isEmpty());

    auto mask = std::make_shared<mrcam::Frame> (mrcam::FrameFormat::r8, 5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            mask->writablePlane (0)[y * mask->stride (0) + x] = (std::uint8_t) (y * 50 + x);
    mask->markFilled();
    const auto view = renderer->prepareFrameView (mireltest::refOf (mask), copy, converter);
    ASSERT_FALSE (view.isEmpty());
    EXPECT_EQ (view.format, mrcam::FrameFormat::r8);
    GLint internal = 0;
    glBindTexture (GL_TEXTURE_2D, view.texture);
    glGetTexLevelParameteriv (GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    EXPECT_EQ (internal, GL_R8);
    const auto bytes = mireltest::readView (view);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ (bytes[(size_t) (y * 5 + x)], y * 50 + x);
}

TEST_P (RendererWays, ReadbacksGiveTheRulesBytes)
{
    // Colours through a composed frame: NV12 by the rule.
    renderer->setScene (landscapeScene());
    struct Case
    {
        Bgr colour;
        int y, u, v;
    };
    for (const auto& c : { Case { { 255, 255, 255 }, 235, 128, 128 }, Case { { 0, 0, 0 }, 16, 128, 128 },
                           Case { { 0, 0, 255 }, 63, 103, 240 } })
    {
        const auto camera = mireltest::refOf (mireltest::bgraFrame (1920, 1080, [&] (int, int) { return c.colour; }));
        const auto output = renderer->renderFrame (camera, {}, 0.0);
        ASSERT_FALSE (output.isEmpty()) << renderer->errorText();
        ASSERT_EQ (output.width(), 1920);
        Planes planes;
        ASSERT_TRUE (renderer->readbackNv12 (output, planes.consumer()));
        EXPECT_EQ (planes.calls, 1);
        ASSERT_EQ (planes.width, 1920);
        ASSERT_EQ (planes.height, 1080);
        for (const auto& [x, y] : { std::pair { 0, 0 }, { 1919, 1079 }, { 960, 541 } })
        {
            EXPECT_EQ (planes.yAt (x, y), c.y) << x << ", " << y;
            EXPECT_EQ (planes.uAt (x, y), c.u) << x << ", " << y;
            EXPECT_EQ (planes.vAt (x, y), c.v) << x << ", " << y;
        }
    }

    Planes none;
    const auto odd = mireltest::refOf (mireltest::bgraFrame (1921, 1080, [] (int, int) { return Bgr {}; }));
    EXPECT_FALSE (renderer->readbackNv12 (odd, none.consumer()));
    EXPECT_EQ (none.calls, 0);

    // An NV12 frame read as BGRA rows of its size.
    const auto nv12 = mireltest::refOf (mireltest::nv12Frame (64, 32, {}, [] (int, int) { return Yuv { 235 }; }));
    int calls = 0;
    ASSERT_TRUE (Renderer::readbackImage (nv12, [&] (const std::uint8_t* rows, int w, int h, std::uint32_t pitch) {
        ++calls;
        EXPECT_EQ (w, 64);
        EXPECT_EQ (h, 32);
        EXPECT_GE (pitch, 256u);
        EXPECT_EQ (rows[(h - 1) * pitch + 4 * (w - 1)], 255);
        EXPECT_EQ (rows[(h - 1) * pitch + 4 * (w - 1) + 3], 255);
    }));
    EXPECT_EQ (calls, 1);
}

INSTANTIATE_TEST_SUITE_P (BothWays, RendererWays, testing::Values (false, true), mireltest::wayName);

TEST (RendererConversions, TheGlPassesAndTheCpuWayAgree)
{
    GlFixture gl;
    ASSERT_NE (gl.gpu(), nullptr);
    Renderer cpu (gl.gpu(), mireltest::stubOptions (false)), gpu (gl.gpu(), mireltest::stubOptions (true));
    ASSERT_TRUE (cpu.isReady() && gpu.isReady());

    // A chart of 64 colours in 8 x 8 patches, each tag.
    for (const FrameColourTag tag : { FrameColourTag {}, FrameColourTag { 1, 0 }, FrameColourTag { 0, 1 } })
    {
        const auto chart = mireltest::refOf (mireltest::nv12Frame (64, 64, tag, [] (int x, int y) {
            const int patch = (y / 8) * 8 + x / 8;
            return Yuv { 20 + (patch * 37) % 215, 40 + (patch % 4) * 58, 40 + ((patch / 4) % 4) * 58 };
        }));
        mrcam::lx::CopyTexture cpuCopy, gpuCopy;
        mrcam::lx::Nv12Converter cpuConverter, gpuConverter;
        const auto a = mireltest::readView (cpu.prepareFrameView (chart, cpuCopy, cpuConverter));
        const auto b = mireltest::readView (gpu.prepareFrameView (chart, gpuCopy, gpuConverter));
        ASSERT_EQ (a.size(), 64u * 64u * 4u);
        ASSERT_EQ (b.size(), a.size());
        int worst = 0;
        double worstCpu = 0, worstGpu = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                // Inside the patches, away from the chroma filter's reach across their edges.
                if (x % 8 == 0 || x % 8 == 7 || y % 8 == 0 || y % 8 == 7)
                    continue;
                const int patch = (y / 8) * 8 + x / 8;
                const auto want = referenceRgb (tag, 20 + (patch * 37) % 215, 40 + (patch % 4) * 58, 40 + ((patch / 4) % 4) * 58);
                for (int ch = 0; ch < 3; ++ch)
                {
                    const size_t i = (size_t) (y * 64 + x) * 4 + (size_t) ch;
                    worst = std::max (worst, std::abs ((int) a[i] - (int) b[i]));
                    worstCpu = std::max (worstCpu, std::abs (a[i] - want[2 - (size_t) ch]));
                    worstGpu = std::max (worstGpu, std::abs (b[i] - want[2 - (size_t) ch]));
                }
            }
        EXPECT_LE (worstCpu, 1.0) << "the CPU way against the rule";
        EXPECT_LE (worstGpu, 1.0) << "the GL pass against the rule";
        EXPECT_LE (worst, 1) << "tag " << (int) tag.fullRange << ", " << (int) tag.bt601;
    }

    // The output's NV12 of a gradient: the compute pass and the CPU rule give the same bytes.
    cpu.setScene (landscapeScene());
    gpu.setScene (landscapeScene());
    const auto gradient = mireltest::refOf (mireltest::bgraFrame (1920, 1080, [] (int x, int y) {
        return Bgr { (x + y) % 256, (x * 3) % 256, (y * 7 + x / 5) % 256 };
    }));
    Planes fromGpu, fromCpu;
    ASSERT_TRUE (gpu.readbackNv12 (gpu.renderFrame (gradient, {}, 0.0), fromGpu.consumer()));
    ASSERT_TRUE (cpu.readbackNv12 (cpu.renderFrame (gradient, {}, 0.0), fromCpu.consumer()));
    EXPECT_EQ (fromGpu.calls, 1);
    EXPECT_TRUE (fromGpu.y == fromCpu.y);
    EXPECT_TRUE (fromGpu.uv == fromCpu.uv);
}

TEST (RendererReadback, ScaledReadsFitWithoutEnlarging)
{
    const auto frame = mireltest::refOf (mireltest::bgraFrame (1920, 1080, [] (int x, int) { return Bgr { x % 256, 0, 0 }; }));
    struct Case
    {
        int maxWidth, maxHeight;
        bool ok;
        int width, height;
    };
    for (const auto& c : { Case { 320, 320, true, 320, 180 }, Case { 4000, 4000, true, 1920, 1080 },
                           Case { 0, 320, false, 0, 0 }, Case { 320, -1, false, 0, 0 } })
    {
        int calls = 0, width = 0, height = 0;
        EXPECT_EQ (Renderer::readbackScaledImage (frame, c.maxWidth, c.maxHeight,
                                                  [&] (const std::uint8_t*, int w, int h, std::uint32_t pitch) {
                                                      ++calls, width = w, height = h;
                                                      EXPECT_GE (pitch, (std::uint32_t) (4 * w));
                                                  }),
                   c.ok)
            << c.maxWidth;
        EXPECT_EQ (calls, c.ok ? 1 : 0);
        EXPECT_EQ (width, c.width);
        EXPECT_EQ (height, c.height);
    }
}

TEST (OutputPool, KeepsAtMostSixOfTheCurrentSize)
{
    GlFixture gl;
    ASSERT_NE (gl.gpu(), nullptr);
    auto pool = mrcam::lx::OutputPool::create (gl.device->impl->context);

    auto first = pool->acquire (1080, 1920);
    ASSERT_NE (first, nullptr);
    const auto id = first->target.texture.id;
    first.reset();
    EXPECT_EQ (pool->freeCount(), 1);
    auto again = pool->acquire (1080, 1920);
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->target.texture.id, id);

    // Portrait to landscape: the free list empties, and old-size textures are not kept.
    auto spare = pool->acquire (1080, 1920);
    spare.reset();
    EXPECT_EQ (pool->freeCount(), 1);
    auto landscape = pool->acquire (1920, 1080);
    EXPECT_EQ (pool->freeCount(), 0);
    again.reset();
    EXPECT_EQ (pool->freeCount(), 0);
    landscape.reset();
    EXPECT_EQ (pool->freeCount(), 1);

    std::vector<std::shared_ptr<mrcam::lx::OutputTexture>> seven;
    for (int i = 0; i < 7; ++i)
        seven.push_back (pool->acquire (1920, 1080));
    seven.clear();
    EXPECT_EQ (pool->freeCount(), 6);

    // One released after the renderer (and its pool) went is deleted, the pool untouched.
    auto renderer = std::make_unique<Renderer> (gl.gpu(), mireltest::stubOptions (false));
    auto kept = renderer->outputPool()->acquire (64, 64);
    ASSERT_NE (kept, nullptr);
    const GLuint keptId = kept->target.texture.id;
    renderer.reset();
    kept.reset();
    EXPECT_FALSE (glIsTexture (keptId));
}

TEST_P (RendererWays, TheSteadyStateMakesNoGlObject)
{
    renderer->setScene (landscapeScene());
    const auto camera = [] (int shade) {
        return mireltest::refOf (mireltest::nv12Frame (1280, 720, {}, [shade] (int, int) { return Yuv { shade }; }));
    };
    const auto picture = [] (int shade) {
        return mireltest::refOf (mireltest::bgraFrame (640, 360, [shade] (int, int) { return Bgr { shade, 0, 0 }; }));
    };
    mrcam::lx::CopyTexture pictureCopy;
    mrcam::lx::Nv12Converter pictureConverter;
    ASSERT_FALSE (renderer->prepareFrameView (camera (20), copy, converter).isEmpty());
    ASSERT_FALSE (renderer->prepareFrameView (picture (20), pictureCopy, pictureConverter).isEmpty());
    // Past the first frames, whose output textures the renderer keeps for their NV12 read-back.
    for (int shade : { 30, 31, 32, 33 })
        ASSERT_FALSE (renderer->renderFrame (camera (shade), picture (shade), 0.0).isEmpty());
    const auto before = mrcam::lx::gl::objectsCreated();
    for (int shade : { 40, 50 })
    {
        ASSERT_FALSE (renderer->prepareFrameView (camera (shade), copy, converter).isEmpty());
        ASSERT_FALSE (renderer->prepareFrameView (picture (shade), pictureCopy, pictureConverter).isEmpty());
        ASSERT_FALSE (renderer->renderFrame (camera (shade), picture (shade), 0.0).isEmpty());
    }
    EXPECT_EQ (mrcam::lx::gl::objectsCreated(), before);

    // The same serial is not uploaded again; a new fill is.
    const auto frame = picture (60);
    const auto view = renderer->prepareFrameView (frame, pictureCopy, pictureConverter);
    EXPECT_EQ (mireltest::readView (view)[0], 60);
    std::const_pointer_cast<mrcam::Frame> (frame.frame())->writablePlane (0)[0] = 70;
    EXPECT_EQ (mireltest::readView (renderer->prepareFrameView (frame, pictureCopy, pictureConverter))[0], 60);
    std::const_pointer_cast<mrcam::Frame> (frame.frame())->markFilled();
    EXPECT_EQ (mireltest::readView (renderer->prepareFrameView (frame, pictureCopy, pictureConverter))[0], 70);
}
