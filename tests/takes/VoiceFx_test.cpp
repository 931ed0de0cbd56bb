// The take's extra voice effects: reading them, the region sends, what the processor adds (echo
// repeats, send levels, reverb with its dry part removed), chunked renders and the harmony note.
#include "Signals.h"
#include "services/JsonFields.h"
#include "takes/VoiceFx.h"
#include "takes/analysis/PitchAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
constexpr double rate = 48000.0;
constexpr double twoPi = 6.283185307179586;

juce::var parse (const juce::String& text)
{
    juce::var v;
    EXPECT_TRUE (parseJsonSafely (text, v).wasOk()) << text;
    return v;
}

int at (double seconds) { return (int) std::lround (seconds * rate); }

// A 1 kHz (or other) tone of the amplitude over [from, from + length) seconds, silence elsewhere.
std::vector<float> burst (double total, double from, double length, double hz = 1000.0, float amplitude = 0.5f)
{
    std::vector<float> x ((size_t) at (total));
    for (int i = at (from); i < at (from + length); ++i)
        x[(size_t) i] = amplitude * (float) std::sin (twoPi * hz * (i - at (from)) / rate);
    return x;
}

double peak (const std::vector<float>& x, double from, double to)
{
    double p = 0.0;
    for (int i = at (from); i < at (to) && i < (int) x.size(); ++i)
        p = std::max (p, (double) std::abs (x[(size_t) i]));
    return p;
}

struct Rendered
{
    std::vector<float> left, right;
};

Rendered run (const VoiceFx& fx, const std::vector<RegionSend>& sends, const std::vector<float>& voice, int block = 1000)
{
    Rendered out { voice, voice };
    VoiceFxProcessor processor;
    processor.prepare (rate, fx, sends, 0);
    for (int pos = 0; pos < (int) voice.size(); pos += block)
        processor.process (out.left.data() + pos, out.right.data() + pos, std::min (block, (int) voice.size() - pos), pos);
    return out;
}

RegionSend send (double from, double to, float reverb, float echo) { return { at (from), at (to), reverb, echo }; }

TEST (VoiceFx, ReadsTheChainAndTheSends)
{
    const std::pair<const char*, VoiceFx> cases[] = {
        { "{}", {} },
        { "[1]", {} },
        { "{\"GAIN\": 3}", {} },
        { "{\"X_HARMONY\": 7, \"X_DOUBLER\": -5}", { 0, 0, 5, 50 } },
        { "{\"X_DOUBLER\": 40, \"X_EXCITER\": 250, \"X_HARMONY\": 2, \"X_HARMONY_MIX\": -1}", { 40, 100, 2, 0 } },
        { "{\"X_HARMONY\": \"3\", \"X_HARMONY_MIX\": 75.5}", { 0, 0, 3, 75.5f } },
    };
    for (const auto& [chain, expected] : cases)
    {
        const auto fx = readVoiceFx (parse (chain));
        EXPECT_EQ (fx.doubler, expected.doubler) << chain;
        EXPECT_EQ (fx.exciter, expected.exciter) << chain;
        EXPECT_EQ (fx.harmony, expected.harmony) << chain;
        EXPECT_EQ (fx.harmonyMix, expected.harmonyMix) << chain;
    }

    TakeEdit edit;
    edit.regions = { { 1.0, 2.0, 3.0f, 0.0f, 0.0f, 0.0f }, { 2.5, 3.00001, 0.0f, 0.0f, 0.0f, 40.0f }, { 4.0, 5.0, 0.0f, 0.0f, 25.0f, 50.0f } };
    const auto sends = buildRegionSends (edit, rate);
    ASSERT_EQ (sends.size(), 2u);
    EXPECT_EQ (sends[0].start, 120000);
    EXPECT_EQ (sends[0].end, 144000);
    EXPECT_EQ (sends[0].reverb, 0.0f);
    EXPECT_FLOAT_EQ (sends[0].echo, 0.4f);
    EXPECT_EQ (sends[1].start, 192000);
    EXPECT_FLOAT_EQ (sends[1].reverb, 0.25f);
    EXPECT_FLOAT_EQ (sends[1].echo, 0.5f);
}

TEST (VoiceFx, InactiveLeavesTheVoiceUntouched)
{
    const auto voice = mireltest::harmonicVoice (at (1.0), 200.0, rate);
    VoiceFxProcessor processor;
    processor.prepare (rate, readVoiceFx (parse ("{}")), {}, 0);
    EXPECT_FALSE (processor.isActive());
    const auto out = run ({}, {}, voice);
    EXPECT_EQ (out.left, voice);
    EXPECT_EQ (out.right, voice);
}

