/*
 * Renders synthetic sung voices through the offline chain and compares the results with one
 * another, with a mix built by hand, or with the live processor. The render helper takes a thread
 * count, and one thread gives the serial reference. Chunked renders are held to a small tolerance,
 * while cases that must run in one piece are held to exact equality, because a real chunked run
 * differs slightly. Further tests cover cancelling and extreme settings.
 */
#include "takes/analysis/VoiceRender.h"

#include "takes/analysis/HarmonyByNotes.h"

#include "services/JsonFields.h"
#include "support/LiveVoiceTake.h"
#include "support/ProcessorHarness.h"
#include "support/SungVoice.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace
{
constexpr double rate = 48000.0;

struct Stereo
{
    std::vector<float> left, right;
};

// Both channels start at 9, so a sample the render leaves unwritten does not pass for silence. The
// check is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
Stereo render (const std::vector<float>& voice, const OfflineChainSettings& settings, int threads,
               const pitchanalysis::Result& analysis = {}, const TakeEdit& edit = {})
{
    Stereo out { std::vector<float> (voice.size(), 9.0f), std::vector<float> (voice.size(), 9.0f) };
    EXPECT_TRUE (voicerender::renderVoiceThroughChain (voice.data(), (int) voice.size(), rate, analysis, edit, settings,
                                                       out.left.data(), out.right.data(), {}, {}, threads));
    return out;
}

// Takes the larger error of the two channels over the length of a.left; the other three vectors
// are indexed without a check, so they must be at least that long.
float largestDifference (const Stereo& a, const Stereo& b)
{
    float d = 0.0f;
    for (size_t i = 0; i < a.left.size(); ++i)
        d = std::max ({ d, std::abs (a.left[i] - b.left[i]), std::abs (a.right[i] - b.right[i]) });
    return d;
}

// 50 s of sung notes (3 s each, 1 s apart).
std::vector<float> fiftySecondTake()
{
    std::vector<double> hz;
    for (int k = 0; k < 12; ++k)
        hz.push_back (k % 2 == 0 ? 220.0 : 262.0);
    auto x = mireltest::sungPhrase (rate, hz, 40.0, 3.0, 1.0);
    // Twelve notes at 3 s plus a 1 s gap come to about 48 s; the resize pads with silence to
    // exactly 2,400,000 samples.
    x.resize ((size_t) (50 * rate), 0.0f);
    return x;
}

// Reverb (modulated), echo, the doubler and one region's sends; no live correction.
OfflineChainSettings effectSettings()
{
    OfflineChainSettings s;
    s.params.tuneOn = false;
    s.params.reverbMix = 45.0f;
    s.params.reverbShortMix = 20.0f;
    s.params.echoMix = 30.0f;
    s.voiceFx.doubler = 60.0f;
    // The region is given in absolute samples, 480000 to 1440000 at this rate. In the 50 s take it
    // lies inside; with the 23 s voice used further down it runs past the end.
    s.regionSends = { RegionSend { (juce::int64) (10 * rate), (juce::int64) (30 * rate), 0.5f, 0.4f } };
    return s;
}
} // namespace

TEST (VoiceRender, ChunksEqualTheSerialRender)
{
    // With the correction on, the detector's hops and the shifter's grains of a chunk meet the
    // serial run's after the first pause in its lead-in.
    const auto voice = fiftySecondTake();
    for (bool correcting : { false, true })
    {
        SCOPED_TRACE (correcting ? "correction on" : "correction off");
        auto settings = effectSettings();
        settings.harshReduce = 30.0f; // reduced in one range per thread
        settings.params.tuneOn = correcting;
        settings.params.scaleMask = 0x0AB5;
        const auto serial = render (voice, settings, 1);
        for (int threads : { 2, 4 })
        {
            SCOPED_TRACE (threads);
            const auto chunked = render (voice, settings, threads);
            // The tolerance allows for chunks that start from a fresh state and only converge on
            // the serial run. The inequality below guards the other side: a fallback to the serial
            // render would match bit for bit and make this check pass without testing any chunk.
            EXPECT_LE (largestDifference (chunked, serial), 1e-4f);
            EXPECT_NE (chunked.left, serial.left); // really chunked
        }
        float peak = 0.0f;
        for (float v : serial.left)
            peak = std::max (peak, std::abs (v));
        // Two silent renders would also agree, so the serial one must carry sound.
        EXPECT_GT (peak, 0.05f);
    }
}

TEST (VoiceRender, AChainThatDoesNotSettleFallsBackToTheSerialRender)
{
    // A held note with no silence, shifted by the chain's pitch effect into a full reverb: the
    // shifter's grains follow the start, and the tails at the seams differ.
    auto voice = mireltest::SungVoice().render ((int) (30 * rate), rate);
    OfflineChainSettings settings;
    settings.params.voiceFxMode = 7;
    settings.params.reverbMix = 100.0f;
    settings.params.reverbMode = 1;
    settings.params.echoMix = 100.0f;
    const auto serial = render (voice, settings, 1);
    const auto chunked = render (voice, settings, 2);
    // Exact equality, not a tolerance, is what shows the fallback: two threads were asked for, yet
    // the output is the serial render itself. Both channels are compared because the seams could
    // differ in either.
    EXPECT_EQ (chunked.left, serial.left);
    EXPECT_EQ (chunked.right, serial.right);
}

