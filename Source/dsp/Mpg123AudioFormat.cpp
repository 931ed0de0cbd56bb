/*
 * Lets libmpg123 decode from a JUCE input stream and hands the result out as a JUCE reader. Two
 * callbacks give the library its bytes; the reader pulls interleaved floats into a small buffer
 * and deals them out to the caller's channels. Reads that follow on from each other share one
 * decoder handle, while a jump opens a new one on the same stream. The format class only builds
 * the reader and settles who owns the stream when opening fails.
 */
#include "dsp/Mpg123AudioFormat.h"
#include <mpg123.h>
#include <cstdio>
#include <vector>

namespace mirel::audio
{
namespace
{
// The request is capped because a JUCE stream counts bytes in int; a shorter read is fine, as the
// real count is returned.
ssize_t readFromStream (void* handle, void* buffer, size_t bytes)
{
    auto* in = static_cast<juce::InputStream*> (handle);
    const auto n = in->read (buffer, (size_t) juce::jmin (bytes, (size_t) std::numeric_limits<int>::max()));
    return n < 0 ? -1 : (ssize_t) n;
}

// Works like lseek: returns the new absolute position, or -1. A stream of unknown length cannot be
// sought from its end.
off_t seekInStream (void* handle, off_t offset, int whence)
{
    auto* in = static_cast<juce::InputStream*> (handle);
    juce::int64 target = offset;
    if (whence == SEEK_CUR)
        target += in->getPosition();
    else if (whence == SEEK_END)
    {
        const auto total = in->getTotalLength();
        if (total < 0)
            return -1;
        target += total;
    }
    if (target < 0 || ! in->setPosition (target))
        return -1;
    return (off_t) in->getPosition();
}

class Mpg123Reader : public juce::AudioFormatReader
{
public:
    Mpg123Reader (juce::InputStream* in, const juce::String& formatName)
        : juce::AudioFormatReader (in, formatName)
    {
        // A function-local static, so the library is initialised once, by the first reader made.
        static const int initialised = mpg123_init();
        juce::ignoreUnused (initialised);

        long rate = 0;
        int channels = 0;
        // The scan walks the whole stream so that the length below is counted from the frames and
        // not estimated.
        if (! openHandle (rate, channels) || mpg123_scan (handle) != MPG123_OK)
            return;
        const auto length = mpg123_length (handle);
        // Going back to the first sample makes the decoder agree with position, which starts at 0.
        if (length <= 0 || mpg123_seek (handle, 0, SEEK_SET) < 0)
            return;

        sampleRate = (double) rate;
        numChannels = (unsigned int) channels;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        lengthInSamples = (juce::int64) length;
        opened = true;
    }

    ~Mpg123Reader() override { closeHandle(); }

    bool isOpen() const noexcept { return opened; }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        // Zeroes the part beyond the end and lowers numSamples to what is left, possibly to
        // nothing.
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                           startSampleInFile, numSamples, lengthInSamples);
        if (numSamples <= 0)
            return true;

        // position is the next frame to hand out, so a read that starts there goes on with the
        // buffered samples.
        if (startSampleInFile != position)
        {
            decoded.clear();
            decodedStart = 0;
            // libmpg123 1.31 can write past its own buffers when a handle that has decoded is read
            // again after a seek: each seek goes to a new handle, which has decoded nothing.
            long rate = 0;
            int channels = 0;
            // Matches no valid start, so after a failure the next read tries to open again.
            position = -1;
            if (! openHandle (rate, channels) || (double) rate != sampleRate || (unsigned int) channels != numChannels
                || mpg123_seek (handle, (off_t) startSampleInFile, SEEK_SET) < 0)
            {
                closeHandle();
                clear (destChannels, numDestChannels, startOffsetInDestBuffer, numSamples);
                return false;
            }
            position = startSampleInFile;
        }

