/*
 * Reads a wav file, limits it in place in blocks of up to 512 samples and saves it at the same
 * length and rate. Channels go through in pairs, with a fresh limiter for each pair, so no state
 * passes from one pair to the next. The ceiling is checked before any file is read.
 */
#include "DspTool.h"

#include "dsp/PeakLimiter.h"

#include <cmath>
#include <iostream>

// Runs the peak limiter over a file with a ceiling in dBFS (default -1). The output is
// delayed by the limiter's look-ahead, as in the live path.
static const mireldsp::Command reg ("limit", "in.wav out.wav [ceiling dBFS, default -1]", [] (const juce::StringArray& args) -> int {
    if (args.size() < 2 || args.size() > 3)
        return mireldsp::usage ("limit in.wav out.wav [ceiling dBFS]");
    float ceilingDb = -1.0f;
    if (args.size() == 3)
    {
        const auto t = args[2].trim();
        // Positive ceilings are refused; 0 is still allowed and means full scale.
        if (t.isEmpty() || ! t.containsOnly ("0123456789.-+") || t.getFloatValue() > 0.0f)
        {
            std::cerr << "the ceiling is a number of dBFS, at most 0\n";
            return 2;
        }
        ceilingDb = t.getFloatValue();
    }

    juce::AudioBuffer<float> buffer;
    double rate = 0;
    if (! mireldsp::loadWav (args[0], buffer, rate))
        return 1;

    float maxReduction = 0.0f;
    int latency = 0;
    for (int ch = 0; ch < buffer.getNumChannels(); ch += 2)
    {
        PeakLimiter limiter;
        // Decibels become a linear amplitude: -1 gives about 0.891 and -6 about 0.501.
        limiter.setThreshold (std::pow (10.0f, ceilingDb / 20.0f));
        limiter.prepare (rate);
        latency = limiter.getLatencySamples();
        float* left = buffer.getWritePointer (ch);
        // A last channel without a partner is passed with a null right side.
        float* right = ch + 1 < buffer.getNumChannels() ? buffer.getWritePointer (ch + 1) : nullptr;
        for (int pos = 0; pos < buffer.getNumSamples(); pos += 512)
        {
            const int n = std::min (512, buffer.getNumSamples() - pos);
            limiter.process (left + pos, right != nullptr ? right + pos : nullptr, n);
            // Read once after each block, so the figure is the largest of these readings.
            maxReduction = std::max (maxReduction, limiter.getReductionDb());
        }
    }

    if (! mireldsp::saveWav (args[1], buffer, rate))
        return 1;
    std::cout << "latency " << latency << " samples, largest reduction " << maxReduction << " dB\n";
    return 0;
});
