// Moving the bar by its grip: the orientation turn, snapping to an edge, the remembered display
// and the drop guide.

#include "quick/ui/EdgeBar.h"

#include "PluginProcessor.h"
#include "platform/WindowUtilities.h"
#include "quick/ui/EdgeBarDropGuide.h"
#include "ui/ToolWindow.h"

// Measures the distance to all four sides and picks the smallest; a point beyond a side gives a
// negative distance, which still works. Comparisons are strict, so order settles ties: in a 1000
// by 800 area, (100, 700) is 100 from both left and bottom and gives Left, while the exact middle
// gives Top.
edgebar::Edge nearestEdgeAt (juce::Point<int> p, juce::Rectangle<int> area)
{
    const int top = p.y - area.getY(), bottom = area.getBottom() - p.y;
    const int left = p.x - area.getX(), right = area.getRight() - p.x;
    if (bottom < top && bottom < left && bottom < right)
        return edgebar::Bottom;
    if (top < left && top < right)
        return edgebar::Top;
    if (right < left)
        return edgebar::Right;
    return edgebar::Left;
}

// The pointer chooses the edge and the bar's own centre chooses the alignment, by comparing it
// with where the bar would sit for each of the three. Distance is measured along the edge only.
// Centre is tried first and wins ties: with centres at 500, 110 and 890, a bar centred on 305 is
// 195 from the first two and goes to Centre.
std::pair<edgebar::Edge, edgebar::Align> snapTarget (juce::Point<int> p, juce::Rectangle<int> bar, juce::Rectangle<int> area)
{
    const auto edge = nearestEdgeAt (p, area);
    const bool side = edge == edgebar::Left || edge == edgebar::Right;
    auto best = edgebar::Centre;
    long bestDistance = -1;
    for (auto align : { edgebar::Centre, edgebar::Start, edgebar::End })
    {
        edgebar::Placement placement;
        placement.edge = edge;
        placement.align = align;
        const auto at = edgeBarPosition (placement, bar.getWidth(), bar.getHeight(), area);
        const auto placed = bar.withPosition (at).getCentre();
        const long distance = side ? std::abs ((long) placed.y - bar.getCentreY()) : std::abs ((long) placed.x - bar.getCentreX());
        if (bestDistance < 0 || distance < bestDistance)
        {
            bestDistance = distance;
            best = align;
        }
    }
    return { edge, best };
}

// The hit test uses the display's full area, so a pointer over a taskbar still finds its display,
// but the area returned leaves the taskbar out. A point on no display falls back to the main one;
// found is false when there is none either.
juce::Rectangle<int> EdgeBar::userAreaAt (juce::Point<int> point, bool& found) const
{
    const auto displays = listDisplays != nullptr ? listDisplays() : juce::Array<juce::Displays::Display>();
    found = true;
    for (const auto& d : displays)
        if (d.totalArea.contains (point))
            return d.userArea;
    for (const auto& d : displays)
        if (d.isMain)
            return d.userArea;
    found = false;
    return {};
}

std::pair<EdgeBar::Edge, EdgeBar::Align> EdgeBar::dropTargetAt (juce::Point<int> point) const
{
    bool found = false;
    const auto area = userAreaAt (point, found);
    if (found && placement.edge != edgebar::Free)
        return snapTarget (point, getScreenBounds(), area);
    return { (Edge) placement.edge, (Align) placement.align };
}

void EdgeBar::dragTo (juce::Point<int> point)
{
    bool found = false;
    const auto area = userAreaAt (point, found);
    if (placement.edge != edgebar::Free && found)
    {
        const auto edge = nearestEdgeAt (point, area);
        const bool upright = edge == edgebar::Left || edge == edgebar::Right;
        if (upright != isVertical())
        {
            // 1 forces the upright layout and 0 the flat one until dropAt() resets it to -1. The
            // bar turns during the drag without the saved placement being touched.
            orientationOverride = upright ? 1 : 0;
            relayout();
            for (const auto& item : items)
                if (item.type == Grip)
                    dragOffset = { juce::roundToInt ((float) (item.x + item.width / 2) * scale),
                                   juce::roundToInt ((float) (item.y + item.height / 2) * scale) };
        }
    }
    setBounds (juce::Rectangle<int> (point.x - dragOffset.x, point.y - dragOffset.y, getWidth(), getHeight()));
    // Comes after setBounds(), because the alignment is worked out from where the bar is now.
    updateDropGuide (point);
}

