#include "dsp/CheckedAudioReader.h"
#include "dsp/HiddenChunksInputStream.h"
#include "dsp/OpenedFileInputStream.h"
#include "dsp/Mpg123AudioFormat.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

namespace mirel::audio
{
namespace
{
enum class Container { uncompressed, compressed };

Container containerOf (const juce::AudioFormatReader& reader)
{
    const auto& name = reader.getFormatName();
    return name == juce::WavAudioFormat().getFormatName() || name == juce::AiffAudioFormat().getFormatName()
               ? Container::uncompressed : Container::compressed;
}

// Uncompressed readers take their length from the header; the stream bounds how many frames
// can really be there, so a lying header cannot make a caller allocate more.
juce::int64 framesTheStreamCanHold (const juce::AudioFormatReader& reader)
{
    const auto& name = reader.getFormatName();
    const juce::int64 smallestHeader = name == juce::WavAudioFormat().getFormatName() ? 44 : 54;
    const auto total = reader.input != nullptr ? reader.input->getTotalLength() : -1;
    const auto bytesPerFrame = (juce::int64) reader.numChannels * (juce::int64) (reader.bitsPerSample / 8);
    if (total < 0 || bytesPerFrame <= 0)
        return 0;
    return juce::jmax ((juce::int64) 0, total - smallestHeader) / bytesPerFrame;
}

// The most frames a compressed stream of this many bytes can decode to: a FLAC frame (at most
// 65535 frames) takes at least 8 bytes and one more per channel after the 42 bytes of "fLaC" and
// its stream info; an Ogg Vorbis packet (at most 4096 frames) one byte and its lacing byte; an
// MPEG audio frame at least one byte per 64 frames. Their headers' lengths are not trusted further.
juce::int64 framesTheCompressedStreamCanHold (const juce::AudioFormatReader& reader)
{
    const auto total = reader.input != nullptr ? reader.input->getTotalLength() : -1;
    if (total < 0)
        return 0;
    constexpr auto most = std::numeric_limits<juce::int64>::max() / 65536;
    const auto bytes = juce::jmin (total, most);
    const auto& name = reader.getFormatName();
    if (name == juce::FlacAudioFormat().getFormatName())
        return juce::jmax ((juce::int64) 0, bytes - 42) / (8 + (juce::int64) reader.numChannels) * 65535;
    if (name == juce::OggVorbisAudioFormat().getFormatName())
        return bytes / 2 * 4096;
    return bytes * 64;
}

// The one format a stream's first bytes name: WAV, AIFF, FLAC and Ogg by their heads, MPEG audio
// by an ID3 tag or a frame sync word. Nothing for other bytes, and a stream one reader refuses is
// never offered to another (libmpg123 would find frames in almost any bytes).
juce::AudioFormat* formatNamedByHead (juce::AudioFormatManager& formats, juce::InputStream& in)
{
    const auto start = in.getPosition();
    unsigned char head[12] = {};
    const auto got = in.read (head, sizeof (head));
    in.setPosition (start);
    if (got < 4)
        return nullptr;
    const auto is = [&head, got] (int at, const char* text) {
        return got >= at + 4 && memcmp (head + at, text, 4) == 0;
    };
    juce::String name;
    if ((is (0, "RIFF") || is (0, "RF64")) && is (8, "WAVE"))
        name = juce::WavAudioFormat().getFormatName();
    else if (is (0, "FORM") && (is (8, "AIFF") || is (8, "AIFC")))
        name = juce::AiffAudioFormat().getFormatName();
    else if (is (0, "fLaC"))
        name = juce::FlacAudioFormat().getFormatName();
    else if (is (0, "OggS"))
        name = juce::OggVorbisAudioFormat().getFormatName();
    else if (memcmp (head, "ID3", 3) == 0 || (head[0] == 0xff && (head[1] & 0xe0) == 0xe0))
        name = Mpg123AudioFormat().getFormatName();
    for (int i = 0; name.isNotEmpty() && i < formats.getNumKnownFormats(); ++i)
        if (formats.getKnownFormat (i)->getFormatName() == name)
            return formats.getKnownFormat (i);
    return nullptr;
}

// Walks the chunks after a 12-byte RIFF or FORM head; false as soon as `fits` refuses one.
template <typename Fits>
bool chunksFit (juce::InputStream& in, bool bigEndian, Fits&& fits)
{
    const auto total = in.getTotalLength();
    for (int chunks = 0; chunks < 4096 && ! in.isExhausted(); ++chunks)
    {
        char type[4] = {};
        if (in.read (type, 4) != 4)
            break;
        const auto length = (juce::int64) (juce::uint32) (bigEndian ? in.readIntBigEndian() : in.readInt());
        const auto body = in.getPosition();
        if (! fits (type, length, body, total))
            return false;
        if (! in.setPosition (body + length + (length & 1)))
            break;
    }
    return true;
}

// The Apple Loops category tags of an AIFF "cate" chunk, walked as JUCE's reader walks them: it
// tests a tag's first three bytes without checking that three are left, and reads a tag as text
// up to its end. False where that walk would read past the chunk (a tag cut off in its first
// three bytes, or one without a terminating zero) or make text of bytes that are not UTF-8.
bool cateTagsStayInTheirChunk (juce::InputStream& in, juce::int64 length)
{
    constexpr juce::int64 largest = 1 << 20;
    in.skipNextBytes (4);
    const auto total = in.getTotalLength();
    // JUCE reads the stated length less 4, or to the end of the stream when that is negative.
    auto stated = length >= 4 ? length - 4 : std::numeric_limits<juce::int64>::max();
    if (total >= 0)
        stated = juce::jmin (stated, juce::jmax ((juce::int64) 0, total - in.getPosition()));
    if (stated > largest)
        return false;
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, (ssize_t) stated);

