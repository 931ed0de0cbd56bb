// Opening, placing, refreshing and closing the bar's flyout, and the timer steps that do it.

#include "quick/ui/EdgeBar.h"

#include "quick/ui/EdgeBarFlyout.h"
#include "ui/ToolWindow.h"

// Creates the panel on the first call and returns at once on later ones, so openFlyout can call it
// every time. The height of 100 only lasts until rebuild sizes the panel for an item.
void EdgeBar::makeFlyout()
{
    if (flyout != nullptr)
        return;
    flyout = std::make_unique<Flyout> (*this);
    flyout->setLookAndFeel (&paletteOwner);
    flyout->setSize (Flyout::panelWidth, 100);
    makeToolWindow (*flyout, true);
}

void EdgeBar::openFlyout (int code)
{
    if (code < 0)
        return;
    // This runs while flyoutCode still names the previous item, since the test needs the old code
    // to find a level change left open there.
    if (levelChange.type == Level && levelChange.kind == flyoutCode && code != flyoutCode)
        endLevelChange();
    // Reopening the same item keeps its last change, while another item starts without one.
    if (code != flyoutCode)
        lastChange = {};
    makeFlyout();
    if (code == edgebar::Preset)
    {
        presets = getPresets != nullptr ? getPresets() : std::vector<PresetPicker::Entry>();
        const int current = getCurrentPreset != nullptr ? getCurrentPreset() : 0;
        // presetRow is a position in presets, not an entry's index. It stays -1 when the current
        // preset isn't listed, and the last match wins if an index repeats.
        presetRow = -1;
        for (size_t i = 0; i < presets.size(); ++i)
            if (presets[i].index == current)
                presetRow = (int) i;
    }
    flyoutCode = code;
    flyoutCloseAt = -1.0;
    // The code has to be set before rebuild, which lays the panel out for it.
    flyout->code = code;
    flyout->listScroll = 0;
    flyout->rebuild();
    // Needs the rows from rebuild. A row top of 200 scrolls to 170, leaving 30 pixels of the list
    // above it, and a top of 10 clamps to 0.
    if (code == edgebar::Preset && presetRow >= 0)
        flyout->listScroll = juce::jlimit (0, flyout->maxListScroll(), flyout->rowTopOf (presetRow) - 30);
    flyout->setBounds (flyoutBounds ({ flyout->getWidth(), flyout->getHeight() }, code));
    showToolWindow (*flyout);
}

// Scrolls only as far as needed to show the row. A row already in view leaves the scroll alone,
// and an unknown one returns early because rowTopOf gives -1.
void EdgeBar::scrollPresetListTo (int row)
{
    if (flyout == nullptr)
        return;
    const int top = flyout->rowTopOf (row);
    if (top < 0)
        return;
    int bottom = top;
    for (const auto& r : flyout->listRows)
        if (r.entry == row)
            bottom = r.bounds.getBottom();
    auto& scroll = flyout->listScroll;
    const int view = flyout->listViewHeight();
    // With a view of 150 scrolled to 100, a row at 60 to 84 scrolls to 36, and one at 240 to 264
    // scrolls to 114.
    if (top < scroll)
        scroll = top < 24 ? top : top - 24;
    else if (bottom > scroll + view)
        scroll = bottom - view;
    scroll = juce::jlimit (0, flyout->maxListScroll(), scroll);
}

void EdgeBar::closeFlyout()
{
    // The flag is up only around endLevelChange, which runs before the panel is hidden and before
    // flyoutCode is cleared, as the test compares against that code.
    closingFlyout = true;
    if (levelChange.type == Level && levelChange.kind == flyoutCode)
        endLevelChange();
    closingFlyout = false;
    if (flyout != nullptr && flyout->isVisible())
        flyout->setVisible (false);
    flyoutCode = -1;
    flyoutCloseAt = -1.0;
    lastChange = {};
}

juce::Rectangle<int> EdgeBar::clampedToUserArea (juce::Rectangle<int> panel) const
{
    bool found = false;
    auto area = userAreaAt (getScreenBounds().getCentre(), found);
    if (! found)
        area = getScreenBounds().expanded (2000);
    if (panel.getWidth() > area.getWidth())
        panel.setWidth (area.getWidth());
    if (panel.getHeight() > area.getHeight())
        panel.setHeight (area.getHeight());
    return panel.constrainedWithin (area);
}

