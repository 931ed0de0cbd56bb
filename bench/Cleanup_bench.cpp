// The dry-vocal clean-up passes on 60 s of a sung voice at 48 kHz (phrases with pink noise at
// 20 dB SNR, mouth clicks, low thumps and breaths), beside sox "noisered" (its profile from the
// noise-only lead), ffmpeg's "afftdn" (noise) and "adeclick" (clicks) on the same file in the same
// run, and the whole clean-up job of a 4-minute take. Targets: noise reduction at most 2 times
// afftdn's time; the click pass at most adeclick's; the 4-minute job under a tenth of its length
// on one core ("realtime" counters: processing time over audio time). The noise runs report how
// far the noise-only stretches fell ("gapFallDb") and how far the voice moved ("voiceDb").
#include "ProgramRun.h"

#include "takes/analysis/CleanupJob.h"
#include "takes/analysis/NoiseAndReverb.h"
#include "takes/analysis/VoiceRepairs.h"

#include "../tests/support/CleanupSignals.h"
#include "../tests/support/TempFolder.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>

namespace
{
constexpr double rate = 48000.0;

struct Fixture
{
    std::vector<float> clean, noisy;
    std::vector<mireltest::Span> notes;
    int clicks = 0, thumps = 0, breaths = 0;
    juce::File folder, wav, noiseLead;
};

void writeWav (const juce::File& file, const std::vector<float>& x)
{
    file.deleteFile();
    juce::AudioBuffer<float> b (1, (int) x.size());
    b.copyFrom (0, 0, x.data(), (int) x.size());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (new juce::FileOutputStream (file), rate, 1, 32, {}, 0));
    writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
}

std::vector<float> readWav (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> b (1, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples(), 0, true, false);
    return std::vector<float> (b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples());
}

// Phrases of 1.6 s with 0.6 s gaps; in every gap a 0.3 s breath (band-passed noise 15 dB under
// the voice), before every second note a thump,
// inside every note two clicks; pink noise 20 dB under the voice over it all.
Fixture makeFixture (double seconds, const char* name)
{
    Fixture f;
    const int notes = (int) ((seconds - 0.6) / 2.2);
    f.clean = mireltest::sungPhrases (rate, notes, 1.6, 0.6, f.notes);
    double voice = 0.0;
    for (const auto& s : f.notes)
        voice += mireltest::levelDb (f.clean, s.start, s.end) / (double) notes;
    auto x = f.clean;
    auto breath = mireltest::noiseAt ((int) (0.3 * rate), 0.0, false, 3);
    juce::dsp::IIR::Filter<float> band (juce::dsp::IIR::Coefficients<float>::makeBandPass (rate, 1800.0, 1.2));
    for (auto& v : breath)
        v = band.processSample (v);
    const float breathGain = (float) std::pow (10.0, (voice - 15.0 - mireltest::levelDb (breath, 0, (int) breath.size())) / 20.0);
    for (auto& v : breath)
        v *= breathGain;
    for (size_t k = 0; k < f.notes.size(); ++k)
    {
        const auto& s = f.notes[k];
        for (size_t i = 0; i < breath.size(); ++i)
            x[(size_t) s.start - (size_t) (0.45 * rate) + i] += breath[i];
        ++f.breaths;
        f.thumps += k % 2 == 0 ? 1 : 0;
        if (k % 2 == 0)
            for (int i = 0; i < (int) (0.03 * rate); ++i)
                x[(size_t) (s.start - (int) (0.03 * rate) + i)] += (float) (0.6 * std::sin (mireltest::pi * i / (0.03 * rate))
                                                                            * std::sin (2.0 * mireltest::pi * 40.0 * i / rate));
        for (const double at : { 0.4, 1.1 })
        {
            for (int i = 0; i < 14; ++i)
                x[(size_t) (s.start + (int) (at * rate) + i)] += (float) (0.4 * std::sin (mireltest::pi * (i + 1) / 15.0) * std::sin (2.0 * mireltest::pi * 8000.0 * i / rate));
            ++f.clicks;
        }
    }
    const auto noise = mireltest::noiseAt ((int) x.size(), voice - 20.0, true, 4);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += noise[i];
    f.noisy = x;
    // A folder of its own: another run of this benchmark may be going on beside it.
    static const mireltest::ScopedTempFolder root ("mirel-cleanup-bench");
    f.folder = root.folder.getChildFile (name);
    f.folder.createDirectory();
    f.wav = f.folder.getChildFile ("Vocal (dry).wav");
    writeWav (f.wav, f.noisy);
    f.noiseLead = f.folder.getChildFile ("lead.wav");
    writeWav (f.noiseLead, std::vector<float> (f.noisy.begin(), f.noisy.begin() + f.notes[0].start - (int) (0.46 * rate)));
    return f;
}

const Fixture& minute()
{
    static const Fixture f = makeFixture (60.0, "60s");
    return f;
}

