#include "dsp/SfxEngine.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <cmath>
#include <limits>
#include <new>

namespace
{
constexpr double minRate = 8000.0;
constexpr double maxRate = 384000.0; // anything above is a broken or crafted header

juce::String unsupportedFileText()
{
    return TRANS ("This file is not a supported audio file (WAV, MP3, FLAC, OGG, AIFF)");
}

// Uncompressed readers take their length from the header; the stream itself bounds how
// many frames can really be there, so a lying header cannot make us allocate more.
juce::int64 framesTheStreamCanHold (const juce::AudioFormatReader& reader)
{
    constexpr auto unbounded = std::numeric_limits<juce::int64>::max();
    const auto& name = reader.getFormatName();
    juce::int64 smallestHeader = 0;

    if (name == juce::WavAudioFormat().getFormatName())
        smallestHeader = 44;  // RIFF + fmt + data chunk headers
    else if (name == juce::AiffAudioFormat().getFormatName())
        smallestHeader = 54;  // FORM + COMM + SSND chunk headers
    else
        return unbounded;

    const auto total = reader.input != nullptr ? reader.input->getTotalLength() : -1;
    const auto bytesPerFrame = (juce::int64) reader.numChannels * (juce::int64) reader.bitsPerSample / 8;

    if (total < 0 || bytesPerFrame <= 0)
        return unbounded;

    return juce::jmax ((juce::int64) 0, total - smallestHeader) / bytesPerFrame;
}

} // namespace

SfxEngine::SamplePtr SfxEngine::decodeSample (std::unique_ptr<juce::InputStream> input, juce::String& error, double maxSeconds)
{
    error.clear();

    auto fail = [&error]
    {
        error = unsupportedFileText();
        return SamplePtr();
    };

    if (input == nullptr)
        return fail();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (input)));

    if (reader == nullptr)
        return fail();

    const double rate = reader->sampleRate;

    if (! (rate >= minRate && rate <= maxRate) || reader->numChannels < 1 || reader->lengthInSamples < 1)
        return fail();

    constexpr auto maxFrames = (juce::int64) std::numeric_limits<int>::max();
    const double byTime = maxSeconds > 0.0 ? juce::jmin (std::floor (rate * maxSeconds), (double) maxFrames) : 0.0;
    const auto count64 = juce::jmin (reader->lengthInSamples, (juce::int64) byTime,
                                     framesTheStreamCanHold (*reader), maxFrames);

    if (count64 < 1)
        return fail();

    const int count = (int) count64;
    auto sample = std::make_shared<Sample>();
    sample->sampleRate = rate;

    try
    {
        sample->buffer.setSize (2, count);
    }
    catch (const std::bad_alloc&)
    {
        return fail();
    }

    auto& buffer = sample->buffer;

    if (! reader->read (&buffer, 0, count, 0, true, reader->numChannels > 1))
        return fail();

    if (reader->numChannels == 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, count);

    // Float files may carry NaN or infinity, which would poison everything mixed after the pads.
    for (int ch = 0; ch < 2; ++ch)
        for (auto* x = buffer.getWritePointer (ch), *end = x + count; x != end; ++x)
            if (! std::isfinite (*x))
                *x = 0.0f;

    // 4 ms fades at both ends, never more than a quarter of the sound.
    const int ramp = juce::jmin ((int) (rate * 0.004), count / 4);

    if (ramp > 0)
    {
        buffer.applyGainRamp (0, ramp, 0.0f, 1.0f);
        buffer.applyGainRamp (count - ramp, ramp, 1.0f, 0.0f);
    }

    const float peak = juce::jmax (buffer.getMagnitude (0, 0, count), buffer.getMagnitude (1, 0, count));

    if (peak > 1.0e-6f)
        buffer.applyGain (0.7f / peak);

    sample->useCount.store (0);
    return sample;
}

SfxEngine::SamplePtr SfxEngine::loadSampleFile (const juce::File& file, juce::String& error, double maxSeconds)
{
    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (! stream->openedOk())
        stream.reset();

    return decodeSample (std::move (stream), error, maxSeconds);
}
