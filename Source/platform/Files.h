#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <sys/types.h>

namespace mirel::platform
{
// Writes the whole file through a hidden temporary file beside it and a rename, so a reader never
// sees half a file and a failed write leaves the old one. Creates the parent folder. The temporary
// file is opened with the mode (less the umask), so the file has it from its first byte.
// On failure errno holds the reason (ENOSPC, EROFS, ...) and the temporary file is gone.
bool writeFileAtomically (const juce::File& target, const void* data, size_t size, int mode = 0644);
bool writeFileAtomically (const juce::File& target, const juce::String& text, int mode = 0644);

// The system calls a replacement is made with; tests put in ones that record or refuse.
struct FileReplaceCalls
{
    int (*sync) (int fd);
    int (*rename) (const char* from, const char* to);
};
const FileReplaceCalls& systemFileReplaceCalls();

// Renames the temporary file over the target in one step (juce::File::moveFileTo deletes the
// target first, which leaves no file at all when the move then fails). The temporary file's data
// reach the disk before the rename and the folder's entry after it, so a power cut leaves the old
// file or the whole new one. False, and both as they were, when the sync or the rename fails.
bool replaceFileAtomically (const juce::File& temporary, const juce::File& target,
                            const FileReplaceCalls& calls = systemFileReplaceCalls());

// Makes target a copy of the regular file source through a temporary file beside it and
// replaceFileAtomically: the target stays as it was, and the temporary file goes, when anything fails.
bool copyFileAtomically (const juce::File& source, const juce::File& target);

// The system calls a copy is made with, each returning what the call does (-1 with errno on
// failure); tests put in ones that refuse or stop early.
struct FileCopyCalls
{
    int (*clone) (int from, int to);                       // ioctl FICLONE: the blocks shared
    ssize_t (*copyRange) (int from, int to, size_t bytes); // copy_file_range at both file positions
    ssize_t (*read) (int fd, void* data, size_t bytes);
};
const FileCopyCalls& systemFileCopyCalls();

// Makes target (made or truncated, mode 0644) a copy of the regular file source: its blocks shared
// where the file system allows, else copied in the kernel, else read and written through the checked
// stream. False unless target ends up exactly as long as source was; a target it began is deleted.
bool copyFileContents (const juce::File& source, const juce::File& target,
                       const FileCopyCalls& calls = systemFileCopyCalls());

// Moves a broken file aside as "<name>.broken-<timestamp>" so that it is not overwritten.
// Returns the new location (or a non-existent file when the move failed).
juce::File keepBrokenFileAside (const juce::File& file);

// Makes the folder when missing, but only inside a parent that exists (never its missing parents):
// a job that ends after the folder around it was deleted makes nothing. True when it is a folder.
bool makeFolderInExistingParent (const juce::File& folder);

// A regular file (no folder, FIFO or device), symbolic links followed.
bool isRegularFile (const juce::File& file);

// The bytes of a regular file of at most maxBytes; nothing for a missing file, a FIFO, a device, a
// folder or a larger file. Never waits on a FIFO or device.
std::optional<juce::MemoryBlock> readSmallRegularFile (const juce::File& file, juce::int64 maxBytes);
} // namespace mirel::platform
