/*
 * Implements what sits on top of the karaoke window: the status pill in its title bar, the layer
 * that carries toasts, and the question asked before closing. The pill draws only what its set
 * method stored. The toast layer holds no toast itself; it reads the shared StudioToast state
 * under its lock, and its timer follows the window until the toast has run out. The close question
 * computes its card and button rectangles while painting, and its mouse handling tests against
 * them. Its answer leaves through one posted callback.
 */
#include "karaoke/ui/KaraokeWindow.h"

#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "ui/Icons.h"
#include "ui/StudioToast.h"
#include "platform/WindowUtilities.h"

#include <cmath>

namespace
{
juce::Font boldFont (float height) { return juce::Font (height, juce::Font::bold); }

// Shift, Ctrl or Alt disqualifies the key, so such combinations do not answer the close question.
bool plainKey (const juce::KeyPress& key, int code)
{
    const auto m = key.getModifiers();
    return key.getKeyCode() == code && ! m.isShiftDown() && ! m.isCtrlDown() && ! m.isAltDown();
}
} // namespace

//==================================================================== status pill
KaraokeWindow::StatusPill::StatusPill (ModernLookAndFeel& l) : lookAndFeel (l) {}

int KaraokeWindow::StatusPill::preferredWidth() const
{
    if (text.isEmpty())
        return 0;
    // The 58 px are the 46 before the text, for dot and icon, and 12 after it, matching paint. A
    // text 83.4 px wide gives 84 + 58 = 142, of which paint leaves exactly 84 for the text.
    return (int) std::ceil (boldFont (12.0f).getStringWidthFloat (text)) + 58;
}

bool KaraokeWindow::StatusPill::set (const juce::String& newText, juce::Colour newColour, const juce::String& detail)
{
    // The status may be set repeatedly with the same values; leaving here saves the repaint.
    if (newText == text && newColour == dotColour && detail == getTooltip())
        return false;
    text = newText;
    dotColour = newColour;
    setTooltip (detail);
    repaint();
    return true;
}

void KaraokeWindow::StatusPill::paint (juce::Graphics& g)
{
    // Counted before the empty check, so a paint that draws nothing counts too.
    ++paints;
    if (text.isEmpty())
        return;
    const auto& pal = lookAndFeel.palette;
    // The pill is 24 px high and centred in its component: a title bar 38 px high puts its top at
    // 7.
    const float w = (float) getWidth(), top = (float) ((getHeight() - 24) / 2);
    g.setColour (isMouseOver() ? pal.controlHover : pal.comboBg);
    g.fillRoundedRectangle (0.0f, top, w, 24.0f, 12.0f);
    g.setColour (pal.comboBorder);
    g.drawRoundedRectangle (0.5f, top + 0.5f, w - 1.0f, 23.0f, 12.0f, 1.0f);

    const float x0 = 12.0f, y0 = top + 8.0f;
    // A faint 13 px disc behind the 8 px dot; the offset of 2.5 on each side keeps the two
    // concentric.
    g.setColour (dotColour.withAlpha ((juce::uint8) 64));
    g.fillEllipse (x0 - 2.5f, y0 - 2.5f, 13.0f, 13.0f);
    g.setColour (dotColour);
    g.fillEllipse (x0, y0, 8.0f, 8.0f);
    StudioIcons::drawIcon (g, 59, { 26.5f, top + 5.5f, 13.0f, 13.0f }, pal.textSecondary, 1.8f);

    g.setColour (pal.textPrimary);
    g.setFont (boldFont (12.0f));
    g.drawText (text, juce::Rectangle<float> (46.0f, top, w - 58.0f, 24.0f), juce::Justification::centredLeft, true);
}

//==================================================================== toast layer
KaraokeWindow::ToastLayer::ToastLayer (KaraokeWindow& o) : owner (o)
{
    setOpaque (false);
}

juce::Rectangle<int> KaraokeWindow::ToastLayer::placeFor (juce::Rectangle<int> b)
{
    // A window 1440 px wide gets a layer of 640, starting 400 px from its left edge. One narrower
    // than 640 is covered across its full width.
    const int width = juce::jmin (b.getWidth(), 640);
    return { b.getX() + (b.getWidth() - width) / 2, b.getY() + titleHeight, width, 92 };
}

void KaraokeWindow::ToastLayer::place()
{
    setBounds (placeFor (owner.getScreenBounds()));
}

