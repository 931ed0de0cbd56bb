#pragma once

#include <juce_core/juce_core.h>

// Files that only the current user may see or change: downloads kept for later use.
namespace mirel::platform
{
// Makes the folder (and its parents) and holds it to: a real directory, not a symlink, owned by
// this user, mode 0700 (a wider mode of our own folder is narrowed). False when any of it fails.
bool ensurePrivateFolder (const juce::File& folder);

// Creates a new file 0600 for writing; fails when the name exists (a file or a planted link).
// Returns the descriptor or -1.
int createPrivateFile (const juce::File& file);

// Opens an existing file for reading without following a symlink, and only when it is a regular
// file owned by this user. Returns the descriptor or -1.
int openOwnRegularFile (const juce::File& file);

// Writes to a descriptor through a buffer; closes it when destroyed.
class BufferedFdWriter
{
public:
    BufferedFdWriter (int fd, size_t bufferSize);
    ~BufferedFdWriter();

    bool write (const void* data, size_t size);
    bool flush();
    // Flushes and moves the file position; false (and failed from then on) when either fails.
    bool seek (juce::int64 position);
    bool close(); // flushes and closes; false when anything failed on the way
    bool isOpen() const { return fd >= 0; }
    bool ok() const { return fd >= 0 && ! failed; }
    // The errno of the first failed call (ENOSPC for a disk that took only part of a write); 0 while ok.
    int error() const { return errorCode; }

private:
    int fd;
    juce::HeapBlock<char> buffer;
    size_t capacity, used = 0;
    bool failed = false;
    int errorCode = 0;
    void fail (int error);

    JUCE_DECLARE_NON_COPYABLE (BufferedFdWriter)
};
} // namespace mirel::platform
