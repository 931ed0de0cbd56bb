// The editor of the built VST3, opened by JUCE's host code in a window of its own.
#include "support/XServerWithWindowManager.h"
#include "TestEnv.h"
#include "support/BuiltVst3.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace
{
// Created with no title-bar buttons, and closeButtonPressed does nothing, so the window stays
// until its scope ends. JUCE's own version of that method asserts.
struct HostWindow : juce::DocumentWindow
{
    HostWindow() : juce::DocumentWindow ("host", juce::Colours::black, 0) { setUsingNativeTitleBar (true); }
    void closeButtonPressed() override {}
};
} // namespace

TEST (EditorVst3, OpensResizesWithinItsLimitsAndCloses)
{
    if (! xserver.available() || ! xserver.hasWindowManager())
        GTEST_SKIP() << "no private X server with a window manager: " << xserver.problem();
    juce::String error;
    auto plugin = mireltest::loadBuiltVst3 (48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepareToPlay (48000.0, 512);

    // One plug-in instance lives through all twenty openings, so whatever a closed editor leaves
    // behind in it meets the next editor.
    for (int cycle = 0; cycle < 20; ++cycle)
    {
        auto* params = plugin->getParameters().getFirst();
        ASSERT_NE (params, nullptr);
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        const int height = editor->getHeight();
        EXPECT_EQ (editor->getWidth(), 920);
        EXPECT_GT (height, 300);

        HostWindow window;
        // Non-owned: the unique_ptr stays the editor's owner. The true argument makes the window
        // take its size from the editor.
        window.setContentNonOwned (editor.get(), true);
        window.setVisible (true);
        mireltest::runMessageLoopFor (cycle == 0 ? 200 : 20);

        // The host asks for sizes outside the limits: the plug-in keeps 760..1440 and its height.
        if (cycle == 0)
            for (auto [w, h] : { std::pair { 500, 900 }, std::pair { 2000, 200 }, std::pair { 1100, height } })
            {
                // The correction may arrive through messages, so the loop runs before the size is
                // read.
                editor->setSize (w, h);
                mireltest::runMessageLoopFor (100);
                EXPECT_GE (editor->getWidth(), 760) << w;
                EXPECT_LE (editor->getWidth(), 1440) << w;
                EXPECT_EQ (editor->getHeight(), height) << w;
            }
        for (int i = 0; i < 8; ++i)
        {
            // Keeps values moving while the editor is open: cycle 0 sends 0.0 to 0.7, and cycle 5
            // goes 0.5 to 0.9 and then wraps to 0.0, 0.1 and 0.2.
            params->setValueNotifyingHost ((float) ((cycle + i) % 10) / 10.0f);
            mireltest::runMessageLoopFor (2);
        }
        // The window lets go of the editor before it is deleted. Deleting it also tells the
        // processor that it has no active editor; otherwise createEditorIfNeeded would hand back
        // the old one in the next cycle.
        window.clearContentComponent();
        editor.reset();
    }
    plugin->releaseResources();
}