// The echo's band (a 5000 Hz low-pass less its 250 Hz low-pass) at a frequency, as a gain.
double bandGain (double hz)
{
    const auto onePole = [] (double corner, double w) {
        const double c = 1.0 - std::exp (-twoPi * corner / rate);
        return std::complex<double> (c) / (1.0 - (1.0 - c) * std::polar (1.0, -w));
    };
    const double w = twoPi * hz / rate;
    const auto fast = onePole (5000.0, w);
    return std::abs (fast * (1.0 - onePole (250.0, w)));
}

double rmsOver (const std::vector<float>& x, double from, double length)
{
    return mireltest::rms (x, (size_t) at (from), (size_t) at (from + length));
}

TEST (VoiceFx, EchoRepeatsAlternateAndFade)
{
    const auto voice = burst (3.0, 0.5, 0.03);
    const auto out = run ({}, { send (0.2, 1.0, 0.0f, 1.0f) }, voice);
    const double input = rmsOver (voice, 0.5, 0.03);
    double last = 0.0;
    for (int k = 1; k <= 5; ++k)
    {
        const double t = 0.5 + 0.375 * k;
        const auto& on = k % 2 == 1 ? out.left : out.right;
        const auto& off = k % 2 == 1 ? out.right : out.left;
        const double level = rmsOver (on, t, 0.03);
        EXPECT_LT (rmsOver (off, t, 0.03), level * 1e-3) << k;
        // The first is 0.7 x half the sum of both channels, every later one 0.45 x the last; each
        // passes the band once more.
        const double expected = k == 1 ? 0.7 * input : 0.45 * last;
        EXPECT_NEAR (20.0 * std::log10 (level / expected), 20.0 * std::log10 (bandGain (1000.0)), 0.5) << k;
        last = level;
    }
    // Nothing between the repeats.
    EXPECT_LT (peak (out.left, 0.53, 0.87), 1e-3);

    // A 50 Hz tone is held back by the band.
    const auto low = run ({}, { send (0.2, 1.0, 0.0f, 1.0f) }, burst (2.0, 0.5, 0.2, 50.0));
    EXPECT_LT (peak (low.left, 0.9, 1.05), 0.7 * 0.5 * 0.25);
}

TEST (VoiceFx, SendLevelsAreWeightedNotAdded)
{
    // Inside the overlap the larger level wins: the same as that send alone.
    const auto voice = burst (2.0, 0.6, 0.1);
    const auto both = run ({}, { send (0.2, 1.0, 0.2f, 0.3f), send (0.5, 0.8, 0.6f, 0.8f) }, voice);
    const auto larger = run ({}, { send (0.5, 0.8, 0.6f, 0.8f) }, voice);
    EXPECT_EQ (both.left, larger.left);
    EXPECT_EQ (both.right, larger.right);

    // A 10 ms send over a steady tone: its echo is one raised-cosine bump of the send level.
    const auto tone = burst (1.5, 0.0, 1.5);
    const auto out = run ({}, { send (0.5, 0.51, 0.0f, 1.0f) }, tone);
    std::vector<double> echo;
    for (int i = at (0.85); i < at (0.91); ++i)
        echo.push_back (out.left[(size_t) i] - tone[(size_t) i]);
    std::vector<double> envelope; // peak per 1 ms
    for (size_t i = 0; i + 48 <= echo.size(); i += 48)
    {
        double p = 0.0;
        for (size_t j = i; j < i + 48; ++j)
            p = std::max (p, std::abs (echo[j]));
        envelope.push_back (p);
    }
    const auto top = (size_t) (std::max_element (envelope.begin(), envelope.end()) - envelope.begin());
    EXPECT_NEAR ((double) top, 30.0, 2.0); // 0.88 s: the middle of the send, 375 ms on
    EXPECT_NEAR (envelope[top], 0.7 * 0.5 * 0.95, 0.03);
    for (size_t i = 1; i < envelope.size(); ++i)
    {
        if (i <= top - 1)
        {
            EXPECT_LE (envelope[i - 1], envelope[i] + 0.01) << i;
        }
        else if (i > top + 1)
        {
            EXPECT_LE (envelope[i], envelope[i - 1] + 0.01) << i;
        }
    }
    EXPECT_LT (envelope.front(), 0.01);
    EXPECT_LT (envelope.back(), 0.01);
}

TEST (VoiceFx, ExciterAddsUpperHarmonicsOnly)
{
    const auto tone = burst (1.0, 0.0, 1.0, 3500.0, 0.3f);
    VoiceFx fx;
    fx.exciter = 100.0f;
    const auto out = run (fx, {}, tone);
    std::vector<float> added (tone.size());
    for (size_t i = 0; i < tone.size(); ++i)
        added[i] = out.left[i] - tone[i];
    const int from = at (0.5), n = at (0.4);
    const double fundamental = mireltest::toneAmplitude (tone, from, n, 3500.0, rate);
    // The second harmonic appears; the tone itself and what lies under 3 kHz stay as they were.
    EXPECT_GT (mireltest::toneAmplitude (added, from, n, 7000.0, rate), fundamental * 0.01);
    EXPECT_LT (mireltest::toneAmplitude (added, from, n, 3500.0, rate), fundamental * 0.12);
    EXPECT_LT (mireltest::toneAmplitude (added, from, n, 1000.0, rate), fundamental * 1e-3);
    EXPECT_EQ (out.left, out.right);
}