void EdgeBar::updateDropGuide (juce::Point<int> point)
{
    bool found = false;
    const auto area = userAreaAt (point, found);
    if (! found || placement.edge == edgebar::Free)
    {
        if (dropGuide != nullptr)
            dropGuide->setVisible (false);
        return;
    }
    const auto target = dropTargetAt (point);
    if (dropGuide == nullptr)
        dropGuide = std::make_unique<DropGuide> (*this);

    Placement docked = placement;
    docked.edge = target.first;
    docked.align = target.second;
    const auto at = edgeBarPosition (docked, getWidth(), getHeight(), area);
    const auto bounds = juce::Rectangle<int> (at.x, at.y, getWidth(), getHeight()).expanded (7);
    const float corner = 12.0f * scale;
    // Compared before the new values are stored, otherwise no difference would be seen and the
    // guide wouldn't repaint.
    const bool changed = bounds != dropGuide->getBounds() || corner != dropGuide->cornerRadius;
    if (bounds != dropGuide->getBounds())
        dropGuide->setBounds (bounds);
    dropGuide->cornerRadius = corner;
    if (! dropGuide->isVisible())
    {
        // Guide below the bar, the bar below its flyout.
        showToolWindow (*dropGuide);
        if (isVisible())
            mirel::platform::stackBelow (dropGuide->getWindowHandle(), getWindowHandle());
    }
    if (changed)
        dropGuide->repaint();
}

void EdgeBar::dropAt (juce::Point<int> point)
{
    // Read before the override is reset and the bar is laid out again, since it depends on the
    // bar's dragged position and size. This way the drop matches the guide.
    const auto target = dropTargetAt (point);
    dragging = false;
    orientationOverride = -1;
    if (dropGuide != nullptr)
        dropGuide->setVisible (false);

    const auto displays = listDisplays != nullptr ? listDisplays() : juce::Array<juce::Displays::Display>();
    // Points into the displays array above, so that local copy has to live as long as the pointer
    // is used.
    const juce::Displays::Display* display = nullptr;
    for (const auto& d : displays)
        if (d.totalArea.contains (point))
            display = &d;
    if (display == nullptr)
        for (const auto& d : displays)
            if (d.isMain && display == nullptr)
                display = &d;
    if (display != nullptr)
    {
        const auto total = display->totalArea;
        // Remembers the display by the centre of its full area: one at x = 1920 that measures 1920
        // by 1080 is stored as "2880 540".
        processor.parameters.state.setProperty (edgebar::screenProperty,
                                                juce::String (total.getX() + total.getWidth() / 2) + " "
                                                    + juce::String (total.getY() + total.getHeight() / 2),
                                                nullptr);
        auto p = edgebar::readEdgeBarPlacement (processor);
        // A free bar keeps the spot it was dropped on, so its position is read here before
        // relayout() and placeOnScreen() run. A docked bar stores just edge and alignment.
        if (p.edge == edgebar::Free)
        {
            p.freeX = getX();
            p.freeY = getY();
        }
        else
        {
            p.edge = target.first;
            p.align = target.second;
        }
        edgebar::writeEdgeBarPlacement (processor, p);
    }
    relayout();
    placeOnScreen();
}

// Ends a drag whose mouseUp() didn't arrive. dropAt() clears dragging, so a drag that ended
// normally isn't dropped a second time.
void EdgeBar::finishReleasedDrag (double)
{
    if (dragging && ! isMouseButtonDown())
    {
        dropAt (pointerPosition());
        pressedItem = -1;
    }
}
