#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace mirel::audio
{
// Reads as its source does, except that the four-byte chunk ids at the given places read as
// "JUNK", so that a reader skips those chunks.
class HiddenChunksInputStream : public juce::InputStream
{
public:
    HiddenChunksInputStream (std::unique_ptr<juce::InputStream> source, std::vector<juce::int64> idPlaces);

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 newPosition) override { return source->setPosition (newPosition); }

private:
    std::unique_ptr<juce::InputStream> source;
    std::vector<juce::int64> places;

    JUCE_DECLARE_NON_COPYABLE (HiddenChunksInputStream)
};

// The places of the chunk ids that JUCE's WAV reader would read as XML ("iXML", "axml"), found by
// walking the chunks of a RIFF or RF64 file as it does. Its XML parser reads past the end of text
// made from bytes that are not UTF-8; the sound does not need the chunks. The stream is left
// where it was.
std::vector<juce::int64> wavXmlChunkPlaces (juce::InputStream& in);
} // namespace mirel::audio
