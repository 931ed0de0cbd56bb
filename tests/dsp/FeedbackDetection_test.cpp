#include "dsp/FeedbackSuppressor.h"

#include "support/Signals.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace
{
using Notch = FeedbackSuppressor::NotchState;
constexpr double twoPi = 6.283185307179586;

double dbOf (double linear) { return 20.0 * std::log10 (linear + 1e-12); }

using mireltest::rms;

std::vector<Notch> activeNotches (const FeedbackSuppressor& s)
{
    FeedbackSuppressor::AllNotches all;
    s.exportNotchStates (all);
    std::vector<Notch> out;
    for (const auto& n : all)
        if (n.active)
            out.push_back (n);
    return out;
}

std::vector<Notch> learnedNotches (const FeedbackSuppressor& s)
{
    FeedbackSuppressor::AllNotches all;
    s.exportNotchStates (all);
    std::vector<Notch> out;
    for (int i = FeedbackSuppressor::numSavedSlots; i < FeedbackSuppressor::numSlots; ++i)
        if (all[(size_t) i].active)
            out.push_back (all[(size_t) i]);
    return out;
}

// Sample generator: value at sample index i.
using Signal = std::function<float (int64_t i)>;

// A sine whose level starts at startDb and changes by dbPerBlock every 1024 samples.
Signal changingSine (double hz, double rate, double startDb, double dbPerBlock)
{
    return [=] (int64_t i) {
        const double level = startDb + dbPerBlock * (double) i / 1024.0;
        return (float) (std::pow (10.0, level / 20.0) * std::sin (twoPi * hz * (double) i / rate));
    };
}

// Level in dB that rises from -80 dB at 20 dB per second to target and then stays: a gentle
// onset that neither grows fast nor rises steadily by 6 dB over seven analyses.
double gentleLevel (int64_t i, double rate, double targetDb)
{
    return std::min (targetDb, -80.0 + 20.0 * (double) i / rate);
}

Signal gentleSine (double hz, double rate, double targetDb)
{
    return [=] (int64_t i) {
        return (float) (std::pow (10.0, gentleLevel (i, rate, targetDb) / 20.0) * std::sin (twoPi * hz * (double) i / rate));
    };
}

// A sustained vowel: eight harmonics of f0 shaped by two formants, with a gentle onset.
Signal vowel (double f0, double rate, double targetDb)
{
    return [=] (int64_t i) {
        double v = 0;
        for (int h = 1; h <= 8; ++h)
        {
            const double f = f0 * h;
            const double formants = 1.0 / (1.0 + std::pow ((f - 700.0) / 200.0, 2.0))
                                    + 0.6 / (1.0 + std::pow ((f - 1150.0) / 250.0, 2.0));
            v += (0.1 / h + formants * 0.5) * std::sin (twoPi * f * (double) i / rate + h * 0.7);
        }
        return (float) (0.3 * v * std::pow (10.0, gentleLevel (i, rate, targetDb) / 20.0));
    };
}

// Feeds a signal through the suppressor in blocks; stops early when stop returns true.
struct Feed
{
    FeedbackSuppressor s;
    double rate;
    int64_t pos = 0;

    explicit Feed (double sampleRate, float sensitivity = 0.5f) : rate (sampleRate)
    {
        s.enabled = true;
        s.sensitivity = sensitivity;
        s.prepare (rate);
    }

    void feed (const Signal& sig, double seconds, const Signal& reference = {}, std::vector<float>* out = nullptr,
               const std::function<bool()>& stop = {})
    {
        const int block = 256;
        std::vector<float> x (block), r (block);
        const int64_t end = pos + (int64_t) (seconds * rate);
        while (pos < end)
        {
            const int n = (int) std::min<int64_t> (block, end - pos);
            for (int i = 0; i < n; ++i)
                x[(size_t) i] = sig (pos + i);
            if (reference)
                for (int i = 0; i < n; ++i)
                    r[(size_t) i] = reference (pos + i);
            s.process (x.data(), n);
            if (reference)
                s.pushReference (r.data(), nullptr, n);
            if (out != nullptr)
                out->insert (out->end(), x.begin(), x.begin() + n);
            pos += n;
            if (stop && stop())
                return;
        }
    }

    bool detected() const { return s.getDetectionCount() > 0; }
};

Signal silence() { return [] (int64_t) { return 0.0f; }; }

// Microphone = voice + the loudspeaker's output coming back after a delay through a room
// resonance. The loudspeaker plays what the suppressor lets through and saturates near
// full scale; the loop gain is above 1 around the resonance.
struct AcousticLoop
{
    static constexpr double rate = 48000.0;
    static constexpr int delay = 480;   // 10 ms
    static constexpr double resonanceHz = 1000.0;
    static constexpr double loopGain = 1.6;

    std::vector<float> line = std::vector<float> (delay, 0.0f);
    size_t linePos = 0;
    double b0, b2, a1, a2;   // constant-peak band-pass (unity at the resonance)
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    std::mt19937 rng { 7 };
    std::normal_distribution<float> voice { 0.0f, 0.003f };   // about -50 dBFS of breath noise

    AcousticLoop()
    {
        const double w = twoPi * resonanceHz / rate, q = 8.0, alpha = std::sin (w) / (2.0 * q), a0 = 1.0 + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2.0 * std::cos (w) / a0;
        a2 = (1.0 - alpha) / a0;
    }

    // Runs for the given time; the suppressor, when given, sits between microphone and speaker.
    std::vector<float> run (double seconds, FeedbackSuppressor* suppressor, const std::function<void (int64_t)>& afterBlock = {})
    {
        const int block = 128;   // shorter than the delay, so each block's input is already known
        std::vector<float> speakerOut;
        std::vector<float> mic (block);
        const int64_t total = (int64_t) (seconds * rate);
        for (int64_t pos = 0; pos < total; pos += block)
        {
            for (int i = 0; i < block; ++i)
            {
                const double back = line[(linePos + (size_t) i) % (size_t) delay];
                const double y = b0 * back + b2 * x2 - a1 * y1 - a2 * y2;
                x2 = x1;
                x1 = back;
                y2 = y1;
                y1 = y;
                mic[(size_t) i] = voice (rng) + (float) (loopGain * y);
            }
            if (suppressor != nullptr)
                suppressor->process (mic.data(), block);
            for (int i = 0; i < block; ++i)
            {
                const float out = std::tanh (mic[(size_t) i]);
                line[(linePos + (size_t) i) % (size_t) delay] = out;
                speakerOut.push_back (out);
            }
            linePos = (linePos + block) % (size_t) delay;
            if (afterBlock)
                afterBlock (pos + block);
        }
        return speakerOut;
    }
};

// Frequency of the strongest component of x[from..from+4096), by a plain DFT scan.
double dominantHz (const std::vector<float>& x, size_t from, double rate, double lo, double hi)
{
    double best = 0, bestHz = 0;
    for (double hz = lo; hz <= hi; hz += 1.0)
    {
        double re = 0, im = 0;
        for (size_t i = 0; i < 4096; ++i)
        {
            re += x[from + i] * std::cos (twoPi * hz * (double) i / rate);
            im += x[from + i] * std::sin (twoPi * hz * (double) i / rate);
        }
        if (re * re + im * im > best)
        {
            best = re * re + im * im;
            bestHz = hz;
        }
    }
    return bestHz;
}
} // namespace

