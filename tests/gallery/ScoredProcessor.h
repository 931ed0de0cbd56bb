#pragma once

// A processor of a page's own with a live scorer on a fixed clock, and, when sung, a line of
// A minor with breaths (one note a little flat, one off the key), scored windows and a combo.
#include "PluginProcessor.h"
#include "karaoke/LiveScorer.h"
#include "support/ScoredSongs.h"

#include <cmath>
#include <memory>

namespace gallery
{
// A line of A minor sung with breaths into the processor, and the scorer's combo.
inline void singALine (LarimonAudioProcessor& processor, karaokescore::LiveScorer& scorer)
{
    processor.keyAnalysis.detectedKey = 9;
    processor.keyAnalysis.detectedScale = 1;
    processor.keyAnalysis.keyStatus = 2;
    static const float line[] { 57.0f, 60.0f, 62.0f, 64.0f, 63.4f, 62.0f, 61.0f, 60.0f };
    auto& h = processor.pitchHistory;
    for (int k = 0; k < LarimonAudioProcessor::PitchHistory::size; ++k)
    {
        const int note = k / 128;
        const bool breath = k % 128 > 112;
        h.detected[k] = breath ? 0.0f : line[note] + 0.08f * std::sin ((float) k * 0.4f);
    }
    auto& t = processor.sungNotes;
    for (int i = 0; i < 14; ++i)
        t.notes.push_back (mireltest::sungPhrase ((float) i * 2.0f, 1.2f, 57.0f + (float) (i % 5) * 0.03f, -1));
    t.markCounts = { 1, 1, 4, 6 };
    t.voicedSeconds = 18.0f;
    scorer.combo = 7;
}

struct ScoredProcessor
{
    ScoredProcessor (bool sung, double nowMs)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        processor->stopTimer();
        scorer = std::make_unique<karaokescore::LiveScorer> (*processor);
        scorer->clock = [nowMs] { return nowMs; };
        scorer->demoMode = false;
        if (sung)
            singALine (*processor, *scorer);
    }

    ~ScoredProcessor()
    {
        scorer.reset();
        processor.reset();
    }

    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<karaokescore::LiveScorer> scorer;
};
} // namespace gallery
