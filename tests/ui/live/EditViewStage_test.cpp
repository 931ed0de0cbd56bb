// The Edit screen's preview stage over a live studio context with its engine off and fixed
// pictures: its geometry, what it paints, its timer, and the gestures that move, resize and scale
// the selection.
#include "ui/live/EditView.h"

#include "LiveContextTestRig.h"
#include "camera/SpectrumLayout.h"
#include "support/MessagePump.h"
#include "support/SyntheticMouse.h"
#include "support/XServerWithoutWindowManager.h"
#include "ui/live/EditViewParts.h"
#include "ui/live/model/SceneStore.h"

namespace
{
using mrlive::EditView;

juce::Image plainPicture (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics (image).fillAll (colour);
    return image;
}

// Fixture for the stage alone. makeStage() replaces the stage's picture and status sources, and
// the helpers below call its mouse handlers directly, so the gesture tests need no native window.
class EditViewStageTest : public mireltest::LiveContextRig
{
protected:
    void SetUp() override
    {
        LiveContextRig::SetUp();
        i18n::applyTranslation (true);
    }

    void TearDown() override
    {
        // Only the timer test puts the holder on the desktop. Its native window goes first, before
        // the view and the holder are destroyed.
        if (holder != nullptr && holder->isOnDesktop())
            holder->removeFromDesktop();
        view.reset();
        holder.reset();
        mireltest::runMessageLoopFor (20);
        LiveContextRig::TearDown();
    }

    EditView::Stage& makeStage (int landscape = 0)
    {
        auto& live = make();
        // Set before the view is built, so the view starts in this orientation and needs no notice
        // of a change.
        live.activeSceneRef().landscape = landscape;
        holder = std::make_unique<juce::Component>();
        holder->setSize (1280, 720);
        view = std::make_unique<EditView> (live);
        holder->addAndMakeVisible (*view);
        view->setBounds (0, 0, 1280, 720);
        mireltest::runMessageLoopFor (10);
        auto& s = stage();
        // With invalid images the stage paints its placeholders, which the painting test relies
        // on. A test that needs a picture installs its own source after this call.
        s.previewPicture = [] (int) { return juce::Image(); };
        s.cameraPicture = [] (int) { return juce::Image(); };
        s.engineStatus = [] { return mrcam::EngineStatus(); };
        return s;
    }

    EditView::Stage& stage() { return view->parts().stage; }
    mrcam::SceneSettings& scene() { return context->activeSceneRef(); }

    void select (EditView::LayerKind kind, int layer = -1)
    {
        // The short loop run afterwards lets work that the selection may have queued finish before
        // the test goes on.
        view->select (kind, layer);
        mireltest::runMessageLoopFor (5);
    }

    // Also stores a thumbnail, because the layer's box takes its aspect from it: a 40 x 20 picture
    // gives 2, the default 10 x 10 one gives 1. The returned index holds only until the layer list
    // is cleared or reordered.
    int addLayer (const juce::String& asset, bool behind, float x, float y, float scale, juce::Image thumbnail = {})
    {
        mrcam::SceneLayer layer;
        layer.asset = asset;
        layer.behind = behind;
        layer.x = x;
        layer.y = y;
        layer.scale = scale;
        scene().layers.push_back (layer);
        context->thumbnails[asset] = thumbnail.isValid() ? thumbnail : plainPicture (10, 10, juce::Colours::red);
        return (int) scene().layers.size() - 1;
    }

    // Takes the whole stage at scale 1, so a pixel of the image has the same coordinates as the
    // stage and rectangles such as previewRect() can index it directly.
    juce::Image snapshot() { return stage().createComponentSnapshot (stage().getLocalBounds(), true, 1.0f); }

    // A point of the preview in output units.
    juce::Point<float> at (float u, float v)
    {
        // Read anew on each call, so the same u and v follow a change of orientation or compare
        // mode. Both run from 0 to 1 over the preview, as a layer's x and y do: (0.5, 0.5) is its
        // centre.
        const auto p = stage().previewRect();
        return { p.getX() + u * p.getWidth(), p.getY() + v * p.getHeight() };
    }

