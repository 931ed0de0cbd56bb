#include "AnalysisFeed.h"
#include "DspTool.h"

#include "dsp/PitchDetector.h"

#include <cstdio>
#include <iostream>

// Prints one line per analysis hop: time (s, end of the analysed frame), Hz, clarity, voiced.
static const mireldsp::Command reg ("pitch", "in.wav", [] (const juce::StringArray& args) -> int {
    if (args.size() != 1)
        return mireldsp::usage ("pitch in.wav");
    juce::AudioBuffer<float> buffer;
    double rate = 0;
    if (! mireldsp::loadWav (args[0], buffer, rate))
        return 1;

    // The detector hears the voice in mono.
    const int n = buffer.getNumSamples();
    const auto mono = mireldsp::monoOf (buffer);

    PitchDetector detector;
    detector.prepare (rate);
    const int hop = detector.getHopInputSamples();
    for (int start = 0; start + hop <= n; start += hop)
    {
        detector.analyse (mono.data() + start, hop);
        std::printf ("%.6f,%.3f,%.4f,%d\n", (start + hop) / rate, detector.pitchHz(), detector.clarity(),
                     detector.voiced() ? 1 : 0);
    }
    return 0;
});
