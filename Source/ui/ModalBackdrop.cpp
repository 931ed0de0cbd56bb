/*
 * Covers a component with a blurred picture of it, fades in over 150 ms and passes clicks to a
 * callback. showOver() attaches the layer and starts a timer, which drives the fade and then slows
 * down to keep the layer in front and matched to its parent's size until hide() detaches it.
 */
#include "ui/ModalBackdrop.h"

#include "ui/ModalHeader.h"

ModalBackdrop::ModalBackdrop (ModernLookAndFeel* lf) : lookAndFeel (lf)
{
    setInterceptsMouseClicks (true, false);
    setOpaque (false);
    setAlwaysOnTop (true);
}

ModalBackdrop::~ModalBackdrop() { hide(); }

void ModalBackdrop::showOver (juce::Component& target)
{
    if (target.getWidth() <= 0 || target.getHeight() <= 0)
        return;
    if (getParentComponent() == &target && isVisible())
    {
        toFront (false);
        return;
    }
    if (auto* p = getParentComponent())
        p->removeChildComponent (this);
    // Detached and hidden before the picture is taken, so that the layer itself is not in it.
    setVisible (false);
    snapshot = blurSnapshot (target, target.getLocalBounds());
    target.addChildComponent (this);
    setBounds (0, 0, target.getWidth(), target.getHeight());
    setAlpha (0.0f);
    setVisible (true);
    toFront (false);
    fadeStart = juce::Time::getMillisecondCounterHiRes();
    startTimer (16);
}

void ModalBackdrop::hide()
{
    stopTimer();
    if (auto* p = getParentComponent())
        p->removeChildComponent (this);
    snapshot = {};
}

void ModalBackdrop::timerCallback()
{
    const double a = juce::jlimit (0.0, 1.0, (juce::Time::getMillisecondCounterHiRes() - fadeStart) / 150.0);
    setAlpha ((float) a);
    if (auto* p = getParentComponent())
    {
        if (p->getChildComponent (p->getNumChildComponents() - 1) != this)
            toFront (false);
        if (getBounds() != p->getLocalBounds())
            setBounds (p->getLocalBounds());
    }
    // The interval test keeps the slow timer from being restarted on each tick.
    if (a >= 1.0 && getTimerInterval() != 200)
        startTimer (200);
}

void ModalBackdrop::paint (juce::Graphics& g)
{
    if (snapshot.isValid())
    {
        // After a resize the old picture is stretched to the new bounds, not taken again.
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (snapshot, getLocalBounds().toFloat());
    }
    g.fillAll (modalTintOf (lookAndFeel->palette));
}

void ModalBackdrop::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}
