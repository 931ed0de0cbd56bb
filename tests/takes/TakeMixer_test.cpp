/*
 * Drives the take mixer and the code around it on hand-made plans, constant lines and short
 * generated takes, and checks samples, gains and error texts against numbers worked out at 48 kHz.
 * Two routes run through the tests. The direct one hands raw line pointers and a plan to a mixer
 * and reads the block back. The other writes WAV files to a temporary folder, resolves and loads
 * them, turns an edit into a plan and collects the mixdown through a sink. A new mixer serves each
 * direct run, because it carries state from block to block.
 */
#include "takes/TakeMixer.h"

#include "support/Loudness.h"
#include "support/Sox.h"
#include "support/TempFolder.h"
#include "support/WavFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <thread>

namespace
{
// Edits give times in seconds and plans give samples, so the expected positions below come from
// this rate: 0.5 s is 24000 samples.
constexpr double rate = 48000.0;

void saveFloatWav (const juce::File& file, const juce::AudioBuffer<float>& buffer)
{
    mireltest::saveWav (file, buffer, rate);
}

juce::AudioBuffer<float> noise (int frames, float amp, unsigned seed)
{
    return mireltest::stereoNoise (frames, amp, seed);
}

// A take folder of two lines (vocal and backing) written from buffers, and its level profile.
struct FixtureTake
{
    // The folder member has its own initialiser, so it exists before this body writes into it. The
    // files are written before they are resolved, and resolved before their levels are loaded. Any
    // error text is dropped here, so a test has to assert loaded before it uses the profile.
    FixtureTake (const juce::AudioBuffer<float>& vocal, const juce::AudioBuffer<float>& backing)
    {
        saveFloatWav (folder.folder.getChildFile ("Vocal (processed).wav"), vocal);
        saveFloatWav (folder.folder.getChildFile ("Backing.wav"), backing);
        files = resolveTakeFiles (folder.folder);
        juce::String error;
        loaded = loadTakeAudio (audio, files, error, {}, {});
    }
    mireltest::ScopedTempFolder folder { "mirel-take-mix" };
    TakeFiles files;
    TakeAudio audio;
    bool loaded = false;
};

// Collects what a mixdown passes to its sink.
struct Collected
{
    std::vector<float> left, right;
    int calls = 0;
    // The returned function holds a pointer to this object, so the object must stay in place for
    // as long as the sink is in use. Each call appends, which means a second mixdown into the same
    // object would join the first one. It answers true every time and so never stops a mixdown.
    TakeMixSink sink()
    {
        return [this] (const float* l, const float* r, int n)
        {
            ++calls;
            left.insert (left.end(), l, l + n);
            right.insert (right.end(), r, r + n);
            return true;
        };
    }
    double loudness() const { return mireltest::integratedLoudness (left.data(), right.data(), (int) left.size(), rate); }
};

// A profile made by hand: lines at 48 kHz, no energies.
TakeAudio handAudio (int lines, juce::int64 length)
{
    // With no energies there is no loudness to estimate, so these profiles suit tests of positions
    // and gains rather than of measured levels.
    TakeAudio a;
    a.sampleRate = rate;
    a.lineCount = lines;
    a.lengthSamples = length;
    return a;
}

juce::var colour (const char* preset, double amount)
{
    // The var takes a counted reference to the object and frees it with the last copy, so nothing
    // here deletes it.
    auto* o = new juce::DynamicObject();
    o->setProperty ("preset", preset);
    o->setProperty ("amount", amount);
    return juce::var (o);
}

// Mixes constant lines of 0.5 (line 0, line 1) over [0, length) in one call, the limiter delay
// removed: the gain applied at each position, times 0.5 per line.
std::vector<float> gainsOf (const TakeMixPlan& plan, juce::int64 length, float line0 = 0.5f, float line1 = 0.0f)
{
    TakeMixer mixer;
    mixer.prepare (rate);
    const int lat = mixer.getLatencySamples();
    // The output lags the input by lat samples, so the run is made that much longer. Output sample
    // lat + p belongs to position p, and dropping the first lat samples makes the index of the
    // result equal to the position in the take.
    const int n = (int) length + lat;
    std::vector<float> a ((size_t) n, line0), b ((size_t) n, line1), l ((size_t) n), r ((size_t) n);
    const TakeMixer::Line lines[2] { { a.data(), a.data() }, { b.data(), b.data() } };
    mixer.process (lines, 2, l.data(), r.data(), n, 0, plan);
    // Only the left channel is returned; both channels of a line read the same constant data.
    return std::vector<float> (l.begin() + lat, l.end());
}

// Keeps [1000, 90000) with a fade-in of 0.1 s.
TakeMixPlan keptWithFadeIn()
{
    TakeMixPlan plan;
    plan.startSample = 1000;
    plan.endSample = 90000;
    plan.fadeInSamples = 4800;
    return plan;
}

// Runs the mixer over the lines in blocks of blockSize from position start.
std::vector<float> mixInBlocks (const juce::AudioBuffer<float>& v, const juce::AudioBuffer<float>& m, const TakeMixPlan& plan,
                                int start, int blockSize)
{
    // The result holds the whole left channel followed by the whole right one. The limiter delay
    // stays in it, which does not matter when runs from the same start are compared with each
    // other.
    TakeMixer mixer;
    mixer.prepare (rate);
    const int total = v.getNumSamples() - start;
    std::vector<float> out ((size_t) total * 2);
    std::vector<float> l ((size_t) blockSize), r ((size_t) blockSize);
    for (int done = 0; done < total; done += blockSize)
    {
        // The last block is usually shorter: from position 0, 480000 samples in blocks of 20000
        // divide evenly, but in blocks of 8192 they leave 4864 for the end.
        const int n = std::min (blockSize, total - done);
        const int p = start + done;
        const TakeMixer::Line lines[2] { { v.getReadPointer (0, p), v.getReadPointer (1, p) },
                                         { m.getReadPointer (0, p), m.getReadPointer (1, p) } };
        mixer.process (lines, 2, l.data(), r.data(), n, p, plan);
        std::copy (l.begin(), l.begin() + n, out.begin() + done);
        std::copy (r.begin(), r.begin() + n, out.begin() + total + done);
    }
    return out;
}
} // namespace

