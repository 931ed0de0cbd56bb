/*
 * Checks a half-bin FFT and the StftStretcher built for pitch shifting, using impulses, tones and
 * noise whose correct output can be worked out in advance. Helpers derive the frame sizes from the
 * sample rate, configure an engine and stream two channels through it with equal input and output
 * lengths, so the result is the input delayed by the engine's latency. Frequency checks then scan
 * a late stretch of the output with a windowed transform, while the ratio-one checks compare
 * samples directly after allowing for that delay.
 */
#include "dsp/StftStretcher.h"

#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

using mireltest::allocationCount;
using mireltest::countAllocations;

namespace
{
using mireltest::pi;

// Block is the frame length and interval the hop, both in samples.
struct Setup
{
    double rate;
    int block, interval;
};

// Float arithmetic matters because the casts truncate. 0.12f lies slightly below 0.12, yet at
// 48000 the float product rounds back to 5760; a double product with the same constant would
// truncate to 5759. The hop comes out as 1440, a quarter of the frame.
Setup setupFor (double rate)
{
    const float r = (float) rate;
    return { rate, (int) (r * 0.12f), (int) (r * 0.03f) };
}

// A shift of 0 never reaches the setter, so the ratio-one tests run the engine just as configure
// and reset leave it.
void configureFor (StftStretcher& s, double rate, int semitones = 0)
{
    const auto setup = setupFor (rate);
    s.configure (2, setup.block, setup.interval, true);
    s.reset();
    if (semitones != 0)
        s.setTransposeSemitones (semitones, rate);
}

// Runs a stereo signal through the engine in blocks of the given size (equal in and out).
std::vector<std::vector<float>> run (StftStretcher& s, const std::vector<std::vector<float>>& in, int blockSize)
{
    // Nothing is flushed at the end: the last latency samples' worth of input never appears in
    // out, so callers pass signals well longer than the latency.
    const int total = (int) in[0].size();
    std::vector<std::vector<float>> out (2, std::vector<float> ((size_t) total));
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        const float* ins[] = { in[0].data() + start, in[1].data() + start };
        float* outs[] = { out[0].data() + start, out[1].data() + start };
        s.process (ins, n, outs, n);
    }
    return out;
}

// Each partial starts 0.7 rad after the one before it, so they do not all begin at a zero
// crossing. Amplitude is per partial: three at 0.15 can peak near 0.45.
std::vector<float> tones (const std::vector<double>& hz, double rate, int length, float amplitude = 0.25f)
{
    std::vector<float> x ((size_t) length, 0.0f);
    for (size_t k = 0; k < hz.size(); ++k)
        for (int i = 0; i < length; ++i)
            x[(size_t) i] += amplitude * (float) std::sin (2.0 * pi * hz[k] * i / rate + 0.7 * (double) k);
    return x;
}

std::vector<float> noise (int length, unsigned seed, float amplitude = 0.3f)
{
    return mireltest::uniformNoise (length, seed, amplitude);
}

// Magnitude of a Hann-windowed DFT at one frequency.
double magnitudeAt (const std::vector<float>& x, int start, int length, double hz, double rate)
{
    // The phasor is advanced by one multiplication per sample instead of a fresh sine and cosine.
    // The sum is not normalised (a sine of amplitude 0.25 over 16384 samples gives about 1024), so
    // results are comparable only for equal lengths. The caller must keep start + length within x.
    std::complex<double> acc = 0.0;
    const std::complex<double> step = std::polar (1.0, -2.0 * pi * hz / rate);
    std::complex<double> rot = 1.0;
    for (int i = 0; i < length; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * pi * i / (length - 1));
        acc += rot * (double) x[(size_t) (start + i)] * w;
        rot *= step;
    }
    return std::abs (acc);
}

// Strongest frequency in [lo, hi], by a coarse scan then a fine one.
double strongestFrequency (const std::vector<float>& x, int start, int length, double lo, double hi, double rate)
{
    // At 48 kHz the main lobe of a 16384-sample Hann window is nearly 12 Hz wide, so steps of 2 Hz
    // cannot jump over a peak. Shorter windows only widen it.
    double best = lo, bestMag = -1.0;
    for (double f = lo; f <= hi; f += 2.0)
        if (const double m = magnitudeAt (x, start, length, f, rate); m > bestMag)
            bestMag = m, best = f;
    // The centre is copied because best moves during the second scan and would otherwise shift its
    // end point. The fine steps are 0.05 Hz and may go up to 2 Hz outside [lo, hi].
    const double centre = best;
    for (double f = centre - 2.0; f <= centre + 2.0; f += 0.05)
        if (const double m = magnitudeAt (x, start, length, f, rate); m > bestMag)
            bestMag = m, best = f;
    return best;
}
} // namespace