    void press (juce::Point<float> p) { stage().mouseDown (mireltest::mouseEventAt (stage(), p)); }
    void dragTo (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        stage().mouseDrag (mireltest::mouseEventAt (stage(), p, mods, { -1.0f, -1.0f }, true));
    }
    void release (juce::Point<float> p) { stage().mouseUp (mireltest::mouseEventAt (stage(), p, {}, {}, true)); }
    void wheel (float deltaY, bool reversed = false)
    {
        // A positive delta with isReversed set scales down, which is how the wheel test reaches
        // the lower limits. The pointer at (5, 5) lies outside the portrait preview, so the wheel
        // has to act on the selection and not on what is under the pointer.
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        details.isReversed = reversed;
        stage().mouseWheelMove (mireltest::mouseEventAt (stage(), 5, 5), details);
    }

    // Counts pixels whose red, green and blue are each within the tolerance; alpha is ignored. The
    // area is clipped to the image first, so the part outside adds nothing and an area wholly
    // outside gives 0.
    static int countColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 6)
    {
        int n = 0;
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                if (std::abs (c.getRed() - colour.getRed()) <= tolerance
                    && std::abs (c.getGreen() - colour.getGreen()) <= tolerance
                    && std::abs (c.getBlue() - colour.getBlue()) <= tolerance)
                    ++n;
            }
        return n;
    }

    std::unique_ptr<juce::Component> holder;
    std::unique_ptr<EditView> view;
};

// The stage is wider than tall, so a portrait preview takes the full height and is centred: 480 px
// high means 270 px wide.
TEST_F (EditViewStageTest, GeometryOfThePreviewTheRawPictureAndALayersBox)
{
    auto& s = makeStage (0);
    const float W = (float) s.getWidth(), H = (float) s.getHeight();
    ASSERT_GT (W, H);
    auto p = s.previewRect();
    EXPECT_FLOAT_EQ (p.getHeight(), H);
    EXPECT_NEAR (p.getWidth(), H * 9.0f / 16.0f, 0.01f);
    EXPECT_NEAR (p.getCentreX(), W / 2.0f, 0.01f);

    s.rawCompare = true;
    p = s.previewRect();
    // Comparing splits the stage into halves with a 10 px gap. On a stage 700 px wide the
    // preview's half runs from 355 to 700, so its centre is at 527.5, and the raw picture ends at
    // 345 or before.
    EXPECT_GE (p.getX(), W / 2.0f + 5.0f);
    EXPECT_NEAR (p.getCentreX(), (W / 2.0f + 5.0f + W) / 2.0f, 0.01f);
    const auto raw = s.rawPictureRect();
    // The raw camera picture is 16:9 here although the output is portrait.
    EXPECT_NEAR (raw.getWidth() / raw.getHeight(), 16.0f / 9.0f, 0.001f);
    EXPECT_LE (raw.getRight(), W / 2.0f - 5.0f + 0.01f);
    EXPECT_GE (raw.getX(), 0.0f);

    // The layers share position and scale, so any difference between their boxes comes from the
    // thumbnail's aspect alone.
    const int square = addLayer ("file:/square.png", false, 0.5f, 0.9f, 0.3f, plainPicture (20, 20, juce::Colours::red));
    const int wide = addLayer ("file:/wide.png", false, 0.5f, 0.9f, 0.3f, plainPicture (40, 20, juce::Colours::red));
    const int none = addLayer ("file:/none.png", false, 0.5f, 0.9f, 0.3f);
    // addLayer() stores a thumbnail for each layer, so it is erased here to reach the fallback
    // aspect of 1.
    context->thumbnails.erase ("file:/none.png");
    EXPECT_FLOAT_EQ (s.layerAspect (wide), 2.0f);
    EXPECT_FLOAT_EQ (s.layerAspect (none), 1.0f);
    EXPECT_NEAR (s.layerBox (wide).getHeight(), s.layerBox (square).getHeight() / 2.0f, 1.0e-5f);
    const auto box = s.layerBox (square);
    EXPECT_NEAR (box.getBottom(), 0.9f, 1.0e-5f);
    EXPECT_NEAR (box.getCentreX(), 0.5f, 1.0e-5f);
    // A layer's scale is its width as a part of the output width, and y is its bottom edge. For a
    // square picture at 0.3 in a 9:16 output the height is 0.3 * 9 / 16 = 0.16875 of the output
    // height; the 2:1 picture gets half of that.
    EXPECT_NEAR (box.getHeight(), 0.3f * 9.0f / 16.0f, 1.0e-5f);
}

