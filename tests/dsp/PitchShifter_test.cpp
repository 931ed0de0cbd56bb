/*
 * Exercises the pitch shifter on synthetic voices, speech, sines, noise and silence, and judges
 * the output against the delayed input, a target pitch or a second run. A typical test renders a
 * signal, configures and prepares a shifter, feeds it samples with a period taken from a detector
 * or from the known pitch, and then measures what came out. The shifter's settings are plain
 * members written before the process() calls they apply to, and output sample k belongs to input
 * sample k minus getLatency(). Where the tune configuration is used, it is applied before prepare.
 */
#include "dsp/PitchCorrection.h"
#include "dsp/PitchDetector.h"
#include "dsp/PitchShifter.h"

#include "support/PitchContour.h"
#include "support/Signals.h"
#include "support/SpokenVoice.h"
#include "support/SungVoice.h"

#include <aubio/aubio.h>
#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;
// The sine, pitch-reading and shifting helpers below take this rate for granted, so a signal
// rendered at another rate must not be passed to them. Tests that vary the rate pass their own to
// prepare and makeVoice.
constexpr double rate = 48000.0;

using mireltest::Formant;
using mireltest::glottalFlow;

// Both values are in Hz. It stays an aggregate so that a test can write a vowel as { { 500, 80 },
// { 1500, 100 } }; makeVoice turns each entry into a filter at its own sample rate.
struct FormantSpec
{
    double hz, bandwidth;
};

// A sung vowel: glottal pulses through cascaded formants, scaled to the given peak.
std::vector<float> makeVoice (double f0, double seconds, std::vector<FormantSpec> formants = { { 500, 80 }, { 1500, 100 }, { 2500, 150 } },
                              float peak = 0.3f, double sampleRate = rate)
{
    // The length is truncated to whole samples: 1.5 s at 48 kHz gives 72000.
    const int n = (int) (seconds * sampleRate);
    std::vector<double> x ((size_t) n);
    // The filters carry state from sample to sample, so each call builds its own set and two calls
    // with the same arguments give the same voice.
    std::vector<Formant> tract;
    for (auto& f : formants)
        tract.emplace_back (f.hz, f.bandwidth, sampleRate);

    // The phase counts in cycles, not radians, and is wrapped into [0, 1) after each sample so
    // that it keeps its precision over long signals.
    double phase = 0.0, lastFlow = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double flow = glottalFlow (phase);
        // The step in flow is multiplied by the samples per period, which makes it a slope per
        // cycle rather than per sample. The source level then does not fall as the pitch drops or
        // the rate rises: at 200 Hz and 48 kHz the factor is 240.
        double v = (flow - lastFlow) * sampleRate / f0; // flow derivative
        lastFlow = flow;
        for (auto& f : tract)
            v = f.process (v);
        x[(size_t) i] = v;
        phase += f0 / sampleRate;
        phase -= std::floor (phase);
    }

    // The peak is searched from the second quarter on, so the filters' start-up does not set the
    // scale; samples in the first quarter may therefore exceed the requested peak. The tiny
    // starting value keeps the division below defined when the signal is silent.
    double maxAbs = 1e-12;
    for (int i = n / 4; i < n; ++i)
        maxAbs = std::max (maxAbs, std::abs (x[(size_t) i]));
    std::vector<float> out ((size_t) n);
    for (int i = 0; i < n; ++i)
        out[(size_t) i] = (float) (x[(size_t) i] / maxAbs * peak);
    return out;
}

// The phase is computed from the sample index instead of being accumulated, so no rounding error
// builds up along the signal.
std::vector<float> makeSine (double hz, double seconds, float amplitude = 0.3f)
{
    std::vector<float> x ((size_t) (seconds * rate));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = amplitude * (float) std::sin (twoPi * hz * (double) i / rate);
    return x;
}

// Signed distance, positive when hz lies above the reference: 440 against 220 gives 1200. A hz of
// 0, which is what median returns when nothing was voiced, gives minus infinity and so fails any
// nearness check.
double cents (double hz, double reference)
{
    return 1200.0 * std::log2 (hz / reference);
}

// Takes a copy because sorting reorders it. An even count gives the upper of the two middle
// values, so { 1, 2, 3, 4 } gives 3, and an empty list gives 0, which callers can tell from a real
// pitch.
double median (std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}

// Median fundamental over [from, to) seconds, by the project's detector.
double detectorPitch (const std::vector<float>& x, double from, double to)
{
    // A fresh detector each time, so no reading depends on a signal measured earlier.
    PitchDetector detector;
    detector.prepare (rate);
    std::vector<double> found;
    const int block = 256;
    // A remainder shorter than a block at the end is not analysed.
    for (size_t start = 0; start + block <= x.size(); start += block)
    {
        detector.analyse (x.data() + start, block);
        // A reading is dated by the end of its block, while the detector's frame reaches back
        // before that. Readings just after `from` therefore still reflect some earlier audio, so
        // `from` should leave a margin after a start or a change.
        const double t = (double) (start + block) / rate;
        if (t >= from && t < to && detector.voiced())
            found.push_back (detector.pitchHz());
    }
    return median (found);
}

// Median fundamental over [from, to) seconds, by aubio's YIN.
double aubioPitch (const std::vector<float>& x, double from, double to)
{
    // aubio collects the 2048-sample window itself; each call hands it just the 256 new samples,
    // which is why the input vector has the length of the hop.
    const uint_t window = 2048, hop = 256;
    aubio_pitch_t* pitch = new_aubio_pitch ("yin", window, hop, (uint_t) rate);
    aubio_pitch_set_unit (pitch, "Hz");
    fvec_t* in = new_fvec (hop);
    fvec_t* out = new_fvec (1);
    std::vector<double> found;
    for (size_t start = 0; start + hop <= x.size(); start += hop)
    {
        for (uint_t k = 0; k < hop; ++k)
            fvec_set_sample (in, x[start + k], k);
        aubio_pitch_do (pitch, in, out);
        const double t = (double) (start + hop) / rate;
        // Estimates aubio is unsure of are dropped, so a few bad frames cannot shift the median.
        // If none qualifies, the result is 0.
        if (t >= from && t < to && aubio_pitch_get_confidence (pitch) > 0.8f)
            found.push_back (fvec_get_sample (out, 0));
    }
    // aubio is a C library and its objects are freed by hand, so a return added above this point
    // would have to free them too.
    del_fvec (out);
    del_fvec (in);
    del_aubio_pitch (pitch);
    return median (found);
}

