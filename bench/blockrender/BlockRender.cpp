// Renders a fixed signal through the processor's whole block, every stage on, with setting
// changes and a silent stretch on the way, then a fresh processor at its first-start settings;
// writes the output as raw 32-bit floats, interleaved stereo. Given a reference file, prints how
// far the output lies from it. A render before and after a change to the DSP shows what moved.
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
#include <vector>

namespace
{
using benchsupport::ProcessorFixture;
constexpr int blockSize = ProcessorFixture::blockSize;

void appendBlock (std::vector<float>& out, const juce::AudioBuffer<float>& buffer)
{
    for (int i = 0; i < blockSize; ++i)
        for (int ch = 0; ch < 2; ++ch)
            out.push_back (buffer.getSample (ch, i));
}

void renderAllStages (std::vector<float>& out)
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
        appendBlock (out, buffer);
    }
}

void renderAtRest (std::vector<float>& out)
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
        appendBlock (out, buffer);
    }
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
        differing += d > 0.0 ? 1 : 0;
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
    std::vector<float> out;
    renderAllStages (out);
    renderAtRest (out);
    if (auto* f = std::fopen (argv[1], "wb"))
    {
        std::fwrite (out.data(), sizeof (float), out.size(), f);
        std::fclose (f);
    }
    if (argc <= 2)
        fftwf_export_wisdom_to_filename (wisdom.toRawUTF8());
    if (argc > 2)
    {
        std::vector<float> ref;
        if (auto* f = std::fopen (argv[2], "rb"))
        {
            float chunk[4096];
            size_t got;
            while ((got = std::fread (chunk, sizeof (float), 4096, f)) > 0)
                ref.insert (ref.end(), chunk, chunk + got);
            std::fclose (f);
        }
        compare (out, ref);
    }
    return 0;
}
