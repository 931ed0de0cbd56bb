/*
 * Runs the shortcut capture dialog against a private X server and checks both what the dialog
 * reports and which key combinations are really grabbed there. The fixture builds a processor with
 * default bindings, and tests either own a bare dialog or open one inside a modal whose callback
 * assigns keys to Reverb. Both callbacks leave traces in shared counters, and grabs are probed
 * from outside. The hotkeys are released while a dialog exists and return once it is destroyed, so
 * grab checks depend on the dialog's lifetime.
 */
#include "ui/ShortcutCapture.h"

#include "quick/QuickActions.h"
#include "support/InstalledLookAndFeel.h"
#include "support/ScreenInput.h"
#include "ProcessorHarness.h"
#include "I18n.h"
#include "ui/StudioModal.h"
#include "support/XServerWithoutWindowManager.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

namespace
{
using juce::KeyPress;
using juce::ModifierKeys;

constexpr int ctrlAlt = ModifierKeys::ctrlModifier | ModifierKeys::altModifier;
// Both texts are compared after TRANS, so they must match the dialog's untranslated strings
// character for character.
const juce::String hint = "Hold Ctrl or Alt and press a letter or number, or use an F-key";
const juce::String taken = "Another app already uses this shortcut - try another one";

// X key symbols of the default bindings: the six switches, stop all, record and Talk.
const unsigned long defaultKeys[] = { XK_n, XK_m, XK_t, XK_v, XK_b, XK_e, XK_0, XK_r, XK_c };

class ShortcutCaptureTest : public mireltest::InstalledLookAndFeel
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and the test body is not run, but TearDown still is, with
        // processor, modal and capture all null.
        if (! xserver.available())
            GTEST_SKIP() << "no private X server: " << xserver.problem();
        InstalledLookAndFeel::SetUp();
        // Removed before the processor is made, so that a binding left by an earlier test, such as
        // F8 for Reverb, cannot replace the defaults these tests expect.
        QuickActions::quickControlsFile().deleteFile();
        processor = ProcessorHarness::make();
    }

    void TearDown() override
    {
        // The dialogs work on QuickActions, which is reached through the processor, so they go
        // first. The short message loop run lets pending messages finish while the processor is
        // still alive.
        capture.reset();
        modal.reset();
        mireltest::runMessageLoopFor (20);
        processor.reset();
        xserver.stopGrabber();
        InstalledLookAndFeel::TearDown();
    }

    QuickActions& quick() { return *processor->quickActions; }

    // A key that can still be grabbed from outside is held by nobody, so one such key means
    // failure. Pass the symbol of a default key that was rebound as the exception; 0 matches none
    // of the defaults and excludes nothing.
    bool allDefaultKeysGrabbed (unsigned long except = 0)
    {
        for (auto symbol : defaultKeys)
            if (symbol != except && xserver.canGrab (symbol, ctrlAlt))
                return false;
        return quick().failedSlots.empty();
    }

    // Not the opposite of allDefaultKeysGrabbed: with eight of the nine keys held, both return
    // false.
    bool noDefaultKeyGrabbed()
    {
        for (auto symbol : defaultKeys)
            if (! xserver.canGrab (symbol, ctrlAlt))
                return false;
        return true;
    }

    // The dialog for Reverb's shortcut, shown in a compact modal that has the keyboard focus.
    QuickDialogs::ShortcutCapture& showForReverb()
    {
        modal = std::make_unique<StudioModal> (lf);
        auto dialog = std::make_unique<QuickDialogs::ShortcutCapture> (
            lf, quick(), KeyPress(),
            [this] (const KeyPress& k) {
                // Recorded before the assignment is tried, so refused keys count too. The returned
                // result decides whether the dialog finishes or stays open.
                offered.add (k);
                return quick().setToggleShortcut (QuickActions::Reverb, k);
            },
            [this] {
                ++done;
                modal->close();
            });
        // Ownership moves into the modal below, so a plain pointer is kept for use here, while the
        // safe pointer turns null when the dialog is deleted. Tests wait for that null to know it
        // has gone.
        auto* raw = dialog.get();
        shown = raw;
        modal->showCompact ("Set shortcut", "Reverb", 8, std::move (dialog), 480);
        // Component focus alone is not enough: the X server sends key presses to the focused
        // window, so the modal's native window must have the focus as well.
        const auto focused = [&] { return raw->hasKeyboardFocus (false) && modal->getPeer() != nullptr && modal->getPeer()->isFocused(); };
        EXPECT_TRUE (mireltest::runMessageLoopUntil (focused, 10000));
        // The first keys after the window took the focus may be lost: a bare letter (refused
        // with the hint) is typed until one arrives.
        bool arrived = false;
        // At most 20 tries of 250 ms, about 5 seconds. Being refused, the letter neither closes
        // the dialog nor reaches the callback, so callers still start with no offered keys.
        for (int i = 0; i < 20 && ! arrived; ++i)
            arrived = xserver.tapKey (XK_a)
                      && mireltest::runMessageLoopUntil ([raw] { return raw->getKey() == KeyPress ('a'); }, 250);
        EXPECT_TRUE (arrived);
        EXPECT_EQ (raw->getMessage(), TRANS (hint));
        EXPECT_TRUE (offered.isEmpty());
        return *raw;
    }

    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<StudioModal> modal;
    std::unique_ptr<QuickDialogs::ShortcutCapture> capture;
    juce::Component::SafePointer<QuickDialogs::ShortcutCapture> shown;
    juce::Array<KeyPress> offered;
    int done = 0;
};

