/*
 * Runs a floating desktop window that paints its own header and lays out the effects panel above a
 * footer. Opening picks bounds from the stored rectangle, the anchor and the displays, then starts
 * a 250 ms timer; closing stops the timer and hides the window, which stays on the desktop for the
 * next opening. Moves and resizes only arm a countdown, and the timer stores the bounds when it
 * runs out, so a drag doesn't save at every step. The same timer follows whether the program is in
 * front. Key presses are tried as Escape, then as bare pad keys, then as shortcuts.
 */
#include "sfx/ui/SoundEffectsWindow.h"

#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "platform/WindowUtilities.h"
#include "quick/QuickActions.h"
#include "sfx/ui/SoundEffectsPanel.h"
#include "ui/HelpFooter.h"
#include "ui/ModalHeader.h"

#include <cmath>

namespace
{
const char* const windowTitle = NEEDS_TRANS ("PK Sound Effects");
const char* const windowSubtitle = NEEDS_TRANS ("In your stream and recordings - drag the edges to resize");
constexpr int headerHeight = 38;
constexpr float cornerRadius = 12.0f;

// Moves the box into the area (left/top edges win), then shrinks it to the area.
juce::Rectangle<int> fitInto (juce::Rectangle<int> box, juce::Rectangle<int> area)
{
    // Works on one axis. A box at 900, 640 long, in an area from 0 to 1440 moves to 800. One
    // longer than the area leaves no room to slide, so it starts at the area's edge and is cut to
    // its size below.
    auto fit = [] (int pos, int size, int areaPos, int areaSize) {
        return pos < areaPos ? areaPos : juce::jmin (pos, areaPos + juce::jmax (0, areaSize - size));
    };
    return { fit (box.getX(), box.getWidth(), area.getX(), area.getWidth()),
             fit (box.getY(), box.getHeight(), area.getY(), area.getHeight()), juce::jmin (box.getWidth(), area.getWidth()),
             juce::jmin (box.getHeight(), area.getHeight()) };
}
} // namespace

SoundEffectsWindow::SoundEffectsWindow (LarimonAudioProcessor& processor, ModernLookAndFeel& l, StudioModal& modal)
    : lookAndFeel (l),
      footer (std::make_unique<HelpFooter> (
          &l,
          NEEDS_TRANS ("Sounds play in your stream and recordings. With this window in front, just press a pad's number "
                       "(1, 2, 3...)."),
          std::vector<HelpFooter::Link> { { NEEDS_TRANS ("PK sound guide"), "pk-sounds" } }, true, 4)),
      quickActions (processor.quickActions.get()),
      panel (std::make_unique<SoundEffectsPanel> (processor, l, modal)),
      resizer (std::make_unique<EdgeResizer> (this, &constrainer))
{
    setName (windowTitle);
    setLookAndFeel (&lookAndFeel);
    setOpaque (false);
    setWantsKeyboardFocus (true);
    constrainer.setMinimumSize (minWidth, minHeight);
    // The order is top, left, bottom, right. Past the bottom edge 40 pixels stay visible, enough
    // to show the 38-pixel header, the only place the window can be dragged by.
    constrainer.setMinimumOnscreenAmounts (38, 80, 40, 80);
    resizer->setBorderThickness (juce::BorderSize<int> (6));
    addAndMakeVisible (*panel);
    addAndMakeVisible (*footer);
    // Added last so that it lies over the panel and footer and gets the mouse at the edges first;
    // inside its 6-pixel border it lets clicks through.
    addAndMakeVisible (*resizer);
    setVisible (false);
    // Calls resized(), which uses the panel, footer and resizer, so all three must exist by now.
    // The window is still hidden, so no save is armed.
    setSize (openWidth, openHeight);
}

SoundEffectsWindow::~SoundEffectsWindow()
{
    stopTimer();
    // A change still waiting for its countdown is written here, since the timer is already
    // stopped.
    if (saveCountdown > 0)
        storeBounds();
    if (isOnDesktop())
        removeFromDesktop();
    setLookAndFeel (nullptr);
}

