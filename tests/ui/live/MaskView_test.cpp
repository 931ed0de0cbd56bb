// The Mask screen: undo, keys, layout, the setup labels, the canvas's geometry and drawing, the
// mask preview's cache, the camera prompt, the view rail, the key colour and the area list.
#include "ui/live/MaskView.h"

#include "LiveContextTestRig.h"
#include "camera/linux/CameraDevices.h"
#include "support/MessagePump.h"
#include "support/RecordingGraphics.h"
#include "support/RoomPicture.h"
#include "support/SyntheticMouse.h"
#include "support/TestCameras.h"
#include "support/XServerWithWindowManager.h"
#include "ui/KitText.h"
#include "ui/ShownOnScreen.h"
#include "ui/live/MaskCanvas.h"
#include "ui/live/MaskRail.h"
#include "ui/live/MaskShapes.h"
#include "ui/live/LivePlatformLinux.h"

#include <X11/keysym.h>

namespace
{
using mrlive::MaskView;

// Builds an area in one expression. Fields other than the sign and the points keep MaskShape's
// defaults.
mrcam::MaskShape area (std::vector<juce::Point<float>> points, bool subtract = false)
{
    mrcam::MaskShape made;
    made.subtract = subtract;
    made.points = std::move (points);
    return made;
}

// The first point's x is the argument itself, so a test can tell which area it has from
// points[0].x. The corners are (x, 0.2), (x + 0.2, 0.2) and (x + 0.1, 0.5) in picture fractions,
// which keeps the whole triangle inside the picture for x from 0 to 0.8.
mrcam::MaskShape triangle (float x, bool subtract = false)
{
    return area ({ { x, 0.2f }, { x + 0.2f, 0.2f }, { x + 0.1f, 0.5f } }, subtract);
}

// Holds one Mask screen over the rig's context. The canvas takes its pictures through replaceable
// functions, so most tests need neither a camera nor a running engine, and the two counters show
// whether a paint or a timer call asked for a picture.
class MaskViewTest : public mireltest::LiveContextRig
{
protected:
    void SetUp() override
    {
        LiveContextRig::SetUp();
        camera = mireltest::roomPicture (1280, 720);
    }

    void TearDown() override
    {
        // The view was constructed with a reference to the context, so it goes before the base
        // class takes the rig down.
        view.reset();
        LiveContextRig::TearDown();
    }

    // The screen at 1280 x 720 over a context with the engine off; its canvas reads fixtures.
    MaskView& makeView (int w = 1280, int h = 720)
    {
        // make() has to come first because it supplies the context; scene fields are set before
        // the view is built so that its first layout and labels already see them.
        auto& live = make();
        live.activeSceneRef().landscape = 1;
        // Mode 0 is the scene kind whose areas can be edited in the Composite view; a test that
        // needs a stage scene sets mode 1 afterwards.
        live.activeSceneRef().mode = 0;
        view = std::make_unique<MaskView> (live);
        auto& canvas = *view->ui->canvas;
        // The lambda reads the member at call time, so assigning another image to camera changes
        // what the next timer read delivers. The requested size is ignored.
        canvas.cameraPicture = [this] (int) { ++cameraReads; return camera; };
        canvas.composedPicture = [this] (int size) {
            ++composedReads;
            // The width is an integer product, for example 90 * 16 / 9 = 160, and jmax keeps both
            // sides at 1 or more when the canvas asks for size 0, since an image without pixels
            // could not be cleared and drawn.
            juce::Image made (juce::Image::RGB, juce::jmax (1, size * 16 / 9), juce::jmax (1, size), false);
            // Solid magenta acts as a marker: a pixel of exactly this colour comes from the
            // composed output, with nothing drawn over it.
            made.clear (made.getBounds(), juce::Colour (0xFFFF00FF));
            return made;
        };
        // A constant keeps the refusal flag, which is shared by the whole process, out of these
        // tests. The prompt test puts the platform's own check back.
        canvas.cameraBlocked = [] { return 0; };
        // Sizing comes last because setSize() runs resized() at once, and by then the fixtures are
        // in place.
        view->setSize (w, h);
        return *view;
    }

    // These shortcuts dereference view, so they are valid only after makeView() or after a test
    // has built the view itself.
    MaskView::Canvas& canvas() { return *view->ui->canvas; }
    MaskView::Rail& rail() { return *view->ui->rail; }
    MaskView::Shapes& shapes() { return *view->ui->shapeList; }
    // Looks the active scene up on each call, so after switchScene() it gives the new scene's
    // areas. A reference kept across a switch would still mean the old ones.
    std::vector<mrcam::MaskShape>& areas() { return context->activeSceneRef().camera.maskShapes; }

    // Calls paint() directly, so child components such as the camera prompt are not in the image.
    // At the default 800 x 600 a 16:9 picture covers y 75 to 525, which the pixel positions in the
    // tests rely on.
    juce::Image paintCanvas (int w = 800, int h = 600)
    {
        canvas().setSize (w, h);
        // The software image type keeps the pixels in memory, where getPixelAt() reads exact
        // values. The image starts transparent.
        juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        canvas().paint (g);
        return image;
    }

    // Goes straight to the handler without window or focus. The result tells whether the screen
    // consumed the key or would pass it on to its parent.
    bool press (const juce::KeyPress& key) { return view->keyPressed (key); }

