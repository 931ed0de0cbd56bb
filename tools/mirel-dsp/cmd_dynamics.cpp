/*
 * Parses KEY=value settings, mixes the input to mono and runs it through the gate, the compressor
 * and the de-esser in blocks of 512 samples. The gate and compressor work sample by sample within
 * a block, and the de-esser then takes the whole block, so it hears their output. The three
 * processors keep their state from block to block, which is why they are prepared once before the
 * loop. Peak reductions and the gate's closed time are gathered on the way and go to the error
 * output after the file is saved.
 */
#include "DspTool.h"

#include "dsp/Dynamics.h"
#include "dsp/NonFinite.h"
#include "dsp/VoiceChainParams.h"

#include <algorithm>
#include <iostream>
#include <map>

namespace
{
// Serves both as the list of accepted settings and as the key list in the usage text, so a new
// setting has to be added here to be usable.
const char* const dynamicsKeys[] = { ParamIDs::GATE_THRESH_DB, ParamIDs::GATE_RANGE_DB, ParamIDs::COMP_AMOUNT,
                                     ParamIDs::COMP_MODE,      ParamIDs::COMP_THRESH_DB, ParamIDs::COMP_RATIO,
                                     ParamIDs::COMP_MAKEUP_DB, ParamIDs::DEESS_AMOUNT,   ParamIDs::SPEAKER_MODE,
                                     ParamIDs::BYPASS };

int usage()
{
    std::cerr << "usage: mirel-dsp dynamics in.wav out.wav [KEY=value ...]\n  keys:";
    for (auto* k : dynamicsKeys)
        std::cerr << " " << k;
    std::cerr << "\n  (defaults as the voice chain's; SPEAKER_MODE=1 caps the make-up at 3 dB)\n";
    return 2;
}
} // namespace

// Runs the voice chain's gate, compressor and de-esser over a file (mixed to mono, as the voice is).
static const mireldsp::Command reg (
    "dynamics", "in.wav out.wav [GATE_THRESH_DB=.. COMP_AMOUNT=.. DEESS_AMOUNT=.. ...]",
    [] (const juce::StringArray& args) -> int {
        if (args.size() < 2)
            return usage();

        std::map<juce::String, float> values;
        for (int i = 2; i < args.size(); ++i)
        {
            // "COMP_AMOUNT=40" splits into the key and "40". Without an equals sign the key is the
            // whole argument and the text is empty, which the check below refuses.
            const auto key = args[i].upToFirstOccurrenceOf ("=", false, false).trim();
            const auto text = args[i].fromFirstOccurrenceOf ("=", false, false).trim();
            const bool known = std::any_of (std::begin (dynamicsKeys), std::end (dynamicsKeys),
                                            [&key] (const char* k) { return key == k; });
            if (! known || ! args[i].contains ("=") || text.isEmpty() || ! text.containsOnly ("0123456789.-+eE"))
            {
                std::cerr << "bad setting: " << args[i] << "\n";
                return usage();
            }
            // A key given twice keeps its last value.
            values[key] = text.getFloatValue();
        }

        juce::AudioBuffer<float> buffer;
        double rate = 0;
        if (! mireldsp::loadWav (args[0], buffer, rate))
            return 1;

        // Settings that were not given fall back to the default readVoiceChainParams passes in, so
        // this command holds no defaults of its own.
        auto params = readVoiceChainParams ([&values] (juce::StringRef id, float fallback) {
            auto it = values.find (juce::String (id));
            return it == values.end() ? fallback : it->second;
        });
        const auto speaker = values.find ("SPEAKER_MODE");
        // The cap is set here from the same setting: above 0.5 counts as on and gives 3 dB, while
        // off or not given leaves it at 1000 dB.
        params.makeupCapDb = speaker != values.end() && speaker->second > 0.5f ? 3.0f : 1000.0f;

        const int n = buffer.getNumSamples();
        juce::AudioBuffer<float> out (1, n);
        out.clear();
        // Each channel is added at 1 / channels, so the mix is an average: stereo samples of 0.8
        // and 0.4 give 0.6.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            out.addFrom (0, 0, buffer, ch, 0, n, 1.0f / (float) buffer.getNumChannels());

        VoiceGate gate;
        VoiceCompressor compressor;
        DeEsser deEsser;
        gate.prepare (rate);
        compressor.prepare (rate);
        deEsser.prepare (rate);

        float maxComp = 0.0f, maxDeEss = 0.0f;
        juce::int64 closedSamples = 0;
        constexpr int block = 512;
        auto* data = out.getWritePointer (0);
        for (int start = 0; start < n; start += block)
        {
            // The last block may be shorter: 1200 samples run as 512, 512 and 176.
            const int count = std::min (block, n - start);
            gate.setParameters (params.gateThreshDb, params.gateRangeDb);
            compressor.setParameters (params.compAmount, params.compMode, params.compThreshDb, params.compRatio,
                                      params.compMakeupDb, params.makeupCapDb, params.bypass);
            deEsser.setAmount (params.deEssAmount);
            for (int i = start; i < start + count; ++i)
            {
                // processSample returns a gain, not a sample, so it is multiplied with the input.
                // The compressor's call below returns the sample itself.
                float y = data[i] * gate.processSample (data[i]);
                if (! gate.state.gateOpen)
                    ++closedSamples;
                if (compressor.isActive())
                {
                    y = compressor.processSample (y);
                    maxComp = std::max (maxComp, compressor.state.compReductionDb);
                }
                data[i] = y;
            }
            // The gate and compressor run per sample; a non-finite block restarts them.
            if (! mirel::dsp::allFinite (data + start, count))
            {
                gate.reset();
                compressor.reset();
                // The block is silenced before the de-esser runs, so the bad values reach neither
                // its state nor the saved file.
                mirel::dsp::clearBlock (data + start, nullptr, count);
            }
            // The compressor is told of the bypass through its parameters; the de-esser is
            // bypassed by skipping it, and its maximum then stays 0.
            if (! params.bypass)
            {
                deEsser.process (data + start, nullptr, count);
                maxDeEss = std::max (maxDeEss, deEsser.getPeakReductionDb());
            }
        }

        if (! mireldsp::saveWav (args[1], out, rate))
            return 1;
        // The divisor is at least 1, so an empty file reports 0 % instead of dividing by zero.
        // 12000 closed samples out of 48000 print as 25.0 %.
        std::cerr << "gate closed " << juce::String (100.0 * (double) closedSamples / std::max (1, n), 1)
                  << " %, compressor max " << juce::String (maxComp, 2) << " dB, de-esser max "
                  << juce::String (maxDeEss, 2) << " dB\n";
        return 0;
    });
