/*
 * Builds the frameless main window and controls when audio devices open and how the program
 * closes. The saved audio setup is taken out of the settings before the base class creates its
 * holder, then put back and loaded once the program's device types are installed. Closing goes
 * through the editor's quit question when there is an editor, and ends in quitNow.
 */
#include "app/FramelessStandaloneWindow.h"
#include "platform/JackMessages.h"
#include "platform/SoundServerDeviceType.h"
#include "ui/main/PluginEditor.h"

namespace
{
// JUCE's holder opens a device of the types it makes itself as it is built. It is given a setup
// without devices for that first start; the saved one is opened once the program's types are in.
std::shared_ptr<juce::XmlElement> holdBackAudioSetup (juce::PropertySet* settings)
{
    mirel::platform::silenceJackMessages();
    if (settings == nullptr)
        return {};
    std::shared_ptr<juce::XmlElement> saved (settings->getXmlValue ("audioSetup").release());
    if (saved != nullptr && saved->hasTagName ("DEVICESETUP"))
        mirel::platform::SoundServerDeviceType::useFixedNames (*saved);
    // The setting is replaced, not just read, because the holder looks it up while it is being
    // built.
    juce::XmlElement empty ("DEVICESETUP");
    empty.setAttribute ("deviceType", "none");
    settings->setValue ("audioSetup", &empty);
    // The "none" element records that nothing was saved, so the constructor knows to remove the
    // placeholder; null means that there are no settings at all.
    return saved != nullptr ? saved : std::make_shared<juce::XmlElement> ("none");
}
} // namespace

// Delegates so that holdBackAudioSetup runs as an argument, before the base class constructor.
FramelessStandaloneWindow::FramelessStandaloneWindow (const juce::String& title, juce::Colour background,
                                                      juce::PropertySet* settings)
    : FramelessStandaloneWindow (title, background, settings, holdBackAudioSetup (settings))
{
}

FramelessStandaloneWindow::FramelessStandaloneWindow (const juce::String& title, juce::Colour background,
                                                      juce::PropertySet* settings,
                                                      std::shared_ptr<juce::XmlElement> savedAudioSetup)
    : StandaloneFilterWindow (title, background, settings, false, {}, nullptr, {}, false)
{
    if (auto* holder = getPluginHolder())
    {
        if (settings != nullptr && savedAudioSetup != nullptr)
        {
            if (savedAudioSetup->hasTagName ("DEVICESETUP"))
                settings->setValue ("audioSetup", savedAudioSetup.get());
            else
                settings->removeValue ("audioSetup");
        }
        // The settings must be restored and the types installed before the reload, which opens the
        // device named in "audioSetup".
        mirel::platform::installProgramAudioDeviceTypes (holder->deviceManager);
        holder->reloadAudioDeviceState (holder->getNumInputChannels() > 0, {}, nullptr);
    }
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
    // The state is saved first, while the holder still exists; quitting leads to the window's
    // destruction.
    if (auto* holder = getPluginHolder())
        holder->savePluginState();
    juce::JUCEApplication::quit();
}

void FramelessStandaloneWindow::closeButtonPressed()
{
    auto* processor = getAudioProcessor();
    auto* editor = processor != nullptr ? dynamic_cast<LarimonAudioProcessorEditor*> (processor->getActiveEditor()) : nullptr;
    // With no editor there is nobody to ask, so the program quits at once.
    if (editor == nullptr)
    {
        quitNow();
        return;
    }

    if (isMinimised())
        setMinimised (false);
    if (isVisible())
        toFront (true);

    // The answer may come after the window is gone; the safe pointer is then null and nothing
    // happens.
    juce::Component::SafePointer<FramelessStandaloneWindow> safeThis (this);
    editor->confirmQuit ([safeThis] {
        if (safeThis != nullptr)
            safeThis->quitNow();
    });
}
