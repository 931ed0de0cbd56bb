#include "StandaloneHost.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

bool standaloneApplicationExists()
{
    return juce::JUCEApplicationBase::getInstance() != nullptr;
}

juce::AudioDeviceManager* standaloneDeviceManager()
{
    if (auto* holder = juce::StandalonePluginHolder::getInstance())
        return &holder->deviceManager;
    return nullptr;
}

bool saveStandalonePluginState()
{
    if (auto* holder = juce::StandalonePluginHolder::getInstance())
    {
        holder->savePluginState();
        return true;
    }
    return false;
}

int xrunCountOf (const juce::AudioDeviceManager* manager)
{
    if (manager == nullptr || manager->getCurrentAudioDevice() == nullptr)
        return -1;
    return manager->getXRunCount();
}

int standaloneXrunCount()
{
    return xrunCountOf (standaloneDeviceManager());
}

bool askStandaloneToSaveState()
{
    if (auto* holder = juce::StandalonePluginHolder::getInstance())
    {
        holder->askUserToSaveState ({});
        return true;
    }
    return false;
}

juce::File standaloneLastStateFile()
{
    if (auto* holder = juce::StandalonePluginHolder::getInstance())
        return holder->getLastFile();
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

void rememberStandaloneStateFile (const juce::File& file)
{
    if (auto* holder = juce::StandalonePluginHolder::getInstance())
        if (holder->settings != nullptr)
            holder->settings->setValue ("lastStateFile", file.getFullPathName());
}
