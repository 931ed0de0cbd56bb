// WAV files whose XML chunks JUCE's parser would read past: the chunks are hidden from the
// reader, the sound reads as without them.
#include "dsp/HiddenChunksInputStream.h"

#include "dsp/CheckedAudioReader.h"

#include <gtest/gtest.h>

namespace
{
using mirel::audio::wavXmlChunkPlaces;

// The type must have four characters, since exactly four bytes of it are written. The body is the
// bare content: wavWith adds the size and the padding.
struct Chunk
{
    const char* type;
    juce::MemoryBlock body;
};

// The size is passed explicitly because the content may hold zero bytes, which would end a C
// string early.
juce::MemoryBlock bytesOf (const char* text, size_t size) { return { text, size }; }

// A 16-bit mono WAV of 8 kHz: the given chunks before and after its 100 frames. RF64 keeps its
// sizes in a "ds64" chunk and states -1 for the others.
juce::MemoryBlock wavWith (const std::vector<Chunk>& before, const std::vector<Chunk>& after, bool rf64 = false)
{
    // The chunks are collected first, because the file header written at the end states their
    // total size.
    juce::MemoryOutputStream body;
    const auto write = [&body, rf64] (const char* type, const juce::MemoryBlock& b) {
        body.write (type, 4);
        body.writeInt (rf64 && std::strcmp (type, "data") == 0 ? -1 : (int) b.getSize());
        body.write (b.getData(), b.getSize());
        // Chunks start at even positions, so an odd body gets a pad byte that its size field does
        // not count: 9 bytes of XML take 8 + 9 + 1 = 18 in the file.
        if ((b.getSize() & 1) != 0)
            body.writeByte (0);
    };
    juce::MemoryOutputStream fmt;
    // Format 1 is PCM, followed by one channel, the rate, 16000 bytes per second, 2 bytes per
    // frame and 16 bits per sample.
    fmt.writeShort (1);
    fmt.writeShort (1);
    fmt.writeInt (8000);
    fmt.writeInt (16000);
    fmt.writeShort (2);
    fmt.writeShort (16);
    juce::MemoryOutputStream samples;
    // A ramp from -15000 to 14700 gives each frame its own value, so lost or shifted frames show
    // up in a comparison.
    for (int i = 0; i < 100; ++i)
        samples.writeShort ((short) (i * 300 - 15000));
    for (const auto& c : before)
        write (c.type, c.body);
    write ("fmt ", fmt.getMemoryBlock());
    write ("data", samples.getMemoryBlock());
    for (const auto& c : after)
        write (c.type, c.body);

    juce::MemoryOutputStream out;
    if (rf64)
    {
        out.write ("RF64", 4);
        out.writeInt (-1);
        out.write ("WAVE", 4);
        out.write ("ds64", 4);
        out.writeInt (28);
        // The RIFF size counts "WAVE" (4), this ds64 chunk (8 + 28 = 36) and the body. The sound's
        // 200 bytes and 100 frames follow, then an empty table.
        out.writeInt64 ((juce::int64) (4 + 36 + body.getDataSize()));
        out.writeInt64 (200);
        out.writeInt64 (100);
        out.writeInt (0);
    }
    else
    {
        out.write ("RIFF", 4);
        out.writeInt ((int) (4 + body.getDataSize()));
        out.write ("WAVE", 4);
    }
    out.write (body.getData(), body.getDataSize());
    return out.getMemoryBlock();
}

std::vector<float> samplesOf (const juce::MemoryBlock& file)
{
    // The stream does not copy the data, so file must outlive the reader; the samples returned are
    // copies. A file that is refused gives an empty vector.
    auto checked = mirel::audio::openCheckedAudioReader (std::make_unique<juce::MemoryInputStream> (file, false));
    if (checked.reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer (1, (int) checked.frames);
    checked.reader->read (&buffer, 0, (int) checked.frames, 0, true, false);
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}
} // namespace

TEST (HiddenChunks, XmlChunksAreFoundWhereTheReaderWalks)
{
    const auto xml = bytesOf ("<BWFXML/>", 9);
    const juce::MemoryBlock none;
    struct Row
    {
        const char* what;
        juce::MemoryBlock file;
        std::vector<juce::int64> places;
    };
    // A place is the position of the first byte of a chunk's id. The first chunk follows the
    // 12-byte header; a padded iXML of 18 bytes, the format chunk of 24 and the sound of 208 put
    // the axml at 262. In the RF64 row the walk gets past the sound only with the size from ds64.
    const Row rows[] = {
        { "none", wavWith ({}, {}), {} },
        { "iXML before the sound, axml after it", wavWith ({ { "iXML", xml } }, { { "axml", xml } }), { 12, 12 + 8 + 10 + 24 + 208 } },
        { "an empty iXML is left", wavWith ({ { "iXML", none } }, {}), {} },
        { "a name inside another chunk is no chunk", wavWith ({ { "JUNK", bytesOf ("iXML\4\0\0\0abcd", 12) } }, {}), {} },
        { "RF64 past its 32-bit sizes", wavWith ({}, { { "iXML", xml } }, true), { 12 + 36 + 24 + 208 } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        juce::MemoryInputStream in (row.file, false);
        ASSERT_TRUE (in.setPosition (0));
        EXPECT_EQ (wavXmlChunkPlaces (in), row.places);
        // The scan has to put the stream back, so that a reader opened on it next starts at the
        // header.
        EXPECT_EQ (in.getPosition(), 0);
    }
}

TEST (HiddenChunks, TheSoundReadsAsWithoutTheChunksWhateverTheyHold)
{
    const auto plain = samplesOf (wavWith ({}, {}));
    // Without this check, files that all fail to open would compare equal as empty vectors.
    ASSERT_EQ (plain.size(), 100u);
    // Bytes that are not UTF-8, ending in a lead byte, found by fuzzing: JUCE's parser read past
    // the text made of them.
    const auto broken = bytesOf (
        "\xbc\x45\xb6\x41\x56\xb3\xb9\xb9\xb9\xb9\xb9\xb9\xb9\x46\x46\x46\x46\x46"
        "\x46\x46\x46\x46\x46\x46\x46\xbe\xbe\xbe\xbe\xbe\xbe\xbe\xbe\xbe\xbe\xbe"
        "\xbe\xbe\xbe\xbe\xbe\xbe\xbe\xbe\xbe\xff\x12\x00\x00\x64\xbe\xbe\xbe\xbe"
        "\xbe\xbe\xbe\xbe\xcc\xbe\xbe\xbe\xbe\xbe\xbe\xbe\xbe\xbe\xbe\xbe\xbe\xbe"
        "\xcc\xbe\xbe\xbe\xbe\xbe\xbe\xbe\xbe\xbe\xbe\xbe\xbe\xbe\xbe\xbe\xc6",
        89);
    for (const bool rf64 : { false, true })
    {
        SCOPED_TRACE (rf64 ? "RF64" : "RIFF");
        EXPECT_EQ (samplesOf (wavWith ({ { "iXML", broken } }, { { "axml", broken } }, rf64)), plain);
    }
}

TEST (HiddenChunks, TheStreamHidesOnlyTheIdsWhateverTheReads)
{
    const juce::MemoryBlock data ("RIFFabcdiXMLefghaxml", 20);
    // Reads of 1 and 3 bytes split an id between calls: with 3, the "i" at position 8 ends one
    // read and "XML" begins the next. A read of 20 covers both ids at once.
    for (const int step : { 1, 3, 7, 20 })
    {
        SCOPED_TRACE (step);
        // The stream is told where the ids start and replaces four bytes at each place, leaving
        // length and positions unchanged.
        mirel::audio::HiddenChunksInputStream in (std::make_unique<juce::MemoryInputStream> (data, false), { 8, 16 });
        juce::String read;
        char buffer[20] {};
        for (int got; (got = in.read (buffer, step)) > 0;)
            read += juce::String (buffer, (size_t) got);
        EXPECT_EQ (read, "RIFFabcdJUNKefghJUNK");
        EXPECT_TRUE (in.isExhausted());
    }
}