//==============================================================================
TEST (HalfBinFft, MatchesDirectTransformAndRoundTripScalesByN)
{
    const int n = 6144;
    HalfBinFft fft;
    fft.configure (n);
    const auto x = noise (n, 7, 1.0f);

    std::vector<HalfBinFft::Complex> bands ((size_t) n / 2);
    fft.forward (x.data(), bands.data());

    double maxError = 0.0, maxMag = 0.0;
    // A direct transform costs n steps per band, so only every 37th band is checked. That makes 84
    // bands, including the first (0) and the last (3071).
    for (int k = 0; k < n / 2; k += 37)
    {
        std::complex<double> ref = 0.0;
        // Bands sit at k + 0.5 cycles per transform, so n real samples are fully described by n /
        // 2 complex bands, with no separate DC or Nyquist band.
        for (int t = 0; t < n; ++t)
            ref += (double) x[(size_t) t] * std::polar (1.0, -2.0 * pi * (k + 0.5) * t / n);
        const std::complex<double> got (bands[(size_t) k].re, bands[(size_t) k].im);
        maxError = std::max (maxError, std::abs (got - ref));
        maxMag = std::max (maxMag, std::abs (ref));
    }
    EXPECT_LT (maxError, 1e-4 * maxMag);

    // The inverse does not divide by n: a sample of 0.5 must come back as 3072, give or take 0.02.
    std::vector<float> back ((size_t) n);
    fft.inverse (bands.data(), back.data());
    for (int t = 0; t < n; ++t)
        ASSERT_NEAR (back[(size_t) t], x[(size_t) t] * (float) n, 2e-2f) << t;
}

TEST (HalfBinFft, ToneAtBandCentreLandsInThatBand)
{
    const int n = 6144;
    HalfBinFft fft;
    fft.configure (n);
    std::vector<float> x ((size_t) n);
    // With 100.5 cycles in the block, the tone falls exactly on band 100. A cosine of amplitude 1
    // sums to n / 2 = 3072 there with no imaginary part, and the neighbours are a whole cycle
    // away, so they cancel to zero.
    for (int t = 0; t < n; ++t)
        x[(size_t) t] = (float) std::cos (2.0 * pi * (100.5 / n) * t);
    std::vector<HalfBinFft::Complex> bands ((size_t) n / 2);
    fft.forward (x.data(), bands.data());
    EXPECT_NEAR (bands[100].re, n / 2.0f, 0.05f * n);
    EXPECT_NEAR (std::hypot (bands[99].re, bands[99].im), 0.0f, 1.0f);
    EXPECT_NEAR (std::hypot (bands[101].re, bands[101].im), 0.0f, 1.0f);
}