    juce::Image camera;
    int cameraReads = 0, composedReads = 0;
    std::unique_ptr<MaskView> view;
};

// Compares the four numbers one by one, so a failure names the side that is off. The tolerance of
// 0.001 px absorbs float rounding in the zoom arithmetic.
void expectRect (juce::Rectangle<float> r, float x, float y, float w, float h)
{
    EXPECT_NEAR (r.getX(), x, 1e-3f);
    EXPECT_NEAR (r.getY(), y, 1e-3f);
    EXPECT_NEAR (r.getWidth(), w, 1e-3f);
    EXPECT_NEAR (r.getHeight(), h, 1e-3f);
}
} // namespace

TEST_F (MaskViewTest, UndoKeepsFiftyStepsAndOnlyAreas)
{
    auto& v = makeView();
    // One push more than the limit. The pushed states have x = 0.00, 0.01 up to 0.50, so dropping
    // the oldest leaves 0.01 at the front and 50 entries.
    for (int i = 0; i < 51; ++i)
    {
        areas() = { triangle ((float) i / 100.0f) };
        v.pushUndo();
    }
    ASSERT_EQ ((int) v.undoHistory.size(), 50);
    EXPECT_FLOAT_EQ (v.undoHistory.front().front().points[0].x, 0.01f) << "the oldest went";
    v.refreshControls();
    EXPECT_TRUE (v.ui->undoButton.isEnabled());

    // Feather, invert and the green-screen values are not part of a step.
    auto& mask = context->activeSceneRef().camera;
    // The rows' callbacks are called as a user's edit would call them, with fifty area steps
    // waiting. If a step held the whole mask record, the undos below would take these three values
    // back.
    v.ui->featherRow->onChange (20.0);
    v.ui->invertRow->onChange (true);
    v.ui->similarityRow->onChange (0.3);
    // Exactly as many undos as there are steps: the last one restores the oldest kept state, x =
    // 0.01, and leaves the history empty.
    for (int i = 0; i < 50; ++i)
        v.undo();
    EXPECT_TRUE (v.undoHistory.empty());
    EXPECT_FLOAT_EQ (mask.maskShapes.front().points[0].x, 0.01f);
    EXPECT_FLOAT_EQ (mask.maskFeather, 20.0f);
    EXPECT_TRUE (mask.maskInvert);
    EXPECT_NEAR (mask.chromaSimilarity, 0.3f, 1e-6f);
    EXPECT_TRUE (context->state.maskDone) << "an edit marks the mask done";

    // An undo that leaves no area clears the selection.
    areas() = {};
    // The pushed step is the empty list, the state before the two areas below are added.
    v.pushUndo();
    areas() = { triangle (0.1f), triangle (0.4f) };
    // Area 1 and its third point exist now but not after the undo. Indexes left standing would
    // point past the end of the restored list.
    v.selectedArea = 1;
    v.selectedPoint = 2;
    v.undo();
    EXPECT_EQ (v.selectedArea, -1);
    EXPECT_EQ (v.selectedPoint, -1);
}

TEST_F (MaskViewTest, TheUsualAreaReplacesEverythingAndUndoesInOneStep)
{
    auto& v = makeView();
    areas() = { triangle (0.1f), triangle (0.4f, true), triangle (0.6f) };
    // The last of three areas is selected, an index that does not exist once a single area is
    // left.
    v.selectedArea = 2;
    v.ui->addUsualAreaButton.triggerClick();
    // triggerClick() posts a message, so the click takes effect only after the message loop has
    // run.
    mireltest::pumpFor (20);
    ASSERT_EQ (areas().size(), 1u);
    EXPECT_FALSE (areas()[0].subtract);
    // The outline starts at the bottom edge, rises to 0.42, crosses at 0.30 and comes down the
    // other side, mirrored about x = 0.5 (0.05 and 0.95, 0.35 and 0.65). The comparison is exact,
    // so the screen has to store these same literals rather than computed values.
    const std::vector<juce::Point<float>> usual { { 0.05f, 1.0f }, { 0.05f, 0.42f }, { 0.35f, 0.30f },
                                                  { 0.65f, 0.30f }, { 0.95f, 0.42f }, { 0.95f, 1.0f } };
    EXPECT_EQ (areas()[0].points, usual);
    EXPECT_EQ (v.selectedArea, 0);
    v.undo();
    // One undo brings all three areas back, so the replacement pushed a single step; the middle
    // area's sign returns with it because a step copies whole shapes.
    ASSERT_EQ (areas().size(), 3u);
    EXPECT_TRUE (areas()[1].subtract);
}

TEST_F (MaskViewTest, AnotherSceneEmptiesTheHistory)
{
    auto& v = makeView();
    // A copy rather than a reference: it gets its own id, and push_back may move the list's
    // elements while it runs.
    auto other = context->activeSceneRef();
    other.id = "other-scene";
    other.name = "Other";
    context->scenes.push_back (other);
    v.pushUndo();
    // Called directly in place of the context's change message. The scene is still the same here,
    // so this call must leave the history alone.
    v.changeListenerCallback (nullptr);
    EXPECT_TRUE (v.ui->undoButton.isEnabled());
    context->switchScene (1);
    // This call lets the view see the other scene. Without it both calls could find the first
    // scene active, and the step would rightly survive; with it, coming back does not bring the
    // step back.
    v.changeListenerCallback (nullptr);
    context->switchScene (0);
    v.changeListenerCallback (nullptr);
    EXPECT_FALSE (v.ui->undoButton.isEnabled());
    EXPECT_TRUE (v.undoHistory.empty());
}