TEST_F (EditViewStageTest, PlaceholdersSafeAreaOutlinesHandlesAndBadges)
{
    auto& s = makeStage (0);
    // The header adds no outline of its own, so the pixels below come from the frame and the
    // placeholder.
    select (EditView::header);
    auto image = snapshot();
    auto p = s.previewRect().toNearestInt();
    // The dark frame, with the placeholder's light text in the middle.
    EXPECT_EQ (image.getPixelAt (p.getCentreX(), p.getBottom() - 30), juce::Colour (0xFF0B0E16));
    // More than none and fewer than all pixels of this 40 px band are dark: some text is painted,
    // and the frame still shows around it.
    EXPECT_GT (countColour (image, p.withSizeKeepingCentre (p.getWidth() - 30, 40), juce::Colour (0xFF0B0E16), 40),
               0);
    EXPECT_LT (countColour (image, p.withSizeKeepingCentre (p.getWidth() - 30, 40), juce::Colour (0xFF0B0E16), 40),
               (p.getWidth() - 30) * 40);

    s.rawCompare = true;
    image = snapshot();
    const auto raw = s.rawPictureRect().toNearestInt();
    EXPECT_NEAR ((float) raw.getWidth() / (float) raw.getHeight(), 16.0f / 9.0f, 0.02f);
    EXPECT_EQ (image.getPixelAt (raw.getCentreX(), raw.getBottom() - 12), juce::Colour (0xFF0B0E16));
    s.rawCompare = false;

    // Safe area over a grey picture: the chat box zone only in portrait.
    const auto grey = juce::Colour (0xFF808080);
    // The size asked for is the height, so 480 gives a 270 x 480 picture. One flat colour makes
    // each pixel that differs from it the work of the stage's own overlays.
    s.previewPicture = [grey] (int size) { return plainPicture (size * 9 / 16, size, grey); };
    s.safeArea = true;
    // The zone colour has alpha 0x2E, 46 of 255, so over grey 128 it gives about (149, 116, 122).
    // The tolerance of 3 used below keeps that apart from the bare grey.
    const auto tinted = grey.overlaidWith (juce::Colour (0x2EF43F5E));
    for (int landscape : { 0, 1 })
    {
        scene().landscape = landscape;
        image = snapshot();
        const auto pointAt = [&] (float u, float v) { return at (u, v).toInt(); };
        const auto tintAt = [&] (float u, float v) {
            const auto q = pointAt (u, v);
            // All nine pixels of the 3 x 3 square must match, so a point on a zone's edge or on a
            // dash does not pass as tinted.
            return countColour (image, { q.x - 1, q.y - 1, 3, 3 }, tinted, 3) == 9;
        };
        EXPECT_EQ (tintAt (0.5f, 0.96f), landscape == 0) << landscape;
        EXPECT_TRUE (tintAt (0.7f, 0.08f)) << landscape;
        EXPECT_TRUE (tintAt (0.95f, 0.5f)) << landscape;
        EXPECT_TRUE (tintAt (0.1f, landscape == 0 ? 0.8f : 0.9f)) << landscape;
        EXPECT_FALSE (tintAt (0.5f, 0.5f)) << landscape;
        // The dashed outline of the top zone: white and tint alternate along its bottom edge.
        const auto edge = (s.previewRect().getY() + (landscape == 0 ? 0.11f : 0.10f) * s.previewRect().getHeight());
        // The row just inside the zone's lower edge, where the outline runs. With a portrait
        // preview 480 px high that starts at 0, the edge is at 52.8 and the row is 51.
        const int row = (int) std::floor (edge - 1.0f);
        const auto pr = s.previewRect().toNearestInt();
        // A dash is white at about three quarters over the grey, near 223 in each channel. With a
        // tolerance of 40 it still stands apart from the tint between the dashes, whose red is
        // near 149.
        const int whites = countColour (image, { pr.getX() + 20, row, pr.getWidth() - 40, 1 },
                                        grey.interpolatedWith (juce::Colours::white, 0.75f), 40);
        // Some white but not a full row of it tells a dashed line from a missing or a solid one.
        EXPECT_GT (whites, 5) << landscape;
        EXPECT_LT (whites, pr.getWidth() - 40) << landscape;
    }
    scene().landscape = 0;
    s.safeArea = false;

    // Outlines and guides, as pixels that differ from the picture with nothing selected.
    p = s.previewRect().toNearestInt();
    select (EditView::header);
    // The reference for changed(). It is taken after the safe area is switched off and with the
    // grey picture still in place, so later differences come from the selection or the guides.
    const auto plain = snapshot();
    // Compares exactly, without a tolerance, and only inside the preview, so handles or outlines
    // beyond its edge do not count.
    const auto changed = [&] {
        const auto image = snapshot();
        int differing = 0;
        for (int y = p.getY(); y < p.getBottom(); ++y)
            for (int x = p.getX(); x < p.getRight(); ++x)
                differing += image.getPixelAt (x, y) != plain.getPixelAt (x, y) ? 1 : 0;
        return differing;
    };
    const auto outlined = [&] (EditView::LayerKind kind, int layer) {
        select (kind, layer);
        return changed();
    };
    EXPECT_EQ (outlined (EditView::header, -1), 0);
    EXPECT_EQ (outlined (EditView::ambient, -1), 0);
    EXPECT_GT (outlined (EditView::camera, -1), 500);
    EXPECT_GT (outlined (EditView::background, -1), 500);

    // A layer index beyond the scene: no outline, the guides still paint.
    addLayer ("file:/one.png", false, 0.5f, 0.9f, 0.3f);
    // This selection stays in force below: the list is cleared behind the view's back, so the
    // stage then paints with an index that no longer exists.
    EXPECT_GT (outlined (EditView::picture, 0), 200);
    scene().layers.clear();
    EXPECT_EQ (changed(), 0);
    s.guides = { { true, 0.5f } };
    // A vertical guide runs over the full height of the preview and is at least two pixels wide,
    // hence twice the height.
    EXPECT_GE (changed(), 2 * p.getHeight());
    s.guides.clear();

    // The spectrum has to be enabled before it is selected and painted, or there would be no box
    // to carry handles.
    scene().spectrum.enabled = true;
    select (EditView::spectrum);
    image = snapshot();
    for (const auto& handle : EditView::Stage::handleRects (s.spectrumScreenRect()))
    {
        const auto c = handle.getCentre().toInt();
        EXPECT_EQ (image.getPixelAt (c.x, c.y), juce::Colours::white) << c.toString();
    }

    // The frame rate is rounded to a whole number, 29.6 to 30, and the GPU time to one decimal,
    // 4.24 to 4.2. The fields left at their defaults add no badge.
    mrcam::EngineStatus status;
    status.renderFps = 29.6f;
    status.gpuMs = 4.24f;
    EXPECT_EQ (EditView::Stage::statusBadges (status), juce::StringArray ("30 fps", "GPU 4.2 ms"));
}