TEST (StftStretcher, FrameGeometryPerSampleRate)
{
    struct Case
    {
        double rate;
        int frame, hop, fftSize, centre, latency;
    };
    // The expected latency is one frame plus one hop, for example 5760 + 1440 = 7200 at 48 kHz.
    // The transform is longer than the frame: 5292 and 5760 both go up to 6144.
    const Case cases[] = {
        { 48000.0, 5760, 1440, 6144, 2880, 7200 },
        { 44100.0, 5292, 1323, 6144, 2646, 6615 },
        { 96000.0, 11520, 2880, 12288, 5760, 14400 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        StftStretcher s;
        configureFor (s, c.rate);
        EXPECT_EQ (s.getFrameLength(), c.frame);
        EXPECT_EQ (s.getHopLength(), c.hop);
        EXPECT_EQ (s.getFftSize(), c.fftSize);
        EXPECT_EQ (s.getBandCount(), c.fftSize / 2);
        EXPECT_EQ (s.getAnalysisCentre(), c.centre);
        EXPECT_EQ (s.getSynthesisCentre(), c.centre);
        EXPECT_EQ (s.inputLatency() + s.outputLatency(), c.latency);

        // Squared windows one hop apart sum to 1 everywhere.
        const auto& w = s.getSynthesisWindow();
        // A frame is four hops long, so each sum has four terms. Stepping p by 97 samples
        // positions across the hop without testing them all.
        for (int p = 0; p < c.hop; p += 97)
        {
            double sum = 0.0;
            for (int i = p; i < c.frame; i += c.hop)
                sum += (double) w[(size_t) i] * w[(size_t) i];
            EXPECT_NEAR (sum, 1.0, 1e-5);
        }
    }
}

TEST (StftStretcher, TransformSizeHasOnlySmallFactors)
{
    for (int frame : { 5760, 5292, 11520, 4410, 1000, 777 })
    {
        int n = StftStretcher::fftSizeFor (frame);
        // This must be checked before the divisions below consume n.
        EXPECT_GE (n, frame);
        int odd = 0;
        // After all twos are removed, at most one 3 or 5 may remain: 6144 loses eleven twos, then
        // a 3, and ends at 1. A size containing 9 or 15 would leave a remainder and fail.
        while (n % 2 == 0)
            n /= 2;
        if (n % 3 == 0)
            n /= 3, ++odd;
        else if (n % 5 == 0)
            n /= 5, ++odd;
        EXPECT_EQ (n, 1) << frame;
        EXPECT_LE (odd, 1);
    }
}

TEST (StftStretcher, ImpulseLatencyAtRatioOne)
{
    for (double rate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        StftStretcher s;
        configureFor (s, rate);
        const int length = 12000;
        std::vector<std::vector<float>> in (2, std::vector<float> ((size_t) length, 0.0f));
        // Different levels and signs in the two channels would expose swapped or mixed channels as
        // well as a wrong delay.
        in[0][0] = 1.0f;
        in[1][0] = -0.5f;
        const auto out = run (s, in, 480);

        int peak = 0;
        for (int i = 1; i < length; ++i)
            if (std::abs (out[0][(size_t) i]) > std::abs (out[0][(size_t) peak]))
                peak = i;
        const int latency = s.inputLatency() + s.outputLatency();
        EXPECT_EQ (peak, latency);
        EXPECT_NEAR (out[0][(size_t) latency], 1.0f, 1e-3f);
        EXPECT_NEAR (out[1][(size_t) latency], -0.5f, 1e-3f);
        float elsewhere = 0.0f;
        for (int i = 0; i < length; ++i)
            if (i != latency)
                elsewhere = std::max (elsewhere, std::abs (out[0][(size_t) i]));
        EXPECT_LT (elsewhere, 1e-3f);
    }
}

TEST (StftStretcher, RatioOneReconstructsDelayedInputForAnyBlockSize)
{
    const double rate = 48000.0;
    const int length = 30000;
    // Noise in one channel and tones in the other, so that an error in either kind of material or
    // a leak between channels shows up.
    const std::vector<std::vector<float>> in { noise (length, 1), tones ({ 220.0, 3000.0 }, rate, length) };

    std::vector<std::vector<float>> reference;
    // The sizes cover calls shorter than a hop, calls of exactly one hop (1440), calls spanning
    // several hops (4096), and one (97) that does not line up with the hop.
    for (int block : { 512, 97, 1440, 4096 })
    {
        SCOPED_TRACE (block);
        StftStretcher s;
        configureFor (s, rate);
        const auto out = run (s, in, block);
        const int latency = s.inputLatency() + s.outputLatency();
        for (int ch = 0; ch < 2; ++ch)
        {
            float maxError = 0.0f;
            // Output before the latency has no matching input sample, so the comparison starts
            // there.
            for (int i = latency; i < length; ++i)
                maxError = std::max (maxError, std::abs (out[(size_t) ch][(size_t) i] - in[(size_t) ch][(size_t) (i - latency)]));
            EXPECT_LT (maxError, 1e-3f) << "channel " << ch;
        }
        // The schedule does not depend on how the stream is cut into calls.
        if (reference.empty())
            reference = out;
        else
            EXPECT_EQ (out, reference);
    }
}

TEST (StftStretcher, ShiftedPartialsFollowTheTonalLimit)
{
    struct Case
    {
        int semitones;
        double inHz, outHz;
    };
    // Above 8000 / sqrt(ratio) Hz frequencies are moved by what the limit moves by, not scaled.
    const Case cases[] = {
        { 12, 440.0, 880.0 },
        { 12, 7000.0, 7000.0 + 8000.0 / std::sqrt (2.0) },
        { -12, 440.0, 220.0 },
        { -12, 12000.0, 12000.0 - 0.5 * 8000.0 * std::sqrt (2.0) },
        { 3, 1000.0, 1000.0 * std::pow (2.0, 3.0 / 12.0) },
    };
    const double rate = 48000.0;
    const int length = 48000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.semitones << " st, " << c.inHz << " Hz");
        StftStretcher s;
        configureFor (s, rate, c.semitones);
        const auto x = tones ({ c.inHz }, rate, length);
        const auto out = run (s, { x, x }, 512);
        // Starting at 24000 skips the latency of 7200 samples and the onset of the tone; the
        // window ends at 40384, inside the 48000 available.
        const double found = strongestFrequency (out[0], 24000, 16384, c.outHz * 0.8, c.outHz * 1.2, rate);
        EXPECT_NEAR (found, c.outHz, 1.0);
        // Most of the energy sits at the new frequency, none left at the old one.
        EXPECT_GT (magnitudeAt (out[0], 24000, 16384, c.outHz, rate), 20.0 * magnitudeAt (out[0], 24000, 16384, c.inHz, rate));
    }
}

