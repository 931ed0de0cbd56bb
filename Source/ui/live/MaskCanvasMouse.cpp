/*
 * Turns mouse input on the mask canvas into panning, zooming, key colour picking and edits of the
 * mask areas. A press decides what the gesture is: it sets panning or draggingPoint, and the drag
 * and release that follow read those flags. Edits go straight into the active scene's maskShapes,
 * with pushUndo called before the change and maskEdited after it. Points are stored in normalised
 * picture coordinates, while handles and edges are hit-tested in canvas pixels.
 */
#include "ui/live/MaskCanvas.h"

#include "ui/StudioToast.h"

#include <cmath>

namespace mrlive
{
namespace
{
constexpr float pointHitRadius = 8.0f;
constexpr float edgeHitRadius = 6.0f;

// Even-odd rule with a horizontal ray to the right of the point.
bool containsPoint (const std::vector<juce::Point<float>>& polygon, juce::Point<float> p)
{
    // Each edge that crosses the ray flips the result. For the unit square and p (0.5, 0.5), the
    // left edge crosses at x 0 and does not count, the right edge crosses at x 1 and flips once,
    // so p is inside. With no points, j wraps round but the loop never runs.
    bool inside = false;
    const size_t n = polygon.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++)
    {
        const auto a = polygon[i], b = polygon[j];
        // Horizontal edges have both ends on the same side and are skipped, which also keeps the
        // division below from dividing by zero.
        if ((a.y > p.y) != (b.y > p.y))
        {
            const float crossX = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < crossX)
                inside = ! inside;
        }
    }
    return inside;
}

// Nearest whole number, halves to the even neighbour.
float nearestEven (float x)
{
    return std::nearbyint (x);
}
} // namespace

// Gives a list only when both the selected area and the selected point are in range, so a caller
// that gets a non-null pointer may index it with view.selectedPoint. It points into the scene's
// own data and must not be kept once areas are added or removed.
std::vector<juce::Point<float>>* MaskView::Canvas::selectedAreaPoints()
{
    auto& areas = context.activeSceneRef().camera.maskShapes;
    if (view.selectedArea < 0 || view.selectedArea >= (int) areas.size())
        return nullptr;
    auto& points = areas[(size_t) view.selectedArea].points;
    if (view.selectedPoint < 0 || view.selectedPoint >= (int) points.size())
        return nullptr;
    return &points;
}

void MaskView::Canvas::mouseMove (const juce::MouseEvent& e)
{
    updateCursor (e.position);
}

void MaskView::Canvas::mouseEnter (const juce::MouseEvent& e)
{
    // Moving the mouse over the canvas makes its shortcuts work, but must not take the focus from
    // a text field someone is typing in. A press takes it in any case.
    if (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) == nullptr)
        grabKeyboardFocus();
    updateCursor (e.position);
}

