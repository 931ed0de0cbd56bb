// The editor of the built VST3 in a host on a display without a window manager, where atoms the
// window manager makes are missing.
#include <gtest/gtest.h>

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "support/XServerBare.h"
#include "TestEnv.h"
#include "support/BuiltVst3.h"
#include "support/MessagePump.h"

#include <atomic>

namespace
{
struct HostWindow : juce::DocumentWindow
{
    HostWindow() : juce::DocumentWindow ("host", juce::Colours::black, 0) { setUsingNativeTitleBar (true); }
    void closeButtonPressed() override {}
};

// A host whose handler sees the errors of the plug-in's own display connection (the host's are
// its own business): Xlib's default handler would end the host at the first.
std::atomic<::Display*> hostDisplay { nullptr };
std::atomic<int> pluginErrors { 0 };
int hostHandler (::Display* display, XErrorEvent*)
{
    if (display != hostDisplay.load())
        pluginErrors.fetch_add (1);
    return 0;
}
} // namespace

TEST (EditorVst3Bare, OpensAndClosesWithoutAWindowManager)
{
    ASSERT_TRUE (xserver.available()) << xserver.problem();
    ASSERT_FALSE (xserver.hasWindowManager());
    hostDisplay = juce::XWindowSystem::getInstance()->getDisplay();
    const auto previous = XSetErrorHandler (hostHandler);
    juce::String error;
    auto plugin = mireltest::loadBuiltVst3 (48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepareToPlay (48000.0, 512);
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        HostWindow window;
        window.setContentNonOwned (editor.get(), true);
        window.setVisible (true);
        mireltest::runMessageLoopFor (400);
        EXPECT_TRUE (editor->isShowing());
        window.clearContentComponent();
        editor.reset();
    }
    plugin->releaseResources();
    mireltest::runMessageLoopFor (50);
    XSetErrorHandler (previous);
    EXPECT_EQ (pluginErrors.load(), 0) << "X errors of the plug-in reached the host";
}