TEST (VoiceRender, OneRunWhenShortOrTheChainMakesItsOwnHarmony)
{
    struct Case
    {
        const char* name;
        double seconds;
        bool harmonyOn;
        int fxMode;
    };
    // The first case is kept whole by its length. The other two are longer, 30 s, and each
    // switches on one setting that must keep the render in one run whatever the thread count.
    const Case cases[] = {
        { "shorter than two chunks", 23.0, false, 0 },
        { "the chain's harmony", 30.0, true, 0 },
        { "voice effect 10", 30.0, false, 10 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto voice = mireltest::SungVoice().render ((int) (c.seconds * rate), rate);
        auto settings = effectSettings();
        settings.params.harmonyOn = c.harmonyOn;
        settings.params.voiceFxMode = c.fxMode;
        // Four threads must give the same bits as one; a tolerance here would also accept a
        // chunked run.
        EXPECT_EQ (render (voice, settings, 4).left, render (voice, settings, 1).left);
    }
}

TEST (VoiceRender, HarmonyFollowsTheSourceTimingAtPointEightOfItsChain)
{
    const auto voice = mireltest::sungPhrase (rate, { 220.0, 247.0, 262.0 }, 20.0, 0.8, 0.3);
    const int n = (int) voice.size();
    const auto analysis = pitchanalysis::analysePitch (voice.data(), n, rate, {});
    // Must stop the test on failure, since notes[1] is indexed below and its id ties the edit to
    // the analysed note.
    ASSERT_EQ (analysis.notes.size(), 3u);
    TakeEdit edit;
    TakeEdit::NoteTime moved;
    moved.id = analysis.notes[1].id;
    moved.shiftMs = 150.0f;
    edit.setNoteTime (moved);

    OfflineChainSettings settings;
    settings.key.mask = 0x0AB5;
    settings.params.reverbMix = 0.0f;
    // The two settings differ only in the harmony fields, so subtracting the plain render from the
    // other leaves the harmony's share.
    auto withHarmony = settings;
    withHarmony.voiceFx.harmony = 1;
    withHarmony.voiceFx.harmonyMix = 100.0f;
    const auto plain = render (voice, settings, 1, analysis, edit);
    const auto both = render (voice, withHarmony, 1, analysis, edit);

    std::vector<float> harmony ((size_t) n);
    // Rebuilds that share by hand: the harmony is made from the same analysis, edit and key, then
    // sent through the chain over the whole range with tuning off, so that it is not corrected
    // again.
    ASSERT_TRUE (noterender::renderHarmonyByNotes (voice.data(), harmony.data(), n, rate, analysis, edit, settings.key, 0, {}));
    auto harmonyChain = settings;
    harmonyChain.params.tuneOn = false;
    Stereo expected { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    ASSERT_TRUE (voicerender::runChainRange (harmony.data(), 0, n, rate, harmonyChain, expected.left.data(),
                                             expected.right.data(), {}, {}, n, nullptr, nullptr, nullptr));
    float worst = 0.0f, peak = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // The mix must be plain + 0.8 * harmony: with 0.2 in the plain render and 0.1 in the
        // harmony, both must hold 0.28.
        worst = std::max (worst, std::abs (both.left[(size_t) i] - plain.left[(size_t) i] - 0.8f * expected.left[(size_t) i]));
        peak = std::max (peak, std::abs (expected.left[(size_t) i]));
    }
    // With a silent harmony the comparison would hold even if nothing had been mixed in.
    EXPECT_GT (peak, 0.01f);
    EXPECT_LT (worst, 1e-5f);
}

TEST (VoiceRender, ACancelDuringAChunkedRenderStopsEveryChunk)
{
    const auto voice = fiftySecondTake();
    const auto settings = effectSettings();
    std::vector<float> left (voice.size()), right (voice.size());
    // Atomic because the chunks may call both callbacks from several threads at once.
    std::atomic<int> asked { 0 };
    std::atomic<float> progress { 0.0f };
    const bool finished = voicerender::renderVoiceThroughChain (
        voice.data(), (int) voice.size(), rate, {}, {}, settings, left.data(), right.data(),
        [&asked] { return asked.fetch_add (1) >= 6; }, [&progress] (float p) { progress = p; }, 4);
    EXPECT_FALSE (finished);
    EXPECT_GE (asked.load(), 7);
    EXPECT_GE (progress.load(), 0.2f);
    EXPECT_LT (progress.load(), 1.0f);
}

TEST (VoiceRender, OutOfRangeChainValuesFromATakeStillRenderFiniteSound)
{
    mireltest::ScopedTempFolder take ("hugechain");
    TakeEdit edit;
    // 1e30 still fits a float, while 1e308 is beyond its range of about 3.4e38, so the values
    // cover both huge finite numbers and ones that cannot be narrowed. They reach the settings
    // through edit.chain, as the test writes nothing into the folder.
    ASSERT_TRUE (parseJsonSafely (juce::String (R"({"ECHO_MIX":1e30,"REVERB_MIX":1e308,"REVERB_SHORT_MIX":-1e30,
        "COMP_RATIO":1e308,"COMP_MAKEUP_DB":1e30,"MIC_VOLUME":1e30,"EQ2_GAIN":1e30,"EQ2_Q":-1e30,"EQ3_FREQ":1e308,
        "RETUNE_SPEED":-1e308,"HARSH_REDUCE":1e30,"X_DOUBLER":1e30})"), edit.chain).wasOk());
    const auto settings = readOfflineChainSettings (take.folder, edit);
    const auto voice = mireltest::SungVoice().render ((int) (2 * rate), rate);
    const auto out = render (voice, settings, 1);
    for (size_t i = 0; i < voice.size(); ++i)
    {
        // ASSERT ends the test at the first bad sample instead of reporting up to 96000 of them.
        ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
        ASSERT_LT (std::abs (out.left[i]), 100.0f) << i;
    }
}

TEST (VoiceRender, TheOfflineRenderEqualsTheLiveVoicePath)
{
    // The processor at block 480 with its stages around the chain at rest (no speaker mode, no
    // measurement, no music, master at 0 dB), its parameter values recorded with the take.
    std::vector<double> hz { 196.0, 233.0, 262.0, 220.0 };
    auto voice = mireltest::sungPhrase (rate, hz, 30.0, 1.6, 0.6);
    // The phrase takes about 8.8 s, so the padding leaves room to compare the effect tails too. 10
    // s is exactly 1000 blocks of 480, with no partial block at the end.
    voice.resize ((size_t) (10 * rate), 0.0f);
    const int n = (int) voice.size(), block = 480;

    // The processor installs the interface's translation; the other tests here read plain texts.
    struct PlainTextsAfterwards
    {
        // Runs on an early return from a failed ASSERT as well. Being declared before the harness,
        // it is destroyed after it, so the mappings are cleared once the processor is gone.
        ~PlainTextsAfterwards() { juce::LocalisedStrings::setCurrentMappings (nullptr); }
    } plainTexts;
    ProcessorHarness live (rate, block);
    live.processor->setInputChannelMode (1);
    const std::pair<const char*, float> values[] = { { "KEY", 9.0f },          { "SCALE", 1.0f },
                                                     { "RETUNE_SPEED", 40.0f }, { "REVERB_MIX", 40.0f },
                                                     { "ECHO_MIX", 35.0f },    { "COMP_AMOUNT", 60.0f },
                                                     { "EQ2_GAIN", 4.0f },     { "MIC_VOLUME", 90.0f } };
    // The values must be set before the recording is written, because that step stores the
    // processor's current voice and the offline settings are read back from it.
    for (const auto& [id, value] : values)
        live.set (id, value);

    mireltest::ScopedTempFolder take ("offlinelive");
    ASSERT_TRUE (mireltest::writeRecordingOfCurrentVoice (*live.processor, take.folder, block));
    const auto settings = readOfflineChainSettings (take.folder, {});
    // These three stop the test early if the recorded state did not come through; the comparison
    // below would otherwise set different chains against each other.
    ASSERT_TRUE (settings.hasRecordedParams);
    ASSERT_TRUE (settings.tuneActive);
    ASSERT_EQ (settings.blockSamples, block);

    // The processed stem is the chain's output before pads, music and master gain; the stream is
    // that through the limiter's look-ahead.
    mireltest::ScopedTempFolder takes ("offlinelive-takes");
    const auto sung = mireltest::singLive (live, voice, rate, block, takes.folder);
    ASSERT_EQ (sung.left.size(), voice.size());
    const Stereo stem { sung.left, sung.right };
    const auto& stream = sung.stream;

    const auto offline = render (voice, settings, 1);
    EXPECT_LE (largestDifference (offline, stem), 1e-4f);
    const int lookAhead = live.processor->streamLimiter.getLatencySamples();
    float streamDifference = 0.0f, peak = 0.0f;
    // stream[i] belongs to offline sample i - lookAhead: with a look-ahead of 100, stream[100] is
    // compared with offline[0]. Starting at lookAhead keeps that index from going negative.
    for (int i = lookAhead; i < n; ++i)
    {
        streamDifference = std::max (streamDifference, std::abs (stream[(size_t) i] - offline.left[(size_t) (i - lookAhead)]));
        peak = std::max (peak, std::abs (offline.left[(size_t) i]));
    }
    EXPECT_LE (streamDifference, 1e-4f);
    EXPECT_GT (peak, 0.05f);
    // Below its threshold the limiter has no peak to reduce and acts as a plain delay, which the
    // stream comparison relies on.
    EXPECT_LT (peak, live.processor->streamLimiter.getThreshold());
}