// Runs the shifter over a whole signal in blocks; the period comes from the project's detector
// (as in the voice chain) or, when fixedPeriod > 0, is that value throughout.
std::vector<float> shiftSignal (PitchShifter& shifter, const std::vector<float>& x, float ratio, float formant,
                                float fixedPeriod = 0.0f)
{
    // The detector is new for each call, but the shifter belongs to the caller, who must have
    // configured and prepared it at the shared rate. Its state carries on from whatever it
    // processed before.
    PitchDetector detector;
    detector.prepare (rate);
    std::vector<float> y (x.size());
    const int block = 256;
    for (size_t start = 0; start < x.size(); start += block)
    {
        // The last block is shortened instead of dropped, so the output has exactly the length of
        // the input.
        const int n = (int) std::min<size_t> (block, x.size() - start);
        // The whole block is analysed before its first sample is shifted, so the period request
        // can already reflect up to 256 samples that the shifter has yet to receive.
        detector.analyse (x.data() + start, n);
        shifter.active = true;
        shifter.ratio = ratio;
        // The size of the shift without its direction: a ratio of 0.5 and one of 2 both give 1200.
        // It has to be kept in step with ratio by whoever sets the two.
        shifter.shiftCents = std::abs (1200.0f * std::log2 (ratio));
        shifter.formant = formant;
        // The period is in samples, 218.18 for 220 Hz at 48 kHz, and 0 stands for no period.
        // Testing voiced() first also keeps an unvoiced reading of 0 Hz out of the division.
        shifter.periodRequest = fixedPeriod > 0.0f ? fixedPeriod
                                                   : (detector.voiced() ? (float) (rate / detector.pitchHz()) : 0.0f);
        for (int k = 0; k < n; ++k)
            y[start + (size_t) k] = shifter.process (x[start + (size_t) k]);
    }
    return y;
}

void makeTuneShifter (PitchShifter& s)
{
    // The configuration goes in before prepare, the order used wherever the tune shifter is set up
    // here.
    PitchCorrection::configureTuneShifter (s);
    s.prepare (rate);
}

// Amplitude envelope |analytic signal| of x[from, from + length).
std::vector<double> hilbertEnvelope (const std::vector<float>& x, size_t from, size_t length)
{
    // Finds the smallest power of two that holds the length, at least 2. The 52800 samples of the
    // low-voice test need order 16, or 65536 points, and the rest of the buffer stays zero.
    int order = 1;
    while ((size_t) (1 << order) < length)
        ++order;
    const int size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<std::complex<float>> a ((size_t) size), b ((size_t) size);
    for (size_t k = 0; k < length; ++k)
        a[k] = x[from + k];
    fft.perform (a.data(), b.data(), false);
    // Doubling the positive frequencies and clearing the negative ones leaves the analytic signal,
    // whose real part is the input. Bin 0 and bin size / 2 have no mirror image and must stay as
    // they are.
    for (int k = 1; k < size / 2; ++k)
        b[(size_t) k] *= 2.0f;
    for (int k = size / 2 + 1; k < size; ++k)
        b[(size_t) k] = 0.0f;
    fft.perform (b.data(), a.data(), true);
    // The zero padding is cut off again. Values near both ends are still disturbed by the abrupt
    // cut of the signal, so a caller should discard a margin there.
    std::vector<double> env (length);
    for (size_t k = 0; k < length; ++k)
        env[k] = std::abs (a[k]);
    return env;
}

using mireltest::rms;
} // namespace

// ---------------------------------------------------------------- identity and latency

TEST (PitchShifter, LatencyIsFifteenMilliseconds)
{
    // The expected window is 15 ms rounded to whole samples: 44100 Hz gives 661.5, hence 662. At
    // 4000 Hz that rule would give 60, but the expectation is 720, the 48 kHz length.
    struct Case
    {
        double rate;
        int window;
    };
    for (const auto c : { Case { 48000.0, 720 }, Case { 44100.0, 662 }, Case { 96000.0, 1440 }, Case { 4000.0, 720 } })
    {
        PitchShifter s;
        s.prepare (c.rate);
        EXPECT_EQ (s.getLatency(), c.window) << c.rate;
    }
}

// With a shift too small to matter, or with the shifter inactive, the output has to be the input
// bit for bit and not merely close to it. Any resampling or grain overlap left in the path would
// show up as mismatches.
TEST (PitchShifter, UnshiftedTuneShifterIsTheDelayedInput)
{
    struct Case
    {
        const char* name;
        std::vector<float> input;
        bool active;
        float period;
    };
    // The voices lie on both sides of the grain half: 220 Hz has a period of 218 samples, 98 Hz
    // one of about 490.
    std::vector<Case> cases {
        { "voice 220 Hz", makeVoice (220.0, 1.0), true, (float) (rate / 220.0) },
        { "voice 98 Hz", makeVoice (98.0, 1.0), true, (float) (rate / 98.0) },
        { "sine 440 Hz, inactive", makeSine (440.0, 0.5), false, (float) (rate / 440.0) },
    };

    for (auto& c : cases)
    {
        PitchShifter s;
        makeTuneShifter (s);
        const int latency = s.getLatency();
        s.active = c.active;
        s.periodRequest = c.period;
        // The ratio is deliberately not exactly 1, so a shift that leaked into the output would
        // change samples. The settings are written once because nothing in the loop needs them to
        // change.
        s.ratio = std::pow (2.0f, 2.0f / 1200.0f); // 2 cents: below the dry threshold
        s.shiftCents = 2.0f;
        int mismatches = 0;
        for (size_t k = 0; k < c.input.size(); ++k)
        {
            const float y = s.process (c.input[k]);
            // Before the first latency samples have passed, the delay line has nothing to give and
            // the expected output is exact silence.
            const float expected = k >= (size_t) latency ? c.input[k - (size_t) latency] : 0.0f;
            mismatches += y != expected;
        }
        EXPECT_EQ (mismatches, 0) << c.name;
        EXPECT_EQ (s.getMix(), 0.0f) << c.name;
    }
}

