#pragma once

#include <juce_core/juce_core.h>

// The user's folders on this system, in one place. Every store of the program lives under these.
namespace mirel::platform
{
// $XDG_CONFIG_HOME or ~/.config: the per-user roaming application data.
juce::File roamingAppDataFolder();

// $XDG_DATA_HOME or ~/.local/share: the per-user local application data.
juce::File localAppDataFolder();

// The folder "Mirel Studio" in the roaming application data (settings file and small stores).
juce::File appDataFolder();

// The folder "Mirel Studio" in the local application data (downloads, caches).
juce::File localAppDataProductFolder();

// XDG user folders (user-dirs.dirs), with ~/Documents, ~/Downloads, ~/Pictures, ~/Music as fallback.
juce::File documentsFolder();
juce::File downloadsFolder();
juce::File picturesFolder();
juce::File musicFolder();

// Reads one XDG user folder: the environment variable, then user-dirs.dirs, then ~/fallbackName.
juce::File xdgUserFolder (const juce::String& key, const juce::String& fallbackName);
} // namespace mirel::platform
