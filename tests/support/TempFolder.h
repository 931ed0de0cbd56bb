#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <vector>

namespace mireltest
{
// Makes a new empty folder "<prefix>-XXXXXX" in the temporary folder (TMPDIR, else /tmp) with
// mkdtemp, so that no other process, nor another test of this one, gets the same; an empty File
// when it cannot be made.
inline juce::File makeTempFolder (const juce::String& prefix)
{
    const auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (prefix + "-XXXXXX").getFullPathName();
    std::vector<char> name ((size_t) pattern.getNumBytesAsUTF8() + 1);
    pattern.copyToUTF8 (name.data(), name.size());
    if (::mkdtemp (name.data()) == nullptr)
        return {};
    return juce::File (juce::CharPointer_UTF8 (name.data()));
}

// A folder of makeTempFolder's, removed with what it holds when this goes.
struct ScopedTempFolder
{
    explicit ScopedTempFolder (const juce::String& prefix) : folder (makeTempFolder (prefix)) {}
    ~ScopedTempFolder()
    {
        if (folder != juce::File())
            folder.deleteRecursively();
    }

    const juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (ScopedTempFolder)
};
} // namespace mireltest
