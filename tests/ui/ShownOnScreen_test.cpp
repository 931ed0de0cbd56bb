// Whether a component is drawn on screen, with the window's minimised state asked sparingly.
#include "ui/ShownOnScreen.h"

#include "MessagePump.h"
#include "XServerWithWindowManager.h"

#include <gtest/gtest.h>

TEST (ShownOnScreen, FollowsVisibilityAtOnceAndTheMinimisedWindowSoon)
{
    ASSERT_TRUE (xserver.available()) << xserver.problem();
    // Minimising is a request that a window manager carries out, so without one the loop below
    // could wait for a state that doesn't come.
    ASSERT_TRUE (xserver.hasWindowManager());

    juce::Component loose, hiddenChild;
    loose.setSize (50, 50);
    EXPECT_FALSE (isShownOnScreen (loose)) << "no window";

    juce::DocumentWindow window ("Shown", juce::Colours::black, juce::DocumentWindow::allButtons, true);
    // The window takes ownership of content and deletes it; the two children stay on the stack and
    // are only linked to it.
    auto* content = new juce::Component();
    content->setSize (300, 200);
    content->addAndMakeVisible (loose);
    content->addChildComponent (hiddenChild);
    window.setContentOwned (content, true);
    window.setVisible (true);
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return window.isShowing(); }, 5000));

    // Visibility is read on every call; only the minimised state may lag.
    EXPECT_TRUE (isShownOnScreen (loose));
    EXPECT_FALSE (isShownOnScreen (hiddenChild));
    content->setVisible (false);
    EXPECT_FALSE (isShownOnScreen (loose));
    content->setVisible (true);
    EXPECT_TRUE (isShownOnScreen (loose));

    for (bool minimised : { true, false })
    {
        window.setMinimised (minimised);
        ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return window.isMinimised() == minimised; }, 5000));
        // Polled for up to two seconds because the answer may trail the window: with minimised
        // true it waits for false, and with false for true.
        EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return isShownOnScreen (loose) == ! minimised; }, 2000))
            << minimised;
        // Asked once, without polling, since the wait above has already seen the new state for its
        // child.
        EXPECT_EQ (isShownOnScreen (*content), ! minimised);
        EXPECT_FALSE (isShownOnScreen (hiddenChild));
    }
}
