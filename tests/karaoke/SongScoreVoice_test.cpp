// The song score of a voice sung through the processor, its notes tracked by the analysis tick.
#include "karaoke/SongScore.h"

#include "AnalysisTick.h"
#include "ProcessorHarness.h"
#include "SungVoice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 480;

// Up and down the C major scale, 0.6 s a note and 0.25 s of silence after each, `cents` off.
karaokescore::SongScore scoreOfScale (double cents)
{
    const int scale[] = { 60, 62, 64, 65, 67, 69, 71, 72, 72, 71, 69, 67, 65, 64, 62, 60 };
    constexpr double noteSeconds = 0.6, stepSeconds = 0.85;
    // The second added after the 16 steps is silence. 58 whole ticks fit in the 700,800 samples,
    // so the last 4,800 are not played.
    const int n = (int) (rate * stepSeconds * (double) std::size (scale) + rate);
    auto voice = mireltest::renderVoice (
        [&] (double t) {
            // In the added second t / stepSeconds reaches 16, one past the last note, so the index
            // is held at 15.
            const auto i = std::min ((size_t) (t / stepSeconds), std::size (scale) - 1);
            return 440.0 * std::pow (2.0, (scale[i] + cents / 100.0 - 69.0) / 12.0);
        },
        n, rate, mireltest::openVowelAh);
    // The gaps part the notes into phrases, also the two 72s in a row, which no change of pitch
    // separates.
    for (int i = 0; i < n; ++i)
        if (std::fmod ((double) i / rate, stepSeconds) >= noteSeconds || (double) i / rate >= stepSeconds * (double) std::size (scale))
            voice[(size_t) i] = 0.0f;

    ProcessorHarness h (rate, block);
    auto& p = *h.processor;
    p.setInputChannelMode (1);
    mireltest::setRealParam (p, ParamIDs::AI_KEY, 0.0f);
    mireltest::setRealParam (p, ParamIDs::KEY, 0.0f);
    mireltest::setRealParam (p, ParamIDs::SCALE, 0.0f);
    mireltest::setRealParam (p, ParamIDs::TUNING_OFFSET, 0.0f);
    // 12,000 samples, or 25 blocks. It has to stay a multiple of block: the inner loop copies
    // whole blocks and would otherwise run past the end of the tick.
    constexpr int perTick = (int) (rate / 4);
    for (int pos = 0; pos + perTick <= n; pos += perTick)
    {
        for (int done = 0; done < perTick; done += block)
        {
            juce::AudioBuffer<float> buffer (2, block);
            buffer.copyFrom (0, 0, voice.data() + pos + done, block);
            buffer.copyFrom (1, 0, voice.data() + pos + done, block);
            h.process (buffer);
        }
        mireltest::analysisTick (p);
    }
    return karaokescore::computeSongScore (p.sungNotes, true);
}
} // namespace

TEST (SongScoreVoice, AScaleInKeyScoresAboveTheSameScaleFortyCentsFlat)
{
    const auto inKey = scoreOfScale (0.0);
    const auto flat = scoreOfScale (-40.0);
    for (const auto* s : { &inKey, &flat })
    {
        EXPECT_TRUE (s->valid) << s->phraseCount << " phrases, " << s->voicedSeconds << " s";
        EXPECT_TRUE (s->keyKnown);
        EXPECT_GE (s->phraseCount, 10);
    }
    // A steady 40-cent error rates about 40 and an exact note 100, so asking for a gap of 30
    // leaves room for tracking error.
    EXPECT_GT (inKey.pitch, flat.pitch + 30.0f);
    EXPECT_GT (inKey.inTuneShare, 0.8f);
    // In tune ends at 35 cents, so notes 40 cents flat fall just outside.
    EXPECT_LT (flat.inTuneShare, 0.2f);
    EXPECT_GT (inKey.total, flat.total);
    EXPECT_NEAR (flat.meanOffsetCents, -40.0f, 10.0f);
    EXPECT_NEAR (inKey.meanOffsetCents, 0.0f, 10.0f);
}