TEST_F (EditViewStageTest, TheTimerRepaintsAndCountsOnlyWhileTheStageShows)
{
    auto& s = makeStage();
    auto& repaints = mireltest::watchRepaints (s);
    // The holder is not on the desktop yet, so nothing in it counts as showing, however visible
    // the view itself is.
    mireltest::pumpFor (300);
    EXPECT_EQ (s.ticks, 0);
    EXPECT_EQ (repaints.requests, 0);

    holder->addToDesktop (0);
    holder->setVisible (true);
    // Waits for a number of ticks with a generous limit instead of a fixed time, so a slow machine
    // does not fail the test.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return s.ticks >= 3; }, 3000));
    EXPECT_GE (repaints.requests, 3);

    view->setVisible (false);
    // Lets ticks and repaints already under way land before the counts are taken; after that they
    // must not move.
    mireltest::pumpFor (100);
    const int ticks = s.ticks, requests = repaints.requests;
    mireltest::pumpFor (300);
    EXPECT_EQ (s.ticks, ticks);
    EXPECT_EQ (repaints.requests, requests);
}

TEST_F (EditViewStageTest, DraggingALayerSnapsToTheCentreUnlessAltIsHeld)
{
    auto& s = makeStage();
    const int layer = addLayer ("file:/one.png", false, 0.3f, 0.9f, 0.2f);
    // Drag distances are in pixels but positions are parts of the preview, so this width converts
    // between them.
    const float pw = s.previewRect().getWidth();
    for (bool alt : { false, true })
    {
        // The previous pass moved the layer, so each pass puts it back to 0.3.
        scene().layers[(size_t) layer].x = 0.3f;
        select (EditView::picture, layer);
        // The press must hit the layer. Its box ends at 0.9 and is 0.2 * 9 / 16 = 0.1125 high, so
        // it starts at 0.7875 and contains 0.8.
        const auto start = at (0.3f, 0.8f);
        press (start);
        EXPECT_EQ (view->getSelectedLayer(), layer);
        // The centre ends 6 px left of the centre line.
        dragTo ({ start.x + 0.2f * pw - 6.0f, start.y }, alt ? juce::ModifierKeys::altModifier : 0);
        if (alt)
        {
            // Alt leaves the layer where the pointer took it: on a preview 270 px wide that is 0.5
            // - 6 / 270, about 0.478.
            EXPECT_NEAR (scene().layers[(size_t) layer].x, 0.5f - 6.0f / pw, 1.0e-4f);
            EXPECT_TRUE (s.guides.empty());
        }
        else
        {
            // Six pixels are within the snapping distance, so the centre jumps to exactly 0.5 and
            // a vertical guide shows why.
            EXPECT_FLOAT_EQ (scene().layers[(size_t) layer].x, 0.5f);
            ASSERT_FALSE (s.guides.empty());
            EXPECT_TRUE (s.guides[0].vertical);
        }
        release (start);
        EXPECT_TRUE (s.guides.empty());
    }

    // A background near the middle snaps its offset to exactly 0; the wheel stops at 1 and 1.6.
    select (EditView::background);
    scene().backgroundOffsetX = 0.1f;
    press (at (0.5f, 0.5f));
    // Without snapping the offset would become 0.1 - 0.1 + 3 / pw, about 0.011 on a preview 270 px
    // wide.
    dragTo (at (0.5f - 0.1f + 3.0f / pw, 0.5f));
    EXPECT_EQ (scene().backgroundOffsetX, 0.0f);
    release (at (0.5f, 0.5f));
}