TEST_F (MaskViewTest, KeysAreConsumedOrPassedOn)
{
    auto& v = makeView();
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    // An empty history still consumes the shortcut, so it does not travel on to a parent that
    // might undo something else.
    EXPECT_TRUE (press (juce::KeyPress ('z', ctrl, 0))) << "Ctrl+Z with nothing to undo";
    EXPECT_FALSE (press (juce::KeyPress (juce::KeyPress::deleteKey))) << "no selected point";
    // Space with Ctrl is passed on; the hand tool answers to the plain key, as the next test
    // shows.
    EXPECT_FALSE (press (juce::KeyPress (juce::KeyPress::spaceKey, ctrl, 0)));
    EXPECT_FALSE (press (juce::KeyPress ('c'))) << "outside the Composite view";
    EXPECT_FALSE (press (juce::KeyPress (juce::KeyPress::escapeKey))) << "Edit points, no pick";
    // With another tool chosen, Escape has something to leave: it is consumed and both the tool
    // and its segment go back to 0.
    v.setTool (2);
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (v.tool, 0);
    EXPECT_EQ (v.ui->toolSeg.selected, 0);

    // The zoom keys have to work in each of the four views, including the Mask view, where editing
    // is off. Both '=' and '+' are tried because keyboard layouts differ in which one the key
    // gives.
    for (int mode = 0; mode < 4; ++mode)
    {
        v.setViewMode (mode);
        for (const int key : { (int) '0', (int) '=', (int) '+', (int) '-' })
            EXPECT_TRUE (press (juce::KeyPress (key, ctrl, 0))) << "view " << mode << " key " << (char) key;
    }
    v.setViewMode (0);
    // The loop ends on two zoom-ins and one zoom-out, so the zoom is put back to 1 before one step
    // is measured as 1 * 1.5.
    canvas().fitPicture();
    EXPECT_TRUE (press (juce::KeyPress ('=', ctrl, 0)));
    EXPECT_FLOAT_EQ (canvas().zoom, 1.5f);
    EXPECT_TRUE (press (juce::KeyPress ('0', ctrl, 0)));
    EXPECT_FLOAT_EQ (canvas().zoom, 1.0f);
}

TEST_F (MaskViewTest, SpaceAndCFollowTheKeyboardState)
{
    auto& v = makeView();
    const juce::MouseCursor hand (juce::MouseCursor::DraggingHandCursor);
    // The key goes down on the X server as well as through keyPressed(), because the view checks
    // the real keyboard state when keyStateChanged() arrives.
    ASSERT_TRUE (xserver.setKeyDown (XK_space, true));
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (v.spaceHeld);
    EXPECT_TRUE (canvas().getMouseCursor() == hand);
    // A state change while the key is still down, as from another key, must not end the hold.
    v.keyStateChanged (true);
    EXPECT_TRUE (v.spaceHeld) << "still down on the server";
    ASSERT_TRUE (xserver.setKeyDown (XK_space, false));
    // The release comes as a state change, not as a key press, so this is where the hold ends and
    // the cursor goes back.
    v.keyStateChanged (false);
    EXPECT_FALSE (v.spaceHeld);
    EXPECT_FALSE (canvas().getMouseCursor() == hand);

    // C held in the Composite view: the camera alone, no composed output.
    v.setViewMode (1);
    // Set by hand because no timer runs for a view that is not on screen.
    canvas().cameraImage = camera;
    composedReads = 0;
    paintCanvas();
    EXPECT_GT (composedReads, 0);
    ASSERT_TRUE (xserver.setKeyDown (XK_c, true));
    EXPECT_TRUE (press (juce::KeyPress ('c')));
    // Reset after the first paint, so that 0 below speaks for the paint with C held alone. The
    // first paint proved that this view does read the output when the key is up.
    composedReads = 0;
    const auto alone = paintCanvas();
    EXPECT_EQ (composedReads, 0);
    EXPECT_NE (alone.getPixelAt (400, 300).getARGB(), 0xFFFF00FFu);
    ASSERT_TRUE (xserver.setKeyDown (XK_c, false));
    v.keyStateChanged (false);
    EXPECT_FALSE (v.cKeyHeld);
}

