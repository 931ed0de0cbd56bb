/*
 * Turns the settings text into a map of parameter values, builds the chain's parameters from it,
 * and runs the mono mix of the file through the high-pass and the chain in blocks of 512 samples.
 * The same reader function serves twice: once to find out which keys are accepted, once to fill in
 * the parameters. The output has the input's length; the chain's latency is not cut out but
 * printed on stderr, along with the highest meter readings.
 */
#include "DspTool.h"

#include "dsp/ParamIDs.h"
#include "dsp/VoiceChain.h"
#include "dsp/VoiceChainParams.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <set>

namespace
{
// Every stage on at typical settings.
const std::map<juce::String, float>& allStagesOn()
{
    // Built once, on the first call, and shared by reference afterwards.
    static const std::map<juce::String, float> values {
        { ParamIDs::TUNE_ON, 1.0f },          { ParamIDs::AUTOTUNE_MODE, 0.0f },   { ParamIDs::AUTOTUNE_AMOUNT, 80.0f },
        { ParamIDs::RETUNE_SPEED, 40.0f },    { ParamIDs::KEY, 0.0f },             { ParamIDs::SCALE, 0.0f },
        { ParamIDs::HARMONY_ON, 1.0f },       { ParamIDs::HARMONY_VOICE, 0.0f },   { ParamIDs::HARMONY_MIX, 50.0f },
        { ParamIDs::GATE_THRESH_DB, -54.0f }, { ParamIDs::GATE_RANGE_DB, -40.0f }, { ParamIDs::COMP_AMOUNT, 60.0f },
        { ParamIDs::VOICE_FX_MODE, 4.0f },    { ParamIDs::DEESS_AMOUNT, 50.0f },   { ParamIDs::ECHO_ON, 1.0f },
        { ParamIDs::ECHO_MIX, 20.0f },        { ParamIDs::REVERB_ON, 1.0f },       { ParamIDs::REVERB_MODE, 1.0f },
        { ParamIDs::REVERB_MIX, 35.0f },      { ParamIDs::REVERB_SHORT_MIX, 15.0f },
    };
    return values;
}

// The parameter IDs the voice chain reads, plus speaker mode (it caps the make-up gain).
std::set<juce::String> knownKeys()
{
    std::set<juce::String> keys { ParamIDs::SPEAKER_MODE };
    // Asks the reader itself instead of keeping a second list: the callback notes each ID it is
    // asked for and hands back the default, and the parameters that result are dropped. A
    // parameter added to the reader is thus accepted here without further work.
    readVoiceChainParams ([&keys] (juce::StringRef id, float fallback) {
        keys.insert (juce::String (id));
        return fallback;
    });
    return keys;
}

int usage()
{
    std::cerr << "usage: mirel-dsp voice SETTINGS in.wav out.wav\n"
                 "  SETTINGS: 'all' (every stage on at typical settings) or KEY=value[,KEY=value ...]\n"
                 "  with raw parameter values; unset parameters keep the chain's defaults. Keys:\n ";
    for (const auto& k : knownKeys())
        std::cerr << " " << k;
    std::cerr << "\n";
    return 2;
}

// Fills `values` from the text and returns false on the first bad item. Items before it may
// already be stored by then, so the map is only good after true. "all" works only on its own;
// inside a list it is an item without "=" and is refused. When a key is repeated, the last value
// wins.
bool parseSettings (const juce::String& text, std::map<juce::String, float>& values)
{
    if (text.trim() == "all")
    {
        values = allStagesOn();
        return true;
    }
    const auto keys = knownKeys();
    juce::StringArray items;
    items.addTokens (text, ",", "");
    items.trim();
    // Lets a stray or trailing comma pass; a text with nothing but commas and spaces is refused
    // below.
    items.removeEmptyStrings();
    if (items.isEmpty())
        return false;
    for (const auto& item : items)
    {
        const auto key = item.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto number = item.fromFirstOccurrenceOf ("=", false, false).trim();
        // The character test comes before the conversion because JUCE reads text that isn't a
        // number as 0, which would pass for a real setting.
        if (! item.contains ("=") || keys.count (key) == 0 || number.isEmpty()
            || ! number.containsOnly ("0123456789.-+eE"))
        {
            std::cerr << "bad setting: " << item << "\n";
            return false;
        }
        const double v = number.getDoubleValue();
        // Digits with a very large exponent get through the character test but may not fit a
        // double.
        if (! std::isfinite (v))
        {
            std::cerr << "bad value: " << item << "\n";
            return false;
        }
        values[key] = (float) v;
    }
    return true;
}
} // namespace