TEST_F (ShortcutCaptureTest, AcceptsFunctionKeysKeypadDigitsAndPrintableKeysWithCtrlOrAlt)
{
    struct Row
    {
        const char* name;
        KeyPress key;
        bool accepted;
    };
    // Letters, space and symbols need Ctrl or Alt, and Shift alone does not count. Function keys
    // and keypad digits pass without a modifier. Enter, Tab, Delete and Escape are refused even
    // with one.
    const Row rows[] = {
        { "Ctrl+Alt+T", KeyPress ('T', ctrlAlt, 0), true },
        { "T", KeyPress ('T'), false },
        { "Shift+T", KeyPress ('T', ModifierKeys::shiftModifier, 0), false },
        { "F7", KeyPress (KeyPress::F7Key), true },
        { "Shift+F7", KeyPress (KeyPress::F7Key, ModifierKeys::shiftModifier, 0), true },
        { "F24", KeyPress (KeyPress::F24Key), true },
        { "Num5", KeyPress (KeyPress::numberPad5), true },
        { "Num0 with Ctrl", KeyPress (KeyPress::numberPad0, ModifierKeys::ctrlModifier, 0), true },
        { "Ctrl+Space", KeyPress (KeyPress::spaceKey, ModifierKeys::ctrlModifier, 0), true },
        { "Alt+~", KeyPress ('~', ModifierKeys::altModifier, 0), true },
        { "Ctrl+Enter", KeyPress (KeyPress::returnKey, ModifierKeys::ctrlModifier, 0), false },
        { "Ctrl+Tab", KeyPress (KeyPress::tabKey, ModifierKeys::ctrlModifier, 0), false },
        { "Ctrl+Delete", KeyPress (KeyPress::deleteKey, ModifierKeys::ctrlModifier, 0), false },
        { "Shift+Escape", KeyPress (KeyPress::escapeKey, ModifierKeys::shiftModifier, 0), false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        offered.clear();
        done = 0;
        // This callback accepts the key without assigning it, so the default bindings must come
        // back unchanged after each row. No modal is involved, and the dialog lives until the
        // reset below.
        capture = std::make_unique<QuickDialogs::ShortcutCapture> (
            lf, quick(), KeyPress(), [this] (const KeyPress& k) { offered.add (k); return true; }, [this] { ++done; });
        EXPECT_TRUE (noDefaultKeyGrabbed()) << "suspended while the dialog exists";
        EXPECT_EQ (QuickDialogs::ShortcutCapture::isAcceptable (row.key), row.accepted);
        // Refused keys are consumed too; only the hint and the untouched counters tell them apart.
        EXPECT_TRUE (capture->keyPressed (row.key));
        EXPECT_EQ (capture->getKey(), row.key) << "the key box shows what was pressed";
        EXPECT_EQ (offered.size(), row.accepted ? 1 : 0);
        EXPECT_EQ (done, row.accepted ? 1 : 0);
        EXPECT_EQ (capture->getMessage(), row.accepted ? juce::String() : TRANS (hint));
        capture.reset();
        EXPECT_TRUE (allDefaultKeysGrabbed());
    }
}

TEST_F (ShortcutCaptureTest, EscapeAloneIsLeftToTheModalAndTheHotkeysComeBackUnchanged)
{
    const auto keysBefore = quick().toggleKeys;
    auto& dialog = showForReverb();
    EXPECT_TRUE (noDefaultKeyGrabbed());
    // False leaves the key unconsumed, so it can travel on to the modal, which the real key press
    // below then confirms.
    EXPECT_FALSE (dialog.keyPressed (KeyPress (KeyPress::escapeKey)));

    ASSERT_TRUE (xserver.tapKey (XK_Escape));
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return shown == nullptr; }, 10000)) << "Escape closes the modal";
    EXPECT_TRUE (offered.isEmpty());
    EXPECT_EQ (quick().toggleKeys, keysBefore);
    EXPECT_TRUE (allDefaultKeysGrabbed());
}

