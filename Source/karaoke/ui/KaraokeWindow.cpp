/*
 * Builds and runs the frameless karaoke window: it makes the content and title pills, places
 * itself on a display, handles title-bar input and takes the window through show, close and
 * reopen. Closing only hides the window and stops the page, setting a flag that makes the next
 * showNear build new content from the stored maker. Layout flows one way: resized fixes the button
 * rectangles, layoutTitlePills places the pills to their left, and titleRightEdge gives painting
 * the space that remains for the title. The content may be null, so code that uses it checks
 * first, while both pills exist from construction on.
 */
#include "karaoke/ui/KaraokeWindow.h"

#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "karaoke/ui/KaraokeContent.h"
#include "karaoke/ui/ScorePill.h"
#include "platform/WindowUtilities.h"
#include "ui/ModalHeader.h"
#include "ui/StudioToast.h"
#include "ui/TextMeasure.h"

#include <cmath>

namespace
{
juce::Font boldFont (float height) { return juce::Font (height, juce::Font::bold); }

// Rounds up, so a pill sized from this value is not a fraction of a pixel too narrow for its text.
int textWidth (const juce::String& text, float height)
{
    return (int) std::ceil (boldFont (height).getStringWidthFloat (text));
}
} // namespace

KaraokeWindow::KaraokeWindow (LarimonAudioProcessor& p, ModernLookAndFeel& l)
    : KaraokeWindow (p, l, [] (LarimonAudioProcessor& pr, ModernLookAndFeel& lf) { return std::make_unique<Content> (pr, lf); })
{
}

// The order matters: setSize comes last because it triggers resized, which dereferences both pills
// without a null check. The maker is stored as well as called, since restartContent needs it
// again.
KaraokeWindow::KaraokeWindow (LarimonAudioProcessor& p, ModernLookAndFeel& l, const ContentMaker& makeContent)
    : processor (p), lookAndFeel (l), contentMaker (makeContent)
{
    setName ("Mirel Studio - " + TRANS ("Sing Karaoke"));
    setLookAndFeel (&lookAndFeel);
    setOpaque (true);
    setWantsKeyboardFocus (true);

    constrainer.setMinimumSize (minWidth, minHeight);
    // The amounts are top, left, bottom and right: however far the window is dragged off an edge,
    // at least that many pixels stay on screen to grab it by.
    constrainer.setMinimumOnscreenAmounts (titleHeight, 120, 60, 120);
    border.setBorderThickness (juce::BorderSize<int> (6));

    content = makeContent (processor, lookAndFeel);
    // Index 0 puts the content at the back of the child order, so the pills and the resize border
    // stay above it and keep receiving the mouse.
    if (content != nullptr)
        addAndMakeVisible (*content, 0);
    statusPill = std::make_unique<StatusPill> (lookAndFeel);
    addAndMakeVisible (*statusPill);
    scorePill = std::make_unique<karaokescore::ScorePill> (lookAndFeel);
    addAndMakeVisible (*scorePill);
    scorePill->isOn = [this] { return content != nullptr && content->scoringEnabled(); };
    // An owner that sets onToggleScoring takes over the click completely; otherwise the window
    // flips the setting in the processor itself.
    scorePill->onToggle = [this] {
        if (onToggleScoring)
            onToggleScoring();
        else if (content != nullptr)
        {
            // The immediately called lambda limits the lock to the copy. It is released before
            // setScoreSettings runs with the changed copy.
            auto settings = [this] {
                const juce::ScopedLock sl (processor.routing.routingLock);
                return processor.scoreSettings;
            }();
            settings.enabled = ! settings.enabled;
            processor.setScoreSettings (settings);
        }
    };
    scorePill->onSettings = [this] {
        // Passes screen coordinates, so the receiver can place something beside the pill without
        // knowing this window's position.
        if (onScoreSettings)
            onScoreSettings (scorePill->getScreenBounds());
    };
    // With no parent the tooltip is a desktop window of its own, so it can extend past this
    // window's edges. It appears after 60 ms.
    tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, 60);
    addAndMakeVisible (border);

    setSize (openWidth, openHeight);
}