TEST (FeedbackDetection, HowlInAnAcousticLoopIsNotchedAndStaysBounded)
{
    const double seconds = 6.0, rate = AcousticLoop::rate;
    const auto open = AcousticLoop().run (seconds, nullptr);

    // Without the suppressor the loop howls up to the speaker's limit.
    EXPECT_LT (dbOf (rms (open, 0, 4800)), -40.0);
    EXPECT_GT (dbOf (rms (open, open.size() - 48000, open.size())), -6.0);
    const double howlHz = dominantHz (open, open.size() - 8192, rate, 800, 1200);

    FeedbackSuppressor s;
    s.enabled = true;
    s.prepare (rate);
    int64_t firstNotchAt = -1;
    AcousticLoop loop;
    const auto treated = loop.run (seconds, &s, [&] (int64_t at) {
        if (firstNotchAt < 0 && ! activeNotches (s).empty())
            firstNotchAt = at;
    });

    // Both runs are the same until the first notch; it comes within a few analyses of the
    // howl rising out of the noise.
    size_t audibleAt = 0;
    while (audibleAt + 1024 < open.size() && dbOf (rms (open, audibleAt, audibleAt + 1024)) < -40.0)
        audibleAt += 1024;
    ASSERT_GE (firstNotchAt, 0);
    EXPECT_LE (firstNotchAt - (int64_t) audibleAt, 6 * 1024);

    double peak = 0;
    for (float v : treated)
        peak = std::max (peak, (double) std::abs (v));
    EXPECT_LT (dbOf (peak), -12.0);
    EXPECT_LT (dbOf (rms (treated, treated.size() - 48000, treated.size())), -35.0);

    const auto notches = activeNotches (s);
    ASSERT_FALSE (notches.empty());
    bool onTheHowl = false;
    for (const auto& n : notches)
        onTheHowl = onTheHowl || std::abs (std::log2 (n.hz / howlHz)) < 1.0 / 12.0;
    EXPECT_TRUE (onTheHowl) << "howl at " << howlHz << " Hz";
}

