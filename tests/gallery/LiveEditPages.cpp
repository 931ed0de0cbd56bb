// Gallery pages of the live studio's Edit screen over a fixture scene (two picture layers and a
// still background picture, fixed thumbnails, the engine off): the camera and background pages,
// a narrow window with icon-only preview buttons, and the scene strip's menu open.
#include "Gallery.h"

#include "PluginProcessor.h"
#include "support/MenuWindows.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/SyntheticMouse.h"
#include "support/TempFolder.h"
#include "camera/CameraLibrary.h"
#include "camera/CameraLibraryRig.h"
#include "ui/live/EffectWidgets.h"
#include "ui/live/EditView.h"
#include "ui/live/EditViewParts.h"

namespace
{
// A small portrait picture, 122 by 216 or close to 9:16, with a diagonal gradient and a pale disc.
// It is drawn in code, so the pages need no picture files; the two colours tell the pictures
// apart.
juce::Image fixedPicture (juce::Colour top, juce::Colour bottom)
{
    juce::Image image (juce::Image::RGB, 122, 216, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (top, 0, 0, bottom, 122, 216, false));
    g.fillAll();
    g.setColour (juce::Colours::white.withAlpha (0.3f));
    g.fillEllipse (20.0f, 70.0f, 70.0f, 70.0f);
    return image;
}

// Library pictures: two backdrops and three overlays.
void loadStickers (mrlive::LiveContext& context)
{
    // The catalog is put together as text in memory and parsed straight into the context's
    // library, so nothing has to be fetched to list the pictures.
    mireltest::CatalogText catalog;
    catalog.baseUrl = "http://127.0.0.1:9/files";
    const char* stickers[][3] = { { "bd.brick", "Brick wall", "backdrop-walls" },
                                  { "bd.shelf", "Bookshelf", "backdrop-rooms" },
                                  { "st.star", "Gold star", "stickers" },
                                  { "st.plant", "Desk plant", "stickers" },
                                  { "st.heart", "Neon heart", "stickers" } };
    // The binding splits each inner array of three strings into id, name and group. The group is
    // what tells backdrops from overlays here, since all five items get the same kind.
    for (const auto& [id, name, group] : stickers)
    {
        const auto variant = mireltest::CatalogText::variantOf (juce::String (id) + ".png", "picture");
        // The last argument starts with a comma because it continues the item's fields. For the
        // first entry it reads: , "name": "Brick wall", "group": "backdrop-walls", "kind":
        // "sticker".
        catalog.item (id, "\"image\": " + variant,
                      juce::String (", \"name\": \"") + name + "\", \"group\": \"" + group + "\", \"kind\": \"sticker\"");
    }
    context.library->parseCatalog (catalog.parsed());
}

// Set-up for the ambient pages: removes the mask that EditHolder gave the first scene and puts in
// two effects.
void twoEffects (mrlive::LiveContext& context)
{
    auto& scene = context.scenes[0];
    scene.camera.maskShapes.clear();
    scene.ambient = { mrcam::ambientEffectFromPreset (mrcam::AmbientType::snow, 7),
                      mrcam::ambientEffectFromPreset (mrcam::AmbientType::bokeh, 9) };
    // Just the second effect is set to react to the beat, so the list shows both cases. The index
    // is valid because the list was assigned two entries right above.
    scene.ambient[1].react = mrcam::AmbientReact::beat;
}

// Set-up for the spectrum pages: turns the spectrum on in the first scene with two colours of its
// own and a rectangle of its own. The flags are set along with the values they belong to:
// autoColour off and gradient on for the colours, hasRect for the rectangle.
void gradientSpectrum (mrlive::LiveContext& context)
{
    auto& spectrum = context.scenes[0].spectrum;
    spectrum.enabled = true;
    spectrum.autoColour = false;
    spectrum.gradient = true;
    spectrum.colour = juce::Colour (0xFF7DD3FC);
    spectrum.colourTo = juce::Colour (0xFFF9A8D4);
    spectrum.hasRect = true;
    spectrum.rect = { 0.06f, 0.8f, 0.88f, 0.08f };
}

// The Edit screen with everything it needs. The constructor builds the processor, then the
// context, fills four scenes, lets setUp change them, and then creates the view and selects what
// the page is to show. The members are public because some pages reach into the context or the
// view's parts afterwards.
class EditHolder : public juce::Component
{
public:
    // The kind and layer go straight to EditView::select. The layer is -1 for pages that don't
    // select a picture layer; setUp may be empty.
    EditHolder (ModernLookAndFeel& lookAndFeel, mrlive::EditView::LayerKind kind, int layer = -1,
                std::function<void (mrlive::LiveContext&)> setUp = {})
        : lf (lookAndFeel)
    {
        // Must come before the processor is created, because the AudioProcessor constructor reads
        // this setting to learn which plugin format it is running in.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        // Without this the processor's timer could fire while the page is shown and change what
        // the picture contains.
        processor->stopTimer();
        mrlive::LiveContext::Options options;
        options.startEngine = false;
        context = std::make_unique<mrlive::LiveContext> (*processor, lf, options);

        // The files aren't created here: the paths serve as names, and the pictures come from the
        // thumbnails stored under the same strings.
        const auto pictures = folder.folder.getChildFile ("Pictures");
        const auto asset = [&] (const char* name) { return "file:" + pictures.getChildFile (name).getFullPathName(); };
        const juce::Colour tops[] = { juce::Colour (0xff2b5876), juce::Colour (0xffcc5a71), juce::Colour (0xff3a7d44),
                                      juce::Colour (0xff6c4f9c) };
        const char* sceneNames[] = { "Studio", "Acoustic corner", "Garden", "Night drive" };
        const char* backgrounds[] = { "Evening city.jpg", "Warm room.jpg", "Garden.jpg", "Night road.jpg" };
        // The count has to match the loop and the three arrays above, which have four entries
        // each. Resizing comes first because references to scenes are taken below, and a later
        // resize could leave them dangling.
        context->scenes.resize (4);
        for (int i = 0; i < 4; ++i)
        {
            auto& scene = context->scenes[(size_t) i];
            scene.name = sceneNames[i];
            scene.backgroundAsset = asset (backgrounds[i]);
            // The key is the same string as the scene's asset, including the "file:" in front; a
            // different spelling would miss the fixed picture.
            context->thumbnails[scene.backgroundAsset] = fixedPicture (tops[i], juce::Colour (0xff101820));
        }
        context->activeIndex = 0;
        auto& scene = context->scenes[0];
        // One layer behind and one not. The order matters to the page that selects layer 0, which
        // gets the desk plant.
        for (auto [name, behind] : { std::pair ("Desk plant.png", true), std::pair ("Song title.png", false) })
        {
            mrcam::SceneLayer layer;
            layer.asset = asset (name);
            layer.behind = behind;
            scene.layers.push_back (layer);
            context->thumbnails[layer.asset] = fixedPicture (juce::Colours::orange, juce::Colours::darkred);
        }
        scene.camera.maskShapes.resize (1);
        // A rectangle given by its four corners, from 0.2 to 0.8 across and from 0.1 to 1.0 down.
        scene.camera.maskShapes[0].points = { { 0.2f, 0.1f }, { 0.8f, 0.1f }, { 0.8f, 1.0f }, { 0.2f, 1.0f } };

        // Runs after the standard scenes are filled in, so it can replace parts of them, and
        // before the view exists, so the view is built from the final scenes.
        if (setUp)
            setUp (*context);
        view = std::make_unique<mrlive::EditView> (*context);
        view->select (kind, layer);
        addAndMakeVisible (*view);
    }