void MaskView::Canvas::mouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    draggingPoint = false;

    if (view.spaceHeld || e.mods.isMiddleButtonDown())
    {
        panning = true;
        panStart = { panX, panY };
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        return;
    }

    panning = false;
    const auto m = e.position;
    if (! canEditInView() || ! isOverPicture (m))
        return;

    const auto uv = toNormalised (m);
    auto& scene = context.activeSceneRef();
    auto& areas = scene.camera.maskShapes;

    // Picking lasts for one press on the picture, even when there is no camera image to read. A
    // successful pick also switches the green screen on.
    if (view.pickingKeyColour)
    {
        if (cameraImage.isValid())
        {
            const int w = cameraImage.getWidth(), h = cameraImage.getHeight();
            // A position at the right border gives uv.x 1.0, which for a width of 1920 is column
            // 1920; the limit brings it back to 1919, the last valid one.
            const int x = juce::jlimit (0, w - 1, (int) ((float) w * uv.x));
            const int y = juce::jlimit (0, h - 1, (int) ((float) h * uv.y));
            const auto c = cameraImage.getPixelAt (x, y);
            scene.camera.chromaR = c.getRed();
            scene.camera.chromaG = c.getGreen();
            scene.camera.chromaB = c.getBlue();
            scene.camera.chromaEnabled = true;
            context.sceneEdited();
        }
        view.pickingKeyColour = false;
        view.refreshControls();
        return;
    }

    // Tool 1 adds an area and tool 2 a subtracting one, both as rectangles sized in fractions of
    // the picture.
    if (view.tool == 1 || view.tool == 2)
    {
        view.pushUndo();
        const bool cut = view.tool == 2;
        const float aw = cut ? 0.16f : 0.3f, ah = cut ? 0.2f : 0.36f;
        // Centred on the press, then pushed back inside the picture. With aw 0.3 and uv.x 0.95 the
        // left side would be 0.8; it becomes 0.7, so the area ends exactly at 1.0.
        const float x0 = juce::jmin (juce::jmax (0.0f, uv.x - aw / 2.0f), 1.0f - aw);
        const float y0 = juce::jmin (juce::jmax (0.0f, uv.y - ah / 2.0f), 1.0f - ah);
        mrcam::MaskShape area;
        area.subtract = cut;
        area.points = { { x0, y0 }, { x0 + aw, y0 }, { x0 + aw, y0 + ah }, { x0, y0 + ah } };
        areas.push_back (std::move (area));
        view.selectedArea = (int) areas.size() - 1;
        view.selectedPoint = -1;
        // Back to tool 0, so the next press edits the new area instead of adding another.
        view.setTool (0);
        view.maskEdited();
        return;
    }

    // Handles are compared in canvas pixels, so their hit radius stays the same on screen at any
    // zoom.
    const auto t = displayMapping().toCanvas;
    const int count = (int) areas.size();
    const bool hasSelection = view.selectedArea >= 0 && view.selectedArea < count;

    // Handles: the selected area first, then the others from the last.
    std::vector<int> order;
    // With four areas and area 1 selected the order is 1, 3, 2, 0, so the selected area keeps its
    // handles even where another area's handles lie on top.
    if (hasSelection)
        order.push_back (view.selectedArea);
    for (int i = count - 1; i >= 0; --i)
        if (i != view.selectedArea || ! hasSelection)
            order.push_back (i);

    for (const int a : order)
    {
        const auto& points = areas[(size_t) a].points;
        for (int k = 0; k < (int) points.size(); ++k)
        {
            if (points[(size_t) k].transformedBy (t).getDistanceFrom (m) <= pointHitRadius)
            {
                view.selectedArea = a;
                view.selectedPoint = k;
                // The selection is set before this test because deleteSelectedPoint works on it.
                // That method pushes its own undo step; a single press pushes one here, which
                // covers the whole drag.
                if (e.getNumberOfClicks() >= 2)
                {
                    deleteSelectedPoint();
                }
                else
                {
                    view.pushUndo();
                    draggingPoint = true;
                    view.refreshControls();
                }
                return;
            }
        }
    }

    // Reached only when no handle was hit, so a press near a corner grabs that corner rather than
    // adding a point beside it. Only the selected area's edges react.
    if (hasSelection)
    {
        auto& points = areas[(size_t) view.selectedArea].points;
        const int n = (int) points.size();
        for (int i = 0; i < n; ++i)
        {
            const auto p = points[(size_t) i].transformedBy (t);
            const auto q = points[(size_t) ((i + 1) % n)].transformedBy (t);
            const auto d = q - p;
            const float len2 = d.x * d.x + d.y * d.y;
            // Projects the mouse onto the edge and stays between its ends. For p (0, 0), q (10, 0)
            // and m (4, 3), along is 0.4 and c is (4, 0), 3 pixels away, which is a hit. An edge
            // of zero length uses its start point instead of dividing by zero.
            const float along = len2 > 0.0f ? juce::jlimit (0.0f, 1.0f, (m - p).getDotProduct (d) / len2) : 0.0f;
            const auto c = p + d * along;
            if (c.getDistanceFrom (m) <= edgeHitRadius)
            {
                view.pushUndo();
                auto& target = areas[(size_t) view.selectedArea].points;
                // The point goes on the edge itself, not under the mouse, so the outline keeps its
                // shape until the drag moves it. On the closing edge of four points, i is 3 and
                // the new point is appended at index 4.
                target.insert (target.begin() + i + 1, toNormalised (c));
                view.selectedPoint = i + 1;
                draggingPoint = true;
                view.maskEdited();
                return;
            }
        }
    }

    // Where areas overlap, the last one in the list wins. This test uses normalised coordinates on
    // both sides.
    for (int a = count - 1; a >= 0; --a)
    {
        const auto& points = areas[(size_t) a].points;
        if (points.size() >= 3 && containsPoint (points, uv))
        {
            view.selectedArea = a;
            view.selectedPoint = -1;
            view.refreshControls();
            return;
        }
    }

    // A press on the empty picture drops the point but keeps the area selected.
    view.selectedPoint = -1;
    repaint();
}

