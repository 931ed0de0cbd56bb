/*
 * Shows a box that waits for one key combination and hands it to a callback, while the quick
 * actions' global hotkeys are suspended. Keyboard focus drives the rest: it is requested after the
 * component gets a parent, repeated until the window has it, and taken back when an ancestor
 * receives it. A key press is checked, tried with the hotkeys live again, and then either ends the
 * dialog or suspends them once more. The suspended flag belongs to QuickActions, not to this
 * component.
 */
#include "ui/ShortcutCapture.h"

#include "GlobalHotkeys.h"
#include "quick/QuickActions.h"
#include "I18n.h"
#include "ui/KitText.h"

namespace QuickDialogs
{
ShortcutCapture::ShortcutCapture (ModernLookAndFeel& lf, QuickActions& quick, juce::KeyPress initialKey,
                                  std::function<bool (const juce::KeyPress&)> keyHandler, std::function<void()> done)
    : lookAndFeel (lf), quickActions (quick), key (initialKey), onKey (std::move (keyHandler)), onDone (std::move (done))
{
    setWantsKeyboardFocus (true);
    setSize (440, 156);
    if (! quickActions.hotkeysSuspended)
        setSuspended (true);
}

ShortcutCapture::~ShortcutCapture()
{
    // After an accepted key the flag is already off, so the hotkeys are not registered a second
    // time.
    if (quickActions.hotkeysSuspended)
        setSuspended (false);
}

void ShortcutCapture::setSuspended (bool on)
{
    // The flag is set before registerHotkeys, so that this pass runs under the new state.
    quickActions.hotkeysSuspended = on;
    quickActions.registerHotkeys();
}

bool ShortcutCapture::isAcceptable (const juce::KeyPress& k)
{
    const int code = k.getKeyCode();
    if (code == 0)
        return false;
    if (functionKeyNumber (code) > 0 || numberPadDigit (code) >= 0)
        return true;
    const auto mods = k.getModifiers();
    // Ctrl+K passes; K alone or with Shift does not, since as a global hotkey it would swallow
    // ordinary typing.
    return code >= 32 && code <= 126 && (mods.isCtrlDown() || mods.isAltDown());
}

void ShortcutCapture::mouseDown (const juce::MouseEvent&)
{
    grabKeyboardFocus();
}

void ShortcutCapture::parentHierarchyChanged()
{
    // Deferred because the window may not be on screen yet, and guarded because the dialog can be
    // deleted first. 40 repeats at 25 ms keep trying for about a second.
    juce::Component::SafePointer<ShortcutCapture> self (this);
    juce::MessageManager::callAsync ([self] {
        if (self != nullptr)
            self->takeFocusOnceShown (40);
    });
}

// A window that the system has not focused yet ignores the request, and on getting the focus
// gives it to itself: the request is repeated until the dialog holds the focus.
void ShortcutCapture::takeFocusOnceShown (int attemptsLeft)
{
    if (isShowing())
        grabKeyboardFocus();
    // Both views must agree: JUCE's own record of the focused component and the system's focus on
    // the native window.
    if (hasKeyboardFocus (false) && getPeer() != nullptr && getPeer()->isFocused())
        return;
    if (attemptsLeft <= 0)
        return;
    juce::Component::SafePointer<ShortcutCapture> self (this);
    juce::Timer::callAfterDelay (25, [self, attemptsLeft] {
        if (self != nullptr)
            self->takeFocusOnceShown (attemptsLeft - 1);
    });
}

void ShortcutCapture::focusGained (FocusChangeType)
{
    repaint();
}

// The window gives the focus to itself when the system focuses it: the dialog takes it back.
void ShortcutCapture::focusLost (FocusChangeType)
{
    repaint();
    juce::Component::SafePointer<ShortcutCapture> self (this);
    juce::MessageManager::callAsync ([self] {
        // Read later, once the focus change has settled. Only an ancestor loses the focus again;
        // another component, or no focused component at all, is left alone.
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (self != nullptr && focused != nullptr && focused->isParentOf (self.getComponent()) && self->isShowing())
            self->grabKeyboardFocus();
    });
}

bool ShortcutCapture::keyPressed (const juce::KeyPress& k)
{
    const auto mods = k.getModifiers();
    // Plain Escape is left unhandled, so it travels on to the parent components, where it can
    // cancel.
    if (k.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
        return false;

    // Kept before the check, so the box shows a refused combination above its message too.
    key = k;
    if (! isAcceptable (k))
    {
        message = TRANS ("Hold Ctrl or Alt and press a letter or number, or use an F-key");
        repaint();
        return true;
    }

    // The hotkeys come back before onKey, so the new one is tried under live conditions. A refusal
    // suspends them again for the next attempt.
    if (quickActions.hotkeysSuspended)
        setSuspended (false);
    const bool stored = onKey == nullptr || onKey (k);
    if (! stored)
    {
        setSuspended (true);
        message = TRANS ("Another app already uses this shortcut - try another one");
        repaint();
        return true;
    }
    if (onDone)
        onDone();
    return true;
}

void ShortcutCapture::paint (juce::Graphics& g)
{
    const auto& p = lookAndFeel.palette;
    const float w = (float) getWidth(), h = (float) getHeight();
    const float boxHeight = juce::jmin (h, 64.0f);

    g.setColour (p.comboBg);
    g.fillRoundedRectangle (2.0f, 2.0f, w - 4.0f, boxHeight - 4.0f, 10.0f);
    g.setColour (hasKeyboardFocus (false) ? p.accentBlue : p.comboBorder);
    // Half of the 1.5 px stroke lies outside its path, so the 2.75 inset puts its outer edge at 2,
    // flush with the fill.
    g.drawRoundedRectangle (2.75f, 2.75f, w - 5.5f, boxHeight - 5.5f, 10.0f, 1.5f);

    const bool hasKey = key.getKeyCode() != 0;
    g.setColour (hasKey ? p.textPrimary : p.textMuted);
    g.setFont (juce::Font (22.0f, juce::Font::bold));
    g.drawText (hasKey ? hotkeyDisplayText (key) : TRANS ("Press the keys now..."),
                juce::Rectangle<float> (2.0f, 2.0f, w - 4.0f, boxHeight - 4.0f), juce::Justification::centred, true);

    float y = 74.0f;
    const juce::Font small (12.0f, juce::Font::plain);
    if (message.isNotEmpty())
    {
        const float lineHeight = juce::jmin (h - 74.0f, 20.0f);
        mrlive::kit::drawText (g, message, small, p.accentAmber, { 0.0f, y, w, lineHeight }, juce::Justification::centredLeft);
        y += lineHeight;
    }
    const auto hint = TRANS ("Shortcuts also work while TikTok Live Studio, OBS or a game is in front. Esc cancels.");
    // At the height of 156 with a message, the hint starts at 94 and gets min (62, 12 * 3 + 2) =
    // 38 px, room for three lines.
    const float hintHeight = juce::jmin (h - y, small.getHeight() * 3.0f + 2.0f);
    if (hintHeight <= 0.0f)
        return;
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (juce::Rectangle<float> (0.0f, y, w, hintHeight).getSmallestIntegerContainer());
    mrlive::kit::drawText (g, hint, small, p.textSecondary, { 0.0f, y, w, hintHeight }, juce::Justification::topLeft);
}
} // namespace QuickDialogs
