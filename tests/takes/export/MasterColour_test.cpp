/*
 * Checks the master colour's stored form, its preset table and the sound of its processor. The
 * audio tests build a processor through makeProcessor, often with neutral parameters that leave
 * one stage active, and run signals through it in place. The results are then compared with sox,
 * with a calculated prediction or with a second processor. Where nothing may differ, buffers are
 * compared byte by byte; elsewhere the tolerances are in dB or a ratio. Filter and envelope state
 * carries over from block to block until reset, so long signals can be fed in pieces.
 */
#include "takes/export/MasterColour.h"

#include "support/AllocationCounter.h"
#include "support/Sox.h"
#include "support/Signals.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

namespace
{
// Every gain 0 dB, every ratio 1, no drive, width 1: the band split alone.
MasterColourParams neutralParams()
{
    // Starts from the base table, which preset 0 returns. A ratio of 1 gives no reduction at any
    // level, so the thresholds left in the table have no effect.
    auto p = makeMasterColourParams (0);
    p.low.ratio = p.mid.ratio = p.high.ratio = 1.0f;
    p.drive = 0.0f;
    p.width = 1.0f;
    return p;
}

// Sets the fields first, then updateSettings takes them over and reset starts from clear state.
// Given params stand in for the preset's table but are still scaled by amount, so tests that want
// them in full pass 100. The preset must then be 1 to 5, as 0 means off.
MasterColourProcessor makeProcessor (double rate, int preset, float amount, std::optional<MasterColourParams> params = {})
{
    MasterColourProcessor m;
    m.sampleRate = rate;
    m.preset = preset;
    m.amount = amount;
    m.referenceLufs = -14.0f;
    m.paramsOverride = params;
    m.updateSettings();
    m.reset();
    return m;
}

std::vector<float> noise (int n, unsigned seed) { return mireltest::uniformNoise (n, seed, 0.3f); }

// Impulse response of the processor (mono through both channels; the left channel returned).
std::vector<float> impulseResponse (MasterColourProcessor& m, int n, float height)
{
    // The result is not divided by height: a height of 1 reads directly as gain, while 0.25 lowers
    // the whole spectrum by about 12 dB. It is an impulse response only while the compressors and
    // drive are neutral.
    std::vector<float> l ((size_t) n, 0.0f), r ((size_t) n, 0.0f);
    l[0] = r[0] = height;
    for (int i = 0; i < n; i += 512)
        m.process (l.data() + i, r.data() + i, std::min (512, n - i));
    return l;
}

// Evaluates the Fourier sum directly at one frequency, so the frequency need not fall on an FFT
// bin. Each call walks the whole response.
double magnitudeDb (const std::vector<float>& h, double frequency, double rate)
{
    std::complex<double> sum = 0.0;
    const double w = -juce::MathConstants<double>::twoPi * frequency / rate;
    for (size_t i = 0; i < h.size(); ++i)
        sum += (double) h[i] * std::polar (1.0, w * (double) i);
    return 20.0 * std::log10 (std::abs (sum));
}

std::vector<double> logFrequencies()
{
    std::vector<double> f;
    // Steps of 12 % give 61 points, the last near 17.95 kHz, so the 20 kHz edge is added by hand.
    for (double x = 20.0; x <= 20000.0; x *= 1.12)
        f.push_back (x);
    f.push_back (20000.0);
    return f;
}

double rms (const float* x, int n)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += (double) x[i] * x[i];
    return std::sqrt (s / n);
}