TEST (StftStretcher, MovedPartialsStayInTune)
{
    // Low partials of a chord, shifted by amounts that move peaks by fractional bands.
    const double rate = 48000.0;
    // Longer than in the test above because the 32768-sample window starting at 24000 reaches
    // 56768.
    const int length = 60000;
    const std::vector<double> partials { 220.0, 440.0, 880.0 };
    for (int semitones : { 1, 3, -3, -7 })
    {
        SCOPED_TRACE (semitones);
        StftStretcher s;
        configureFor (s, rate, semitones);
        const auto x = tones (partials, rate, length, 0.15f);
        const auto out = run (s, { x, x }, 512);
        // Bands are 48000 / 6144 = 7.8125 Hz apart. One semitone up takes 220 Hz to 233.08 Hz, a
        // move of about 1.67 bands, so rounding to whole bands would be audible as detuning.
        const double ratio = std::pow (2.0, semitones / 12.0);
        for (double f : partials)
        {
            const double found = strongestFrequency (out[0], 24000, 32768, f * ratio * 0.9, f * ratio * 1.1, rate);
            // The error is in cents, hundredths of a semitone. At 146.8 Hz, the lowest target, one
            // cent is about 0.085 Hz, which the 0.05 Hz scan can still resolve.
            EXPECT_LT (std::abs (1200.0 * std::log2 (found / (f * ratio))), 1.0) << f << " Hz";
        }
    }
}

TEST (StftStretcher, TwoPartialsMoveTogetherAtPlusTwelve)
{
    const double rate = 48000.0;
    const int length = 48000;
    StftStretcher s;
    configureFor (s, rate, 12);
    // The limit is stored as a fraction of the sample rate, hence the multiplication.
    EXPECT_NEAR (s.getRatioLimit() * rate, 5656.85, 0.5);
    const auto x = tones ({ 440.0, 7000.0 }, rate, length);
    const auto out = run (s, { x, x }, 256);
    EXPECT_NEAR (strongestFrequency (out[0], 24000, 16384, 700.0, 1100.0, rate), 880.0, 1.0);
    EXPECT_NEAR (strongestFrequency (out[0], 24000, 16384, 11000.0, 14500.0, rate), 12656.85, 1.0);
    // Identical channels stay phase-locked (only bands some 60 dB down may take their own phase).
    for (int i = 0; i < length; i += 13)
        ASSERT_NEAR (out[0][(size_t) i], out[1][(size_t) i], 5e-4f) << i;
}

TEST (StftStretcher, StereoChannelsStayPhaseLocked)
{
    // Two strongly correlated channels (a shared mix plus some noise of their own). Built from
    // its own predictions alone, each channel would drift in phase against the other.
    const int length = 96256;
    // Separate seeds keep the second channel's own noise unrelated to the shared mix, so the input
    // correlation is high but below 1.
    const auto shared = noise (length, 21, 0.2f);
    const auto own = noise (length, 22, 0.08f);
    const auto tonal = tones ({ 300.0, 1234.0 }, 48000.0, length, 0.15f);
    std::vector<std::vector<float>> in (2, std::vector<float> ((size_t) length));
    for (int i = 0; i < length; ++i)
    {
        in[0][(size_t) i] = tonal[(size_t) i] + shared[(size_t) i];
        in[1][(size_t) i] = 0.8f * in[0][(size_t) i] + own[(size_t) i];
    }
    // Normalised correlation at zero lag. Both outputs carry the same delay, so it needs no
    // alignment; only a drift between the channels lowers it.
    auto correlation = [] (const std::vector<float>& a, const std::vector<float>& b, int from) {
        double ab = 0.0, aa = 0.0, bb = 0.0;
        for (size_t i = (size_t) from; i < a.size(); ++i)
            ab += (double) a[i] * b[i], aa += (double) a[i] * a[i], bb += (double) b[i] * b[i];
        return ab / std::sqrt (aa * bb);
    };

    StftStretcher s;
    configureFor (s, 48000.0, 4);
    const auto out = run (s, in, 512);
    EXPECT_NEAR (correlation (out[0], out[1], 20000), correlation (in[0], in[1], 0), 0.03);
}

