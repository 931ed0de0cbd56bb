#pragma once

#include "camera/AmbientFrame.h"
#include "camera/FramePool.h"
#include "camera/FrameRef.h"
#include "camera/GpuDevice.h"
#include "camera/PersonMask.h"
#include "camera/StageFrame.h"
#include "camera/linux/FrameView.h"
#include "camera/linux/OutputPool.h"
#include "ui/live/model/SceneSettings.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mrcam::lx
{
// The OpenGL compositor behind CompositorLinux: every GL object of the live-studio picture, the
// inputs kept between frames and the readbacks. Construction, renderFrame, the GPU readback and
// destruction run on the thread that holds the device's context (the front makes it current); the
// setters only store; the CPU readbacks need no GL.
class Renderer
{
public:
    struct Options
    {
        // Texts put in for shader names (tests); the built-in table gives the rest.
        std::map<std::string, std::string> shaderSources;
        // Steps that report a failure as if GL had refused them (tests), by step name.
        juce::StringArray failingSteps;
        // Stands in for the GPU's texture units per shader stage when positive (tests).
        int textureUnits = 0;
        // On a software rasteriser too, convert NV12 and make the output's NV12 with the GL passes
        // (MIREL_CAMERA_GPU_CONVERSIONS=1 turns it on).
        bool gpuConversions = false;
        // Read by the GPU wait; the front's stop request.
        const std::atomic<bool>* stopRequested = nullptr;
        // How long a frame may keep the GPU before it counts as failed (tests of whole pictures on
        // a loaded software rasteriser give it longer; the failure text still says 2 s).
        std::chrono::milliseconds gpuWaitLimit { 2000 };
    };

    // The options of the environment: gpuConversions from MIREL_CAMERA_GPU_CONVERSIONS.
    static Options defaultOptions();

    // The caller holds the device's context (when there is a device).
    Renderer (GpuDevice* device, Options options);
    explicit Renderer (GpuDevice* device) : Renderer (device, defaultOptions()) {}
    ~Renderer();

    bool isReady() const { return ready; }
    bool hasStageShaders() const { return stageSet; }
    bool hasAmbientShaders() const { return ambientSet; }
    juce::String errorText() const;
    // NV12 is converted and the output's NV12 is made with the GL passes.
    bool convertsOnGpu() const { return gpuWay; }

    void setScene (const SceneSettings& scene);
    void setLayerImage (int index, const juce::Image& picture);
    void setRenderScale (float scale);
    void setSeatLabel (int slot, const juce::Image& picture);
    void setPersonMask (std::shared_ptr<const PersonMask> mask);
    void setStageFrame (const StageFrame& frame) { stageFrame = frame; }
    void setCrowdFrame (const FrameRef& frame) { crowdFrame = frame; }
    void setAmbientFrame (const AmbientFrame& frame) { ambientFrame = frame; }

    // The inputs kept between frames.
    struct Inputs
    {
        SceneSettings scene;
        std::vector<juce::Image> layerImages;
        std::vector<bool> layerDirty;
        std::array<juce::Image, 4> seatLabels;
        std::array<bool, 4> seatLabelDirty {};
        float renderScale = 1.0f;
        std::shared_ptr<const PersonMask> personMask;
    };
    // A copy, leaving the dirty marks.
    Inputs inputs() const;
    // A copy, clearing the dirty marks (the pictures are then uploaded).
    Inputs takeInputs();

    struct Timings
    {
        int frames = 0;
        double averageGpuMs = 0.0, maxGpuMs = 0.0, slowestFrameMs = 0.0;
        std::array<float, 3> gains { 1.0f, 1.0f, 1.0f };
    };
    // The frames since the last call; resets the counts.
    Timings takeTimings();

    // Where the last frame's time went, in milliseconds of the CPU.
    struct StepTimes
    {
        double views = 0.0;     // camera and background made ready to sample
        double passes = 0.0;    // the GL passes up to the fence
        double readback = 0.0;  // the output (or the reduced picture) read into the CPU frame
        double upscale = 0.0;   // the CPU upscale of a reduced picture
    };
    StepTimes lastStepTimes() const
    {
        const std::lock_guard<std::mutex> guard (mutex);
        return stepTimes;
    }

    // Counts for the caches: drawn masks rasterised, person masks uploaded, blur copies made.
    struct CacheCounts
    {
        int maskRasterisations = 0, personUploads = 0, blurCopies = 0;
        int cameraMipCopies = 0;
    };
    CacheCounts cacheCounts() const { return counts; }
    // The drawn-mask coverage's size; 0 x 0 without one.
    juce::Point<int> drawnMaskSize() const { return { maskTexture.width, maskTexture.height }; }
    // The size the last frame was composed at (before any upscale).
    juce::Point<int> compositeSize() const { return lastCompositeSize; }
    // Person-mask textures exist.
    bool hasPersonTextures() const { return personLow.id != 0 || personRefined.id != 0; }
    // Particle records the particle buffer holds (0 before the first particle pass).
    int particleCapacity() const { return particleRecords; }
    // The layers the last frame's particle pass drew (1 or 0 each, then 0), and whether that frame
    // drew the ambient effects.
    Float4 ambientLayersDrawn() const { return lastAmbientLayers; }
    bool ambientDrawn() const { return lastAmbientActive; }
    // The stage's camera mip copy exists.
    bool hasCameraMip() const { return cameraMip.id != 0; }
    // The smoothed camera colour of the stage's LED wall.
    std::array<float, 3> stageCameraColour() const { return ledSmoothed; }

    // One output frame (1920 x 1080 or 1080 x 1920 by the scene), read back into a pooled BGRA
    // frame; empty with errorText on a failure.
    FrameRef renderFrame (const FrameRef& camera, const FrameRef& background, double secondsSinceStart);

    // The frame uploaded into the input's cache once per serial; NV12 converted by its tag. Empty
    // for a missing or unusable frame.
    FrameView prepareFrameView (const FrameRef& frame, CopyTexture& copy, Nv12Converter& converter);
    // An NV12 frame through the nv12ToRgb pass into the converter's target.
    FrameView convertNv12ToBgra (const Frame& nv12, Nv12Converter& converter);

    using BgraConsumer = std::function<void (const std::uint8_t* rows, int width, int height, std::uint32_t pitch)>;
    using Nv12Consumer = std::function<void (const std::uint8_t* y, std::uint32_t yPitch, const std::uint8_t* uv,
                                             std::uint32_t uvPitch, int width, int height)>;
    // The frame as BGRA rows (NV12 converted by its tag); any thread, no GL.
    static bool readbackImage (const FrameRef& frame, const BgraConsumer& consumer);
    // The frame shrunk to fit (bilinear at pixel centres, never enlarged); any thread, no GL.
    static bool readbackScaledImage (const FrameRef& frame, int maxWidth, int maxHeight, const BgraConsumer& consumer);
    // The frame's NV12 planes (BT.709 limited range): the GL pass for a frame this renderer made
    // while its texture is kept, when the GPU way is on; the CPU rule otherwise.
    bool readbackNv12 (const FrameRef& frame, const Nv12Consumer& consumer);

    const std::shared_ptr<OutputPool>& outputPool() const { return pool; }

    JUCE_DECLARE_NON_COPYABLE (Renderer)

private:
    bool step (const char* name, const std::function<bool (juce::String& detail)>& make);
    bool compileProgram (const char* stepName, const std::string& shaderName, unsigned stage, unsigned& program,
                         unsigned vertexShader, const std::string& define = {});
    // The composite for this many sticker entries; with ambientFeatures >= 0 the ambient composite
    // for them (leaks x 10 + spectrum style + 1, see ambientFeatures).
    unsigned compositeFor (int stickerCount, int ambientFeatures = -1);
    // What the ambient frame draws, as compositeFor takes it: 10 with a light leak in use, plus the
    // spectrum's style + 1 (0 without the spectrum, 4 for a style outside 0..2).
    int ambientFeatures() const;
    bool makeBuffer (unsigned& buffer, std::size_t bytes, const char* stepName);
    const std::string* sourceFor (const std::string& name) const;
    void loadAmbientSet();
    void loadStageSet();
    void bindTexture (unsigned textureUnit, unsigned texture) const;
    bool writeBuffer (unsigned buffer, const void* data, std::size_t bytes) const;
    bool uploadPicture (const juce::Image& picture, gl::Texture& texture);
    bool waitForGpu (double& gpuMs);
    FrameRef failFrame (const juce::String& message);
    void prepareDrawnMask (const SceneSettings& scene, int maskHeight);
    bool preparePerson (const SceneSettings& scene, const PersonMask* mask, bool hasCamera, int maskHeight);
    void releasePerson();
    void updateGains (const SceneSettings& scene, const FrameView& cam, const FrameView& bg, const FrameRef& camera,
                      const FrameRef& background);
    bool measureAverageColour (const FrameView& view, const Frame* cpuFrame, std::array<double, 3>& colour);
    bool prepareBlurCopy (const SceneSettings& scene, const FrameView& bg, const FrameRef& background);
    bool prepareCameraMip (const FrameView& cam, const FrameRef& camera, bool wanted);
    void updateLedColour (const FrameView& cam, const FrameRef& camera);
    unsigned stageFor (int stickerCount);
    bool writeStageBlocks (const SceneSettings& scene, const FrameView& cam, const FrameView& bg,
                           const FrameView& crowd, bool mipMade, int width, int height);
    const Frame* cpuPicture (const FrameRef& frame, const Nv12Converter& converter) const;
    bool nv12OnGpu (const OutputTexture& source, const Nv12Consumer& consumer);
    bool nv12OnCpu (const Frame& bgra, const Nv12Consumer& consumer);
    void releaseAll();
    // The ambient layers of a frame of this render size and the Ambient buffer written; false when
    // the frame draws no ambient effects.
    bool prepareAmbient (int width, int height, bool stageFrameNow, Float4& layersDrawn);
    bool drawParticles (int width, int height, bool stageFrameNow, Float4& layersDrawn);
    void bindAmbient (bool active, const Float4& layersDrawn);

    GpuDevice* device = nullptr;
    Options options;
    std::shared_ptr<OutputPool> pool;
    bool ready = false, ambientSet = false, stageSet = false, gpuWay = false;

    // GL objects.
    unsigned vertexArray = 0, sampler = 0;
    unsigned vertexShader = 0, particleVertexShader = 0;
    // The composite for up to 16 sticker entries, and its smaller variants (2, 4, 8 entries; none)
    // made on first use: a software rasteriser runs every entry a shader holds.
    std::array<unsigned, 4> compositeVariants {};
    std::map<int, unsigned> ambientCompositeVariants;
    unsigned composite = 0, upscale = 0, nv12ToRgb = 0, refinePerson = 0, average = 0, nv12 = 0;
    unsigned ambientComposite = 0, particleProgram = 0, stage = 0, stageAmbient = 0;
    // Stage variants without the parts a frame does not draw, made on first use (0: the full one).
    std::array<unsigned, 16> stageVariants {};
    std::array<bool, 16> stageVariantTried {};
    unsigned paramsBuffer = 0, stickersBuffer = 0, upscaleBuffer = 0, averageBuffer = 0, yuvBuffer = 0;
    unsigned stageParamsBuffer = 0, seatsBuffer = 0, ambientBuffer = 0, particleParamsBuffer = 0;
    gl::Texture dummyTexture;
    unsigned dummyView = 0;
    std::array<unsigned, 3> queries {};

    // Caches.
    CopyTexture cameraCopy, backgroundCopy;
    Nv12Converter cameraConverter, backgroundConverter;
    std::vector<gl::Texture> layerTextures;
    std::array<gl::Texture, 4> seatTextures;
    std::unique_ptr<FramePool> outputFrames;
    gl::Texture nvLuma, nvChroma;
    std::unique_ptr<Frame> nvPlanes;
    struct MadeFrame
    {
        std::uint64_t serial = 0;
        std::shared_ptr<OutputTexture> texture;
    };
    std::deque<MadeFrame> madeFrames;
    gl::RenderTarget reducedTarget;
    std::unique_ptr<Frame> reducedFrame;
    gl::Texture maskTexture;
    juce::String maskKey;
    gl::Texture personLow, personRefined;
    std::uint64_t personSequence = 0;
    bool personSequenceKnown = false;
    unsigned tileBuffer = 0;
    int tileCapacity = 0;
    gl::Texture blurCopy;
    std::uint64_t blurSerial = 0;
    float blurMadeFor = -1.0f;
    int frameCounter = 0;
    CopyTexture crowdCopy;
    Nv12Converter crowdConverter;
    gl::Texture cameraMip;
    std::uint64_t cameraMipSerial = 0;
    std::array<float, 3> ledSmoothed { 0.30f, 0.30f, 0.45f };
    CacheCounts counts;
    StepTimes stepTimes;
    juce::Point<int> lastCompositeSize;
    std::array<gl::RenderTarget, 3> ambientLayers; // under, over 0, over 1 (RGBA16F)
    unsigned particleBuffer = 0, particleTexture = 0;
    int particleRecords = 0;
    Float4 lastAmbientLayers;
    bool lastAmbientActive = false;

    // Inputs (setters under the mutex; the stage, crowd and ambient frames under the front's lock).
    mutable std::mutex mutex;
    Inputs kept;
    StageFrame stageFrame;
    FrameRef crowdFrame;
    AmbientFrame ambientFrame;
    std::array<float, 3> colourGains { 1.0f, 1.0f, 1.0f };

    // Timings (under the mutex) and the error text.
    double gpuMsSum = 0.0, gpuMsMax = 0.0, slowestMs = 0.0;
    int framesTimed = 0;
    juce::String error;
};
} // namespace mrcam::lx
