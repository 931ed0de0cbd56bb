/*
 * Keeps the rules text in a process-wide record with a file as its copy. Setting and reading both
 * take the lock and load the file on first use, so the first new text is compared with what an
 * earlier run stored.
 */
#include "LivestreamKillSwitch.h"
#include "platform/Files.h"
#include "platform/Folders.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A file without any write permission is left as it is, even for a user who could override it.
bool isReadOnlyFile (const juce::File& file)
{
    struct stat st {};
    // A file that does not exist yet must not count as read-only, or it could not be created.
    if (::stat (file.getFullPathName().toRawUTF8(), &st) != 0)
        return false;
    // For a privileged user access() can succeed without any write bit, so the mode bits are
    // tested as well.
    return ::access (file.getFullPathName().toRawUTF8(), W_OK) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

juce::String withCrLf (const juce::String& text)
{
    // Going to LF first keeps an existing CR LF from becoming CR CR LF.
    return text.replace ("\r\n", "\n").replace ("\n", "\r\n");
}

void store (const juce::File& file, const juce::String& text)
{
    if (isReadOnlyFile (file))
        return;
    // Deleting the file stands for "no rules", since a missing file loads as empty text.
    if (text.isEmpty())
        file.deleteFile();
    else if (file.getParentDirectory().createDirectory())
        mirel::platform::writeFileAtomically (file, withCrLf (text));
}
} // namespace

LivestreamKillSwitchState& livestreamKillSwitchState()
{
    static LivestreamKillSwitchState state;
    return state;
}

juce::File killSwitchRulesFile()
{
    return mirel::platform::appDataFolder().getChildFile ("camera-kill.txt");
}

void ensureRulesLoaded (LivestreamKillSwitchState& state)
{
    if (state.loaded)
        return;
    state.loaded = true;
    const auto file = killSwitchRulesFile();
    state.rulesText = file.existsAsFile() ? file.loadFileAsString().trim() : juce::String();
}

bool setKillSwitchRules (LivestreamKillSwitchState& state, const juce::String& text)
{
    const auto newText = text.trim();
    const juce::ScopedLock sl (state.lock);
    ensureRulesLoaded (state);
    if (newText == state.rulesText)
        return false;

    state.rulesText = newText;
    store (killSwitchRulesFile(), newText);
    juce::Logger::writeToLog ("Livestream kill switch rules: " + (newText.isEmpty() ? juce::String ("none") : newText));
    // Raised after the text is set, so a reader that sees the new number and then takes the lock
    // gets the new rules.
    state.revision.fetch_add (1);
    return true;
}

bool setKillSwitchRules (const juce::String& text)
{
    return setKillSwitchRules (livestreamKillSwitchState(), text);
}

juce::String currentKillSwitchRules (LivestreamKillSwitchState& state)
{
    const juce::ScopedLock sl (state.lock);
    ensureRulesLoaded (state);
    return state.rulesText;
}