TEST (TakeMixPlan, EditsBecomeSamplePositionsAndGains)
{
    // A plan can be copied as plain bytes, with no allocation. A vector, string or var member
    // would stop the build here.
    static_assert (std::is_trivially_copyable_v<TakeMixPlan>);
    const auto audio = handAudio (2, 480000);
    const TakeMixPlan defaults;

    struct Row
    {
        const char* what;
        std::function<void (TakeEdit&)> edit;
        std::function<void (const TakeMixPlan&)> check;
    };
    const std::vector<Row> rows {
        { "out not after in: to the end", [] (TakeEdit& e) { e.in = 2.0; e.out = 1.0; },
          [] (const TakeMixPlan& p) { EXPECT_EQ (p.startSample, 96000); EXPECT_EQ (p.endSample, 480000); } },
        { "in beyond the end", [] (TakeEdit& e) { e.in = 20.0; e.out = 30.0; },
          [] (const TakeMixPlan& p) { EXPECT_EQ (p.startSample, 480000); EXPECT_EQ (p.endSample, 480000); } },
        { "out past the end clamps", [] (TakeEdit& e) { e.in = 1.0; e.out = 99.0; e.fadeIn = 0.5; e.fadeOut = 0.25; },
          [] (const TakeMixPlan& p)
          {
              // The length is 480000 samples, so an end at 99 s is cut to that. The fades are
              // plain conversions: 0.5 s gives 24000 samples and 0.25 s gives 12000.
              EXPECT_EQ (p.endSample, 480000);
              EXPECT_EQ (p.fadeInSamples, 24000);
              EXPECT_EQ (p.fadeOutSamples, 12000);
          } },
        { "send-only region skipped",
          [] (TakeEdit& e) { e.regions.push_back ({ 1.0, 2.0, 0.0f, 0.0f, 50.0f, 0.0f }); e.regions.push_back ({ 3.0, 4.0, -6.0f, 0.0f, 0.0f, 0.0f }); },
          [] (const TakeMixPlan& p)
          {
              // The first region has 0 dB on both voice and music, so it would change no gain and
              // takes no slot. The one at 3 s therefore lands at index 0.
              ASSERT_EQ (p.regionCount, 1);
              EXPECT_EQ (p.regions[0].start, 144000);
              EXPECT_EQ (p.regionRampSamples, 960);
              // The gain is 10^(-6/20) = 0.501187, while 0 dB on the music gives exactly 1.
              EXPECT_NEAR (p.regions[0].voiceGain, 0.501187f, 1e-5);
              EXPECT_EQ (p.regions[0].musicGain, 1.0f);
          } },
        { "muted and silent lines", [] (TakeEdit& e) { e.lineMuted[1] = true; e.lineGainDb[0] = -100.0f; },
          [] (const TakeMixPlan& p) { EXPECT_EQ (p.lineGain[0], 0.0f); EXPECT_EQ (p.lineGain[1], 0.0f); } },
        { "129 silences keep 128",
          [] (TakeEdit& e)
          {
              // The silences start 50 ms apart and last 30 ms, so no two touch and the count
              // cannot drop by joining neighbours.
              for (int i = 0; i < 129; ++i)
                  e.silences.push_back ({ i * 0.05, i * 0.05 + 0.03 });
          },
          [] (const TakeMixPlan& p)
          {
              EXPECT_EQ (p.silenceCount, 128);
              EXPECT_EQ (p.silenceRampSamples, 576);
              // One start every 2400 samples puts the last kept silence, index 127, at 304800. The
              // list is cut at its end, so the earliest ones survive.
              EXPECT_EQ (p.silences[127].start, 127 * 2400);
          } },
        { "master off", [] (TakeEdit& e) { e.master = colour ("none", 80); },
          [] (const TakeMixPlan& p) { EXPECT_FALSE (p.colourActive()); EXPECT_EQ (p.masterInputLufs, -14.0f); EXPECT_EQ (p.loudnessTrimGain, 1.0f); } },
        { "amount 0", [] (TakeEdit& e) { e.master = colour ("warm", 0); },
          [] (const TakeMixPlan& p) { EXPECT_FALSE (p.colourActive()); EXPECT_EQ (p.masterInputLufs, -14.0f); EXPECT_EQ (p.loudnessTrimGain, 1.0f); } },
        { "colour on: trim and input loudness limited", [] (TakeEdit& e) { e.master = colour ("warm", 50); },
          [] (const TakeMixPlan& p)
          {
              EXPECT_TRUE (p.colourActive());
              EXPECT_EQ (p.masterPreset, 1);
              EXPECT_EQ (p.masterInputLufs, -40.0f); // no energies: -200 estimated
              // The builder is given a trim of 3 dB, and 10^(3/20) = 1.412538.
              EXPECT_NEAR (p.loudnessTrimGain, 1.412538f, 1e-5);
          } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        TakeEdit edit;
        edit.normalize = false;
        row.edit (edit);
        // Each row passes the same 3 dB trim. The rows with preset none or amount 0 expect a gain
        // of 1 all the same, since the trim belongs to the colour.
        row.check (buildTakeMixPlan (edit, audio, 3.0f));
    }

    // Music-only regions change nothing on a one-line take.
    TakeEdit edit;
    // The region leaves the voice at 0 dB and lifts the music by 6 dB. A take with one line has no
    // music for it to act on, so the region is dropped there and kept with two lines.
    edit.regions.push_back ({ 1.0, 2.0, 0.0f, 6.0f, 0.0f, 0.0f });
    EXPECT_EQ (buildTakeMixPlan (edit, handAudio (1, 480000), 0.0f).regionCount, 0);
    EXPECT_EQ (buildTakeMixPlan (edit, audio, 0.0f).regionCount, 1);
    // The line that a one-line take lacks gets a gain of zero, not one.
    EXPECT_EQ (buildTakeMixPlan (edit, handAudio (1, 480000), 0.0f).lineGain[1], 0.0f);
    EXPECT_EQ (defaults.masterAmount, 60.0f);
}

TEST (TakeMixer, EdgeCurvesAtFortyEightKilohertz)
{
    const juce::int64 length = 96000;
    {
        SCOPED_TRACE ("fades");
        // The kept range is half open, so 89999 is the last sample heard and 90000 is already
        // silent.
        auto plan = keptWithFadeIn();
        plan.fadeOutSamples = 2400;
        const auto g = gainsOf (plan, length);
        EXPECT_EQ (g[999], 0.0f);
        EXPECT_EQ (g[1000], 0.0f); // first kept sample
        EXPECT_GT (g[1001], 0.0f);
        // The fade-out falls along a quarter sine that reaches zero at 90000, just outside the
        // range. The last kept sample is one step away from it: sin(pi / 4800) is about 0.000654,
        // or 0.000327 on a line of 0.5.
        EXPECT_NEAR (g[89999], 0.5f * std::sin (juce::MathConstants<double>::pi / (2.0 * 2400)), 1e-7);
        EXPECT_EQ (g[90000], 0.0f);
        // The fade-in is over at 5800 and the fade-out starts at 87600, so this sample lies
        // between them at full gain.
        EXPECT_FLOAT_EQ (g[40000], 0.5f);
    }
    {
        SCOPED_TRACE ("fades and the trim come after the colour");
        auto plan = keptWithFadeIn();
        plan.masterPreset = 4;
        plan.masterAmount = 80.0f;
        // The input is low so that the doubled run also stays under the limiter. A limited sample
        // would no longer be twice its counterpart, and neither would one whose trim had been
        // applied ahead of a colour that reacts to level.
        const auto g = gainsOf (plan, length, 0.05f);
        plan.loudnessTrimGain = 2.0f;
        const auto h = gainsOf (plan, length, 0.05f);
        EXPECT_EQ (g[1000], 0.0f);
        EXPECT_GT (std::abs (g[1001]), 0.0f);
        for (int p : { 1001, 3000, 50000 })
            EXPECT_NEAR (h[(size_t) p], 2.0f * g[(size_t) p], 1e-6) << p;
        // Without this the factor of two would also hold for two silent results.
        EXPECT_GT (std::abs (g[50000]), 0.01f);
    }
    {
        SCOPED_TRACE ("a 10 ms and a 1 s silence, and the 129th");
        TakeMixPlan plan;
        plan.endSample = length;
        plan.silenceRampSamples = 576;
        // The silence is 480 samples long, too short for two ramps of 576, so each takes half of
        // it. The ramps meet at samples 5039 and 5040, each one step before zero, and the gain
        // never gets all the way down.
        plan.silences[0] = { 4800, 5280 };   // 10 ms: ramps of 240
        plan.silences[1] = { 48000, 96000 }; // 1 s: ramps of 576
        plan.silenceCount = 2;
        const auto g = gainsOf (plan, length);
        EXPECT_FLOAT_EQ (g[4800], 0.5f);
        EXPECT_FLOAT_EQ (g[5279], 0.5f);
        const float low = *std::min_element (g.begin() + 4800, g.begin() + 5280);
        EXPECT_GT (low, 0.0f);
        // The last step of a ramp of 240 is sin(pi / 480), about 0.006545, which gives 0.00327 on
        // a line of 0.5.
        EXPECT_NEAR (low, 0.5f * std::sin (juce::MathConstants<double>::pi / 480.0), 1e-6);
        // The long silence has room for full ramps. Offsets 0 to 575 are still audible and offset
        // 576 is the first zero. The end mirrors this: 95423 is the last zero and 95424 is heard
        // again.
        EXPECT_GT (g[48000 + 575], 0.0f);
        EXPECT_EQ (g[48000 + 576], 0.0f);
        EXPECT_EQ (g[96000 - 577], 0.0f);
        EXPECT_GT (g[96000 - 576], 0.0f);


        TakeEdit many;
        many.normalize = false;
        // The silences are 4800 samples apart and 2400 long, so 1200 samples in is the middle,
        // well past a ramp of 576. Index 127 is the last to be kept. The middle of index 128 is
        // position 615600, inside the take, and plays at full level because that silence was
        // dropped.
        for (int i = 0; i < 129; ++i)
            many.silences.push_back ({ i * 0.1, i * 0.1 + 0.05 });
        const auto h = gainsOf (buildTakeMixPlan (many, handAudio (2, 660000), 0.0f), 660000);
        EXPECT_EQ (h[127 * 4800 + 1200], 0.0f);
        EXPECT_FLOAT_EQ (h[128 * 4800 + 1200], 0.5f);
    }
    {
        SCOPED_TRACE ("a 15 ms region is one bump");
        TakeMixPlan plan;
        plan.endSample = length;
        plan.regionRampSamples = 960;
        // The region is 720 samples long, shorter than a single ramp of 960. The gain of 2 is
        // reached at one sample only, the middle at 24000 + 360, and falls away on both sides.
        plan.regions[0] = { 24000, 24720, 2.0f, 1.0f };
        plan.regionCount = 1;
        const auto g = gainsOf (plan, length, 0.25f);
        EXPECT_FLOAT_EQ (g[24360], 0.5f);
        EXPECT_LT (g[24359], 0.5f);
        EXPECT_LT (g[24361], 0.5f);
        // The gain is already up at the first sample of the region, so the ramp starts ahead of
        // it. By 23000, which is 1000 samples before the region, and by 25800, which is 1080 after
        // it, the gain is back to 1.
        EXPECT_GT (g[24000], 0.25f);
        EXPECT_FLOAT_EQ (g[23000], 0.25f);
        EXPECT_FLOAT_EQ (g[25800], 0.25f);
    }
    {
        SCOPED_TRACE ("line 1 muted under a music region");
        TakeEdit edit;
        edit.normalize = false;
        edit.lineMuted[1] = true;
        edit.regions.push_back ({ 0.5, 1.5, 0.0f, 12.0f, 0.0f, 0.0f });
        const auto plan = buildTakeMixPlan (edit, handAudio (2, length), 0.0f);
        // The region has to be in the plan, or the silence below would show nothing about how its
        // 12 dB combines with a mute. The mute is a line gain of zero, and the region gain
        // multiplies it.
        ASSERT_EQ (plan.regionCount, 1);
        const auto g = gainsOf (plan, length, 0.0f, 0.5f);
        EXPECT_EQ (*std::max_element (g.begin(), g.end()), 0.0f);
    }
}

TEST (TakeMixer, BlocksOf256AndChunksOf8192GiveTheSameSamples)
{
    const int frames = 480000;
    const FixtureTake take (noise (frames, 0.3f, 1), noise (frames, 0.2f, 2));
    ASSERT_TRUE (take.loaded);
    TakeEdit edit;
    edit.in = 0.3;
    edit.out = 9.7;
    edit.fadeIn = 0.5;
    edit.fadeOut = 1.0;
    // The 10 ms silence and the 15 ms region are too short for full ramps. Together with the
    // longer ones they give block borders many different places to fall inside a ramp.
    edit.silences = { { 1.0, 1.01 }, { 2.0, 2.5 }, { 4.0, 5.0 } };
    edit.regions = { { 3.0, 3.015, 6.0f, 0.0f, 0.0f, 0.0f }, { 6.0, 8.0, -6.0f, 4.0f, 0.0f, 0.0f } };
    edit.master = colour ("warm", 80);
    const auto plan = buildTakeMixPlan (edit, take.audio, 1.5f);
    ASSERT_EQ (plan.silenceCount, 3);
    ASSERT_EQ (plan.regionCount, 2);

    const auto v = mireltest::readSoundFile (take.files.lineFile (0));
    const auto m = mireltest::readSoundFile (take.files.lineFile (1));
    // The second start is a multiple of neither 256 nor 8192, and lies in the middle of the take.
    // Playback from there has to work out its gains from the position alone.
    for (int start : { 0, 123457 })
    {
        SCOPED_TRACE (start);
        const auto a = mixInBlocks (v, m, plan, start, 256);
        const auto b = mixInBlocks (v, m, plan, start, 8192);
        // With chunks of 8192 this block splits into 8192, 8192 and 3616, so chunk borders fall at
        // other positions than in the two runs above.
        const auto c = mixInBlocks (v, m, plan, start, 20000); // a block of several chunks
        ASSERT_EQ (a.size(), b.size());
        // The comparison is exact, with no tolerance: a ramp that accumulated rounding per block
        // would fail it.
        EXPECT_TRUE (a == b);
        EXPECT_TRUE (a == c);
        // Two silent results would be equal as well, so the mix must contain real signal.
        EXPECT_GT (*std::max_element (a.begin(), a.end()), 0.05f);
    }
}

TEST (TakeMixer, TheSinkGetsTheKeptRangeAlignedWithTheTake)
{
    const int frames = 48000;
    const int k = 20000;
    juce::AudioBuffer<float> vocal (2, frames), backing (2, frames);
    vocal.clear();
    backing.clear();
    // A single non-zero sample per channel, with opposite signs, shows a shift by one sample as
    // well as swapped channels.
    vocal.setSample (0, k, 0.5f);
    vocal.setSample (1, k, -0.25f);
    const FixtureTake take (vocal, backing);
    ASSERT_TRUE (take.loaded);
    for (int trim : { 0, 1, 7999 })
    {
        SCOPED_TRACE (trim);
        TakeEdit edit;
        edit.normalize = false;
        // The trim goes from samples to seconds and has to come back to the same sample. With 7999
        // cut from both ends, 32002 samples remain and the impulse moves from 20000 to 12001.
        edit.in = trim / rate;
        edit.out = (frames - trim) / rate;
        const auto plan = buildTakeMixPlan (edit, take.audio, 0.0f);
        Collected got;
        juce::String error;
        ASSERT_TRUE (writeTakeMix (take.files, plan, take.audio, got.sink(), {}, error)) << error;
        EXPECT_EQ (got.left.size(), (size_t) (frames - 2 * trim));
        // The level match of the take applies even with normalising off, so the impulse arrives
        // scaled by it.
        const float g = std::pow (10.0f, (float) take.audio.levelMatchDb / 20.0f);
        EXPECT_NEAR (got.left[(size_t) (k - trim)], 0.5f * g, 1e-6);
        EXPECT_NEAR (got.right[(size_t) (k - trim)], -0.25f * g, 1e-6);
        // Zero neighbours on both sides mean that the limiter delay was removed to the sample and
        // that nothing smeared the impulse.
        EXPECT_EQ (got.left[(size_t) (k - trim - 1)], 0.0f);
        EXPECT_EQ (got.left[(size_t) (k - trim + 1)], 0.0f);
    }

    // "in" beyond the end: success without a sink call.
    TakeEdit late;
    // The take lasts 1 s, so the start is clamped to the end and the kept range is empty.
    late.in = 5.0;
    Collected none;
    juce::String error;
    EXPECT_TRUE (writeTakeMix (take.files, buildTakeMixPlan (late, take.audio, 0.0f), take.audio, none.sink(), {}, error));
    EXPECT_EQ (none.calls, 0);
    EXPECT_TRUE (error.isEmpty());
}

TEST (TakeMixer, FastPathWithoutRegionsAndColour)
{
    const auto audio = handAudio (2, 48000);
    std::vector<float> line (256, 0.1f), l (256), r (256);
    const TakeMixer::Line lines[2] { { line.data(), line.data() }, { line.data(), line.data() } };
    struct Row
    {
        const char* what;
        juce::var master;
        bool region;
        long long fastCalls;
    };
    for (const auto& row : std::vector<Row> { { "no colour", {}, false, 1 },
                                              { "colour off", colour ("none", 50), false, 1 },
                                              { "amount 0", colour ("live", 0), false, 1 },
                                              { "colour on", colour ("live", 50), false, 0 },
                                              { "a region", {}, true, 0 } })
    {
        SCOPED_TRACE (row.what);
        TakeEdit edit;
        edit.master = row.master;
        // The region covers samples 4800 to 9600, outside the 256 mixed here. Its presence in the
        // plan is enough to leave the fast path, wherever the block lies.
        if (row.region)
            edit.setRegion ({ 0.1, 0.2, -3.0f, 0.0f, 0.0f, 0.0f });
        // The count of fast calls belongs to the mixer, so every row needs a new one.
        TakeMixer mixer;
        mixer.prepare (rate);
        mixer.process (lines, 2, l.data(), r.data(), 256, 0, buildTakeMixPlan (edit, audio, 0.0f));
        EXPECT_EQ (mixer.fastPathCalls(), row.fastCalls);
    }

    // An unprepared mixer leaves the outputs of the full path alone.
    TakeMixPlan plan;
    plan.endSample = 48000;
    // The region forces the full path. The value 7 is one the mix could not give from lines of 0.1
    // with a gain of 2, so finding it again means that nothing was written.
    plan.regionCount = 1;
    plan.regions[0] = { 0, 100, 2.0f, 1.0f };
    TakeMixer unprepared;
    std::fill (l.begin(), l.end(), 7.0f);
    unprepared.process (lines, 2, l.data(), r.data(), 256, 0, plan);
    EXPECT_EQ (l[0], 7.0f);
}

TEST (TakeMixer, SecantSearchEndsNearTheTargetInFivePasses)
{
    struct Row
    {
        const char* what;
        std::function<double (double)> colouredLoudness;
        double target;
    };
    // Each function stands for a render: it takes a trim in dB and returns the loudness that would
    // be measured. The exact answers are 2, 12, -20 and 10 dB. In the last row the slope is 1
    // below zero and 0.5 above it, so a step taken from the wrong side misses.
    for (const auto& row : std::vector<Row> {
             { "+4 dB", [] (double b) { return -20.0 + 4.0 + b; }, -14.0 },
             { "0.5 dB per dB", [] (double b) { return -20.0 + 0.5 * b; }, -14.0 },
             { "0.5 dB per dB, going down", [] (double b) { return -6.0 + 0.5 * b; }, -16.0 },
             { "level-dependent gain", [] (double b) { return -18.0 + 4.0 + b - 0.5 * std::max (0.0, b); }, -9.0 } })
    {
        SCOPED_TRACE (row.what);
        int passes = 0;
        float trim = 99.0f;
        // Only calls made by the search count as passes. The check after it calls the row's
        // function directly.
        ASSERT_TRUE (searchLoudnessTrim (
            row.target, [&] (double b) { ++passes; return row.colouredLoudness (b); }, {}, trim));
        EXPECT_LE (passes, 5);
        EXPECT_NEAR (row.colouredLoudness (trim), row.target, 0.1);
    }

    float trim = 5.0f;
    // A silent mix stays at -200 whatever the trim, so no trim can reach the target. The search
    // reports success with a trim of 0 and overwrites the 5 set above.
    EXPECT_TRUE (searchLoudnessTrim (-14.0, [] (double) { return -200.0; }, {}, trim));
    EXPECT_EQ (trim, 0.0f);

    int passes = 0;
    // The cancel function turns true once one pass has run. The search must ask it before starting
    // a second, and it returns false without going on.
    EXPECT_FALSE (searchLoudnessTrim (-14.0, [&] (double b) { ++passes; return -20.0 + 0.5 * b; }, [&] { return passes >= 1; }, trim));
    EXPECT_EQ (passes, 1);
}

TEST (TakeMixer, ColouredExportReachesTheTargetInARealFile)
{
    const int frames = 240000;
    juce::AudioBuffer<float> vocal (2, frames), backing = noise (frames, 0.02f, 7);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            vocal.setSample (c, i, 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / rate));
    const FixtureTake take (vocal, backing);
    ASSERT_TRUE (take.loaded);

    // With none, a plain gain has to reach the target. With ballad the colour changes the loudness
    // itself, so the trim must make up for it.
    for (const char* preset : { "none", "ballad" })
    {
        SCOPED_TRACE (preset);
        TakeEdit edit;
        edit.normalize = true;
        edit.targetLufs = -14.0f;
        edit.master = colour (preset, 70);
        const auto out = take.folder.folder.getChildFile (juce::String ("Export ") + preset + ".wav");
        Collected got;
        juce::String error;
        {
            // The writer is destroyed at the end of this scope, which completes the WAV header and
            // closes the file. Sox must not read it before then.
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (new juce::FileOutputStream (out), rate, 2, 24, {}, 0));
            ASSERT_NE (writer, nullptr);
            auto collect = got.sink();
            const auto sink = [&] (const float* l, const float* r, int n)
            {
                const float* channels[2] { l, r };
                // The samples are collected before they go to the file, so both hold the same
                // blocks. A failed write returns false and ends the export.
                return collect (l, r, n) && writer->writeFromFloatArrays (channels, 2, n);
            };
            ASSERT_TRUE (renderTakeMix (take.files, edit, take.audio, sink, {}, error)) << error;
        }
        const auto decodedFile = take.folder.folder.getChildFile ("decoded.wav");
        ASSERT_TRUE (mireltest::runSox ({ out.getFullPathName(), "-e", "floating-point", "-b", "32", decodedFile.getFullPathName() }));
        const auto decoded = mireltest::readSoundFile (decodedFile);
        ASSERT_EQ (decoded.getNumSamples(), frames);
        float worst = 0.0f;
        for (int i = 0; i < frames; ++i)
            worst = std::max ({ worst, std::abs (decoded.getSample (0, i) - got.left[(size_t) i]),
                                std::abs (decoded.getSample (1, i) - got.right[(size_t) i]) });
        // The bound is 2^-23, one step of a 24-bit sample.
        EXPECT_LE (worst, 1.0f / 8388608.0f);
        EXPECT_NEAR (mireltest::integratedLoudness (decoded.getReadPointer (0), decoded.getReadPointer (1), frames, rate), -14.0, 0.2);
        EXPECT_LT (*std::max_element (got.left.begin(), got.left.end()), 0.8f); // under the limiter
    }
}