    ~EditHolder() override
    {
        // The view uses the context, and the context uses the processor, so they go in this order.
        // The environment variable and the folder are members declared earlier and go after all
        // three.
        view.reset();
        context.reset();
        processor.reset();
    }

    void paint (juce::Graphics& g) override { g.fillAll (lf.palette.windowBgTop); }
    void resized() override { view->setBounds (getLocalBounds()); }

    ModernLookAndFeel& lf;
    mireltest::ScopedTempFolder folder { "mirel-gallery-edit" };
    // Declared after the folder, whose path it needs, and before the processor and context, so the
    // variable is already set when they are created.
    mireltest::ScopedEnvironmentVariable data { "MIREL_CAMERA_DATA", folder.folder.getChildFile ("Camera").getFullPathName() };
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<mrlive::LiveContext> context;
    std::unique_ptr<mrlive::EditView> view;
};
} // namespace

MIREL_GALLERY_PAGE ("live/edit-camera", 1280, 720)
{
    return std::make_unique<EditHolder> (ctx.lookAndFeel, mrlive::EditView::camera);
}

MIREL_GALLERY_PAGE ("live/edit-background", 1280, 720)
{
    return std::make_unique<EditHolder> (ctx.lookAndFeel, mrlive::EditView::background);
}

MIREL_GALLERY_PAGE ("live/edit-narrow", 860, 720)
{
    return std::make_unique<EditHolder> (ctx.lookAndFeel, mrlive::EditView::camera);
}