// The overlays go first because they refer back to this window, and the content goes while the
// processor and look-and-feel it was given are still in place. The look-and-feel is detached last,
// before the base class is destroyed.
KaraokeWindow::~KaraokeWindow()
{
    toastLayer.reset();
    closeConfirm.reset();
    tooltipWindow.reset();
    content.reset();
    processor.controls.karaokeActive.exchange (false);
    if (isOnDesktop())
        removeFromDesktop();
    setLookAndFeel (nullptr);
}

//==================================================================== opening and closing
void KaraokeWindow::restartContent()
{
    contentStopped = false;
    // The old content is destroyed before the maker runs, so two pages never exist side by side.
    content.reset();
    content = contentMaker (processor, lookAndFeel);
    if (content != nullptr)
        addAndMakeVisible (*content, 0);
    // The window's size has not changed, so no resize event will come; without this direct call
    // the new content would keep empty bounds.
    resized();
    repaint();
}

void KaraokeWindow::showNear (juce::Component* near)
{
    // A closed window's page was stopped and blanked: opening it again starts it afresh.
    if (contentStopped)
        restartContent();
    // Placement happens only while there is no native window. Closing merely hides it, so a
    // reopened window keeps its last position and size.
    if (getPeer() == nullptr)
    {
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        juce::Point<int> centre;
        if (near != nullptr && near->isShowing())
            centre = near->getScreenBounds().getCentre();
        else if (const auto* primary = displays.getPrimaryDisplay())
            centre = mirel::platform::userAreaOf (*primary).getCentre();
        const auto* display = displays.getDisplayForPoint (centre);
        if (display == nullptr)
            display = displays.getPrimaryDisplay();
        const auto area = display != nullptr ? mirel::platform::userAreaOf (*display) : juce::Rectangle<int> (0, 0, openWidth, openHeight);

        addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasDropShadow);
        // Leaves 20 px free on each side when the display is small: an area of 1366 x 728 gives
        // 1326 x 688, while 1920 x 1040 gives the full 1440 x 960. Centring comes next, then the
        // shift back inside the area.
        const int w = juce::jmin (area.getWidth() - 40, openWidth), h = juce::jmin (area.getHeight() - 40, openHeight);
        setBounds (juce::Rectangle<int> (w, h).withCentre (centre).constrainedWithin (area));
    }
    setVisible (true);
    toFront (true);
    grabKeyboardFocus();
}

// Without a video id there is nothing to interrupt and the window closes at once. Otherwise the
// answer arrives later through the callback, so this method returns with the window still open.
void KaraokeWindow::requestClose()
{
    if (content == nullptr || content->pageVideoId.isEmpty())
    {
        closeNow();
        return;
    }
    // One question at a time: a repeated close request leaves the pending one as it is.
    if (closeConfirm != nullptr)
        return;
    // The result is posted as a message, and the window may be deleted before it is delivered; the
    // SafePointer then yields null and nothing happens.
    closeConfirm = std::make_unique<CloseConfirm> (lookAndFeel, [safe = juce::Component::SafePointer<KaraokeWindow> (this)] (bool close) {
        auto* w = safe.getComponent();
        if (w == nullptr)
            return;
        // Destroying the dialog from its own callback works because dismiss posted a copy of the
        // function, so the one running here is not the dialog's member.
        w->closeConfirm.reset();
        if (close)
            w->closeNow();
        else
            w->toFront (true);
    });
    auto& c = *closeConfirm;
    c.roundedCorners = mirel::platform::windowHasSystemRoundedCorners (*this);
    // Without a compositor the dialog cannot blend with what lies beneath it, so it gets a picture
    // of this window to dim instead. It must be taken before the dialog is shown.
    if (! mirel::platform::hasCompositingManager())
        c.backdrop = createComponentSnapshot (getLocalBounds());
    c.addToDesktop (0);
    c.setBounds (getScreenBounds());
    c.setVisible (true);
    c.toFront (true);
    // The last argument keeps the modal manager from deleting the dialog, which closeConfirm owns.
    c.enterModalState (true, nullptr, false);
    c.grabKeyboardFocus();
}

