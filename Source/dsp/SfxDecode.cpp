/*
 * Decodes an audio stream into a two-channel sample ready for the pads: cut to a time limit,
 * cleared of non-finite values, faded at both ends and scaled to a common peak. loadSampleFile
 * opens the file and hands its stream to decodeSample, passing a null stream when opening failed.
 * A failure returns a null sample together with the same error text.
 */
#include "dsp/SfxEngine.h"
#include "dsp/OpenedFileInputStream.h"
#include "dsp/CheckedAudioReader.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <cmath>
#include <limits>
#include <new>

namespace
{
juce::String unsupportedFileText()
{
    return TRANS ("This file is not a supported audio file (WAV, MP3, FLAC, OGG, AIFF)");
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

    auto checked = mirel::audio::openCheckedAudioReader (std::move (input));
    auto& reader = checked.reader;

    if (reader == nullptr)
        return fail();

    const double rate = reader->sampleRate;
    constexpr auto maxFrames = (juce::int64) std::numeric_limits<int>::max();
    // The limit is applied as a double before the cast, so a huge maxSeconds cannot overflow the
    // integer. A limit of zero or less gives no frames and ends in failure.
    const double byTime = maxSeconds > 0.0 ? juce::jmin (std::floor (rate * maxSeconds), (double) maxFrames) : 0.0;
    const auto count64 = juce::jmin (checked.frames, (juce::int64) byTime, maxFrames);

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

    // A mono sound is copied to the second channel, since a sample has two channels.
    if (reader->numChannels == 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, count);

    // Float files may carry NaN or infinity, which would poison everything mixed after the pads.
    for (int ch = 0; ch < 2; ++ch)
        for (auto* x = buffer.getWritePointer (ch), *end = x + count; x != end; ++x)
            if (! std::isfinite (*x))
                *x = 0.0f;

    // 4 ms fades at both ends, never more than a quarter of the sound.
    const int ramp = juce::jmin ((int) (rate * 0.004), count / 4);

    // At 48000 Hz the ramp is 192 frames, but a sound of 400 frames gets 100. Below four frames
    // there is no fade.
    if (ramp > 0)
    {
        buffer.applyGainRamp (0, ramp, 0.0f, 1.0f);
        buffer.applyGainRamp (count - ramp, ramp, 1.0f, 0.0f);
    }

    const float peak = juce::jmax (buffer.getMagnitude (0, 0, count), buffer.getMagnitude (1, 0, count));

    // The peak is taken after the fades, so the finished sound peaks at 0.7: a peak of 0.35 is
    // doubled. Near-silence is left alone, as its gain would be enormous.
    if (peak > 1.0e-6f)
        buffer.applyGain (0.7f / peak);

    sample->useCount.store (0);
    return sample;
}

SfxEngine::SamplePtr SfxEngine::loadSampleFile (const juce::File& file, juce::String& error, double maxSeconds)
{
    auto stream = std::make_unique<mirel::audio::OpenedFileInputStream> (file);

    if (! stream->openedOk())
        stream.reset();

    return decodeSample (std::move (stream), error, maxSeconds);
}
