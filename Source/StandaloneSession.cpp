/*
 * Forwards the session file calls to JUCE's standalone holder, looked up on each call, so a
 * remembered file is what the next standaloneLastStateFile call finds.
 */
#include "StandaloneSession.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

bool askStandaloneToSaveState()
{
    if (auto* holder = juce::StandalonePluginHolder::getInstance())
    {
        // True below means that the chooser was requested, not that a file was saved.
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