TEST (FeedbackDetection, GrowingSineGetsTheDepthOfItsGrowth)
{
    struct Case
    {
        double rate, hz, dbPerBlock;
        float expectDepth;
    };
    const Case cases[] = {
        { 48000, 1000, 2.5, -6 }, { 48000, 1000, 3.3, -9 }, { 48000, 1000, 5.0, -12 },
        { 44100, 3150, 3.3, -9 }, { 96000, 600, 6.0, -12 },
        // The search covers bins 13 to 1024 at 48 kHz and 13 to 1114 at 44.1 kHz; 0: never notched.
        { 44100, 11900, 5.0, -12 }, { 48000, 12100, 5.0, 0 }, { 48000, 140, 5.0, 0 },
    };
    for (const auto& c : cases)
    {
        Feed run (c.rate);
        run.feed (changingSine (c.hz, c.rate, -40, c.dbPerBlock), 0.5, {}, nullptr, [&] { return run.detected(); });
        if (c.expectDepth == 0)
        {
            EXPECT_FALSE (run.detected()) << c.hz << " Hz at " << c.rate;
            continue;
        }
        ASSERT_TRUE (run.detected()) << c.dbPerBlock << " dB per block";
        EXPECT_LE (run.pos, 6 * 1024 + 256) << "detected late";
        const auto n = learnedNotches (run.s);
        ASSERT_EQ (n.size(), 1u) << c.dbPerBlock;
        EXPECT_FLOAT_EQ (n[0].depthDb, c.expectDepth) << c.dbPerBlock << " dB per block at " << c.rate;
        EXPECT_NEAR (n[0].hz, c.hz, 0.1 * c.rate / 4096) << c.dbPerBlock;
        EXPECT_FLOAT_EQ (n[0].widthOct, 0.1f);
    }
}

TEST (FeedbackDetection, SlowRuleSparesVoiceHarmonicsAndMusic)
{
    const double rate = 48000;
    struct Case
    {
        const char* what;
        Signal sig;
        float pitchHz;            // 0: no tracked pitch
        bool musicReference;      // the same signal is also the music reference
        float expectNotchHz;      // 0: nothing may be notched; -1: something is
    };
    const Case cases[] = {
        { "steady tone", gentleSine (440, rate, -20), 0, false, 440 },
        { "tone on the second harmonic of the voice", gentleSine (440, rate, -20), 220, false, 0 },
        { "tone 77 cents off the voice's harmonic", gentleSine (440, rate, -20), 230, false, 440 },
        { "vowel on the tracked pitch", vowel (220, rate, -20), 220, false, 0 },
        // Its fifth and seventh partials have no overtones to mark them; only the pitch spares them.
        { "same vowel, pitch not tracked", vowel (220, rate, -20), 0, false, -1 },
        { "tone in the music", gentleSine (1500, rate, -20), 0, true, 0 },
        { "same tone, no music", gentleSine (1500, rate, -20), 0, false, 1500 },
    };
    for (const auto& c : cases)
    {
        Feed run (rate);
        run.s.voicePitchValid = c.pitchHz > 0;
        run.s.voicePitchHz = c.pitchHz;
        run.feed (c.sig, 6.0, c.musicReference ? c.sig : Signal());
        const auto n = learnedNotches (run.s);
        if (c.expectNotchHz == 0)
        {
            EXPECT_TRUE (n.empty()) << c.what << ": notched " << (n.empty() ? 0.0f : n[0].hz) << " Hz";
            EXPECT_EQ (run.s.getDetectionCount(), 0) << c.what;
        }
        else
        {
            ASSERT_FALSE (n.empty()) << c.what;
            if (c.expectNotchHz > 0)
            {
                EXPECT_NEAR (n[0].hz, c.expectNotchHz, 5.0) << c.what;
            }
        }
    }
}

