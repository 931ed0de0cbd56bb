/*
 * Draws a read-only list of take folders and runs the single video maker window that hosts it.
 * openVideoMakerForTake loads the take's edit and calls openVideoMakerWindow, which replaces an
 * open maker, builds the new one and places it; the edit callback and the owner to restore are
 * added afterwards. A function-local SafePointer tracks the open window and turns null when that
 * window is deleted, so closing needs no bookkeeping.
 */
#include "takes/ui/TakeToolPages.h"

#include "takes/SessionRecorder.h"
#include "takes/TakeFolders.h"
#include "I18n.h"
#include "ui/StandInWindow.h"

TakeListPage::TakeListPage (ModernLookAndFeel& lf, const juce::String& h, const juce::File& selected)
    : lookAndFeel (lf), heading (h)
{
    takes = takes::listTakeFolders (getRecordingsFolder(), 0);
    if (selected != juce::File())
        selectedIndex = takes.indexOf (selected);
    // The height is 64 plus 28 per row plus 8, for 1 to 12 rows: no takes gives 100, which leaves
    // a row for the placeholder text, and 20 takes give 408.
    const int rows = juce::jmax (1, juce::jmin (12, takes.size()));
    setSize (560, 64 + rows * 28 + 8);
}

void TakeListPage::setTakes (const juce::Array<juce::File>& list, int selected)
{
    takes = list;
    selectedIndex = juce::isPositiveAndBelow (selected, takes.size()) ? selected : -1;
    setSize (getWidth(), 64 + juce::jmax (1, juce::jmin (12, takes.size())) * 28 + 8);
    repaint();
}

void TakeListPage::paint (juce::Graphics& g)
{
    const auto& pal = lookAndFeel.palette;
    auto area = getLocalBounds().reduced (16, 8);
    g.setColour (pal.textSecondary);
    g.setFont (juce::Font (13.5f));
    g.drawFittedText (heading, area.removeFromTop (40), juce::Justification::centredLeft, 2);
    area.removeFromTop (8);
    if (takes.isEmpty())
    {
        g.setColour (pal.textMuted);
        g.drawText (TRANS ("No takes yet"), area.removeFromTop (28), juce::Justification::centredLeft, true);
        return;
    }
    // Takes past the twelfth stay in the list but get no row; this limit has to match the one used
    // for the height.
    for (int i = 0; i < juce::jmin (12, takes.size()); ++i)
    {
        auto row = area.removeFromTop (28);
        if (i == selectedIndex)
        {
            g.setColour (pal.accentBlue.withAlpha (0.18f));
            g.fillRoundedRectangle (row.toFloat(), 6.0f);
        }
        g.setColour (i == selectedIndex ? pal.textPrimary : pal.textSecondary);
        g.setFont (juce::Font (13.5f, i == selectedIndex ? juce::Font::bold : juce::Font::plain));
        g.drawText (takes[i].getFileName(), row.reduced (10, 0), juce::Justification::centredLeft, true);
    }
}

namespace
{
juce::Component::SafePointer<VideoMakerWindow>& openWindow()
{
    static juce::Component::SafePointer<VideoMakerWindow> window;
    return window;
}
} // namespace

VideoMakerWindow::VideoMakerWindow (ModernLookAndFeel& lf, const juce::File& takeFolder,
                                    std::function<void (const juce::File&)> edit)
    : juce::DocumentWindow (TRANS ("Make a video"), lf.palette.windowBgTop, juce::DocumentWindow::closeButton),
      onEditTake (std::move (edit))
{
    setUsingNativeTitleBar (true);
    // The window owns the page and deletes it. The false keeps the window from adopting the page's
    // size, so the setSize below sizes the page instead.
    setContentOwned (new TakeListPage (lf, TRANS ("Video from \"%name%\": the video maker comes later.")
                                               .replace ("%name%", takeFolder.getFileName()),
                                       takeFolder),
                     false);
    setWantsKeyboardFocus (true);
    setSize (openWidth, openHeight);
}

VideoMakerWindow::~VideoMakerWindow()
{
    // The owner can be destroyed before the maker; the SafePointer is null then and nothing is
    // shown.
    if (auto* o = owner.getComponent())
        o->setVisible (true);
}

void VideoMakerWindow::closeButtonPressed()
{
    // Needs a window made with new, and nothing may touch its members after this.
    delete this;
}

bool VideoMakerWindow::keyPressed (const juce::KeyPress& key)
{
    if (! standin::isCloseKey (key))
        return juce::DocumentWindow::keyPressed (key);
    // Gone after the key's dispatch.
    juce::Component::SafePointer<VideoMakerWindow> self (this);
    // Deleting the window right here would destroy it while JUCE is still handling its key. The
    // SafePointer covers a window closed some other way before the message runs.
    juce::MessageManager::callAsync ([self] {
        if (auto* w = self.getComponent())
            w->closeButtonPressed();
    });
    return true;
}

VideoMakerWindow* openVideoMakerWindow()
{
    return openWindow().getComponent();
}

VideoMakerWindow* openVideoMakerWindow (LarimonAudioProcessor&, ModernLookAndFeel& lf, const juce::File& takeFolder,
                                        const TakeEdit& document, bool hasEdits, juce::Rectangle<int> anchorArea)
{
    // Checked before the old window goes, so a missing folder leaves an open maker alone.
    if (! takeFolder.isDirectory())
        return nullptr;
    // Deleting the old maker shows its owner again, so openVideoMakerForTake can then find that
    // window visible and hide it for the new maker.
    if (auto* old = openWindow().getComponent())
        delete old;
    auto* window = new VideoMakerWindow (lf, takeFolder, {});
    window->document = document;
    window->hasEdits = hasEdits;
    openWindow() = window;
    juce::Point<int> centre;
    if (! anchorArea.isEmpty())
        centre = anchorArea.getCentre();
    else if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        centre = display->userArea.getCentre();
    window->setBounds (standin::boundsFor (centre, VideoMakerWindow::openWidth, VideoMakerWindow::openHeight));
    window->setVisible (true);
    window->toFront (true);
    window->grabKeyboardFocus();
    return window;
}

bool openVideoMakerForTake (LarimonAudioProcessor& processor, ModernLookAndFeel& lf, const juce::File& takeFolder,
                            juce::Component* anchor, std::function<void (const juce::File&)> onEditTake, bool hideOwner)
{
    const bool showing = anchor != nullptr && anchor->isShowing();
    auto* window = openVideoMakerWindow (processor, lf, takeFolder, loadTakeEdit (takeFolder), false,
                                         showing ? anchor->getScreenBounds() : juce::Rectangle<int>());
    if (window == nullptr)
        return false;
    window->onEditTake = std::move (onEditTake);
    // The window holding the anchor stays hidden until the maker closes.
    if (auto* top = anchor != nullptr ? anchor->getTopLevelComponent() : nullptr;
        hideOwner && top != nullptr && top != window && top->isVisible())
    {
        // Recorded only for a window that was visible here, so closing the maker does not reveal
        // one that was already hidden.
        window->owner = top;
        top->setVisible (false);
    }
    return true;
}