void KaraokeWindow::ToastLayer::paint (juce::Graphics& g)
{
    StudioToast::paint (g, getLocalBounds(), this);
    // Without a compositor the see-through rest would be black: only the toast shows.
    if (auto* peer = getPeer(); peer != nullptr && ! mirel::platform::hasCompositingManager())
    {
        juce::Rectangle<int> toast;
        {
            // The lock is held only to copy the rectangle; scaling and the platform call run
            // without it. No toast gives an empty rectangle, which hides everything.
            auto& state = StudioToast::state();
            const juce::ScopedLock held (state.lock);
            toast = state.showing ? state.toastBounds : juce::Rectangle<int>();
        }
        const auto scale = (float) peer->getPlatformScaleFactor();
        // Toast bounds are logical, the native area is physical. At a scale of 1.5 a toast at 10,
        // 10 of 300 x 60 becomes 15, 15 of 450 x 90; fractions round outwards so that no edge is
        // cut off.
        const auto shown = toast.toFloat().transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer();
        // The native area is set only on a change. The starting value of -1, -1 differs from any
        // empty toast area at the origin, so the first paint always sets it.
        if (shown != visibleArea)
        {
            visibleArea = shown;
            mirel::platform::setVisibleArea (peer->getNativeHandle(), juce::RectangleList<int> (shown));
        }
    }
}

void KaraokeWindow::ToastLayer::mouseDown (const juce::MouseEvent& e)
{
    StudioToast::handleClick (e.getPosition(), this);
}

// Runs on the timer that showToast starts. The layer stays while a toast is showing over it and
// its time is not up: with a duration of 3000 ms it is kept at 2990 and hidden at 3000. A hidden
// owner ends it as well.
void KaraokeWindow::ToastLayer::timerCallback()
{
    bool keep = false;
    {
        auto& state = StudioToast::state();
        const juce::ScopedLock held (state.lock);
        keep = state.showing && (double) (StudioToast::nowMs() - state.current.startMs) < (double) state.current.durationMs
               && state.isOver (this);
    }
    if (keep && owner.isShowing())
    {
        // Placed again on each tick, so the layer follows the window while it is dragged or
        // resized.
        place();
        repaint();
        return;
    }
    stopTimer();
    setVisible (false);
}

//==================================================================== close confirmation
KaraokeWindow::CloseConfirm::CloseConfirm (ModernLookAndFeel& l, std::function<void (bool)> result)
    : onResult (std::move (result)), lookAndFeel (l)
{
    setOpaque (false);
    setWantsKeyboardFocus (true);
}

KaraokeWindow::CloseConfirm::~CloseConfirm()
{
    // Covers destruction without an answer, for example when the window itself goes away. Passing
    // false asks whether it is modal at all, not only whether it is the foremost modal component.
    if (isCurrentlyModal (false))
        exitModalState (0);
}

void KaraokeWindow::CloseConfirm::dismiss (bool result)
{
    if (dismissed)
        return;
    dismissed = true;
    exitModalState (0);
    setVisible (false);
    // The callback destroys this component, so it must not run inside one of its own mouse or key
    // handlers. The posted lambda holds copies of the function and the result and touches no
    // member.
    auto callback = onResult;
    juce::MessageManager::callAsync ([callback, result] {
        if (callback)
            callback (result);
    });
}