// Works from the given size and places the panel 10 pixels from the bar, centred on the item. A
// docked bar opens it away from its edge.
juce::Rectangle<int> EdgeBar::flyoutBounds (juce::Point<int> size, int code) const
{
    const auto b = getScreenBounds();
    const auto r = itemScreenBounds (code);
    bool found = false;
    auto area = userAreaAt (b.getCentre(), found);
    if (! found)
        area = b.expanded (2000);
    bool toRight = true, down = true;
    switch (placement.edge)
    {
        case edgebar::Right: toRight = false; break;
        case edgebar::Bottom: down = false; break;
        case edgebar::Left:
        case edgebar::Top: break;
        // A bar at no edge opens toward the roomier side: in an area 1920 wide, a bar centred at
        // 1500 opens to the left.
        default:
            toRight = b.getCentreX() < area.getCentreX();
            down = b.getCentreY() < area.getCentreY();
            break;
    }
    juce::Rectangle<int> panel (size.x, size.y);
    // For a vertical bar spanning x 0 to 48, an item at y 200 of height 40 and a panel 300 high,
    // the panel lands at x 58, y 70.
    if (isVertical())
        panel.setPosition (toRight ? b.getRight() + 10 : b.getX() - 10 - size.x, r.getY() + r.getHeight() / 2 - size.y / 2);
    else
        panel.setPosition (r.getX() + r.getWidth() / 2 - size.x / 2, down ? b.getBottom() + 10 : b.getY() - 10 - size.y);
    if (panel.getWidth() > area.getWidth())
        panel.setWidth (area.getWidth());
    if (panel.getHeight() > area.getHeight())
        panel.setHeight (area.getHeight());
    return panel.constrainedWithin (area);
}

// Tells refreshFlyout which edge of the panel to hold still. A bar centred exactly in the area
// counts as upward, in line with the strict comparison in flyoutBounds.
bool EdgeBar::flyoutOpensUpward() const
{
    if (isVertical())
        return false;
    if (placement.edge == edgebar::Bottom)
        return true;
    if (placement.edge == edgebar::Top)
        return false;
    bool found = false;
    const auto b = getScreenBounds();
    const auto area = userAreaAt (b.getCentre(), found);
    return found && b.getCentreY() >= area.getCentreY();
}

void EdgeBar::refreshFlyout()
{
    if (flyout == nullptr || ! flyout->isVisible())
        return;
    const auto before = flyout->getBounds();
    flyout->rebuild();
    juce::Rectangle<int> panel (before.getX(), before.getY(), flyout->getWidth(), flyout->getHeight());
    // An upward panel keeps its bottom edge beside the bar: at y 400 and 200 high, growing to 240
    // moves it to y 360.
    if (flyoutOpensUpward())
        panel.setY (before.getBottom() - panel.getHeight());
    flyout->setBounds (clampedToUserArea (panel));
    flyout->repaint();
}

void EdgeBar::openHoverFlyout (double t)
{
    if (hoverItem < 0 || dragging || isMouseButtonDown() || hoverItem == flyoutCode || t - hoverSince < 300.0)
        return;
    openFlyout (hoverItem);
}

void EdgeBar::closeLeftFlyout (double t)
{
    if (flyout == nullptr || ! flyout->isVisible())
        return;
    const auto pointer = pointerPosition();
    if (! flyout->getScreenBounds().contains (pointer))
    {
        // Leaving both panel and item sets a deadline 250 ahead, which gives the pointer time to
        // cross the gap between them. Coming back or holding a mouse button cancels it.
        if (itemScreenBounds (flyoutCode).contains (pointer) || isMouseButtonDown())
            flyoutCloseAt = -1.0;
        else if (flyoutCloseAt < 0.0)
            flyoutCloseAt = t + 250.0;
        else if (t >= flyoutCloseAt)
        {
            closeFlyout();
            return;
        }
    }
    else
        flyoutCloseAt = -1.0;

    // A new change text can alter the layout, so it needs a rebuild. Otherwise the panel repaints
    // only in even slots of 66: t 132 repaints, t 198 doesn't.
    if (flyout->changeText != changeTextFor (flyoutCode))
        refreshFlyout();
    else if (((juce::int64) std::floor (t / 66.0)) % 2 == 0)
        flyout->repaint();
}

void EdgeBar::endIdleLevelChange (double t)
{
    if (levelChange.type != Level || t - levelChangeAt <= 2000.0)
        return;
    // A pointer resting on the panel keeps the level change open past the 2000 limit.
    if (flyout != nullptr && flyout->isVisible() && flyout->getScreenBounds().contains (pointerPosition()))
        return;
    endLevelChange();
}
