#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace mireltest
{
// Makes a fresh home folder from a mkdtemp pattern ("/tmp/name-XXXXXX") and points HOME and the
// XDG folders into it; an empty file when it cannot be made.
inline juce::File makePrivateHome (const char* pattern)
{
    juce::HeapBlock<char> name (std::strlen (pattern) + 1);
    std::strcpy (name, pattern);
    const char* dir = ::mkdtemp (name);
    if (dir == nullptr)
        return {};
    const juce::File home (dir);
    struct Place { const char* variable; const char* sub; };
    const Place places[] = { { "HOME", "" }, { "XDG_CONFIG_HOME", ".config" }, { "XDG_DATA_HOME", ".local/share" },
                             { "XDG_CACHE_HOME", ".cache" }, { "XDG_DOCUMENTS_DIR", "Documents" },
                             { "XDG_DOWNLOAD_DIR", "Downloads" }, { "XDG_PICTURES_DIR", "Pictures" },
                             { "XDG_MUSIC_DIR", "Music" } };
    for (auto& p : places)
    {
        const auto folder = *p.sub != 0 ? home.getChildFile (p.sub) : home;
        folder.createDirectory();
        ::setenv (p.variable, folder.getFullPathName().toRawUTF8(), 1);
    }
    return home;
}
} // namespace mireltest
