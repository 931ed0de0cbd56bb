#pragma once

#include "platform/PrivateFiles.h"

#include <juce_core/juce_core.h>

namespace mirel::platform
{
// A buffered output stream over a file descriptor that reports every failure: a write loops on
// partial writes and fails on a short or failed one, and flush and close fail when the bytes did
// not reach the file. (JUCE's FileOutputStream loses a short write and its flush still succeeds.)
// Once failed, it stays failed. Opening truncates or makes the file (mode 0644).
class CheckedFileOutputStream : public juce::OutputStream
{
public:
    explicit CheckedFileOutputStream (const juce::File& file, size_t bufferSize = 32768);
    // Takes over a descriptor opened for writing (-1: a stream that failed to open).
    CheckedFileOutputStream (int fd, size_t bufferSize);

    bool openedOk() const { return writer.isOpen(); }
    // Nothing failed so far.
    bool ok() const { return writer.ok(); }
    // The errno of the first failure (ENOSPC for a full disk); 0 while ok.
    int error() const { return writer.error(); }
    // Writes what is buffered and closes the file; true when every byte reached it.
    bool close() { return writer.close(); }

    void flush() override { writer.flush(); }
    bool setPosition (juce::int64 position) override;
    juce::int64 getPosition() override { return position; }
    bool write (const void* data, size_t bytes) override;

private:
    BufferedFdWriter writer;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE (CheckedFileOutputStream)
};
} // namespace mirel::platform
