#include "dsp/WavFileWriter.h"

#include <cstring>

namespace mirel::dsp
{
namespace
{
// The framework's header up to the end of its format chunk: "RIFF" and "WAVE" (12 bytes), a
// 60-byte "JUNK" chunk kept free for a later "ds64", and the 24-byte "fmt " chunk.
constexpr int headerBytes = 96;

void putShort (unsigned char* at, int value)
{
    at[0] = (unsigned char) (value & 0xff);
    at[1] = (unsigned char) ((value >> 8) & 0xff);
}

void putInt (unsigned char* at, juce::uint32 value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = (unsigned char) ((value >> (8 * i)) & 0xff);
}

// Gives a bare 16-byte IEEE float format chunk the size field of its extension (cbSize, 0 here),
// which every format but PCM carries, taking 2 bytes of the padding chunk before it so that the
// data stay where they were. Other headers (PCM, RF64 with its extensible chunk) are left.
void addFloatFormatExtension (unsigned char* header)
{
    const auto matches = std::memcmp (header + 12, "JUNK", 4) == 0 && juce::ByteOrder::littleEndianInt (header + 16) == 52
                         && std::memcmp (header + 72, "fmt ", 4) == 0 && juce::ByteOrder::littleEndianInt (header + 76) == 16
                         && juce::ByteOrder::littleEndianShort (header + 80) == 3;
    if (! matches)
        return;
    unsigned char format[16];
    std::memcpy (format, header + 80, sizeof (format)); // tag, channels, rate, bytes a second, block, bits
    std::memset (header + 12, 0, headerBytes - 12);
    std::memcpy (header + 12, "JUNK", 4);
    putInt (header + 16, 50);
    auto* fmt = header + 70;
    std::memcpy (fmt, "fmt ", 4);
    putInt (fmt + 4, 18);
    std::memcpy (fmt + 8, format, sizeof (format));
    putShort (fmt + 24, 0);
}

// Passes everything to the owner's stream. For a float file it holds back the header's first bytes
// each time the writer writes them (at the start and in every header update) and mends the format chunk.
class OwnersStream : public juce::OutputStream
{
public:
    OwnersStream (juce::OutputStream& s, bool floatFile) : target (s), mend (floatFile), start (s.getPosition()) {}

    void flush() override { target.flush(); }
    juce::int64 getPosition() override { return mend ? position : target.getPosition(); }

    bool setPosition (juce::int64 p) override
    {
        position = p;
        return (mend && p - start < headerBytes) || target.setPosition (p);
    }

    bool write (const void* data, size_t bytes) override
    {
        auto* from = static_cast<const unsigned char*> (data);
        while (mend && bytes > 0 && position - start < headerBytes)
        {
            const auto at = (int) (position - start);
            const auto n = (size_t) juce::jmin ((juce::int64) bytes, (juce::int64) (headerBytes - at));
            std::memcpy (header + at, from, n);
            from += n;
            bytes -= n;
            position += (juce::int64) n;
            if (position - start == headerBytes)
            {
                addFloatFormatExtension (header);
                if (! target.setPosition (start) || ! target.write (header, headerBytes))
                    return false;
            }
        }
        position += (juce::int64) bytes;
        return bytes == 0 || target.write (from, bytes);
    }

private:
    juce::OutputStream& target;
    const bool mend;
    const juce::int64 start;
    juce::int64 position = start;
    unsigned char header[headerBytes] {};
};
} // namespace

std::unique_ptr<juce::AudioFormatWriter> createWavWriter (juce::OutputStream& target, double sampleRate, int channels,
                                                          int bitsPerSample, const juce::StringPairArray& tags)
{
    if (channels <= 0)
        return nullptr;
    auto stream = std::make_unique<OwnersStream> (target, bitsPerSample == 32);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, (unsigned int) channels, bitsPerSample, tags, 0));
    if (writer != nullptr)
        stream.release(); // the writer deletes it
    return writer;
}
} // namespace mirel::dsp
