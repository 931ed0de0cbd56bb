#include "DspTool.h"

#include "takes/analysis/Beats.h"

#include <cstdio>

// The beat grid of a backing as the take editor finds it: one time per line, then the period and
// the confidence; a dry-vocal lead (samples) moves every time earlier.
static const mireldsp::Command reg ("take-beats", "backing.wav [dryLeadSamples]", [] (const juce::StringArray& args) -> int {
    if (args.size() < 1 || args.size() > 2)
        return mireldsp::usage ("take-beats backing.wav [dryLeadSamples]");
    double lead = 0.0;
    if (args.size() == 2 && (! mireldsp::parseNumber (args[1], lead) || lead != std::floor (lead)))
    {
        std::fprintf (stderr, "dryLeadSamples is a whole number of samples\n");
        return 2;
    }
    juce::AudioBuffer<float> buffer;
    double rate = 0;
    if (! mireldsp::loadWav (args[0], buffer, rate))
        return 1;
    std::vector<float> mono ((size_t) buffer.getNumSamples(), 0.0f);
    const int channels = std::max (1, buffer.getNumChannels());
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            mono[(size_t) i] += buffer.getSample (c, i) / (float) channels;
    auto beats = timestretch::detectBeats (mono.data(), (int) mono.size(), rate);
    std::printf ("time\n");
    for (double t : beats.times)
        std::printf ("%.6f\n", t - lead / rate);
    std::printf ("period,%.6f\nconfidence,%.4f\n", beats.period, (double) beats.confidence);
    return 0;
});
