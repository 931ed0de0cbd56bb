// The mask canvas's mouse: new areas, hits, inserted and deleted points, pan, zoom, the cursor
// and the key colour pick, also from a real camera through the engine.
#include "ui/live/MaskView.h"

#include "LiveContextTestRig.h"
#include "support/RoomPicture.h"
#include "support/MessagePump.h"
#include "support/SyntheticMouse.h"
#include "support/TestCameras.h"
#include "support/XServerWithWindowManager.h"
#include "ui/StudioToast.h"
#include "ui/live/MaskCanvas.h"

namespace
{
using mrlive::MaskView;

mrcam::MaskShape area (std::vector<juce::Point<float>> points)
{
    mrcam::MaskShape made;
    made.points = std::move (points);
    return made;
}

mrcam::MaskShape square (float x, float y, float side)
{
    return area ({ { x, y }, { x + side, y }, { x + side, y + side }, { x, y + side } });
}

// Records the wheel events that reach it.
struct WheelParent : juce::Component
{
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    int wheels = 0;
};

class MaskCanvasMouseTest : public mireltest::LiveContextRig
{
protected:
    void TearDown() override
    {
        view.reset();
        LiveContextRig::TearDown();
    }

    // The canvas at 800 x 600 with a 16:9 picture: mask (u, v) is canvas (800 u, 75 + 450 v).
    MaskView::Canvas& makeCanvas()
    {
        auto& live = make();
        live.activeSceneRef().landscape = 1;
        live.activeSceneRef().mode = 0;
        view = std::make_unique<MaskView> (live);
        auto& c = *view->ui->canvas;
        c.cameraPicture = [] (int) { return juce::Image(); };
        c.composedPicture = [] (int) { return juce::Image(); };
        c.cameraBlocked = [] { return 0; };
        view->setSize (1280, 720);
        c.setSize (800, 600);
        c.cameraAspect = 16.0f / 9.0f;
        return c;
    }

    MaskView::Canvas& canvas() { return *view->ui->canvas; }
    std::vector<mrcam::MaskShape>& areas() { return context->activeSceneRef().camera.maskShapes; }

    static juce::Point<int> at (float u, float v)
    {
        return { juce::roundToInt (800.0f * u), juce::roundToInt (75.0f + 450.0f * v) };
    }

    void press (juce::Point<int> p, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        canvas().mouseDown (mireltest::mouseEventIn (canvas(), p, mods, clicks));
    }

    void drag (juce::Point<int> from, juce::Point<int> to)
    {
        canvas().mouseDrag (mireltest::mouseEventIn (canvas(), to, {}, 1, from));
    }

    void release (juce::Point<int> p) { canvas().mouseUp (mireltest::mouseEventIn (canvas(), p)); }

    static juce::String lastToastTitle()
    {
        auto& s = StudioToast::state();
        const juce::ScopedLock sl (s.lock);
        return s.current.title;
    }

    std::unique_ptr<MaskView> view;
};

void expectPoint (juce::Point<float> p, float x, float y)
{
    EXPECT_NEAR (p.x, x, 1e-4f);
    EXPECT_NEAR (p.y, y, 1e-4f);
}
} // namespace

TEST_F (MaskCanvasMouseTest, NewAreasAreCentredKeptInsideAndUndoneInOneStep)
{
    makeCanvas();
    areas().clear();
    view->undoHistory.clear();

    view->setTool (1);
    press (at (0.0f, 0.0f));
    ASSERT_EQ (areas().size(), 1u);
    EXPECT_FALSE (areas()[0].subtract);
    expectPoint (areas()[0].points[0], 0.0f, 0.0f);
    expectPoint (areas()[0].points[2], 0.3f, 0.36f);
    EXPECT_EQ (view->tool, 0);
    EXPECT_EQ (view->selectedArea, 0);

    view->setTool (2);
    press (at (0.95f, 0.95f));
    ASSERT_EQ (areas().size(), 2u);
    EXPECT_TRUE (areas()[1].subtract);
    expectPoint (areas()[1].points[0], 0.84f, 0.8f);
    expectPoint (areas()[1].points[2], 1.0f, 1.0f);
    EXPECT_EQ (view->tool, 0);
    EXPECT_EQ (view->selectedArea, 1);

    view->undo();
    EXPECT_EQ (areas().size(), 1u);
}

