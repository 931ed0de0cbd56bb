/*
 * Hosts the Livestream page in a desktop window that draws its own header, outline and two header
 * buttons. showWithPage takes the page in as a child, places the window on its first showing and
 * brings it forward; after that, resized keeps the page fitted under the header. Moves and size
 * changes are passed to onBoundsChanged while the window is on the desktop. The buttons only call
 * onPutBack and onShowMainWindow, so moving the page back is up to whoever set those callbacks.
 */
#include "ui/live/LiveWindow.h"

#include "ModernLookAndFeel.h"
#include "platform/WindowUtilities.h"
#include "ui/ModalHeader.h"
#include "ui/main/EditorSeams.h"

namespace mrlive
{
LiveWindow::LiveWindow (ModernLookAndFeel& lookAndFeel) : lf (lookAndFeel)
{
    setName ("Mirel Studio - " + TRANS ("Livestream"));
    setLookAndFeel (&lf);
    setOpaque (true);
    setWantsKeyboardFocus (true);
    constrainer.setMinimumSize (minWidth, minHeight);
    // The amounts are the pixels that must stay visible past the top, left, bottom and right edge,
    // in that order.
    constrainer.setMinimumOnscreenAmounts (headerHeight, 120, 60, 120);
    resizer.setBorderThickness (juce::BorderSize<int> (6));
    addAndMakeVisible (resizer);
    tooltipWindow = std::make_unique<ScaledTooltipWindow> (600);
    setSize (1240, 820);
}

LiveWindow::~LiveWindow()
{
    tooltipWindow.reset();
    // The page is not deleted here, only let go, and only if it is still a child: it may already
    // have another parent.
    if (content != nullptr && content->getParentComponent() == this)
        removeChildComponent (content);
    if (isOnDesktop())
        removeFromDesktop();
    setLookAndFeel (nullptr);
}

void LiveWindow::showWithPage (juce::Component* page, juce::Rectangle<int> savedBounds, juce::Component* mainWindow)
{
    content = page;
    if (content != nullptr)
    {
        content->setVisible (true);
        addAndMakeVisible (content);
    }
    // The page was added after the resizer and reaches to 1 px from the sides, so it would cover
    // most of the 6 px resize border.
    resizer.toFront (false);

    // A window already on the desktop keeps its place; savedBounds and mainWindow count only when
    // it is opened.
    if (! isOnDesktop())
    {
        addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasDropShadow);
        mirel::platform::setWindowTitle (getWindowHandle(), getName());
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        juce::Rectangle<int> bounds;
        if (savedBounds.getWidth() > 0 && savedBounds.getHeight() > 0)
            if (const auto* display = displays.getDisplayForRect (savedBounds))
                if (mirel::platform::userAreaOf (*display).intersects (savedBounds))
                    bounds = savedBounds.withSize (juce::jmax (savedBounds.getWidth(), minWidth),
                                                   juce::jmax (savedBounds.getHeight(), minHeight));
        if (bounds.isEmpty())
        {
            juce::Point<int> centre;
            const auto* primary = displays.getPrimaryDisplay();
            // The default place is centred on the main window if it shows, else on the primary
            // display.
            if (mainWindow != nullptr && mainWindow->isShowing())
                centre = mainWindow->getScreenBounds().getCentre();
            else if (primary != nullptr)
                centre = mirel::platform::userAreaOf (*primary).getCentre();
            const auto* display = displays.getDisplayForPoint (centre);
            if (display == nullptr)
                display = primary;
            const auto area = display != nullptr ? mirel::platform::userAreaOf (*display) : juce::Rectangle<int> (0, 0, 1280, 860);
            // Leaves 40 px free in each direction: an area of 1000 x 700 gives 960 x 660. The
            // window is then shifted into the area if its centre lies near an edge.
            const int w = juce::jmin (1240, area.getWidth() - 40), h = juce::jmin (820, area.getHeight() - 40);
            bounds = juce::Rectangle<int> (centre.x - w / 2, centre.y - h / 2, w, h).constrainedWithin (area);
        }
        setBounds (bounds);
        // setBounds does not call resized when the size stays the same, as with the constructor's
        // 1240 x 820, and the page just added would then have no bounds.
        resized();
    }
    setVisible (true);
    toFront (true);
    grabKeyboardFocus();
}