MIREL_GALLERY_PAGE ("live/edit-strip-menu", 1280, 720)
{
    auto holder = std::make_unique<EditHolder> (ctx.lookAndFeel, mrlive::EditView::camera);
    auto* raw = holder.get();
    gallery::Page page (std::move (holder));
    // The scene menu is opened with synthetic mouse events in the strip's own coordinates: first a
    // move to the centre of the tile, then a release there with the right button. Tile 1 is the
    // second one, while the active scene has index 0.
    page.afterShown = [raw] {
        auto& strip = raw->view->parts().strip;
        const auto tile = strip.tileBounds (1).getCentre().toFloat();
        strip.mouseMove (mireltest::mouseEventAt (strip, tile));
        strip.mouseUp (mireltest::mouseEventAt (strip, tile, juce::ModifierKeys::rightButtonModifier));
    };
    page.capture = [] { return mireltest::openMenuWindow(); };
    return page;
}

MIREL_GALLERY_PAGE ("live/edit-layers", 1280, 720)
{
    return std::make_unique<EditHolder> (ctx.lookAndFeel, mrlive::EditView::header, -1, loadStickers);
}

MIREL_GALLERY_PAGE ("live/edit-layer", 1280, 720)
{
    // Layer 0 is the first one added by EditHolder, the desk plant with behind set.
    return std::make_unique<EditHolder> (ctx.lookAndFeel, mrlive::EditView::picture, 0);
}

MIREL_GALLERY_PAGE ("live/edit-ambient", 1280, 720)
{
    return std::make_unique<EditHolder> (ctx.lookAndFeel, mrlive::EditView::ambient, -1, twoEffects);
}

MIREL_GALLERY_PAGE ("live/edit-ambient-narrow", 860, 720)
{
    return std::make_unique<EditHolder> (ctx.lookAndFeel, mrlive::EditView::ambient, -1, twoEffects);
}

MIREL_GALLERY_PAGE ("live/edit-spectrum", 1280, 720)
{
    return std::make_unique<EditHolder> (ctx.lookAndFeel, mrlive::EditView::spectrum, -1, gradientSpectrum);
}

// The end of the page: the position sliders and the comment-zone note.
MIREL_GALLERY_PAGE ("live/edit-spectrum-end", 1280, 720)
{
    auto holder = std::make_unique<EditHolder> (ctx.lookAndFeel, mrlive::EditView::spectrum, -1, gradientSpectrum);
    auto* raw = holder.get();
    gallery::Page page (std::move (holder));
    // The viewport limits the position to its content, so a number far too large lands at the end:
    // with 1500 px of content in a view of 600 it becomes 900. It has to wait until the page is
    // shown, as the content needs its height first.
    page.afterShown = [raw] { raw->view->parts().propertiesColumn.getViewport().setViewPosition (0, 100000); };
    return page;
}

MIREL_GALLERY_PAGE ("live/edit-ambient-end", 1280, 720)
{
    auto holder = std::make_unique<EditHolder> (ctx.lookAndFeel, mrlive::EditView::ambient, -1, twoEffects);
    auto* raw = holder.get();
    gallery::Page page (std::move (holder));
    // A fixed offset, unlike the spectrum page, so the picture shows the same part as long as the
    // content reaches that far; shorter content stops at its own end.
    page.afterShown = [raw] { raw->view->parts().propertiesColumn.getViewport().setViewPosition (0, 560); };
    return page;
}

MIREL_GALLERY_PAGE ("live/colour-pop", 1280, 720)
{
    auto holder = std::make_unique<EditHolder> (ctx.lookAndFeel, mrlive::EditView::spectrum, -1, gradientSpectrum);
    auto* raw = holder.get();
    gallery::Page page (std::move (holder));
    page.afterShown = [raw] {
        auto& swatches = raw->view->parts().swatches;
        // front() on an empty vector is undefined, hence the check. With no swatches, no colour
        // box is opened by this callback.
        if (! swatches.empty())
            swatches.front().row->openCustomColour();
    };
    // The colour box is a window of its own, so it is searched for among the desktop's components;
    // the first call-out box found is captured, and null is returned if there is none. The return
    // type is written out because the two returns have different types.
    page.capture = []() -> juce::Component* {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
                return box;
        return nullptr;
    };
    return page;
}