    static const char* const appleGenres[] = { "Rock/Blues", "Electronic/Dance", "Jazz", "Urban", "World/Ethnic",
                                               "Cinematic/New Age", "Orchestral", "Country/Folk", "Experimental",
                                               "Other Genre" };
    // A tag starts with an upper-case letter and two lower-case ones; -1 where testing that would
    // read past the chunk, as JUCE's test of the three bytes does (it stops at the first that fails).
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = (juce::int64) bytes.getSize();
    const auto tagAt = [data, size] (juce::int64 at) {
        using C = juce::CharacterFunctions;
        const auto upper = [] (char c) { return C::isLetterOrDigit (c) && C::isUpperCase ((juce::juce_wchar) c); };
        const auto lower = [] (char c) { return C::isLetterOrDigit (c) && C::isLowerCase ((juce::juce_wchar) c); };
        if (! upper (data[at]))
            return 0;
        if (at + 1 >= size)
            return -1;
        if (! lower (data[at + 1]))
            return 0;
        if (at + 2 >= size)
            return -1;
        return lower (data[at + 2]) ? 1 : 0;
    };
    for (juce::int64 at = 0; at < size;)
    {
        const int tag = tagAt (at);
        if (tag < 0)
            return false;
        bool isGenre = false;
        if (tag > 0)
        {
            const auto* zero = static_cast<const char*> (std::memchr (data + at, 0, (size_t) (size - at)));
            if (zero == nullptr)
                return false;
            // JUCE's text from bytes that are not UTF-8 writes past what it allocated.
            const std::string_view text (data + at, (size_t) (zero - (data + at)));
            if (! juce::CharPointer_UTF8::isValidString (text.data(), (int) text.size()))
                return false;
            isGenre = std::any_of (std::begin (appleGenres), std::end (appleGenres), [text] (const char* g) { return text == g; });
        }
        at += isGenre ? 118 : 50;
        if (at < size && data[at] == 0)
        {
            if (at + 52 < size && tagAt (at + 50) > 0)
                at += 50;
            else if (at + 120 < size && tagAt (at + 118) > 0)
                at += 118;
            else if (at + 170 < size && tagAt (at + 168) > 0)
                at += 168;
        }
    }
    return true;
}

// JUCE's AIFF reader reads as many markers and comments as their counts say, past the end of
// the chunk and the file (65535 of each take seconds), and allocates an instrument chunk by its
// stated length (4 GiB for 0xFFFFFFFF). A count the chunk cannot hold, or an instrument chunk
// longer than the file, is refused, and so is a category chunk that its reader would read past.
bool aiffCountsFitTheirChunks (juce::InputStream& in)
{
    const auto start = in.getPosition();
    char head[12] = {};
    bool ok = true;
    if (in.read (head, 12) == 12 && memcmp (head, "FORM", 4) == 0
        && (memcmp (head + 8, "AIFF", 4) == 0 || memcmp (head + 8, "AIFC", 4) == 0))
    {
        ok = chunksFit (in, true, [&in] (const char* type, juce::int64 length, juce::int64 body, juce::int64 total)
        {
            const bool pastTheFile = total >= 0 && body + length > total;
            if (memcmp (type, "COMT", 4) == 0 || memcmp (type, "MARK", 4) == 0)
            {
                // A comment takes at least 8 bytes (time, marker, length), a marker 8 (id, position, name).
                const auto count = (juce::int64) (juce::uint16) in.readShortBigEndian();
                return 2 + count * 8 <= length && ! pastTheFile;
            }
            if (memcmp (type, "cate", 4) == 0)
                return cateTagsStayInTheirChunk (in, length);
            return ! (memcmp (type, "INST", 4) == 0 && pastTheFile);
        });
    }
    in.setPosition (start);
    return ok;
}

// JUCE's WAV reader allocates the "bext", "smpl", "inst" and "cue " chunks by their stated length
// (4 GiB for 0xFFFFFFFF): such a chunk longer than the file is refused.
bool wavChunksFitTheFile (juce::InputStream& in)
{
    const auto start = in.getPosition();
    char head[12] = {};
    bool ok = true;
    if (in.read (head, 12) == 12 && memcmp (head, "RIFF", 4) == 0 && memcmp (head + 8, "WAVE", 4) == 0)
    {
        ok = chunksFit (in, false, [] (const char* type, juce::int64 length, juce::int64 body, juce::int64 total)
        {
            const bool allocated = memcmp (type, "bext", 4) == 0 || memcmp (type, "smpl", 4) == 0
                                || memcmp (type, "inst", 4) == 0 || memcmp (type, "INST", 4) == 0
                                || memcmp (type, "cue ", 4) == 0;
            return ! (allocated && total >= 0 && body + length > total);
        });
    }
    in.setPosition (start);
    return ok;
}
} // namespace