TEST_F (MaskViewTest, Layout)
{
    // The margins take 20 px in all (770 leaves 750 below), so a width of 19 leaves -1. Each part
    // must end at width 0 instead of a negative or leftover one.
    auto& v = makeView (19, 400);
    for (auto* part : { (juce::Component*) &v.ui->toolSeg, (juce::Component*) &v.ui->undoButton,
                        (juce::Component*) &v.ui->column, (juce::Component*) v.ui->canvas.get(),
                        (juce::Component*) v.ui->rail.get() })
        EXPECT_EQ (part->getWidth(), 0);
    EXPECT_EQ (v.hintArea.getWidth(), 0);

    v.setSize (770, 720);
    EXPECT_EQ (v.ui->column.getWidth(), 250) << "at 750 of inner width";
    // A third of the 1980 px inside would be 660; the column stops at 310 and the canvas takes the
    // rest.
    v.setSize (2000, 720);
    EXPECT_EQ (v.ui->column.getWidth(), 310);

    v.setSize (1280, 720);
    // Measured at the final width, because the number of wrapped lines depends on it.
    const int W = v.hintArea.getWidth();
    int tallest = 0;
    // Goes through all 2 x 2 x 3 hints. The strip is sized for the tallest of them, so changing
    // the tool or the view cannot change the canvas's height.
    for (int picking = 0; picking < 2; ++picking)
        for (int composite = 0; composite < 2; ++composite)
            for (int tool = 0; tool < 3; ++tool)
                tallest = juce::jmax (tallest, (int) std::ceil (mrlive::kit::makeTextLayout (
                                                   MaskView::hintText (picking, composite, tool), juce::Font (11.5f),
                                                   (float) W, juce::Justification::centred, juce::Colours::black)
                                                   .getHeight()));
    // Three pixels above and below the text, with a floor of 22: a text 14 px high would give 20
    // and be raised to 22.
    EXPECT_EQ (v.hintArea.getHeight(), juce::jmax (22, tallest + 6));
    v.setSize (500, 720);
    EXPECT_GT (v.hintArea.getHeight(), 22) << "wraps in a narrow canvas";

    v.setSize (1280, 720);
    EXPECT_EQ (rail().getHeight(), 289);
    // The Composite view adds the hold button with its separator, which makes the rail 45 px
    // taller: 289 + 45 = 334.
    v.setViewMode (1);
    EXPECT_EQ (rail().getHeight(), 334);
}

TEST_F (MaskViewTest, SetupLabelsFollowTheLink)
{
    auto& v = makeView();
    EXPECT_EQ (v.ui->saveSetupButton.getButtonText(), TRANS ("Save as a camera setup"));
    EXPECT_FALSE (v.ui->detachButton.isVisible());
    // Making a setup from the scene also links the scene to it, which the index check confirms
    // before the labels are read.
    context->createCameraSetup ("Desk");
    ASSERT_GE (context->activeSceneSetupIndex(), 0);
    v.changeListenerCallback (nullptr);
    EXPECT_EQ (v.ui->saveSetupButton.getButtonText(), TRANS ("Save as a new setup"));
    EXPECT_TRUE (v.ui->detachButton.isVisible());
    // The button was hidden before, so this shows that the refresh also laid the row out again and
    // did not just switch visibility.
    EXPECT_GT (v.ui->detachButton.getX(), v.ui->saveSetupButton.getRight());
    v.ui->detachButton.triggerClick();
    mireltest::pumpFor (20);
    v.changeListenerCallback (nullptr);
    EXPECT_EQ (v.ui->saveSetupButton.getButtonText(), TRANS ("Save as a camera setup"));
    EXPECT_FALSE (v.ui->detachButton.isVisible());
}

TEST_F (MaskViewTest, CanvasGeometry)
{
    makeView();
    auto& c = canvas();
    c.setSize (800, 600);
    c.cameraAspect = 16.0f / 9.0f;
    // 800 px at 16:9 is 450 high, and the 150 px left over split into 75 above and below.
    expectRect (c.fittedPictureRect(), 0, 75, 800, 450);
    c.cameraAspect = 4.0f / 3.0f;
    expectRect (c.fittedPictureRect(), 0, 0, 800, 600);
    c.cameraAspect = 16.0f / 9.0f;

    // Zoom stops at 1, where the picture fits and no pan is left, and below at 8.
    c.zoomAround (0.5f, { 100, 100 });
    EXPECT_EQ (c.zoom, 1.0f);
    EXPECT_EQ (c.panX, 0.0f);
    c.zoomAround (20.0f, { 400, 300 });
    EXPECT_EQ (c.zoom, 8.0f);
    c.fitPicture();

    // Zoom 2 about the picture's top-left corner keeps it in place; back to 1 centres again.
    c.zoomAround (2.0f, { 0, 75 });
    // The fitted corner lies at (0, 75). The picture grows to 1600 x 900 from there, so the point
    // under the cursor stays put.
    const auto corner = juce::Point<float> (0, 0).transformedBy (c.displayMapping().toCanvas);
    EXPECT_NEAR (corner.x, 0.0f, 1e-3f);
    EXPECT_NEAR (corner.y, 75.0f, 1e-3f);
    c.zoomAround (1.0f, { 0, 75 });
    EXPECT_EQ (c.panX, 0.0f);
    EXPECT_EQ (c.panY, 0.0f);
    expectRect (c.displayMapping().frame, 0, 75, 800, 450);

    // A pan that would put the left edge right of the centre is pulled back to the centre line.
    c.zoomAround (2.0f, { 400, 300 });
    c.panX = 2000.0f;
    // At zoom 2 the frame is 1600 wide and starts at -400 when centred. Its left edge may move
    // right as far as the canvas's middle, x = 400, so a far larger pan ends there and part of the
    // picture stays in view.
    c.clampPan();
    EXPECT_NEAR (c.displayMapping().frame.getX(), 400.0f, 1e-3f);

    // Outside the picture: the nearest edge, not over the picture.
    c.fitPicture();
    EXPECT_EQ (c.toNormalised ({ -50, 10 }), juce::Point<float> (0, 0));
    EXPECT_EQ (c.toNormalised ({ 900, 700 }), juce::Point<float> (1, 1));
    // This point is inside the canvas but in the empty band above y = 75, so clamping alone cannot
    // tell a caller that the picture was hit.
    EXPECT_FALSE (c.isOverPicture ({ 400, 40 }));
    EXPECT_TRUE (c.isOverPicture ({ 400, 300 }));
    const auto middle = c.toNormalised ({ 400, 300 });
    EXPECT_NEAR (middle.x, 0.5f, 1e-5f);
    EXPECT_NEAR (middle.y, 0.5f, 1e-5f);

    // Editing is on except in the Mask view and in a stage scene's Composite view.
    const std::tuple<int, int, bool> modes[] = { { 0, 0, true }, { 1, 0, true }, { 2, 0, false },
                                                 { 3, 0, true }, { 1, 1, false }, { 0, 1, true } };
    for (const auto& [mode, sceneMode, editable] : modes)
    {
        // The field is set directly, without setViewMode(), because only the decision is under
        // test and no layout is needed.
        view->viewMode = mode;
        context->activeSceneRef().mode = sceneMode;
        EXPECT_EQ (c.canEditInView(), editable) << mode << " " << sceneMode;
    }
}