juce::Rectangle<int> SoundEffectsWindow::openingBounds (juce::Rectangle<int> stored,
                                                        std::optional<juce::Point<int>> anchorCentre,
                                                        const std::vector<juce::Rectangle<int>>& userAreas)
{
    if (userAreas.empty())
        return { openWidth, openHeight };
    if (stored.getWidth() > 0 && stored.getHeight() > 0)
    {
        // Stays null when the stored rectangle meets no display, for instance after a monitor was
        // unplugged; the window is then centred as if nothing had been stored.
        const juce::Rectangle<int>* best = nullptr;
        int bestArea = 0;
        for (const auto& area : userAreas)
        {
            const auto common = area.getIntersection (stored);
            if (const int size = common.getWidth() * common.getHeight(); size > bestArea)
                best = &area, bestArea = size;
        }
        if (best != nullptr && ! best->isEmpty())
        {
            const int width = juce::jmax (stored.getWidth(), (int) minWidth);
            const int height = juce::jmax (stored.getHeight(), (int) minHeight);
            // Grows evenly on both sides: a stored width of 200 at x = 100 becomes 240 at x = 80.
            const auto grown = juce::Rectangle<int> (stored.getX() + (stored.getWidth() - width) / 2,
                                                     stored.getY() + (stored.getHeight() - height) / 2, width, height);
            const auto placed = fitInto (grown, *best);
            if (placed.getWidth() > 0 && placed.getHeight() > 0)
                return placed;
        }
    }
    const auto centre = anchorCentre.value_or (userAreas.front().getCentre());
    // Kept when no area contains the centre; fitInto then pulls the box into this area.
    auto area = userAreas.front();
    for (const auto& candidate : userAreas)
        if (candidate.contains (centre))
        {
            area = candidate;
            break;
        }
    // Leaves some of the area free around the box: one 600 wide gives a width of 560, while 1920
    // gives the full 640.
    const int width = juce::jmin (area.getWidth() - 40, (int) openWidth);
    const int height = juce::jmin (area.getHeight() - 60, (int) openHeight);
    return fitInto ({ centre.x - width / 2, centre.y - height / 2, width, height }, area);
}

bool SoundEffectsWindow::subtitleFits (int width)
{
    const auto titleWidth = std::ceil (juce::Font (13.5f, juce::Font::bold).getStringWidthFloat (TRANS (windowTitle)));
    const auto subtitleWidth = std::ceil (juce::Font (12.0f).getStringWidthFloat (TRANS (windowSubtitle)));
    // At 640 wide the two texts may take 535 pixels together, at the minimum of 240 only 135. The
    // translated texts are measured, so the answer depends on the language.
    return (int) titleWidth + (int) subtitleWidth + 20 <= width - 85;
}

void SoundEffectsWindow::open (juce::Component* anchor)
{
    // The primary display has to come first, because openingBounds falls back on the first area.
    std::vector<juce::Rectangle<int>> areas;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (const auto* main = displays.getPrimaryDisplay())
        areas.push_back (mirel::platform::userAreaOf (*main));
    for (const auto& display : displays.displays)
        if (! display.isMain)
            areas.push_back (mirel::platform::userAreaOf (display));
    std::optional<juce::Point<int>> anchorCentre;
    if (anchor != nullptr && anchor->isShowing())
        anchorCentre = anchor->getScreenBounds().getCentre();
    const auto stored = quickActions != nullptr ? quickActions->fxWindow : juce::Rectangle<int>();
    const auto bounds = openingBounds (stored, anchorCentre, areas);

    if (! isOnDesktop())
        addToDesktop (0);
    setBounds (bounds);
    // If the window was already showing, setBounds armed the countdown through moved() or
    // resized(); a placement made here is not a change to store.
    saveCountdown = 0;
    // Into the window's state before it maps, so that the window manager reads it when it takes
    // the window; sent once more on the first tick, when the manager surely has it.
    applyKeptAbove (mirel::platform::foregroundIsOurs());
    keptAboveSent = false;
    setVisible (true);
    mirel::platform::cutRoundedCornersOf (*this, cornerRadius);
    toFront (true);
    startTimer (250);
    grabKeyboardFocus();
}

void SoundEffectsWindow::close()
{
    // A second call does nothing, so onClose runs once for each time the window is hidden here.
    if (! isVisible())
        return;
    if (saveCountdown > 0)
    {
        saveCountdown = 0;
        storeBounds();
    }
    stopTimer();
    setVisible (false);
    if (onClose)
        onClose();
}

void SoundEffectsWindow::storeBounds()
{
    if (quickActions == nullptr)
        return;
    const auto bounds = getScreenBounds();
    // Unchanged bounds cost no save, as when the window is dragged away and back.
    if (bounds == quickActions->fxWindow)
        return;
    quickActions->fxWindow = bounds;
    quickActions->save();
}

void SoundEffectsWindow::applyKeptAbove (bool above)
{
    keptAbove = above;
    if (isOnDesktop())
        mirel::platform::setKeptAbove (getWindowHandle(), above);
}

void SoundEffectsWindow::timerCallback()
{
    // The second condition makes the first tick after opening send the state even when it has not
    // changed.
    if (const bool above = mirel::platform::foregroundIsOurs(); above != keptAbove || ! keptAboveSent)
    {
        applyKeptAbove (above);
        keptAboveSent = true;
    }
    // Each move or resize sets the count back to 2, so the bounds are stored on the second tick
    // after the last one, 250 to 500 ms later.
    if (saveCountdown > 0 && --saveCountdown == 0)
        storeBounds();
}

