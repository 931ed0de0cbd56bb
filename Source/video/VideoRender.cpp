/*
 * Makes one MP4 from a take in a single blocking pass: the stems are loaded and mixed into memory,
 * brought to a rate for the writer, cut to the clip, faded and analysed, and then frames and sound
 * are written in turn. The clip's sample count sets the length of everything after the cut, and
 * frame times are derived from the frame number. Output goes to a part file that takes the final
 * name only after the writer has finished. The early exits return a result with ok still false,
 * holding either an error text or the cancelled flag.
 */
#include "video/VideoRender.h"

#include "platform/Files.h"
#include "platform/PixelConvert.h"
#include "takes/TakeAudio.h"
#include "takes/TakeFiles.h"
#include "takes/TakeMixer.h"
#include "video/Mp4Writer.h"
#include "video/VideoAudioAnalysis.h"
#include "video/VideoClip.h"
#include "video/VideoFrameRenderer.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr int framesPerSecond = 30;
// Ticks of 100 ns in one second, the unit of the sample times given to the writer.
constexpr juce::int64 hundredNs = 10000000;
constexpr int audioBlock = 4096;

bool fadesApply (const VideoProject& project) { return project.range != VideoProject::Range::full; }

void fadeClip (std::vector<float>& samples, double rate)
{
    // Both fades are capped at the clip's length, so a short clip is faded over all its samples
    // and an empty one skips the loops and their divisions. At 48000 the fades take 14400 and
    // 72000 samples.
    const auto m = (juce::int64) samples.size();
    const auto fadeIn = std::min ((juce::int64) (rate * 0.3), m);
    for (juce::int64 i = 0; i < fadeIn; ++i)
        samples[(size_t) i] *= (float) i / (float) fadeIn;
    const auto fadeOut = std::min ((juce::int64) (rate * 1.5), m);
    // k counts back from the end, so the very last sample is multiplied by 0.
    for (juce::int64 k = 0; k < fadeOut; ++k)
        samples[(size_t) (m - 1 - k)] *= (float) k / (float) fadeOut;
}

juce::File partFileFor (const juce::File& output)
{
    // "song.mp4" gives "song.part.mp4". The same folder keeps the final step a rename within one
    // volume.
    return output.getParentDirectory().getChildFile (output.getFileNameWithoutExtension() + ".part.mp4");
}
} // namespace

int videoBitRate (const VideoProject& project)
{
    if (project.quality != 1)
        return 5000000;
    return project.ratio == VideoProject::Ratio::landscape16x9 ? 10000000 : 8000000;
}

void resampleChannel (std::vector<float>& samples, double fromRate, double toRate)
{
    if (fromRate == toRate || samples.empty() || fromRate <= 0.0 || toRate <= 0.0)
        return;
    // Input samples used per output sample, as the interpolator expects: 96000 to 48000 gives 2.0,
    // and 96001 samples become 48000.
    const double ratio = fromRate / toRate;
    const auto outCount = (juce::int64) std::floor ((double) samples.size() / ratio);
    std::vector<float> out ((size_t) std::max<juce::int64> (outCount, 0));
    if (! out.empty())
    {
        // A new interpolator for each call starts from silence, so nothing of the left channel
        // leaks into the right. The last argument, 0, feeds zeros if it reads past the end of the
        // input.
        juce::LagrangeInterpolator interpolator;
        interpolator.process (ratio, samples.data(), out.data(), (int) out.size(), (int) samples.size(), 0);
    }
    samples.swap (out);
}

