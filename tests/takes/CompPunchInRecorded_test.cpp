// A punch-in made through the real processor and recorder: a take, then a short take of the same
// song fed from a later point with another voice, placed into the first and rendered.
#include "ProcessorHarness.h"
#include "Signals.h"
#include "SongFixtures.h"
#include "SungSession.h"
#include "TempFolder.h"
#include "takes/CompClips.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 480;

struct Studio : ProcessorHarness
{
    // The music input settles its cushion over its first minute, reading a little faster
    // meanwhile: a session that has run for a while, as the user's has, records the music at one
    // steady delay.
    Studio() : ProcessorHarness (rate, block)
    {
        processor->setInputChannelMode (1);
        processor->recorder.freeBytesOverride = [] (const juce::File&) { return (juce::int64) 1 << 40; };
        const std::vector<float> silence;
        session.run (silence, 0, 80.0, 0.0);
    }

    // Sings a steady tone over the song from songStart: 1 s before the take, then the take.
    juce::File record (const juce::File& root, const std::vector<float>& song, size_t songStart, double seconds, double hz)
    {
        session.phase = 0.0;
        session.run (song, songStart, 1.0, hz);
        juce::String error;
        if (! processor->recorder.start (rate, root, error, 15))
        {
            ADD_FAILURE() << error;
            return {};
        }
        session.run (song, session.position, seconds, hz);
        processor->recorder.stop();
        EXPECT_EQ (processor->recorder.droppedSamples.load(), 0);
        return processor->recorder.getLastTake().folder;
    }

    mireltest::SungSession session { *processor, rate };
};

double amplitudeAt (const std::vector<float>& x, double from, double hz)
{
    return mireltest::toneAmplitude (x, (int) (from * rate), (int) (0.1 * rate), hz, rate);
}
} // namespace

TEST (CompPunchInRecorded, ThePhraseSungAgainReplacesTheStretch)
{
    mireltest::ScopedTempFolder temp ("punch-recorded");
    const mireltest::SongKit kit (temp.folder, rate);
    ASSERT_TRUE (kit.ok());
    const auto song = kit.song (30.0, 12);
    const auto root = temp.folder.getChildFile ("Recordings");

    Studio studio;
    const auto take = studio.record (root, song, 0, 14.0, 200.0);
    const size_t later = 5 * 48000; // the punch-in's music starts 5 s further into the song
    const auto punch = studio.record (root, song, later, 6.0, 300.0);
    ASSERT_NE (take, juce::File());
    ASSERT_NE (punch, juce::File());
    ASSERT_NE (take, punch);
    EXPECT_GE (readDryLeadSamples (take), 0) << "the recorder keeps the dry lead";

    const CompStretchRequest request { take, 6.5, 9.5 };
    TakeEdit::Comp comp;
    TakeAlignment alignment;
    juce::String error;
    ASSERT_TRUE (compStretchFromTake (request, punch, comp, alignment, error)) << error;
    EXPECT_GT (alignment.correlation, 0.9f);
    EXPECT_EQ (alignment.vocalOffsetSamples, (juce::int64) later) << "the true offset";

    const auto saved = loadTakeEdit (take);
    ASSERT_EQ (saved.comps.size(), 1u);
    const auto& c = saved.comps[0];
    EXPECT_NEAR (c.start, request.start, 0.002);
    EXPECT_NEAR (c.end, request.end, 0.002);
    EXPECT_EQ (c.at, (juce::int64) std::floor ((c.start - 0.25) * rate));
    EXPECT_TRUE (c.punch);
    EXPECT_EQ (c.source, punch.getFileName());
    EXPECT_TRUE (take.getChildFile (c.file).existsAsFile());

    const auto rendered = renderComp (take, saved, error);
    ASSERT_EQ (rendered, take.getChildFile ("analysis/Vocal (comp).wav")) << error;
    const auto voice = mireltest::readMono (rendered);
    ASSERT_EQ (voice.size(), mireltest::readMono (take.getChildFile ("Vocal (dry).wav")).size());
    for (double at : { 7.0, 8.0, 9.3 })
    {
        EXPECT_NEAR (amplitudeAt (voice, at, 300.0), 0.3, 0.01) << "the new phrase at " << at;
        EXPECT_LT (amplitudeAt (voice, at, 200.0), 0.01) << at;
    }
    for (double at : { 1.0, 6.2, 9.8, 13.0 })
    {
        EXPECT_NEAR (amplitudeAt (voice, at, 200.0), 0.3, 0.01) << "the old voice at " << at;
        EXPECT_LT (amplitudeAt (voice, at, 300.0), 0.01) << at;
    }
}