TEST (StftStretcher, LongSilencePassesThroughAndSoundResumes)
{
    const double rate = 48000.0;
    StftStretcher s;
    configureFor (s, rate);
    const int block = 480;
    const int latency = s.inputLatency() + s.outputLatency();

    // Uses the same engine on every call, so its state carries over from sound to silence and
    // back. Whole blocks are read without a length check, so inputs must be a multiple of 480
    // long: 24000 is 50 blocks, 30240 is 63.
    auto runBlocks = [&] (const std::vector<float>& x) {
        std::vector<float> y (x.size());
        for (size_t start = 0; start < x.size(); start += block)
        {
            const float* ins[] = { x.data() + start, x.data() + start };
            float* outs[] = { y.data() + start, y.data() + start };
            // Second channel output is discarded into the same buffer; both channels carry the same signal.
            std::vector<float> right ((size_t) block);
            outs[1] = right.data();
            s.process (ins, block, outs, block);
        }
        return y;
    };

    // Sound, then near-silence (energy per call below 1e-15, but not zero).
    const auto sound = tones ({ 500.0 }, rate, 24000);
    runBlocks (sound);
    std::vector<float> quiet (24000);
    // Two channels of 480 samples at 1e-12 carry about 1e-21 of energy, far below the threshold.
    // Being nonzero, they let the exact checks below tell passed-through input from zeros.
    for (size_t i = 0; i < quiet.size(); ++i)
        quiet[i] = (i % 2 == 0 ? 1.0e-12f : -1.0e-12f);
    const auto quietOut = runBlocks (quiet);

    // The first 2 x frame samples of silence are still processed: the tail of the tone comes out.
    float tail = 0.0f;
    for (int i = 0; i < latency - 2 * block; ++i)
        tail = std::max (tail, std::abs (quietOut[(size_t) i]));
    EXPECT_GT (tail, 0.1f);

    // Two frames are 11520 samples, exactly 24 calls, so the change to pass-through falls on a
    // call boundary.
    const int passFrom = 2 * s.getFrameLength(); // the first call after the run reached 2 x frame
    for (int i = passFrom; i < (int) quiet.size(); ++i)
        ASSERT_EQ (quietOut[(size_t) i], quiet[(size_t) i]) << i;
    for (int i = 0; i < passFrom; ++i)
        ASSERT_NE (quietOut[(size_t) i], quiet[(size_t) i]) << i;

    // Sound again: processing resumes with the same latency.
    const auto again = tones ({ 700.0 }, rate, 30240);
    const auto againOut = runBlocks (again);
    float maxError = 0.0f;
    // Skips the latency and four more hops, one whole frame, so that the frames overlapping the
    // restart do not enter the comparison.
    for (int i = latency + 4 * s.getHopLength(); i < (int) again.size(); ++i)
        maxError = std::max (maxError, std::abs (againOut[(size_t) i] - again[(size_t) (i - latency)]));
    EXPECT_LT (maxError, 1e-3f);
}

TEST (StftStretcher, ProcessDoesNotAllocate)
{
    const double rate = 44100.0;
    StftStretcher s;
    configureFor (s, rate, 7);
    const int length = 40000;
    const std::vector<std::vector<float>> in { noise (length, 3), noise (length, 4) };
    std::vector<std::vector<float>> out (2, std::vector<float> ((size_t) length));
    std::vector<float> silence ((size_t) length, 0.0f);

    // Signals and output buffers are all built before this point, so only the engine's own calls
    // are counted. Both counters are shared globals and must be set before the first process call.
    allocationCount = 0;
    countAllocations = true;
    for (int start = 0; start + 256 <= length; start += 256)
    {
        const float* ins[] = { in[0].data() + start, in[1].data() + start };
        float* outs[] = { out[0].data() + start, out[1].data() + start };
        s.process (ins, 256, outs, 256);
        if (start == 20000)
            s.setTransposeSemitones (-5, rate);
    }
    // The reset is inside the counted stretch and must not allocate either. The silence that
    // follows outlasts two frames (10584 samples at 44.1 kHz), so the pass-through path is covered
    // too.
    s.reset();
    for (int start = 0; start + 256 <= length; start += 256)
    {
        const float* ins[] = { silence.data() + start, silence.data() + start };
        float* outs[] = { out[0].data() + start, out[1].data() + start };
        s.process (ins, 256, outs, 256);
    }
    // Counting stops before the expectation, so allocations made by the test framework are left
    // out.
    countAllocations = false;
    EXPECT_EQ (allocationCount, 0);
}