// Closes without asking. Full screen is left first, so the desktop does not keep a hidden window
// as its kiosk component. The content object survives with its page stopped, and contentStopped
// tells showNear to replace it. onClose runs last, when the window is already hidden and marked
// inactive.
void KaraokeWindow::closeNow()
{
    if (isFullScreen())
        juce::Desktop::getInstance().setKioskModeComponent (nullptr);
    if (content != nullptr)
        content->stopPage();
    contentStopped = true;
    setVisible (false);
    processor.controls.karaokeActive.exchange (false);
    if (onClose)
        onClose();
}

bool KaraokeWindow::isFullScreen() const
{
    return juce::Desktop::getInstance().getKioskModeComponent() == this;
}

void KaraokeWindow::toggleFullScreen()
{
    if (isFullScreen())
        juce::Desktop::getInstance().setKioskModeComponent (nullptr);
    else
        juce::Desktop::getInstance().setKioskModeComponent (this);
    // Lays out again for the new size; the repaint also swaps the full-screen button's icon and
    // its active look.
    resized();
    repaint();
}

juce::String KaraokeWindow::currentSongTitle() const
{
    if (content == nullptr || content->adPlaying)
        return {};
    return content->pageTitle;
}

//==================================================================== overlays
void KaraokeWindow::showToast (int kind, const juce::String& title, const juce::String& message, int durationMs)
{
    auto* peer = getPeer();
    // A layer over a hidden or minimised window would not be seen, so the toast goes out with no
    // layer as its target.
    if (! isShowing() || peer == nullptr || peer->isMinimised())
    {
        StudioToast::show (kind, title, message, durationMs, nullptr);
        return;
    }
    if (toastLayer == nullptr)
        toastLayer = std::make_unique<ToastLayer> (*this);
    auto& layer = *toastLayer;
    // The layer is made once and reused. Its timer only hides it, so later toasts find it already
    // on the desktop.
    if (! layer.isOnDesktop())
        layer.addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    layer.place();
    layer.setAlwaysOnTop (true);
    layer.setVisible (true);
    // Brings the layer above the window without taking the keyboard focus from the karaoke page.
    mirel::platform::raiseWithoutActivating (layer.getWindowHandle());
    StudioToast::show (kind, title, message, durationMs, &layer);
    // Started after the toast is registered, because the timer callback hides the layer as soon as
    // it finds no running toast over it.
    layer.startTimer (50);
}

void KaraokeWindow::updateStatusPill()
{
    if (content == nullptr || statusPill == nullptr)
        return;
    juce::String label, detail;
    juce::Colour colour;
    content->audioRouteStatus (label, colour, detail);
    // Only a changed width moves the pills. A new colour or a text of equal width needs just the
    // repaint that set already asks for.
    const int before = statusPill->preferredWidth();
    statusPill->set (label, colour, detail);
    if (statusPill->preferredWidth() != before)
        layoutTitlePills();
}

//==================================================================== layout
void KaraokeWindow::resized()
{
    const int w = getWidth(), h = getHeight();
    border.setBounds (0, 0, w, h);
    // Indexed by TitleButton, not by screen position. At a width of 1440 the order from the left
    // is mainWindow 1222, back 1262, reload 1296, songPanel 1330, fullScreen 1364 and close 1404.
    const int xs[] = { w - 178, w - 144, w - 110, w - 36, w - 76, w - 218 };
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i] = { xs[i], 6, 28, 26 };
    if (content != nullptr)
        content->setBounds (0, titleHeight, w, juce::jmax (0, h - titleHeight));
    layoutTitlePills();
}

