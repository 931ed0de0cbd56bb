/*
 * Turns NV12 frames and float audio into an MP4 file through the platform layer's FFmpeg calls.
 * Audio takes two steps: writeAudio only converts and queues it, and flushAudio later cuts the
 * queue into blocks for writeSample, which also takes the video frames. The caller can thus hold
 * audio back to keep pace with the picture. The first encoder failure is kept in firstError, and
 * finish reports it after draining the queue and ending the file.
 */
#include "video/Mp4Writer.h"

#include "platform/AacStream.h"

#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

juce::String hresultText (const juce::String& text, int code)
{
    return text + " (" + mirel::platform::ffmpegResultHex (code) + ")";
}

namespace
{
// FFmpeg's own wording goes only to the log; the caller gets the short text with the code in
// hexadecimal.
juce::String failureText (const juce::String& what, int code)
{
    juce::Logger::writeToLog (what + ": " + mirel::platform::ffmpegErrorText (code));
    return hresultText (what, code);
}

// Removes a regular file, or a symbolic link itself, at the path; never a folder and never the file
// a link points to (the encoder's open would truncate it).
void removeOldFile (const juce::String& path)
{
    // lstat describes a link itself where stat would follow it, so the link test can match. A path
    // that doesn't exist fails here and needs no removal.
    struct stat info {};
    if (::lstat (path.toRawUTF8(), &info) == 0 && (S_ISREG (info.st_mode) || S_ISLNK (info.st_mode)))
        ::unlink (path.toRawUTF8());
}
} // namespace

std::unique_ptr<Mp4Writer> Mp4Writer::open (const juce::String& path, const Settings& settings, juce::String& error)
{
    // NV12 stores one colour sample pair per 2 x 2 pixels, hence the even sizes. These checks come
    // before the old file is removed, so refused settings leave it in place.
    if (settings.width <= 0 || settings.height <= 0 || settings.width % 2 != 0 || settings.height % 2 != 0 || settings.fps <= 0)
    {
        error = "bad video size";
        return nullptr;
    }
    if (settings.sampleRate != 44100.0 && settings.sampleRate != 48000.0)
    {
        error = "AAC needs 44.1 or 48 kHz";
        return nullptr;
    }
    auto writer = std::make_unique<Mp4Writer>();
    writer->settings = settings;
    writer->ditherState = 22222;

    removeOldFile (path);
    // The audio rate below snaps to one of four tiers: 170,000 becomes 160,000, and anything under
    // 128,000 becomes 96,000.
    mirel::platform::Mp4OutputSettings output;
    output.width = settings.width;
    output.height = settings.height;
    output.fps = settings.fps;
    output.videoBitRate = settings.videoBitRate;
    output.sampleRate = (int) settings.sampleRate;
    // The bytes per second of the AAC tiers, as bits.
    output.audioBitRate = 8 * (settings.audioBitRate >= 192000 ? 24000 : settings.audioBitRate >= 160000 ? 20000
                                                                  : settings.audioBitRate >= 128000 ? 16000 : 12000);
    int result = 0;
    writer->writer = mirel::platform::openMp4Output (path.toRawUTF8(), output, result);
    // A null output with result 0 is reported as a missing encoder; any other code is logged and
    // shown. The old file is already gone by then.
    if (writer->writer == nullptr)
    {
        error = result == 0 ? TRANS ("MP4 encoder (FFmpeg with H.264) not found. Reinstall Mirel Studio.")
                            : failureText ("H.264 / AAC encoder", result);
        return nullptr;
    }
    return writer;
}

