#include "AnalysisFeed.h"
#include "DspTool.h"

#include "dsp/BeatTracker.h"

#include <cstdio>
#include <iostream>

// Prints the beat after every 0.5 s of audio: time (s), valid, tempo (BPM), period (s), the
// beat time (s) and the confidence.
static const mireldsp::Command reg ("beats", "in.wav", [] (const juce::StringArray& args) -> int {
    if (args.size() != 1)
        return mireldsp::usage ("beats in.wav");
    juce::AudioBuffer<float> buffer;
    double rate = 0;
    if (! mireldsp::loadWav (args[0], buffer, rate))
        return 1;
    const auto feed = mireldsp::musicAnalysisFeed (buffer, rate);

    BeatTracker tracker;
    const size_t chunk = (size_t) std::lround (rate * 0.5);
    std::printf ("time,valid,bpm,period,beatTime,confidence\n");
    for (size_t pos = 0; pos < feed.size(); pos += chunk)
    {
        tracker.pushSamples (feed.data() + pos, (int) std::min (chunk, feed.size() - pos), rate);
        std::printf ("%.2f,%d,%.2f,%.4f,%.3f,%.2f\n", tracker.now, tracker.valid ? 1 : 0,
                     tracker.valid ? 60.0 / tracker.period : 0.0, tracker.period, tracker.beatTime,
                     tracker.confidence);
    }
    return 0;
});
