// Gallery pages of the Go live screen at 1240 x 776 and at the page's narrowest width, from fixed
// engine status records: off, on air, installing, needs repair, not available, camera refused, a
// slow webcam, the GPU crash guard, a clap check listening and done, and each guide tab.
#include "Gallery.h"

#include "PluginProcessor.h"
#include "camera/linux/CameraDevices.h"
#include "support/CameraEngineAccess.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"
#include "ui/live/LiveContext.h"
#include "ui/live/LivePreview.h"
#include "ui/live/OutputView.h"
#include "ui/live/OutputViewUi.h"

namespace
{
// The picture depends on the size alone, so repeated runs draw the same pixels. For 360 x 640 the
// radius is 360 * 0.14 = 50.4 and the circle's centre lies at 180, 243.2.
juce::Image stagePicture (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2a3a78), 0.0f, 0.0f, juce::Colour (0xffd07a9a), 0.0f,
                                             (float) h, false));
    g.fillAll();
    g.setColour (juce::Colour (0xfff3d2b0));
    const float r = (float) juce::jmin (w, h) * 0.14f;
    g.fillEllipse ((float) w / 2 - r, (float) h * 0.38f - r, r * 2, r * 2);
    return image;
}

struct Setup
{
    int vcState = 3;
    // Goes into the context's state, while channelOpen goes into the engine's status record, so a
    // page can set one without the other, as golive/installing does.
    bool virtualCamera = false;
    bool running = true;
    bool channelOpen = false;
    bool blocked = false;
    bool slow = false;
    bool crashGuard = false;
    int clapState = 0;
    int guide = 0;
};

// A context whose engine never starts, its status a fixed record, and the screen over it.
class GoLivePage : public juce::Component, private juce::Timer
{
public:
    GoLivePage (ModernLookAndFeel& lookAndFeel, const Setup& setup)
        : lf (lookAndFeel), blocked (setup.blocked), vcState (setup.vcState)
    {
        // Has to come before the processor is made, because the AudioProcessor constructor reads
        // this type. The processor's timer is stopped right after, so its callbacks cannot alter
        // the page while it is shown.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        processor->stopTimer();
        mrlive::LiveContext::Options options;
        options.startEngine = false;
        context = std::make_unique<mrlive::LiveContext> (*processor, lf, options);
        context->state.virtualCamera = setup.virtualCamera;
        context->state.camera = "none";
        context->virtualCameraState = setup.vcState;
        // A global flag that outlives the page, so it is written here for both values, and the
        // destructor clears it after a blocked page.
        mrcam::lx::cameraAccessDenied = setup.blocked;

        auto& impl = mrcam::CameraEngineTestAccess::of (*context->engine);
        {
            // The status is written under the engine's frame lock, and the inner scope releases it
            // before the view is built.
            std::lock_guard lock (impl.frameLock);
            auto& s = impl.status;
            s.running = setup.running;
            s.virtualCameraOpen = setup.channelOpen;
            s.renderFps = 29.6f;
            s.gpuMs = 6.4f;
            s.cameraText = setup.blocked ? juce::String() : juce::String ("USB Camera (1280 x 720, 30 fps)");
            s.cameraFrameRate = 30.0f;
            s.cameraSlow = setup.slow;
            s.cameraSlowFps = 14.6f;
            s.avSync.pictureLatencyMs = 96.4f;
            s.avSync.soundLatencyMs = 38.0f;
            s.avSync.pictureHoldMs = 0.0f;
            s.avSync.soundHoldMs = 58.0f;
            s.avSync.residualMs = setup.slow ? 12.0f : 1.5f;
            s.avSync.virtualCameraDelayMs = 41.0f;
            s.segmentation.state = 3;
            s.segmentation.averageMs = 11.2f;
            s.gpuCrashGuard = setup.crashGuard;
        }
        // The other clap figures and the message are the same for each page; clapState alone
        // varies.
        impl.clap.clapState = setup.clapState;
        impl.clap.clapPairs = 5;
        impl.clap.clapCorrectionResultMs = 23.0f;
        impl.clap.clapSpreadMs = 6.0f;
        impl.clap.clapMessage = "no audio input to listen to";

        // Built after the context, the status and the clap record are filled, so what it reads
        // while being built is already the fixed data.
        view = std::make_unique<mrlive::OutputView> (*context);
        // Replaces the preview's source with the drawn picture. size is the height: 640 gives a
        // width of 640 * 9 / 16 = 360.
        view->ui->preview->picture = [] (int size) { return stagePicture (size * 9 / 16, size); };
        view->showGuide (setup.guide);
        addAndMakeVisible (*view);
        startTimer (20);
    }