void KaraokeWindow::CloseConfirm::paint (juce::Graphics& g)
{
    const auto& pal = lookAndFeel.palette;
    const int w = getWidth(), h = getHeight();
    // The backdrop goes under the dimming layer, so an opaque window still looks like the karaoke
    // window seen through a shade.
    if (backdrop.isValid())
        g.drawImage (backdrop, getLocalBounds().toFloat());
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 140));
    if (roundedCorners)
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 12.0f);
    else
        g.fillAll();

    // Keeps 20 px free on each side when the window is narrow, and never exceeds 440.
    const int cw = juce::jmin (w - 40, 440);
    juce::AttributedString message;
    message.append (TRANS ("The song stops and the music goes back to the system audio."), juce::Font (14.0f),
                    pal.textSecondary);
    juce::TextLayout layout;
    layout.createLayout (message, (float) (cw - 48));
    // The text is laid out first, because its height decides the height of the card.
    const int m = (int) std::ceil (layout.getHeight());

    // The 146 px around the message are 64 above it, a gap of 20, the 40 px buttons and 22 below.
    // A message 17 px high makes a card of 163.
    card = { (w - cw) / 2, (h - m - 146) / 2, cw, m + 146 };
    const auto cf = card.toFloat();
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 89));
    g.fillRoundedRectangle (cf.getX() - 2.0f, cf.getY() + 4.0f, cf.getWidth() + 4.0f, cf.getHeight() + 4.0f, 16.0f);
    g.setColour (pal.sectionBg);
    g.fillRoundedRectangle (cf, 14.0f);
    g.setColour (pal.sectionBorder);
    g.drawRoundedRectangle (cf.reduced (0.5f), 14.0f, 1.0f);

    const juce::Rectangle<float> badge ((float) card.getX() + 24.0f, (float) card.getY() + 22.0f, 30.0f, 30.0f);
    g.setColour (pal.accentRed.withAlpha ((juce::uint8) 36));
    g.fillEllipse (badge);
    StudioIcons::drawIcon (g, 0, badge.withSizeKeepingCentre (15.0f, 15.0f), pal.accentRed, 1.9f);

    g.setColour (pal.textPrimary);
    g.setFont (boldFont (17.0f));
    g.drawText (TRANS ("Close the Sing Karaoke window"), card.getX() + 66, card.getY() + 22, cw - 90, 30,
                juce::Justification::centredLeft, true);
    layout.draw (g, juce::Rectangle<int> (card.getX() + 24, card.getY() + 64, cw - 48, m).toFloat());

    // Both buttons share the inner width with 12 px between them: a card of 440 gives L = 392 and
    // two buttons of 190. When L is odd, the spare pixel goes to the keep button.
    const int y = card.getY() + 64 + m + 20, L = cw - 48, b = (L - 12) / 2;
    keepButton = { card.getX() + 24, y, L - b - 12, 40 };
    closeButton = { card.getX() + 24 + L - b, y, b, 40 };
    drawButton (g, keepButton, TRANS ("Keep singing"), false);
    drawButton (g, closeButton, TRANS ("Close the window"), true);
}

void KaraokeWindow::CloseConfirm::drawButton (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& label,
                                              bool primary) const
{
    const auto& pal = lookAndFeel.palette;
    // The position starts at -1, -1, outside both buttons, so neither looks hovered before the
    // mouse has moved.
    const bool hover = area.contains (lastMouse);
    const auto r = area.toFloat();
    if (primary)
    {
        auto fill = pal.accentRed;
        if (hover)
        {
            // Moves each channel about 13 percent closer to white: 200 becomes 207, and 255 stays
            // 255. Alpha is kept.
            const auto lighten = [] (juce::uint8 c) { return (juce::uint8) juce::roundToInt (255.0 - (255.0 - c) * 0.8695652); };
            fill = juce::Colour (lighten (fill.getRed()), lighten (fill.getGreen()), lighten (fill.getBlue()), fill.getAlpha());
        }
        g.setColour (fill);
        g.fillRoundedRectangle (r, 10.0f);
        g.setColour (pal.onAccent);
    }
    else
    {
        g.setColour (hover ? pal.controlHover : pal.comboBg);
        g.fillRoundedRectangle (r, 10.0f);
        g.setColour (pal.comboBorder);
        g.drawRoundedRectangle (r.reduced (0.5f), 10.0f, 1.0f);
        g.setColour (pal.textPrimary);
    }
    g.setFont (boldFont (14.0f));
    g.drawText (label, area, juce::Justification::centred, true);
}

void KaraokeWindow::CloseConfirm::mouseMove (const juce::MouseEvent& e)
{
    lastMouse = e.getPosition();
    repaint();
}

// A press outside the card counts as keeping the song, while one on the card beside the buttons
// does nothing.
void KaraokeWindow::CloseConfirm::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    if (closeButton.contains (p))
        dismiss (true);
    else if (keepButton.contains (p))
        dismiss (false);
    else if (! card.contains (p))
        dismiss (false);
}

// Escape keeps singing and Return closes the window; dismiss ignores whatever comes after the
// first answer.
bool KaraokeWindow::CloseConfirm::keyPressed (const juce::KeyPress& key)
{
    if (plainKey (key, juce::KeyPress::escapeKey))
    {
        dismiss (false);
        return true;
    }
    if (plainKey (key, juce::KeyPress::returnKey))
    {
        dismiss (true);
        return true;
    }
    return false;
}

// Runs when the user clicks something the modal state blocks. The question comes back to the front
// with the focus, so its keys work again.
void KaraokeWindow::CloseConfirm::inputAttemptWhenModal()
{
    toFront (true);
    grabKeyboardFocus();
}
