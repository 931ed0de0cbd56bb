// Gallery pages of the Mask screen over a fixed room picture: the Camera view with two areas (one
// selected, its handles shown), the Composite view with the camera moved partly out of the frame,
// the Split view, the prompt without a camera, the green-screen section, the screen at 800 px, the
// Add area tool over a selected area, and the AI note without a person segmenter.
#include "Gallery.h"

#include "PluginProcessor.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"
#include "ui/live/MaskCanvas.h"
#include "ui/live/MaskView.h"

namespace
{
// A room: a wall, a window, a desk and a person behind it.
juce::Image roomPicture (int w, int h)
{
    juce::Image image (juce::Image::RGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    const float fw = (float) w, fh = (float) h;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff8a9bb0), 0.0f, 0.0f, juce::Colour (0xff5d6a7c), 0.0f, fh, false));
    g.fillAll();
    g.setColour (juce::Colour (0xffcfe3f2));
    g.fillRect (fw * 0.68f, fh * 0.12f, fw * 0.22f, fh * 0.32f);
    g.setColour (juce::Colour (0xff3b4452));
    g.drawRect (fw * 0.68f, fh * 0.12f, fw * 0.22f, fh * 0.32f, 6.0f);
    g.setColour (juce::Colour (0xfff1c9a5));
    g.fillEllipse (fw * 0.43f, fh * 0.22f, fw * 0.14f, fh * 0.26f);
    g.setColour (juce::Colour (0xff2d6cc0));
    g.fillRoundedRectangle (fw * 0.33f, fh * 0.46f, fw * 0.34f, fh * 0.5f, fw * 0.04f);
    g.setColour (juce::Colour (0xff6b4a2f));
    g.fillRect (0.0f, fh * 0.74f, fw, fh * 0.26f);
    return image;
}

// The composed output: a stage background with the person in it.
juce::Image composedPicture (int size)
{
    const int h = juce::jmax (size, 1), w = h * 16 / 9;
    juce::Image image (juce::Image::RGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a2a78), 0.0f, 0.0f, juce::Colour (0xffe0709a), 0.0f,
                                             (float) h, false));
    g.fillAll();
    g.drawImage (roomPicture (w / 2, h / 2).rescaled (w / 2, h / 2), juce::Rectangle<float> ((float) w * 0.5f, (float) h * 0.3f,
                                                                                     (float) w * 0.5f, (float) h * 0.7f));
    return image;
}

class MaskPage : public juce::Component
{
public:
    MaskPage (ModernLookAndFeel& lookAndFeel, int viewMode, bool camera, bool greenScreen) : lf (lookAndFeel)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        processor->stopTimer();
        mrlive::LiveContext::Options options;
        options.startEngine = false;
        context = std::make_unique<mrlive::LiveContext> (*processor, lf, options);
        auto& scene = context->activeSceneRef();
        scene.mode = 0;
        scene.landscape = 1;
        auto& mask = scene.camera;
        mask.maskShapes.clear();
        mrcam::MaskShape keep;
        keep.points = { { 0.28f, 1.0f }, { 0.3f, 0.2f }, { 0.5f, 0.12f }, { 0.7f, 0.2f }, { 0.72f, 1.0f } };
        mrcam::MaskShape cut;
        cut.subtract = true;
        cut.points = { { 0.62f, 0.78f }, { 0.7f, 0.78f }, { 0.7f, 1.0f }, { 0.62f, 1.0f } };
        mask.maskShapes = { keep, cut };
        mask.chromaEnabled = greenScreen;
        if (viewMode == 1)
        {
            scene.camera.x = 0.32f;
            scene.camera.scale = 0.8f;
        }
        view = std::make_unique<mrlive::MaskView> (*context);
        auto& canvas = *view->ui->canvas;
        canvas.cameraPicture = [camera] (int) { return camera ? roomPicture (1280, 720) : juce::Image(); };
        canvas.composedPicture = [] (int size) { return composedPicture (size); };
        canvas.cameraBlocked = [] { return 0; };
        canvas.cameraImage = canvas.cameraPicture (1280);
        view->selectedArea = 0;
        view->selectedPoint = 2;
        view->setViewMode (viewMode);
        view->refreshControls();
        addAndMakeVisible (*view);
    }

    ~MaskPage() override
    {
        view.reset();
        context.reset();
        processor.reset();
    }

    void paint (juce::Graphics& g) override { g.fillAll (lf.palette.windowBgTop); }
    void resized() override
    {
        view->setBounds (getLocalBounds());
        view->ui->canvas->updateCameraPrompt();
    }

    ModernLookAndFeel& lf;
    mireltest::ScopedTempFolder folder { "mirel-gallery-mask" };
    mireltest::ScopedEnvironmentVariable data { "MIREL_CAMERA_DATA", folder.folder.getChildFile ("Camera").getFullPathName() };
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<mrlive::LiveContext> context;
    std::unique_ptr<mrlive::MaskView> view;
};
} // namespace

MIREL_GALLERY_PAGE ("live/mask-camera", 1280, 720) { return std::make_unique<MaskPage> (ctx.lookAndFeel, 0, true, false); }
MIREL_GALLERY_PAGE ("live/mask-composite", 1280, 720) { return std::make_unique<MaskPage> (ctx.lookAndFeel, 1, true, false); }
MIREL_GALLERY_PAGE ("live/mask-split", 1280, 720) { return std::make_unique<MaskPage> (ctx.lookAndFeel, 3, true, false); }
MIREL_GALLERY_PAGE ("live/mask-no-camera", 1280, 720) { return std::make_unique<MaskPage> (ctx.lookAndFeel, 0, false, false); }
MIREL_GALLERY_PAGE ("live/mask-green-screen", 1280, 720)
{
    auto page = std::make_unique<MaskPage> (ctx.lookAndFeel, 0, true, true);
    // The column scrolled to the green-screen section.
    auto* p = page.get();
    gallery::Page shown (std::move (page));
    shown.afterShown = [p] {
        auto& column = p->view->ui->column;
        column.getViewport().setViewPosition (0, p->view->ui->greenScreenSection->getY() - 10);
    };
    return shown;
}
MIREL_GALLERY_PAGE ("live/mask-narrow", 800, 600) { return std::make_unique<MaskPage> (ctx.lookAndFeel, 1, true, false); }
MIREL_GALLERY_PAGE ("live/mask-edit-points", 1280, 720)
{
    // The Add area tool chosen over a selected area: its handles and the tool's hint.
    auto page = std::make_unique<MaskPage> (ctx.lookAndFeel, 0, true, false);
    page->view->setTool (1);
    page->view->refreshControls();
    return page;
}
MIREL_GALLERY_PAGE ("live/mask-ai-off", 1280, 720)
{
    // AI wanted on a computer without a person segmenter, and no area drawn.
    auto page = std::make_unique<MaskPage> (ctx.lookAndFeel, 0, true, false);
    auto& v = *page->view;
    v.context->activeSceneRef().camera.maskShapes.clear();
    v.context->activeSceneRef().camera.personMode = 1;
    v.engineStatus = [] {
        mrcam::EngineStatus s;
        s.running = true;
        s.cameraText = "Test camera";
        s.segmentation.state = 6;
        return s;
    };
    v.selectedArea = -1;
    v.refreshControls();
    return page;
}