// The codes 0 and 1 are also the values of hoveredButton, so paint, the mouse handlers and the
// tooltip must agree on them.
int LiveWindow::hitTestButtons (juce::Point<int> point) const
{
    if (showMainButton.contains (point))
        return 0;
    if (putBackButton.contains (point))
        return 1;
    return -1;
}

void LiveWindow::paint (juce::Graphics& g)
{
    const auto& pal = lf.palette;
    g.fillAll (pal.windowBgTop);
    const auto colours = modalHeaderColoursOf (pal);
    drawModalHeader (g, getLocalBounds(), colours, 33, pal.accentCyan, TRANS ("Livestream"), subtitle, hoveredButton == 1, 0,
                     showMainButton.getX() - 10, true);
    drawModalCloseButton (g, showMainButton, 85, colours, hoveredButton == 0, false);
}

void LiveWindow::paintOverChildren (juce::Graphics& g)
{
    const auto& pal = lf.palette;
    // Light palettes get a stronger outline, capped at full opacity: an alpha of 100 becomes 140,
    // and 200 becomes 255 instead of 280.
    const float factor = pal.isDark ? 1.0f : 1.4f;
    g.setColour (pal.sectionBorder.withAlpha (
        (juce::uint8) juce::jmin (255, juce::roundToInt (pal.sectionBorder.getAlpha() * factor))));
    if (mirel::platform::windowHasSystemRoundedCorners (*this))
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 12.0f, 1.0f);
    else
        g.drawRect (getLocalBounds(), 1);
}

void LiveWindow::resized()
{
    const int w = getWidth(), h = getHeight();
    resizer.setBounds (getLocalBounds());
    putBackButton = { w - 36, 6, 28, 26 };
    showMainButton = { w - 72, 6, 28, 26 };
    // A page that has moved to another parent must not be laid out by this window. The 1 px left
    // free at the sides and bottom keeps the outline off the page.
    if (content != nullptr && content->getParentComponent() == this)
        content->setBounds (1, headerHeight, juce::jmax (0, w - 2), juce::jmax (0, h - headerHeight - 1));
    reportBounds();
}

void LiveWindow::moved()
{
    reportBounds();
}

void LiveWindow::reportBounds()
{
    // The constructor's setSize also ends up here, before the window has a place on the desktop;
    // that size is not reported.
    if (isOnDesktop() && onBoundsChanged)
        onBoundsChanged (getScreenBounds());
}

void LiveWindow::repaintHeader()
{
    repaint (0, 0, getWidth(), juce::jmin (getHeight(), headerHeight));
}

void LiveWindow::mouseMove (const juce::MouseEvent& e)
{
    const int hit = hitTestButtons (e.getPosition());
    setMouseCursor (hit >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    if (hit != hoveredButton)
    {
        hoveredButton = hit;
        repaintHeader();
    }
}

void LiveWindow::mouseExit (const juce::MouseEvent&)
{
    if (hoveredButton != -1)
    {
        hoveredButton = -1;
        repaintHeader();
    }
}

void LiveWindow::mouseDown (const juce::MouseEvent& e)
{
    // Cleared before the hit test, so a drag that starts on a button or below the header does not
    // move the window.
    dragging = false;
    const int hit = hitTestButtons (e.getPosition());
    if (hit == 1)
    {
        // The buttons act on the press, not on the release.
        if (onPutBack)
            onPutBack();
    }
    else if (hit == 0)
    {
        if (onShowMainWindow)
            onShowMainWindow();
    }
    else if (e.y < headerHeight)
    {
        dragger.startDraggingComponent (this, e);
        dragging = true;
        restoreBounds = {};
    }
}

void LiveWindow::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        dragger.dragComponent (this, e, &constrainer);
}

void LiveWindow::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void LiveWindow::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Only the free part of the header reacts to a double click.
    if (e.y >= headerHeight || hitTestButtons (e.getPosition()) >= 0)
        return;
    if (restoreBounds.getWidth() > 0 && restoreBounds.getHeight() > 0)
    {
        const auto back = restoreBounds;
        restoreBounds = {};
        setBounds (back);
        return;
    }
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
    {
        restoreBounds = getBounds();
        setBounds (mirel::platform::userAreaOf (*display));
    }
}

juce::String LiveWindow::getTooltip()
{
    switch (hitTestButtons (getMouseXYRelative()))
    {
        case 0: return TRANS ("Show the Mirel main window");
        case 1: return TRANS ("Put Livestream back in the main window (keeps streaming)");
        default: return {};
    }
}
} // namespace mrlive