// Runs a semitone up, then silence, then the same voice unshifted through one shifter. Nothing is
// reset in between, so the exact output at the end shows that the shifter finds its own way back.
TEST (PitchShifter, ReturnsToTheExactDelayedInputAfterAShift)
{
    PitchShifter s;
    makeTuneShifter (s);
    const int latency = s.getLatency();
    const auto voice = makeVoice (196.0, 1.0);
    std::vector<float> x;
    x.insert (x.end(), voice.begin(), voice.end());    // shifted
    x.insert (x.end(), (size_t) (0.5 * rate), 0.0f);  // silence: the fade ends, drift returns to 0
    x.insert (x.end(), voice.begin(), voice.end());    // unshifted again

    // Index of the first unshifted sample: 48000 of voice plus 24000 of silence gives 72000.
    const size_t second = voice.size() + (size_t) (0.5 * rate);
    std::vector<float> y (x.size());
    float mixDuringShift = 0.0f;
    for (size_t k = 0; k < x.size(); ++k)
    {
        const bool shifted = k < voice.size();
        s.active = true;
        // The silence carries no period, as it would with a detector, while both voiced parts give
        // the exact one.
        s.periodRequest = (k < voice.size() || k >= second) ? (float) (rate / 196.0) : 0.0f;
        s.ratio = shifted ? std::pow (2.0f, 1.0f / 12.0f) : 1.0f;
        s.shiftCents = shifted ? 100.0f : 0.0f;
        y[k] = s.process (x[k]);
        // The mix has to be read on the last shifted sample, because the settings that follow let
        // it fade away.
        if (k == voice.size() - 1)
            mixDuringShift = s.getMix();
    }
    EXPECT_EQ (mixDuringShift, 1.0f);
    EXPECT_EQ (s.getDrift(), 0.0);

    // The comparison starts at the second note's first input sample, so its first latency samples
    // are still checked against the delayed silence.
    int mismatches = 0;
    for (size_t k = second; k < x.size(); ++k)
        mismatches += y[k] != x[k - (size_t) latency];
    EXPECT_EQ (mismatches, 0);
}

// ---------------------------------------------------------------- pitch accuracy

struct AccuracyCase
{
    // The input pitch, the factor it is multiplied by, and the configuration: crossfade true
    // applies the tune shifter's setup before prepare, false leaves the shifter at its defaults.
    double f0;
    double ratio;
    bool crossfade;
};

// Holds nothing itself; it ties the case list to two test bodies, the steady pitch check and the
// vibrato check further down, so a case added to the list runs in both.
class PitchShifterAccuracy : public ::testing::TestWithParam<AccuracyCase>
{
};

TEST_P (PitchShifterAccuracy, FundamentalWithinFiveCentsOfTheTarget)
{
    const auto c = GetParam();
    const auto voice = makeVoice (c.f0, 1.5);
    PitchShifter s;
    if (c.crossfade)
        PitchCorrection::configureTuneShifter (s);
    s.prepare (rate);
    // The exact period is given instead of a detected one, so an error here comes from the shifter
    // and not from period tracking.
    const auto y = shiftSignal (s, voice, (float) c.ratio, 1.0f, (float) (rate / c.f0));

    const double target = c.f0 * c.ratio;
    // Two separate estimators measure the output, so a quirk of one cannot pass a wrong pitch.
    // Both skip the first 0.4 s, where the shift is still setting in.
    const double ours = detectorPitch (y, 0.4, 1.5);
    const double aubio = aubioPitch (y, 0.4, 1.5);
    // These stop the test on a result of 0, meaning no usable reading, before it enters a
    // logarithm.
    ASSERT_GT (ours, 0.0);
    ASSERT_GT (aubio, 0.0);
    EXPECT_NEAR (cents (ours, target), 0.0, 5.0) << "detector " << ours << " Hz, target " << target;
    EXPECT_NEAR (cents (aubio, target), 0.0, 5.0) << "aubio " << aubio << " Hz, target " << target;
}

// The targets run from 75 Hz (100 x 0.75) to 660 Hz (330 x 2). A new case should keep its target
// well inside 70 to 1000 Hz, the ends of the detector's search, with room for the 50 cents of
// vibrato that the second test adds.
INSTANTIATE_TEST_SUITE_P (
    Ratios, PitchShifterAccuracy,
    ::testing::Values (AccuracyCase { 196.0, 0.5, false }, AccuracyCase { 262.0, 0.5, true },
                       AccuracyCase { 147.0, 0.75, false }, AccuracyCase { 220.0, 0.8409, true },
                       AccuracyCase { 110.0, 0.9439, true }, AccuracyCase { 100.0, 0.75, false },
                       AccuracyCase { 82.0, 1.3348, true }, AccuracyCase { 220.0, 1.0293, true },
                       AccuracyCase { 110.0, 1.1892, false }, AccuracyCase { 220.0, 1.2599, false },
                       AccuracyCase { 150.0, 1.4983, true }, AccuracyCase { 220.0, 1.5, false },
                       AccuracyCase { 140.0, 2.0, true }, AccuracyCase { 330.0, 2.0, false }));

// ---------------------------------------------------------------- formants

namespace
{
// Frequency of the spectral-envelope peak within [lo, hi] Hz: the power of each harmonic of
// f0 from the averaged spectrum, and a parabola through the log power of the strongest
// harmonic and its two neighbours.
double envelopePeakHz (const std::vector<float>& x, double f0, double from, double to, double lo, double hi)
{
    // 8192 points at 48 kHz make bins of 5.86 Hz, fine enough to separate the harmonics of the low
    // voices used here. The frame buffer is twice that long because JUCE's frequency-only
    // transform works in place and needs the room.
    constexpr int order = 13, size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<double> power (size / 2 + 1, 0.0);
    std::vector<float> frame (2 * size);
    for (size_t start = (size_t) (from * rate); start + size <= (size_t) (to * rate); start += size / 4)
    {
        // The previous transform left its magnitudes in this buffer, so it is cleared before the
        // next frame goes in.
        std::fill (frame.begin(), frame.end(), 0.0f);
        for (int k = 0; k < size; ++k)
            frame[(size_t) k] = x[start + (size_t) k] * (float) (0.5 - 0.5 * std::cos (twoPi * k / size));
        fft.performFrequencyOnlyForwardTransform (frame.data());
        // The powers are summed and not divided by the number of frames. That only adds a constant
        // to each logarithm, which affects neither the comparison nor the parabola.
        for (int k = 0; k <= size / 2; ++k)
            power[(size_t) k] += (double) frame[(size_t) k] * frame[(size_t) k];
    }

    const double binHz = rate / size;
    // Sums the bins within 0.3 of the fundamental around harmonic h, so neighbouring bands cannot
    // overlap. For h = 6 at 150 Hz that is 855 to 945 Hz, bins 146 to 161. The small starting
    // value keeps the logarithm finite for an empty band.
    auto harmonicPower = [&] (int h) {
        double sum = 1e-30;
        for (int k = (int) std::ceil ((h - 0.3) * f0 / binHz); k <= (int) ((h + 0.3) * f0 / binHz); ++k)
            sum += power[(size_t) k];
        return std::log (sum);
    };
    // The search starts at the first harmonic at or above lo. lo must lie above f0, because
    // harmonic best - 1 is read below and the band of harmonic 0 would begin at a negative bin;
    // likewise hi must leave room for one more harmonic under half the rate.
    int best = (int) std::ceil (lo / f0);
    for (int h = best + 1; h * f0 <= hi; ++h)
        if (harmonicPower (h) > harmonicPower (best))
            best = h;
    // The vertex of the parabola through three points. With log powers 1, 2 and 1.5 the curvature
    // is -1.5 and the offset 0.5 * (1 - 1.5) / -1.5 = 0.167, so harmonic 6 of 150 Hz gives 925 Hz.
    const double a = harmonicPower (best - 1), b = harmonicPower (best), c = harmonicPower (best + 1);
    const double curvature = a - 2.0 * b + c;
    // A strongest harmonic at the edge of the range may have a stronger neighbour outside it. The
    // points may then not form a peak, so the offset is dropped or held to half a harmonic.
    const double offset = curvature < 0.0 ? std::clamp (0.5 * (a - c) / curvature, -0.5, 0.5) : 0.0;
    return (best + offset) * f0;
}
} // namespace