// Runs sox on the signal with one effect (its arguments after the effect name).
std::vector<float> throughSox (const std::vector<float>& in, double rate, const juce::StringArray& effect)
{
    // The folder must outlive both the sox run and the reading of its output; the result is read
    // into memory before the folder goes out of scope.
    const mireltest::ScopedTempFolder folder ("mirel-colour-sox");
    const auto inFile = folder.folder.getChildFile ("in.raw"), outFile = folder.folder.getChildFile ("out.raw");
    inFile.replaceWithData (in.data(), in.size() * sizeof (float));
    const juce::String r (juce::roundToInt (rate));
    // Raw files have no header, so rate, channels and sample format are spelled out for input and
    // output alike. -D turns dither off, which would add noise to the comparison. The effect has
    // to follow the output file.
    juce::StringArray args { "-D", "-t", "raw", "-r", r, "-c", "1", "-b", "32", "-e", "floating-point", inFile.getFullPathName(),
                             "-t", "raw", "-r", r, "-c", "1", "-b", "32", "-e", "floating-point", outFile.getFullPathName() };
    args.addArray (effect);
    // A failed run gives an empty vector, which the caller catches by checking the size.
    if (! mireltest::runSox (args, folder.folder.getChildFile ("log.txt")))
        return {};
    return mireltest::readRawFloats (outFile);
}
} // namespace

TEST (MasterColour, StoredFormReadAndWritten)
{
    struct Row
    {
        const char* json;
        int preset;
        float amount;
    };
    // The rows fix the reading rules: preset words are case-sensitive, and an unknown or non-text
    // one means 0. The amount is limited to 0 to 100 and kept even when the preset is unknown, so
    // "Warm" with 35 gives 0 and 35. A missing or non-numeric amount, or a value that is not an
    // object, gives 60.
    const Row rows[] = {
        { R"({"preset": "warm", "amount": 35})", 1, 35.0f },
        { R"({"preset": "bright"})", 2, 60.0f },
        { R"({"preset": "vintage", "amount": 0})", 3, 0.0f },
        { R"({"preset": "live", "amount": 150})", 4, 100.0f },
        { R"({"preset": "ballad", "amount": -5})", 5, 0.0f },
        { R"({"preset": "Warm", "amount": 35})", 0, 35.0f },
        { R"({"preset": "off"})", 0, 60.0f },
        { R"({"amount": 20})", 0, 20.0f },
        { R"({"preset": 1, "amount": "40"})", 0, 60.0f },
        { "12", 0, 60.0f },
        { R"(["warm", 35])", 0, 60.0f },
        { "null", 0, 60.0f },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.json);
        const auto c = parseMasterColour (juce::JSON::parse (row.json));
        EXPECT_EQ (c.preset, row.preset);
        EXPECT_EQ (c.amount, row.amount);
    }

    // The order matters: the word for preset n stands at index n - 1.
    const char* words[] = { "warm", "bright", "vintage", "live", "ballad" };
    for (int preset = 1; preset <= 5; ++preset)
    {
        const auto v = masterColourToVar ({ preset, 35.0f });
        EXPECT_EQ (v["preset"].toString(), words[preset - 1]);
        EXPECT_EQ ((double) v["amount"], 35.0);
        const auto back = parseMasterColour (v);
        EXPECT_EQ (back.preset, preset);
        EXPECT_EQ (back.amount, 35.0f);
    }
    // Off is stored as no value at all, so its amount is not kept.
    EXPECT_TRUE (masterColourToVar ({ 0, 60.0f }).isVoid());
}

TEST (MasterColour, PresetTableIsTheBaseWithEachPresetsOwn)
{
    const auto base = makeMasterColourParams (0);
    // Numbers outside 1 to 5 fall back to the base table.
    for (int other : { -1, 6, 99 })
    {
        const auto same = makeMasterColourParams (other);
        EXPECT_EQ (std::memcmp (&base, &same, sizeof base), 0);
    }
    EXPECT_EQ (base.lowShelfHz, 120.0f);
    EXPECT_EQ (base.high.thresholdDb, -12.0f);
    const auto warm = makeMasterColourParams (1), vintage = makeMasterColourParams (3), ballad = makeMasterColourParams (5);
    EXPECT_EQ (warm.peak1Db, 0.8f);
    EXPECT_EQ (warm.lowShelfHz, 220.0f);
    EXPECT_EQ (vintage.highPassHz, 35.0f);
    EXPECT_EQ (ballad.width, 1.18f);
    EXPECT_EQ (ballad.high.releaseMs, 250.0f);
    // Only preset 3 has a high-pass; for the others a frequency that is not above zero leaves it
    // out.
    for (int preset = 0; preset <= 5; ++preset)
        EXPECT_EQ (makeMasterColourParams (preset).highPassHz > 0.0f, preset == 3);
}

