// The music video writer: 300 frames of scene-like content (NV12, converted beforehand) with 10 s
// of stereo through Mp4Writer, beside the ffmpeg program encoding the same NV12 frames and the same
// sound with the same x264 options, in the same run; and the BGRA to NV12 conversion of a frame.
// Run on two cores: taskset -c 0,1 build/bench/mirel_core_bench --benchmark_filter=Mp4

#include "platform/AacStream.h"
#include "platform/PixelConvert.h"
#include "video/Mp4Writer.h"
#include "video/VideoScenes.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// The benchmark argument 0 or 1 is an index into this table and into the cached materials.
const std::pair<int, int> sizes[] = { { 720, 1280 }, { 1080, 1920 } };
constexpr int frameCount = 300, fps = 30;
constexpr double rate = 48000;

// The input for both encoders: frames and sound in memory for Mp4Writer, and the same as raw files
// for the ffmpeg program. Each of the 300 frames is a copy of its own, so at 1080 x 1920 they take
// 3110400 bytes each, about 933 MB together.
struct Material
{
    int w, h;
    std::vector<std::vector<juce::uint8>> frames; // NV12
    std::vector<float> left, right;
    juce::File folder, rawVideo, rawAudio;

    Material (int width, int height) : w (width), h (height)
    {
        // Ten drawn frames of a moving scene, repeated: content an encoder works on.
        std::vector<std::vector<juce::uint8>> drawn;
        for (int k = 0; k < 10; ++k)
        {
            juce::Image image (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
            {
                // The inner block ends the Graphics before the pixels are read, so the drawing is
                // finished by then.
                juce::Graphics g (image);
                drawBackgroundScene ("night-drive", g, { 0, 0, (float) w, (float) h }, k / 30.0);
            }
            const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
            // A full plane of luma and a half-size one of chroma: 1382400 bytes at 720 x 1280.
            std::vector<juce::uint8> nv12 ((size_t) w * (size_t) h * 3 / 2);
            mirel::platform::convertBgraToNv12 (data.data, data.lineStride, w, h, nv12.data());
            drawn.push_back (std::move (nv12));
        }
        for (int k = 0; k < frameCount; ++k)
            frames.push_back (drawn[(size_t) (k % 10)]);
        // 48000 * 300 / 30 = 480000 samples per channel, as long as the video.
        const auto n = (size_t) (rate * frameCount / fps);
        for (size_t i = 0; i < n; ++i)
        {
            left.push_back (0.3f * std::sin ((float) i * 0.031f));
            right.push_back (0.3f * std::sin ((float) i * 0.047f));
        }
        folder = juce::File::createTempFile ("mirel-mp4-bench");
        folder.createDirectory();
        rawVideo = folder.getChildFile ("frames.nv12");
        rawAudio = folder.getChildFile ("sound.s16");
        // Both streams close at the end of the constructor, which writes out what they still
        // buffer before ffmpeg opens the files.
        juce::FileOutputStream video (rawVideo), audio (rawAudio);
        for (const auto& f : frames)
            video.write (f.data(), f.size());
        juce::uint32 dither = 22222;
        // Left and right alternate as little-endian 16-bit values, the layout that the s16le input
        // with two channels expects.
        for (size_t i = 0; i < n; ++i)
            for (const float x : { left[i], right[i] })
                audio.writeShort (mirel::platform::quantiseTo16Bits (x, dither));
    }
    ~Material() { folder.deleteRecursively(); }
};

// Makes the material of a size on first use and keeps it until the program ends, when its folder
// is deleted. Callers fetch it before their timed loop, so drawing and converting are not
// measured.
Material& material (int index)
{
    static std::unique_ptr<Material> made[2];
    if (made[index] == nullptr)
        made[index] = std::make_unique<Material> (sizes[index].first, sizes[index].second);
    return *made[index];
}

void BM_Mp4Writer (benchmark::State& state)
{
    auto& m = material ((int) state.range (0));
    const auto out = m.folder.getChildFile ("writer.mp4");
    for (auto _ : state)
    {
        Mp4Writer::Settings settings;
        settings.width = m.w;
        settings.height = m.h;
        settings.fps = fps;
        settings.videoBitRate = 8000000;
        settings.sampleRate = rate;
        juce::String error;
        auto writer = Mp4Writer::open (out.getFullPathName(), settings, error);
        juce::int64 queued = 0;
        for (int k = 0; k < frameCount; ++k)
        {
            // Sound is queued two seconds ahead of the picture: 96000 samples before frame 0, and
            // the full 480000 from frame 240 on.
            const auto ahead = std::min ((juce::int64) m.left.size(), (juce::int64) std::llround (((double) k / fps + 2.0) * rate));
            while (queued < ahead)
            {
                // At most 4096 samples at a time; the first 96000 go in 23 full pieces and one of
                // 1792.
                const int n = (int) std::min<juce::int64> (4096, ahead - queued);
                Mp4Writer::writeAudio (writer.get(), m.left.data() + queued, m.right.data() + queued, n);
                queued += n;
            }
            // Times are in units of 100 ns. The duration passed below is the next frame's start
            // minus this one's, so rounding does not add up: frames 0 and 1 last 333333, frame 2
            // lasts 333334, and frame 3 starts at exactly 1000000.
            const juce::int64 time = (juce::int64) k * 10000000 / fps;
            writer->writeSample (writer->videoStream, m.frames[(size_t) k].data(), m.frames[(size_t) k].size(), time,
                                 ((juce::int64) k * 10000000 + 10000000) / fps - time);
            // Counted before flushAudio, whose limit is the end of the video so far plus 0.1 s.
            // After the first frame that is 6400 samples.
            writer->videoFramesWritten += 1;
            writer->flushAudio (std::llround (((double) writer->videoFramesWritten / fps + 0.1) * rate));
        }
        // Takes over the writer, and stands inside the timed loop so that completing the file
        // counts too.
        if (! Mp4Writer::finish (std::move (writer), error))
            state.SkipWithError (error.toRawUTF8());
    }
    state.SetLabel (std::to_string (m.w) + "x" + std::to_string (m.h) + " Mp4Writer");
}
BENCHMARK (BM_Mp4Writer)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1)->Repetitions (3);