TEST_F (MaskViewTest, SplitShowsTheMaskRightOfATwoPixelDivider)
{
    auto& v = makeView();
    areas() = { area ({ { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } }) }; // all kept: the mask is white
    // Without feather the white reaches the picture's edges, and with no selection there are no
    // handles to disturb the sampled pixels.
    context->activeSceneRef().camera.maskFeather = 0;
    v.selectedArea = -1;
    camera = juce::Image (juce::Image::RGB, 1280, 720, true);
    // The brightest channel is 0x30, a brightness of about 0.19, well below the 0.3 that the left
    // side is checked against.
    camera.clear (camera.getBounds(), juce::Colour (0xFF102030));
    canvas().cameraImage = camera;
    v.setViewMode (3);
    canvas().setSize (800, 600);
    // The fitted frame grows from x 0 to x = 200 - 200 * 2 = -200 and is 1600 wide, so its middle
    // is at 600 and not at the canvas's 400. The divider has to follow the picture. The canvas
    // already has paintCanvas()'s size, so painting does not resize it.
    canvas().zoomAround (2.0f, { 200, 300 });
    const auto frame = canvas().displayMapping().frame;
    const int half = juce::roundToInt (frame.getX() + frame.getWidth() / 2.0f);
    ASSERT_GT (half, 20);
    ASSERT_LT (half, 780);
    const auto image = paintCanvas();
    const auto px = [&] (int x) { return image.getPixelAt (x, 400); };
    EXPECT_LT (px (half - 20).getBrightness(), 0.3f) << "camera on the left";
    EXPECT_GT (px (half + 20).getBrightness(), 0.95f) << "mask on the right";
    int divider = 0;
    // Checks the five pixels from half - 6 to half - 2. The divider's left pixel is half - 1, so a
    // wider or shifted one would show up here.
    for (int x = half - 6; x < half - 1; ++x)
        divider += px (x).getBrightness() > 0.5f ? 1 : 0;
    EXPECT_EQ (divider, 0) << "nothing bright left of the divider";
    EXPECT_GT (px (half - 1).getBrightness(), 0.6f);
}

TEST_F (MaskViewTest, CompositeOfAStageSceneShowsTheOutputWithoutAreas)
{
    auto& v = makeView();
    context->activeSceneRef().mode = 1;
    // The first point lands at x = 0.1 * 800 = 80 and y = 75 + 0.1 * 450 = 120, the pixel read at
    // the end.
    areas() = { area ({ { 0.1f, 0.1f }, { 0.9f, 0.1f }, { 0.5f, 0.9f } }) };
    v.selectedArea = 0;
    canvas().cameraImage = camera;
    v.setViewMode (1);
    EXPECT_FALSE (canvas().canEditInView());
    const auto image = paintCanvas();
    EXPECT_GT (composedReads, 0);
    EXPECT_EQ (image.getPixelAt (400, 300).getARGB(), 0xFFFF00FFu) << "the output in the picture rectangle";
    // A handle at the area's first point would be white; the output shows there.
    EXPECT_EQ (image.getPixelAt (80, 75 + 45).getARGB(), 0xFFFF00FFu);
}

TEST_F (MaskViewTest, AnAreaOfOnePointDrawsOnlyItsHandle)
{
    auto& v = makeView();
    areas() = { area ({ { 0.5f, 0.5f } }) };
    // Without a camera picture the background is even, so comparing the centre with a pixel 20 px
    // to the side is enough to show that nothing was drawn there.
    canvas().cameraImage = {};
    v.selectedArea = -1;
    const auto plain = paintCanvas();
    v.selectedArea = 0;
    const auto selected = paintCanvas();
    EXPECT_EQ (plain.getPixelAt (400, 300), plain.getPixelAt (420, 300)) << "no outline";
    EXPECT_EQ (selected.getPixelAt (400, 300).getARGB(), 0xFFFFFFFFu) << "the handle";
}

