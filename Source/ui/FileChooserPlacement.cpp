/*
 * Looks through the open top-level windows for a modal JUCE file dialog and moves it over the
 * owner's window.
 */
#include "ui/FileChooserPlacement.h"

void centreOpenFileDialogOver (juce::Component& owner)
{
    auto* over = owner.getTopLevelComponent();
    if (over == nullptr || ! over->isShowing())
        return;
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (box->isCurrentlyModal (false))
            {
                // Passing the box's own size back changes its position only.
                box->centreAroundComponent (over, box->getWidth(), box->getHeight());
                return;
            }
}
