/*
 * Condenses one stat call into a value by which two looks at a path can be compared. A folder, a
 * device or a path that stat fails on gives the default stamp.
 */
#include "platform/FileStamp.h"

#include <sys/stat.h>

namespace mirel::platform
{
FileStamp fileStamp (const juce::File& file)
{
    FileStamp stamp;
    struct stat info {};
    if (file.getFullPathName().isEmpty() || ::stat (file.getFullPathName().toRawUTF8(), &info) != 0
        || ! S_ISREG (info.st_mode))
        return stamp;
    stamp.exists = true;
    // Widened before scaling to nanoseconds: 2 s and 5 ns give 2000000005.
    stamp.modifiedNs = (juce::int64) info.st_mtim.tv_sec * 1000000000 + (juce::int64) info.st_mtim.tv_nsec;
    stamp.size = (juce::int64) info.st_size;
    stamp.inode = (juce::uint64) info.st_ino;
    stamp.device = (juce::uint64) info.st_dev;
    return stamp;
}
} // namespace mirel::platform