TEST_F (MaskViewTest, MaskPreviewIsMadeAgainOnlyForANewKey)
{
    auto& v = makeView();
    areas() = { triangle (0.3f) };
    canvas().cameraImage = camera;
    v.setViewMode (2);
    paintCanvas();
    // Nothing that the mask depends on has changed, so the second paint reuses the image and the
    // count stays at 1.
    paintCanvas();
    EXPECT_EQ (canvas().maskImagesMade, 1);
    // Feather is part of the key. It is changed in the scene without telling the canvas, so the
    // comparison has to happen while painting.
    context->activeSceneRef().camera.maskFeather = 3;
    paintCanvas();
    EXPECT_EQ (canvas().maskImagesMade, 2);
    EXPECT_EQ (canvas().maskImage.getHeight(), 216);

    // A 4:3 camera: the preview is made again at its height.
    camera = mireltest::roomPicture (960, 720);
    // The canvas takes camera pictures only while it shows on screen, so this part needs a real
    // window. The fixture was exchanged before the window opens, so whichever timer call reads
    // first gets the 4:3 picture.
    v.addToDesktop (0);
    v.setVisible (true);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return isShownOnScreen (canvas()); }, 3000));
    // Called directly rather than waiting for a tick; it takes the picture and the new aspect with
    // it.
    canvas().timerCallback();
    EXPECT_NEAR (canvas().cameraAspect, 4.0f / 3.0f, 1e-6f);
    paintCanvas();
    EXPECT_EQ (canvas().maskImagesMade, 3);
    // The preview's width stays at 384 and the height follows the aspect: 384 * 9 / 16 = 216
    // before, 384 * 3 / 4 = 288 now.
    EXPECT_EQ (canvas().maskImage.getWidth(), 384);
    EXPECT_EQ (canvas().maskImage.getHeight(), 288);
}

TEST_F (MaskViewTest, ThePromptLeadsToGoLiveAlsoWhenTheCameraIsRefused)
{
    auto& v = makeView();
    v.addToDesktop (0);
    v.setVisible (true);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return isShownOnScreen (canvas()); }, 3000));
    std::vector<mrlive::Screen> asked;
    context->onShowScreen = [&] (mrlive::Screen s) { asked.push_back (s); };
    camera = {};
    // Replaces the rig's constant by the platform's check, which follows the flag set in the loop.
    canvas().cameraBlocked = [] { return mrcam::lx::isCameraBlockedByPrivacy(); };

    // The list of requests is not cleared between the rounds, so the expected count is 1 and then
    // 2.
    for (const bool blocked : { false, true })
    {
        mrcam::lx::cameraAccessDenied = blocked;
        canvas().timerCallback();
        auto& prompt = canvas().cameraPrompt;
        EXPECT_TRUE (prompt.isVisible());
        EXPECT_EQ (prompt.getButtonText(), TRANS ("Choose a camera in Go live"));
        prompt.triggerClick();
        mireltest::pumpFor (20);
        // Has to be an ASSERT: back() on an empty list is undefined.
        ASSERT_EQ (asked.size(), blocked ? 2u : 1u);
        EXPECT_EQ (asked.back(), mrlive::Screen::output);
    }
    // The blocked message is the system's own text: drawn where the plain one was not.
    canvas().setSize (800, 600);
    mrcam::lx::cameraAccessDenied = false;
    // No messages are pumped between the two paints, so the text is chosen in paint() from the
    // flag and does not wait for a timer call.
    const auto plain = paintCanvas();
    mrcam::lx::cameraAccessDenied = true;
    const auto refused = paintCanvas();
    // The flag belongs to the whole process; left set, it would reach the tests that run after
    // this one.
    mrcam::lx::cameraAccessDenied = false;
    EXPECT_FALSE (mrlive::cameraBlockedText().isEmpty());
    int differing = 0;
    // Samples every second pixel of the upper half, 120000 in all. More than 50 differences means
    // other glyphs, not a stray edge pixel.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 800; x += 2)
            differing += plain.getPixelAt (x, y) != refused.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 50);
}

