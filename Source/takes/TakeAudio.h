#pragma once

#include "takes/TakeEdit.h"
#include "takes/TakeFiles.h"

#include <functional>
#include <utility>
#include <vector>

// The level profile of a take: per 100 ms block the K-weighted power of each line, the cross
// term of the two lines and each line's peak. Filled once by loadTakeAudio, then only read;
// loudness, normalisation, trim and noise stretches follow from it for any edit.
struct TakeAudio
{
    double sampleRate = 0.0;
    double levelMatchDb = 0.0; // "Mix.wav" minus the plain line sum, -24..24
    juce::int64 lengthSamples = 0;
    int lineCount = 0;
    int blockSamples = 4800;
    std::vector<double> lineEnergy[2];
    std::vector<double> crossEnergy;
    std::vector<float> linePeak[2];

    // Integrated loudness of the take's mix under the edit, before normalisation, with the level
    // match; -200 when there is nothing to measure.
    double estimateLoudness (const TakeEdit& edit) const;
    // Stretches of line 0 with only low-level noise, [start, end] seconds in time order.
    std::vector<std::pair<double, double>> findNoiseStretches (const TakeEdit& edit, float thresholdDb,
                                                               double minSeconds) const;
};

// Scans the take's lines in chunks of 8192 samples on the caller's worker thread. False with
// "This take has no audio file", "Can't read <path>" or "Cancelled" in error (then out is not to
// be used).
bool loadTakeAudio (TakeAudio& out, const TakeFiles& files, juce::String& error, const std::function<bool()>& cancelled,
                    const std::function<void (double)>& progress);

// Gain in dB for the sum of the lines: the level match plus the step to the edit's target.
double normaliseGainDb (const TakeAudio& audio, const TakeEdit& edit);
// Product of the region gains of the music (line 1) or voice (line 0) at a time in seconds.
double regionLineGain (const TakeEdit& edit, const TakeAudio& audio, double time, bool music);
// Part 0..1 of [a, b] the spans cover; the cursor moves past spans ending at or before a, so a
// walk in time order visits each span a bounded number of times. A cursor of 0 is always right.
double silencedFraction (const std::vector<TakeEdit::Span>& spans, size_t& cursor, double a, double b);
// Keeps the sung part: 0.25 s before the first loud block, 1.5 s after the last, with fades.
void autoTrimTake (const TakeAudio& audio, TakeEdit& edit);
