#pragma once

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
    ~CheckedFileOutputStream() override;

    bool openedOk() const { return fd >= 0; }
    // Nothing failed so far.
    bool ok() const { return fd >= 0 && ! failed; }
    // Writes what is buffered and closes the file; true when every byte reached it.
    bool close();

    void flush() override;
    bool setPosition (juce::int64 position) override;
    juce::int64 getPosition() override { return position; }
    bool write (const void* data, size_t bytes) override;

private:
    bool writeBuffered();
    bool writeAll (const char* data, size_t bytes);

    int fd = -1;
    bool failed = false;
    juce::HeapBlock<char> buffer;
    size_t capacity = 0, used = 0;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE (CheckedFileOutputStream)
};
} // namespace mirel::platform