// Works from right to left. With w = 1440 the main-window button is at 1222; a status pill 158
// wide then starts at 1222 - 158 - 14 = 1050, and a score pill 100 wide at 1050 - 100 - 10 = 940.
// A pill that would start too far left is hidden, which leaves that room to the title.
void KaraokeWindow::layoutTitlePills()
{
    ++pillLayouts;
    const int m = buttons[mainWindow].getX();
    const int p = statusPill->preferredWidth();
    const int px = m - p - 14;
    statusPill->setVisible (p > 0 && px > 300);
    statusPill->setBounds (px, 0, p, titleHeight);

    const int s = textWidth (TRANS ("Score"), 12.0f) + 65;
    // A hidden status pill takes no space: the score pill then measures from the button instead.
    const int r = statusPill->isVisible() ? px : m - 4;
    const int sx = r - s - 10;
    scorePill->setVisible (sx > 260);
    scorePill->setBounds (sx, 0, s, titleHeight);
    repaintTitle();
}

// The later test wins, because a visible score pill always lies left of the status pill. In the
// example of 940 above, the text ends at 928.
int KaraokeWindow::titleRightEdge() const
{
    int t = buttons[mainWindow].getX() - 10;
    if (statusPill->isVisible())
        t = statusPill->getX() - 12;
    if (scorePill->isVisible())
        t = scorePill->getX() - 12;
    return t;
}

void KaraokeWindow::repaintTitle()
{
    // Limited to the title strip, so hovering and pill changes do not redraw the content below.
    repaint (0, 0, getWidth(), juce::jmin (getHeight(), titleHeight));
}

//==================================================================== painting
void KaraokeWindow::paint (juce::Graphics& g)
{
    const auto& pal = lookAndFeel.palette;
    const int w = getWidth();
    g.fillAll (pal.windowBgBottom);
    if (! mirel::platform::windowHasSystemRoundedCorners (*this))
    {
        g.setColour (pal.sidebarBg);
        g.fillRect (0, 0, w, titleHeight);
    }
    const auto colours = modalHeaderColoursOf (pal);
    drawModalHeader (g, getLocalBounds(), colours, 0, pal.catKaraoke, TRANS ("Sing Karaoke"),
                     TRANS ("Search, sing, save your key and markers for every song"), closeHover, 0, titleRightEdge(), true);

    const bool sideShown = content != nullptr && ! content->library.sideHidden;
    const bool kiosk = isFullScreen();
    const struct
    {
        int button, icon;
        bool on;
    } others[] = { { mainWindow, 85, false }, { back, 74, false }, { reload, 51, false },
                   { songPanel, 92, sideShown }, { fullScreen, kiosk ? 98 : 97, kiosk } };
    // The close button is not in this list; its hover state goes to drawModalHeader instead. A
    // button that is switched on looks the same as a hovered one.
    for (const auto& b : others)
        drawModalCloseButton (g, buttons[(size_t) b.button], b.icon, colours, b.on || hovered == b.button, false);
}

// Drawn after the children, otherwise the content would cover the frame line. Light palettes get a
// stronger line, capped at full opacity: alpha 100 becomes 140, and 200 becomes 255 rather than
// 280.
void KaraokeWindow::paintOverChildren (juce::Graphics& g)
{
    const auto& pal = lookAndFeel.palette;
    const float factor = pal.isDark ? 1.0f : 1.4f;
    g.setColour (pal.sectionBorder.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (pal.sectionBorder.getAlpha() * factor))));
    if (mirel::platform::windowHasSystemRoundedCorners (*this))
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 12.0f, 1.0f);
    else
        g.drawRect (getLocalBounds(), 1);
}