TEST_F (MaskCanvasMouseTest, PointHitsFollowTheSearchOrder)
{
    makeCanvas();
    // Three areas with a point 4 px apart near (0.5, 0.5): area 0 point 1, area 1 point 0, area 2 points 0 and 2.
    const float d = 4.0f / 800.0f;
    areas() = { area ({ { 0.1f, 0.1f }, { 0.5f - d, 0.5f }, { 0.1f, 0.9f } }),
                area ({ { 0.5f + d, 0.5f }, { 0.9f, 0.1f }, { 0.9f, 0.9f } }),
                area ({ { 0.5f, 0.5f + d * 800.0f / 450.0f }, { 0.2f, 0.95f }, { 0.5f, 0.5f }, { 0.8f, 0.95f } }) };

    struct Case { int selected; int area; int point; };
    const Case cases[] = { { 0, 0, 1 },    // the selected area first
                           { -1, 2, 0 },   // then the later area, its lower index
                           { 1, 1, 0 } };
    for (const auto& c : cases)
    {
        view->selectedArea = c.selected;
        view->selectedPoint = -1;
        const auto undoSteps = view->undoHistory.size();
        press (at (0.5f, 0.5f));
        EXPECT_EQ (view->selectedArea, c.area) << c.selected;
        EXPECT_EQ (view->selectedPoint, c.point) << c.selected;
        EXPECT_TRUE (canvas().draggingPoint);
        EXPECT_EQ (view->undoHistory.size(), undoSteps + 1);

        // The drag moves the point, with no further undo step; the release ends it.
        drag (at (0.5f, 0.5f), at (0.6f, 0.4f));
        drag (at (0.5f, 0.5f), at (0.62f, 0.4f));
        expectPoint (areas()[(size_t) c.area].points[(size_t) c.point], 0.62f, 0.4f);
        EXPECT_EQ (view->undoHistory.size(), undoSteps + 1);
        release (at (0.62f, 0.4f));
        EXPECT_FALSE (canvas().draggingPoint);
        view->undo();
    }
}

TEST_F (MaskCanvasMouseTest, EdgesInsertWithinSixPixelsThenInsidenessThenNothing)
{
    makeCanvas();
    // Two overlapping squares; area 0 selected. Its top edge runs along v = 0.2 (canvas y 165).
    areas() = { square (0.2f, 0.2f, 0.4f), square (0.3f, 0.3f, 0.4f) };
    view->selectedArea = 0;

    // 5 px below the middle of the top edge: a point there, dragged at once.
    press ({ 320, 170 });
    ASSERT_EQ (areas()[0].points.size(), 5u);
    EXPECT_EQ (view->selectedPoint, 1);
    expectPoint (areas()[0].points[1], 0.4f, 0.2f);
    EXPECT_TRUE (canvas().draggingPoint);
    release ({ 320, 170 });
    view->undo();
    ASSERT_EQ (areas()[0].points.size(), 4u);

    // The closing edge (left side, x 160) counts too.
    view->selectedArea = 0;
    press ({ 164, 250 });
    ASSERT_EQ (areas()[0].points.size(), 5u);
    EXPECT_EQ (view->selectedPoint, 4);
    release ({ 164, 250 });
    view->undo();

    // 7 px away: no insertion; the press falls inside area 0 only.
    view->selectedArea = 0;
    press ({ 320, 172 });
    EXPECT_EQ (areas()[0].points.size(), 4u);
    EXPECT_EQ (view->selectedArea, 0);
    EXPECT_EQ (view->selectedPoint, -1);

    // Inside both: the later area.
    press (at (0.5f, 0.5f));
    EXPECT_EQ (view->selectedArea, 1);

    // Nothing hit: the area stays, the point goes.
    view->selectedPoint = 2;
    press (at (0.05f, 0.9f));
    EXPECT_EQ (view->selectedArea, 1);
    EXPECT_EQ (view->selectedPoint, -1);
}