TEST_F (EditViewStageTest, PressingSelectsByTheOrderOfTheLayers)
{
    auto& s = makeStage();
    // A backdrop layer over the camera's middle, and a hidden front layer over it.
    const int backdrop = addLayer ("file:/back.png", true, 0.5f, 0.6f, 0.4f);
    // Both boxes run from 0.375 to 0.6 in height, as 0.4 * 9 / 16 = 0.225, so the point used below
    // lies in each of them.
    const int hidden = addLayer ("file:/hidden.png", false, 0.5f, 0.6f, 0.4f);
    scene().layers[(size_t) hidden].visible = false;
    const auto inside = at (0.5f, 0.5f);

    // The same press has two outcomes: a selected camera keeps the selection, while from the
    // background the press goes to the backdrop layer.
    select (EditView::camera);
    press (inside);
    EXPECT_EQ (view->getSelectedKind(), EditView::camera);
    select (EditView::background);
    press (inside);
    EXPECT_EQ (view->getSelectedKind(), EditView::picture);
    EXPECT_EQ (view->getSelectedLayer(), backdrop);
    // Asked for the layers in front of the camera, layerAt() finds none: one is hidden and the
    // other is behind.
    EXPECT_EQ (s.layerAt (false, inside), -1);

    // Outside the preview: the selection stays and drags from its current values.
    select (EditView::camera);
    // Changed after the selection, so the drag has to start from the value at the time of the
    // press and not from one remembered earlier.
    scene().camera.x = 0.2f;
    const auto outside = juce::Point<float> (2.0f, 2.0f);
    ASSERT_FALSE (s.previewRect().contains (outside));
    press (outside);
    EXPECT_EQ (view->getSelectedKind(), EditView::camera);
    // A tenth of the preview width adds 0.1 to x, from 0.2 to 0.3. Alt keeps snapping out of the
    // sum.
    dragTo (outside + juce::Point<float> (s.previewRect().getWidth() * 0.1f, 0.0f),
            juce::ModifierKeys::altModifier);
    EXPECT_NEAR (scene().camera.x, 0.3f, 1.0e-4f);
}

