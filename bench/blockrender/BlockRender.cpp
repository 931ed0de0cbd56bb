// Renders a fixed signal through the processor's whole block, every stage on, with setting
// changes and a silent stretch on the way, then a fresh processor at its first-start settings,
// then sung phrases between pauses long enough for every tail to die away (at the first-start
// settings in 256-frame blocks, and in speaker mode); writes the output as raw 32-bit floats,
// interleaved stereo, and the meters of each block to OUT.f32.meters. Given a reference file,
// prints how far the output and the meters lie from it. A render before and after a change to
// the DSP shows what moved.
//
//   mirel_block_render OUT.f32 [REFERENCE.f32]
//
// The FFT plans measured in the first run are kept in OUT.f32.wisdom and read back by the
// comparing run, so an unchanged build renders the same samples.
#include "../ProcessorBlockBench.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <random>
#include <vector>

namespace
{
using benchsupport::ProcessorFixture;
constexpr int blockSize = ProcessorFixture::blockSize;

struct Render
{
    std::vector<float> audio, meters;
};

void appendBlock (Render& out, const juce::AudioBuffer<float>& buffer, LarimonAudioProcessor& p, int frames = blockSize)
{
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < 2; ++ch)
            out.audio.push_back (buffer.getSample (ch, i));
    const auto& m = p.meters;
    for (const auto* meter : { &m.micMeter, &m.micMeterSoft, &m.outputMeterLeft, &m.outputMeterRight, &m.pitchHz,
                               &m.streamMeter, &m.gateGainMeter, &m.compressorReductionMeter, &m.limiterGain,
                               &m.voiceRmsDb })
        out.meters.push_back (meter->load());
    out.meters.push_back (p.voiceOverMusicMeter.getVoiceOverMusicLu());
    out.meters.push_back (p.voiceOverMusicMeter.getConfidence());
}

// Sung phrases: a gliding voice of six partials with vibrato, syllables, a hissed consonant
// at each syllable's start and a loud accent now and then.
struct Phrases
{
    std::mt19937 rng { 11 };
    std::uniform_real_distribution<float> noise { -1.0f, 1.0f };
    double phase = 0.0;
    int64_t at = 0;

    float next (double rate)
    {
        const double t = (double) at++ / rate;
        const double f0 = 180.0 + 60.0 * std::sin (0.7 * t) + 4.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 5.5 * t);
        phase += juce::MathConstants<double>::twoPi * f0 / rate;
        double voiced = 0.0;
        for (int k = 1; k <= 6; ++k)
            voiced += std::sin (k * phase) / k;
        const double syllable = std::fmod (t, 0.4);
        const double envelope = syllable < 0.3 ? std::sin (juce::MathConstants<double>::pi * syllable / 0.3) : 0.0;
        const double hiss = syllable < 0.04 ? 0.15 * noise (rng) : 0.0;
        const double accent = std::fmod (t, 2.4) < 0.4 ? 2.5 : 1.0;
        return (float) (0.12 * accent * envelope * voiced + hiss + 0.002 * noise (rng));
    }
};

// Phrases and pauses of the given lengths in seconds, alternately, phrase first.
void renderPhrasesAndPauses (Render& out, const benchsupport::Settings& settings, int frames,
                             std::initializer_list<double> seconds)
{
    ProcessorFixture fixture (settings);
    auto& p = *fixture.processor;
    p.prepareToPlay (ProcessorFixture::rate, frames);
    juce::AudioBuffer<float> buffer (2, frames);
    juce::MidiBuffer midi;
    Phrases phrases;
    bool singing = true;
    for (const double length : seconds)
    {
        for (int k = 0; k < (int) (length * ProcessorFixture::rate / frames); ++k)
        {
            buffer.clear();
            if (singing)
                for (int i = 0; i < frames; ++i)
                {
                    const float x = phrases.next (ProcessorFixture::rate);
                    buffer.setSample (0, i, x);
                    buffer.setSample (1, i, x);
                }
            p.processBlock (buffer, midi);
            appendBlock (out, buffer, p, frames);
        }
        singing = ! singing;
    }
}

void renderAllStages (Render& out)
{
    ProcessorFixture fixture (benchsupport::allStagesSettings());
    auto& p = *fixture.processor;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    benchsupport::AllStagesSignal signal;
    for (int k = 0; k < 6000; ++k)
    {
        if (k == 2500)
            fixture.set ({ { "REVERB_MODE", 2.0f }, { "ECHO_MIX", 10.0f }, { "EQ2_GAIN", 6.0f }, { "HARMONY_ON", 0.0f },
                           { "VOICE_FX_MODE", 4.0f }, { "COMP_AMOUNT", 30.0f }, { "MUSIC_TRANSPOSE", -3.0f } });
        if (k == 3500)
            fixture.set ({ { "REVERB_ON", 0.0f }, { "ECHO_ON", 0.0f }, { "HARMONY_ON", 1.0f }, { "MIC_VOLUME", 60.0f } });
        if (k == 4200)
            fixture.set ({ { "REVERB_ON", 1.0f }, { "ECHO_ON", 1.0f } });
        signal.fill (p, buffer);
        if (k >= 4500 && k < 5200)
            buffer.clear(); // the singer pauses; the music goes on
        p.processBlock (buffer, midi);
        appendBlock (out, buffer, p);
    }
}

