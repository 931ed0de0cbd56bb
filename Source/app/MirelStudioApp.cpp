/*
 * Runs the standalone program from start to exit. initialise prepares the settings before it
 * builds the window, since the window reads its audio setup from them; a timer then saves the
 * state every 30 seconds. A quit request saves once more and closes open dialogs first, and
 * shutdown takes things down in reverse order, with the factory reset as its last step.
 */
#include "app/MirelStudioApp.h"
#include "AppSettings.h"
#include "Resources.h"
#include "platform/Process.h"

MirelStudioStandaloneApp::MirelStudioStandaloneApp()
{
    appProperties.setStorageParameters (settingsFileOptions (".settings"));
}

void MirelStudioStandaloneApp::initialise (const juce::String&)
{
    // A settings file that does not parse is kept aside, not overwritten by the first save.
    keepBrokenSettingsFileAside (settingsFileLocation());

    auto* settings = appProperties.getUserSettings();
    importEarlierProductSettings (*settings);
    settings->setValue ("shouldMuteInput", juce::var());
    globalSettings.store (settings);
    applyTextScale();

    const auto background = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    mainWindow = std::make_unique<FramelessStandaloneWindow> (getApplicationName(), background, settings);
    mainWindow->setName (getApplicationName());

    int iconSize = 0;
    if (const char* iconData = mirel::getNamedResource ("mirel_icon_png", iconSize))
    {
        auto icon = juce::ImageCache::getFromMemory (iconData, iconSize);
        if (icon.isValid())
            mainWindow->setIcon (icon);
    }
    mainWindow->applyFramelessSetUp();

    // Opens the editor at its minimum height; position and width stay as they are.
    if (auto* processor = mainWindow->getAudioProcessor())
        if (auto* editor = processor->getActiveEditor())
            if (auto* constrainer = editor->getConstrainer())
                editor->setBounds (editor->getX(), editor->getY(), editor->getWidth(), constrainer->getMinimumHeight());

    // Turns input muting off at each start, whatever the holder began with.
    if (auto* holder = mainWindow->getPluginHolder())
        holder->getMuteInputValue().setValue (false);

    mainWindow->setVisible (true);
    startTimer (30000);
}

void MirelStudioStandaloneApp::timerCallback()
{
    // Once a factory reset is requested, the timer no longer stores state that the reset is about
    // to discard.
    if (mainWindow == nullptr || mainWindow->getPluginHolder() == nullptr || factoryResetRequested.load())
        return;
    mainWindow->getPluginHolder()->savePluginState();
    appProperties.saveIfNeeded();
}

void MirelStudioStandaloneApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        if (auto* holder = mainWindow->getPluginHolder())
            holder->savePluginState();

    // Dialogs are closed from the top down. If there were any, quitting waits and this method runs
    // again after 100 ms, until a pass finds none.
    auto& modal = *juce::ModalComponentManager::getInstance();
    const int active = modal.getNumModalComponents();
    for (int i = active; --i >= 0;)
        if (auto* c = modal.getModalComponent (i))
            c->exitModalState (0);

    if (active == 0)
    {
        quit();
        return;
    }
    juce::Timer::callAfterDelay (100, [] {
        // The application is looked up again because it may be gone when the delay ends.
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    });
}

void MirelStudioStandaloneApp::shutdown()
{
    stopTimer();
    // The window goes before the settings are saved and closed, because its holder uses them.
    mainWindow = nullptr;
    appProperties.saveIfNeeded();
    globalSettings.store (nullptr);

    if (factoryResetRequested.load())
    {
        // The path is read first because closeFiles deletes the settings object. Closing before
        // the reset also means that no late save can write the old values back.
        const auto path = appProperties.getUserSettings()->getFile();
        appProperties.closeFiles();
        factoryResetSettings (path);
        relaunchAfterFactoryReset (mirel::platform::currentExecutable());
    }
}

// JUCE's start-up code calls this function by name and owns the object it returns.
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new MirelStudioStandaloneApp();
}