TEST_F (MaskCanvasMouseTest, DeletingPointsKeepsThreeAndTellsWhy)
{
    makeCanvas();
    areas() = { area ({ { 0.1f, 0.1f }, { 0.3f, 0.1f }, { 0.2f, 0.3f } }), square (0.5f, 0.5f, 0.3f) };
    StudioToast::show (0, "before", {}, 1200, nullptr);

    // A triangle keeps its points and shows the heads-up.
    press (at (0.3f, 0.1f));
    release (at (0.3f, 0.1f));
    press (at (0.3f, 0.1f), {}, 2);
    EXPECT_EQ (areas()[0].points.size(), 3u);
    EXPECT_EQ (lastToastTitle(), "An area needs at least 3 points");

    // A square loses the point; the first click of the pair pushed the undo step.
    const auto steps = view->undoHistory.size();
    press (at (0.8f, 0.5f));
    release (at (0.8f, 0.5f));
    press (at (0.8f, 0.5f), {}, 2);
    ASSERT_EQ (areas()[1].points.size(), 3u);
    EXPECT_EQ (view->selectedPoint, -1);
    EXPECT_EQ (view->undoHistory.size(), steps + 2);
    view->undo();
    ASSERT_EQ (areas()[1].points.size(), 4u);

    // Delete and Backspace do the same for the selected point.
    for (const int key : { juce::KeyPress::deleteKey, juce::KeyPress::backspaceKey })
    {
        const auto before = areas()[1].points.size();
        view->selectedArea = 1;
        view->selectedPoint = 0;
        EXPECT_TRUE (view->keyPressed (juce::KeyPress (key)));
        EXPECT_EQ (areas()[1].points.size(), before - 1) << key;
        view->undo();
    }
}