// How far the noise-only stretches fell and how far the voice moved, in dB.
void reportNoise (benchmark::State& state, const Fixture& f, const std::vector<float>& out)
{
    if (out.size() < (size_t) f.notes.back().end) // sox leaves out a partial last window
        return;
    double fall = 0.0, moved = 0.0;
    for (const auto& s : f.notes)
    {
        const int gapTo = s.start - (int) (0.5 * rate), gapFrom = gapTo - (int) (0.08 * rate);
        fall += (mireltest::levelDb (f.noisy, gapFrom, gapTo) - mireltest::levelDb (out, gapFrom, gapTo)) / (double) f.notes.size();
        moved += std::abs (mireltest::levelDb (out, s.start + 4800, s.end - 4800) - mireltest::levelDb (f.clean, s.start + 4800, s.end - 4800))
               / (double) f.notes.size();
    }
    state.counters["gapFallDb"] = fall;
    state.counters["voiceDb"] = moved;
}

template <typename Pass>
void measurePass (benchmark::State& state, Pass pass)
{
    const auto& f = minute();
    std::vector<float> x;
    double total = 0.0;
    for (auto _ : state)
    {
        x = f.noisy;
        const auto start = std::chrono::steady_clock::now();
        pass (x);
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime (seconds);
        total += seconds;
    }
    state.counters["realtime"] = total / (double) state.iterations() / (f.noisy.size() / rate);
}

void BM_CleanupNoise (benchmark::State& state)
{
    std::vector<float> out;
    measurePass (state, [&] (std::vector<float>& x) {
        reduceNoise (x.data(), (int) x.size(), rate, 1.0f, nullptr);
        out = x;
    });
    reportNoise (state, minute(), out);
}

void BM_SoxNoisered (benchmark::State& state)
{
    const auto& f = minute();
    const auto profile = f.folder.getChildFile ("noise.prof"), out = f.folder.getChildFile ("sox.wav");
    benchsupport::runProgram ({ "sox", f.noiseLead.getFullPathName().toStdString(), "-n", "noiseprof", profile.getFullPathName().toStdString() });
    benchsupport::measureProgram (state, { "sox", f.wav.getFullPathName().toStdString(), out.getFullPathName().toStdString(), "noisered",
                                           profile.getFullPathName().toStdString(), "0.21" });
    reportNoise (state, f, readWav (out));
}

void BM_FfmpegAfftdn (benchmark::State& state)
{
    const auto& f = minute();
    const auto out = f.folder.getChildFile ("afftdn.wav");
    benchsupport::measureProgram (state, { "ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", f.wav.getFullPathName().toStdString(),
                                           "-af", "afftdn", "-c:a", "pcm_f32le", out.getFullPathName().toStdString() });
    reportNoise (state, f, readWav (out));
}

void BM_CleanupClicks (benchmark::State& state)
{
    int found = 0;
    measurePass (state, [&] (std::vector<float>& x) { found = removeMouthClicks (x.data(), (int) x.size(), rate); });
    state.counters["clicks"] = found;
    state.counters["injected"] = minute().clicks;
}

void BM_FfmpegAdeclick (benchmark::State& state)
{
    const auto& f = minute();
    benchsupport::measureProgram (state, { "ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", f.wav.getFullPathName().toStdString(),
                                           "-af", "adeclick", "-c:a", "pcm_f32le", f.folder.getChildFile ("adeclick.wav").getFullPathName().toStdString() });
}

void BM_CleanupPlosives (benchmark::State& state)
{
    int found = 0;
    measurePass (state, [&] (std::vector<float>& x) { found = reducePlosives (x.data(), (int) x.size(), rate, 12.0f); });
    state.counters["plosives"] = found;
    state.counters["injected"] = minute().thumps;
}

void BM_CleanupReverb (benchmark::State& state)
{
    measurePass (state, [&] (std::vector<float>& x) {
        const float rt60 = estimateRt60 (x.data(), (int) x.size(), rate);
        reduceReverb (x.data(), (int) x.size(), rate, 1.0f, rt60 > 0.0f ? rt60 : 0.8f);
    });
}

void BM_CleanupBreaths (benchmark::State& state)
{
    const auto& f = minute();
    const auto pitch = pitchanalysis::analysePitch (f.noisy.data(), (int) f.noisy.size(), rate, {});
    int found = 0;
    measurePass (state, [&] (std::vector<float>& x) { found = lowerBreaths (x.data(), (int) x.size(), rate, pitch, -12.0f, -45.0f); });
    state.counters["breaths"] = found;
    state.counters["injected"] = f.breaths;
}

// The job as the voice render runs it: read, pitch analysis, every pass, the cache written.
void BM_CleanupJobFourMinutes (benchmark::State& state)
{
    static const Fixture f = makeFixture (240.0, "240s");
    CleanupSettings all;
    all.clicks = all.plosives = true;
    all.denoise = all.dereverb = 70.0f;
    all.breathDb = -10.0f;
    double total = 0.0;
    for (auto _ : state)
    {
        f.folder.getChildFile ("analysis").deleteRecursively();
        juce::AudioBuffer<float> buffer;
        double bufferRate = 0.0;
        CleanupStats stats;
        juce::String error;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = cleanupJob (f.folder, all, buffer, bufferRate, stats, error, {});
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime (seconds);
        total += seconds;
        if (! ok)
            state.SkipWithError (error.toRawUTF8());
    }
    state.counters["realtime"] = total / (double) state.iterations() / 240.0;
}
} // namespace

BENCHMARK (BM_CleanupNoise)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_SoxNoisered)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_FfmpegAfftdn)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_CleanupClicks)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_FfmpegAdeclick)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (BM_CleanupPlosives)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_CleanupReverb)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_CleanupBreaths)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_CleanupJobFourMinutes)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (1);