//==================================================================== title bar input
int KaraokeWindow::titleButtonAt (juce::Point<int> p) const
{
    // The rectangles do not overlap, so the search order does not affect the result.
    for (int b : { mainWindow, back, reload, songPanel, fullScreen, close })
        if (buttons[(size_t) b].contains (p))
            return b;
    return none;
}

juce::String KaraokeWindow::getTooltip()
{
    switch (titleButtonAt (getMouseXYRelative()))
    {
        case back: return TRANS ("Back");
        case reload: return TRANS ("Reload the page");
        case songPanel: return TRANS ("Show / hide the song panel");
        case close: return TRANS ("Close");
        case fullScreen: return TRANS ("Full screen");
        case mainWindow: return TRANS ("Show the Mirel main window");
        default: return {};
    }
}

void KaraokeWindow::setHovered (int button)
{
    // Mouse moves arrive constantly; the title is redrawn only when the button under the pointer
    // changes.
    if (button == hovered)
        return;
    hovered = button;
    closeHover = button == close;
    repaintTitle();
}

void KaraokeWindow::mouseMove (const juce::MouseEvent& e)
{
    const int b = titleButtonAt (e.getPosition());
    setMouseCursor (b != none ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    setHovered (b);
}

void KaraokeWindow::mouseExit (const juce::MouseEvent&)
{
    setHovered (none);
}

// Buttons act on the press, not the release. Any other point in the title strip starts a drag, and
// the flag keeps mouseDrag from moving the window after a press elsewhere.
void KaraokeWindow::mouseDown (const juce::MouseEvent& e)
{
    dragging = false;
    switch (titleButtonAt (e.getPosition()))
    {
        case back:
            if (content != nullptr && content->webView != nullptr)
                content->webView->goBack();
            break;
        case reload:
            if (content != nullptr && content->webView != nullptr)
                content->webView->refresh();
            break;
        case songPanel:
            if (content != nullptr)
            {
                content->library.sideHidden = ! content->library.sideHidden;
                // Called after the flag is flipped, so the content already sees the new state.
                content->sidePanelShown();
                repaint (buttons[(size_t) songPanel]);
            }
            break;
        case close: requestClose(); break;
        case fullScreen: toggleFullScreen(); break;
        case mainWindow:
            if (onShowMainWindow)
                onShowMainWindow();
            break;
        default:
            if (e.y < titleHeight)
            {
                dragging = true;
                restoreBounds = {};
                dragger.startDraggingComponent (this, e);
            }
            break;
    }
}

void KaraokeWindow::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        dragger.dragComponent (this, e, &constrainer);
}

void KaraokeWindow::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void KaraokeWindow::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.y >= titleHeight || titleButtonAt (e.getPosition()) != none)
        return;
    const auto screen = getScreenBounds();
    const juce::Displays::Display* best = nullptr;
    int bestOverlap = 0;
    // Picks the display that shows most of the window: with 500 px of its width on one and 940 px
    // on the other, the second wins. An equal overlap keeps the earlier display, and no overlap at
    // all leaves the window alone.
    for (const auto& d : juce::Desktop::getInstance().getDisplays().displays)
    {
        const auto overlap = d.totalArea.getIntersection (screen);
        if (overlap.getWidth() * overlap.getHeight() > bestOverlap)
        {
            bestOverlap = overlap.getWidth() * overlap.getHeight();
            best = &d;
        }
    }
    if (best == nullptr)
        return;
    const auto area = mirel::platform::userAreaOf (*best);
    if (restoreBounds.getWidth() > 0 && restoreBounds.getHeight() > 0 && screen == area)
    {
        setBounds (restoreBounds);
        restoreBounds = {};
        return;
    }
    restoreBounds = screen;
    setBounds (area);
}

// Takes only a plain Escape, and only in full screen. Returning false for everything else lets the
// key travel on to other handlers.
bool KaraokeWindow::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown()
        && isFullScreen())
    {
        toggleFullScreen();
        return true;
    }
    return false;
}