TEST (MasterColour, OffOrAtAmountZeroTheBlockIsUntouched)
{
    const auto input = noise (4096, 7);
    for (int preset = 0; preset <= 5; ++preset)
        for (float amount : { 0.0f, -3.0f, 60.0f })
        {
            // Skips the cases that do colour the sound. Preset 0 is tried at all three amounts,
            // the others only at 0 and -3.
            if (preset > 0 && amount > 0.0f)
                continue;
            SCOPED_TRACE (juce::String (preset) + " at " + juce::String (amount));
            auto m = makeProcessor (48000.0, preset, amount);
            auto l = input, r = noise (4096, 8);
            const auto rIn = r;
            m.process (l.data(), r.data(), (int) l.size());
            // Compares bytes, because the block must pass through unchanged and not merely come
            // close.
            EXPECT_EQ (std::memcmp (l.data(), input.data(), l.size() * sizeof (float)), 0);
            EXPECT_EQ (std::memcmp (r.data(), rIn.data(), r.size() * sizeof (float)), 0);
        }
}

// Each equaliser section of the warm and bright presets against sox's own biquads.
TEST (MasterColour, EqualiserSectionsMatchSox)
{
    ASSERT_TRUE (mireltest::soxProgram().existsAsFile()) << "sox is in scripts/packages.txt";
    // 32768 samples last about 0.74 s at 44.1 kHz, which leaves the low-frequency sections time to
    // ring out.
    const int n = 1 << 15;
    const float height = 0.25f; // sox clips floats at full scale
    for (const double rate : { 44100.0, 48000.0 })
        for (const int preset : { 1, 2 })
        {
            const auto p = makeMasterColourParams (preset);
            // Pairs one equaliser section with the sox effect that should equal it: set copies
            // just that section's values into neutral parameters. The argument order differs by
            // effect: bass and treble take gain, frequency, width, while equalizer takes
            // frequency, width, gain. The suffix "1s" is a shelf slope of 1, and "q" marks the
            // width as a Q.
            struct Section
            {
                const char* name;
                std::function<void (MasterColourParams&)> set;
                juce::StringArray sox;
            };
            const Section sections[] = {
                { "low shelf", [&] (MasterColourParams& q) { q.lowShelfHz = p.lowShelfHz; q.lowShelfDb = p.lowShelfDb; },
                  { "bass", juce::String (p.lowShelfDb), juce::String (p.lowShelfHz), "1s" } },
                { "peak 1", [&] (MasterColourParams& q) { q.peak1Hz = p.peak1Hz; q.peak1Db = p.peak1Db; q.peak1Q = p.peak1Q; },
                  { "equalizer", juce::String (p.peak1Hz), juce::String (p.peak1Q) + "q", juce::String (p.peak1Db) } },
                { "peak 2", [&] (MasterColourParams& q) { q.peak2Hz = p.peak2Hz; q.peak2Db = p.peak2Db; q.peak2Q = p.peak2Q; },
                  { "equalizer", juce::String (p.peak2Hz), juce::String (p.peak2Q) + "q", juce::String (p.peak2Db) } },
                { "high shelf", [&] (MasterColourParams& q) { q.highShelfHz = p.highShelfHz; q.highShelfDb = p.highShelfDb; },
                  { "treble", juce::String (p.highShelfDb), juce::String (p.highShelfHz), "1s" } },
            };
            std::vector<float> impulse ((size_t) n, 0.0f);
            impulse[0] = height;
            for (const auto& s : sections)
            {
                SCOPED_TRACE (juce::String (s.name) + ", preset " + juce::String (preset) + " at " + juce::String (rate));
                auto q = neutralParams();
                s.set (q);
                // At amount 100 the gains apply in full, as sox applies them.
                auto m = makeProcessor (rate, preset, 100.0f, q);
                const auto ours = impulseResponse (m, n, height);
                const auto theirs = throughSox (impulse, rate, s.sox);
                ASSERT_EQ ((int) theirs.size(), n);
                double worst = 0.0;
                for (const double f : logFrequencies())
                    worst = std::max (worst, std::abs (magnitudeDb (ours, f, rate) - magnitudeDb (theirs, f, rate)));
                EXPECT_LT (worst, 0.1);
            }
        }
}

