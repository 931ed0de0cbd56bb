/*
 * Hosts the live screens, the setup card and the optional window of its own, and passes engine
 * events on as toasts. The constructor builds only the context, the loading panel and the card;
 * the five views follow from a delayed callback, so code that uses them has to check that they
 * exist. A timer compares the engine's counters with the last seen values once a second. The page
 * is a single component that moves between the main window and its own one, and the detached flag
 * tells which.
 */
#include "ui/live/LivePage.h"

#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "camera/LivestreamSupport.h"
#include "ui/StudioToast.h"
#include "ui/live/EditView.h"
#include "ui/live/LiveOnboarding.h"
#include "ui/live/LiveWindow.h"
#include "ui/live/LoadingPanel.h"
#include "ui/live/MaskView.h"
#include "ui/live/OutputView.h"
#include "ui/live/ScenesView.h"
#include "ui/live/StageView.h"

namespace mrlive
{
LivePage::LivePage (LarimonAudioProcessor& p, ModernLookAndFeel& l) : LivePage (p, l, LiveContext::Options())
{
}

LivePage::LivePage (LarimonAudioProcessor& p, ModernLookAndFeel& l, LiveContext::Options options)
    : processor (p), lookAndFeel (l)
{
    // Made first, since the card and the views all keep working on this one context.
    context = std::make_unique<LiveContext> (processor, lookAndFeel, std::move (options));
    setWantsKeyboardFocus (true);
    context->toastAnchor = this;

    // The crash guards: files the engine writes while the risky work runs; left over, they
    // mean the last run ended in it.
    const auto folder = context->dataFolder();
    // Both paths are handed over before updatePageVisible first calls updateEngineRunning.
    context->engine->setAiCrashGuardMarker (folder.getChildFile ("ai-running.marker"));
    context->engine->setGpuCrashGuardMarker (folder.getChildFile ("gpu-running.marker"));

    context->onShowScreen = [this] (Screen screen) { showScreen (screen); };

    loadingPanel = std::make_unique<LoadingPanel> (lookAndFeel);
    loadingPanel->startTimer (33);
    addAndMakeVisible (*loadingPanel);

    onboarding = std::make_unique<LiveOnboarding> (*context);
    // The card's height depends on its texts, so the whole page is laid out again when it changes.
    onboarding->onLayoutChanged = [this] { resized(); };
    addChildComponent (*onboarding);
    onboarding->setVisible (! context->state.onboarded);

    repaintStrip();
    context->addChangeListener (this);
    startTimer (1000);

    // Turns null when the page is deleted, so a callback still waiting in the message queue does
    // nothing.
    juce::Component::SafePointer<LivePage> safe (this);
    juce::MessageManager::callAsync ([safe] {
        if (safe != nullptr)
            safe->finishStartup();
    });
    // The delay gives the message loop time to show the loading panel before the views are built.
    juce::Timer::callAfterDelay (60, [safe] {
        if (safe != nullptr)
            safe->createViews();
    });
}

LivePage::~LivePage()
{
    stopTimer();
    // The page may be a child of the window it owns, so it is taken out before the window is
    // destroyed.
    if (window != nullptr)
    {
        if (getParentComponent() == window.get())
            window->removeChildComponent (this);
        window.reset();
    }
    context->removeChangeListener (this);
    // The card and the views refer to the context, so they have to go before it.
    onboarding.reset();
    for (auto& v : views)
        v.reset();
    context.reset();
    loadingPanel.reset();
}

std::unique_ptr<LivePageBase> createLivePage (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel)
{
    return std::make_unique<LivePage> (processor, lookAndFeel);
}

void LivePage::updatePageVisible()
{
    context->pageVisible = isVisible();
    context->updateEngineRunning();
}

void LivePage::finishStartup()
{
    // Runs from the message loop instead of the constructor, so the owner can place the page and
    // set its callbacks before it may move to its own window.
    updatePageVisible();
    if (context->state.detached)
        detachToWindow();
}

void LivePage::visibilityChanged()
{
    // There is nothing to update while the context does not exist, before it is made or after it
    // is released.
    if (context != nullptr)
        updatePageVisible();
}

void LivePage::createViews()
{
    // The views are built once; a second call changes nothing.
    if (views[0] != nullptr)
        return;
    // The order has to match the Screen values, because showScreen uses the value as the index.
    // Mask at 2 and stage at 4 are also addressed by number elsewhere.
    views[0] = std::make_unique<ScenesView> (*context);
    views[1] = std::make_unique<EditView> (*context);
    views[2] = std::make_unique<MaskView> (*context);
    views[3] = std::make_unique<OutputView> (*context);
    views[4] = std::make_unique<StageView> (*context);
    for (auto& v : views)
        addChildComponent (*v);
    loadingPanel.reset();
    resized();
    // Applies the screen that was chosen while there were no views yet.
    showScreen (currentScreen);
    // The views were added after the card and would cover it. False leaves the keyboard focus
    // where it is.
    onboarding->toFront (false);
}

void LivePage::showScreen (Screen screen)
{
    // Stored even when the views are not built, so the choice is not lost.
    currentScreen = screen;
    repaintStrip();
    if (views[0] != nullptr)
        for (size_t i = 0; i < views.size(); ++i)
            views[i]->setVisible (i == (size_t) screen);

    const auto* parent = getParentComponent();
    // With a parent, the parent decides. Without one, the page must be a desktop window that is
    // not minimised. Focus is not asked for while the page is off screen.
    const bool showing = parent != nullptr ? parent->isShowing()
                                           : isOnDesktop() && getPeer() != nullptr && ! getPeer()->isMinimised();
    if (! showing)
        return;
    // The mask view takes keys itself; on the other screens the page keeps the focus so that its
    // own keyPressed gets them.
    if (screen == Screen::mask && views[2] != nullptr)
        views[2]->grabKeyboardFocus();
    else
        grabKeyboardFocus();
}

bool LivePage::isVirtualCameraOn() const
{
    return context->state.virtualCamera && context->engine->isRunning();
}

void LivePage::refreshCameraPill()
{
    const auto status = context->engine->getStatus();
    // On air means the engine runs and has the virtual camera open, not merely that it was asked
    // for.
    const auto next = status.running && status.virtualCameraOpen ? CameraPill::onAirPill() : CameraPill::offPill();
    // This runs at least once a second, so an unchanged pill must not trigger callbacks or
    // repaints.
    if (next == pill)
        return;
    pill = next;
    if (onCameraPillChanged)
        onCameraPillChanged();
    if (window != nullptr)
    {
        window->subtitle = pill.label;
        window->repaint (0, 0, window->getWidth(), LiveWindow::headerHeight);
    }
}

void LivePage::toast (int kind, const juce::String& title, const juce::String& message)
{
    StudioToast::show (kind, title, message, 3600, context->toastAnchor);
}

// Returns 1 if the camera or the output window was already on, 0 if the camera was turned on at
// once, and 2 if the installation had to be called first. Only 0 shows a toast from here.
int LivePage::turnVirtualCameraOn()
{
    auto& s = context->state;
    if (s.virtualCamera || s.captureWindow)
        return 1;
    s.virtualCamera = true;
    if (context->virtualCameraState == 3)
    {
        context->applyCameraSettings();
        refreshCameraPill();
        toast (StudioToast::notice, TRANS ("Mirel Camera on"),
               TRANS ("Pick \"Mirel Camera\" as the camera in TikTok LIVE Studio or OBS. Click the button again to turn it off."));
        return 0;
    }
    context->installVirtualCamera();
    context->applyCameraSettings();
    refreshCameraPill();
    return 2;
}

void LivePage::turnVirtualCameraOff()
{
    context->state.virtualCamera = false;
    // Cleared as well, since turnVirtualCameraOn takes either flag as on and would otherwise
    // return 1 at the next click.
    context->state.captureWindow = false;
    context->applyCameraSettings();
    refreshCameraPill();
    toast (StudioToast::notice, TRANS ("Mirel Camera off"),
           TRANS ("Live apps no longer get Mirel's picture. Click the button to turn it on again."));
}

void LivePage::bringDetachedWindowToFront()
{
    if (window == nullptr || ! detached)
        return;
    if (auto* peer = window->getPeer(); peer != nullptr && peer->isMinimised())
        peer->setMinimised (false);
    window->setVisible (true);
    window->toFront (true);
}

//==================================================================== notices
void LivePage::showAiQualityNotice (const mrcam::EngineStatus& status)
{
    const int events = status.segmentation.changes;
    // The engine counts its changes and this notice appears when the count moves. Two changes
    // between two ticks give one notice, with the latest reason.
    if (events == lastAiEvents)
        return;
    lastAiEvents = events;
    switch (status.segmentation.reason)
    {
        case 1:
            toast (StudioToast::notice, TRANS ("AI background removal uses a lighter quality"),
                   TRANS ("This computer could not keep up, so the picture stays smooth with a faster AI."));
            break;
        case 2:
            toast (StudioToast::headsUp, TRANS ("AI background removal turned off"),
                   TRANS ("This computer is too slow for it right now. The drawn areas are used; you can try again in Mask."));
            break;
        case 3:
        case 4:
            toast (StudioToast::headsUp, TRANS ("AI background removal stopped"),
                   TRANS ("The picture keeps running with the drawn areas. You can try again in Mask."));
            break;
        default: break;
    }
}

void LivePage::showAmbientQualityNotice (const mrcam::EngineStatus& status)
{
    if (status.ambientLowerings == lastAmbientEvents)
        return;
    lastAmbientEvents = status.ambientLowerings;
    // Levels below 2 still show some effects; from 2 on the notice says they are off.
    if (status.ambientLevel < 2)
        toast (StudioToast::notice, TRANS ("Ambient effects made lighter"),
               TRANS ("Fewer particles, so the picture stays smooth on this computer."));
    else
        toast (StudioToast::headsUp, TRANS ("Ambient effects turned off"),
               TRANS ("This computer is busy right now, so Mirel hid the effects to keep the picture smooth. You can turn "
                      "them on again in Edit > Ambient effects."));
}

void LivePage::showStageNotices (const mrcam::EngineStatus& status)
{
    if (status.stageLowerings != lastStageEvents)
    {
        lastStageEvents = status.stageLowerings;
        // A count that returns to 0 is stored without a notice, so going 1, 0, 1 announces both
        // rises.
        if (status.stageLowerings != 0)
            toast (StudioToast::notice, TRANS ("Lighter stage effects"),
                   TRANS ("This computer could not keep up, so the stage now uses fewer effects to keep the picture smooth."));
    }
    // Shown once in the life of the page, and only when the active scene uses mode 1. The test for
    // an empty list has to come before activeSceneRef.
    if (! status.stageShaders && ! stageNoticeShown && ! context->scenes.empty() && context->activeSceneRef().mode == 1)
    {
        stageNoticeShown = true;
        // The context's capability notes, for the status in hand.
        const auto notes = mrcam::describeLivestreamSupport (status.gpu, status.stageShaders);
        toast (StudioToast::headsUp, notes.stageTitle, notes.stageReason);
    }
}

void LivePage::showPictureNotices (const mrcam::EngineStatus& status)
{
    if (status.benchmarksDone != lastPictureEvents)
    {
        lastPictureEvents = status.benchmarksDone;
        // A finished benchmark is always recorded, but only a tier above 0 is worth a notice.
        if (status.effectiveTier > 0)
            toast (StudioToast::notice, TRANS ("Lighter picture for this computer"),
                   TRANS ("The graphics card is slow for a full 1080p picture, so Mirel composes it at a lower resolution to "
                          "keep it smooth. Live apps still get 1080p."));
    }
    if (status.gpuResets != lastGpuResets)
    {
        lastGpuResets = status.gpuResets;
        toast (StudioToast::notice, TRANS ("Picture back"),
               TRANS ("The graphics card was reset (driver update or crash). Mirel started the picture again by itself."));
    }
}

void LivePage::timerCallback()
{
    refreshCameraPill();
    // One snapshot serves all four notices, so they judge the same moment.
    const auto status = context->engine->getStatus();
    showAiQualityNotice (status);
    showAmbientQualityNotice (status);
    showStageNotices (status);
    showPictureNotices (status);
    // Moving or sizing the window can report many bounds in a row; they only set the flag, and the
    // file is written at most once per tick.
    if (liveStateSavePending)
    {
        liveStateSavePending = false;
        context->saveLiveState();
    }
    repaintStrip();
}

void LivePage::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshCameraPill();
}

