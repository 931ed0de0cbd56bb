// Gallery page of the Mask screen's camera setups: three setups with thumbnails, one in use by
// two scenes with the green screen on, another offered with "Use this setup", and the reference
// note of a steady camera.
#include "Gallery.h"

#include "PluginProcessor.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"
#include "ui/live/MaskCanvas.h"
#include "ui/live/MaskView.h"

#include <map>

namespace
{
// A small room picture in the given wall colour; its height tells the setups apart below.
juce::Image roomThumbnail (juce::Colour wall, int height)
{
    // The shapes below sit at fixed pixels for this width of 128, so two thumbnails differ only in
    // wall colour and height.
    juce::Image image (juce::Image::RGB, 128, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (wall.brighter (0.3f), 0.0f, 0.0f, wall.darker (0.4f), 0.0f, (float) height, false));
    g.fillAll();
    g.setColour (juce::Colour (0xffcfe3f2));
    g.fillRect (86.0f, 8.0f, 28.0f, 22.0f);
    g.setColour (juce::Colour (0xfff1c9a5));
    g.fillEllipse (55.0f, 16.0f, 18.0f, 19.0f);
    g.setColour (juce::Colour (0xff2d6cc0));
    // This shape and the strip below take the whole image height as their own height and so run
    // past the bottom edge, where drawing is clipped to the image.
    g.fillRoundedRectangle (42.0f, 33.0f, 44.0f, (float) height, 5.0f);
    g.setColour (juce::Colour (0xff6b4a2f));
    g.fillRect (0.0f, (float) height * 0.74f, 128.0f, (float) height);
    return image;
}

// Fills one context with three setups by editing the active scene and saving it under a new name
// each time, then gives the view a fixed camera picture and a table of distances. Both pages of
// this class therefore show the same numbers on every run.
class MaskSetupsPage : public juce::Component
{
public:
    explicit MaskSetupsPage (ModernLookAndFeel& lookAndFeel) : lf (lookAndFeel)
    {
        // The AudioProcessor constructor picks this type up, so it has to be set before the
        // processor is made.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        processor->stopTimer();
        mrlive::LiveContext::Options options;
        options.startEngine = false;
        context = std::make_unique<mrlive::LiveContext> (*processor, lf, options);
        auto& scene = context->activeSceneRef();
        scene.mode = 0;
        scene.landscape = 1;
        mrcam::MaskShape keep;
        keep.points = { { 0.28f, 1.0f }, { 0.3f, 0.2f }, { 0.5f, 0.12f }, { 0.7f, 0.2f }, { 0.72f, 1.0f } };
        mrcam::MaskShape cut;
        cut.subtract = true;
        cut.points = { { 0.62f, 0.78f }, { 0.7f, 0.78f }, { 0.7f, 1.0f }, { 0.62f, 1.0f } };
        scene.camera.maskShapes = { keep, cut };
        scene.camera.chromaEnabled = true;
        // The call gets nothing but a name, so what the scene holds at this moment matters: two
        // areas and the green screen here, one area without it for the next two setups.
        context->createCameraSetup (juce::String ("Desk by the window"));
        scene.camera.chromaEnabled = false;
        scene.camera.maskShapes = { keep };
        context->detachSceneFromSetup();
        context->createCameraSetup (juce::String ("Sofa corner"));
        context->detachSceneFromSetup();
        context->createCameraSetup (juce::String ("Standing, wide shot"));
        const int inUse = indexOf (juce::String ("Desk by the window"));
        context->useCameraSetup (inUse);
        // A copy, since auto drops the reference: the new id leaves the active scene as it is. It
        // is taken after useCameraSetup, so both scenes stand on the same setup.
        auto other = context->activeSceneRef();
        other.id = "second-scene";
        context->scenes.push_back (other);

        view = std::make_unique<mrlive::MaskView> (*context);
        auto& canvas = *view->ui->canvas;
        // 128 x 72 is 16:9, so ten times the size gives 1280 x 720 without stretching.
        const auto camera = roomThumbnail (juce::Colour (0xff8a9bb0), 72).rescaled (1280, 720);
        canvas.cameraPicture = [camera] (int) { return camera; };
        canvas.cameraBlocked = [] { return 0; };
        canvas.cameraImage = camera;
        view->captureReference();

        // The thumbnails, and fixed distances: the reference 2,1 % away, the sofa corner matching.
        const juce::Colour walls[] = { juce::Colour (0xff8a9bb0), juce::Colour (0xffb09a7c), juce::Colour (0xff7cb08e) };
        const juce::String names[] = { juce::String ("Desk by the window"), juce::String ("Sofa corner"), juce::String ("Standing, wide shot") };
        const float distances[] = { 0.2f, 0.018f, 0.3f };
        for (int i = 0; i < 3; ++i)
        {
            const int index = indexOf (names[i]);
            // The height is the key that links a picture to its distance: the sofa corner has i =
            // 1, so its thumbnail is 71 high and byHeight[71] is 0.018. Two setups of equal height
            // would share one entry.
            context->setupThumbnails[context->setups[(size_t) index].id] = roomThumbnail (walls[i], 72 - i);
            byHeight[72 - i] = distances[i];
        }
        byHeight[540] = 0.021f;
        // Only the first picture's height is looked up; the second is ignored. A height missing
        // from the table gives -1. The lambda reads byHeight through this, so the view must not
        // outlive the map.
        view->distanceOverride = [this] (const juce::Image& a, const juce::Image&) {
            const auto found = byHeight.find (a.getHeight());
            return found == byHeight.end() ? -1.0f : found->second;
        };
        // Both refreshes come after the override and the table are in place, otherwise they would
        // work with other distances.
        view->refreshControls();
        view->refreshReferenceCheck();
        addAndMakeVisible (*view);
    }

