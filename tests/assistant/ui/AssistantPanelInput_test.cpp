// Real key presses into the assistant panel's input box, through XTest on a server of its own.

#include "assistant/ui/AssistantPanel.h"
#include "support/InstalledLookAndFeel.h"
#include "support/XServerWithWindowManager.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

using assistant::ui::AssistantPanel;

namespace
{
// Shows the panel in a real native window and records what it reports: texts sent and the number
// of close requests. Key presses go through the X server, so they take the route of a user's
// typing.
class AssistantPanelInput : public mireltest::InstalledLookAndFeel
{
protected:
    void SetUp() override
    {
        InstalledLookAndFeel::SetUp();
        // Without a window manager the window may not get the focus, so the test is skipped with
        // the server's reason.
        if (! xserver.hasWindowManager())
            GTEST_SKIP() << xserver.problem().toStdString();
        panel = std::make_unique<AssistantPanel> (lf);
        panel->setSize (360, 600);
        panel->onSend = [this] (const juce::String& t) { sent.add (t); };
        panel->onClose = [this] { ++closes; };
        window = std::make_unique<juce::DocumentWindow> ("Assistant", juce::Colours::black, 0, true);
        window->setUsingNativeTitleBar (true);
        // The window does not own the panel; the fixture's own pointer keeps it.
        window->setContentNonOwned (panel.get(), true);
        window->setTopLeftPosition (40, 40);
        window->setVisible (true);
        window->toFront (true);
        ASSERT_TRUE (mireltest::runMessageLoopUntil ([this] { return panel->isShowing(); }, 3000));
        mireltest::runMessageLoopFor (200);
        panel->focusInput();
        // Keys pressed before the box has the focus would go elsewhere, so setup waits for it.
        ASSERT_TRUE (mireltest::runMessageLoopUntil ([this] { return panel->getInputBox().hasKeyboardFocus (false); }, 2000));
    }

    void TearDown() override
    {
        // A skipped test comes here without a window. Otherwise the content is detached before
        // either object is destroyed.
        if (window != nullptr)
            window->clearContentComponent();
        window.reset();
        panel.reset();
        InstalledLookAndFeel::TearDown();
    }

    void type (const juce::String& text)
    {
        for (auto c : text)
        {
            // Only small letters and spaces can be typed; any other character is sent as a space.
            unsigned long sym = XK_space;
            if (c >= 'a' && c <= 'z')
                sym = XK_a + (unsigned long) (c - 'a');
            ASSERT_TRUE (xserver.tapKey (sym));
        }
        settle();
    }
    void tap (unsigned long sym, int mods = 0)
    {
        ASSERT_TRUE (xserver.tapKey (sym, mods));
        settle();
    }
    // Key events arrive through the message loop, so it has to run before a test looks at the
    // outcome.
    static void settle() { mireltest::runMessageLoopFor (150); }
    juce::String boxText() { return panel->getInputBox().getText(); }

    std::unique_ptr<AssistantPanel> panel;
    std::unique_ptr<juce::DocumentWindow> window;
    juce::StringArray sent;
    int closes = 0;
};
} // namespace

TEST_F (AssistantPanelInput, ReturnSendsTrimmedTextOnceAndBlanksStay)
{
    type ("   ");
    tap (XK_Return);
    EXPECT_TRUE (sent.isEmpty());
    // Blank text is neither sent nor removed.
    EXPECT_EQ (boxText(), "   ");

    panel->getInputBox().clear();
    type (" less echo ");
    tap (XK_Return);
    EXPECT_EQ (sent, juce::StringArray ("less echo"));
    EXPECT_TRUE (boxText().isEmpty());

    // While busy Return sends nothing and the text stays.
    panel->setBusy (true);
    type ("more air");
    tap (XK_Return);
    EXPECT_EQ (sent.size(), 1);
    EXPECT_EQ (boxText(), "more air");
}

TEST_F (AssistantPanelInput, ShiftReturnAddsLinesAndTheBoxGrowsToFour)
{
    const int emptyHeight = panel->getInputBox().getHeight();
    std::vector<int> heights;
    type ("one");
    for (int line = 2; line <= 6; ++line)
    {
        tap (XK_Return, juce::ModifierKeys::shiftModifier);
        type ("more");
        // The first entry is for two lines, so heights[2] belongs to four.
        heights.push_back (panel->getInputBox().getHeight());
    }
    EXPECT_TRUE (sent.isEmpty());
    EXPECT_EQ (juce::StringArray::fromLines (boxText()).size(), 6);
    EXPECT_GT (heights[0], emptyHeight);   // two lines
    EXPECT_GT (heights[2], heights[1]);    // four lines
    EXPECT_EQ (heights[3], heights[2]);    // five lines: it scrolls instead
    EXPECT_EQ (heights[4], heights[2]);
    // The box grows upwards: its lower edge stays 10 px above the panel's.
    EXPECT_EQ (panel->getInputBox().getBottom(), panel->getHeight() - 10); // the window manager may size the window
}

TEST_F (AssistantPanelInput, EscapeInTheBoxOrOnThePanelCloses)
{
    tap (XK_Escape);
    EXPECT_EQ (closes, 1);
    // Moves the focus out of the box, so the second Escape reaches the panel itself. Passing false
    // leaves out focused children.
    panel->grabKeyboardFocus();
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([this] { return panel->hasKeyboardFocus (false); }, 2000));
    tap (XK_Escape);
    EXPECT_EQ (closes, 2);
}
