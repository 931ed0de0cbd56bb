#pragma once

#include "TempFolder.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace mireltest
{
// A small tmpfs mounted in a temporary folder of the test's own (needs root, or CAP_SYS_ADMIN): a
// disk that fills, and that can be made read-only (root ignores file modes, not a read-only
// mount). Unmounted, and its folder removed, when it goes.
struct ScopedTmpfs
{
    ScopedTmpfs (const juce::String& prefix, juce::int64 bytes)
        : temp (prefix), folder (temp.folder.getChildFile ("disk")), options ("size=" + juce::String (bytes))
    {
        folder.createDirectory();
        if (::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV,
                     options.toRawUTF8()) == 0)
            mounted = true;
        else
            error = "mount tmpfs: " + juce::String (std::strerror (errno));
    }
    ~ScopedTmpfs()
    {
        if (mounted)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
    }

    bool setReadOnly (bool readOnly)
    {
        const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
        return mounted && ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", flags, options.toRawUTF8()) == 0;
    }

    // Writes zeros into the named file until the disk takes no more; the file, to make room again.
    juce::File fillUp (const juce::String& name) const
    {
        const auto file = folder.getChildFile (name);
        juce::FileOutputStream out (file);
        juce::HeapBlock<char> zeros (4096, true);
        while (out.write (zeros, 4096) && out.getStatus().wasOk())
            out.flush();
        return file;
    }

    ScopedTempFolder temp;
    const juce::File folder;
    const juce::String options;
    bool mounted = false;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (ScopedTmpfs)
};
} // namespace mireltest