bool LivePage::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    // Keys 1 to 9 pick scenes 0 to 8, so "3" gives index 2. With Shift, Ctrl or Alt held the key
    // is not taken here. This comes before the stage view, which therefore never gets plain digits
    // from the page.
    if (code >= '1' && code <= '9' && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        context->switchScene (code - '1');
        return true;
    }
    if (currentScreen == Screen::stage && views[4] != nullptr)
        return views[4]->keyPressed (key);
    return false;
}

//==================================================================== own window
juce::Rectangle<int> parseWindowBounds (const juce::String& text)
{
    juce::StringArray parts;
    parts.addTokens (text.trimStart(), ",; \t\r\n", "");
    parts.removeEmptyStrings();
    // A missing number counts as 0, so an empty text gives an empty rectangle, while "100 80 1200
    // 700" gives x, y, width and height in that order.
    const auto at = [&parts] (int i) { return i < parts.size() ? parts[i].getIntValue() : 0; };
    return { at (0), at (1), at (2), at (3) };
}

void LivePage::detachToWindow()
{
    if (detached)
    {
        bringDetachedWindowToFront();
        return;
    }
    // Read before the page moves, because afterwards the top level would be the new window. A page
    // without a parent returns itself, which is passed on as no window.
    auto* top = getTopLevelComponent();
    if (window == nullptr)
    {
        // Made once and only hidden on the way back, so the callbacks are set a single time.
        window = std::make_unique<LiveWindow> (lookAndFeel);
        window->onPutBack = [this] { attachToMainWindow(); };
        window->onShowMainWindow = [this] {
            if (onShowMainWindow)
                onShowMainWindow();
        };
        window->onBoundsChanged = [this] (juce::Rectangle<int> r) {
            // The same order and separator that parseWindowBounds reads.
            context->state.windowBounds = juce::String (r.getX()) + " " + juce::String (r.getY()) + " "
                                          + juce::String (r.getWidth()) + " " + juce::String (r.getHeight());
            liveStateSavePending = true;
        };
    }
    window->subtitle = pill.label;
    detached = true;
    window->showWithPage (this, parseWindowBounds (context->state.windowBounds), top != this ? top : nullptr);
    setVisible (true);

    context->state.detached = true;
    context->saveLiveState();
    if (onDetachedChanged)
        onDetachedChanged (true);
    repaintStrip();
    grabKeyboardFocus();
}

void LivePage::attachToMainWindow()
{
    if (! detached)
        return;
    // Cleared before the page leaves the window, so a second call in between returns at once.
    detached = false;
    if (window != nullptr)
    {
        if (getParentComponent() == window.get())
            window->removeChildComponent (this);
        window->setVisible (false);
    }
    context->state.detached = false;
    context->saveLiveState();
    // By now the page has left its window, so the owner is free to take it back in this callback.
    if (onDetachedChanged)
        onDetachedChanged (false);
    repaintStrip();
}
} // namespace mrlive
