/*
 * Runs a dialog card as a child that covers its whole parent. Construction takes a picture of the
 * parent, joins it, lays out the card and starts a fade; from then on the object listens to the
 * size of both parent and content. A close by the user goes through closeByUser to dismiss, which
 * hides the dialog at once and deletes it from a later message. If the parent is destroyed first,
 * the dialog deletes itself on the spot without calling onClose.
 */
#include "ui/OverlayDialog.h"

#include "ui/ModalHeader.h"

#include <cmath>

juce::Component::SafePointer<OverlayDialog> OverlayDialog::show (juce::Component& parent, ModernLookAndFeel* lookAndFeel,
                                                                 juce::String title, int icon,
                                                                 std::unique_ptr<juce::Component> content, int width,
                                                                 std::function<void()> onClose)
{
    // Nobody else owns the new object. The SafePointer turns null once the dialog has deleted
    // itself, so callers must test it before use.
    return new OverlayDialog (parent, lookAndFeel, std::move (title), icon, std::move (content), width, std::move (onClose));
}

OverlayDialog::OverlayDialog (juce::Component& p, ModernLookAndFeel* lf, juce::String t, int i,
                              std::unique_ptr<juce::Component> c, int w, std::function<void()> close)
    : lookAndFeel (lf), parent (&p), title (std::move (t)), icon (i), content (std::move (c)), width (w),
      onClose (std::move (close))
{
    setWantsKeyboardFocus (true);
    // Must come before the dialog joins the parent, or the picture would contain the dialog. It is
    // taken once; after a resize of the parent the same picture is stretched.
    snapshot = blurSnapshot (p, p.getLocalBounds());

    if (content != nullptr)
    {
        content->setVisible (true);
        addChildComponent (*content);
    }
    setVisible (true);
    p.addChildComponent (this);
    setBounds (0, 0, p.getWidth(), p.getHeight());
    toFront (true);

    p.addComponentListener (this);
    // From here on, content that changes its own height makes the card grow or shrink and centre
    // itself again.
    if (content != nullptr)
        content->addComponentListener (this);
    layOut();

    setAlpha (0.0f);
    fadeStart = juce::Time::getMillisecondCounterHiRes();
    startTimer (16);

    juce::Component::SafePointer<juce::Component> focusTarget (content.get());
    // Focus waits for the message loop, when the content can be showing. The SafePointer covers a
    // dialog that is gone by then.
    juce::MessageManager::callAsync ([focusTarget] {
        if (focusTarget != nullptr && focusTarget->isShowing() && focusTarget->getWantsKeyboardFocus())
            focusTarget->grabKeyboardFocus();
    });
}

OverlayDialog::~OverlayDialog()
{
    stopTimer();
    if (parent != nullptr)
        parent->removeComponentListener (this);
    if (content != nullptr)
        content->removeComponentListener (this);
    if (auto* p = getParentComponent())
        p->removeChildComponent (this);
    content.reset();
}

void OverlayDialog::layOut()
{
    // Sizing the content below calls componentMovedOrResized, which calls back into this method;
    // the flag stops that recursion.
    if (layingOut)
        return;
    const juce::ScopedValueSetter<bool> guard (layingOut, true);
    const int W = getWidth(), H = getHeight();
    const int C = juce::jmin (width, W - 32);
    int h = 0;
    if (content != nullptr)
    {
        const int cw = juce::jmax (C - 40, 100);
        if (content->getWidth() != cw)
            content->setSize (cw, juce::jmax (1, content->getHeight()));
        // Read after setSize, because content may choose its height from the new width.
        h = content->getHeight();
    }
    // 74 is 54 px above the content, band included, and 20 below. A 1100 x 720 parent, width 520
    // and content 300 high give a card at (290, 173) of 520 x 374, with the content at (310, 227).
    cardBounds = { W / 2 - C / 2, H / 2 - (h + 74) / 2, C, h + 74 };
    if (content != nullptr)
        content->setTopLeftPosition (cardBounds.getX() + 20, cardBounds.getY() + 54);
    repaint();
}

void OverlayDialog::resized() { layOut(); }

