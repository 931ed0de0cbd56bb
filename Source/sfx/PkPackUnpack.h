#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Unpacks a downloaded sound pack (a zip) into a folder of its own. JUCE's ZipFile::uncompressTo
// makes symbolic links and has no limits; this writes regular files only, each named by a safe
// relative path inside the folder, and refuses the whole pack at the first entry that is a link,
// has an unsafe name, or passes a limit. The sizes the zip declares are checked against the limits
// before anything is written; while writing, sizes are counted from the bytes actually inflated.
namespace pkunpack
{
inline constexpr int maxEntries = 1000;
inline constexpr juce::int64 maxEntryBytes = 64LL * 1024 * 1024;
inline constexpr juce::int64 maxPackBytes = 512LL * 1024 * 1024;

struct Limits
{
    int entries = maxEntries;
    juce::int64 entryBytes = maxEntryBytes, packBytes = maxPackBytes;
};

// True when every entry was written; false for an empty or unreadable zip, a refused entry, a
// failed write or a stop request (asked between entries and between blocks). What was written
// stays in the folder for the caller to delete.
bool unpackPack (const juce::File& zip, const juce::File& folder, const std::function<bool()>& shouldStop,
                 const Limits& limits = {});
} // namespace pkunpack
