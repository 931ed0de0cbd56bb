// WAV files written for the program's own stems and exports: float files with the format chunk's
// extension size that non-PCM formats carry, read back by the framework and by sox without a warning.
#include "ChildProcesses.h"
#include "Sox.h"
#include "TempFolder.h"
#include "dsp/WavFileWriter.h"

#include <gtest/gtest.h>

namespace
{
// Each case writes a ramp to its own file in two halves, then looks at the result from three
// sides: raw header fields at fixed offsets, a read through the framework's WAV reader, and sox's
// report on the same file. writeWav hands back a success flag with the file's bytes, and the test
// stops on a false flag before it reads a field, since the offset helpers don't look at the
// block's size.
struct Written
{
    juce::MemoryBlock bytes;
    bool ok = false;
};

// frames of a ramp per channel, written through the helper with a header update half-way.
Written writeWav (const juce::File& file, int channels, int bits, int frames)
{
    Written result;
    juce::FileOutputStream stream (file);
    // An output stream opened on an existing file starts at its end, so old content would stay in
    // front of the new header without these two calls.
    stream.setPosition (0);
    stream.truncate();
    {
        auto writer = mirel::dsp::createWavWriter (stream, 48000.0, channels, bits);
        if (writer == nullptr)
            return result;
        juce::AudioBuffer<float> block (channels, frames / 2);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (c, i, (float) (i % 200) / 400.0f * (c == 0 ? 1.0f : -1.0f));
        // The flush falls between two equal blocks, so the second must still land behind the first
        // after the header was rewritten.
        result.ok = writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples()) && writer->flush()
                    && writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
    }
    // The writer is destroyed by now, but the stream is still open: its buffer has to reach the
    // disk before the file is loaded below.
    stream.flush();
    result.ok = result.ok && stream.getStatus().wasOk();
    file.loadFileAsData (result.bytes);
    return result;
}

int shortAt (const juce::MemoryBlock& b, int at) { return (int) juce::ByteOrder::littleEndianShort (static_cast<const char*> (b.getData()) + at); }
int intAt (const juce::MemoryBlock& b, int at) { return (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (b.getData()) + at); }
juce::String idAt (const juce::MemoryBlock& b, int at) { return juce::String (static_cast<const char*> (b.getData()) + at, 4); }
} // namespace

TEST (WavFileWriter, FloatFilesCarryTheExtendedFormatChunkAndReadBackEverywhere)
{
    mireltest::ScopedTempFolder temp ("wav-file-writer");
    struct Case
    {
        int channels, bits, fmtSize, tag;
    };
    // Tag 3 is IEEE float and 1 is integer PCM; 18 is the 16 PCM bytes plus a two-byte extension
    // size.
    const Case cases[] = { { 1, 32, 18, 3 }, { 2, 32, 18, 3 }, { 2, 24, 16, 1 }, { 2, 16, 16, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " channels of " + juce::String (c.bits) + " bits");
        const auto file = temp.folder.getChildFile ("stem " + juce::String (c.channels) + "-" + juce::String (c.bits) + ".wav");
        constexpr int frames = 4800;
        const auto w = writeWav (file, c.channels, c.bits, frames);
        ASSERT_TRUE (w.ok);
        const auto dataBytes = frames * c.channels * c.bits / 8;
        EXPECT_EQ ((int) w.bytes.getSize(), 104 + dataBytes) << "the framework's header size, nothing added";
        EXPECT_EQ (idAt (w.bytes, 0), "RIFF");
        EXPECT_EQ (intAt (w.bytes, 4), (int) w.bytes.getSize() - 8);
        // The format chunk ends where the data chunk starts, at 96. With its own 8-byte header it
        // begins at 70 for float and 72 for PCM, which leaves JUNK a body of 50 or 52 bytes after
        // offset 20.
        const int fmt = 96 - 8 - c.fmtSize;
        EXPECT_EQ (idAt (w.bytes, 12), "JUNK");
        EXPECT_EQ (intAt (w.bytes, 16), fmt - 20);
        EXPECT_EQ (idAt (w.bytes, fmt), "fmt ");
        EXPECT_EQ (intAt (w.bytes, fmt + 4), c.fmtSize);
        EXPECT_EQ (shortAt (w.bytes, fmt + 8), c.tag);
        EXPECT_EQ (shortAt (w.bytes, fmt + 10), c.channels);
        EXPECT_EQ (intAt (w.bytes, fmt + 12), 48000);
        EXPECT_EQ (shortAt (w.bytes, fmt + 22), c.bits);
        if (c.fmtSize == 18)
        {
            EXPECT_EQ (shortAt (w.bytes, fmt + 24), 0) << "the extension's size";
        }
        EXPECT_EQ (idAt (w.bytes, 96), "data");
        EXPECT_EQ (intAt (w.bytes, 100), dataBytes);

        juce::WavAudioFormat wav;
        // The reader takes over the released stream; true has it deleted as well when no reader
        // can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, frames);
        EXPECT_EQ ((int) reader->numChannels, c.channels);
        EXPECT_EQ (reader->usesFloatingPointData, c.bits == 32);
        juce::AudioBuffer<float> back (c.channels, frames);
        ASSERT_TRUE (reader->read (&back, 0, frames, 0, true, true));
        // A 16-bit step is about 3e-5, hence the wider tolerance.
        EXPECT_NEAR (back.getSample (0, 199), 199.0f / 400.0f, c.bits == 16 ? 1e-4f : 1e-6f);
        // Each half holds 2400 frames, twelve whole ramps, so frame 4799 is step 199 again,
        // negated in the second channel.
        EXPECT_NEAR (back.getSample (c.channels - 1, frames - 1), 199.0f / 400.0f * (c.channels == 2 ? -1.0f : 1.0f),
                     c.bits == 16 ? 1e-4f : 1e-6f);

        const auto log = temp.folder.getChildFile ("sox.log");
        // The cases share one log, and an earlier case's text must not count for this one.
        log.deleteFile();
        ASSERT_TRUE (mireltest::runSox ({ "--info", file.getFullPathName() }, log));
        EXPECT_FALSE (log.loadFileAsString().contains ("WARN")) << log.loadFileAsString();
    }
}