    ~MaskSetupsPage() override
    {
        // The view goes first because it was built on the context, and the context on the
        // processor. The explicit reset also ends the view while byHeight still exists; as the
        // last member, the map would otherwise be destroyed before it.
        view.reset();
        context.reset();
        processor.reset();
    }

    int indexOf (const juce::String& name) const
    {
        for (size_t i = 0; i < context->setups.size(); ++i)
            if (context->setups[i].name == name)
                return (int) i;
        // An unknown name also gives 0, the index of the first setup, so callers must pass a name
        // created in the constructor.
        return 0;
    }

    void paint (juce::Graphics& g) override { g.fillAll (lf.palette.windowBgTop); }
    void resized() override
    {
        view->setBounds (getLocalBounds());
        view->ui->canvas->updateCameraPrompt();
    }

    ModernLookAndFeel& lf;
    mireltest::ScopedTempFolder folder { "mirel-gallery-mask-setups" };
    // Declared after folder, whose path it uses, and initialised before the constructor body runs,
    // so the variable is already set when the processor and the context are made.
    mireltest::ScopedEnvironmentVariable data { "MIREL_CAMERA_DATA", folder.folder.getChildFile ("Camera").getFullPathName() };
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<mrlive::LiveContext> context;
    std::unique_ptr<mrlive::MaskView> view;
    std::map<int, float> byHeight;
};
} // namespace

MIREL_GALLERY_PAGE ("live/mask-setups", 1280, 720) { return std::make_unique<MaskSetupsPage> (ctx.lookAndFeel); }
MIREL_GALLERY_PAGE ("live/mask-reference", 1280, 720)
{
    auto page = std::make_unique<MaskSetupsPage> (ctx.lookAndFeel);
    // The column scrolled to the reference frame's note.
    auto* p = page.get();
    gallery::Page shown (std::move (page));
    shown.afterShown = [p] {
        auto& viewport = p->view->ui->column.getViewport();
        // The note may sit several components deep, so its origin is converted to the coordinates
        // of the scrolled content. A note at y = 650 scrolls the column to 450 and appears 200
        // pixels down; a negative result is held at the top by the viewport.
        if (auto* viewed = viewport.getViewedComponent())
            viewport.setViewPosition (0, viewed->getLocalPoint (p->view->ui->referenceNote, juce::Point<int>()).y - 200);
    };
    return shown;
}