// The observer is called first, so it also sees samples that then fail. A missing output, a short
// video buffer or an unknown stream number leaves the result at EINVAL and takes the same error
// path as an encoder failure.
bool Mp4Writer::writeSample (juce::uint32 stream, const void* bytes, size_t byteCount, juce::int64 time, juce::int64 duration)
{
    if (sampleSeen)
        sampleSeen (stream, time, duration, byteCount);
    const bool video = stream == videoStream;
    int result = AVERROR (EINVAL);
    // NV12 needs one byte of brightness per pixel and half as much again for colour: 1920 x 1080
    // takes 3,110,400 bytes.
    if (writer != nullptr && video && byteCount >= (size_t) settings.width * (size_t) settings.height * 3 / 2)
    {
        // Turns 100 ns units back into a frame number. Frame 1 at 30 fps may arrive as 333,333,
        // which gives 0.999999; rounding makes it 1, where truncation would repeat frame 0.
        const auto pts = (juce::int64) std::llround ((double) time * settings.fps / 1.0e7);
        result = mirel::platform::writeMp4Video (writer.get(), static_cast<const juce::uint8*> (bytes), settings.width, pts);
    }
    else if (writer != nullptr && stream == audioStream)
    {
        // One stereo frame is 4 bytes. No time is passed on for audio, so blocks must come in
        // order and without gaps.
        result = mirel::platform::writeMp4Audio (writer.get(), static_cast<const juce::int16*> (bytes), (int) (byteCount / 4));
    }
    if (result >= 0)
        return true;
    // Later failures are neither kept nor logged, so the text names the first one.
    if (firstError.isEmpty())
        firstError = failureText (video ? "H.264 encoder" : "AAC encoder", result);
    return false;
}

bool Mp4Writer::writeAudio (Mp4Writer* writer, const float* left, const float* right, int frameCount)
{
    if (writer == nullptr)
        return false;
    for (int i = 0; i < frameCount; ++i)
    {
        // Left goes before right for each frame; flushAudio counts on these pairs when it turns
        // frames into positions in the queue. Both channels draw on one dither state.
        writer->pendingPcm.push_back (mirel::platform::quantiseTo16Bits (left[i], writer->ditherState));
        writer->pendingPcm.push_back (mirel::platform::quantiseTo16Bits (right[i], writer->ditherState));
    }
    return true;
}

// The limit counts frames since the start of the file, not per call. With 44,000 written, a limit
// of 50,000 and enough queued, it writes blocks of 4,096 and 1,904. On failure the counters stay
// at the failed block.
bool Mp4Writer::flushAudio (juce::int64 frameLimit)
{
    const auto queued = (juce::uint64) pendingPcm.size() / 2;
    while (pendingRead < queued)
    {
        if (frameLimit >= 0 && audioFramesWritten >= frameLimit)
            break;
        auto count = std::min<juce::uint64> (4096, queued - pendingRead);
        if (frameLimit >= 0)
            count = std::min<juce::uint64> (count, (juce::uint64) (frameLimit - audioFramesWritten));
        // Both ends come from the running total, so rounding doesn't add up. At 44.1 kHz a full
        // block lasts 928,798.19 units: the first five are given 928,798 and the sixth 928,799.
        const auto time = (juce::int64) ((double) audioFramesWritten * 1.0e7 / settings.sampleRate);
        const auto end = (juce::int64) ((double) (audioFramesWritten + (juce::int64) count) * 1.0e7 / settings.sampleRate);
        if (! writeSample (audioStream, pendingPcm.data() + 2 * pendingRead, (size_t) count * 4, time, end - time))
            return false;
        audioFramesWritten += (juce::int64) count;
        pendingRead += count;
    }
    if (pendingRead >= (juce::uint64) pendingPcm.size() / 2)
    {
        // clear keeps the vector's capacity, so the next audio can reuse the memory.
        pendingPcm.clear();
        pendingRead = 0;
    }
    else if (pendingRead > (juce::uint64) settings.sampleRate)
    {
        // Written audio is dropped once it passes a second: the render job queues ahead and never
        // lets the queue run empty, so it would otherwise keep the whole clip.
        pendingPcm.erase (pendingPcm.begin(), pendingPcm.begin() + (std::ptrdiff_t) (2 * pendingRead));
        pendingRead = 0;
    }
    return true;
}

bool Mp4Writer::finish (std::unique_ptr<Mp4Writer> writer, juce::String& error)
{
    if (writer == nullptr)
        return true;
    // The result can be ignored because a failed write leaves its text in firstError, tested
    // below. The file is ended either way.
    writer->flushAudio (-1);
    const int result = mirel::platform::finishMp4Output (writer->writer.get());
    if (result < 0 || writer->firstError.isNotEmpty())
    {
        // An earlier encoder error takes precedence over the code from ending the file.
        error = writer->firstError.isNotEmpty() ? writer->firstError : failureText ("MP4 writer", result);
        return false;
    }
    return true;
}

// Unlike finish, this drops audio that is still queued.
void Mp4Writer::destroy (std::unique_ptr<Mp4Writer> writer) { writer.reset(); }