VideoRenderResult renderVideo (const VideoRenderRequest& request, const VideoRenderProgress& progress)
{
    VideoRenderResult result;

    // 1. The take's audio.
    const auto files = resolveTakeFiles (request.takeFolder);
    if (! files.hasLines() && ! files.mix.existsAsFile())
    {
        result.error = TRANS ("This take has no audio to make a video from.");
        return result;
    }

    // 2. The stems, asking the callback before each block.
    TakeAudio audio;
    juce::String error;
    // The sense is reversed: progress returns false to cancel, this returns true to stop. Without
    // a callback it never stops the loading.
    const auto cancelTest = [&progress] { return progress && ! progress (0.0); };
    if (! loadTakeAudio (audio, files, error, cancelTest, {}))
    {
        // A failed step that left no text counts as cancelled; the mixdown below follows the same
        // rule.
        result.cancelled = error.isEmpty();
        result.error = error;
        return result;
    }

    // 3. The mixdown into two vectors.
    std::vector<float> left, right;
    // A negative length cast to size_t would ask for an enormous block, hence the lower limit of
    // 0.
    left.reserve ((size_t) std::max<juce::int64> (audio.lengthSamples, 0));
    right.reserve ((size_t) std::max<juce::int64> (audio.lengthSamples, 0));
    const TakeMixSink sink = [&left, &right] (const float* l, const float* r, int count)
    {
        left.insert (left.end(), l, l + count);
        right.insert (right.end(), r, r + count);
        return true;
    };
    // Mixing fills the first 12 % of the progress: half done reports 0.06.
    const TakeMixProgress mixProgress = [&progress] (double done)
    { return progress ? progress (juce::jlimit (0.0, 1.0, 0.12 * done)) : true; };
    if (! renderTakeMix (files, request.takeEdit, audio, sink, mixProgress, error))
    {
        result.cancelled = error.isEmpty();
        result.error = error;
        return result;
    }

    // 4. Rate.
    double rate = audio.sampleRate;
    if (rate != 44100.0 && rate != 48000.0)
    {
        resampleChannel (left, rate, 48000.0);
        resampleChannel (right, rate, 48000.0);
        // Everything below counts samples at the new rate, so this has to change together with the
        // two channels.
        rate = 48000.0;
    }

    // 5. Length.
    const auto n = (juce::int64) std::min (left.size(), right.size());
    const double seconds = (double) n / rate;
    if (seconds < 1.0)
    {
        result.error = TRANS ("The edited take is shorter than one second.");
        return result;
    }

    // 6. The clip.
    const auto envelope = loudnessEnvelope (left.data(), right.data(), n, rate);
    const auto clip = videoClipRange (request.project, envelope, seconds);
    const auto first = juce::jlimit<juce::int64> (0, n, std::llround (clip.start * rate));
    // Limited to first..n, so the iterators below stay in range and in order. In a take of 10 s at
    // 48000, a clip end of 10.5 s gives 504000, cut to 480000.
    const auto last = juce::jlimit<juce::int64> (first, n, std::min<juce::int64> (std::llround (clip.end * rate), n));
    std::vector<float> clipLeft (left.begin() + first, left.begin() + last);
    std::vector<float> clipRight (right.begin() + first, right.begin() + last);
    // Swapping with an empty vector gives the memory back, which clear would not. Ten minutes at
    // 48000 take about 230 MB in the two channels.
    std::vector<float>().swap (left);
    std::vector<float>().swap (right);
    const auto m = (juce::int64) clipLeft.size();

    // 7. Fades for a part of the take.
    if (fadesApply (request.project))
    {
        fadeClip (clipLeft, rate);
        fadeClip (clipRight, rate);
    }

    // 8, 9. The clip's place and its band levels.
    result.clipStart = clip.start;
    // Taken from the samples really cut, so the frame count below fits the sound even where the
    // limits shortened the clip.
    result.clipSeconds = (double) m / rate;
    // Runs after the fades, so the drawn levels rise and fall with the sound that is heard.
    const auto bands = analyseVideoBands (clipLeft.data(), clipRight.data(), m, rate);

    // 10.
    if (progress && ! progress (0.15))
    {
        result.cancelled = true;
        return result;
    }

    // 11. Writer settings.
    const auto size = videoFrameSize (request.project.ratio, request.project.quality);
    Mp4Writer::Settings settings;
    settings.width = size.width;
    settings.height = size.height;
    settings.fps = framesPerSecond;
    settings.videoBitRate = videoBitRate (request.project);
    settings.sampleRate = rate;
    settings.audioBitRate = 192000;

    // 12. Files.
    const auto folder = request.outputFile.getParentDirectory();
    if (! folder.isDirectory())
        folder.createDirectory();
    const auto partFile = partFileFor (request.outputFile);
    auto writer = Mp4Writer::open (partFile.getFullPathName(), settings, error);
    if (writer == nullptr)
    {
        if (partFile.existsAsFile())
            partFile.deleteFile();
        result.error = error;
        return result;
    }

    // 13. Drawing state.
    VideoFrameRenderer renderer;
    renderer.prepare (request.project, size.width, size.height, request.scoreCaption, result.clipSeconds);
    // One image serves all frames, as drawFrame covers it with opaque black first. The software
    // type keeps the pixels in main memory, where they can be read directly after drawing.
    juce::Image image (juce::Image::ARGB, size.width, size.height, true, juce::SoftwareImageType());

    // 14. Frames.
    const auto frameCount = (juce::int64) std::ceil (result.clipSeconds * framesPerSecond);
    juce::int64 written = 0;
    bool ok = true;
    for (juce::int64 i = 0; i < frameCount && ok; ++i)
    {
        const double t = (double) i / framesPerSecond;

        // Sound is handed over up to two seconds ahead of the picture. At 48000 the first frame
        // asks for 96000 samples, sent as 23 full blocks and one of 1792.
        const auto target = std::min<juce::int64> (std::llround ((t + 2.0) * rate), m);
        while (written < target)
        {
            const auto count = (int) std::min<juce::int64> (target - written, audioBlock);
            ok = Mp4Writer::writeAudio (writer.get(), clipLeft.data() + written, clipRight.data() + written, count);
            written += count;
            if (! ok)
                break;
        }

        {
            // The inner block ends the Graphics before the pixels are read below.
            juce::Graphics g (image);
            const VideoBandFrame* frameBands =
                bands.empty() ? nullptr : &bands[(size_t) std::min<juce::int64> (i, (juce::int64) bands.size() - 1)];
            renderer.drawFrame (g, t, frameBands);
        }

        if (ok)
        {
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
            if (pixels.data == nullptr)
                ok = false;
            else
            {
                // NV12 has one brightness byte per pixel and half as many colour bytes: 720 x 1280
                // takes 1382400. The buffer lives in the writer and keeps its size from frame to
                // frame.
                writer->nv12.resize ((size_t) size.width * (size_t) size.height * 3 / 2);
                mirel::platform::convertBgraToNv12 (pixels.data, pixels.lineStride, size.width, size.height, writer->nv12.data());
                const auto k = writer->videoFramesWritten;
                const auto time = k * hundredNs / framesPerSecond;
                // The end of the frame minus its start, both rounded down from the frame number,
                // so rounding errors do not add up: durations run 333333, 333333, 333334 and three
                // frames fill exactly 1000000.
                const auto duration = (k * hundredNs + hundredNs) / framesPerSecond - time;
                if (writer->writeSample (writer->videoStream, writer->nv12.data(), writer->nv12.size(), time, duration))
                {
                    // Counted before flushAudio, whose limit is the end of the picture so far plus
                    // 0.1 s: 6400 samples at 48000 after the first frame.
                    ++writer->videoFramesWritten;
                    ok = writer->flushAudio (
                        std::llround (((double) writer->videoFramesWritten / framesPerSecond + 0.1) * rate));
                }
                else
                    ok = false;
            }
        }

        // Frame 150 of 300 reports 0.575. The last frame reports 1.0 while the file is still to be
        // finished and renamed, and false still cancels then.
        if (ok && progress && ! progress (juce::jlimit (0.0, 1.0, 0.15 + 0.85 * (double) (i + 1) / (double) frameCount)))
        {
            // The writer goes before the deletion, since a file that is still open may refuse to
            // be deleted.
            Mp4Writer::destroy (std::move (writer));
            partFile.deleteFile();
            result.cancelled = true;
            return result;
        }
    }

    // 15. The file is ended in every case that reaches here.
    juce::String finishError;
    // Copied now because finish takes the writer over. It is preferred below, as an error while
    // ending the file may only follow from it.
    const auto firstError = writer->firstError;
    const bool finished = Mp4Writer::finish (std::move (writer), finishError);
    if (! ok || ! finished)
    {
        partFile.deleteFile();
        result.error = firstError.isNotEmpty()     ? firstError
                       : finishError.isNotEmpty() ? finishError
                                                  : TRANS ("The video could not be written.");
        return result;
    }

    // 16. One rename over any earlier file of the name: the earlier video stays when it fails.
    if (! mirel::platform::replaceFileAtomically (partFile, request.outputFile))
    {
        result.error = TRANS ("The video could not be saved to") + " " + request.outputFile.getFullPathName();
        return result;
    }
    result.ok = true;
    return result;
}