TEST (TakeMixer, EstimatedLoudnessMatchesTheMixdown)
{
    const int frames = 480000;
    juce::AudioBuffer<float> vocal = noise (frames, 0.15f, 3), backing = noise (frames, 0.1f, 4);
    for (int i = 0; i < frames; ++i) // a louder second half on the vocal
        if (i > frames / 2)
            for (int c = 0; c < 2; ++c)
                vocal.setSample (c, i, vocal.getSample (c, i) * 2.0f);
    const FixtureTake take (vocal, backing);
    ASSERT_TRUE (take.loaded);

    struct Row
    {
        const char* what;
        std::function<void (TakeEdit&)> edit;
    };
    // The silences and the region lie in the louder second half, so an estimate that ignored them
    // would be clearly off.
    for (const auto& row : std::vector<Row> {
             { "gains", [] (TakeEdit& e) { e.lineGainDb = { -3.0f, 2.0f }; } },
             { "a mute", [] (TakeEdit& e) { e.lineMuted[0] = true; } },
             { "silences", [] (TakeEdit& e) { e.addSilence (5.5, 7.0); e.addSilence (8.0, 8.3); } },
             { "a region", [] (TakeEdit& e) { e.setRegion ({ 6.0, 9.0, -9.0f, 4.0f, 0.0f, 0.0f }); } },
             { "a trim with fades", [] (TakeEdit& e) { e.in = 1.0; e.out = 8.5; e.fadeIn = 1.5; e.fadeOut = 2.0; } } })
    {
        SCOPED_TRACE (row.what);
        TakeEdit edit;
        edit.targetLufs = -16.0f;
        row.edit (edit);
        Collected got;
        juce::String error;
        ASSERT_TRUE (writeTakeMix (take.files, buildTakeMixPlan (edit, take.audio, 0.0f), take.audio, got.sink(), {}, error));
        // The estimate and the normalising gain together contain the level match once too often,
        // so it is taken off here.
        const double estimated = take.audio.estimateLoudness (edit) + normaliseGainDb (take.audio, edit) - take.audio.levelMatchDb;
        EXPECT_NEAR (got.loudness(), estimated, 0.1);
    }
}