TEST_F (MaskCanvasMouseTest, PanZoomWheelAndPressesOutsideThePicture)
{
    auto& c = makeCanvas();
    areas() = { square (0.2f, 0.2f, 0.4f) };
    WheelParent parent;
    parent.setSize (1280, 720);
    parent.addAndMakeVisible (*view);

    // Ctrl + wheel 0.25 doubles the zoom about the pointer.
    const juce::Point<int> pointer (200, 200);
    const auto under = c.toNormalised (pointer.toFloat());
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.25f;
    c.mouseWheelMove (mireltest::mouseEventIn (c, pointer, juce::ModifierKeys::ctrlModifier), wheel);
    EXPECT_FLOAT_EQ (c.zoom, 2.0f);
    expectPoint (c.toNormalised (pointer.toFloat()), under.x, under.y);

    // A pinch scales the zoom about the pointer too.
    c.mouseMagnify (mireltest::mouseEventIn (c, pointer), 1.5f);
    EXPECT_FLOAT_EQ (c.zoom, 3.0f);
    expectPoint (c.toNormalised (pointer.toFloat()), under.x, under.y);
    c.mouseMagnify (mireltest::mouseEventIn (c, pointer), 1.0f / 1.5f);

    // Zoomed: the wheel pans by 250 x delta; the parent sees nothing.
    const float panY = c.panY;
    wheel.deltaY = 0.1f;
    c.mouseWheelMove (mireltest::mouseEventIn (c, pointer), wheel);
    EXPECT_NEAR (c.panY, panY + 25.0f, 1e-3f);
    EXPECT_EQ (parent.wheels, 0);

    // Middle-button drag and Space + drag pan; halves round to even.
    const float panX = c.panX;
    press ({ 400, 300 }, juce::ModifierKeys::middleButtonModifier);
    EXPECT_TRUE (c.panning);
    c.mouseDrag (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 402.5f, 300.0f }, {}, 1.0f, 0, 0, 0,
                                   0, &c, &c, juce::Time::getCurrentTime(), { 400.0f, 300.0f },
                                   juce::Time::getCurrentTime(), 1, true));
    EXPECT_EQ (c.panX, panX + 2.0f);
    release ({ 402, 300 });
    EXPECT_FALSE (c.panning);

    view->spaceHeld = true;
    press ({ 400, 300 });
    EXPECT_TRUE (c.panning);
    drag ({ 400, 300 }, { 390, 310 });
    EXPECT_EQ (c.panX, panX + 2.0f - 10.0f);
    release ({ 390, 310 });
    view->spaceHeld = false;

    // At zoom 1 the pan snaps back; the wheel without Ctrl reaches the enclosing view.
    c.fitPicture();
    view->spaceHeld = true;
    press ({ 400, 300 });
    drag ({ 400, 300 }, { 450, 350 });
    EXPECT_EQ (c.panX, 0.0f);
    release ({ 450, 350 });
    view->spaceHeld = false;
    c.mouseWheelMove (mireltest::mouseEventIn (c, pointer), wheel);
    EXPECT_EQ (parent.wheels, 1);
    EXPECT_EQ (c.panY, 0.0f);

    // Outside the picture, in the Mask view, in a stage scene's Composite view: nothing but focus.
    view->setTool (1);
    press ({ 400, 40 });
    view->setViewMode (2);
    press (at (0.5f, 0.5f));
    view->setViewMode (1);
    context->activeSceneRef().mode = 1;
    press (at (0.5f, 0.5f));
    EXPECT_EQ (areas().size(), 1u);
    EXPECT_EQ (view->tool, 1);
    context->activeSceneRef().mode = 0;
    view->setViewMode (0);
}

TEST_F (MaskCanvasMouseTest, CursorTable)
{
    auto& c = makeCanvas();
    using MC = juce::MouseCursor;
    struct Case { bool space; bool panning; bool picking; int tool; int viewMode; juce::Point<float> p; MC::StandardCursorType cursor; };
    const Case cases[] = { { true, false, false, 0, 0, { 400, 300 }, MC::DraggingHandCursor },
                           { false, true, false, 0, 0, { 400, 10 }, MC::DraggingHandCursor },
                           { false, false, true, 0, 0, { 400, 10 }, MC::CrosshairCursor },
                           { false, false, false, 2, 2, { 400, 300 }, MC::CrosshairCursor },
                           { false, false, false, 0, 0, { 400, 300 }, MC::PointingHandCursor },
                           { false, false, false, 0, 2, { 400, 300 }, MC::NormalCursor },
                           { false, false, false, 0, 0, { 400, 10 }, MC::NormalCursor } };
    for (const auto& k : cases)
    {
        view->spaceHeld = k.space;
        c.panning = k.panning;
        view->pickingKeyColour = k.picking;
        view->tool = k.tool;
        view->viewMode = k.viewMode;
        c.updateCursor (k.p);
        EXPECT_TRUE (c.getMouseCursor() == MC (k.cursor)) << (int) k.cursor;
    }
}

