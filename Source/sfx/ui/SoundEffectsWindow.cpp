#include "sfx/ui/SoundEffectsWindow.h"

#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "quick/QuickActions.h"
#include "I18n.h"
#include "ui/LaterVersionPage.h"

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
    setSize (520, 300);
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
        auto area = getBounds().withPosition (anchor.getRight() - getWidth() - 24, anchor.getY() + 48);
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (anchor))
            area = area.constrainedWithin (display->userArea);
        setBounds (area);
    }
    setVisible (true);
    toFront (true);
    startTimer (250);
    if (onVisibilityChanged)
        onVisibilityChanged();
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
