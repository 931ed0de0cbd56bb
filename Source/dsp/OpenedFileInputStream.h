#pragma once

#include <juce_core/juce_core.h>

namespace mirel::audio
{
// A file read through the descriptor it was opened with. juce::FileInputStream asks the path
// for the length each time: once the file is removed or replaced, the length is another file's
// or 0, and a decoder that searches from the end (libvorbisfile) then never returns.
class OpenedFileInputStream : public juce::InputStream
{
public:
    explicit OpenedFileInputStream (const juce::File& file);
    ~OpenedFileInputStream() override;

    bool openedOk() const noexcept { return fd >= 0; }

    // The length of the file when it was opened.
    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    // Positions outside the file go to its nearest end and report false.
    bool setPosition (juce::int64 newPosition) override;

private:
    int fd = -1;
    juce::int64 length = 0, position = 0;

    JUCE_DECLARE_NON_COPYABLE (OpenedFileInputStream)
};
} // namespace mirel::audio