// The formant factor alone should place the envelope, whatever the pitch ratio does, so the
// expected peak is the input's peak times formant. The pitch is checked as well, since moving the
// envelope must not move the fundamental.
TEST (PitchShifter, FormantFactorMovesTheEnvelopePeak)
{
    struct Case
    {
        float formant;
        float ratio;
    };
    // 900 Hz is exactly the sixth harmonic of 150 Hz, so the input's envelope peak falls on a
    // harmonic that can be measured directly.
    const double f0 = 150.0, formantHz = 900.0;
    const auto voice = makeVoice (f0, 1.5, { { formantHz, 100.0 } });
    // The input goes through the same measurement as the output, so a bias of the method largely
    // cancels in their ratio. The assertion makes sure the method finds the known formant before
    // anything is judged by it.
    const double inputPeak = envelopePeakHz (voice, f0, 0.4, 1.5, 500.0, 2500.0);
    ASSERT_NEAR (inputPeak / formantHz, 1.0, 0.04) << inputPeak;

    // Three cases move just the envelope and two move pitch and envelope together. The expected
    // peaks run from 648 Hz (0.72 x 900) to 1350 Hz (1.5 x 900), inside the searched range of 500
    // to 2500 Hz.
    for (const auto c : { Case { 0.8f, 1.0f }, Case { 1.25f, 1.0f }, Case { 1.5f, 1.0f }, Case { 1.26f, 1.2246f },
                          Case { 0.72f, 0.7492f } })
    {
        PitchShifter s;
        makeTuneShifter (s);
        const auto y = shiftSignal (s, voice, c.ratio, c.formant);
        // The harmonics of the output are spaced by the shifted fundamental, so that is the
        // spacing the measurement has to be given.
        const double peak = envelopePeakHz (y, f0 * c.ratio, 0.4, 1.5, 500.0, 2500.0);
        EXPECT_NEAR (peak / inputPeak, c.formant, 0.04 * c.formant) << "formant " << c.formant << " ratio " << c.ratio;
        EXPECT_NEAR (cents (detectorPitch (y, 0.4, 1.5), f0 * c.ratio), 0.0, 5.0) << "formant " << c.formant;
    }
}

// ---------------------------------------------------------------- low voices

// Below about 134 Hz at 48 kHz a period is longer than the grain half, so neighbouring grains
// cannot reach each other's centre. The level must still not dip between them.
TEST (PitchShifter, LowVoicesKeepASteadyLevel)
{
    // The periods run from 369 samples at 130 Hz to 686 at 70 Hz, each beyond the 360 samples of
    // half a window.
    for (const double f0 : { 70.0, 85.0, 100.0, 115.0, 130.0 })
        for (const double shift : { -50.0, 30.0, 100.0 })
        {
            // A sine has a constant envelope, so a dip in the output can only come from the
            // shifter.
            const auto x = makeSine (f0, 1.5);
            PitchShifter s;
            makeTuneShifter (s);
            const float ratio = (float) std::pow (2.0, shift / 1200.0);
            const auto y = shiftSignal (s, x, ratio, 1.0f, (float) (rate / f0));

            const auto env = hilbertEnvelope (y, (size_t) (0.3 * rate), (size_t) (1.1 * rate));
            // Drops 0.1 s at each end, where cutting out the segment makes the envelope ripple and
            // would pass for a dip.
            std::vector<double> middle (env.begin() + (long) (0.1 * rate), env.end() - (long) (0.1 * rate));
            const double typical = median (middle);
            const double lowest = *std::min_element (middle.begin(), middle.end());
            EXPECT_GT (lowest / typical, 0.9) << f0 << " Hz, " << shift << " cents";

            // The output is one latency behind the input, but both are steady over this stretch,
            // so they can be compared without aligning them.
            const double levelDb = 20.0 * std::log10 (rms (y, (size_t) (0.4 * rate), (size_t) (1.4 * rate))
                                                      / rms (x, (size_t) (0.4 * rate), (size_t) (1.4 * rate)));
            EXPECT_NEAR (levelDb, 0.0, 0.5) << f0 << " Hz, " << shift << " cents";
        }
}

// ---------------------------------------------------------------- period hold and drift

TEST (PitchShifter, ShortPeriodGapKeepsTheGrainSequence)
{
    // Withdraws the period in the middle of a shifted note. A short gap must go unnoticed, with
    // the mix held at 1, while a long one must release the hold and fade the shift out.
    struct Case
    {
        double gapMs;
        bool keepsShifting;
    };
    // In samples the gaps are 240, 672 and 1920, so the hold has to end somewhere between 14 and
    // 40 ms.
    for (const auto c : { Case { 5.0, true }, Case { 14.0, true }, Case { 40.0, false } })
    {
        PitchShifter s;
        makeTuneShifter (s);
        const auto voice = makeVoice (220.0, 0.8);
        const size_t gapStart = (size_t) (0.4 * rate), gapEnd = gapStart + (size_t) (c.gapMs * rate / 1000.0);
        float lowestMix = 1.0f;
        bool alwaysHolding = true;
        for (size_t k = 0; k < voice.size(); ++k)
        {
            s.active = true;
            s.ratio = std::pow (2.0f, 1.0f / 12.0f);
            s.shiftCents = 100.0f;
            s.periodRequest = (k >= gapStart && k < gapEnd) ? 0.0f : (float) (rate / 220.0);
            s.process (voice[k]);
            // Watching goes on for 2000 samples, about 42 ms, after the gap, so that a fade
            // starting late is caught too.
            if (k >= gapStart && k < gapEnd + 2000)
            {
                lowestMix = std::min (lowestMix, s.getMix());
                // Stays false once the hold has been lost for even one sample, so a brief release
                // cannot hide behind a later recovery.
                alwaysHolding = alwaysHolding && s.isHolding();
            }
        }
        EXPECT_EQ (alwaysHolding, c.keepsShifting) << c.gapMs << " ms";
        if (c.keepsShifting)
            EXPECT_EQ (lowestMix, 1.0f) << c.gapMs << " ms";
        else
            EXPECT_LT (lowestMix, 0.5f) << c.gapMs << " ms";
    }
}