TEST (MasterColour, BandSplitSumsFlat)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        auto m = makeProcessor (rate, 1, 100.0f, neutralParams());
        // With height 1 a flat sum reads as 0 dB. Only the magnitude is checked, so the split may
        // still shift phase.
        const auto h = impulseResponse (m, 1 << 15, 1.0f);
        for (const double f : logFrequencies())
            EXPECT_NEAR (magnitudeDb (h, f, rate), 0.0, 0.05) << f << " Hz";
    }
}

// The detector follows max(L^2, R^2) rising at the attack rate and falling at the release rate;
// for a steady sine it settles where the rise and the fall balance over a cycle.
TEST (MasterColour, CompressorReducesAsPredicted)
{
    const double rate = 48000.0, tone = 1000.0;
    const auto live = makeMasterColourParams (4); // mid band: threshold -8, ratio 3, 10 ms / 100 ms
    // One-pole coefficients per sample: 10 ms is 480 samples and gives about 0.00208, 100 ms is
    // 4800 samples and gives about 0.000208.
    const double attack = 1.0 - std::exp (-1.0 / (live.mid.attackMs * 0.001 * rate));
    const double release = 1.0 - std::exp (-1.0 / (live.mid.releaseMs * 0.001 * rate));

    // Settled envelope of A^2 sin^2, as a fraction u of A^2, by bisection.
    auto settledFraction = [&]
    {
        double lo = 0.0, hi = 1.0;
        for (int it = 0; it < 60; ++it)
        {
            const double u = (lo + hi) / 2.0;
            double balance = 0.0;
            for (int k = 0; k < 20000; ++k)
            {
                // Samples half a sine cycle at interval midpoints; that is enough because the
                // square repeats every half cycle.
                const double s = std::sin (juce::MathConstants<double>::pi * (k + 0.5) / 20000.0);
                const double d = s * s - u;
                balance += d * (d > 0.0 ? attack : release);
            }
            (balance > 0.0 ? lo : hi) = u;
        }
        return (lo + hi) / 2.0;
    }();
    const double threshold = -14.0 + live.mid.thresholdDb;
    // Solves for the sine amplitude whose settled envelope lies over + 3 dB above the threshold of
    // -14 - 8 = -22 dB. For 12 dB over, the envelope is -7 dB or about 0.2, and dividing by 0.81
    // and taking the root gives an amplitude near 0.5.
    auto amplitudeFor = [&] (double over) { return std::sqrt (std::pow (10.0, (over + 3.0 + threshold) / 10.0) / settledFraction); };

    struct Row
    {
        const char* name;
        float ratio, amount;
        double over, reductionDb;
    };
    // Above the knee the reduction is over x (1 - 1/ratio), so 12 dB at ratio 3 gives 8 dB. Amount
    // scales the ratio's distance from 1: at 50 %, 1 + 2 x 0.5 = 2 gives 6 dB. At the threshold a
    // quadratic knee 6 dB wide gives 3 x 3 / 12 x 2/3 = 0.5 dB, and at -6 dB the knee has not
    // begun.
    const Row rows[] = {
        { "12 dB over at 100 %", 3.0f, 100.0f, 12.0, 12.0 * (1.0 - 1.0 / 3.0) },
        { "12 dB over at 50 %: ratio 2", 3.0f, 50.0f, 12.0, 12.0 * 0.5 },
        { "inside the knee", 3.0f, 100.0f, 0.0, (1.0 - 1.0 / 3.0) * 9.0 / 12.0 },
        { "below the knee", 3.0f, 100.0f, -6.0, 0.0 },
        { "ratio 1 at +20 dB", 1.0f, 100.0f, 20.0, 0.0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto q = neutralParams();
        // Only the mid band, where the 1 kHz tone lies, gets a working compressor; the other bands
        // stay at ratio 1.
        q.mid = live.mid;
        q.mid.ratio = row.ratio;
        auto m = makeProcessor (rate, 4, row.amount, q);
        const int n = (int) rate; // 1 s: the attack has long settled
        const double a = amplitudeFor (row.over);
        std::vector<float> l ((size_t) n), r ((size_t) n);
        for (int i = 0; i < n; ++i)
            l[(size_t) i] = r[(size_t) i] = (float) (a * std::sin (juce::MathConstants<double>::twoPi * tone * i / rate));
        const auto in = l;
        for (int i = 0; i < n; i += 512)
            m.process (l.data() + i, r.data() + i, std::min (512, n - i));
        // The last 0.2 s holds 200 whole cycles of the tone, so the rms does not depend on where
        // the window starts.
        const int tail = (int) (0.2 * rate);
        const double gainDb = 20.0 * std::log10 (rms (l.data() + n - tail, tail) / rms (in.data() + n - tail, tail));
        EXPECT_NEAR (-gainDb, row.reductionDb, 0.3);
    }
}

TEST (MasterColour, AmountScalesGainsAndWidthAndMonoStaysMono)
{
    const double rate = 48000.0;
    auto shelfGainAt30Hz = [&] (float amount)
    {
        auto q = neutralParams();
        q.lowShelfHz = 220.0f;
        q.lowShelfDb = 3.5f;
        auto m = makeProcessor (rate, 1, amount, q);
        // 30 Hz lies well below the 220 Hz corner, where the shelf has nearly its full gain. Half
        // the amount must halve the gain in dB, not the linear factor.
        return magnitudeDb (impulseResponse (m, 1 << 15, 1.0f), 30.0, rate);
    };
    EXPECT_NEAR (shelfGainAt30Hz (50.0f), shelfGainAt30Hz (100.0f) / 2.0, 0.1);

    // Width 1.18 at 50 % widens the side by 1.09.
    auto q = neutralParams();
    q.width = 1.18f;
    auto m = makeProcessor (rate, 5, 50.0f, q);
    auto l = noise (8192, 3), r = noise (8192, 4);
    // The side is measured against a neutral processor and not against the input, so whatever the
    // band split does to the signal is in both and the ratio shows the width alone.
    auto neutral = makeProcessor (rate, 5, 50.0f, neutralParams());
    auto nl = l, nr = r;
    neutral.process (nl.data(), nr.data(), (int) nl.size());
    m.process (l.data(), r.data(), (int) l.size());
    double side = 0.0, neutralSide = 0.0;
    for (size_t i = 0; i < l.size(); ++i)
    {
        side += std::pow ((l[i] - r[i]) / 2.0, 2.0);
        neutralSide += std::pow ((nl[i] - nr[i]) / 2.0, 2.0);
    }
    // The sums hold squares, so the root of their ratio is the widening factor: 1 + 0.18 x 0.5 =
    // 1.09.
    EXPECT_NEAR (std::sqrt (side / neutralSide), 1.09, 0.001);

    for (int preset = 1; preset <= 5; ++preset)
        for (float amount : { 60.0f, 100.0f })
        {
            SCOPED_TRACE (preset);
            auto p = makeProcessor (rate, preset, amount);
            // Equal channels have no side signal to widen, and they must stay equal to the last
            // bit through every preset.
            auto ml = noise (48000, 11), mr = ml;
            p.process (ml.data(), mr.data(), (int) ml.size());
            EXPECT_EQ (std::memcmp (ml.data(), mr.data(), ml.size() * sizeof (float)), 0);
        }
}

TEST (MasterColour, AmountMovesWithoutAStepAndAPresetChangeStartsFresh)
{
    const double rate = 48000.0;
    const int n = 4800;
    // The offset continues the phase from one block to the next, so a jump at the border can come
    // only from the processor.
    auto sine = [&] (int offset)
    {
        std::vector<float> v ((size_t) n);
        for (int i = 0; i < n; ++i)
            v[(size_t) i] = 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * (i + offset) / rate);
        return v;
    };
    auto m = makeProcessor (rate, 1, 30.0f);
    auto l1 = sine (0), r1 = l1;
    m.process (l1.data(), r1.data(), n);
    m.amount = 90.0f;
    // No reset here: the filters and envelopes keep running while the amount moves from 30 to 90.
    m.updateSettings();
    auto l2 = sine (n), r2 = l2;
    m.process (l2.data(), r2.data(), n);
    double largestStep = 0.0;
    for (int i = 1; i < n; ++i)
        largestStep = std::max (largestStep, std::abs ((double) l2[(size_t) i] - l2[(size_t) i - 1]));
    // The step across the border may be no larger than the largest one between neighbouring
    // samples within the second block.
    EXPECT_LE (std::abs ((double) l2[0] - l1.back()), largestStep);

    // Another preset: reset clears every state, so the next block is a fresh processor's.
    m.preset = 3;
    m.updateSettings();
    m.reset();
    auto fresh = makeProcessor (rate, 3, 90.0f);
    // a and b are the left and right channels of the reused processor, c and d those of the fresh
    // one.
    auto a = sine (2 * n), b = a, c = a, d = a;
    m.process (a.data(), b.data(), n);
    fresh.process (c.data(), d.data(), n);
    EXPECT_EQ (std::memcmp (a.data(), c.data(), a.size() * sizeof (float)), 0);
}

