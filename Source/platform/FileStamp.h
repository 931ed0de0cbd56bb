#pragma once

#include <juce_core/juce_core.h>

namespace mirel::platform
{
// What a file looked like when it was read: its modification time to the nanosecond, its size and
// its inode. Writers that replace a file through a rename give it a new inode, so even two writes
// of the same size within one clock tick read as a change. A missing file has the empty stamp.
struct FileStamp
{
    juce::int64 modifiedNs = 0, size = -1;
    juce::uint64 inode = 0, device = 0;
    bool exists = false;

    bool operator== (const FileStamp& other) const
    {
        return exists == other.exists && modifiedNs == other.modifiedNs && size == other.size && inode == other.inode
               && device == other.device;
    }
    bool operator!= (const FileStamp& other) const { return ! operator== (other); }
};

FileStamp fileStamp (const juce::File& file);
} // namespace mirel::platform