TEST (VoiceFx, ReverbAddsOnlyTheWetSignal)
{
    const auto voice = burst (2.0, 0.5, 0.01);
    const auto out = run ({}, { send (0.2, 1.0, 1.0f, 0.0f) }, voice);
    // The dry click passes unchanged until the 22 ms pre-delay is over; the tail comes after.
    for (int i = at (0.5); i < at (0.515); ++i)
        ASSERT_NEAR (out.left[(size_t) i], voice[(size_t) i], 1e-6) << i;
    EXPECT_GT (peak (out.left, 0.6, 1.5), 1e-3);
    EXPECT_GT (peak (out.right, 1.2, 1.9), 1e-5); // the tail runs on after the region
}

TEST (VoiceFx, ChunksAgreeWithOneRender)
{
    const int total = at (20.0), split = at (10.0) + 123;
    auto voice = mireltest::harmonicVoice (total, 180.0, rate);
    VoiceFx fx;
    fx.doubler = 60.0f;
    const std::vector<RegionSend> sends { send (10.2, 12.0, 0.5f, 0.0f), send (12.5, 13.0, 0.0f, 0.6f), send (15.0, 16.0, 0.3f, 0.4f) };

    Rendered whole { voice, voice }, chunked { voice, voice };
    VoiceFxProcessor one, first, second;
    one.prepare (rate, fx, sends, 0);
    one.process (whole.left.data(), whole.right.data(), split, 0);
    second.prepare (rate, fx, sends, split);
    for (int k = 0; k < VoiceReverb::numLines; ++k)
        EXPECT_EQ (one.getReverb().getFdnPhase (k), second.getReverb().getFdnPhase (k)) << k;
    EXPECT_EQ (one.doublerDelays (split), second.doublerDelays (split));
    one.process (whole.left.data() + split, whole.right.data() + split, total - split, split);

    first.prepare (rate, fx, sends, 0);
    for (int pos = 0; pos < split; pos += 777)
        first.process (chunked.left.data() + pos, chunked.right.data() + pos, std::min (777, split - pos), pos);
    for (int pos = split; pos < total; pos += 1500)
        second.process (chunked.left.data() + pos, chunked.right.data() + pos, std::min (1500, total - pos), pos);

    EXPECT_EQ (std::vector<float> (whole.left.begin(), whole.left.begin() + split),
               std::vector<float> (chunked.left.begin(), chunked.left.begin() + split));
    const int from = split + at (0.375);
    for (int i = from; i < total; ++i)
    {
        ASSERT_EQ (whole.left[(size_t) i], chunked.left[(size_t) i]) << i;
        ASSERT_EQ (whole.right[(size_t) i], chunked.right[(size_t) i]) << i;
    }
    EXPECT_NE (whole.left, voice); // the effects did something
}

TEST (VoiceFx, HarmonyFollowsTheEditedNote)
{
    KeyScale cMajor;
    cMajor.mask = 0x0ab5; // C D E F G A B
    pitchanalysis::Note note;
    note.id = 1200;
    note.centerMidi = 64.2f;

    TakeEdit none, shifted, corrected;
    TakeEdit::NoteEdit edit;
    edit.id = 1200;
    edit.pitchShiftCents = 100.0f;
    shifted.setNoteEdit (edit);
    edit.pitchShiftCents = 0.0f;
    edit.centerCorrection = 100.0f;
    corrected.setNoteEdit (edit);

    struct Case
    {
        const TakeEdit* edit;
        int expected[5]; // 3rd up, 5th up, 3rd down, octave down, octave up
    };
    const Case cases[] = { { &none, { 67, 71, 60, 52, 76 } },
                           { &shifted, { 69, 72, 62, 53, 77 } },
                           { &corrected, { 67, 71, 60, 52, 76 } } };
    for (const auto& c : cases)
        for (int interval = 0; interval < 5; ++interval)
            EXPECT_EQ (note.harmonyMidi (*c.edit, cMajor, interval), c.expected[interval]) << interval;

    // Correction starts the harmony from the nearest key note: 61.4 is taken as D (62), not C#.
    note.centerMidi = 61.4f;
    EXPECT_EQ (note.harmonyMidi (corrected, cMajor, 0), 65);
    EXPECT_EQ (note.harmonyMidi (corrected, cMajor, 4), 74);
}
} // namespace