void registerReadableFormats (juce::AudioFormatManager& formats)
{
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    formats.registerFormat (new juce::OggVorbisAudioFormat(), false);
    formats.registerFormat (new Mpg123AudioFormat(), false);
}

CheckedAudioReader openCheckedAudioReader (std::unique_ptr<juce::InputStream> input)
{
    juce::AudioFormatManager formats;
    registerReadableFormats (formats);
    return openCheckedAudioReader (formats, std::move (input));
}

CheckedAudioReader openCheckedAudioReader (juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> input)
{
    CheckedAudioReader result;
    if (input == nullptr || ! aiffCountsFitTheirChunks (*input) || ! wavChunksFitTheFile (*input))
        return result;
    if (auto places = wavXmlChunkPlaces (*input); ! places.empty())
        input = std::make_unique<HiddenChunksInputStream> (std::move (input), std::move (places));

    auto* format = formatNamedByHead (formats, *input);
    if (format == nullptr)
        return result;
    std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (input.release(), true));
    if (reader == nullptr)
        return result;

    const double rate = reader->sampleRate;
    const auto bits = reader->bitsPerSample;
    if (! (rate >= minReadableRate && rate <= maxReadableRate)
        || reader->numChannels < 1 || reader->numChannels > maxReadableChannels
        || reader->lengthInSamples < 1)
        return result;

    auto frames = reader->lengthInSamples;
    if (containerOf (*reader) == Container::uncompressed)
    {
        if (! (bits == 8 || bits == 16 || bits == 24 || bits == 32))
            return result;
        frames = juce::jmin (frames, framesTheStreamCanHold (*reader));
    }
    else
        frames = juce::jmin (frames, framesTheCompressedStreamCanHold (*reader));
    if (frames < 1)
    {
        result.damaged = true;
        return result;
    }

    result.reader = std::move (reader);
    result.frames = frames;
    return result;
}

CheckedAudioReader openCheckedAudioReader (const juce::File& file)
{
    auto stream = std::make_unique<mirel::audio::OpenedFileInputStream> (file);
    if (! stream->openedOk())
        return {};
    return openCheckedAudioReader (std::move (stream));
}

bool readWholeAudioFile (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate, juce::String& error)
{
    const auto name = file.getFullPathName();
    if (! file.existsAsFile())
    {
        error = "cannot read " + name;
        return false;
    }
    auto checked = openCheckedAudioReader (file);
    auto& reader = checked.reader;
    if (reader == nullptr)
    {
        error = "cannot read " + name + ": not a sound file with 1 to 8 channels at 8000 to 384000 Hz";
        return false;
    }
    if (checked.frames < reader->lengthInSamples)
    {
        error = "cannot read " + name + ": the header gives " + juce::String (reader->lengthInSamples)
                + " frames, the file holds " + juce::String (checked.frames);
        return false;
    }
    const auto channels = (juce::int64) reader->numChannels;
    if (checked.frames > ((juce::int64) 1 << 28) / channels)
    {
        error = "cannot read " + name + ": file too long";
        return false;
    }
    const int frames = (int) checked.frames;
    try
    {
        buffer.setSize ((int) channels, frames);
    }
    catch (const std::bad_alloc&)
    {
        error = "cannot read " + name + ": not enough memory";
        return false;
    }
    if (! reader->read (&buffer, 0, frames, 0, true, true))
    {
        error = "cannot read " + name;
        return false;
    }
    sampleRate = reader->sampleRate;
    return true;
}
} // namespace mirel::audio
