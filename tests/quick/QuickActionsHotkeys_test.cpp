/*
 * Checks system-wide hotkeys against a private X server on which a second client can hold keys
 * too. The tests make the processor themselves, after any grabber they need, since the keys are
 * grabbed while the processor is built; canGrab then tells from outside which keys are taken.
 */
#include "quick/QuickActions.h"

#include "XServerWithoutWindowManager.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

namespace
{
using juce::KeyPress;

constexpr int ctrlAlt = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier;

const unsigned long defaultKeys[] = { XK_n, XK_m, XK_t, XK_v, XK_b, XK_e, XK_0, XK_r, XK_c,
                                      XK_1, XK_2, XK_3, XK_4, XK_5, XK_6, XK_7, XK_8 };

class QuickActionsHotkeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! xserver.available())
            GTEST_SKIP() << "no private X server: " << xserver.problem();
        QuickActions::quickControlsFile().deleteFile();
    }

    void TearDown() override
    {
        // This also runs after a skipped SetUp, when the processor is still null.
        processor.reset();
        xserver.stopGrabber();
    }

    QuickActions& quick() { return *processor->quickActions; }

    std::unique_ptr<LarimonAudioProcessor> processor;
};

TEST_F (QuickActionsHotkeys, DefaultKeysAreGrabbedAndAPressActsOnTheMessageThread)
{
    processor = ProcessorHarness::make();
    EXPECT_TRUE (quick().failedSlots.empty());
    // X gives a key and modifier pair to one client at a time, so a refused grab shows that the
    // processor holds it.
    for (auto symbol : defaultKeys)
        EXPECT_FALSE (xserver.canGrab (symbol, ctrlAlt)) << symbol;

    const bool tuneBefore = quick().isToggleOn (QuickActions::Tune);
    ASSERT_TRUE (xserver.tapKey (XK_t, ctrlAlt));
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return quick().isToggleOn (QuickActions::Tune) != tuneBefore; }, 10000));
    // The press is reported as handled but flips nothing, because the grab already delivers it;
    // acting here too would switch Tune back.
    EXPECT_TRUE (quick().handleKeyPress (KeyPress ('T', ctrlAlt, 0)));
    EXPECT_NE (quick().isToggleOn (QuickActions::Tune), tuneBefore) << "the window leaves a grabbed key to the system";
}

TEST_F (QuickActionsHotkeys, AKeyHeldElsewhereWorksInTheWindow)
{
    ASSERT_TRUE (xserver.startGrabber (XK_m, ctrlAlt));
    processor = ProcessorHarness::make();
    // The binding stays although its grab failed, which is why the window can act on it below.
    EXPECT_EQ (quick().failedSlots, std::set<int> { QuickActions::Mic });
    EXPECT_FALSE (quick().setToggleShortcut (QuickActions::Mic, KeyPress ('M', ctrlAlt, 0)));
    EXPECT_TRUE (quick().setToggleShortcut (QuickActions::Echo, KeyPress ('E', ctrlAlt, 0)));

    EXPECT_TRUE (quick().isToggleOn (QuickActions::Mic));
    EXPECT_TRUE (quick().handleKeyPress (KeyPress ('m', ctrlAlt, 0)));
    EXPECT_FALSE (quick().isToggleOn (QuickActions::Mic));
}

TEST_F (QuickActionsHotkeys, GlobalHotkeysOffGrabsNothing)
{
    processor = ProcessorHarness::make();
    quick().globalHotkeys = false;
    quick().registerHotkeys();
    quick().save();
    for (auto symbol : defaultKeys)
        EXPECT_TRUE (xserver.canGrab (symbol, ctrlAlt)) << symbol;
    EXPECT_TRUE (quick().failedSlots.empty());

    // Assigning alone would build the new processor while the old one still lived.
    processor.reset();
    processor = ProcessorHarness::make(); // the option comes back from the file
    EXPECT_FALSE (quick().globalHotkeys);
    for (auto symbol : defaultKeys)
        EXPECT_TRUE (xserver.canGrab (symbol, ctrlAlt)) << symbol;
}
} // namespace
