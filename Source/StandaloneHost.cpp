/*
 * Gives the rest of the program access to JUCE's standalone holder: its device manager, its saved
 * state and the state file used last. The holder is looked up on each call, and without one the
 * functions fall back to false, null, -1, a default path or no action, so callers need not know
 * which build they run in.
 */
#include "StandaloneHost.h"

#include "platform/Folders.h"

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
    // Both tests come before the count, so -1 stays distinct from an open device that has had 0
    // xruns.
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
        // The holder's chooser starts at "lastStateFile": never a standard folder's own path.
        const auto start = standaloneLastStateFile();
        // Written only when the suggestion differs, so a usable last file leaves the settings
        // untouched.
        if (holder->settings != nullptr && start != holder->getLastFile())
            holder->settings->setValue ("lastStateFile", start.getFullPathName());
        // True below means that the chooser was requested, not that the user saved a file.
        holder->askUserToSaveState ({});
        return true;
    }
    return false;
}

juce::File suggestedStateFile (const juce::File& last, const juce::File& documents, const juce::File& home)
{
    // The file itself need not exist, only its folder. The path comparisons also catch Documents
    // or home when that folder is missing and isDirectory is therefore false.
    if (last != juce::File() && last != documents && last != home && ! last.isDirectory()
        && last.getParentDirectory().isDirectory())
        return last;
    const auto folder = documents.isDirectory() ? documents : home;
    return folder.getChildFile ("Mirel Studio state");
}

juce::File standaloneLastStateFile()
{
    // Without a holder this stays the empty File, which suggestedStateFile replaces with the
    // default name.
    juce::File last;
    if (auto* holder = juce::StandalonePluginHolder::getInstance())
        last = holder->getLastFile();
    return suggestedStateFile (last, mirel::platform::documentsFolder(),
                               juce::File::getSpecialLocation (juce::File::userHomeDirectory));
}

void rememberStandaloneStateFile (const juce::File& file)
{
    if (auto* holder = juce::StandalonePluginHolder::getInstance())
        if (holder->settings != nullptr)
            holder->settings->setValue ("lastStateFile", file.getFullPathName());
}