TEST (TakeMixer, NonFiniteStemSamplesBecomeSilenceAndTheBackingPlaysOn)
{
    const int frames = 96000;
    auto vocal = noise (frames, 0.2f, 5);
    const auto backing = noise (frames, 0.2f, 6);
    for (int i = 30000; i < 30100; ++i)
        vocal.setSample (0, i, std::numeric_limits<float>::quiet_NaN());
    vocal.setSample (1, 60000, std::numeric_limits<float>::infinity());
    const FixtureTake take (vocal, backing);
    ASSERT_TRUE (take.loaded);

    // The first pass has no colour and the second runs through it. A NaN that got into a filter
    // with feedback would stay in every later sample, so the checks cover the take to its end.
    for (const auto& master : { juce::var(), colour ("vintage", 60) })
    {
        TakeEdit edit;
        edit.normalize = false;
        edit.master = master;
        Collected got;
        juce::String error;
        ASSERT_TRUE (renderTakeMix (take.files, edit, take.audio, got.sink(), {}, error)) << error;
        ASSERT_EQ (got.left.size(), (size_t) frames);
        EXPECT_TRUE (std::all_of (got.left.begin(), got.left.end(), [] (float x) { return std::isfinite (x); }));
        EXPECT_TRUE (std::all_of (got.right.begin(), got.right.end(), [] (float x) { return std::isfinite (x); }));
        double energy = 0.0;
        for (int i = 29000; i < 31000; ++i)
            energy += got.left[(size_t) i] * got.left[(size_t) i];
        // The window spans the 100 bad samples. A mean square above 1e-4, or 0.01 RMS, would not
        // be reached if the backing were silenced along with the vocal.
        EXPECT_GT (energy / 2000.0, 1e-4); // the backing in the chunk that held the NaN
    }
}

