/*
 * Renders one output frame from camera, background and scene settings, and reads it back as a BGRA
 * frame in CPU memory. renderFrame drives the rest in a fixed order: inputs become textures, masks
 * and colour gains are made, constants are written, then come the draw, an optional upscale, a
 * bounded wait for the GPU and the read-back. The helpers keep their textures between frames and
 * redo work only when a key, serial or sequence changes. GL calls need the context current on this
 * thread; the mutex covers the error text, gains and timing figures.
 */
#include "camera/linux/Renderer.h"

#include "camera/FrameConvert.h"
#include "camera/MaskRaster.h"
#include "camera/linux/CompositeConstants.h"
#include "camera/linux/GlUpload.h"
#include "camera/linux/GpuBlocks.h"
#include "camera/linux/StageConstants.h"

#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace mrcam::lx
{
namespace
{
constexpr int madeFramesKept = 2; // output textures kept for the NV12 read-back of their frames
constexpr int outputFramesAlive = 8;
constexpr int maskWidth = 960;
// Waiting in short slices lets the loop notice a stop request, a lost device or the deadline
// within about 5 ms.
constexpr auto waitSlice = std::chrono::milliseconds (5);

using Clock = std::chrono::steady_clock;

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// Rounds to whole pixels and never goes below 16: 1080 at 0.667 gives 720.
int reducedSide (int side, float scale)
{
    return juce::jmax (16, (int) std::lround ((double) side * (double) scale));
}

// A FrameRef carries a size of its own; CPU code may read the frame only when that agrees with the
// frame it points to.
bool usable (const FrameRef& frame)
{
    return frame && ! frame->isEmpty() && frame->width() == frame.width() && frame->height() == frame.height();
}

// sRGB bytes to linear light.
const std::array<double, 256>& linearTable()
{
    // Built once on first use; a function-local static is initialised safely even if several
    // threads arrive together.
    static const auto table = [] {
        std::array<double, 256> t {};
        for (int i = 0; i < 256; ++i)
        {
            const double c = i / 255.0;
            t[(size_t) i] = c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table;
}

// Clamps, then snaps to the steps a byte can hold: 0.5 becomes 128 / 255, about 0.502.
double toNearest255th (double value)
{
    return std::round (juce::jlimit (0.0, 1.0, value) * 255.0) / 255.0;
}
} // namespace

// The common way out of a failed frame: it drops the framebuffer and program bindings, stores the
// message and returns an empty FrameRef for the caller to pass on. It locks the mutex itself, so
// it must not be called with the mutex held.
FrameRef Renderer::failFrame (const juce::String& message)
{
    glBindFramebuffer (GL_FRAMEBUFFER, 0);
    glUseProgram (0);
    const std::lock_guard<std::mutex> guard (mutex);
    error = message;
    return FrameRef();
}

// Blocks until the GPU has finished everything issued so far, but no longer than the limit. False
// means the frame has to be dropped, through a failure or a stop request. True with gpuMs at -1
// means the frame is good but has no GPU timing.
bool Renderer::waitForGpu (double& gpuMs)
{
    gpuMs = -1.0;
    const bool neverSignals = options.failingSteps.contains ("gpu fence");
    const GLsync fence = glFenceSync (GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (fence == nullptr)
    {
        failFrame ("GPU wait failed: " + deviceRemovedReasonText (*device));
        return false;
    }
    const auto deadline = Clock::now() + options.gpuWaitLimit;
    // The first wait must flush: a fence still sitting in the command queue might never signal.
    // Later rounds pass 0, since it has been submitted by then.
    GLbitfield flags = GL_SYNC_FLUSH_COMMANDS_BIT;
    juce::String failure;
    bool stopped = false;
    for (;;)
    {
        GLenum result = GL_TIMEOUT_EXPIRED;
        // This test switch leaves the result at timeout, so the stop and deadline branches below
        // run as they would with a hung GPU.
        if (neverSignals)
        {
            glFlush();
            std::this_thread::sleep_for (waitSlice);
        }
        else
            result = glClientWaitSync (fence, flags,
                                       (GLuint64) std::chrono::duration_cast<std::chrono::nanoseconds> (waitSlice).count());
        flags = 0;
        // Checked before the stop request and the deadline, so a frame that finished in the last
        // slice still counts.
        if (result == GL_ALREADY_SIGNALED || result == GL_CONDITION_SATISFIED)
            break;
        if (result == GL_WAIT_FAILED || isGpuDeviceLost (*device))
        {
            failure = "GPU wait failed: " + deviceRemovedReasonText (*device);
            break;
        }
        if (options.stopRequested != nullptr && options.stopRequested->load())
        {
            stopped = true;
            break;
        }
        if (Clock::now() >= deadline)
        {
            failure = "GPU did not finish the frame within 2 s";
            break;
        }
    }
    glDeleteSync (fence);
    // A requested stop is no error, so the error text stays untouched.
    if (stopped)
    {
        glBindFramebuffer (GL_FRAMEBUFFER, 0);
        return false;
    }
    if (failure.isNotEmpty())
    {
        failFrame (failure);
        return false;
    }
    if (options.failingSteps.contains ("timestamps"))
        return true;
    // Availability is asked first because reading a result that is not ready would block, past the
    // limit kept above.
    GLint beginReady = 0, endReady = 0;
    glGetQueryObjectiv (queries[0], GL_QUERY_RESULT_AVAILABLE, &beginReady);
    glGetQueryObjectiv (queries[1], GL_QUERY_RESULT_AVAILABLE, &endReady);
    if (beginReady == 0 || endReady == 0)
        return true;
    GLuint64 begin = 0, end = 0;
    glGetQueryObjectui64v (queries[0], GL_QUERY_RESULT, &begin);
    glGetQueryObjectui64v (queries[1], GL_QUERY_RESULT, &end);
    // Timestamps are unsigned nanoseconds; if end were smaller, the difference would wrap to a
    // huge number. 8500000 ns gives 8.5 ms.
    if (end >= begin)
        gpuMs = (double) (end - begin) / 1.0e6;
    return true;
}

// Rasterises the mask on the CPU only when its settings or height differ from those of the texture
// held. A failed upload clears both texture and key, so the next frame tries again.
void Renderer::prepareDrawnMask (const SceneSettings& scene, int maskHeight)
{
    const auto key = maskCacheKey (scene.camera, maskWidth, maskHeight);
    if (key == maskKey && maskTexture.id != 0)
        return;
    ++counts.maskRasterisations;
    const auto map = rasterizeMask (scene.camera, maskWidth, maskHeight);
    if (uploadPlane (maskTexture, map.width, map.height, GL_R8, GL_RED, 1, map.coverage.data(), map.width))
        maskKey = key;
    else
    {
        maskTexture.reset();
        maskKey = {};
    }
}

void Renderer::releasePerson()
{
    personLow.reset();
    personRefined.reset();
    personSequence = 0;
    personSequenceKnown = false;
}

// Uploads the person mask if it is new and makes sure the target of the refine pass exists; true
// means that pass can run. Switching the mode off or using chroma frees the textures, whereas a
// mask or camera missing for a frame keeps them for reuse.
bool Renderer::preparePerson (const SceneSettings& scene, const PersonMask* mask, bool hasCamera, int maskHeight)
{
    if (scene.camera.personMode == 0 || scene.camera.chromaEnabled)
    {
        releasePerson();
        return false;
    }
    // The upload reads width * height bytes, so a shorter alpha array is turned away here.
    if (mask == nullptr || ! hasCamera || mask->width <= 0 || mask->height <= 0
        || mask->alpha.size() < (size_t) mask->width * (size_t) mask->height)
        return false;
    if (personLow.id == 0 || personLow.width != mask->width || personLow.height != mask->height)
    {
        // A new texture has no content yet, so the mask must be uploaded even if its sequence
        // number is the one seen last.
        personSequenceKnown = false;
        if (! personLow.make (mask->width, mask->height, GL_R8))
            return false;
    }
    if (! personSequenceKnown || mask->sequence != personSequence)
    {
        if (! uploadPlane (personLow, mask->width, mask->height, GL_R8, GL_RED, 1, mask->alpha.data(), mask->width))
            return false;
        ++counts.personUploads;
        personSequence = mask->sequence;
        personSequenceKnown = true;
    }
    return personRefined.ensure (maskWidth, maskHeight, GL_R8);
}

// The CPU picture of an input on the CPU way: the frame itself, or its converted BGRA.
const Frame* Renderer::cpuPicture (const FrameRef& frame, const Nv12Converter& converter) const
{
    // Null means there is no picture to read on the CPU, and the colour measurement then gives up.
    // For NV12 the converted copy counts only if its size matches the frame.
    if (! usable (frame))
        return nullptr;
    if (frame->format() == FrameFormat::bgra)
        return frame.get();
    if (frame->format() == FrameFormat::nv12 && converter.cpuBgra != nullptr
        && converter.cpuBgra->width() == frame->width() && converter.cpuBgra->height() == frame->height())
        return converter.cpuBgra.get();
    return nullptr;
}

// Averages a picture in linear light, either over all pixels on the CPU or from per-tile sums made
// by a compute shader. Returns false, with colour untouched, if there is nothing to measure or a
// GL step fails.
bool Renderer::measureAverageColour (const FrameView& view, const Frame* cpuFrame, std::array<double, 3>& colour)
{
    std::array<double, 4> sums {};
    if (! gpuWay)
    {
        if (cpuFrame == nullptr || cpuFrame->format() != FrameFormat::bgra)
            return false;
        const auto& table = linearTable();
        for (int y = 0; y < cpuFrame->height(); ++y)
        {
            const auto* row = cpuFrame->plane (0) + (size_t) y * (size_t) cpuFrame->stride (0);
            for (int x = 0; x < cpuFrame->width(); ++x)
            {
                // Bytes lie in the order B, G, R, A, so offset 2 is red and goes into the first
                // sum.
                sums[0] += table[row[4 * x + 2]];
                sums[1] += table[row[4 * x + 1]];
                sums[2] += table[row[4 * x]];
            }
        }
        sums[3] = (double) cpuFrame->width() * (double) cpuFrame->height();
    }
    else
    {
        // Rounds up so that partial tiles at the right and bottom count: 1920 by 1080 gives 30
        // across and 17 down, 510 tiles of one Float4 each.
        const int across = (view.width + 63) / 64, down = (view.height + 63) / 64, tiles = across * down;
        if (average == 0 || tiles <= 0)
            return false;
        gl::clearErrors();
        if (tiles > tileCapacity)
        {
            if (tileBuffer != 0)
                glDeleteBuffers (1, &tileBuffer);
            // Zeroed before the new buffer is made, so that after a failure the old capacity does
            // not vouch for a buffer that is gone. The buffer only ever grows.
            tileCapacity = 0;
            tileBuffer = gl::newBuffer();
            if (tileBuffer == 0)
                return false;
            glBindBuffer (GL_SHADER_STORAGE_BUFFER, tileBuffer);
            glBufferData (GL_SHADER_STORAGE_BUFFER, (GLsizeiptr) tiles * 16, nullptr, GL_DYNAMIC_READ);
            glBindBuffer (GL_SHADER_STORAGE_BUFFER, 0);
            if (glGetError() != GL_NO_ERROR)
                return false;
            tileCapacity = tiles;
        }
        const AverageParams params { { 1.0f, (float) across, 0.0f, 0.0f } };
        if (! writeBuffer (averageBuffer, &params, sizeof (params)))
            return false;
        glUseProgram (average);
        bindTexture (unit::avgSrc, view.texture);
        glBindBufferBase (GL_UNIFORM_BUFFER, binding::averageParams, averageBuffer);
        glBindBufferBase (GL_SHADER_STORAGE_BUFFER, unit::avgOut, tileBuffer);
        glDispatchCompute ((GLuint) across, (GLuint) down, 1);
        // Without this barrier glGetBufferSubData might not see what the shader wrote.
        glMemoryBarrier (GL_BUFFER_UPDATE_BARRIER_BIT);
        glBindBufferBase (GL_SHADER_STORAGE_BUFFER, unit::avgOut, 0);
        bindTexture (unit::avgSrc, 0);
        glUseProgram (0);
        std::vector<Float4> read ((size_t) tiles);
        glBindBuffer (GL_SHADER_STORAGE_BUFFER, tileBuffer);
        glGetBufferSubData (GL_SHADER_STORAGE_BUFFER, 0, (GLsizeiptr) tiles * 16, read.data());
        glBindBuffer (GL_SHADER_STORAGE_BUFFER, 0);
        if (glGetError() != GL_NO_ERROR)
            return false;
        for (const auto& t : read)
        {
            sums[0] += t.x;
            sums[1] += t.y;
            sums[2] += t.z;
            sums[3] += t.w;
        }
    }
    // The fourth sum is the divisor, so an empty measurement ends here.
    if (sums[3] <= 0.0)
        return false;
    for (size_t c = 0; c < 3; ++c)
        colour[c] = toNearest255th (sums[c] / sums[3]);
    return true;
}

void Renderer::updateGains (const SceneSettings& scene, const FrameView& cam, const FrameView& bg,
                            const FrameRef& camera, const FrameRef& background)
{
    std::array<float, 3> gains = colourGains;
    if (! scene.camera.colourAuto || cam.isEmpty() || bg.isEmpty())
        gains = { 1.0f, 1.0f, 1.0f };
    else if (frameCounter % 15 == 0)
    {
        std::array<double, 3> b {}, c {};
        if (measureAverageColour (bg, cpuPicture (background, backgroundConverter), b)
            && measureAverageColour (cam, cpuPicture (camera, cameraConverter), c)
            && juce::jmin (c[0], c[1], c[2]) > 0.02)
            for (size_t i = 0; i < 3; ++i)
                gains[i] = (float) (1.0 + (juce::jlimit (0.75, 1.25, b[i] / c[i]) - 1.0) * 0.5);
    }
    const std::lock_guard<std::mutex> guard (mutex);
    colourGains = gains;
}

// Keeps a mipmapped copy of the background for blurring. True means blurCopy holds this very
// background; on false the draw binds the plain one.
bool Renderer::prepareBlurCopy (const SceneSettings& scene, const FrameView& bg, const FrameRef& background)
{
    if (bg.isEmpty() || scene.backgroundBlur <= 0.01f)
        return false;
    const GLenum format = bg.format == FrameFormat::r8 ? GL_R8 : GL_RGBA8;
    const int levels = gl::fullMipLevels (bg.width, bg.height);
    const bool sameTexture = blurCopy.id != 0 && blurCopy.width == bg.width && blurCopy.height == bg.height
                             && blurCopy.internalFormat == format && blurCopy.levels == levels;
    if (sameTexture && blurSerial == background->serial() && blurMadeFor == scene.backgroundBlur)
        return true;
    // Cleared before copying, so that a failed copy does not leave the old serial standing for a
    // texture that may have changed.
    blurSerial = 0;
    if (! gl::copyWithMips (bg.texture, bg.width, bg.height, format, blurCopy))
        return false;
    ++counts.blurCopies;
    blurSerial = background->serial();
    blurMadeFor = scene.backgroundBlur;
    return true;
}

// Returns an empty FrameRef when no frame was made. Most of those paths leave a message in error;
// a renderer that is not ready and a requested stop do not.
FrameRef Renderer::renderFrame (const FrameRef& camera, const FrameRef& background, double secondsSinceStart)
{
    if (device == nullptr || device->impl == nullptr || ! device->impl->isCurrentOnThisThread())
    {
        const std::lock_guard<std::mutex> guard (mutex);
        error = "no OpenGL 4.3 device";
        return FrameRef();
    }
    if (! ready)
        return FrameRef();
    if (isGpuDeviceLost (*device))
    {
        const std::lock_guard<std::mutex> guard (mutex);
        error = "device removed: " + deviceRemovedReasonText (*device);
        return FrameRef();
    }
    const auto started = Clock::now();
    StepTimes times;

    // The dirty flags limit uploads to pictures that changed. layerTextures grows but never
    // shrinks here, so indices stay valid when there are fewer images than before.
    auto in = takeInputs();
    if (layerTextures.size() < in.layerImages.size())
        layerTextures.resize (in.layerImages.size());
    for (size_t i = 0; i < in.layerImages.size(); ++i)
        if (in.layerDirty[i])
            uploadPicture (in.layerImages[i], layerTextures[i]);
    for (size_t i = 0; i < 4; ++i)
        if (in.seatLabelDirty[i])
            uploadPicture (in.seatLabels[i], seatTextures[i]);
    const auto& scene = in.scene;
    // From here on a frame is either a composite or a stage frame; the latter may change the
    // render scale and adds the crowd picture, the LED colour and the camera mip.
    const bool staged = isStageFrame (scene, stageSet, stageFrame);
    if (staged)
        in.renderScale = stageRenderScale (stageFrame, in.renderScale);

    glQueryCounter (queries[0], GL_TIMESTAMP);
    const auto viewsStarted = Clock::now();
    const auto cam = prepareFrameView (camera, cameraCopy, cameraConverter);
    const auto bg = prepareFrameView (background, backgroundCopy, backgroundConverter);
    const auto crowd = staged ? prepareFrameView (crowdFrame, crowdCopy, crowdConverter) : FrameView();
    times.views = msSince (viewsStarted);
    const auto passesStarted = Clock::now();

    // The mask is 960 wide with the camera's aspect: 1920 by 1080 gives 540 rows, 1080 by 1920
    // gives 1707.
    const int maskHeight = cam.isEmpty()
                               ? 540
                               : juce::jmax (1, (int) std::lround ((double) cam.height * maskWidth / cam.width));
    prepareDrawnMask (scene, maskHeight);
    const bool personReady = preparePerson (scene, in.personMask.get(), ! cam.isEmpty(), maskHeight);

    const int width = scene.landscape != 0 ? 1920 : 1080;
    const int height = scene.landscape != 0 ? 1080 : 1920;
    // Scales of 0.999 and up render straight into the output texture. Below that the scene goes to
    // a smaller target first: 0.5 in portrait means 540 by 960.
    const bool reduced = in.renderScale < 0.999f;
    const int renderWidth = reduced ? reducedSide (width, in.renderScale) : width;
    const int renderHeight = reduced ? reducedSide (height, in.renderScale) : height;

    std::shared_ptr<OutputTexture> output;
    if (! options.failingSteps.contains ("output texture"))
        output = pool->acquire (width, height);
    if (output == nullptr)
        return failFrame ("could not make an output texture");
    if (reduced && (options.failingSteps.contains ("reduced texture") || ! reducedTarget.ensure (renderWidth, renderHeight)))
    {
        reducedTarget.reset();
        return failFrame ("could not make the reduced-size texture");
    }
    // The pool hands out frames of a single size, so a change of orientation needs a new one.
    if (outputFrames == nullptr || outputFrames->width() != width || outputFrames->height() != height)
        outputFrames = std::make_unique<FramePool> (FrameFormat::bgra, width, height, outputFramesAlive);
    auto frame = outputFrames->acquire();
    if (frame == nullptr)
        return failFrame ("could not make an output frame");

    // Must come before the constants are filled in, as they take colourGains.
    updateGains (scene, cam, bg, camera, background);
    ++frameCounter;
    const bool blurMade = ! staged && prepareBlurCopy (scene, bg, background);
    bool mipMade = false;
    if (staged)
    {
        updateLedColour (cam, camera);
        mipMade = prepareCameraMip (cam, camera, wantsCameraMip (stageFrame, ! cam.isEmpty()));
    }

    CompositeInputs constants;
    constants.width = renderWidth;
    constants.height = renderHeight;
    constants.seconds = secondsSinceStart;
    if (! cam.isEmpty())
        constants.cameraSize = { cam.width, cam.height };
    if (! bg.isEmpty())
        constants.backgroundSize = { bg.width, bg.height };
    constants.blurCopyMade = blurMade;
    constants.gains = colourGains;
    constants.personReady = personReady;
    // An empty point stands for a texture that does not exist, so the lists keep the same indices
    // as the texture arrays.
    PictureSizes layerSizes, tagSizes;
    for (const auto& t : layerTextures)
        layerSizes.push_back (t.id != 0 ? juce::Point<int> { t.width, t.height } : juce::Point<int>());
    for (const auto& t : seatTextures)
        tagSizes.push_back (t.id != 0 ? juce::Point<int> { t.width, t.height } : juce::Point<int>());
    int stickerCount = 0;
    std::vector<int> pictureOfEntry;
    const auto stickers = makeStickers (scene, constants, layerSizes, staged, staged ? stageFrame.nameTags : std::vector<StageNameTagSpot>(),
                                   tagSizes, stickerCount, &pictureOfEntry);
    const auto params = makeParams (scene, constants, stickerCount);
    if (options.failingSteps.contains ("shader constants") || ! writeBuffer (paramsBuffer, &params, sizeof (params))
        || ! writeBuffer (stickersBuffer, &stickers, sizeof (stickers)))
        return failFrame ("could not write the shader constants");

    // Errors left by earlier steps would otherwise be blamed on this pass by the check after the
    // draw.
    gl::clearErrors();
    if (personReady)
    {
        glUseProgram (refinePerson);
        bindTexture (unit::low, personLow.id);
        bindTexture (1, cam.texture);
        glBindImageTexture (unit::refined, personRefined.id, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_R8);
        // 960 divides evenly by 16 and the rows are rounded up: 540 rows take 34 groups.
        glDispatchCompute (maskWidth / 16, (GLuint) (maskHeight + 15) / 16, 1);
        // The composite samples the refined mask next; the barrier makes the image writes visible
        // to that sampling.
        glMemoryBarrier (GL_TEXTURE_FETCH_BARRIER_BIT);
        glBindImageTexture (unit::refined, 0, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_R8);
        bindTexture (unit::low, 0);
        bindTexture (1, 0);
    }

    if (staged && ! writeStageBlocks (scene, cam, bg, crowd, mipMade, renderWidth, renderHeight))
        return failFrame ("could not write the stage constants");
    Float4 ambientLayersNow;
    // Has to run before the target is bound below: the particle pass sets its own framebuffer,
    // viewport and blending, and ends with framebuffer 0 bound.
    const bool ambientNow = prepareAmbient (renderWidth, renderHeight, staged, ambientLayersNow);
    lastAmbientActive = ambientNow;
    lastAmbientLayers = ambientLayersNow;

    glBindFramebuffer (GL_FRAMEBUFFER, reduced ? reducedTarget.framebuffer : output->target.framebuffer);
    glViewport (0, 0, renderWidth, renderHeight);
    glDisable (GL_BLEND);
    glDisable (GL_DEPTH_TEST);
    glColorMask (GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Stage frames with ambient effects share one program; the others are picked by sticker count,
    // and composites also by ambient features, where -1 means none.
    if (staged)
        glUseProgram (ambientNow ? stageAmbient : stageFor (stickerCount));
    else
        glUseProgram (compositeFor (stickerCount, ambientNow ? ambientFeatures() : -1));
    bindAmbient (ambientNow, ambientLayersNow);
    bindTexture (unit::cam, cam.texture);
    bindTexture (unit::bg, blurMade ? blurCopy.id : bg.texture);
    bindTexture (unit::mask, maskTexture.id);
    bindTexture (unit::person, personReady ? personRefined.id : 0);
    for (unsigned i = 0; i < unit::pictureCount; ++i)
    {
        // An entry of 0 or more is an index into the layer textures; a negative one names a seat
        // label, so -1 is seat 0 and -3 is seat 2. Units without an entry get texture 0.
        unsigned picture = 0;
        if (i < pictureOfEntry.size())
            picture = pictureOfEntry[i] >= 0 ? layerTextures[(size_t) pictureOfEntry[i]].id
                                             : seatTextures[(size_t) (-1 - pictureOfEntry[i])].id;
        bindTexture (unit::firstPicture + i, picture);
    }
    glBindBufferBase (GL_UNIFORM_BUFFER, binding::params, paramsBuffer);
    glBindBufferBase (GL_UNIFORM_BUFFER, binding::stickers, stickersBuffer);
    if (staged)
    {
        bindTexture (unit::camMip, mipMade ? cameraMip.id : 0);
        bindTexture (unit::crowd, crowd.texture);
        glBindBufferBase (GL_UNIFORM_BUFFER, binding::stageParams, stageParamsBuffer);
        glBindBufferBase (GL_UNIFORM_BUFFER, binding::seats, seatsBuffer);
    }
    glBindVertexArray (vertexArray);
    glDrawArrays (GL_TRIANGLES, 0, 3);

    // On the GPU way a second draw enlarges the reduced picture into the output texture. Otherwise
    // the small picture is read back and enlarged on the CPU further down.
    const bool upscaleOnGpu = reduced && gpuWay;
    if (upscaleOnGpu)
    {
        const UpscaleParams up { { (float) width, (float) height, 0.0f, 0.0f } };
        writeBuffer (upscaleBuffer, &up, sizeof (up));
        glBindFramebuffer (GL_FRAMEBUFFER, output->target.framebuffer);
        glViewport (0, 0, width, height);
        glUseProgram (upscale);
        bindTexture (unit::upSrc, reducedTarget.texture.id);
        glBindBufferBase (GL_UNIFORM_BUFFER, binding::upscaleParams, upscaleBuffer);
        glDrawArrays (GL_TRIANGLES, 0, 3);
        bindTexture (unit::upSrc, 0);
    }
    glBindVertexArray (0);
    glUseProgram (0);
    // Several of these textures are render targets in the next frame; one still bound for sampling
    // while being drawn into would give undefined results.
    for (unsigned u = 0; u < unit::firstPicture + unit::pictureCount; ++u)
        bindTexture (u, 0);
    bindAmbient (false, {});
    for (const unsigned u : { unit::camMip, unit::crowd })
        bindTexture (u, 0);
    // Issued ahead of the fence in waitForGpu, so both timestamps are normally available once the
    // fence signals.
    glQueryCounter (queries[1], GL_TIMESTAMP);
    if (glGetError() != GL_NO_ERROR)
        return failFrame ("the composite pass failed");

    double gpuMs = -1.0;
    // Waiting here first keeps glReadPixels from blocking without a limit, and separates the pass
    // time from the read-back time.
    if (! waitForGpu (gpuMs))
        return FrameRef();
    times.passes = msSince (passesStarted);

    const auto readStarted = Clock::now();
    gl::clearErrors();
    if (reduced && ! upscaleOnGpu)
    {
        if (reducedFrame == nullptr || reducedFrame->width() != renderWidth || reducedFrame->height() != renderHeight)
            reducedFrame = std::make_unique<Frame> (FrameFormat::bgra, renderWidth, renderHeight);
        glBindFramebuffer (GL_FRAMEBUFFER, reducedTarget.framebuffer);
        // GL counts the pack row length in pixels while the stride is in bytes, hence the 4 bytes
        // per pixel. It is reset to 0 after the read, as it would skew later reads of other
        // widths.
        gl::setRowLength (GL_PACK_ROW_LENGTH, reducedFrame->stride (0), 4);
        glReadPixels (0, 0, renderWidth, renderHeight, GL_BGRA, GL_UNSIGNED_BYTE, reducedFrame->writablePlane (0));
    }
    else
    {
        glBindFramebuffer (GL_FRAMEBUFFER, output->target.framebuffer);
        gl::setRowLength (GL_PACK_ROW_LENGTH, frame->stride (0), 4);
        glReadPixels (0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, frame->writablePlane (0));
    }
    glPixelStorei (GL_PACK_ROW_LENGTH, 0);
    glBindFramebuffer (GL_FRAMEBUFFER, 0);
    if (glGetError() != GL_NO_ERROR)
        return failFrame ("could not read the output frame");
    times.readback = msSince (readStarted);
    if (reduced && ! upscaleOnGpu)
    {
        const auto upscaleStarted = Clock::now();
        if (! scaleBgraBilinear (*reducedFrame, *frame))
            return failFrame ("could not read the output frame");
        times.upscale = msSince (upscaleStarted);
    }
    frame->markFilled();
    // The texture is kept under the frame's serial only if it holds the full-size picture; after a
    // CPU upscale nothing was drawn into it. The oldest entry beyond two is let go.
    if (! reduced || upscaleOnGpu)
    {
        madeFrames.push_back ({ frame->serial(), std::move (output) });
        while ((int) madeFrames.size() > madeFramesKept)
            madeFrames.pop_front();
    }

    const double frameMs = msSince (started);
    // Without GPU timestamps the whole frame time stands in, so the sums below never take in a -1.
    if (gpuMs < 0.0)
        gpuMs = frameMs;
    lastCompositeSize = { renderWidth, renderHeight };
    {
        const std::lock_guard<std::mutex> guard (mutex);
        gpuMsSum += gpuMs;
        gpuMsMax = juce::jmax (gpuMsMax, gpuMs);
        slowestMs = juce::jmax (slowestMs, frameMs);
        ++framesTimed;
        stepTimes = times;
    }
    return FrameRef (std::move (frame), width, height);
}
} // namespace mrcam::lx