TEST_F (MaskViewTest, RailPositionsAndZoom)
{
    auto& v = makeView();
    auto& r = rail();
    // Reads the positions anew on each call, because a change of view lays the rail out again.
    const auto tops = [&] {
        return std::vector<int> { r.separatorY1, r.separatorY2, r.zoomInButton.getY(), r.zoomOutButton.getY(),
                                  r.fitButton.getY(), r.zoomLabelY };
    };
    // -1 stands for the second separator, which is absent without the hold button. The buttons are
    // 36 px apart, starting 6 px under the separator above them.
    EXPECT_EQ (tops(), (std::vector<int> { 153, -1, 159, 195, 231, 263 }));
    v.setViewMode (1);
    EXPECT_TRUE (r.holdButton.isVisible());
    EXPECT_EQ (tops(), (std::vector<int> { 153, 198, 204, 240, 276, 308 }));
    EXPECT_EQ (r.zoomInButton.getY() - 159, 45);
    // A button that took the focus on a click would become the target of Space, C and Escape in
    // place of the screen.
    for (auto* child : r.getChildren())
        EXPECT_FALSE (child->getWantsKeyboardFocus());
    EXPECT_TRUE (r.viewButtons[1]->getToggleState());
    EXPECT_FALSE (r.viewButtons[0]->getToggleState());

    const auto label = [&] {
        juce::Image image (juce::Image::ARGB, r.getWidth(), r.getHeight(), true);
        juce::Graphics g (image);
        r.paint (g);
        // nearbyint rounds halves to even in the default mode, so three steps of 1.5 give 3.375
        // and 337.5 becomes 338.
        return juce::String ((int) std::nearbyint (canvas().zoom * 100.0f)) + "%";
    };
    EXPECT_FALSE (r.zoomOutButton.isEnabled());
    EXPECT_FALSE (r.fitButton.isEnabled());
    EXPECT_EQ (label(), "100%");
    for (int i = 0; i < 3; ++i)
        r.zoomInButton.triggerClick();
    // The three clicks are queued; the pump delivers them all.
    mireltest::pumpFor (20);
    EXPECT_NEAR (canvas().zoom, 3.375f, 1e-5f);
    EXPECT_EQ (label(), "338%");
    for (int i = 0; i < 3; ++i)
        r.zoomOutButton.triggerClick();
    mireltest::pumpFor (20);
    EXPECT_NEAR (canvas().zoom, 1.0f, 1e-5f);
    EXPECT_FALSE (r.zoomOutButton.isEnabled());
    // This zoom does not come from a rail button, so the canvas has to tell the rail for the
    // button to be disabled at the limit.
    canvas().zoomAround (8.0f, { 10, 10 });
    EXPECT_FALSE (r.zoomInButton.isEnabled());
    EXPECT_EQ (label(), "800%");

    // Holding the hold button shows the camera alone.
    canvas().fitPicture();
    canvas().cameraImage = camera;
    // Puts the button into its pressed state without a mouse; the canvas asks for this state while
    // painting, as it does for the C key.
    r.holdButton.setState (juce::Button::buttonDown);
    EXPECT_TRUE (r.isHoldButtonDown());
    composedReads = 0;
    paintCanvas();
    EXPECT_EQ (composedReads, 0);
    r.holdButton.setState (juce::Button::buttonNormal);
    paintCanvas();
    EXPECT_GT (composedReads, 0);
}

TEST_F (MaskViewTest, KeySwatchShowsTheKeyColour)
{
    auto& v = makeView();
    auto& mask = context->activeSceneRef().camera;
    mask.chromaR = 0;
    mask.chromaG = 177;
    mask.chromaB = 64;
    // The row reads the colour from the scene: 177 is 0xB1 and 64 is 0x40, which gives the pixel
    // 00B140 checked below. The point (14, 15) lies inside the swatch at mid-height.
    auto& row = *v.ui->keySwatchRow;
    row.setSize (240, 30);
    juce::Image image (juce::Image::ARGB, 240, 30, true);
    {
        juce::Graphics g (image);
        row.paint (g);
    }
    EXPECT_EQ (image.getPixelAt (14, 15).getARGB(), 0xFF00B140u);
    EXPECT_EQ (row.text(), TRANS ("Key colour") + " R0 G177 B64");
}