TEST (FeedbackDetection, SteadyToneIsFirstCutBySixDecibels)
{
    for (float sens : { 0.0f, 0.5f, 1.0f })
    {
        Feed run (48000, sens);
        run.feed (gentleSine (2000, 48000, -20), 6.0, {}, nullptr, [&] { return run.detected(); });
        const auto n = learnedNotches (run.s);
        ASSERT_EQ (n.size(), 1u) << sens;
        EXPECT_FLOAT_EQ (n[0].depthDb, -6.0f) << sens;
    }
}

TEST (FeedbackDetection, TestModeOnlyCounts)
{
    Feed run (48000);
    run.s.testMode = true;
    run.s.postSavedNotches ({});
    std::vector<float> out;
    const auto sig = changingSine (1800, 48000, -40, 4.0);
    run.feed (sig, 0.4, {}, &out);

    EXPECT_GT (run.s.getDetectionCount(), 0);
    EXPECT_NEAR (run.s.getLastDetectedHz(), 1800.0f, 3.0f);
    EXPECT_TRUE (run.s.takeDetectedFlag());
    EXPECT_FALSE (run.s.takeDetectedFlag());
    EXPECT_TRUE (activeNotches (run.s).empty());
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ (out[i], sig ((int64_t) i)) << i;
}

TEST (FeedbackDetection, ForgettingEmptiesLearnedSlotsAndKeepsSaved)
{
    Feed run (48000);
    run.s.postSavedNotches ({ Notch { 500, -6, 0.1f, 0, 1 }, Notch {}, Notch {}, Notch { 4000, -12, 0.05f, 0, 1 } });
    run.feed (changingSine (1000, 48000, -40, 5.0), 0.2, {}, nullptr, [&] { return ! learnedNotches (run.s).empty(); });
    run.feed (changingSine (2700, 48000, -40, 5.0), 0.2, {}, nullptr, [&] { return learnedNotches (run.s).size() == 2; });
    ASSERT_EQ (learnedNotches (run.s).size(), 2u);

    run.s.requestForgetLearned();
    run.feed (silence(), 0.01);
    FeedbackSuppressor::AllNotches all;
    EXPECT_EQ (run.s.exportNotchStates (all), 2);
    EXPECT_TRUE (all[0].active && all[0].hz == 500.0f && all[0].depthDb == -6.0f);
    EXPECT_TRUE (all[3].active && all[3].hz == 4000.0f && all[3].depthDb == -12.0f && all[3].widthOct == 0.05f);
}

TEST (FeedbackDetection, LearnedNotchRecoversAfterAMinuteUnused)
{
    const double rate = 48000;
    Feed run (rate);
    run.feed (changingSine (1000, rate, -40, 5.0), 0.5, {}, nullptr, [&] { return run.detected(); });
    ASSERT_EQ (learnedNotches (run.s).size(), 1u);
    const float depth = learnedNotches (run.s)[0].depthDb;
    ASSERT_FLOAT_EQ (depth, -12.0f);
    const double actedAt = (double) run.pos / rate;

    run.feed (silence(), 59.5);
    ASSERT_EQ (learnedNotches (run.s).size(), 1u);
    EXPECT_FLOAT_EQ (learnedNotches (run.s)[0].depthDb, depth);

    // 0.2 dB per second from 60 s on: half-way after 30 more seconds, gone after 60.
    run.feed (silence(), actedAt + 90.0 - (double) run.pos / rate);
    ASSERT_EQ (learnedNotches (run.s).size(), 1u);
    EXPECT_NEAR (learnedNotches (run.s)[0].depthDb, -6.0f, 0.3f);
    run.feed (silence(), 30.5);
    EXPECT_TRUE (learnedNotches (run.s).empty());
}