// Follows the drift sample by sample through fades and silence. A jump in it would be a jump in
// the read position, so each step is bounded, and after enough silence it has to reach exactly 0.
TEST (PitchShifter, DriftGlidesWhileFadingAndSilenceClearsIt)
{
    PitchShifter s;
    makeTuneShifter (s);
    const auto voice = makeVoice (180.0, 1.0);
    std::vector<float> x (voice);
    x.insert (x.end(), (size_t) rate, 0.0f);

    double previous = 0.0, largestFadeStep = 0.0, largestUnvoicedStep = 0.0;
    bool sawFade = false;
    for (size_t k = 0; k < x.size(); ++k)
    {
        const bool voiced = k < voice.size();
        // Of the 48000 voiced samples the first half is shifted, the next quarter is not, and the
        // last quarter is shifted again.
        const bool shifted = k < voice.size() / 2 || k > 3 * voice.size() / 4; // two fades in, one out
        s.active = true;
        s.periodRequest = voiced ? (float) (rate / 180.0) : 0.0f;
        s.ratio = shifted ? 1.12f : 1.0f;
        s.shiftCents = shifted ? 196.0f : 0.0f;
        const float mixBefore = s.getMix();
        s.process (x[k]);
        // The change of drift caused by this one call to process, since `previous` is updated at
        // the end of each pass.
        const double step = std::abs (s.getDrift() - previous);
        // Counts samples strictly inside a fade. The one on which the mix lands on 0 or 1 is left
        // out.
        if (voiced && mixBefore < 1.0f && s.getMix() > 0.0f && s.getMix() < 1.0f)
        {
            sawFade = true;
            largestFadeStep = std::max (largestFadeStep, step);
        }
        // The step that lands on 0 is not counted, because the drift is already 0 when this is
        // tested.
        if (s.getPeriod() <= 0.0f && s.getDrift() != 0.0)
            largestUnvoicedStep = std::max (largestUnvoicedStep, step);
        previous = s.getDrift();
    }
    // Without a fade the largest fade step would still be 0 and the bound below would pass without
    // testing anything.
    EXPECT_TRUE (sawFade);
    EXPECT_LE (largestFadeStep, 0.02 + 1e-9);
    EXPECT_LE (largestUnvoicedStep, 0.003 + 1e-9);
    EXPECT_EQ (s.getDrift(), 0.0);
}

// ---------------------------------------------------------------- safety and determinism

// Random settings every block, on voice, noise and silence: no read ever reaches past the
// newest written sample, the output stays finite and bounded, and the run is reproducible.
TEST (PitchShifter, LongRandomisedRunNeverReadsAheadAndIsDeterministic)
{
    for (const double sampleRate : { 48000.0, 44100.0, 96000.0 })
    {
        // Plays one fixed script of settings and samples. The generator is created inside with a
        // constant seed, so each call with the same crossfade repeats the script exactly; one more
        // or one fewer draw changes everything drawn after it.
        auto run = [sampleRate] (PitchShifter& s, bool crossfade, std::vector<float>& out) {
            juce::Random random (1234);
            out.clear();
            const auto voiceA = makeVoice (110.0, 1.0, { { 500, 80 }, { 1500, 100 } }, 0.5f, sampleRate);
            const auto voiceB = makeVoice (330.0, 1.0, { { 700, 90 }, { 2200, 150 } }, 0.5f, sampleRate);
            const int block = 200;
            const int blocks = (int) (20.0 * sampleRate / block);
            int source = 0;
            size_t pos = 0;
            for (int b = 0; b < blocks; ++b)
            {
                // The source changes now and then, not with each block: 0 and 1 are the voices, 2
                // is noise and 3 is silence.
                if (random.nextInt (40) == 0)
                    source = random.nextInt (4);
                s.active = random.nextInt (10) != 0;
                // Ratios span an octave down to an octave up. The formant is exactly 1 in about a
                // third of the blocks and otherwise lies between 0.55 and 1.85.
                s.ratio = 0.5f + 1.5f * random.nextFloat();
                s.shiftCents = std::abs (1200.0f * std::log2 (s.ratio));
                s.formant = random.nextInt (3) == 0 ? 1.0f : 0.55f + 1.3f * random.nextFloat();
                s.strictPeriod = random.nextBool();
                s.periodBlend = random.nextFloat();
                const int periodKind = random.nextInt (5);
                // One block in five on average has no period and one in five a random pitch
                // between 60 and 1000 Hz. The rest use 330 or 110 Hz, so noise and silence also
                // get periods that have nothing to do with them.
                s.periodRequest = periodKind == 0 ? 0.0f
                                  : periodKind == 1 ? (float) (sampleRate / (60.0 + 940.0 * random.nextFloat()))
                                                    : (float) (sampleRate / (source == 1 ? 330.0 : 110.0));
                // Resets in mid-run happen just in the default configuration. With crossfade the
                // condition stops before nextInt, so no number is drawn there.
                if (! crossfade && random.nextInt (200) == 0)
                    s.reset();
                for (int k = 0; k < block; ++k, ++pos)
                {
                    float x = 0.0f;
                    switch (source)
                    {
                        case 0: x = voiceA[pos % voiceA.size()]; break;
                        case 1: x = voiceB[pos % voiceB.size()]; break;
                        case 2: x = 0.4f * (2.0f * random.nextFloat() - 1.0f); break;
                        default: break;
                    }
                    out.push_back (s.process (x));
                }
            }
        };

        for (const bool crossfade : { true, false })
        {
            PitchShifter a, b;
            if (crossfade)
            {
                PitchCorrection::configureTuneShifter (a);
                PitchCorrection::configureTuneShifter (b);
            }
            a.prepare (sampleRate);
            b.prepare (sampleRate);
            std::vector<float> first, second, third;
            run (a, crossfade, first);
            // Read after 20 s of changing settings; a negative value would mean that some read
            // went past the newest sample.
            EXPECT_GE (a.getReadHeadroom(), 0) << sampleRate;
            run (b, crossfade, second);
            // The same instance runs again after reset, so leftover audio, marks or drift would
            // make the third output differ from the first. The script writes its settings before
            // the first sample, so old values cannot interfere.
            a.reset();
            run (a, crossfade, third);

            bool finite = true;
            float largest = 0.0f;
            for (auto v : first)
            {
                finite = finite && std::isfinite (v);
                largest = std::max (largest, std::abs (v));
            }
            EXPECT_TRUE (finite) << sampleRate;
            // The voices are scaled to 0.5 and the noise stays within 0.4, so this bound is four
            // times the largest nominal input level.
            EXPECT_LT (largest, 2.0f) << sampleRate;
            // Exact comparison of each sample; rounding differences are not excused.
            EXPECT_TRUE (first == second) << "two instances differ at " << sampleRate;
            EXPECT_TRUE (first == third) << "reset does not restore the start at " << sampleRate;
        }
    }
}