TEST_F (MaskViewTest, AreaListRowsClicksAndDeletes)
{
    auto& v = makeView();
    auto& list = shapes();
    areas() = {};
    EXPECT_EQ (list.getPreferredHeight (240), 36);
    areas() = { triangle (0.1f), triangle (0.3f, true), triangle (0.5f) };
    // Rows are 34 px high with a 4 px gap, a pitch of 38: 3 * 38 - 4 = 110, and 72 for two rows.
    // An empty list still takes 36.
    EXPECT_EQ (list.getPreferredHeight (240), 110);
    list.setSize (240, 110);

    v.selectedArea = 2;
    list.mouseUp (mireltest::mouseEventAt (list, 100, 36)); // the gap under row 0
    EXPECT_EQ (v.selectedArea, 0);
    // y = 116 divided by the pitch of 38 gives row 3, which does not exist with three areas, so
    // the click must change nothing.
    list.mouseUp (mireltest::mouseEventAt (list, 100, 3 * 38 + 2));
    EXPECT_EQ (v.selectedArea, 0) << "below the last row";
    EXPECT_EQ (areas().size(), 3u);

    // Deleting the area above the selected one: the number stays and names the next area down.
    v.selectedArea = 1;
    list.mouseUp (mireltest::mouseEventAt (list, list.getWidth() - 10, 5));
    ASSERT_EQ (areas().size(), 2u);
    EXPECT_EQ (v.selectedArea, 1);
    // The triangle at 0.5 was area 2 and has moved down to 1, so the unchanged number now names
    // it.
    EXPECT_NEAR (areas()[1].points[0].x, 0.5f, 1e-6f);
    // At 34 px from the right edge the click does not delete. The count is checked because a
    // delete zone one pixel too wide would remove an area here.
    list.mouseUp (mireltest::mouseEventAt (list, list.getWidth() - 34, 5));
    EXPECT_EQ (areas().size(), 2u) << "the row body ends 34 px from the right";
    v.undo();
    EXPECT_EQ (areas().size(), 3u);

    areas() = { triangle (0.1f) };
    v.selectedArea = 0;
    // The last pixel column still belongs to the delete button. With the last area gone there is
    // nothing to select, hence -1.
    list.mouseUp (mireltest::mouseEventAt (list, list.getWidth() - 1, 10));
    EXPECT_TRUE (areas().empty());
    EXPECT_EQ (v.selectedArea, -1);

    // KEEP green, CUT red.
    areas() = { triangle (0.1f), triangle (0.3f, true) };
    v.selectedArea = -1;
    list.setSize (240, 72);
    juce::Image image (juce::Image::ARGB, 240, 72, true);
    {
        juce::Graphics g (image);
        list.paint (g);
    }
    // The same spot inside the sign badge of row 0 and, one pitch of 38 lower, of row 1.
    const auto keep = image.getPixelAt (11, 12), cut = image.getPixelAt (11, 38 + 12);
    EXPECT_GT (keep.getGreen(), keep.getRed());
    EXPECT_GT (cut.getRed(), cut.getGreen());

    // The first row's title counts from 1: its glyphs are those of "Area 1" in the title font.
    mireltest::RecordingGraphics recording ({ 0, 0, 240, 72 });
    {
        juce::Graphics g (recording);
        list.paint (g);
    }
    const juce::Font titleFont (12.0f, juce::Font::bold);
    // Goes through the same translation as the screen, so the expectation holds in whatever
    // language is set.
    const auto title = TRANS ("Area %d").replace ("%d", "1");
    juce::Array<int> glyphNumbers;
    juce::Array<float> offsets;
    titleFont.getGlyphPositions (title, glyphNumbers, offsets);
    // One glyph per character is needed for the loop below, which uses the same index for the text
    // and the glyphs.
    ASSERT_EQ (glyphNumbers.size(), title.length());
    std::vector<int> wanted, drawn;
    for (int i = 0; i < title.length(); ++i)
        if (! juce::CharacterFunctions::isWhitespace (title[i]))
            wanted.push_back (glyphNumbers[i]);
    // Keeps the first row's title by its colour, its 12 px font and a baseline above y = 34.
    // Without these conditions the badges and the second row's title would be mixed in.
    for (const auto& glyph : recording.glyphs)
        if (glyph.fill.colour == context->lookAndFeel.palette.textPrimary && std::abs (glyph.font.getHeight() - 12.0f) < 0.01f
            && glyph.transform.getTranslationY() < 34.0f)
            drawn.push_back (glyph.glyph);
    EXPECT_EQ (drawn, wanted);
}

TEST_F (MaskViewTest, TheEnginesCameraShowsSoonAndIsNotReadWhileHidden)
{
    if (! mireltest::TestCameras::isInstalled())
        GTEST_SKIP() << "PipeWire or gst-launch-1.0 is not installed";
    mireltest::TestCameras cameras;
    juce::String error;
    ASSERT_TRUE (cameras.start (error)) << error;
    mireltest::TestCameras::Steered steered;
    steered.nodeName = "mask-view-cam";
    steered.description = "Mask-View-Cam";
    // The hex colour is R 32, G 192, B 64. The limits in the green check leave room for what the
    // video conversion does to it.
    steered.colour = "20c040";
    ASSERT_TRUE (cameras.add (steered, error)) << error;
    ASSERT_TRUE (cameras.waitUntilOffered ({ "mask-view-cam" })) << cameras.log();

    auto& live = make (true);
    live.state.camera = "pipewire:mask-view-cam";
    live.activeSceneRef().landscape = 1;
    // The engine runs for a visible page, so the page is marked visible before the engine is asked
    // to follow.
    live.pageVisible = true;
    live.updateEngineRunning();
    // Waits for the first picture here, so that the time measured later covers the screen alone
    // and not the camera's start.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return live.engine->getCameraImage (32).isValid(); }, 20000)) << cameras.log();

    // Built without makeView(), which would replace the canvas's picture functions with fixtures.
    view = std::make_unique<MaskView> (live);
    view->setSize (1280, 720);
    view->setVisible (false);
    view->addToDesktop (0);
    // Lets anything queued by the construction finish before the reads are counted.
    mireltest::pumpFor (200);
    const int before = calls->pictureReads.load();
    mireltest::pumpFor (300);
    EXPECT_EQ (calls->pictureReads.load(), before) << "a hidden screen reads no picture";

    const auto shown = juce::Time::getMillisecondCounterHiRes();
    view->setVisible (true);
    // The canvas may hold no picture in the first moments; the centre pixel is read only once one
    // is there.
    const auto green = [&] {
        const auto& picture = canvas().cameraImage;
        if (! picture.isValid())
            return false;
        const auto c = picture.getPixelAt (picture.getWidth() / 2, picture.getHeight() / 2);
        return c.getGreen() > 150 && c.getRed() < 80 && c.getBlue() < 110;
    };
    ASSERT_TRUE (mireltest::pumpUntil (green, 3000));
    // The wait above allows three seconds, so a slow screen fails here with its time, while one
    // that stays empty fails there.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - shown, 200.0);
    EXPECT_FALSE (canvas().cameraPrompt.isVisible());

    view->setVisible (false);
    mireltest::pumpFor (100);
    const int hidden = calls->pictureReads.load();
    mireltest::pumpFor (300);
    EXPECT_EQ (calls->pictureReads.load(), hidden);
    // The view goes before its context, and both go here because TearDown() runs after the local
    // cameras object has been destroyed.
    view.reset();
    destroy();
}
