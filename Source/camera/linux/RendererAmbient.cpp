/*
 * Draws the frame's particle records into up to three render-size layers, writes the uniform block
 * that the ambient shader rules read, and picks the shader variant a frame needs. prepareAmbient
 * goes first and calls drawParticles; the layersDrawn flags it hands back go into the block and on
 * to bindAmbient, so the shader and the texture bindings agree on which layers hold a picture. It
 * all works on the shared ambientFrame and needs the GL context current on the calling thread.
 */
#include "camera/linux/Renderer.h"

#include "camera/linux/GlUpload.h"
#include "camera/linux/GpuBlocks.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mrcam::lx
{
namespace
{
constexpr int minimumParticleRecords = 1024;
// One RGBA32F texel holds one vec4; the vertex shader steps through the buffer with the same
// factor of 4.
constexpr int texelsPerParticle = 4;

// The cast truncates and the clamp keeps the result a valid layer index: 1.9 gives 1, -3 gives 0,
// 7 gives 2.
int layerOf (const AmbientParticle& particle)
{
    return std::clamp ((int) particle.d.x, 0, 2);
}

float& component (Float4& v, int i)
{
    return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w;
}
} // namespace

// The particle pass: the records into the buffer (orphaned each frame), then one instanced draw per
// run of particles of one layer, each run clearing its layer first.
bool Renderer::drawParticles (int width, int height, bool stageFrameNow, Float4& layersDrawn)
{
    const auto& particles = ambientFrame.particles;
    const int n = (int) particles.size();
    gl::clearErrors();
    // One layer that can't be made releases them all, so no partial set stays behind.
    for (auto& layer : ambientLayers)
        if (options.failingSteps.contains ("ambient layers") || ! layer.ensure (width, height, GL_RGBA16F))
        {
            for (auto& made : ambientLayers)
                made.reset();
            return false;
        }

    if (n > particleRecords || particleBuffer == 0)
    {
        // Grows by half beyond the need to avoid a new size for each added particle: 1500 records
        // give 2250, 10 give 1024. particleRecords changes only once both GL names exist, so a
        // failed attempt is repeated next time.
        const int capacity = std::max (minimumParticleRecords, std::max (n + n / 2, particleRecords));
        GLint texels = 0;
        glGetIntegerv (GL_MAX_TEXTURE_BUFFER_SIZE, &texels);
        if ((long long) capacity * texelsPerParticle > (long long) texels)
            return false;
        if (particleBuffer == 0 && (particleBuffer = gl::newBuffer()) == 0)
            return false;
        if (particleTexture == 0 && (particleTexture = gl::newTexture()) == 0)
            return false;
        particleRecords = capacity;
    }
    glBindBuffer (GL_TEXTURE_BUFFER, particleBuffer);
    glBufferData (GL_TEXTURE_BUFFER, (GLsizeiptr) particleRecords * (GLsizeiptr) sizeof (AmbientParticle), nullptr,
                  GL_STREAM_DRAW);
    glBufferSubData (GL_TEXTURE_BUFFER, 0, (GLsizeiptr) n * (GLsizeiptr) sizeof (AmbientParticle), particles.data());
    glBindBuffer (GL_TEXTURE_BUFFER, 0);
    if (glGetError() != GL_NO_ERROR)
        return false;

    glActiveTexture (GL_TEXTURE0 + unit::particles);
    glBindTexture (GL_TEXTURE_BUFFER, particleTexture);
    glTexBuffer (GL_TEXTURE_BUFFER, GL_RGBA32F, particleBuffer);
    glActiveTexture (GL_TEXTURE0);
    glUseProgram (particleProgram);
    glEnable (GL_BLEND);
    glBlendEquation (GL_FUNC_ADD);
    // The shader's output is premultiplied: result = source + destination * (1 - source alpha).
    // Additive particles write alpha 0 and so keep all of what lies beneath.
    glBlendFuncSeparate (GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable (GL_DEPTH_TEST);
    glColorMask (GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport (0, 0, width, height);
    glBindVertexArray (vertexArray);
    glBindBufferBase (GL_UNIFORM_BUFFER, binding::particleParams, particleParamsBuffer);

    bool ok = true;
    // Layers 0 0 1 1 1 2 make three draws, starting at records 0, 2 and 5. Records must come
    // grouped by layer, because a second run of the same layer would clear the first.
    for (int first = 0; first < n && ok;)
    {
        const int layer = layerOf (particles[(size_t) first]);
        int end = first + 1;
        while (end < n && layerOf (particles[(size_t) end]) == layer)
            ++end;
        // Stage frames skip layer 0; its flag stays 0, so it is neither bound nor sampled.
        if (! (stageFrameNow && layer == 0))
        {
            // gl_InstanceID restarts at 0 in each draw, so the run's first record travels in the
            // params.
            const ParticleParams params { { (float) width, (float) height, (float) first, 0.0f } };
            ok = writeBuffer (particleParamsBuffer, &params, sizeof (params));
            glBindBufferBase (GL_UNIFORM_BUFFER, binding::particleParams, particleParamsBuffer);
            glBindFramebuffer (GL_FRAMEBUFFER, ambientLayers[(size_t) layer].framebuffer);
            const float transparent[4] {};
            glClearBufferfv (GL_COLOR, 0, transparent);
            glDrawArraysInstanced (GL_TRIANGLE_STRIP, 0, 4, end - first);
            component (layersDrawn, layer) = 1.0f;
        }
        first = end;
    }

    glBindVertexArray (0);
    glDisable (GL_BLEND);
    glUseProgram (0);
    glActiveTexture (GL_TEXTURE0 + unit::particles);
    glBindTexture (GL_TEXTURE_BUFFER, 0);
    glActiveTexture (GL_TEXTURE0);
    glBindFramebuffer (GL_FRAMEBUFFER, 0);
    return ok && glGetError() == GL_NO_ERROR;
}

bool Renderer::prepareAmbient (int width, int height, bool stageFrameNow, Float4& layersDrawn)
{
    layersDrawn = {};
    const auto& frame = ambientFrame;
    const bool active = ambientSet && (frame.amInfo.x > 0.5f || frame.amInfo.y > 0.5f)
                        && (! stageFrameNow || stageAmbient != 0);
    if (! active)
        return false;
    // A failed particle pass costs only the layers; leaks and spectrum still draw.
    if (! frame.particles.empty() && ! drawParticles (width, height, stageFrameNow, layersDrawn))
        layersDrawn = {};

    std::array<std::uint8_t, ambientBlockBytes> block {};
    std::memcpy (block.data(), frame.constantData(), ambientBlockBytes);
    // The shader needs the aspect of the actual render size, so it replaces the frame's z value:
    // 1080 by 1920 gives 0.5625.
    const Float4 info { frame.amInfo.x, frame.amInfo.y, (float) width / (float) height, frame.amInfo.w };
    std::memcpy (block.data() + offsetof (AmbientFrame, amInfo), &info, sizeof (info));
    std::memcpy (block.data() + offsetof (AmbientFrame, amLayers), &layersDrawn, sizeof (layersDrawn));
    if (options.failingSteps.contains ("ambient constants") || ! writeBuffer (ambientBuffer, block.data(), block.size()))
    {
        layersDrawn = {};
        return false;
    }
    return true;
}

// Packs the variant into one number: 10 for leaks, plus 0 for no spectrum, 1 to 3 for styles 0 to
// 2, or 4 for another style. Leaks with style 1 give 12. The rounding and the limit of four
// records match the shader's own loop.
int Renderer::ambientFeatures() const
{
    const auto& frame = ambientFrame;
    bool leaks = false;
    const int records = std::min ((int) std::floor (frame.amInfo.x + 0.5f), 4);
    for (int i = 0; i < records; ++i)
        leaks = leaks || (int) std::floor (frame.amFx[(size_t) i].a.x + 0.5f) == 7;
    int spectrum = 0;
    if (frame.amInfo.y > 0.5f)
    {
        const int style = (int) std::floor (frame.amSpec[1].x + 0.5f);
        spectrum = style >= 0 && style <= 2 ? style + 1 : 4;
    }
    return (leaks ? 10 : 0) + spectrum;
}

// Layers that were not drawn get texture 0, which also makes a call with active false the way to
// unbind all three.
void Renderer::bindAmbient (bool active, const Float4& layersDrawn)
{
    const std::array<float, 3> drawn { layersDrawn.x, layersDrawn.y, layersDrawn.z };
    for (unsigned i = 0; i < 3; ++i)
        bindTexture (unit::amUnder + i, active && drawn[i] > 0.5f ? ambientLayers[i].texture.id : 0);
    if (active)
        glBindBufferBase (GL_UNIFORM_BUFFER, binding::ambient, ambientBuffer);
}
} // namespace mrcam::lx