        const auto chans = (size_t) numChannels;
        while (numSamples > 0)
        {
            if (decodedStart >= decoded.size() && ! decodeMore())
            {
                // Past the last frame: silence, and the next read goes on from here without a seek.
                clear (destChannels, numDestChannels, startOffsetInDestBuffer, numSamples);
                position += numSamples;
                return true;
            }

            // decodedStart counts floats, not frames: with 8192 stereo floats and 2000 used, 6192
            // / 2 = 3096 frames remain.
            const auto available = (decoded.size() - decodedStart) / chans;
            const auto n = (int) juce::jmin ((size_t) numSamples, available);
            const float* src = decoded.data() + decodedStart;
            for (int ch = 0; ch < numDestChannels; ++ch)
                if (auto* d = reinterpret_cast<float*> (destChannels[ch]))
                {
                    // Destinations beyond the file's channels repeat its last one, so a mono file
                    // fills both sides of a stereo buffer.
                    const auto from = (size_t) juce::jmin (ch, (int) numChannels - 1);
                    for (int i = 0; i < n; ++i)
                        d[startOffsetInDestBuffer + i] = src[(size_t) i * chans + from];
                }

            decodedStart += (size_t) n * chans;
            startOffsetInDestBuffer += n;
            numSamples -= n;
            position += n;
        }
        return true;
    }

private:
    // A new handle on the stream from its start, its one output format that of the first frame.
    bool openHandle (long& rate, int& channels)
    {
        closeHandle();
        if (! input->setPosition (0))
            return false;
        handle = mpg123_new (nullptr, nullptr);
        if (handle == nullptr)
            return false;

        mpg123_param (handle, MPG123_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_FORCE_FLOAT, 0.0);
        // Clearing the list and then allowing only float at the library's own rates leaves it no
        // other encoding to choose.
        mpg123_format_none (handle);
        const long* rates = nullptr;
        size_t numRates = 0;
        mpg123_rates (&rates, &numRates);
        for (size_t i = 0; i < numRates; ++i)
            mpg123_format (handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

        int encoding = 0;
        // No cleanup callback is given, as the stream belongs to the reader and has to outlive
        // each handle.
        if (mpg123_replace_reader_handle (handle, readFromStream, seekInStream, nullptr) != MPG123_OK
            || mpg123_open_handle (handle, input) != MPG123_OK
            || mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK
            || encoding != MPG123_ENC_FLOAT_32 || channels < 1 || channels > 2 || rate <= 0)
        {
            closeHandle();
            return false;
        }
        // One output format for the whole stream; frames of another rate or layout end it.
        mpg123_format_none (handle);
        mpg123_format (handle, rate, channels, MPG123_ENC_FLOAT_32);
        return true;
    }

    // Can be called again without a handle, and leaves the input stream open for the next one.
    void closeHandle()
    {
        if (handle != nullptr)
        {
            mpg123_close (handle);
            mpg123_delete (handle);
            handle = nullptr;
        }
    }

    // Refills decoded with up to 4096 frames. True means at least one whole frame is there; false
    // leaves the buffer empty.
    bool decodeMore()
    {
        if (handle == nullptr)
            return false;
        decoded.resize (4096 * (size_t) numChannels);
        decodedStart = 0;
        // A format notice can arrive without samples, so the read is repeated a few times; any
        // other empty result ends decoding.
        for (int attempt = 0; attempt < 4; ++attempt)
        {
            size_t bytes = 0;
            const int result = mpg123_read (handle, reinterpret_cast<unsigned char*> (decoded.data()),
                                            decoded.size() * sizeof (float), &bytes);
            const auto frames = bytes / (sizeof (float) * numChannels);
            if (frames > 0)
            {
                // The size marks the end of the valid samples. Frames that come with an end or
                // error result are still used.
                decoded.resize (frames * numChannels);
                return true;
            }
            if (result != MPG123_NEW_FORMAT)
                break;
        }
        decoded.clear();
        return false;
    }

    // Zeroing the int slots also gives 0.0f, since floats share that storage.
    static void clear (int* const* destChannels, int numDestChannels, int offset, int numSamples)
    {
        for (int ch = 0; ch < numDestChannels; ++ch)
            if (destChannels[ch] != nullptr)
                juce::zeromem (destChannels[ch] + offset, (size_t) numSamples * sizeof (int));
    }

    mpg123_handle* handle = nullptr;
    bool opened = false;
    juce::int64 position = 0;
    std::vector<float> decoded;
    size_t decodedStart = 0;
};
} // namespace

Mpg123AudioFormat::Mpg123AudioFormat() : juce::AudioFormat ("MP3 file", ".mp3") {}

juce::Array<int> Mpg123AudioFormat::getPossibleSampleRates()
{
    return { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 };
}

juce::Array<int> Mpg123AudioFormat::getPossibleBitDepths()
{
    return { 32 };
}

// On success the reader owns the stream. On failure the flag decides whether the stream is deleted
// with the reader.
juce::AudioFormatReader* Mpg123AudioFormat::createReaderFor (juce::InputStream* source, bool deleteStreamIfOpeningFails)
{
    if (source == nullptr)
        return nullptr;
    auto reader = std::make_unique<Mpg123Reader> (source, getFormatName());
    if (reader->isOpen())
        return reader.release();
    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;
    return nullptr;
}
} // namespace mirel::audio
