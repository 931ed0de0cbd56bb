#pragma once

#include "takes/analysis/OfflineChainSettings.h"
#include "takes/analysis/PitchAnalysis.h"
#include "takes/analysis/TimeWarp.h"

#include <functional>
#include <vector>

class VoiceFxProcessor;

// The stereo edited vocal of a take: note edits, note timing, harshness and the harmony by the
// notes on the mono voice, then a fresh voice chain block by block as the live processor runs it,
// with the take's voice effects and region sends. Long takes run as chunks on several threads
// that start 6 s before their seam; a seam that does not match falls back to one serial run.
namespace voicerender
{
using Cancelled = std::function<bool()>;
using Progress = std::function<void (float)>;
// After each block of a run: its absolute start and length (the outputs hold it); false ends the
// run there (it still counts as finished).
using BlockDone = std::function<bool (juce::int64 start, int count)>;

// What every chain run of one render reads.
struct ChainRunContext
{
    double sampleRate = 48000.0;
    const OfflineChainSettings* settings = nullptr;
    std::vector<RegionSend> sends; // at sampleRate
    const float* voice = nullptr;  // the prepared voice
    Cancelled cancelled;
    const float* harmonyLeft = nullptr; // the harmony stem, or none
    const float* harmonyRight = nullptr;
    BlockDone blockDone; // or none

    // Samples [start, end) into left and right (positions of sample start), through a voice-effect
    // and send renderer of its own. False when cancelled.
    bool run (juce::int64 start, juce::int64 end, float* left, float* right, const Progress& progress,
              juce::int64 progressTotal) const;
};

// A fresh chain (its running position advanced to start) over [start, end); the harmony stem and
// the send renderer may be null. Cancel and progress every 512 blocks. False when cancelled.
bool runChainRange (const float* voice, juce::int64 start, juce::int64 end, double sampleRate,
                    const OfflineChainSettings& settings, float* left, float* right, const Cancelled& cancelled,
                    const Progress& progress, juce::int64 progressTotal, const float* harmonyLeft,
                    const float* harmonyRight, VoiceFxProcessor* sends, const BlockDone& blockDone = {});

// The settings' region sends when they were built for this rate, else the take's sends at it.
std::vector<RegionSend> regionSendsAtRate (const OfflineChainSettings& settings, const TakeEdit& edit, double sampleRate);

// The warp of the take's note timing edits; the identity (0, 0)-(n / r, n / r) when it has none or
// the analysis is empty.
timestretch::TimeWarp buildTakeTimeMap (const pitchanalysis::Result& analysis, const TakeEdit& edit, juce::int64 n,
                                        double sampleRate);

// Hardware threads minus one, 1..8.
int chainRenderThreads();

// The voice (n samples at sampleRate) rendered into left and right (n each). False when cancelled
// or a note render failed.
bool renderVoiceThroughChain (const float* voice, int n, double sampleRate, const pitchanalysis::Result& analysis,
                              const TakeEdit& edit, const OfflineChainSettings& settings, float* left, float* right,
                              const Cancelled& cancelled, const Progress& progress, int threads = chainRenderThreads());
} // namespace voicerender
