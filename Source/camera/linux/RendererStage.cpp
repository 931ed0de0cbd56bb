/*
 * Prepares what the stage drawing needs for a frame: a mipmapped camera copy, a smoothed LED
 * colour, a shader variant and the constant buffers. The copy and the variants are kept and
 * reused, so an unchanged camera frame or a known variant costs little. The smoothed colour and
 * the result of the mip step both go into the constants, so those are written last.
 */
#include "camera/linux/Renderer.h"

#include "camera/linux/GlUpload.h"
#include "camera/linux/StageConstants.h"

#include <epoxy/gl.h>

#include <cmath>

namespace mrcam::lx
{
// The camera with a full mip chain for the wall's glow and the floor's reflection, remade when
// the camera frame changes; released when not wanted.
bool Renderer::prepareCameraMip (const FrameView& cam, const FrameRef& camera, bool wanted)
{
    if (! wanted || cam.isEmpty() || ! camera)
    {
        cameraMip.reset();
        cameraMipSerial = 0;
        return false;
    }
    const GLenum format = cam.format == FrameFormat::r8 ? GL_R8 : GL_RGBA8;
    const int levels = gl::fullMipLevels (cam.width, cam.height);
    const bool same = cameraMip.id != 0 && cameraMip.width == cam.width && cameraMip.height == cam.height
                      && cameraMip.internalFormat == format && cameraMip.levels == levels;
    if (same && cameraMipSerial == camera->serial())
        return true;
    // The serial is cleared before the copy, so a failed copy is not taken for a good one on the
    // next call. It is set again only after success.
    cameraMipSerial = 0;
    if (! gl::copyWithMips (cam.texture, cam.width, cam.height, format, cameraMip))
        return false;
    ++counts.cameraMipCopies;
    cameraMipSerial = camera->serial();
    return true;
}

// Called after the frame counter's increase: measured on the gain frames.
void Renderer::updateLedColour (const FrameView& cam, const FrameRef& camera)
{
    // Measures on frames 1, 16, 31 and so on. With no camera, or when measuring fails, the last
    // colour stays.
    if (frameCounter % 15 != 1 || cam.isEmpty())
        return;
    std::array<double, 3> measured {};
    if (! measureAverageColour (cam, cpuPicture (camera, cameraConverter), measured))
        return;
    // Moves 40 % of the way to the new value: from 0.5 with 1.0 measured it becomes 0.7, then
    // 0.82. This keeps the light from jumping.
    for (size_t i = 0; i < 3; ++i)
        ledSmoothed[i] = (float) (0.4 * measured[i] + 0.6 * (double) ledSmoothed[i]);
}

// The stage program for this frame: a variant without lower-quality detail, seats, bursts or
// pictures when the frame has none of them.
unsigned Renderer::stageFor (int stickerCount)
{
    // Each bit removes one feature. Lower quality, no seats, some bursts and no pictures give 1 +
    // 2 + 8 = 11; key 0 is the full program.
    const size_t key = (stageFrame.qualityLevel > 0 ? 1u : 0u) | (stageFrame.seats.empty() ? 2u : 0u)
                       | (stageFrame.bursts.empty() ? 4u : 0u) | (stickerCount == 0 ? 8u : 0u);
    if (key == 0)
        return stage;
    // Marked before compiling, so a variant that fails is not compiled again on each frame.
    if (! stageVariantTried[key])
    {
        stageVariantTried[key] = true;
        std::string defines;
        const char* names[] = { "NO_DETAIL", "NO_SEATS", "NO_BURSTS", "NO_PICTURES" };
        for (size_t bit = 0; bit < 4; ++bit)
            if ((key & (1u << bit)) != 0)
                defines += std::string (defines.empty() ? "" : "\n") + "#define " + names[bit];
        // A failed variant is no failure of the renderer, since the full program takes its place,
        // so the earlier error text is put back.
        const auto saved = error;
        compileProgram ("stage shader", "stage", GL_FRAGMENT_SHADER, stageVariants[key], vertexShader, defines);
        error = saved;
    }
    return stageVariants[key] != 0 ? stageVariants[key] : stage;
}

bool Renderer::writeStageBlocks (const SceneSettings& scene, const FrameView& cam, const FrameView& bg,
                                 const FrameView& crowd, bool mipMade, int width, int height)
{
    StageInputs in;
    in.width = width;
    in.height = height;
    if (! cam.isEmpty())
        in.cameraSize = { cam.width, cam.height };
    in.mirror = scene.camera.mirror;
    in.cameraMip = mipMade;
    in.venueView = ! bg.isEmpty();
    in.crowdView = ! crowd.isEmpty();
    in.ledColour = ledColourOf (stageFrame, ! cam.isEmpty(), ledSmoothed);
    const auto params = makeStageParams (stageFrame, in);
    const auto seats = makeSeats (stageFrame);
    // A step named in failingSteps reports failure before either buffer is written.
    return ! options.failingSteps.contains ("stage constants")
           && writeBuffer (stageParamsBuffer, &params, sizeof (params))
           && writeBuffer (seatsBuffer, &seats, sizeof (seats));
}
} // namespace mrcam::lx