    // The start-up check of the virtual camera answers later: the page's state is put back.
    void timerCallback() override
    {
        // Polled every 20 ms. It writes and refreshes only when the state has changed, so a page
        // at rest is not refreshed on each tick.
        if (context->virtualCameraState != vcState)
        {
            context->virtualCameraState = vcState;
            view->refreshFromContext();
        }
    }

    ~GoLivePage() override
    {
        // The timer stops first because its callback uses the context and the view. Then the view
        // goes before the context it was built on, and the context before the processor it was
        // built on.
        stopTimer();
        view.reset();
        context.reset();
        processor.reset();
        if (blocked)
            mrcam::lx::cameraAccessDenied = false;
    }

    void paint (juce::Graphics& g) override { g.fillAll (lf.palette.windowBgTop); }
    void resized() override { view->setBounds (getLocalBounds()); }

private:
    ModernLookAndFeel& lf;
    const bool blocked;
    const int vcState;
    // Declared before data, whose initialiser needs the folder's path. Both are initialised before
    // the constructor's body runs, so the variable is set by the time the processor and the
    // context are made.
    mireltest::ScopedTempFolder folder { "mirel-gallery-golive" };
    mireltest::ScopedEnvironmentVariable data { "MIREL_CAMERA_DATA", folder.folder.getChildFile ("Camera").getFullPathName() };
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<mrlive::LiveContext> context;
    std::unique_ptr<mrlive::OutputView> view;
};

// Setup has a default for each field, so a page names only what differs; {} gives golive/off.
gallery::Page goLive (const gallery::Context& ctx, Setup setup)
{
    return std::make_unique<GoLivePage> (ctx.lookAndFeel, setup);
}
} // namespace

MIREL_GALLERY_PAGE ("golive/off", 1240, 776) { return goLive (ctx, {}); }
MIREL_GALLERY_PAGE ("golive/on-air", 1240, 776)
{
    Setup s;
    s.virtualCamera = true;
    s.channelOpen = true;
    return goLive (ctx, s);
}
MIREL_GALLERY_PAGE ("golive/installing", 1240, 776)
{
    Setup s;
    s.vcState = 1;
    s.virtualCamera = true;
    return goLive (ctx, s);
}
MIREL_GALLERY_PAGE ("golive/needs-repair", 1240, 776)
{
    Setup s;
    s.vcState = 11;
    s.virtualCamera = true;
    return goLive (ctx, s);
}
MIREL_GALLERY_PAGE ("golive/not-available", 1240, 776)
{
    Setup s;
    s.vcState = 9;
    // The one page whose status says the engine is not running.
    s.running = false;
    return goLive (ctx, s);
}
MIREL_GALLERY_PAGE ("golive/camera-blocked", 1240, 776)
{
    Setup s;
    s.blocked = true;
    return goLive (ctx, s);
}
MIREL_GALLERY_PAGE ("golive/slow-webcam", 1240, 776)
{
    Setup s;
    s.slow = true;
    s.virtualCamera = true;
    s.channelOpen = true;
    return goLive (ctx, s);
}
MIREL_GALLERY_PAGE ("golive/gpu-crash-guard", 1240, 776)
{
    Setup s;
    s.crashGuard = true;
    return goLive (ctx, s);
}
MIREL_GALLERY_PAGE ("golive/clap-listening", 1240, 776)
{
    Setup s;
    s.clapState = 1;
    s.guide = 1;
    return goLive (ctx, s);
}
MIREL_GALLERY_PAGE ("golive/clap-done", 1240, 776)
{
    Setup s;
    s.clapState = 2;
    s.guide = 2;
    return goLive (ctx, s);
}
MIREL_GALLERY_PAGE ("golive/narrow", 760, 600)
{
    Setup s;
    s.virtualCamera = true;
    s.channelOpen = true;
    s.clapState = 3;
    return goLive (ctx, s);
}