void MaskView::Canvas::mouseDrag (const juce::MouseEvent& e)
{
    if (panning)
    {
        // Measured from the press rather than the last event, so rounding to whole pixels does not
        // add up over a long drag.
        const auto moved = e.position - e.mouseDownPosition;
        panX = panStart.x + nearestEven (moved.x);
        panY = panStart.y + nearestEven (moved.y);
        clampPan();
        repaint();
        return;
    }

    if (! draggingPoint)
        return;
    // The selection can vanish during a drag, in which case the movement is ignored.
    if (auto* points = selectedAreaPoints())
    {
        (*points)[(size_t) view.selectedPoint] = toNormalised (e.position);
        view.maskEdited();
    }
}

void MaskView::Canvas::mouseUp (const juce::MouseEvent& e)
{
    draggingPoint = false;
    if (panning)
    {
        panning = false;
        // Must follow the reset of panning, or the dragging hand would stay.
        updateCursor (e.position);
    }
}

void MaskView::Canvas::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.mods.isCommandDown())
    {
        // The exponent makes equal scrolls up and down cancel out: deltaY 0.25 doubles the zoom
        // and -0.25 halves it.
        zoomAround (zoom * std::pow (2.0f, 4.0f * wheel.deltaY), e.position);
        return;
    }
    if (zoom > 1.0f)
    {
        panX += wheel.deltaX * 250.0f;
        panY += wheel.deltaY * 250.0f;
        clampPan();
        repaint();
        return;
    }
    // At fit size there is nothing to pan, so the base class passes the wheel on to the parent,
    // which may scroll.
    juce::Component::mouseWheelMove (e, wheel);
}

void MaskView::Canvas::mouseMagnify (const juce::MouseEvent& e, float scaleFactor)
{
    zoomAround (zoom * scaleFactor, e.position);
}

void MaskView::Canvas::updateCursor (juce::Point<float> p)
{
    // The order matters: panning wins over picking and drawing, and those win over the plain
    // editing hand.
    if (view.spaceHeld || panning)
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else if (view.pickingKeyColour || view.tool != 0)
        setMouseCursor (juce::MouseCursor::CrosshairCursor);
    else if (canEditInView() && isOverPicture (p))
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void MaskView::Canvas::deleteSelectedPoint()
{
    auto* points = selectedAreaPoints();
    if (points == nullptr)
        return;
    // Four points may become three, the fewest that enclose an area; with three the request is
    // refused and no undo step is pushed.
    if (points->size() > 3)
    {
        view.pushUndo();
        points->erase (points->begin() + view.selectedPoint);
        // Cleared because the old index would now name the following point, or none.
        view.selectedPoint = -1;
        view.maskEdited();
        return;
    }
    StudioToast::show (2, TRANS ("An area needs at least 3 points"), TRANS ("Delete the whole area in the list instead."),
                       3600, context.toastAnchor);
}
} // namespace mrlive