TEST_F (EditViewStageTest, TheSpectrumMovesAndResizesWithinItsLimits)
{
    auto& s = makeStage();
    auto& band = scene().spectrum;
    band.enabled = true;
    // Makes the band use the rectangle stored in the scene instead of a computed one.
    band.hasRect = true;
    band.rect = { 0.2f, 0.5f, 0.4f, 0.1f };
    select (EditView::spectrum);
    const auto P = s.previewRect();

    // Top-left with Shift: the aspect and the bottom edge stay.
    const auto topLeft = s.spectrumScreenRect().getTopLeft();
    press (topLeft);
    // dragMode tells what the press grabbed: 0 is the top-left handle, 3 the right one, 5 the
    // bottom one, and -1 moves the whole box.
    EXPECT_EQ (s.dragMode, 0);
    // Pulling the corner left by 0.1 widens the box from 0.4 to 0.5, a factor of 1.25. Shift
    // applies it to the height too, 0.1 to 0.125, and the bottom edge stays at 0.6.
    dragTo (topLeft - juce::Point<float> (0.1f * P.getWidth(), 0.0f), juce::ModifierKeys::shiftModifier);
    EXPECT_NEAR (band.rect.getWidth(), 0.5f, 1.0e-4f);
    EXPECT_NEAR (band.rect.getHeight(), 0.125f, 1.0e-4f);
    EXPECT_NEAR (band.rect.getBottom(), 0.6f, 1.0e-4f);
    release (topLeft);

    // A ring stays round when moved and resized, never under 0.1 wide nor 0.03 high.
    band.style = 2;
    // Equal parts of a 9:16 output are not equal in pixels, so this box is taller than wide. The
    // drag has to bring the height to 9/16 of the width.
    band.rect = { 0.3f, 0.3f, 0.4f, 0.4f };
    const float A = 9.0f / 16.0f;
    const auto middle = s.spectrumScreenRect().getCentre();
    press (middle);
    EXPECT_EQ (s.dragMode, -1);
    dragTo (middle + juce::Point<float> (5.0f, 7.0f), juce::ModifierKeys::altModifier);
    EXPECT_NEAR (band.rect.getHeight(), band.rect.getWidth() * A, 1.0e-4f);
    release (middle);
    // Read again after the move, since the handle is no longer where it was before.
    const auto right = s.spectrumScreenRect().getCentre().withX (s.spectrumScreenRect().getRight());
    press (right);
    EXPECT_EQ (s.dragMode, 3);
    // Dragging left by the whole preview width asks for a negative width. The limit holds it at
    // 0.1, and the ring's height follows at 0.05625.
    dragTo (right - juce::Point<float> (P.getWidth(), 0.0f));
    EXPECT_FLOAT_EQ (band.rect.getWidth(), 0.1f);
    EXPECT_NEAR (band.rect.getHeight(), 0.1f * A, 1.0e-4f);
    release (right);

    // A bar style has no fixed aspect, so the height can shrink by itself until it meets its own
    // limit of 0.03.
    band.style = 0;
    band.rect = { 0.2f, 0.5f, 0.4f, 0.1f };
    const auto bottom = s.spectrumScreenRect().getCentre().withY (s.spectrumScreenRect().getBottom());
    press (bottom);
    EXPECT_EQ (s.dragMode, 5);
    dragTo (bottom - juce::Point<float> (0.0f, P.getHeight()));
    EXPECT_FLOAT_EQ (band.rect.getHeight(), 0.03f);
    release (bottom);
}

