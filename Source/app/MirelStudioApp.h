/*
 * Ties the program to JUCE's application callbacks: initialise creates the window, a private timer
 * saves while it runs, and shutdown releases it.
 */
#pragma once

#include "app/FramelessStandaloneWindow.h"

// The program's application object.
class MirelStudioStandaloneApp : public juce::JUCEApplication, private juce::Timer
{
public:
    MirelStudioStandaloneApp();

    const juce::String getApplicationName() override { return applicationName; }
    const juce::String getApplicationVersion() override { return JUCE_APPLICATION_VERSION_STRING; }
    // Since several instances may run side by side, anotherInstanceStarted has nothing to do.
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String&) override {}
    void systemRequestedQuit() override;
    void suspended() override {}
    void resumed() override {}
    void unhandledException (const std::exception*, const juce::String&, int) override {}
    void memoryWarningReceived() override {}
    bool backButtonPressed() override { return false; }

private:
    void timerCallback() override;

    const juce::String applicationName { "Mirel Studio" };
    juce::ApplicationProperties appProperties;
    // Declared after appProperties so that it is destroyed first; the window works with settings
    // which that object owns.
    std::unique_ptr<FramelessStandaloneWindow> mainWindow;
};
