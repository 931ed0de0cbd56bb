/*
 * Hands out a stream's bytes with chosen chunk ids overwritten, and finds those ids in a WAV file.
 * The places are absolute positions of an id's first byte, so the stream that is searched and the
 * one that is wrapped must count positions alike.
 */
#include "dsp/HiddenChunksInputStream.h"

#include <cstring>

namespace mirel::audio
{
HiddenChunksInputStream::HiddenChunksInputStream (std::unique_ptr<juce::InputStream> s, std::vector<juce::int64> idPlaces)
    : source (std::move (s)), places (std::move (idPlaces))
{
}

int HiddenChunksInputStream::read (void* destBuffer, int maxBytesToRead)
{
    const auto at = source->getPosition();
    const int got = source->read (destBuffer, maxBytesToRead);
    auto* bytes = static_cast<char*> (destBuffer);
    // An id may be split between two reads: with a place of 36 and a read starting at 38, i = 2
    // and 3 give offsets 0 and 1, which become N and K. If got is 0 or less, nothing is changed.
    for (const auto place : places)
        for (int i = 0; i < 4; ++i)
            if (const auto offset = place + i - at; offset >= 0 && offset < got)
                bytes[offset] = "JUNK"[i];
    return got;
}

std::vector<juce::int64> wavXmlChunkPlaces (juce::InputStream& in)
{
    std::vector<juce::int64> places;
    const auto start = in.getPosition();
    const auto is = [] (const char* type, const char* name) { return std::memcmp (type, name, 4) == 0; };
    char type[4] = {};
    bool rf64 = false;
    juce::uint64 end = 0;
    juce::int64 dataLength = 0;
    if (in.read (type, 4) == 4 && (is (type, "RF64") || is (type, "RIFF")))
    {
        rf64 = is (type, "RF64");
        if (rf64)
            in.skipNextBytes (4);
        else
            end = (juce::uint64) (juce::uint32) in.readInt() + (juce::uint64) in.getPosition();
        const auto startOfRiff = in.getPosition();
        bool walk = in.read (type, 4) == 4 && is (type, "WAVE");
        if (walk && rf64)
        {
            // The 64-bit sizes come first; without them there is nothing to walk.
            walk = in.read (type, 4) == 4 && is (type, "ds64");
            const auto length = (juce::uint32) in.readInt();
            walk = walk && length >= 28;
            if (walk)
            {
                const auto chunkEnd = in.getPosition() + length + (length & 1);
                // This size counts from the WAVE id, hence startOfRiff. The rest of the chunk is
                // skipped by way of chunkEnd, which was worked out before these fields were read.
                end = (juce::uint64) in.readInt64() + (juce::uint64) startOfRiff;
                dataLength = in.readInt64();
                in.setPosition (chunkEnd);
            }
        }
        while (walk && (juce::uint64) in.getPosition() < end && ! in.isExhausted())
        {
            const auto at = in.getPosition();
            // Zeroed so that a short read cannot leave the previous chunk's id standing.
            std::memset (type, 0, 4);
            in.read (type, 4);
            const auto length = (juce::uint32) in.readInt();
            // An empty one is harmless, and hidden it would end the reader's walk there.
            if ((is (type, "iXML") || is (type, "axml")) && length > 0)
                places.push_back (at);
            const auto body = in.getPosition();
            // An RF64 data chunk can be too long for its 32-bit field, so the ds64 length is used.
            const juce::int64 size = is (type, "data") && rf64 && dataLength > 0 ? dataLength : (juce::int64) length;
            // A chunk that runs past the end of the stream is the last one.
            if (const auto total = in.getTotalLength(); total >= 0 && size > total - body)
                break;
            // Chunks are padded to an even length: a length of 5 moves on by 6 bytes.
            if (! in.setPosition (body + size + (size & 1)))
                break;
        }
    }
    in.setPosition (start);
    return places;
}
} // namespace mirel::audio