TEST (MasterColour, ABadBlockIsSilenceAndTheNextOneRecovers)
{
    auto m = makeProcessor (48000.0, 4, 60.0f);
    auto fresh = makeProcessor (48000.0, 4, 60.0f);
    auto l = noise (512, 1), r = noise (512, 2);
    // One NaN at index 100 silences the whole block, including the samples before it.
    l[100] = std::numeric_limits<float>::quiet_NaN();
    m.process (l.data(), r.data(), 512);
    for (float x : l)
        EXPECT_EQ (x, 0.0f);

    // The next block must match that of a processor that never met the NaN, which shows that
    // nothing of it stayed in the filters or envelopes.
    auto a = noise (2048, 5), b = noise (2048, 6), c = a, d = b;
    m.process (a.data(), b.data(), 2048);
    fresh.process (c.data(), d.data(), 2048);
    EXPECT_EQ (std::memcmp (a.data(), c.data(), a.size() * sizeof (float)), 0);
}

TEST (MasterColour, ProcessAllocatesNothing)
{
    auto m = makeProcessor (48000.0, 5, 60.0f);
    auto l = noise (512, 1), r = noise (512, 2);
    // Counting covers the process calls alone: the processor and buffers are built before it
    // starts, and it stops before the expectation, which may itself allocate.
    mireltest::allocationCount = 0;
    mireltest::countAllocations = true;
    for (int i = 0; i < 20; ++i)
        m.process (l.data(), r.data(), 512);
    mireltest::countAllocations = false;
    EXPECT_EQ (mireltest::allocationCount, 0);
}