TEST (TakeMixer, FailuresGiveTheirTexts)
{
    const int frames = 40000;
    const FixtureTake take (noise (frames, 0.1f, 8), noise (frames, 0.1f, 9));
    ASSERT_TRUE (take.loaded);
    const auto plan = buildTakeMixPlan (TakeEdit(), take.audio, 0.0f);
    juce::String error;
    Collected got;

    EXPECT_FALSE (writeTakeMix (take.files, plan, take.audio, [] (const float*, const float*, int) { return false; }, {}, error));
    EXPECT_EQ (error, "Can't write the file");

    int progressCalls = 0;
    // The progress function answers true once and false the second time. The count of 2 also shows
    // that it is not called again after refusing.
    EXPECT_FALSE (writeTakeMix (take.files, plan, take.audio, got.sink(), [&] (double) { return ++progressCalls < 2; }, error));
    EXPECT_EQ (error, "Cancelled");
    EXPECT_EQ (progressCalls, 2);

    TakeEdit coloured;
    coloured.master = colour ("bright", 50);
    float trim = 0.0f;
    int checks = 0;
    // This function has the opposite sense of the progress one: true means cancel. It lets five
    // checks pass and stops at the sixth, when the measurement has already begun.
    EXPECT_FALSE (measureColouredLoudness (take.files, coloured, take.audio, trim, error, [&] { return ++checks > 5; }));
    EXPECT_EQ (error, "Cancelled");
    EXPECT_FALSE (renderTakeMix (take.files, coloured, take.audio, got.sink(), [] (double) { return false; }, error));
    EXPECT_EQ (error, "Cancelled");

    // The profile claims one line while the folder holds two. A mixdown needs the two to agree, or
    // line gains would go to the wrong files.
    auto wrongCount = take.audio;
    wrongCount.lineCount = 1;
    EXPECT_FALSE (writeTakeMix (take.files, plan, wrongCount, got.sink(), {}, error));
    EXPECT_EQ (error, "This take has no audio file");
    TakeFiles empty;
    empty.folder = take.folder.folder.getChildFile ("empty");
    EXPECT_FALSE (writeTakeMix (empty, plan, take.audio, got.sink(), {}, error));
    EXPECT_EQ (error, "This take has no audio file");

    // A line that is there but can't be opened names its path; a vanished one leaves no lines.
    const auto backing = take.files.lineFile (1);
    // These steps damage the take on disk, so they come last. The file is first overwritten and
    // then deleted, since each state has its own text.
    ASSERT_TRUE (backing.replaceWithText ("RIFF but not a sound"));
    EXPECT_FALSE (writeTakeMix (take.files, plan, take.audio, got.sink(), {}, error));
    EXPECT_EQ (error, "Can't read " + backing.getFullPathName());
    ASSERT_TRUE (backing.deleteFile());
    EXPECT_FALSE (writeTakeMix (take.files, plan, take.audio, got.sink(), {}, error));
    EXPECT_EQ (error, "This take has no audio file");
}