// Runs the whole voice chain over a file (mixed to mono, as the voice is), stereo out.
static const mireldsp::Command reg (
    "voice", "SETTINGS in.wav out.wav   (SETTINGS: all | KEY=value,KEY=value,...)",
    [] (const juce::StringArray& args) -> int {
        if (args.size() != 3)
            return usage();

        std::map<juce::String, float> values;
        if (! parseSettings (args[0], values))
            return usage();

        juce::AudioBuffer<float> buffer;
        double rate = 0;
        if (! mireldsp::loadWav (args[1], buffer, rate))
            return 1;
        if (buffer.getNumChannels() < 1)
        {
            std::cerr << "no audio channel in " << args[1] << "\n";
            return 1;
        }

        // Parameters that weren't given fall back to the reader's own defaults.
        auto params = readVoiceChainParams ([&values] (juce::StringRef id, float fallback) {
            auto it = values.find (juce::String (id));
            return it == values.end() ? fallback : it->second;
        });
        const auto speaker = values.find (ParamIDs::SPEAKER_MODE);
        // Set by hand from the speaker key: above 0.5 the make-up gain is held to 3 dB, otherwise
        // the cap is 1000 dB, too high to matter. "all" doesn't set that key, so it runs with the
        // high cap.
        params.makeupCapDb = speaker != values.end() && speaker->second > 0.5f ? 3.0f : 1000.0f;

        const int n = buffer.getNumSamples();
        // At least one sample, so that an empty file still gives a valid buffer. It must be
        // cleared because the channels are added onto it, each scaled by the channel count: stereo
        // samples of 0.8 and 0.4 mix to 0.6.
        juce::AudioBuffer<float> mono (1, std::max (1, n));
        mono.clear();
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            mono.addFrom (0, 0, buffer, ch, 0, n, 1.0f / (float) buffer.getNumChannels());

        VoiceChain chain;
        // Needs the EQ bands, so the parameters have to be complete before this.
        chain.prepare (rate, params.eqBands);

        juce::AudioBuffer<float> out (2, std::max (1, n));
        out.clear();
        float maxCorrection = 0.0f, maxComp = 0.0f, maxDeEss = 0.0f, maxDuck = 0.0f;
        int voicedBlocks = 0, blocks = 0;
        constexpr int block = 512;
        auto* in = mono.getWritePointer (0);
        for (int start = 0; start < n; start += block)
        {
            const int count = std::min (block, n - start);
            // Filters the block in place; it must come first, as the chain reads the same samples
            // next.
            chain.inputHighPass.processSamples (in + start, count);
            VoiceChainMeters meters;
            chain.process (in + start, out.getWritePointer (0, start), out.getWritePointer (1, start), count, params,
                           meters);
            ++blocks;
            if (meters.detectedHz > 0.0f)
                ++voicedBlocks;
            // The meters are new for each block, so the peaks over the file are kept here. The
            // correction can go either way, hence the absolute value.
            maxCorrection = std::max (maxCorrection, std::abs (meters.correctionCents));
            maxComp = std::max (maxComp, meters.compressorReductionDb);
            maxDeEss = std::max (maxDeEss, meters.deEsserReductionDb);
            maxDuck = std::max (maxDuck, meters.reverbDuckDb);
        }
        // Changes the size only for an empty input, where the one spare sample is dropped again.
        out.setSize (2, n, true);

        if (! mireldsp::saveWav (args[2], out, rate))
            return 1;
        std::cerr << "latency " << chain.getLatencySamples() << " samples, voiced "
                  << juce::String (100.0 * voicedBlocks / std::max (1, blocks), 1) << " % of blocks, correction max "
                  << juce::String (maxCorrection, 1) << " cents, compressor max " << juce::String (maxComp, 2)
                  << " dB, de-esser max " << juce::String (maxDeEss, 2) << " dB, reverb ducking max "
                  << juce::String (maxDuck, 2) << " dB\n";
        return 0;
    });
