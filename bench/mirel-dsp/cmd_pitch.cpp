/*
 * Registers a subcommand during static initialisation that averages a file's channels, feeds the
 * detector hop by hop and prints its state after each hop as comma-separated values.
 */
#include "DspTool.h"

#include "dsp/PitchDetector.h"

#include <cstdio>
#include <iostream>

// Prints one line per analysis hop: time (s, end of the analysed frame), Hz, clarity, voiced.
static const mireldsp::Command reg ("pitch", "in.wav", [] (const juce::StringArray& args) -> int {
    if (args.size() != 1)
    {
        std::cerr << "usage: mirel-dsp pitch in.wav\n";
        return 2;
    }
    juce::AudioBuffer<float> buffer;
    double rate = 0;
    juce::String error;
    if (! mireldsp::readWav (args[0], buffer, rate, error))
    {
        std::cerr << error << "\n";
        return 1;
    }

    // The detector hears the voice in mono.
    const int n = buffer.getNumSamples();
    // Dividing by the channel count keeps the mix in the range of the input: 0.5 and 0.3 give 0.4.
    std::vector<float> mono ((size_t) n, 0.0f);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < n; ++i)
            mono[(size_t) i] += buffer.getSample (ch, i) / (float) buffer.getNumChannels();

    PitchDetector detector;
    detector.prepare (rate);
    const int hop = detector.getHopInputSamples();
    // Only whole hops are analysed, so a shorter tail gives no line: 1000 samples at a hop of 256
    // would print three.
    for (int start = 0; start + hop <= n; start += hop)
    {
        detector.analyse (mono.data() + start, hop);
        std::printf ("%.6f,%.3f,%.4f,%d\n", (start + hop) / rate, detector.pitchHz(), detector.clarity(),
                     detector.voiced() ? 1 : 0);
    }
    return 0;
});