TEST (TakeMixer, AMonoMixFillsBothChannelsAndThePastEndIsSilent)
{
    mireltest::ScopedTempFolder folder ("mirel-take-mono");
    juce::AudioBuffer<float> mono (1, 30000);
    mono.clear();
    // The impulse sits 10 samples before the end of the file, so it comes out only if the mixdown
    // keeps running until the limiter delay is drained.
    mono.setSample (0, 29990, 0.4f);
    saveFloatWav (folder.folder.getChildFile ("Mix.wav"), mono);
    const auto files = resolveTakeFiles (folder.folder);
    ASSERT_EQ (files.kind(), 1);
    TakeAudio audio;
    juce::String error;
    ASSERT_TRUE (loadTakeAudio (audio, files, error, {}, {})) << error;
    ASSERT_EQ (audio.lineCount, 1);
    TakeEdit edit;
    edit.normalize = false;
    auto plan = buildTakeMixPlan (edit, audio, 0.0f);
    // The file gives 30000 samples and the plan asks for 35000. The last 5000 must still reach the
    // sink, as silence.
    plan.endSample += 5000; // a plan reaching past the file
    Collected got;
    ASSERT_TRUE (writeTakeMix (files, plan, audio, got.sink(), {}, error)) << error;
    ASSERT_EQ (got.left.size(), (size_t) 35000);
    EXPECT_NEAR (got.left[29990], 0.4f * std::pow (10.0f, (float) audio.levelMatchDb / 20.0f), 1e-6);
    EXPECT_EQ (got.left[29990], got.right[29990]);
    EXPECT_TRUE (std::all_of (got.left.begin() + 29991, got.left.end(), [] (float x) { return x == 0.0f; }));
}

