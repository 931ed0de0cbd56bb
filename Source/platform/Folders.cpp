/*
 * Resolves base and user folders by the XDG rules: an environment variable with an absolute path
 * wins, then, for the user folders, the entry in user-dirs.dirs, then a default under the home
 * folder. An empty juce::File or string passes between the helpers as "not set". Paths are worked
 * out afresh on each call, and nothing is created here.
 */
#include "platform/Folders.h"
#include <cstdlib>

namespace mirel::platform
{
static juce::File homeFolder()
{
    // A relative or empty HOME is ignored, since a relative path would depend on the working
    // directory.
    if (const char* home = std::getenv ("HOME"); home != nullptr && *home == '/')
        return juce::File (juce::CharPointer_UTF8 (home));
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

static juce::File absoluteEnvFolder (const char* name)
{
    if (const char* value = std::getenv (name); value != nullptr && *value == '/')
        return juce::File (juce::CharPointer_UTF8 (value));
    return {};
}

juce::File roamingAppDataFolder()
{
    auto dir = absoluteEnvFolder ("XDG_CONFIG_HOME");
    return dir != juce::File() ? dir : homeFolder().getChildFile (".config");
}

juce::File localAppDataFolder()
{
    auto dir = absoluteEnvFolder ("XDG_DATA_HOME");
    return dir != juce::File() ? dir : homeFolder().getChildFile (".local/share");
}

juce::File appDataFolder() { return roamingAppDataFolder().getChildFile ("Mirel Studio"); }
juce::File localAppDataProductFolder() { return localAppDataFolder().getChildFile ("Mirel Studio"); }

// user-dirs.dirs lines look like: XDG_DOCUMENTS_DIR="$HOME/Documents"
static juce::String readUserDirsEntry (const juce::String& key)
{
    const auto file = roamingAppDataFolder().getChildFile ("user-dirs.dirs");
    if (! file.existsAsFile())
        return {};
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    for (auto line : lines)
    {
        line = line.trim();
        // The "=" keeps a longer key with the same start from matching; the first matching line
        // wins.
        if (line.startsWithChar ('#') || ! line.startsWith (key + "="))
            continue;
        auto value = line.fromFirstOccurrenceOf ("=", false, false).trim().unquoted();
        // With home /home/me, "$HOME/Music" loses its 5 leading characters and becomes
        // /home/me/Music.
        if (value.startsWith ("$HOME"))
            value = homeFolder().getFullPathName() + value.substring (5);
        return value;
    }
    return {};
}

juce::File xdgUserFolder (const juce::String& key, const juce::String& fallbackName)
{
    auto dir = absoluteEnvFolder (key.toRawUTF8());
    if (dir != juce::File())
        return dir;
    // A missing file or key gives an empty entry, which is not absolute and so leads to the
    // fallback.
    const auto entry = readUserDirsEntry (key);
    // An entry equal to $HOME means "not set" by convention.
    if (juce::File::isAbsolutePath (entry) && juce::File (entry) != homeFolder())
        return juce::File (entry);
    return homeFolder().getChildFile (fallbackName);
}

juce::File documentsFolder() { return xdgUserFolder ("XDG_DOCUMENTS_DIR", "Documents"); }
juce::File downloadsFolder() { return xdgUserFolder ("XDG_DOWNLOAD_DIR", "Downloads"); }
juce::File picturesFolder() { return xdgUserFolder ("XDG_PICTURES_DIR", "Pictures"); }
juce::File musicFolder() { return xdgUserFolder ("XDG_MUSIC_DIR", "Music"); }
} // namespace mirel::platform