juce::Rectangle<int> OverlayDialog::closeButtonBounds() const
{
    // Repeats the rectangle in which drawModalHeader draws the button; the two must stay equal for
    // clicks to land on what is seen.
    return { cardBounds.getRight() - 36, cardBounds.getY() + 6, 28, 26 };
}

void OverlayDialog::timerCallback()
{
    // Opacity follows the clock, not the number of ticks, so late ticks do not lengthen the 150 ms
    // fade: after 75 ms it is 0.5.
    const double a = juce::jlimit (0.0, 1.0, (juce::Time::getMillisecondCounterHiRes() - fadeStart) / 150.0);
    setAlpha ((float) a);
    if (a >= 1.0)
        stopTimer();
}

void OverlayDialog::paint (juce::Graphics& g)
{
    const auto& palette = lookAndFeel->palette;
    if (snapshot.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (snapshot, getLocalBounds().toFloat());
    }
    g.fillAll (modalTintOf (palette));

    const int shadowAlpha = (int) std::round ((palette.isDark ? 0.45 : 0.18) * 255.0);
    juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) shadowAlpha), 28, { 0, 10 }).drawForRectangle (g, cardBounds);

    g.setColour (palette.sectionBg);
    g.fillRoundedRectangle (cardBounds.toFloat(), 12.0f);
    // The two zeros choose the default icon place and right text edge.
    drawModalHeader (g, cardBounds, modalHeaderColoursOf (palette), icon, palette.accentCyan, title, {}, closeHover, 0, 0, true);

    const float alphaScale = palette.isDark ? 1.0f : 1.4f;
    g.setColour (palette.sectionBorder.withAlpha (juce::jmin (1.0f, palette.sectionBorder.getFloatAlpha() * alphaScale)));
    g.drawRoundedRectangle ({ (float) cardBounds.getX() + 0.5f, (float) cardBounds.getY() + 0.5f,
                              (float) juce::jmax (0, cardBounds.getWidth() - 1), (float) juce::jmax (0, cardBounds.getHeight() - 1) },
                            12.0f, 1.0f);
}

void OverlayDialog::mouseMove (const juce::MouseEvent& e)
{
    const bool over = closeButtonBounds().contains (e.getPosition());
    setMouseCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    if (over != closeHover)
    {
        closeHover = over;
        repaint (cardBounds);
    }
}

void OverlayDialog::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    if (closeButtonBounds().contains (p) || ! cardBounds.contains (p))
        closeByUser();
}

bool OverlayDialog::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
        closeByUser();
    // Every key that arrives here is consumed, including Escape with a modifier, so none goes on
    // to the window beneath.
    return true;
}

void OverlayDialog::closeByUser()
{
    if (closing)
        return;
    // The copy keeps the callback alive even if it destroys the parent, and this dialog with it.
    // It runs after dismiss, so it finds the dialog hidden and may open another.
    auto callback = onClose;
    dismiss();
    if (callback)
        callback();
}

void OverlayDialog::dismiss()
{
    if (closing)
        return;
    closing = true;
    setVisible (false);
    juce::Component::SafePointer<OverlayDialog> self (this);
    // Deletion is posted because the caller may be one of this component's own mouse or key
    // handlers. If the parent's end deletes the dialog first, the pointer is null and the delete
    // does nothing.
    juce::MessageManager::callAsync ([self] { delete self.getComponent(); });
}

void OverlayDialog::componentMovedOrResized (juce::Component& c, bool, bool wasResized)
{
    // Moves do not matter, as the dialog's bounds are relative to its parent; layOut itself moves
    // the content too.
    if (! wasResized)
        return;
    if (&c == parent.getComponent())
        setBounds (0, 0, c.getWidth(), c.getHeight());
    else if (&c == content.get())
        layOut();
}

void OverlayDialog::componentBeingDeleted (juce::Component& c)
{
    if (&c == parent.getComponent())
    {
        c.removeComponentListener (this);
        // Cleared so that the destructor leaves the dying parent's listeners alone. No member may
        // be touched after the delete.
        parent = nullptr;
        delete this;
    }
}
