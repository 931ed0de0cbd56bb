/*
 * Writes stereo float samples to an M4A file through FFmpeg. Opening builds the container, adds
 * the AAC stream, opens the output and writes the header; each block is then dithered and passed
 * to the stream, and finishing drains the encoder, writes the trailer and closes the file. The
 * sink's deleter runs the finish as well, and the finished flag makes a second run do nothing. A
 * failed write is remembered in the state, so later samples are refused and the finish returns
 * false.
 */
#include "platform/AacFile.h"

#include "platform/AacStream.h"
#include "platform/FfmpegLibrary.h"

#include <cmath>
#include <vector>

namespace mirel::platform
{
namespace
{
const FfmpegApi& ff() { return ffmpegLibrary(); }
} // namespace

struct AacSinkState
{
    AVFormatContext* format = nullptr;
    AacStream audio;
    bool headerWritten = false, finished = false, failed = false;
    // Carried from block to block, so the noise does not depend on how the audio is cut into
    // blocks.
    juce::uint32 dither = 22222;
    std::vector<float> planes[2];

    // The encoder (audio, destroyed after this body) does not need the context.
    ~AacSinkState()
    {
        if (format != nullptr)
        {
            if (format->pb != nullptr)
                ff().avio_closep (&format->pb);
            ff().avformat_free_context (format);
        }
    }

    bool ioOk() const { return format != nullptr && format->pb != nullptr && format->pb->error == 0; }
};

void AacSinkStateDeleter::operator() (AacSinkState* state) const
{
    finishAacSink (state);
    delete state;
}

namespace
{
juce::String encoderError (int result)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ff().av_strerror (result, text, sizeof (text));
    juce::Logger::writeToLog ("AAC encoder: " + juce::String::fromUTF8 (text));
    return "AAC encoder (" + ffmpegResultHex (result) + ")";
}
} // namespace

AacSink openAacSinkWriter (const char* utf8Path, double sampleRate, int bitRate, const juce::StringPairArray& tags,
                           juce::String& error)
{
    if (sampleRate != 44100.0 && sampleRate != 48000.0)
    {
        error = "AAC needs 44.1 or 48 kHz";
        return nullptr;
    }
    if (! ff().loaded)
    {
        error = TRANS ("M4A encoder (FFmpeg) not found. Reinstall Mirel Studio or export MP3 / WAV.");
        return nullptr;
    }
    const int rate = (int) sampleRate;
    AacSink sink (new AacSinkState());
    auto& s = *sink;
    // Marking the state finished keeps the deleter from draining and writing a trailer to a
    // half-opened file; the state's destructor still closes and frees what was opened.
    const auto fail = [&] (int result) {
        error = encoderError (result);
        s.finished = true; // nothing to finish
        return nullptr;
    };

    int r = ff().avformat_alloc_output_context2 (&s.format, nullptr, "ipod", utf8Path);
    if (r < 0 || s.format == nullptr)
        return fail (r < 0 ? r : AVERROR (ENOMEM));
    // The muxer must have the stream and the tags before the header is written.
    if ((r = s.audio.open (s.format, rate, bitRate)) < 0)
        return fail (r);

    if ((r = ff().avio_open (&s.format->pb, utf8Path, AVIO_FLAG_WRITE)) < 0)
        return fail (r);
    for (const auto* key : { "title", "artist", "comment" })
        if (const auto value = tags.getValue (key, {}); value.isNotEmpty())
            if ((r = ff().av_dict_set (&s.format->metadata, key, value.toRawUTF8(), 0)) < 0)
                return fail (r);
    if ((r = ff().avformat_write_header (s.format, nullptr)) < 0)
        return fail (r);
    s.headerWritten = true;
    return sink;
}

bool writeAacSamples (AacSinkState* state, const float* left, const float* right, int numSamples)
{
    if (state == nullptr || state->finished)
        return false;
    if (numSamples < 1)
        return true;
    if (state->failed)
        return false;
    // Quantised to 16 bits as the encoder of a 16-bit input would get them, left then right.
    for (auto& plane : state->planes)
        plane.resize ((size_t) numSamples);
    // A 16-bit step k is handed on as k / 32768: -32768 becomes -1.0 and 16384 becomes 0.5.
    for (int i = 0; i < numSamples; ++i)
        for (int c = 0; c < 2; ++c)
            state->planes[c][(size_t) i] = (float) quantiseTo16Bits (c == 0 ? left[i] : right[i], state->dither) / 32768.0f;
    const float* planes[] = { state->planes[0].data(), state->planes[1].data() };
    if (state->audio.write (state->format, planes, numSamples) < 0 || ! state->ioOk())
        state->failed = true;
    return ! state->failed;
}

bool finishAacSink (AacSinkState* state)
{
    if (state == nullptr || state->finished)
        return false;
    state->finished = true;
    bool ok = ! state->failed && state->audio.finish (state->format) == 0;
    // The earlier result stands to the right of the calls, so the trailer (if there is a header)
    // and the close are tried even after a failure.
    ok = state->headerWritten && ff().av_write_trailer (state->format) == 0 && ok;
    // Read before the close, which frees the I/O context and the error kept in it.
    ok = state->ioOk() && ok;
    ok = ff().avio_closep (&state->format->pb) == 0 && ok;
    return ok;
}
} // namespace mirel::platform
