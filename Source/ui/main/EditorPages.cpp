// The two pages of the program's window: switching, the Livestream page's own window and the
// window size each page keeps.
#include "ui/main/PluginEditor.h"

#include "LiveStudioHooks.h"
#include "platform/WindowUtilities.h"

// The override wins over the real displays; the fixed 3840 x 2400 area is the answer when JUCE
// reports no display for the rectangle.
juce::Rectangle<int> LarimonAudioProcessorEditor::displayUserAreaFor (juce::Rectangle<int> screenBounds) const
{
    if (pages.userAreaOverride)
        return pages.userAreaOverride (screenBounds);
    if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (screenBounds))
        return mirel::platform::userAreaOf (*display);
    return { 0, 0, 3840, 2400 };
}

void LarimonAudioProcessorEditor::showPage (int page, bool showOutputScreen)
{
    // No page is made while the tab is not offered (plug-in, not available, turned off by the server).
    if (page == 1 && ! isLivestreamTabOffered())
        return;

    // 1. the assistant panel closes when the page changes
    if ((page == 1) != liveTabActive && inputs.assistantVisible)
        showAssistantPanel (false);

    // 2. the page is made on first use
    if (page == 1 && livePage == nullptr)
        if (auto factory = makeLivePage.load())
            if ((livePage = factory (processor, *lookAndFeel)) != nullptr)
            {
                livePage->setOpaque (true);
                wireLivePage();
                // Added hidden; the setVisible call further down shows it once the page has really
                // been switched.
                addChildComponent (*livePage);
            }

    // 3. a page in its own window is brought forward; this window keeps its page
    if (livePage != nullptr && livePage->isDetached())
    {
        // liveTabActive and the window size are left alone on this path, because the page is not
        // inside this window.
        if (page == 1)
        {
            if (showOutputScreen)
                livePage->showScreen (mrlive::Screen::output);
            livePage->bringDetachedWindowToFront();
        }
        repaintHeaderAndTabs();
        return;
    }

    // 4, 5, 6.
    const bool wasLive = liveTabActive;
    liveTabActive = page == 1;
    if (livePage != nullptr)
    {
        if (page == 1 && showOutputScreen)
            livePage->showScreen (mrlive::Screen::output);
        livePage->setVisible (page == 1);
        if (page == 1)
            livePage->toFront (false);
    }
    // Guarded so that a second showPage (1) does not run the switch again, which would store the
    // Livestream size as sizeOnSingPage.
    if (wasLive != liveTabActive)
        switchWindowSizeForPage (page);
    // Called even when the page did not change, since setBounds triggers resized only for a new
    // size.
    resized();
    repaintHeaderAndTabs();
}

void LarimonAudioProcessorEditor::wireLivePage()
{
    // The callbacks are stored in the page and may outlive the editor; a SafePointer turns null
    // when the editor is deleted, a plain this would dangle.
    juce::Component::SafePointer<LarimonAudioProcessorEditor> safe (this);
    livePage->onCameraPillChanged = [safe] {
        if (safe != nullptr)
        {
            safe->resized();
            safe->repaintHeaderAndTabs();
        }
    };
    livePage->onDetachedChanged = [safe] (bool detached) {
        auto* e = safe.getComponent();
        if (e == nullptr || e->livePage == nullptr)
            return;
        // Back in this window: the page becomes a child again, and because detaching cleared
        // liveTabActive, showPage sees a change and restores the Livestream size.
        if (! detached)
        {
            e->addChildComponent (*e->livePage);
            e->showPage (1, false);
            return;
        }
        if (e->liveTabActive)
        {
            e->liveTabActive = false;
            e->switchWindowSizeForPage (0);
        }
        e->resized();
        e->requestRepaint();
    };
    livePage->onShowMainWindow = [safe] {
        if (safe != nullptr)
            safe->bringToFront();
    };
}

void LarimonAudioProcessorEditor::switchWindowSizeForPage (int page)
{
    auto* top = getTopLevelComponent();
    if (page == 1)
    {
        const auto area = displayUserAreaFor (top->getScreenBounds());
        // The size of the page being left must be saved before setBounds below overwrites it.
        sizeOnSingPage = { getWidth(), getHeight() };
        updateSizeLimits();
        // The first visit grows the window to at least 1240 x 820: 1300 x 700 becomes 1300 x 820.
        // Later visits reuse the size stored on leaving.
        auto target = sizeOnLivePage.isEmpty()
                          ? juce::Rectangle<int> (juce::jmax (1240, getWidth()), juce::jmax (820, getHeight()))
                          : sizeOnLivePage;
        // The inner jmax keeps the upper limit from falling below the lower one, which jlimit does
        // not allow: an area 700 wide still gives 760.
        const int w = juce::jlimit (760, juce::jmax (760, area.getWidth()), target.getWidth());
        const int h = juce::jlimit (600, juce::jmax (600, area.getHeight()), target.getHeight());
        setBounds (getX(), getY(), w, h);
        // The larger window may now reach past the screen edge, so it is moved back into the area,
        // but only if the top component is itself a desktop window.
        if (top->isOnDesktop())
            top->setTopLeftPosition (top->getBounds().constrainedWithin (area).getPosition());
        if (context.application && liveResizeBorder == nullptr)
        {
            juce::ComponentBoundsConstrainer* constrainer = getConstrainer();
            // The border drags the top window, so that window's own constrainer is preferred; the
            // editor's is used when the top component is not a ResizableWindow.
            if (auto* resizable = dynamic_cast<juce::ResizableWindow*> (top))
                constrainer = resizable->getConstrainer();
            liveResizeBorder = std::make_unique<juce::ResizableBorderComponent> (top, constrainer);
            liveResizeBorder->setBorderThickness (juce::BorderSize<int> (5));
            addChildComponent (*liveResizeBorder);
        }
    }
    else
    {
        sizeOnLivePage = { getWidth(), getHeight() };
        updateSizeLimits();
        // Just the width is restored from the saved size, held to 760..1440; the height comes from
        // contentHeight.
        const int w = juce::jlimit (760, 1440, sizeOnSingPage.isEmpty() ? getWidth() : sizeOnSingPage.getWidth());
        setBounds (getX(), getY(), w, contentHeight);
    }
    if (liveResizeBorder != nullptr)
        liveResizeBorder->setVisible (page == 1);
}