// Feeds one kind of bad value at a time, for 100 ms each, and requires finite output throughout,
// including after the bad values have stopped.
TEST (PitchShifter, NonFiniteInputAndSettingsAreHarmless)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const bool crossfade : { true, false })
    {
        PitchShifter s;
        if (crossfade)
            PitchCorrection::configureTuneShifter (s);
        s.prepare (rate);
        const auto voice = makeVoice (200.0, 1.0);
        bool finite = true;
        for (size_t k = 0; k < voice.size(); ++k)
        {
            // One second of voice gives phases 0 to 9. Phases 0, 8 and 9 are ordinary, so the run
            // begins normally and ends with 200 ms in which a lingering NaN would show.
            const int phase = (int) (k / 4800); // 100 ms each
            s.active = true;
            s.periodRequest = phase == 3 ? nan : (float) (rate / 200.0);
            s.ratio = phase == 1 ? nan : (phase == 2 ? inf : 1.2f);
            s.shiftCents = 316.0f;
            s.formant = phase == 4 ? nan : (phase == 5 ? -inf : 1.0f);
            s.periodBlend = phase == 6 ? nan : 0.5f;
            s.strictPeriod = true;
            // In phase 7 each hundredth sample is bad, NaN and infinity in turn, with the normal
            // voice between them.
            const float x = (phase == 7 && k % 100 == 0) ? (k % 200 == 0 ? nan : inf) : voice[k];
            // After the first non-finite output process is no longer called; the verdict is
            // settled by then.
            finite = finite && std::isfinite (s.process (x));
        }
        EXPECT_TRUE (finite) << crossfade;
        EXPECT_GE (s.getReadHeadroom(), 0);
        EXPECT_TRUE (std::isfinite (s.getDrift()));
    }
}

TEST_P (PitchShifterAccuracy, VibratoComesOutInStepWithItsAudio)
{
    // A +-50-cent vibrato, shifted with the detector's period as in the voice chain: the output's
    // pitch, frame by frame, is the input's times the ratio at the same time.
    const auto c = GetParam();
    mireltest::SungVoice sung;
    sung.f0 = c.f0;
    sung.vibratoCents = 50.0;
    sung.vibratoHz = 5.5;
    sung.openVowel = true;
    const auto voice = sung.render ((int) (2.0 * rate), rate);
    PitchShifter s;
    if (c.crossfade)
        PitchCorrection::configureTuneShifter (s);
    s.prepare (rate);
    // No fixed period is given, so the request follows the vibrato through the detector and a late
    // or early period affects the result.
    const auto y = shiftSignal (s, voice, (float) c.ratio, 1.0f);

    const double from = 0.4 * rate;
    // Input and output are read by the same tracker, so its own delay and bias largely cancel. The
    // latency is handed over so that it is not counted as lag.
    const auto ours = mireltest::compareContours (mireltest::detectorContour (voice, rate),
                                                  mireltest::detectorContour (y, rate), c.ratio, s.getLatency(), from, rate);
    const auto yin = mireltest::compareContours (mireltest::aubioYinContour (voice, rate),
                                                 mireltest::aubioYinContour (y, rate), c.ratio, s.getLatency(), from, rate);
    // What error remains is mostly the one a lag leaves on the vibrato.
    const double lagLimitMs = 5.0;
    std::printf ("%.0f Hz by %.4f: detector %.2f cents, lag %+.2f ms rms %.2f; yin %.2f cents, lag %+.2f ms\n", c.f0, c.ratio,
                 ours.medianCents, ours.lagMs, ours.lagCents, yin.medianCents, yin.lagMs);
    for (const auto& [name, m] : { std::pair { "detector", ours }, std::pair { "yin", yin } })
    {
        EXPECT_GT (m.frames, 200) << name;
        EXPECT_LE (std::abs (m.lagMs), lagLimitMs) << name << ": " << c.f0 << " Hz by " << c.ratio;
        // The allowance grows with the lag. A 50-cent vibrato at 5.5 Hz moves by at most 1.73
        // cents per ms, and the median of its absolute slope is 0.707 of that, about 1.2. A lag of
        // 2 ms thus allows 5.4 cents.
        EXPECT_LT (m.medianCents, 3.0 + 1.2 * std::abs (m.lagMs)) << name << ": " << c.f0 << " Hz by " << c.ratio;
    }
}


TEST (PitchShifter, GlideComesOutInStepWithItsAudio)
{
    // A voice gliding a fifth in 200 ms and back, holding each end for 300 ms, shifted with the
    // detector's period: the output contour follows the input's times the ratio without a lag.
    struct Case
    {
        double f0, ratio;
        bool crossfade;
    };
    for (const auto c : { Case { 110.0, 1.5, false }, Case { 220.0, 0.75, true }, Case { 196.0, 0.5, false } })
    {
        // Each second holds the low note until 0.3 s, rises until 0.5, stays on the fifth until
        // 0.8 and falls back. The cosine ramps start and end with zero slope, so the contour has
        // no corners. At 0.4 s x is 0.5, so 110 Hz has risen 3.5 semitones to about 134.6 Hz.
        const auto hzAt = [f0 = c.f0] (double t) {
            const double cycle = std::fmod (t, 1.0);
            double x = 1.0; // 0 at the low note, 1 a fifth above
            if (cycle < 0.3)
                x = 0.0;
            else if (cycle < 0.5)
                x = 0.5 - 0.5 * std::cos (M_PI * (cycle - 0.3) / 0.2);
            else if (cycle >= 0.8)
                x = 0.5 + 0.5 * std::cos (M_PI * (cycle - 0.8) / 0.2);
            return f0 * std::pow (2.0, 7.0 * x / 12.0);
        };
        const auto voice = mireltest::renderVoice (hzAt, (int) (2.0 * rate), rate, true);
        PitchShifter s;
        if (c.crossfade)
            PitchCorrection::configureTuneShifter (s);
        s.prepare (rate);
        const auto y = shiftSignal (s, voice, (float) c.ratio, 1.0f);

        const auto m = mireltest::compareContours (mireltest::detectorContour (voice, rate),
                                                   mireltest::detectorContour (y, rate), c.ratio, s.getLatency(),
                                                   0.4 * rate, rate);
        const auto yin = mireltest::compareContours (mireltest::aubioYinContour (voice, rate),
                                                   mireltest::aubioYinContour (y, rate), c.ratio, s.getLatency(),
                                                   0.4 * rate, rate);
        std::printf ("glide %.0f Hz by %.4f: detector lag %+.2f ms, rms %.2f cents; yin lag %+.2f ms, rms %.2f cents\n", c.f0,
                     c.ratio, m.lagMs, m.lagCents, yin.lagMs, yin.lagCents);
        for (const auto& [name, r] : { std::pair { "detector", m }, std::pair { "yin", yin } })
        {
            EXPECT_GT (r.frames, 200) << name << ": " << c.f0 << " Hz by " << c.ratio;
            // At its steepest the glide moves about 5.5 cents per ms, so even a small lag is easy
            // to see in the contour.
            EXPECT_LE (std::abs (r.lagMs), 3.0) << name << ": " << c.f0 << " Hz by " << c.ratio;
            EXPECT_LT (r.lagCents, 4.0) << name << ": " << c.f0 << " Hz by " << c.ratio;
        }
    }
}