TEST_F (MaskCanvasMouseTest, PickingTakesTheExactPixelAndTurnsTheGreenScreenOn)
{
    auto& c = makeCanvas();
    auto& cam = context->activeSceneRef().camera;
    cam.chromaEnabled = false;
    c.cameraImage = mireltest::roomPicture (320, 180);

    view->pickingKeyColour = true;
    press (at (0.37f, 0.61f));
    const auto uv = c.toNormalised (at (0.37f, 0.61f).toFloat());
    const auto expected = c.cameraImage.getPixelAt ((int) (320.0f * uv.x), (int) (180.0f * uv.y));
    EXPECT_TRUE (cam.chromaEnabled);
    EXPECT_EQ (cam.chromaR, expected.getRed());
    EXPECT_EQ (cam.chromaG, expected.getGreen());
    EXPECT_EQ (cam.chromaB, expected.getBlue());
    EXPECT_FALSE (view->pickingKeyColour);

    // The last canvas pixel over the picture reads the last picture pixel.
    view->pickingKeyColour = true;
    press ({ 799, 524 });
    EXPECT_EQ (cam.chromaG, c.cameraImage.getPixelAt (319, 179).getGreen());

    // Without a picture the pick only ends.
    c.cameraImage = {};
    cam.chromaEnabled = false;
    cam.chromaR = 1;
    view->pickingKeyColour = true;
    press (at (0.5f, 0.5f));
    EXPECT_FALSE (view->pickingKeyColour);
    EXPECT_FALSE (cam.chromaEnabled);
    EXPECT_EQ (cam.chromaR, 1);
}

TEST_F (MaskCanvasMouseTest, PickingTheGreenOfARealCameraKeysItOut)
{
    if (! mireltest::TestCameras::isInstalled())
        GTEST_SKIP() << "PipeWire or gst-launch-1.0 is not installed";
    mireltest::TestCameras cameras;
    juce::String error;
    ASSERT_TRUE (cameras.start (error)) << error;
    mireltest::TestCameras::Steered steered;
    steered.nodeName = "mask-green-cam";
    steered.description = "Mask-Green-Cam";
    steered.colour = "00b140";
    steered.square = "ffffff";
    ASSERT_TRUE (cameras.add (steered, error)) << error;
    ASSERT_TRUE (cameras.waitUntilOffered ({ "mask-green-cam" })) << cameras.log();

    auto& live = make (true);
    live.state.camera = "pipewire:mask-green-cam";
    live.activeSceneRef().landscape = 1;
    live.activeSceneRef().mode = 0;
    live.activeSceneRef().camera.chromaEnabled = false;
    live.pageVisible = true;
    live.updateEngineRunning();
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return live.engine->getCameraImage (32).isValid(); }, 20000)) << cameras.log();

    view = std::make_unique<MaskView> (live);
    view->setSize (1280, 720);
    view->addToDesktop (0);
    view->setVisible (true);
    auto& c = canvas();
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return c.cameraImage.isValid(); }, 3000));

    // Before: the composed picture shows the green.
    const auto edgeIsGreen = [&] {
        const auto out = live.engine->getPreviewImage (360);
        if (! out.isValid())
            return false;
        const auto edge = out.getPixelAt (out.getWidth() / 10, out.getHeight() / 10);
        return edge.getGreen() > 120 && edge.getRed() < 60 && edge.getBlue() < 100;
    };
    ASSERT_TRUE (mireltest::pumpUntil (edgeIsGreen, 5000));

    view->ui->modeChips->onClick (2);
    view->toggleKeyColourPick();
    ASSERT_TRUE (view->pickingKeyColour);
    const auto corner = juce::Point<float> (0.1f, 0.1f).transformedBy (c.displayMapping().toCanvas).roundToInt();
    press (corner);
    const auto& cam = live.activeSceneRef().camera;
    EXPECT_TRUE (cam.chromaEnabled);
    EXPECT_NEAR ((int) cam.chromaR, 0, 6);
    EXPECT_NEAR ((int) cam.chromaG, 173, 6);
    EXPECT_NEAR ((int) cam.chromaB, 64, 6);

    // The composed picture loses the green and keeps the white square.
    const auto keyed = [&] {
        const auto out = live.engine->getPreviewImage (360);
        if (! out.isValid())
            return false;
        const auto middle = out.getPixelAt (out.getWidth() / 2, out.getHeight() / 2);
        const bool white = middle.getRed() > 220 && middle.getGreen() > 220 && middle.getBlue() > 220;
        return ! edgeIsGreen() && white;
    };
    EXPECT_TRUE (mireltest::pumpUntil (keyed, 1000));
    view.reset();
    destroy();
}
