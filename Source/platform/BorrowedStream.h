#pragma once

#include <juce_core/juce_core.h>

namespace mirel::platform
{
// Passes everything to a stream owned elsewhere. JUCE's format writers delete the stream they
// are given; handing them this one leaves the real stream to its owner, who closes it last and
// so sees every failure, the final header's included.
class BorrowedStream : public juce::OutputStream
{
public:
    explicit BorrowedStream (juce::OutputStream& s) : target (s) {}
    void flush() override { target.flush(); }
    bool setPosition (juce::int64 p) override { return target.setPosition (p); }
    juce::int64 getPosition() override { return target.getPosition(); }
    bool write (const void* data, size_t bytes) override { return target.write (data, bytes); }

private:
    juce::OutputStream& target;
};
} // namespace mirel::platform
