#include "sfx/ui/SoundEffectsWindow.h"

#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "quick/QuickActions.h"
#include "I18n.h"
#include "ui/LaterVersionPage.h"
#include "ui/StandInWindow.h"

SoundEffectsWindow::SoundEffectsWindow (LarimonAudioProcessor& p, ModernLookAndFeel& l, StudioModal&)
    : juce::DocumentWindow (TRANS ("PK Effects"), l.palette.windowBgBottom, juce::DocumentWindow::closeButton),
      processor (p),
      lookAndFeel (l)
{
    setLookAndFeel (&lookAndFeel);
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setContentOwned (new LaterVersionPage (lookAndFeel, NEEDS_TRANS ("PK Effects"),
                                           NEEDS_TRANS ("The sound pads window comes with a later version.")),
                     false);
    setWantsKeyboardFocus (true);
    setSize (openWidth, openHeight);
}

SoundEffectsWindow::~SoundEffectsWindow()
{
    stopTimer();
    setLookAndFeel (nullptr);
}

void SoundEffectsWindow::showNear (juce::Component& component)
{
    const auto* quick = processor.quickActions.get();
    if (quick != nullptr && quick->fxWindow.getWidth() > 0 && quick->fxWindow.getHeight() > 0)
        setBounds (quick->fxWindow);
    else
    {
        // Over the right-hand part of the component, inside its display.
        const auto anchor = component.getScreenBounds();
        const auto wanted = juce::Rectangle<int> (openWidth, openHeight)
                                .withPosition (anchor.getRight() - openWidth - 24, anchor.getY() + 48);
        setBounds (standin::boundsFor (wanted.getCentre(), openWidth, openHeight));
    }
    setVisible (true);
    toFront (true);
    grabKeyboardFocus();
    startTimer (250);
    if (onVisibilityChanged)
        onVisibilityChanged();
}

bool SoundEffectsWindow::keyPressed (const juce::KeyPress& key)
{
    if (! standin::isCloseKey (key))
        return juce::DocumentWindow::keyPressed (key);
    close();
    return true;
}

void SoundEffectsWindow::close()
{
    if (auto* quick = processor.quickActions.get())
        if (isOnDesktop() && getBounds() != quick->fxWindow)
        {
            quick->fxWindow = getBounds();
            quick->saveAndNotify();
        }
    stopTimer();
    setVisible (false);
    if (onVisibilityChanged)
        onVisibilityChanged();
}
