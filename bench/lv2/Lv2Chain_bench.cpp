// The voice chain beside a chain of LV2 peers in one run, on the same signal in 128-frame blocks
// at 48 kHz: x42 fat1 (pitch correction), LSP gate, two LSP compressors (the second one in place
// of a de-esser), LSP parametric equaliser with 6 bands, Dragonfly Hall, x42 limiter. Each block of
// ours and of theirs is timed with the thread's CPU clock, alternately, so both share the machine.
//
//   mirel_lv2_chain_bench [SECONDS]      (20 by default)
#include "../VoiceChainBench.h"
#include "dsp/PeakLimiter.h"

#include "Lv2Host.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 128;

using lv2host::threadCpuSeconds;

// The stages the peers have: no harmony, voice effect, echo or short reverb.
VoiceChainParams comparableStages()
{
    auto p = benchsupport::everyStageOn();
    p.harmonyOn = false;
    p.voiceFxMode = 0;
    p.echoMix = 0.0f;
    p.reverbShortMix = 0.0f;
    return p;
}

struct Times
{
    std::vector<double> blocks;
    double total = 0.0;
    void add (double s)
    {
        blocks.push_back (s);
        total += s;
    }
    double percentOfDeadline (double fraction) const
    {
        auto sorted = blocks;
        std::sort (sorted.begin(), sorted.end());
        return sorted[std::min (sorted.size() - 1, (size_t) ((double) sorted.size() * fraction))] / (blockSize / rate) * 100.0;
    }
    double coreShare() const { return total / ((double) blocks.size() * blockSize / rate) * 100.0; }
};
} // namespace

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max (1.0, std::atof (argv[1])) : 20.0;
    lv2host::Host host (rate, blockSize);
    auto& urid = host.urid;

    const char* uris[] = { "http://gareus.org/oss/lv2/fat1", "http://lsp-plug.in/plugins/lv2/gate_mono",
                           "http://lsp-plug.in/plugins/lv2/compressor_mono", "http://lsp-plug.in/plugins/lv2/compressor_mono",
                           "http://lsp-plug.in/plugins/lv2/para_equalizer_x16_mono",
                           "https://github.com/michaelwillis/dragonfly-reverb", "http://gareus.org/oss/lv2/dpl#stereo" };
    std::vector<std::unique_ptr<lv2host::Plugin>> chain;
    for (auto* uri : uris)
    {
        std::string error;
        auto p = host.load (uri, error);
        if (p == nullptr)
        {
            std::printf ("LV2 chain not measured: %s\n", error.c_str());
            return 1;
        }
        chain.push_back (std::move (p));
    }
    // The equaliser's first 6 bands as bells at the voice chain's default frequencies and gains.
    for (int b = 0; b < 6; ++b)
    {
        const auto band = MultiBandEq::defaultVoiceBand (b);
        const auto n = std::to_string (b);
        chain[4]->set (("ft_" + n).c_str(), 1.0f);
        chain[4]->set (("f_" + n).c_str(), band.frequency);
        chain[4]->set (("g_" + n).c_str(), std::pow (10.0f, band.gain / 20.0f));
    }
    // The second compressor listens to the highs, as a de-esser does.
    chain[3]->set ("shpm", 4.0f);

    const auto x = benchsupport::voiceSignal ((int) (rate * 8), rate);
    const int blocks = (int) (x.size() / blockSize);
    std::vector<float> a (blockSize), b (blockSize), l (blockSize), r (blockSize), l2 (blockSize), r2 (blockSize);

    VoiceChain ours, oursAll;
    PeakLimiter limiter, limiterAll; // the processor's limiter after the chain, as the peers' last stage
    limiter.prepare (rate);
    limiterAll.prepare (rate);
    const auto params = comparableStages(), all = benchsupport::everyStageOn();
    ours.prepare (rate, params.eqBands);
    oursAll.prepare (rate, all.eqBands);
    Times mine, mineAll, theirs;
    const int total = (int) (seconds * rate / blockSize);
    for (int k = 0; k < total; ++k)
    {
        const float* in = x.data() + (size_t) ((k % blocks) * blockSize);
        VoiceChainMeters meters;

        double t = threadCpuSeconds();
        ours.process (in, l.data(), r.data(), blockSize, params, meters);
        limiter.process (l.data(), r.data(), blockSize);
        mine.add (threadCpuSeconds() - t);

        t = threadCpuSeconds();
        oursAll.process (in, l.data(), r.data(), blockSize, all, meters);
        limiterAll.process (l.data(), r.data(), blockSize);
        mineAll.add (threadCpuSeconds() - t);

        t = threadCpuSeconds();
        {
            const float* mono[] = { in, in };
            float* outA[] = { a.data(), a.data() };
            chain[0]->run (mono, outA, blockSize, urid);
            const float* inA[] = { a.data(), a.data() };
            float* outB[] = { b.data(), b.data() };
            chain[1]->run (inA, outB, blockSize, urid);
            const float* inB[] = { b.data(), b.data() };
            chain[2]->run (inB, outA, blockSize, urid);
            chain[3]->run (inA, outB, blockSize, urid);
            chain[4]->run (inB, outA, blockSize, urid);
            float* stereo[] = { l2.data(), r2.data() };
            chain[5]->run (inA, stereo, blockSize, urid);
            const float* inStereo[] = { l2.data(), r2.data() };
            float* outStereo[] = { l.data(), r.data() };
            chain[6]->run (inStereo, outStereo, blockSize, urid);
        }
        theirs.add (threadCpuSeconds() - t);
    }

    std::printf ("48 kHz, %d-frame blocks, %.0f s of audio, thread CPU per block\n\n", blockSize, seconds);
    std::printf ("| chain | core %% | p99.9 of deadline %% | worst of deadline %% |\n|---|---|---|---|\n");
    auto row = [] (const char* name, const Times& t) {
        std::printf ("| %s | %.2f | %.1f | %.1f |\n", name, t.coreShare(), t.percentOfDeadline (0.999), t.percentOfDeadline (1.0));
    };
    row ("voice chain, the peers' stages (tune, gate, compressor, de-esser, 6-band EQ, hall, limiter)", mine);
    row ("voice chain, every stage (also harmony, voice effect, echo, short reverb)", mineAll);
    row ("LV2: fat1, LSP gate, 2 LSP compressors, LSP para EQ (6 bands), Dragonfly Hall, x42 dpl", theirs);
    std::printf ("\nvoice chain (peers' stages) / LV2 chain: %.2f\n", mine.total / theirs.total);
    chain.clear();
    return 0;
}