TEST (FeedbackDetection, NinthHowlTakesOverTheShallowestLearnedNotch)
{
    const double rate = 48000;
    Feed run (rate);
    run.s.postSavedNotches ({ Notch { 300, -3, 0.1f, 0, 1 }, Notch {}, Notch {}, Notch {} });
    // Nine howls, one after the other; the sixth grows slowest and gets the shallowest cut.
    const double hz[] = { 700, 900, 1200, 1500, 2000, 2600, 3300, 4200, 5200 };
    const double growth[] = { 4.5, 4.5, 3.5, 4.5, 4.5, 2.5, 4.5, 4.5, 4.5 };
    for (int h = 0; h < 9; ++h)
    {
        const int before = run.s.getDetectionCount();
        run.feed (silence(), 0.2);   // lets the previous tone leave the history
        run.feed (changingSine (hz[h], rate, -40, growth[h]), 0.3, {}, nullptr,
                  [&] { return run.s.getDetectionCount() > before; });
        ASSERT_GT (run.s.getDetectionCount(), before) << hz[h];
    }
    FeedbackSuppressor::AllNotches all;
    run.s.exportNotchStates (all);
    EXPECT_TRUE (all[0].active && all[0].hz == 300.0f && all[0].depthDb == -3.0f);
    std::vector<double> learned;
    for (int i = 4; i < 12; ++i)
    {
        ASSERT_TRUE (all[(size_t) i].active) << i;
        learned.push_back (all[(size_t) i].hz);
    }
    // 2600 Hz (slot 9) was replaced by 5200 Hz.
    EXPECT_NEAR (learned[5], 5200.0, 6.0);
    for (int i : { 0, 1, 2, 3, 4, 6, 7 })
        EXPECT_NEAR (learned[(size_t) i], hz[i], 6.0) << i;
}

// The floor test against the sorted upper median it stands for, on spectra with many ties, with
// values one rounding step either side of the threshold, and on random ones.
TEST (FeedbackDetection, LocalFloorTestAgreesWithTheSortedMedian)
{
    const auto median = [] (const std::vector<float>& sp, int k) {
        std::vector<float> v;
        for (int d = 3; d <= 12; ++d)
            v.insert (v.end(), { sp[(size_t) (k - d)], sp[(size_t) (k + d)] });
        std::sort (v.begin(), v.end());
        return v[10];
    };
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> level (-120.0f, 0.0f);
    std::uniform_int_distribution<int> step (0, 3);
    int checked = 0, within = 0;
    for (int trial = 0; trial < 4000; ++trial)
    {
        std::vector<float> sp (25);
        const int kind = trial % 4;
        for (auto& x : sp)
            x = kind == 0 ? level (rng) : kind == 1 ? -60.0f + 10.0f * (float) step (rng) : std::round (level (rng) / 4.0f) * 4.0f;
        const int k = 12;
        const float m = median (sp, k);
        const float heights[] = { 10.0f, 15.0f, 20.0f, 12.5f };
        for (float h : heights)
        {
            // v near the median plus the height: exactly there, and one float either side.
            const float at = m + h;
            for (float v : { at, std::nextafter (at, 1000.0f), std::nextafter (at, -1000.0f), sp[(size_t) k], level (rng) })
            {
                const bool expected = v - m < h;
                ASSERT_EQ (mirel::dsp::withinOfLocalFloor (sp.data(), k, v, h), expected) << trial << " " << v << " " << h;
                ++checked;
                within += expected ? 1 : 0;
            }
        }
    }
    // Both answers came up often.
    EXPECT_GT (within, checked / 5);
    EXPECT_LT (within, checked * 4 / 5);
}
