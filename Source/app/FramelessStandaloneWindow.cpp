#include "app/FramelessStandaloneWindow.h"
#include "ui/PluginEditor.h"

FramelessStandaloneWindow::FramelessStandaloneWindow (const juce::String& title, juce::Colour background,
                                                      juce::PropertySet* settings)
    : StandaloneFilterWindow (title, background, settings, false, {}, nullptr, {}, false)
{
    applyFramelessSetUp();
}

void FramelessStandaloneWindow::applyFramelessSetUp()
{
    setTitleBarButtonsRequired (0, false);
    setUsingNativeTitleBar (false);
    setTitleBarHeight (0);
}

void FramelessStandaloneWindow::quitNow()
{
    if (auto* holder = getPluginHolder())
        holder->savePluginState();
    juce::JUCEApplication::quit();
}

void FramelessStandaloneWindow::closeButtonPressed()
{
    auto* processor = getAudioProcessor();
    auto* editor = processor != nullptr ? dynamic_cast<LarimonAudioProcessorEditor*> (processor->getActiveEditor()) : nullptr;
    if (editor == nullptr)
    {
        quitNow();
        return;
    }

    if (isMinimised())
        setMinimised (false);
    if (isVisible())
        toFront (true);

    juce::Component::SafePointer<FramelessStandaloneWindow> safeThis (this);
    editor->confirmQuit ([safeThis] {
        if (safeThis != nullptr)
            safeThis->quitNow();
    });
}