// The time covers starting the process and reading the raw files as well as encoding. The frame
// rate, bit rate and sample rate in the arguments repeat the settings in BM_Mp4Writer and must
// change together with them.
void BM_Mp4FfmpegProgram (benchmark::State& state)
{
    auto& m = material ((int) state.range (0));
    const auto out = m.folder.getChildFile ("ffmpeg.mp4");
    for (auto _ : state)
    {
        juce::ChildProcess ffmpeg;
        ffmpeg.start (juce::StringArray { "ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "nv12", "-s",
                                          juce::String (m.w) + "x" + juce::String (m.h), "-r", "30", "-i", m.rawVideo.getFullPathName(),
                                          "-f", "s16le", "-ar", "48000", "-ac", "2", "-i", m.rawAudio.getFullPathName(), "-c:v", "libx264",
                                          "-preset", "veryfast", "-profile:v", "high", "-x264-params", "scenecut=0", "-g", "60", "-b:v",
                                          "8M", "-maxrate", "8M", "-bufsize", "16M", "-c:a", "aac", "-b:a", "192k", out.getFullPathName() });
        // Waits at most ten minutes.
        ffmpeg.waitForProcessToFinish (600000);
    }
    state.SetLabel (std::to_string (m.w) + "x" + std::to_string (m.h) + " ffmpeg program");
}
BENCHMARK (BM_Mp4FfmpegProgram)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (1)->Repetitions (3);

void BM_Mp4ConvertBgraToNv12 (benchmark::State& state)
{
    const auto [w, h] = sizes[state.range (0)];
    juce::Image image (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        drawBackgroundScene ("sunset-hills", g, { 0, 0, (float) w, (float) h }, 1.0);
    }
    // Opened once outside the loop, so that just the conversion is timed.
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    std::vector<juce::uint8> nv12 ((size_t) w * (size_t) h * 3 / 2);
    for (auto _ : state)
    {
        mirel::platform::convertBgraToNv12 (data.data, data.lineStride, w, h, nv12.data());
        // Makes the compiler treat the converted bytes as used, so it cannot drop the writes.
        benchmark::ClobberMemory();
    }
    state.SetLabel (std::to_string (w) + "x" + std::to_string (h));
}
BENCHMARK (BM_Mp4ConvertBgraToNv12)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
} // namespace
