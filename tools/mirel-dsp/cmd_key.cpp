/*
 * Replays a file through the key detector on two clocks: samples slide through a window that is
 * analysed after every 4096 new ones, while the held key is updated once per quarter second. A row
 * puts the key that update returned beside the detector's own candidate. A remainder shorter than
 * one tick at the end gives no row.
 */
#include "AnalysisFeed.h"
#include "DspTool.h"

#include "dsp/KeyDetector.h"

#include <cstdio>
#include <iostream>

namespace
{
const char* const pitchNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

const char* scaleName (int scale)
{
    // Every value but 0 and 1 reads as harmonic minor.
    return scale == 0 ? "major" : scale == 1 ? "minor" : "harmonic-minor";
}
} // namespace

// Prints the held key every 0.25 s: time (s), held key or "-", confidence, tuning (cents or "-"),
// candidate key, its evidence and confidence.
static const mireldsp::Command reg ("key", "in.wav", [] (const juce::StringArray& args) -> int {
    if (args.size() != 1)
        return mireldsp::usage ("key in.wav");
    juce::AudioBuffer<float> buffer;
    double rate = 0;
    if (! mireldsp::loadWav (args[0], buffer, rate))
        return 1;
    const auto feed = mireldsp::musicAnalysisFeed (buffer, rate);

    KeyDetector detector;
    std::vector<float> window (KeyDetector::blockSize, 0.0f);
    const int perTick = (int) std::lround (rate * 0.25);
    // Carries over from tick to tick: at 48000 Hz a tick has 12000 samples, so the first holds two
    // analyses and leaves 3808 samples counted towards the next.
    int fill = 0;
    double time = 0.0;
    std::printf ("time,key,confidence,tuning,candidate,evidence,candidateConfidence\n");
    for (size_t pos = 0; pos + (size_t) perTick <= feed.size(); pos += (size_t) perTick)
    {
        for (int i = 0; i < perTick; ++i)
        {
            // Moves the window on by one sample, newest last; the zeros it starts with leave at
            // the front.
            std::copy (window.begin() + 1, window.end(), window.begin());
            window.back() = feed[pos + (size_t) i];
            if (++fill == 4096)
            {
                detector.analyseMusicBlock (window.data(), rate, (float) (fill / rate));
                fill = 0;
            }
        }
        time += 0.25;
        const auto held = detector.update (0.25f);
        const auto& c = detector.candidate;
        std::printf ("%.2f,%s%s%s,%.2f,", time, held.valid ? pitchNames[held.tonic] : "-", held.valid ? " " : "",
                     held.valid ? scaleName (held.scale) : "", held.confidence);
        if (detector.tuningKnown)
            std::printf ("%+.1f,", detector.tuningCents);
        else
            std::printf ("-,");
        std::printf ("%s %s,%.2f,%.2f\n", pitchNames[c.tonic], scaleName (c.scale), c.evidence, c.confidence);
    }
    return 0;
});