void renderAtRest (Render& out)
{
    ProcessorFixture fixture ({});
    auto& p = *fixture.processor;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    benchsupport::AllStagesSignal signal;
    for (int k = 0; k < 2000; ++k)
    {
        signal.fill (p, buffer);
        if (k < 1000)
            buffer.clear();
        p.processBlock (buffer, midi);
        appendBlock (out, buffer, p);
    }
}

std::vector<float> readFloats (const juce::String& path)
{
    std::vector<float> values;
    if (auto* f = std::fopen (path.toRawUTF8(), "rb"))
    {
        float chunk[4096];
        size_t got;
        while ((got = std::fread (chunk, sizeof (float), 4096, f)) > 0)
            values.insert (values.end(), chunk, chunk + got);
        std::fclose (f);
    }
    return values;
}

void writeFloats (const juce::String& path, const std::vector<float>& values)
{
    if (auto* f = std::fopen (path.toRawUTF8(), "wb"))
    {
        std::fwrite (values.data(), sizeof (float), values.size(), f);
        std::fclose (f);
    }
}

void compareMeters (const std::vector<float>& out, const std::vector<float>& ref)
{
    if (ref.size() != out.size())
    {
        std::printf ("reference holds %zu meter readings, the render %zu\n", ref.size(), out.size());
        return;
    }
    size_t differing = 0, first = out.size();
    for (size_t i = 0; i < out.size(); ++i)
        if (std::memcmp (&out[i], &ref[i], sizeof (float)) != 0)
        {
            first = std::min (first, i);
            ++differing;
        }
    std::printf ("meter readings differing: %zu of %zu", differing, out.size());
    if (differing > 0)
        std::printf (" (first: reading %zu)", first);
    std::printf ("\n");
}

void compare (const std::vector<float>& out, const std::vector<float>& ref)
{
    if (ref.size() != out.size())
    {
        std::printf ("reference holds %zu samples, the render %zu\n", ref.size(), out.size());
        return;
    }
    double worst = 0.0, sumDiff = 0.0, sumRef = 0.0;
    size_t worstAt = 0, differing = 0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double d = std::abs ((double) out[i] - (double) ref[i]);
        if (d > worst)
        {
            worst = d;
            worstAt = i;
        }
        differing += std::memcmp (&out[i], &ref[i], sizeof (float)) != 0 ? 1 : 0;
        sumDiff += d * d;
        sumRef += (double) ref[i] * ref[i];
    }
    const auto db = [] (double x) { return x > 0.0 ? 20.0 * std::log10 (x) : -999.0; };
    std::printf ("samples differing: %zu of %zu\n", differing, out.size());
    std::printf ("largest difference: %.3g (%.1f dBFS) at frame %zu (block %zu)\n", worst, db (worst), worstAt / 2,
                 worstAt / 2 / blockSize);
    std::printf ("difference rms against the reference's: %.1f dB\n",
                 sumRef > 0.0 ? 10.0 * std::log10 (sumDiff / sumRef) : 0.0);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s OUT.f32 [REFERENCE.f32]\n", argv[0]);
        return 2;
    }
    // The same FFT plans as the reference's run: measured plans differ in their last bits.
    const auto wisdom = juce::String (argc > 2 ? argv[2] : argv[1]) + ".wisdom";
    if (argc > 2)
        fftwf_import_wisdom_from_filename (wisdom.toRawUTF8());
    Render out;
    renderAllStages (out);
    renderAtRest (out);
    renderPhrasesAndPauses (out, {}, 256, { 4.0, 45.0, 4.0, 30.0, 2.0, 1.0 });
    renderPhrasesAndPauses (out, { { "SPEAKER_MODE", 1.0f } }, blockSize, { 3.0, 40.0, 3.0, 1.0 });
    writeFloats (argv[1], out.audio);
    writeFloats (juce::String (argv[1]) + ".meters", out.meters);
    if (argc <= 2)
        fftwf_export_wisdom_to_filename (wisdom.toRawUTF8());
    if (argc > 2)
    {
        compare (out.audio, readFloats (argv[2]));
        compareMeters (out.meters, readFloats (juce::String (argv[2]) + ".meters"));
    }
    return 0;
}