TEST_F (EditViewStageTest, TheWheelScalesTheSelectionWithinItsLimitsAndReachesTheSceneFile)
{
    auto& s = makeStage();
    juce::ignoreUnused (s);
    const int layer = addLayer ("file:/one.png", false, 0.5f, 0.9f, 0.3f);
    struct Case
    {
        EditView::LayerKind kind;
        // Gives a reference to the live value, so each check reads the scene as it is at that
        // moment. The lambdas spell out float& because a deduced return type would be a copy.
        std::function<float&()> value;
        float low, high;
    };
    const Case cases[] = {
        { EditView::background, [&]() -> float& { return scene().backgroundZoom; }, 1.0f, 1.6f },
        { EditView::camera, [&]() -> float& { return scene().camera.scale; }, 0.3f, 3.0f },
        { EditView::picture, [&]() -> float& { return scene().layers[(size_t) layer].scale; }, 0.05f, 0.8f },
    };
    for (const auto& c : cases)
    {
        select (c.kind, layer);
        // More steps than needed, so the value runs into its limit. For the camera one step of 0.5
        // multiplies by 1.3, and twenty of them without a limit would be about 190 times.
        for (int i = 0; i < 20; ++i)
            wheel (0.5f);
        EXPECT_FLOAT_EQ (c.value(), c.high) << (int) c.kind;
        for (int i = 0; i < 40; ++i)
            wheel (0.5f, true);
        EXPECT_FLOAT_EQ (c.value(), c.low) << (int) c.kind;
    }

    // Nothing for a disabled spectrum, the header or the effects.
    scene().spectrum.enabled = false;
    // The spectrum has no stored rectangle at this point, so this is the computed one that the
    // first accepted wheel step grows from.
    const auto before = mrcam::spectrumRect (scene());
    select (EditView::spectrum);
    wheel (0.5f);
    EXPECT_FALSE (scene().spectrum.hasRect);
    EXPECT_EQ (mrcam::spectrumRect (scene()), before);
    scene().spectrum.enabled = true;
    // The first step on an enabled spectrum stores its rectangle in the scene. A delta of 0.2
    // widens it by 1.12 about its centre, and the width stops at the full output: 0.95 would give
    // 1, not 1.064.
    wheel (0.2f);
    const auto grown = mrcam::spectrumRect (scene());
    EXPECT_TRUE (scene().spectrum.hasRect);
    EXPECT_NEAR (grown.getCentreX(), before.getCentreX(), 1.0e-4f);
    EXPECT_NEAR (grown.getWidth(), juce::jmin (1.0f, before.getWidth() * 1.12f), 1.0e-4f);

    select (EditView::header);
    wheel (0.5f);
    select (EditView::ambient);
    wheel (0.5f);
    // An exact match with the last rectangle: neither the header nor the effects pass the wheel on
    // to the spectrum.
    EXPECT_EQ (mrcam::spectrumRect (scene()), grown);

    select (EditView::camera);
    scene().camera.scale = 1.0f;
    wheel (0.5f);
    // The file is looked up by the scene's id, so the id has to exist first.
    ASSERT_TRUE (scene().id.isNotEmpty());
    const auto file = sceneFile (scene().id);
    // The file may be written some time after the wheel event, so the test polls. A missing or
    // unreadable file just counts as not there yet, and 1.3 is the scale after one step of 0.5
    // from 1.
    EXPECT_TRUE (mireltest::pumpUntil ([&] {
        mrcam::SceneSettings onDisk;
        return mrlive::readSceneFile (file, onDisk).wasOk() && std::abs (onDisk.camera.scale - 1.3f) < 1.0e-4f;
    }, 3000));
}
} // namespace
