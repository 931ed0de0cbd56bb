/*
 * Writes stereo blocks as WAV, adding noise first when the depth is 16 bits. The framework's
 * writer works on the stream that file owns, so it must go before the file does, in finish as in
 * the destructor. After finish the writer is null, and write and finish return false.
 */
#include "takes/export/WavWriter.h"
#include "dsp/WavFileWriter.h"

namespace
{
// An empty tag gets no entry at all.
juce::StringPairArray wavTags (const ExportTags& tags)
{
    juce::StringPairArray values;
    const std::pair<const char*, juce::String> fields[] = { { juce::WavAudioFormat::riffInfoTitle, tags.title },
                                                             { juce::WavAudioFormat::riffInfoArtist, tags.artist },
                                                             { juce::WavAudioFormat::riffInfoComment, tags.comment } };
    for (const auto& [key, text] : fields)
        if (text.isNotEmpty())
            values.set (key, text);
    return values;
}
} // namespace

WavWriter::WavWriter (std::unique_ptr<mirel::platform::CheckedFileOutputStream> stream, double sampleRate, int bitsPerSample,
                      const ExportTags& tags)
    : file (std::move (stream)), dither (bitsPerSample == 16)
{
    writer = mirel::dsp::createWavWriter (*file, sampleRate, 2, bitsPerSample, wavTags (tags));
}

WavWriter::~WavWriter()
{
    writer.reset();
    file.reset();
}

bool WavWriter::write (const float* left, const float* right, int numSamples)
{
    if (writer == nullptr || numSamples < 0)
        return false;
    if (! dither)
    {
        const float* channels[] = { left, right };
        return writer->writeFromFloatArrays (channels, 2, numSamples) && file->ok();
    }
    // Block sizes may vary; the buffer keeps its memory when the new size fits.
    if (scratch.getNumSamples() != numSamples)
        scratch.setSize (2, numSamples, false, false, true);
    const float* in[] = { left, right };
    for (int c = 0; c < 2; ++c)
    {
        auto* out = scratch.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
        {
            const float u1 = generator.nextFloat();
            const float u2 = generator.nextFloat();
            // The difference of two uniform values is triangular, within one 16-bit step either
            // way: 0.75 and 0.25 add half a step, 0.5 / 32768.
            out[i] = in[c][i] + (u1 - u2) / 32768.0f;
        }
    }
    return writer->writeFromFloatArrays (scratch.getArrayOfReadPointers(), 2, numSamples) && file->ok();
}

bool WavWriter::finish()
{
    if (writer == nullptr)
        return false;
    writer.reset(); // writes the final header
    return file->close();
}
