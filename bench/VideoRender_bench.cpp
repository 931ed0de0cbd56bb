// A take's music video made by mirel-dsp video (the render job: mixdown, band levels, frames
// drawn, H.264 and AAC written): a 3-minute stereo 48 kHz take, "night-drive", bars and all texts,
// beside the ffmpeg program encoding as many frames of testsrc2 with x264 "veryfast" at the same
// bit rate and 3 minutes of AAC, the encoder's floor. Counters: the file's size against the
// window's estimate (5,192,000 bit/s at 720 x 1280, 8,192,000 at 1080 x 1920), peak memory, and
// whether ffmpeg decodes the file without a word.
// Run on two cores: taskset -c 0,1 build/bench/mirel_bench --benchmark_filter=Video
#include "ProgramRun.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
constexpr int takeSeconds = 180;

juce::File benchFolder()
{
    static const juce::File folder = [] {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("mirel-video-bench");
        f.createDirectory();
        return f;
    }();
    return folder;
}

// A take folder with a 3-minute "Mix.wav" (a beat of sines and noise) and a video.json with texts.
juce::File benchTake()
{
    const auto take = benchFolder().getChildFile ("Take 2026-01-01 20-00-00");
    const auto mix = take.getChildFile ("Mix.wav");
    if (! mix.existsAsFile())
    {
        take.createDirectory();
        const double rate = 48000.0;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (new juce::FileOutputStream (mix), rate, 2, 16, {}, 0));
        juce::AudioBuffer<float> block (2, 48000);
        juce::Random noise (5);
        for (int second = 0; second < takeSeconds; ++second)
        {
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const double t = second + i / rate;
                const double beat = std::exp (-8.0 * std::fmod (t, 0.5));
                block.setSample (0, i, (float) (0.3 * std::sin (2 * juce::MathConstants<double>::pi * 220 * t) * beat) + 0.05f * noise.nextFloat());
                block.setSample (1, i, (float) (0.3 * std::sin (2 * juce::MathConstants<double>::pi * 330 * t) * beat) + 0.05f * noise.nextFloat());
            }
            writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
        }
    }
    take.getChildFile ("video.json")
        .replaceWithText (R"({"version": 1, "title": "Night Song", "performer": "Bench Singer", "intro": "A song for the road"})");
    return take;
}

std::string path (const juce::File& f) { return f.getFullPathName().toStdString(); }

juce::String ffmpegSays (const juce::File& file)
{
    juce::ChildProcess p;
    if (! p.start (juce::StringArray { "ffmpeg", "-v", "error", "-i", file.getFullPathName(), "-f", "null", "-" },
                   juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return "not started";
    auto said = p.readAllProcessOutput();
    p.waitForProcessToFinish (600000);
    return said;
}

void BM_VideoRender (benchmark::State& state)
{
    const auto take = benchTake();
    const auto exports = take.getChildFile ("Exports");
    const bool full = state.range (0) == 1080;
    double seconds = 0, bytes = 0;
    long rssKb = 0;
    bool clean = true;
    for (auto _ : state)
    {
        exports.deleteRecursively();
        const auto run = benchsupport::runProgram ({ MIREL_DSP_TOOL_PATH, "video", path (take), "--ratio", "9:16", "--quality",
                                                     full ? "1080" : "720", "--range", "full", "--scene", "night-drive" });
        const auto written = exports.findChildFiles (juce::File::findFiles, false, "*.mp4");
        if (run.status != 0 || written.size() != 1)
        {
            state.SkipWithError ("mirel-dsp video failed");
            break;
        }
        state.SetIterationTime (run.seconds);
        seconds += run.seconds;
        bytes = (double) written[0].getSize();
        rssKb = std::max (rssKb, run.maxRssKb);
        clean = clean && ffmpegSays (written[0]).trim().isEmpty();
    }
    const double estimate = (full ? 8192000.0 : 5192000.0) * takeSeconds / 8.0;
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["estimate_MB"] = estimate / 1e6;
    state.counters["file_vs_estimate_pct"] = 100.0 * (bytes - estimate) / estimate;
    state.counters["peak_rss_MB"] = rssKb / 1024.0;
    state.counters["realtime_x"] = seconds > 0 ? takeSeconds * (double) state.iterations() / seconds : 0;
    state.counters["decodes_silently"] = clean ? 1 : 0;
    exports.deleteRecursively();
}

void BM_FfmpegVideoFloor (benchmark::State& state)
{
    const auto size = state.range (0) == 1080 ? "1080x1920" : "720x1280";
    const auto out = benchFolder().getChildFile ("ffmpeg-floor.mp4");
    for (auto _ : state)
    {
        const auto run = benchsupport::runProgram (
            { "ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", std::string ("testsrc2=size=") + size + ":rate=30", "-f", "lavfi", "-i",
              "sine=frequency=440:sample_rate=48000", "-frames:v", "5400", "-t", "180", "-c:v", "libx264", "-preset", "veryfast", "-b:v",
              "5M", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k", "-ac", "2", path (out) });
        if (run.status != 0)
        {
            state.SkipWithError ("ffmpeg failed");
            break;
        }
        state.SetIterationTime (run.seconds);
    }
    out.deleteFile();
}
} // namespace

// Argument: the frame's short side (720: 720 x 1280, 1080: 1080 x 1920). Manual time: the wall-clock
// time of the program.
BENCHMARK (BM_VideoRender)->Arg (720)->Arg (1080)->UseManualTime()->Unit (benchmark::kSecond)->Iterations (3);
BENCHMARK (BM_FfmpegVideoFloor)->Arg (720)->UseManualTime()->Unit (benchmark::kSecond)->Iterations (3);
