// Gallery pages of the first-time setup card over the Livestream page: each step not done and
// done, the camera refused, the virtual camera needing repair or not available, and a narrow page.
#include "Gallery.h"

#include "PluginProcessor.h"
#include "camera/linux/CameraDevices.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"
#include "ui/live/LiveOnboarding.h"
#include "ui/live/LivePage.h"

#include <functional>

namespace onboardingpages
{
// A page over a data folder of its own (the engine never starts) with its card set up by a function.
class CardOnPage : public juce::Component
{
public:
    // The processor and page are built first, then setUp changes the page's context, and last the
    // card is put on the wanted step and refreshed. setUp is called here and not kept, so a
    // reference is enough.
    CardOnPage (ModernLookAndFeel& lookAndFeel, int step, bool cameraRefused,
                const std::function<void (mrlive::LiveContext&)>& setUp)
        : lf (lookAndFeel), refused (cameraRefused)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        processor->stopTimer();
        // A variable shared by the whole program, not a member of the page. It is written in both
        // cases and before the page is created, so the page starts from this value.
        mrcam::lx::cameraAccessDenied = refused;
        mrlive::LiveContext::Options options;
        options.startEngine = false;
        page = std::make_unique<mrlive::LivePage> (*processor, lf, options);
        page->createViews();
        addAndMakeVisible (*page);
        if (setUp)
            setUp (*page->context);
        // The step is set directly, without going through the steps before it. The refresh comes
        // after setUp and the step, so that the card is built from both.
        page->onboarding->currentStep = step;
        page->onboarding->refresh();
    }

    ~CardOnPage() override
    {
        page.reset();
        processor.reset();
        // Puts the shared flag back, or the pages built after this one would also see the camera
        // as refused.
        if (refused)
            mrcam::lx::cameraAccessDenied = false;
    }

    void resized() override
    {
        page->setBounds (getLocalBounds());
        // The card is refreshed again after the page has its new size, because the refresh in the
        // constructor ran before the page had any bounds.
        page->onboarding->refresh();
    }

private:
    ModernLookAndFeel& lf;
    bool refused;
    mireltest::ScopedTempFolder folder { "mirel-gallery-onboarding" };
    // Needs the folder above it, and must be set before the constructor body creates the processor
    // and the page.
    mireltest::ScopedEnvironmentVariable data { "MIREL_CAMERA_DATA", folder.folder.getChildFile ("Camera").getFullPathName() };
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<mrlive::LivePage> page;
};

// Puts a CardOnPage into a gallery page. Steps count from 0 and the pages here use 0 to 3; an
// empty setUp leaves the context as it starts.
gallery::Page card (const gallery::Context& ctx, int step, std::function<void (mrlive::LiveContext&)> setUp = {},
                    bool refused = false)
{
    return std::make_unique<CardOnPage> (ctx.lookAndFeel, step, refused, setUp);
}
} // namespace onboardingpages

using onboardingpages::card;

MIREL_GALLERY_PAGE ("livestream/onboarding-camera", 1240, 820) { return card (ctx, 0); }
// The empty braces stand for no set-up function; they are needed because refused is the last
// parameter.
MIREL_GALLERY_PAGE ("livestream/onboarding-camera-refused", 1240, 820) { return card (ctx, 0, {}, true); }
MIREL_GALLERY_PAGE ("livestream/onboarding-scene", 1240, 820) { return card (ctx, 1); }
MIREL_GALLERY_PAGE ("livestream/onboarding-scene-done", 1240, 820)
{
    return card (ctx, 1, [] (mrlive::LiveContext& live) {
        live.state.sceneChosen = true;
        live.activeSceneRef().backgroundAsset = "file:/home/user/Videos/Neon City Night.mp4";
    });
}
MIREL_GALLERY_PAGE ("livestream/onboarding-mask", 1240, 820) { return card (ctx, 2); }
MIREL_GALLERY_PAGE ("livestream/onboarding-mask-ai", 1240, 820)
{
    // Changes the person mode but leaves maskDone alone, unlike the page that shows the step as
    // done.
    return card (ctx, 2, [] (mrlive::LiveContext& live) { live.activeSceneRef().camera.personMode = 1; });
}
MIREL_GALLERY_PAGE ("livestream/onboarding-mask-done", 1240, 820)
{
    return card (ctx, 2, [] (mrlive::LiveContext& live) { live.state.maskDone = true; });
}
MIREL_GALLERY_PAGE ("livestream/onboarding-virtual-camera", 1240, 820)
{
    // The virtual camera pages all use step 3 and differ in the state number written into the
    // context: 3 here, 11 for repair, 9 for not available and 12 on the narrow page.
    return card (ctx, 3, [] (mrlive::LiveContext& live) { live.virtualCameraState = 3; });
}
MIREL_GALLERY_PAGE ("livestream/onboarding-virtual-camera-repair", 1240, 820)
{
    return card (ctx, 3, [] (mrlive::LiveContext& live) { live.virtualCameraState = 11; });
}
MIREL_GALLERY_PAGE ("livestream/onboarding-virtual-camera-not-available", 1240, 820)
{
    return card (ctx, 3, [] (mrlive::LiveContext& live) { live.virtualCameraState = 9; });
}
MIREL_GALLERY_PAGE ("livestream/onboarding-done", 1240, 820)
{
    // There is no further step for the finished state: it is step 3 again, with captureWindow set
    // and the virtual camera state untouched.
    return card (ctx, 3, [] (mrlive::LiveContext& live) { live.state.captureWindow = true; });
}
MIREL_GALLERY_PAGE ("livestream/onboarding-760", 760, 600)
{
    return card (ctx, 3, [] (mrlive::LiveContext& live) { live.virtualCameraState = 12; });
}