TEST (PitchShifter, SpeechComesOutWithoutWobble)
{
    // Speech with the period-to-period jitter of a real voice, shifted by the tune shifter with
    // the detector's period as the voice effects do: at the delay where the output contour fits
    // its input's best, the median error stays within a few cents. Carrying the marks' jitter on
    // into the grain spacing makes the output wobble around the input's pitch; so does repeating
    // the input's periods at a delay that varies from grain to grain.
    const auto voice = mireltest::SpokenVoice {}.render ((int) (4.0 * rate), rate);
    // Two shifts up and one down, each with a new shifter on the same recording, so a case does
    // not inherit grains or drift from the one before.
    for (const int semitones : { 3, 7, -5 })
    {
        const double ratio = std::pow (2.0, semitones / 12.0);
        PitchShifter s;
        makeTuneShifter (s);
        const auto y = shiftSignal (s, voice, (float) ratio, 1.0f);
        const auto m = mireltest::compareContours (mireltest::detectorContour (voice, rate),
                                                   mireltest::detectorContour (y, rate), ratio, s.getLatency(),
                                                   0.5 * rate, rate, 0.1);
        std::printf ("speech %+d st: %.2f cents at %+.2f ms\n", semitones, m.robustCents, m.robustLagMs);
        // Makes sure the median below rests on enough compared frames to mean something.
        EXPECT_GT (m.frames, 300) << semitones;
        EXPECT_LT (m.robustCents, 2.5) << semitones << " semitones";
    }
}

// ---------------------------------------------------------------- running position

namespace
{
// The tune shifter and its detector started at `start` of x (a multiple of the block), shifting
// by ratio; the output from start on. `extra` starts the shifter's running position further on.
std::vector<float> shiftFrom (const std::vector<float>& x, size_t start, float ratio, int64_t extra = 0)
{
    PitchShifter shifter;
    makeTuneShifter (shifter);
    // Both positions are advanced after prepare and before the first sample, as if the samples
    // before `start` had already gone by. `extra` goes to the shifter alone, so its position can
    // differ while the detector's readings stay the same.
    shifter.advanceRunningPosition ((int64_t) start + extra);
    PitchDetector detector;
    detector.prepare (rate);
    detector.advanceRunningPosition ((int64_t) start);
    // y[i] belongs to x[start + i], so a caller has to subtract start when comparing with a run
    // from the beginning.
    std::vector<float> y (x.size() - start);
    const size_t block = 256;
    // With start a multiple of 256 the blocks fall where they fall in a run from 0, so the period
    // requests change at the same samples.
    for (size_t at = start; at < x.size(); at += block)
    {
        const size_t n = std::min (block, x.size() - at);
        detector.analyse (x.data() + at, (int) n);
        shifter.active = true;
        shifter.ratio = ratio;
        shifter.shiftCents = std::abs (1200.0f * std::log2 (ratio));
        shifter.periodRequest = detector.voiced() ? (float) (rate / detector.pitchHz()) : 0.0f;
        for (size_t k = 0; k < n; ++k)
            y[at - start + k] = shifter.process (x[at + k]);
    }
    return y;
}
} // namespace

TEST (PitchShifter, AfterAPauseAShifterStartedLaterSoundsTheSame)
{
    // Two shifted notes with a pause: from the pause on, a shifter started anywhere before it at
    // the same running position gives the serial output, whatever grains the first note laid.
    const auto note = makeVoice (196.0, 1.2);
    // About 57600 samples of note and 19200 of pause, which puts the second note near sample
    // 76800.
    std::vector<float> x (note);
    x.insert (x.end(), (size_t) (0.4 * rate), 0.0f);
    const size_t second = x.size();
    x.insert (x.end(), note.begin(), note.end());
    const float ratio = std::pow (2.0f, 1.5f / 12.0f);
    const auto serial = shiftFrom (x, 0, ratio);
    // Samples 9472 and 25856 lie inside the first note, so those shifters lay grains of their own;
    // 58880 lies just inside the pause, so that one has not heard the note at all.
    for (size_t start : { (size_t) 256 * 37, (size_t) 256 * 101, (size_t) 256 * 230 })
    {
        SCOPED_TRACE (start);
        const auto later = shiftFrom (x, start, ratio);
        int mismatches = 0;
        for (size_t k = second; k < x.size(); ++k)
            mismatches += std::abs (later[k - start] - serial[k]) > 1e-6f;
        EXPECT_EQ (mismatches, 0);
    }
    // Two silent outputs would also match, so the second note must be clearly audible.
    float peak = 0.0f;
    for (size_t k = second; k < x.size(); ++k)
        peak = std::max (peak, std::abs (serial[k]));
    EXPECT_GT (peak, 0.1f);
}

TEST (PitchShifter, AQuietPauseComesOutAsTheDelayedInputWhileCorrecting)
{
    // A note, then a pause of faint noise: once the shift has faded out, the grains laid in the
    // pause read their own output position, so the pause is the input, one latency later.
    PitchShifter s;
    makeTuneShifter (s);
    const int latency = s.getLatency();
    auto x = makeVoice (220.0, 0.8);
    const size_t pause = x.size();
    // The noise stays within 5e-5, about -86 dBFS: not exact zeros, yet far below the -60 dBFS
    // tone that the detector's own test expects to be unvoiced.
    juce::Random random (7);
    for (int k = 0; k < (int) (0.6 * rate); ++k)
        x.push_back ((random.nextFloat() - 0.5f) * 1e-4f);
    const auto y = shiftSignal (s, x, std::pow (2.0f, 0.7f / 12.0f), 1.0f);
    float worst = 0.0f;
    // The first 0.35 s of the pause are left for the shift to fade and the drift to return to 0.
    // That is far longer than the latency, so the samples compared with also lie in the pause.
    for (size_t k = pause + (size_t) (0.35 * rate); k < x.size(); ++k)
        worst = std::max (worst, std::abs (y[k] - x[k - (size_t) latency]));
    // Allows for rounding, but is still several hundred thousand times smaller than the noise's
    // peak.
    EXPECT_LT (worst, 1e-10f);
}

