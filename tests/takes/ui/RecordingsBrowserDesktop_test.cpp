// The recordings list's file dialog on a desktop with a window manager.
#include "takes/ui/RecordingsBrowser.h"

#include "support/XServerWithWindowManager.h"
#include "support/MessagePump.h"
#include "support/TakePreviewRig.h"

#include <gtest/gtest.h>

namespace
{
class RecordingsBrowserDesktop : public mireltest::TakePreviewRig
{
protected:
    void SetUp() override
    {
        if (! xserver.available() || ! xserver.hasWindowManager())
            GTEST_SKIP() << "needs an X server with a window manager: " << xserver.problem();
        TakePreviewRig::SetUp();
    }
    void closeViews() override
    {
        if (holder != nullptr)
            holder->removeFromDesktop();
        holder.reset();
        browser.reset();
    }

    // The dialog JUCE opened for the last launch, when it is its own.
    static juce::FileChooserDialogBox* openDialog()
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (box->isCurrentlyModal (false))
                    return box;
        return nullptr;
    }

    std::unique_ptr<RecordingsBrowser> browser;
    std::unique_ptr<juce::Component> holder;
};
} // namespace

// Every "Save a copy" dialog opens over the window of the list: the first of a run used to open
// over the main window, which JUCE still took for the active one, and later ones over the screen.
TEST_F (RecordingsBrowserDesktop, SaveDialogsOpenOverTheListEveryTime)
{
    juce::DocumentWindow main ("Mirel Studio", juce::Colours::black, 0);
    main.setTitleBarHeight (0);
    main.setBounds (60, 40, 1000, 700);
    main.setVisible (true);
    main.toFront (true);
    mireltest::pumpFor (400);

    const auto take = makeTake ("Song", { "Mix.wav" });
    browser = std::make_unique<RecordingsBrowser> (*processor, lf, juce::File());
    holder = std::make_unique<juce::Component>();
    holder->setBounds (360, 120, 760, 600);
    browser->setBounds (holder->getLocalBounds());
    holder->addAndMakeVisible (*browser);
    holder->addToDesktop (0);
    holder->setVisible (true);
    holder->toFront (true);
    mireltest::pumpFor (400);

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        browser->saveCopy (take.getChildFile ("Mix.wav"), "Song");
        auto* box = openDialog();
        ASSERT_NE (box, nullptr);
        mireltest::pumpFor (300);
        EXPECT_EQ (box->getScreenBounds().getCentre().toString(), holder->getScreenBounds().getCentre().toString());
        box->exitModalState (0);
        mireltest::pumpFor (400);
    }
}
