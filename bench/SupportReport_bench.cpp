// The support report's worst case (every trimming step runs), and the sample's FLAC conversion of
// 30 s of stereo 24-bit audio next to the flac tool at level 5 on the same file.
#include "services/SupportReport.h"
#include "services/SupportSample.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <cmath>

namespace
{
// Times the serialising of an oversized support report, and the conversion of one generated WAV
// file to FLAC by the program and by the command line tool. worstCaseParts inflates each section
// of the report that it fills. The two FLAC benchmarks share a WAV that is made on first use, and
// each writes its own output file and deletes it after its loop.
support::ReportParts worstCaseParts()
{
    // This character takes three bytes in UTF-8, so 700 of them make 2,100 bytes. A list of 64 is
    // then over 134,000 bytes, though it holds only about 45,000 characters. CharPointer_UTF8
    // makes JUCE decode the literal as UTF-8.
    const auto big = juce::String::repeatedString (juce::CharPointer_UTF8 ("ệ"), 700);
    const auto list = [&big] (int n) {
        juce::Array<juce::var> items;
        for (int i = 0; i < n; ++i)
            items.add (big + juce::String (i));
        return juce::var (items);
    };
    support::ReportParts parts;
    // The var holds a counted reference to the new object and frees it with the last one, so
    // nothing here deletes it.
    parts.meta = juce::var (new juce::DynamicObject());
    parts.meta.getDynamicObject()->setProperty ("note", juce::String::repeatedString ("m", 70000));
    parts.audioDevice = juce::var (new juce::DynamicObject());
    parts.audioDevice.getDynamicObject()->setProperty ("inputs", list (64));
    parts.audioDevice.getDynamicObject()->setProperty ("outputs", list (64));
    parts.lastTake = juce::var (new juce::DynamicObject());
    parts.lastTake.getDynamicObject()->setProperty ("recording", list (40));
    parts.params = juce::var (new juce::DynamicObject());
    // Fractions with many digits make long numbers in the text: i = 3 gives 0.370370367.
    for (int i = 0; i < 400; ++i)
        parts.params.getDynamicObject()->setProperty ("PARAM_" + juce::String (i), 0.123456789 * i);
    juce::Array<juce::var> events;
    for (int i = 0; i < 60; ++i)
    {
        auto* e = new juce::DynamicObject();
        e->setProperty ("at", "2026-01-01T10:00:00.000+07:00");
        e->setProperty ("kind", "device");
        e->setProperty ("detail", juce::String::repeatedString ("d", 200));
        events.add (juce::var (e));
    }
    parts.monitor = juce::var (new juce::DynamicObject());
    parts.monitor.getDynamicObject()->setProperty ("events", events);
    return parts;
}

void BM_SerialiseReportWorstCase (benchmark::State& state)
{
    const auto parts = worstCaseParts();
    // The user's text is 2,000 three-byte characters, about 6,000 bytes.
    const support::UserInput input { "audio_glitch", { "headphones" }, juce::String::repeatedString (juce::CharPointer_UTF8 ("ế"), 2000) };
    for (auto _ : state)
    {
        // Building the report is kept out of the figure; its destruction at the end of each pass
        // is still timed.
        state.PauseTiming();
        auto report = support::buildReport (input, parts);
        state.ResumeTiming();
        benchmark::DoNotOptimize (support::serialiseReport (report));
    }
}
BENCHMARK (BM_SerialiseReportWorstCase)->Unit (benchmark::kMillisecond);

juce::File thirtySecondsOfStereo()
{
    // The static initialiser runs once per process, so both FLAC benchmarks read identical audio.
    static const juce::File wav = [] {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("mirel-bench-sample.wav");
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> w (format.createWriterFor (new juce::FileOutputStream (f), 48000, 2, 24, {}, 0));
        juce::AudioBuffer<float> b (2, 48000);
        // A fixed seed gives the same noise on each run. The noise stays within 0.01 either side
        // of the tone, so the samples are not a pure sine.
        juce::Random random (7);
        double phase = 0.0;
        for (int s = 0; s < 30; ++s)
        {
            // The phase carries on from one second's buffer to the next, so the tone has no jump
            // at the joins. A step of 0.0575 radians at 48 kHz is about 439 Hz on the left, and
            // 1.5 times that on the right.
            for (int i = 0; i < 48000; ++i, phase += 0.0575)
            {
                b.setSample (0, i, 0.4f * (float) std::sin (phase) + 0.02f * (random.nextFloat() - 0.5f));
                b.setSample (1, i, 0.3f * (float) std::sin (phase * 1.5) + 0.02f * (random.nextFloat() - 0.5f));
            }
            w->writeFromAudioSampleBuffer (b, 0, 48000);
        }
        // Leaving the lambda destroys the writer, which completes the WAV header and closes the
        // stream before a caller gets the file.
        return f;
    }();
    return wav;
}

void BM_SampleFlac30sStereo (benchmark::State& state)
{
    const auto wav = thirtySecondsOfStereo();
    const auto out = wav.withFileExtension (".flac");
    for (auto _ : state)
    {
        support::SupportSample::SampleFile stats;
        juce::String error;
        if (! support::writeSupportSampleFlac (wav, out, stats, error))
            state.SkipWithError (error.toRawUTF8());
    }
    out.deleteFile();
}
BENCHMARK (BM_SampleFlac30sStereo)->Unit (benchmark::kMillisecond)->UseRealTime();

// The reference: the flac tool at level 5 (one process start included).
void BM_FlacToolLevel5 (benchmark::State& state)
{
    const auto wav = thirtySecondsOfStereo();
    const auto out = wav.getSiblingFile ("mirel-bench-tool.flac");
    if (! juce::File ("/usr/bin/flac").existsAsFile())
        return state.SkipWithError ("flac is not installed");
    for (auto _ : state)
    {
        juce::ChildProcess tool;
        // -f lets each pass overwrite the output of the one before, and -s keeps the tool quiet.
        juce::StringArray args { "/usr/bin/flac", "-5", "-s", "-f", "-o" };
        args.add (out.getFullPathName());
        args.add (wav.getFullPathName());
        tool.start (args);
        tool.waitForProcessToFinish (60000);
    }
    out.deleteFile();
}
// The encoding happens in a child process, whose CPU time is not this thread's, so only real time
// covers it.
BENCHMARK (BM_FlacToolLevel5)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
