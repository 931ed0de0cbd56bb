#include "karaoke/ui/KaraokeWindow.h"

#include "ModernLookAndFeel.h"
#include "I18n.h"
#include "ui/LaterVersionPage.h"
#include "ui/StandInWindow.h"
#include "ui/StudioToast.h"

KaraokeWindow::KaraokeWindow (LarimonAudioProcessor& p, ModernLookAndFeel& l)
    : juce::DocumentWindow (TRANS ("Sing Karaoke"), l.palette.windowBgBottom,
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      processor (p),
      lookAndFeel (l)
{
    juce::ignoreUnused (processor);
    setLookAndFeel (&lookAndFeel);
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setContentOwned (new LaterVersionPage (lookAndFeel, NEEDS_TRANS ("Sing Karaoke"),
                                           NEEDS_TRANS ("The karaoke window comes with a later version.")),
                     false);
    setWantsKeyboardFocus (true);
    setSize (openWidth, openHeight);
}

KaraokeWindow::~KaraokeWindow()
{
    setLookAndFeel (nullptr);
}

void KaraokeWindow::showCentredOn (juce::Component& component)
{
    if (! placed)
        setBounds (standin::boundsFor (component.getScreenBounds().getCentre(), openWidth, openHeight));
    placed = true;
    setVisible (true);
    toFront (true);
    grabKeyboardFocus();
}

void KaraokeWindow::showToast (int kind, const juce::String& title, const juce::String& text, int durationMs)
{
    StudioToast::show (kind, title, text, durationMs, nullptr);
}

void KaraokeWindow::setSongKeyForSinger (const juce::String& videoId, int semitones)
{
    songKey = { videoId, juce::jlimit (-12, 12, semitones) };
}

bool KaraokeWindow::findLibrarySong (const juce::String&) const
{
    return false;
}

bool KaraokeWindow::keyPressed (const juce::KeyPress& key)
{
    if (! standin::isCloseKey (key))
        return juce::DocumentWindow::keyPressed (key);
    closeButtonPressed();
    return true;
}

void KaraokeWindow::closeButtonPressed()
{
    setVisible (false);
    if (onClosed)
        onClosed();
}