TEST_F (ShortcutCaptureTest, AGrabbedCombinationReachesTheOpenDialogAndIsGrabbedAgainAfterwards)
{
    const bool tuneBefore = quick().isToggleOn (QuickActions::Tune);
    showForReverb();
    // This is one of the default hotkeys. Were it still grabbed, the press would go to the hotkey
    // instead of the focused dialog.
    ASSERT_TRUE (xserver.tapKey (XK_t, ctrlAlt));
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return shown == nullptr; }, 10000));
    ASSERT_EQ (offered.size(), 1);
    // The expected key has text character 0, which KeyPress equality matches with whatever
    // character the real press carried.
    EXPECT_EQ (offered[0], KeyPress ('t', ctrlAlt, 0));
    EXPECT_EQ (done, 1);
    EXPECT_EQ (quick().isToggleOn (QuickActions::Tune), tuneBefore) << "the hotkey toggled nothing";
    EXPECT_EQ (quick().toggleKeys[QuickActions::Reverb], KeyPress ('t', ctrlAlt, 0));
    EXPECT_FALSE (xserver.canGrab (XK_t, ctrlAlt)) << "grabbed again, now for Reverb";
    EXPECT_TRUE (quick().failedSlots.empty());
}

TEST_F (ShortcutCaptureTest, AKeyHeldByAnotherProgramKeepsTheDialogOpenUntilAFreeKey)
{
    ASSERT_TRUE (xserver.startGrabber (XK_k, ctrlAlt));
    auto& dialog = showForReverb();
    // The other program's grab takes the real key press, so it is handed to the dialog.
    EXPECT_TRUE (dialog.keyPressed (KeyPress ('K', ctrlAlt, 0)));
    ASSERT_EQ (offered.size(), 1);
    EXPECT_EQ (dialog.getMessage(), TRANS (taken));
    EXPECT_EQ (done, 0);
    EXPECT_TRUE (shown != nullptr && modal->isVisible());
    EXPECT_EQ (quick().toggleKeys[QuickActions::Reverb], KeyPress ('K', ctrlAlt, 0)) << "the key stays assigned";
    EXPECT_TRUE (noDefaultKeyGrabbed()) << "suspended again while waiting";

    // F8 is the second key offered, after the refused K, and nobody holds it.
    ASSERT_TRUE (xserver.tapKey (XK_F8));
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return shown == nullptr; }, 10000));
    EXPECT_EQ (offered.size(), 2);
    EXPECT_EQ (done, 1);
    EXPECT_EQ (quick().toggleKeys[QuickActions::Reverb], KeyPress (KeyPress::F8Key));
    EXPECT_FALSE (xserver.canGrab (XK_F8, 0));
    EXPECT_TRUE (allDefaultKeysGrabbed (XK_v)) << "Reverb's old key was replaced";
    EXPECT_TRUE (quick().failedSlots.empty());
}

TEST_F (ShortcutCaptureTest, EscapeAfterARefusedKeyLeavesItAssignedAndMarkedAsRefused)
{
    ASSERT_TRUE (xserver.startGrabber (XK_k, ctrlAlt));
    auto& dialog = showForReverb();
    EXPECT_TRUE (dialog.keyPressed (KeyPress ('K', ctrlAlt, 0)));
    ASSERT_TRUE (xserver.tapKey (XK_Escape));
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return shown == nullptr; }, 10000));
    // The modal closed by itself, without the dialog's finish callback, and the assignment made
    // before the refusal is not rolled back.
    EXPECT_EQ (done, 0);
    EXPECT_EQ (quick().toggleKeys[QuickActions::Reverb], KeyPress ('K', ctrlAlt, 0));
    EXPECT_EQ (quick().failedSlots, std::set<int> { QuickActions::Reverb });
    // One default key stands for the rest here, because allDefaultKeysGrabbed also demands that no
    // slot has failed.
    EXPECT_FALSE (xserver.canGrab (XK_t, ctrlAlt));
}

TEST_F (ShortcutCaptureTest, WithGlobalHotkeysOffTheFirstAcceptableKeyCloses)
{
    ASSERT_TRUE (xserver.startGrabber (XK_k, ctrlAlt));
    quick().globalHotkeys = false;
    // Applies the changed flag before the dialog opens.
    quick().registerHotkeys();
    auto& dialog = showForReverb();
    // The other program holds this combination, yet it is accepted at once, since no grab is
    // needed with global hotkeys off.
    EXPECT_TRUE (dialog.keyPressed (KeyPress ('K', ctrlAlt, 0)));
    EXPECT_EQ (done, 1);
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return shown == nullptr; }, 10000));
    EXPECT_EQ (quick().toggleKeys[QuickActions::Reverb], KeyPress ('K', ctrlAlt, 0));
    EXPECT_TRUE (quick().failedSlots.empty());
    // Checked after the dialog has gone, when the grabs would otherwise have returned.
    EXPECT_TRUE (noDefaultKeyGrabbed());
}
} // namespace