void SoundEffectsWindow::resized()
{
    const int w = getWidth(), h = getHeight();
    resizer->setBounds (getLocalBounds());
    closeButtonArea = { w - 36, 6, 28, 26 };
    // At a height of 430 the body is 378: the panel takes 342, then come a gap of 6 and the
    // footer's 30. When height runs short the panel shrinks to nothing before the footer does.
    const int body = juce::jmax (0, juce::jmax (0, h - 48) - 4);
    const int footerHeight = juce::jmin (body, 30);
    footer->setBounds (12, 48 + body - footerHeight, w - 24, footerHeight);
    panel->setBounds (12, 48, w - 24, juce::jmax (0, body - footerHeight - 6));
    if (isVisible())
        saveCountdown = 2;
    if (isOnDesktop())
        mirel::platform::cutRoundedCornersOf (*this, cornerRadius);
}

void SoundEffectsWindow::moved()
{
    if (isVisible())
        saveCountdown = 2;
}

void SoundEffectsWindow::paint (juce::Graphics& g)
{
    const auto& p = lookAndFeel.palette;
    const int w = getWidth(), h = getHeight();
    g.setColour (p.sectionBg);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerRadius);
    drawModalHeader (g, getLocalBounds(), modalHeaderColoursOf (p), 87, p.catFx, TRANS (windowTitle),
                     subtitleFits (w) ? TRANS (windowSubtitle) : juce::String(), closeHovered, 0, 0, true);
    // Capped before the cast to eight bits: in the light theme an alpha of 200 would become 280.
    const float alpha = juce::jmin (255.0f, std::round (p.sectionBorder.getAlpha() * (p.isDark ? 1.0f : 1.4f)));
    g.setColour (p.sectionBorder.withAlpha ((juce::uint8) alpha));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) w - 1.0f, (float) h - 1.0f, cornerRadius, 1.0f);
    g.setColour (p.textMuted.withAlpha ((juce::uint8) 140));
    // Two diagonal strokes in the bottom right corner hint that the window can be resized.
    g.drawLine ((float) w - 10.0f, (float) h - 5.0f, (float) w - 5.0f, (float) h - 10.0f, 1.2f);
    g.drawLine ((float) w - 15.0f, (float) h - 5.0f, (float) w - 5.0f, (float) h - 15.0f, 1.2f);
}

void SoundEffectsWindow::mouseMove (const juce::MouseEvent& e)
{
    const bool hovering = closeButtonArea.contains (e.getPosition());
    setMouseCursor (hovering ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    if (hovering != closeHovered)
    {
        closeHovered = hovering;
        repaint (closeButtonArea.expanded (4));
    }
}

void SoundEffectsWindow::mouseExit (const juce::MouseEvent&)
{
    if (! closeHovered)
        return;
    closeHovered = false;
    repaint (closeButtonArea.expanded (4));
}

void SoundEffectsWindow::mouseDown (const juce::MouseEvent& e)
{
    dragging = false;
    // Checked before the header test, since the button lies within the header and pressing it must
    // not begin a drag.
    if (closeButtonArea.contains (e.getPosition()))
        return close();
    if (e.y < headerHeight)
    {
        dragging = true;
        dragger.startDraggingComponent (this, e);
    }
}

void SoundEffectsWindow::mouseDrag (const juce::MouseEvent& e)
{
    // Without the flag, a drag begun below the header would reach the dragger with no start
    // position set.
    if (dragging)
        dragger.dragComponent (this, e, &constrainer);
}

void SoundEffectsWindow::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

bool SoundEffectsWindow::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        close();
        return true;
    }
    // Escape is handled above, so it closes the window even without quick actions.
    if (quickActions == nullptr)
        return false;
    if (numberKeysActive())
    {
        const int code = key.getKeyCode();
        if (heldKeys.contains (code))
            return true; // auto-repeat of a held key never plays twice
        // Only a key that played something is remembered as held; any other goes on to the
        // shortcuts below.
        if (quickActions->handleBareKeyPress (key))
        {
            heldKeys.add (code);
            return true;
        }
    }
    return quickActions->handleKeyPress (key);
}

bool SoundEffectsWindow::keyStateChanged (bool)
{
    // Runs backwards because removing an entry shifts the later ones down. Once released, a key
    // can play its pad again.
    for (int i = heldKeys.size(); --i >= 0;)
        if (! mirel::platform::isKeyDown (heldKeys.getUnchecked (i)))
            heldKeys.remove (i);
    return false;
}

bool SoundEffectsWindow::numberKeysActive() const
{
    return panel->numberKeysActive();
}