TEST (TakeMixer, MixdownsOfTwoTakesRunAtOnce)
{
    const int frames = 144000;
    const FixtureTake first (noise (frames, 0.2f, 21), noise (frames, 0.1f, 22));
    const FixtureTake second (noise (frames, 0.1f, 23), noise (frames, 0.3f, 24));
    ASSERT_TRUE (first.loaded && second.loaded);
    TakeEdit plain, coloured;
    plain.setRegion ({ 1.0, 2.0, -6.0f, 3.0f, 0.0f, 0.0f });
    coloured.master = colour ("bright", 90);
    const auto render = [] (const FixtureTake& take, const TakeEdit& edit, Collected& into, bool& ok)
    {
        juce::String error;
        ok = renderTakeMix (take.files, edit, take.audio, into.sink(), [] (double) { return true; }, error);
    };
    Collected alone[2], together[2];
    // Every render writes its own flag and its own Collected, so the two threads share only the
    // takes and edits, which they read through const references.
    bool ok[4] {};
    // The renders made one after the other are the reference. The pair below uses the same inputs,
    // so any state shared between two mixdowns would show up as a difference in the exact
    // comparison.
    render (first, plain, alone[0], ok[0]);
    render (second, coloured, alone[1], ok[1]);
    std::thread a ([&] { render (first, plain, together[0], ok[2]); });
    std::thread b ([&] { render (second, coloured, together[1], ok[3]); });
    a.join();
    b.join();
    EXPECT_TRUE (ok[0] && ok[1] && ok[2] && ok[3]);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (alone[i].left.size(), (size_t) frames);
        EXPECT_TRUE (alone[i].left == together[i].left && alone[i].right == together[i].right);
    }
}