TEST (PitchShifter, WithoutAPauseTheRunningPositionLeavesTheGrainsAlone)
{
    // Speech whose unvoiced stretches fade the shift out and the drift to zero but never rest:
    // only a real pause puts the grains on the running position's grid, so the same speech gives
    // the same output wherever the running position starts.
    const auto voice = mireltest::SpokenVoice {}.render ((int) (3.0 * rate), rate);
    for (const int semitones : { 3, -5 })
    {
        const float ratio = std::pow (2.0f, (float) semitones / 12.0f);
        const auto serial = shiftFrom (voice, 0, ratio);
        // Offsets with no common step, so agreement cannot come from a position that happens to
        // fall on the same grid point.
        for (const int64_t extra : { 100, 1000, 4321 })
        {
            const auto later = shiftFrom (voice, 0, ratio, extra);
            int mismatches = 0;
            // Compared exactly, where the test with a real pause allows a small tolerance.
            for (size_t k = 0; k < voice.size(); ++k)
                mismatches += later[k] != serial[k];
            EXPECT_EQ (mismatches, 0) << semitones << " semitones, " << extra << " on";
        }
    }
}

TEST (PitchShifter, SilenceTakenABlockAtATimeGivesTheSamplesOfProcess)
{
    // Notes and speech between long pauses (one of them of -0), through a shifter that takes
    // resting silence a block at a time and one that runs process() on every sample: the same
    // samples bit for bit and the same read-outs after every block, with the shifts fading in
    // and out, the pauses long enough for the rest to set in, denormals flushed or not.
    struct Row
    {
        // One run: which configuration, the shift, the block length handed to processSilence, and
        // whether denormals are flushed while it runs.
        bool tuneShifter;
        float semitones;
        int block;
        bool flushDenormals;
    };
    const Row rows[] = { { true, 1.5f, 128, true }, { true, -4.0f, 256, false }, { false, 3.0f, 100, true },
                         { true, 0.0f, 480, true } };
    std::vector<float> x = makeVoice (196.0, 1.0);
    // The sign of the zero is a parameter because 0 and -0 compare equal yet differ in their bits,
    // and the outputs below are compared by bits.
    const auto pause = [&x] (double seconds, float zero) { x.insert (x.end(), (size_t) (seconds * rate), zero); };
    pause (2.5, 0.0f);
    const auto note = makeVoice (247.0, 0.7);
    x.insert (x.end(), note.begin(), note.end());
    pause (1.3, -0.0f);
    const auto speech = mireltest::SpokenVoice {}.render ((int) (1.5 * rate), rate);
    x.insert (x.end(), speech.begin(), speech.end());
    pause (0.9, 0.0f);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.block);
        // The flush lasts as long as the object lives. The optional allows it to be created for
        // some rows only, and it ends with the row, so the next one starts without it.
        std::optional<juce::ScopedNoDenormals> flush;
        if (row.flushDenormals)
            flush.emplace();
        PitchShifter resting, plain;
        // Both shifters get the same setup, so permission to rest is the one difference between
        // them.
        for (auto* s : { &resting, &plain })
        {
            if (row.tuneShifter)
                makeTuneShifter (*s);
            else
                s->prepare (rate);
        }
        plain.setRestingAllowed (false);
        PitchDetector detector;
        detector.prepare (rate);
        const float ratio = std::pow (2.0f, row.semitones / 12.0f);
        std::vector<float> a (x.size()), b (x.size());
        // Counted so that the test cannot pass without resting. The pauses add up to 4.7 s, and
        // more than half of that must be taken at rest: over 881 blocks at a block length of 128.
        int restingBlocks = 0;
        for (size_t start = 0; start < x.size(); start += (size_t) row.block)
        {
            const int n = (int) std::min<size_t> ((size_t) row.block, x.size() - start);
            detector.analyse (x.data() + start, n);
            for (auto* s : { &resting, &plain })
            {
                s->active = true;
                s->ratio = ratio;
                s->shiftCents = std::abs (row.semitones * 100.0f);
                s->periodRequest = detector.voiced() ? (float) (rate / detector.pitchHz()) : 0.0f;
            }
            // With resting forbidden the call must refuse the block, and it must leave the state
            // alone, since process() then runs over the same samples.
            ASSERT_FALSE (plain.processSilence (x.data() + start, n));
            // True means the block has been taken, so process() must not see it again. Nothing is
            // written to `a` in that case and it keeps its initial +0, so the comparison below
            // requires the plain shifter to give +0 there too, even where the input is -0.
            if (resting.processSilence (x.data() + start, n))
                ++restingBlocks;
            else
                for (int k = 0; k < n; ++k)
                    a[start + (size_t) k] = resting.process (x[start + (size_t) k]);
            for (int k = 0; k < n; ++k)
                b[start + (size_t) k] = plain.process (x[start + (size_t) k]);
            // Compares bits, so a zero of the wrong sign counts as a difference.
            ASSERT_EQ (std::memcmp (a.data() + start, b.data() + start, sizeof (float) * (size_t) n), 0) << "at " << start;
            // Matching silence is not enough: the state behind it must also have moved on as if
            // each sample had been processed, or the next voice would start differently. Checking
            // after each block shows where the two first part.
            ASSERT_EQ (resting.getMix(), plain.getMix()) << "at " << start;
            ASSERT_EQ (resting.getDrift(), plain.getDrift()) << "at " << start;
            ASSERT_EQ (resting.getPeriod(), plain.getPeriod()) << "at " << start;
            ASSERT_EQ (resting.isHolding(), plain.isHolding()) << "at " << start;
            ASSERT_EQ (resting.getNewestMark(), plain.getNewestMark()) << "at " << start;
            ASSERT_EQ (resting.getInputIndex(), plain.getInputIndex()) << "at " << start;
            ASSERT_EQ (resting.getReadHeadroom(), plain.getReadHeadroom()) << "at " << start;
        }
        // Most of the pauses were taken at rest, and the voice came out after each.
        EXPECT_GT (restingBlocks, (int) (0.5 * 4.7 * rate / row.block));
        // The signal lasts 7.9 s, so this stretch runs from 5.6 to 6.9 s, inside the speech that
        // follows the pause of -0.
        EXPECT_GT (rms (b, b.size() - (size_t) (2.3 * rate), b.size() - (size_t) rate), 0.01);
    }
}