namespace
{
// The stage shows fixed pictures: a composed frame of the scene's orientation and a camera picture.
void useFixedStagePictures (mrlive::EditView::Stage& stage)
{
    // The size is the height of a portrait picture: 720 gives 405 by 720. The multiplication comes
    // first because 9 / 16 alone is 0 in whole numbers. The lower limit of 1 keeps a size of 0
    // from giving an empty image.
    stage.previewPicture = [] (int size) {
        juce::Image image (juce::Image::RGB, juce::jmax (1, size * 9 / 16), juce::jmax (1, size), true);
        juce::Graphics g (image);
        const float w = (float) image.getWidth(), h = (float) image.getHeight();
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2b5876), 0, 0, juce::Colour (0xff4e4376), 0, h, false));
        g.fillAll();
        g.setColour (juce::Colour (0xffe0b89a));
        g.fillEllipse (w * 0.38f, h * 0.36f, w * 0.24f, w * 0.24f);
        g.setColour (juce::Colour (0xff33415c));
        // The body starts 0.02 of the width below the head, which is 0.24 of the width tall. At
        // 405 by 720 it would end at about 724, so its lower corners are cut off by the picture's
        // edge.
        g.fillRoundedRectangle (w * 0.26f, h * 0.36f + w * 0.26f, w * 0.48f, h * 0.5f, w * 0.08f);
        return image;
    };
    // Here the size is the width, held to 960 at most: a request for 1920 gives a picture of 960
    // by 540. The figure is smaller than in the composed frame, so the two pictures are easy to
    // tell apart.
    stage.cameraPicture = [] (int size) {
        const int width = juce::jmin (size, 960);
        juce::Image image (juce::Image::RGB, width, juce::jmax (1, width * 9 / 16), true);
        juce::Graphics g (image);
        const float w = (float) image.getWidth(), h = (float) image.getHeight();
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff9aa5a1), 0, 0, juce::Colour (0xff3d4a47), w, h, false));
        g.fillAll();
        g.setColour (juce::Colour (0xffe0b89a));
        g.fillEllipse (w * 0.44f, h * 0.3f, w * 0.12f, w * 0.12f);
        g.setColour (juce::Colour (0xff5a3d31));
        g.fillRoundedRectangle (w * 0.38f, h * 0.3f + w * 0.13f, w * 0.24f, h * 0.6f, w * 0.04f);
        return image;
    };
    // Fixed figures stand in for the engine, which isn't started, so the numbers don't change from
    // one picture to the next.
    stage.engineStatus = [] {
        mrcam::EngineStatus status;
        status.renderFps = 30.0f;
        status.gpuMs = 4.2f;
        return status;
    };
}
} // namespace

MIREL_GALLERY_PAGE ("live/edit-stage-safe-area", 1280, 720)
{
    auto holder = std::make_unique<EditHolder> (ctx.lookAndFeel, mrlive::EditView::spectrum);
    // Changed after the view was built, unlike the changes made by a setUp function.
    auto& scene = holder->context->activeSceneRef();
    scene.spectrum.enabled = true;
    auto& ui = holder->view->parts();
    useFixedStagePictures (ui.stage);
    // The button is set without a notification, so its click handler doesn't run; the stage's own
    // flag is therefore set separately. Both are needed for the button and the stage to agree.
    ui.safeAreaButton.setToggleState (true, juce::dontSendNotification);
    ui.stage.safeArea = true;
    ui.stage.guides = { { true, 0.5f } };
    return holder;
}

MIREL_GALLERY_PAGE ("live/edit-stage-compare", 1280, 720)
{
    auto holder = std::make_unique<EditHolder> (ctx.lookAndFeel, mrlive::EditView::camera);
    auto& ui = holder->view->parts();
    useFixedStagePictures (ui.stage);
    ui.compareButton.setToggleState (true, juce::dontSendNotification);
    // Set by hand to match the button above, which was switched without a notification.
    ui.stage.rawCompare = true;
    return holder;
}
