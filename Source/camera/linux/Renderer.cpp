/*
 * Sets up the compositor's GL objects, keeps the settings handed in for the next frame, and turns
 * input frames into textures the passes can sample. The constructor works through named steps: a
 * failed required one leaves ready false and its reason in error, while the ambient and stage sets
 * may fail and merely stay off. The setters write to kept under the mutex without touching GL, and
 * takeInputs() takes a copy of it. prepareFrameView() uploads or converts a frame and reuses the
 * result while the frame's serial stays the same. GL work needs the device's context current on
 * the calling thread.
 */
#include "camera/linux/Renderer.h"

#include "camera/CameraLog.h"
#include "camera/FrameConvert.h"
#include "camera/linux/GlUpload.h"
#include "camera/linux/GpuBlocks.h"
#include "camera/linux/RendererShaders.h"

#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <limits>

namespace mrcam::lx
{
using gl::clearErrors;
using gl::setRowLength;
using gl::uploadPlane;

namespace
{
juce::String firstLine (const std::vector<char>& log)
{
    for (const auto& line : juce::StringArray::fromLines (juce::String (log.data())))
        if (line.trim().isNotEmpty())
            return line.trim();
    return "no log";
}

// A shader's compile status or a program's link status; when it failed, the first line of its log
// goes to detail.
template <typename GetValue, typename GetLog>
bool statusOk (unsigned object, GLenum status, GetValue getValue, GetLog getLog, juce::String& detail)
{
    GLint value = 0;
    getValue (object, status, &value);
    if (value != 0)
        return true;
    GLint length = 0;
    getValue (object, GL_INFO_LOG_LENGTH, &length);
    // One byte more than GL may write, and zero-filled, so the text is terminated even when GL
    // reports a length of 0.
    std::vector<char> log ((size_t) juce::jmax (1, length) + 1, 0);
    getLog (object, (GLsizei) log.size() - 1, nullptr, log.data());
    detail = firstLine (log);
    return false;
}

bool environmentAsksGpuConversions()
{
    const char* value = std::getenv ("MIREL_CAMERA_GPU_CONVERSIONS");
    // Only the value 1, with or without spaces around it, turns this on; other text counts as
    // unset.
    return value != nullptr && juce::String (value).trim() == "1";
}

void deleteProgram (unsigned& program)
{
    if (program != 0)
        glDeleteProgram (program);
    program = 0;
}

void deleteBuffer (unsigned& buffer)
{
    if (buffer != 0)
        glDeleteBuffers (1, &buffer);
    buffer = 0;
}

// True for a frame with content whose reference and picture agree on the size. A null reference
// gives false before anything is read through it.
bool sizeMatches (const FrameRef& frame)
{
    return frame && ! frame->isEmpty() && frame->width() == frame.width() && frame->height() == frame.height();
}
} // namespace

YuvParams makeYuvParams (bool fullRange, bool bt601, int width, int height)
{
    YuvParams p;
    // Limited range is stretched to 0..1: luma 16 becomes 0 and luma 235 becomes (235 - 16) / 219
    // = 1. Chroma is centred on 128 in both ranges.
    p.yuvRange = fullRange ? Float4 { 0.0f, 1.0f, 128.0f / 255.0f, 1.0f }
                           : Float4 { 16.0f / 255.0f, 255.0f / 219.0f, 128.0f / 255.0f, 255.0f / 224.0f };
    const float kr = bt601 ? 0.299f : 0.2126f, kb = bt601 ? 0.114f : 0.0722f, kg = 1.0f - kr - kb;
    // Derived from the luma weights. For BT.601 this gives about 1.402, 0.344, 0.714 and 1.772;
    // the two green terms are magnitudes, to be subtracted.
    p.yuvCoef = { 2.0f * (1.0f - kr), 2.0f * kb * (1.0f - kb) / kg, 2.0f * kr * (1.0f - kr) / kg, 2.0f * (1.0f - kb) };
    p.yuvSize = { (float) width, (float) height, 0.0f, 0.0f };
    return p;
}

Renderer::Options Renderer::defaultOptions()
{
    Options o;
    o.gpuConversions = environmentAsksGpuConversions();
    return o;
}

Renderer::Renderer (GpuDevice* gpu, Options givenOptions) : device (gpu), options (std::move (givenOptions))
{
    // Made before the checks, so a renderer that fails them still has a pool, though perhaps one
    // with a null context.
    pool = OutputPool::create (device != nullptr && device->impl != nullptr ? device->impl->context : nullptr);
    if (device == nullptr || device->impl == nullptr || device->impl->context == nullptr
        || ! device->impl->isCurrentOnThisThread() || isGpuDeviceLost (*device))
    {
        error = "no OpenGL 4.3 device";
        return;
    }
    // On a software rasteriser NV12 is converted by the CPU unless the options ask for the GPU
    // way.
    gpuWay = ! device->impl->softwareRasteriser || options.gpuConversions;

    // A positive option replaces the device's own limit. Otherwise the smaller of the fragment and
    // compute limits counts, since passes of both kinds are used.
    int units = options.textureUnits;
    if (units <= 0)
    {
        GLint fragment = 0, compute = 0;
        glGetIntegerv (GL_MAX_TEXTURE_IMAGE_UNITS, &fragment);
        glGetIntegerv (GL_MAX_COMPUTE_TEXTURE_IMAGE_UNITS, &compute);
        units = juce::jmin (fragment, compute);
    }
    if (units < (int) unit::needed)
    {
        error = "the GPU gives " + juce::String (units) + " texture units to a shader; the compositor needs 28";
        return;
    }

    unsigned noProgram = 0;
    // The vertex shader comes first because the fragment programs link with it. The results are
    // joined with ok on the right, so later steps still run after a failure, while error keeps the
    // first one.
    bool ok = compileProgram ("vertex shader", "vertex", GL_VERTEX_SHADER, noProgram, 0);
    ok = compileProgram ("composite shader", "composite", GL_FRAGMENT_SHADER, composite, vertexShader) && ok;
    ok = compileProgram ("upscale shader", "upscale", GL_FRAGMENT_SHADER, upscale, vertexShader) && ok;
    ok = compileProgram ("nv12ToRgb shader", "nv12ToRgb", GL_FRAGMENT_SHADER, nv12ToRgb, vertexShader) && ok;
    ok = compileProgram ("refinePerson shader", "refinePerson", GL_COMPUTE_SHADER, refinePerson, 0) && ok;
    ok = compileProgram ("average shader", "average", GL_COMPUTE_SHADER, average, 0) && ok;
    ok = compileProgram ("nv12 shader", "nv12", GL_COMPUTE_SHADER, nv12, 0) && ok;
    ok = step ("sampler", [this] (juce::String&) {
             sampler = gl::newSampler();
             if (sampler == 0)
                 return false;
             glSamplerParameteri (sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
             glSamplerParameteri (sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
             for (auto wrap : { GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R })
                 glSamplerParameteri (sampler, wrap, GL_CLAMP_TO_EDGE);
             glSamplerParameterf (sampler, GL_TEXTURE_LOD_BIAS, 0.0f);
             glSamplerParameterf (sampler, GL_TEXTURE_MIN_LOD, 0.0f);
             glSamplerParameterf (sampler, GL_TEXTURE_MAX_LOD, std::numeric_limits<float>::max());
             // Without one of these the parameter is an invalid enum, and the GL error would fail
             // the whole sampler step.
             if (epoxy_gl_version() >= 46 || epoxy_has_gl_extension ("GL_ARB_texture_filter_anisotropic")
                 || epoxy_has_gl_extension ("GL_EXT_texture_filter_anisotropic"))
                 glSamplerParameterf (sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
             // A bound sampler overrides a texture's own filter and wrap settings, which is why
             // the textures here are made without setting them.
             for (unsigned u = 0; u < unit::needed; ++u)
                 glBindSampler (u, sampler);
             return true;
         })
         && ok;
    ok = makeBuffer (paramsBuffer, sizeof (Params), "constant buffer") && ok;
    ok = makeBuffer (stickersBuffer, sizeof (Stickers), "constant buffer") && ok;
    ok = makeBuffer (upscaleBuffer, sizeof (UpscaleParams), "constant buffer") && ok;
    ok = makeBuffer (averageBuffer, sizeof (AverageParams), "constant buffer") && ok;
    ok = makeBuffer (yuvBuffer, sizeof (YuvParams), "constant buffer") && ok;
    // One transparent pixel, the source of the view that stands in wherever a pass has no texture
    // to bind.
    const bool dummyMade = step ("dummy texture", [this] (juce::String&) {
        if (! dummyTexture.make (1, 1, GL_RGBA8))
            return false;
        const std::uint8_t transparent[4] {};
        glBindTexture (GL_TEXTURE_2D, dummyTexture.id);
        glTexSubImage2D (GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, transparent);
        glBindTexture (GL_TEXTURE_2D, 0);
        return true;
    });
    ok = dummyMade && ok;
    if (dummyMade)
        ok = step ("dummy view", [this] (juce::String&) {
                 dummyView = gl::newTexture();
                 if (dummyView == 0)
                     return false;
                 // A view needs a name that has not been bound yet and a source with immutable
                 // storage, which Texture::make() provides. Without the dummy texture this step is
                 // skipped.
                 glTextureView (dummyView, GL_TEXTURE_2D, dummyTexture.id, GL_RGBA8, 0, 1, 0, 1);
                 return true;
             })
             && ok;
    for (auto& query : queries)
        ok = step ("timer query", [&query] (juce::String&) { return (query = gl::newQuery()) != 0; }) && ok;

    // Returning here leaves ready false, so prepareFrameView() gives empty views. What was made is
    // released by the destructor.
    if (! ok)
    {
        deleteProgram (composite);
        return;
    }
    // The required part is complete. The ambient set has to load before the stage set, which reads
    // ambientSet to decide on its combined shader.
    ready = true;
    loadAmbientSet();
    loadStageSet();
}

Renderer::~Renderer()
{
    // GL names mean something only in their own context, so nothing is released here when it is
    // not current on this thread.
    if (device != nullptr && device->impl != nullptr && device->impl->isCurrentOnThisThread())
        releaseAll();
}

// Deletes the GL objects the renderer holds, with the context current. Names of 0 are skipped, so
// it also serves a renderer whose constructor stopped half way.
void Renderer::releaseAll()
{
    madeFrames.clear();
    for (auto* copy : { &cameraCopy, &backgroundCopy, &crowdCopy })
        copy->reset();
    for (auto* converter : { &cameraConverter, &backgroundConverter, &crowdConverter })
        converter->reset();
    cameraMip.reset();
    layerTextures.clear();
    for (auto& texture : seatTextures)
        texture.reset();
    nvLuma.reset();
    nvChroma.reset();
    reducedTarget.reset();
    maskTexture.reset();
    releasePerson();
    blurCopy.reset();
    deleteBuffer (tileBuffer);
    for (auto& layer : ambientLayers)
        layer.reset();
    deleteBuffer (particleBuffer);
    if (particleTexture != 0)
        glDeleteTextures (1, &particleTexture);
    dummyTexture.reset();
    if (dummyView != 0)
        glDeleteTextures (1, &dummyView);
    for (auto& program : compositeVariants)
        deleteProgram (program);
    for (auto& [key, program] : ambientCompositeVariants)
        deleteProgram (program);
    ambientCompositeVariants.clear();
    for (auto& program : stageVariants)
        deleteProgram (program);
    for (auto* program : { &composite, &upscale, &nv12ToRgb, &refinePerson, &average, &nv12, &ambientComposite,
                           &particleProgram, &stage, &stageAmbient })
        deleteProgram (*program);
    for (auto* shader : { &vertexShader, &particleVertexShader })
        if (*shader != 0)
            glDeleteShader (*shader);
    for (auto* buffer : { &paramsBuffer, &stickersBuffer, &upscaleBuffer, &averageBuffer, &yuvBuffer,
                          &stageParamsBuffer, &seatsBuffer, &ambientBuffer, &particleParamsBuffer })
        deleteBuffer (*buffer);
    for (auto& query : queries)
        if (query != 0)
            glDeleteQueries (1, &query);
    if (sampler != 0)
    {
        // The constructor left the sampler bound to these units, so they are cleared before it is
        // deleted.
        for (unsigned u = 0; u < unit::needed; ++u)
            glBindSampler (u, 0);
        glDeleteSamplers (1, &sampler);
    }
    if (vertexArray != 0)
        glDeleteVertexArrays (1, &vertexArray);
    pool.reset();
}

// Runs one named piece of setup and decides whether it worked. It fails when make returns false or
// when GL has raised an error, even if make returned true. Old errors are cleared first so that
// they are not charged to this step.
bool Renderer::step (const char* name, const std::function<bool (juce::String& detail)>& make)
{
    clearErrors();
    juce::String detail;
    bool ok = false;
    // A step listed in the options fails without running, as if GL had refused the operation.
    if (options.failingSteps.contains (name))
        detail = glErrorText (GL_INVALID_OPERATION);
    else
    {
        ok = make (detail);
        // A reason already given by make, such as a compiler log line, is more useful than the
        // bare GL code and is kept.
        if (const auto code = glGetError(); code != GL_NO_ERROR && (ok || detail.isEmpty()))
        {
            ok = false;
            detail = glErrorText (code);
        }
        if (! ok && detail.isEmpty())
            detail = glErrorText (GL_INVALID_OPERATION);
    }
    // The first failure is kept, since later ones often follow from it: a broken vertex shader
    // also fails each program that links with it.
    if (! ok && error.isEmpty())
        error = juce::String (name) + " failed (" + detail + ")";
    return ok;
}

// A source given in the options wins over the built-in table; null means neither has the name.
const std::string* Renderer::sourceFor (const std::string& name) const
{
    if (auto given = options.shaderSources.find (name); given != options.shaderSources.end())
        return &given->second;
    const auto& table = rendererShaderSources();
    auto found = table.find (name);
    return found != table.end() ? &found->second : nullptr;
}

// Compiles one shader as a step; a vertex shader is kept (in vertexShader or particleVertexShader),
// a pixel shader is linked with the given vertex shader, a compute shader alone.
bool Renderer::compileProgram (const char* stepName, const std::string& shaderName, unsigned stageType,
                               unsigned& program, unsigned withVertex, const std::string& define)
{
    const auto build = [&, this] (juce::String& detail) {
        const auto* source = sourceFor (shaderName);
        if (source == nullptr)
        {
            detail = "no source";
            return false;
        }
        const unsigned shader = gl::newShader (stageType);
        if (shader == 0)
            return false;
        // A definition goes after the version line.
        std::string withDefine = *source;
        if (! define.empty())
        {
            const auto lineEnd = withDefine.find ('\n');
            withDefine.insert (lineEnd == std::string::npos ? withDefine.size() : lineEnd + 1, define + "\n");
        }
        const char* text = withDefine.c_str();
        glShaderSource (shader, 1, &text, nullptr);
        glCompileShader (shader);
        if (! statusOk (shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, detail))
        {
            glDeleteShader (shader);
            return false;
        }
        if (stageType == GL_VERTEX_SHADER)
        {
            if (shaderName != "vertex")
            {
                particleVertexShader = shader;
                return true;
            }
            vertexShader = shader;
            // Core profile draws need a vertex array, even one without attributes.
            vertexArray = gl::newVertexArray();
            return vertexArray != 0;
        }
        // Reached when the vertex shader failed earlier. Without this the program would be linked
        // with no vertex stage.
        if (stageType == GL_FRAGMENT_SHADER && withVertex == 0)
        {
            glDeleteShader (shader);
            detail = "no vertex shader";
            return false;
        }
        program = gl::newProgram();
        if (program == 0)
        {
            glDeleteShader (shader);
            return false;
        }
        glAttachShader (program, shader);
        if (withVertex != 0)
            glAttachShader (program, withVertex);
        glLinkProgram (program);
        // Once detached, the fragment or compute shader is really freed by the delete below, while
        // the shared vertex shader stays for the next program.
        glDetachShader (program, shader);
        if (withVertex != 0)
            glDetachShader (program, withVertex);
        glDeleteShader (shader);
        if (! statusOk (program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, detail))
        {
            deleteProgram (program);
            return false;
        }
        return true;
    };
    return step (stepName, build);
}

// Picks the smallest composite program with room for the stickers, compiling it on first use.
// Three stickers take the variant with 4 slots. Negative ambientFeatures means no ambient effects.
// Above 8 stickers, or when the variant does not compile, the general program made at setup is
// returned.
unsigned Renderer::compositeFor (int stickerCount, int ambientFeatures)
{
    static constexpr std::array<int, 4> slots { 0, 2, 4, 8 };
    const bool withAmbient = ambientFeatures >= 0;
    for (size_t i = 0; i < slots.size(); ++i)
        if (stickerCount <= slots[i])
        {
            // With 3 stickers and ambientFeatures 12 the key is 2 * 100 + 12 = 212, and the
            // defines are SLOTS 4, AMBIENT_LEAKS 1 and AMBIENT_SPECTRUM 1. A last digit of 0 gives
            // a spectrum of -1. Features must stay below 100, or the keys of different slot counts
            // would overlap.
            auto& program = withAmbient ? ambientCompositeVariants[(int) i * 100 + ambientFeatures] : compositeVariants[i];
            if (program == 0)
            {
                std::string defines = "#define SLOTS " + std::to_string (slots[i]);
                if (withAmbient)
                    defines += "\n#define AMBIENT_LEAKS " + std::to_string (ambientFeatures / 10)
                               + "\n#define AMBIENT_SPECTRUM " + std::to_string (ambientFeatures % 10 - 1);
                // A variant that fails has a fallback, so its message must not remain as the
                // renderer's error.
                const auto saved = error;
                compileProgram (withAmbient ? "ambientComposite shader" : "composite shader",
                                withAmbient ? "ambientComposite" : "composite", GL_FRAGMENT_SHADER, program, vertexShader,
                                defines);
                error = saved;
            }
            if (program != 0)
                return program;
            break;
        }
    return withAmbient ? ambientComposite : composite;
}

// Allocates a uniform buffer of the block's size with undefined content; writeBuffer() fills it
// before a pass reads it.
bool Renderer::makeBuffer (unsigned& buffer, std::size_t bytes, const char* stepName)
{
    return step (stepName, [&buffer, bytes] (juce::String&) {
        buffer = gl::newBuffer();
        if (buffer == 0)
            return false;
        glBindBuffer (GL_UNIFORM_BUFFER, buffer);
        glBufferData (GL_UNIFORM_BUFFER, (GLsizeiptr) bytes, nullptr, GL_DYNAMIC_DRAW);
        glBindBuffer (GL_UNIFORM_BUFFER, 0);
        return true;
    });
}

// Loads what the ambient effects need. A failure is logged and leaves ambientSet false, but error
// is put back because the renderer works without them.
void Renderer::loadAmbientSet()
{
    const auto saved = error;
    bool ok = compileProgram ("ambientComposite shader", "ambientComposite", GL_FRAGMENT_SHADER, ambientComposite,
                              vertexShader);
    unsigned noProgram = 0;
    ok = compileProgram ("particleVertex shader", "particleVertex", GL_VERTEX_SHADER, noProgram, 0) && ok;
    ok = ok && compileProgram ("particlePixel shader", "particlePixel", GL_FRAGMENT_SHADER, particleProgram,
                               particleVertexShader);
    // Makes nothing, but keeps a step of this name that the options can make fail.
    ok = ok && step ("blend state", [] (juce::String&) { return true; });
    ok = ok && makeBuffer (ambientBuffer, ambientBlockBytes, "ambient buffer");
    ok = ok && makeBuffer (particleParamsBuffer, sizeof (ParticleParams), "particle buffer");
    error = saved;
    ambientSet = ok;
    if (! ok)
        cameraLog ("[Mirel Camera] ambient effects unavailable on this OpenGL device");
}

void Renderer::loadStageSet()
{
    const auto saved = error;
    bool ok = compileProgram ("stage shader", "stage", GL_FRAGMENT_SHADER, stage, vertexShader);
    ok = ok && makeBuffer (stageParamsBuffer, sizeof (StageParams), "stage buffer");
    ok = ok && makeBuffer (seatsBuffer, sizeof (Seats), "seats buffer");
    // The result is left out of ok on purpose: without this program the plain stage shader still
    // works, and stageAmbient stays 0.
    if (ok && ambientSet)
        compileProgram ("stageAmbient shader", "stageAmbient", GL_FRAGMENT_SHADER, stageAmbient, vertexShader);
    error = saved;
    stageSet = ok;
    if (! ok)
    {
        // The shader may have compiled before a buffer failed, so it is dropped to leave no
        // half-usable set.
        deleteProgram (stage);
        cameraLog ("[Mirel Camera] stage shader unavailable, stage scenes are drawn as normal ones");
    }
}

juce::String Renderer::errorText() const
{
    const std::lock_guard<std::mutex> guard (mutex);
    return error;
}

void Renderer::setScene (const SceneSettings& scene)
{
    const std::lock_guard<std::mutex> guard (mutex);
    kept.scene = scene;
    // The picture lists only grow. A scene with fewer layers keeps the pictures of the others,
    // ready for when those layers return.
    if (kept.scene.layers.size() > kept.layerImages.size())
    {
        kept.layerImages.resize (kept.scene.layers.size());
        kept.layerDirty.resize (kept.scene.layers.size(), false);
    }
}

// Stores a layer's picture and marks it for upload. It may come before the scene that has the
// layer, so the lists grow to fit the index; a negative index is ignored.
void Renderer::setLayerImage (int index, const juce::Image& picture)
{
    if (index < 0)
        return;
    const std::lock_guard<std::mutex> guard (mutex);
    if ((size_t) index >= kept.layerImages.size())
    {
        kept.layerImages.resize ((size_t) index + 1);
        kept.layerDirty.resize ((size_t) index + 1, false);
    }
    kept.layerImages[(size_t) index] = picture;
    kept.layerDirty[(size_t) index] = true;
}

void Renderer::setRenderScale (float scale)
{
    const std::lock_guard<std::mutex> guard (mutex);
    // A scale of 0.1 becomes 0.25 and a scale of 2 becomes 1.
    kept.renderScale = juce::jlimit (0.25f, 1.0f, scale);
}

void Renderer::setSeatLabel (int slot, const juce::Image& picture)
{
    // There are four seat labels, 0 to 3; other slots are ignored.
    if (slot < 0 || slot > 3)
        return;
    const std::lock_guard<std::mutex> guard (mutex);
    kept.seatLabels[(size_t) slot] = picture;
    kept.seatLabelDirty[(size_t) slot] = true;
}

void Renderer::setPersonMask (std::shared_ptr<const PersonMask> mask)
{
    const std::lock_guard<std::mutex> guard (mutex);
    kept.personMask = std::move (mask);
}

// Copies the settings and leaves the dirty flags set, so looking at them does not use up a pending
// upload.
Renderer::Inputs Renderer::inputs() const
{
    const std::lock_guard<std::mutex> guard (mutex);
    return kept;
}

// Copies the settings and clears the dirty flags under one lock. A picture set after that is
// marked again for the next call, so no change falls between the two. The caller must act on the
// flags in its copy, as they are not reported twice.
Renderer::Inputs Renderer::takeInputs()
{
    const std::lock_guard<std::mutex> guard (mutex);
    auto copy = kept;
    std::fill (kept.layerDirty.begin(), kept.layerDirty.end(), false);
    kept.seatLabelDirty.fill (false);
    return copy;
}

// Returns the timings since the last call and starts a new period. The average is 0 when no frame
// was timed, and the colour gains are handed out without being reset.
Renderer::Timings Renderer::takeTimings()
{
    const std::lock_guard<std::mutex> guard (mutex);
    Timings t;
    t.frames = framesTimed;
    t.averageGpuMs = framesTimed > 0 ? gpuMsSum / framesTimed : 0.0;
    t.maxGpuMs = gpuMsMax;
    t.slowestFrameMs = slowestMs;
    t.gains = colourGains;
    gpuMsSum = gpuMsMax = slowestMs = 0.0;
    framesTimed = 0;
    return t;
}

void Renderer::bindTexture (unsigned textureUnit, unsigned texture) const
{
    glActiveTexture (GL_TEXTURE0 + textureUnit);
    // Texture 0 means none, and the transparent dummy takes its place so that the unit still has
    // something valid to sample.
    glBindTexture (GL_TEXTURE_2D, texture != 0 ? texture : dummyView);
    // Unit 0 is made active again because uploadPlane() binds to the active unit. Its uploads
    // therefore clear the binding of unit 0, so inputs have to be uploaded before a pass binds its
    // own textures.
    glActiveTexture (GL_TEXTURE0);
}

// Replaces the buffer's whole storage, so draws already issued keep the data they were given.
// bytes becomes the new size and must cover the full block.
bool Renderer::writeBuffer (unsigned buffer, const void* data, std::size_t bytes) const
{
    clearErrors();
    glBindBuffer (GL_UNIFORM_BUFFER, buffer);
    glBufferData (GL_UNIFORM_BUFFER, (GLsizeiptr) bytes, data, GL_DYNAMIC_DRAW);
    glBindBuffer (GL_UNIFORM_BUFFER, 0);
    return glGetError() == GL_NO_ERROR;
}

// Gives the passes a texture for a frame, or an empty view when the frame is unusable or GL
// refuses. BGRA and R8 frames are uploaded into copy. NV12 goes through the converter on the GPU,
// or is turned into BGRA by the CPU first and then uploaded the same way.
FrameView Renderer::prepareFrameView (const FrameRef& frame, CopyTexture& copy, Nv12Converter& converter)
{
    if (! ready || ! sizeMatches (frame))
        return {};
    const Frame& source = *frame.get();
    const Frame* upload = &source;
    if (source.format() == FrameFormat::nv12)
    {
        if (gpuWay)
            return convertNv12ToBgra (source, converter);
        // Checked before the CPU conversion, so an unchanged frame costs neither the conversion
        // nor the upload.
        if (copy.serial == source.serial() && ! copy.view.isEmpty())
            return copy.view;
        if (converter.cpuBgra == nullptr || converter.cpuBgra->width() != source.width()
            || converter.cpuBgra->height() != source.height())
            converter.cpuBgra = std::make_unique<Frame> (FrameFormat::bgra, source.width(), source.height());
        if (! mrcam::convertNv12ToBgra (source, *converter.cpuBgra))
            return {};
        upload = converter.cpuBgra.get();
    }
    if (copy.serial == source.serial() && ! copy.view.isEmpty())
        return copy.view;
    // Forgotten before the upload: if it fails, the next call tries again instead of taking a
    // half-written texture for a finished one.
    copy.serial = 0;
    copy.view = {};
    const bool bgra = upload->format() == FrameFormat::bgra;
    // GL reads the bytes as B, G, R, A and stores them as RGBA, so shaders see the channels in
    // their usual order.
    if (! uploadPlane (copy.texture, upload->width(), upload->height(), bgra ? GL_RGBA8 : GL_R8, bgra ? GL_BGRA : GL_RED,
                       bgra ? 4 : 1, upload->plane (0), upload->stride (0)))
        return {};
    copy.serial = source.serial();
    copy.view = { copy.texture.id, upload->width(), upload->height(), bgra ? FrameFormat::bgra : FrameFormat::r8 };
    return copy.view;
}

// Uploads the two planes and draws them through the nv12ToRgb program into the converter's target.
// Both sides must be even, because a chroma sample covers 2 x 2 pixels: 1920 x 1080 luma has 960 x
// 540 chroma. The returned view borrows the target's texture and lasts only as long as the
// converter keeps it.
FrameView Renderer::convertNv12ToBgra (const Frame& source, Nv12Converter& converter)
{
    const int width = source.width(), height = source.height();
    if (nv12ToRgb == 0 || source.format() != FrameFormat::nv12 || source.isEmpty() || ((width | height) & 1) != 0)
        return {};
    if (converter.serial == source.serial() && converter.target.framebuffer != 0)
        return { converter.target.texture.id, width, height, FrameFormat::bgra };
    converter.serial = 0;
    if (! uploadPlane (converter.luma, width, height, GL_R8, GL_RED, 1, source.plane (0), source.stride (0))
        || ! uploadPlane (converter.chroma, width / 2, height / 2, GL_RG8, GL_RG, 2, source.plane (1), source.stride (1))
        || ! converter.target.ensure (width, height))
        return {};
    const auto tag = source.colourTag();
    const auto params = makeYuvParams (tag.fullRange != 0, tag.bt601 != 0, width, height);
    if (! writeBuffer (yuvBuffer, &params, sizeof (params)))
        return {};
    clearErrors();
    glBindFramebuffer (GL_FRAMEBUFFER, converter.target.framebuffer);
    glViewport (0, 0, width, height);
    // Blending or a colour mask left on by another pass would change the converted pixels.
    glDisable (GL_BLEND);
    glColorMask (GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram (nv12ToRgb);
    bindTexture (unit::yuvLuma, converter.luma.id);
    bindTexture (unit::yuvChroma, converter.chroma.id);
    glBindBufferBase (GL_UNIFORM_BUFFER, binding::yuvParams, yuvBuffer);
    // The draw has three vertices and no attributes, but core profile still wants a vertex array
    // bound.
    glBindVertexArray (vertexArray);
    glDrawArrays (GL_TRIANGLES, 0, 3);
    glBindVertexArray (0);
    // The planes are replaced by the dummy and the other bindings set to 0, so later passes do not
    // depend on this one.
    bindTexture (unit::yuvLuma, 0);
    bindTexture (unit::yuvChroma, 0);
    glUseProgram (0);
    glBindFramebuffer (GL_FRAMEBUFFER, 0);
    if (glGetError() != GL_NO_ERROR)
        return {};
    // Set only after a draw without errors, so a failed conversion is repeated on the next call.
    converter.serial = source.serial();
    return { converter.target.texture.id, width, height, FrameFormat::bgra };
}

// Replaces a texture with a picture's pixels. An invalid picture is a valid way to say there is
// none: the texture ends up empty and the result is true. False means that GL refused the upload.
bool Renderer::uploadPicture (const juce::Image& picture, gl::Texture& texture)
{
    texture.reset();
    if (! picture.isValid())
        return true;
    const auto argb = picture.convertedToFormat (juce::Image::ARGB);
    const juce::Image::BitmapData data (argb, juce::Image::BitmapData::readOnly);
    // JUCE's ARGB is the bytes B, G, R, A in memory here, premultiplied.
    return uploadPlane (texture, data.width, data.height, GL_RGBA8, GL_BGRA, 4, data.data, data.lineStride);
}

} // namespace mrcam::lx
