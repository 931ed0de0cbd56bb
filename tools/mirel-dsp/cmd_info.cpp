/*
 * Loads one wav file and writes a single comma-separated line to standard output; the peak is the
 * largest absolute sample over all channels on a linear scale, so samples of -0.8 and 0.5 give
 * 0.8.
 */
#include "DspTool.h"
#include <iostream>

// Prints channels, rate, length and peak of a file.
static const mireldsp::Command reg ("info", "in.wav", [] (const juce::StringArray& args) -> int {
    if (args.size() != 1)
        return mireldsp::usage ("info in.wav");
    juce::AudioBuffer<float> buffer;
    double rate = 0;
    if (! mireldsp::loadWav (args[0], buffer, rate))
        return 1;
    float peak = 0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));
    std::cout << buffer.getNumChannels() << "," << rate << "," << buffer.getNumSamples() << "," << peak << "\n";
    return 0;
});
