/*
 * Stretches audio in time and transposes it by working on overlapping spectra. process writes
 * input into a ring and starts a hop every hopLength output samples; each hop analyses a frame,
 * maps output bands to source bands, settles their phases, and adds the inverse transform into an
 * output ring. That ring is divided by the summed window weight, called coverage, as it is read.
 * The work of a hop is a numbered list of steps, run at once or spread over the hop, and the steps
 * share buffers, so their order matters. configure sizes everything and reset returns to the
 * silent start.
 */
#include "dsp/StftStretcher.h"
#include "dsp/VectorLanes.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

// FFTW's planner keeps global state, and JUCE's FFT objects plan through the same library on
// other threads; make planning safe once, before any thread starts.
static const bool fftwPlannerIsThreadSafe = [] {
    // The constant exists only to make this call run during static initialisation.
    fftwf_make_planner_thread_safe();
    return true;
}();

namespace
{
using Complex = HalfBinFft::Complex;

// FFTW's planner is not thread-safe; execution of finished plans is.
std::mutex& plannerLock()
{
    // A function-local static is built on first use, so it is ready even for a caller that runs
    // during static initialisation.
    static std::mutex lock;
    return lock;
}

inline Complex mul (Complex a, Complex b) { return { a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re }; }
inline Complex mulConj (Complex a, Complex b) { return { a.re * b.re + a.im * b.im, a.im * b.re - a.re * b.im }; } // a * conj(b)
inline Complex conj (Complex a) { return { a.re, -a.im }; }
inline Complex add (Complex a, Complex b) { return { a.re + b.re, a.im + b.im }; }
inline Complex scale (Complex a, float s) { return { a.re * s, a.im * s }; }
inline float norm (Complex a) { return a.re * a.re + a.im * a.im; }

// Linear interpolation at a fractional band; bands outside the array read as 0.
inline Complex sampleAt (const Complex* x, int count, float s)
{
    // At s = -0.25 the floor is -1 and t is 0.75: the missing lower band counts as 0 and the
    // result is 0.75 of band 0. Spectrum edges therefore fade out instead of ending abruptly.
    const float fl = std::floor (s);
    const int i = (int) fl;
    const float t = s - fl;
    const Complex a = (i >= 0 && i < count) ? x[i] : Complex {};
    const Complex b = (i + 1 >= 0 && i + 1 < count) ? x[i + 1] : Complex {};
    return { a.re + (b.re - a.re) * t, a.im + (b.im - a.im) * t };
}

// Four bands at once, with the arithmetic of one band at a time: the same results, lane by lane.
struct Complex4
{
    Floats4 re, im;
};

inline Complex4 mul (Complex4 a, Complex4 b) { return { a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re }; }
inline Complex4 mulConj (Complex4 a, Complex4 b) { return { a.re * b.re + a.im * b.im, a.im * b.re - a.re * b.im }; }

inline Floats4 load4 (const float* x) noexcept
{
    Floats4 v;
    std::memcpy (&v, x, sizeof v);
    return v;
}

inline void store4 (float* x, Floats4 v) noexcept { std::memcpy (x, &v, sizeof v); }

// Four complex values stored as re, im, re, im, ...
inline Complex4 loadInterleaved (const float* x) noexcept
{
    // Lane numbers 0 to 3 mean the first argument and 4 to 7 the second, so the even lanes collect
    // the real parts and the odd lanes the imaginary parts.
    const Floats4 lo = load4 (x), hi = load4 (x + 4);
    return { pickLanes<0, 2, 4, 6> (lo, hi), pickLanes<1, 3, 5, 7> (lo, hi) };
}

inline void storeInterleaved (float* x, Complex4 v) noexcept
{
    store4 (x, pickLanes<0, 4, 1, 5> (v.re, v.im));
    store4 (x + 4, pickLanes<2, 6, 3, 7> (v.re, v.im));
}

// Four neighbouring complex values, x[0] .. x[3].
inline Complex4 load4 (const Complex* x) noexcept { return loadInterleaved (&x->re); }
inline void store4 (Complex* x, Complex4 v) noexcept { storeInterleaved (&x->re, v); }

inline Complex4 conj (Complex4 a) noexcept { return { a.re, -a.im }; }
// The lanes in the opposite order.
inline Complex4 reversed (Complex4 a) noexcept { return { pickLanes<3, 2, 1, 0> (a.re, a.re), pickLanes<3, 2, 1, 0> (a.im, a.im) }; }

// x[k][0] and x[k][1] for the four lanes k.
inline void gatherPairs (const Complex* x0, const Complex* x1, const Complex* x2, const Complex* x3, Complex4& at,
                         Complex4& next) noexcept
{
    // Each load holds one lane's pair as re, im, re, im. The first round of picks pairs up lanes 0
    // and 1 and lanes 2 and 3; the second joins those halves, so at.re becomes the real parts of
    // x0[0], x1[0], x2[0] and x3[0]. Both values of each pair must be readable.
    const Floats4 q0 = load4 (&x0->re), q1 = load4 (&x1->re), q2 = load4 (&x2->re), q3 = load4 (&x3->re);
    const Floats4 t0 = pickLanes<0, 4, 1, 5> (q0, q1), t1 = pickLanes<0, 4, 1, 5> (q2, q3);
    const Floats4 t2 = pickLanes<2, 6, 3, 7> (q0, q1), t3 = pickLanes<2, 6, 3, 7> (q2, q3);
    at = { pickLanes<0, 1, 4, 5> (t0, t1), pickLanes<2, 3, 6, 7> (t0, t1) };
    next = { pickLanes<0, 1, 4, 5> (t2, t3), pickLanes<2, 3, 6, 7> (t2, t3) };
}

// x[i[k]] and x[i[k] + 1] for the four lanes k.
inline void gatherPairs (const Complex* x, Ints4 i, Complex4& at, Complex4& next) noexcept
{
    gatherPairs (x + i[0], x + i[1], x + i[2], x + i[3], at, next);
}

inline void store4i (int* x, Ints4 v) noexcept { std::memcpy (x, &v, sizeof v); }

// Meant for comparison results, whose lanes are all ones or all zeros. Other integers could fail:
// 1 and 2 have no bit in common.
inline bool allLanes (Ints4 m) noexcept { return (m[0] & m[1] & m[2] & m[3]) != 0; }

// std::floor of four values, as exact as the scalar call: whole values, and those too large to
// have a fraction, stay; the sign of zero is kept.
inline Floats4 floor4 (Floats4 s) noexcept
{
    Ints4 bits;
    std::memcpy (&bits, &s, sizeof bits);
    const Ints4 signBit = bits & (int) 0x80000000;
    const Ints4 magnitudeBits = bits & 0x7fffffff;
    Floats4 magnitude;
    std::memcpy (&magnitude, &magnitudeBits, sizeof magnitude);
    // The conversion cuts toward zero, so -1.25 becomes -1, which lies above the input and is
    // lowered to -2. The sign bit is put back because -0.0 comes out of the integer as +0. From
    // 8388608 (2^23) on, a float has no fraction, so the last line keeps the input and drops
    // whatever the conversion made of values too large for an int.
    Floats4 t = __builtin_convertvector (__builtin_convertvector (s, Ints4), Floats4);
    t = t > s ? t - 1.0f : t;
    Ints4 tBits;
    std::memcpy (&tBits, &t, sizeof tBits);
    tBits |= signBit;
    std::memcpy (&t, &tBits, sizeof t);
    return magnitude < 8388608.0f ? t : s;
}

// Sums the power series of the modified Bessel function I0 until a term is no larger than 1e-4.
// For x = 2, y is 1 and the sum is 1 + 1 + 0.25 + 0.02778 + 0.00174, about 2.2795. The negated
// test also ends the loop when the term is NaN.
double besselI0 (double x)
{
    const double y = x * x / 4.0;
    double sum = 1.0, term = 1.0;
    for (int k = 1;; ++k)
    {
        term *= y / ((double) k * (double) k);
        if (! (term > 1e-4))
            break;
        sum += term;
    }
    return sum;
}

constexpr double twoPi = 6.283185307179586476925286766559;
} // namespace

//==============================================================================
HalfBinFft::~HalfBinFft()
{
    release();
}

// Destroying a plan touches the planner's shared state, hence the lock. The pointers are cleared
// so that configure and the destructor can each call this without freeing anything twice.
void HalfBinFft::release()
{
    std::lock_guard<std::mutex> guard (plannerLock());
    if (forwardPlan != nullptr)
        fftwf_destroy_plan ((fftwf_plan) forwardPlan);
    if (inversePlan != nullptr)
        fftwf_destroy_plan ((fftwf_plan) inversePlan);
    if (work != nullptr)
        fftwf_free (work);
    if (spectrum != nullptr)
        fftwf_free (spectrum);
    forwardPlan = inversePlan = nullptr;
    work = spectrum = nullptr;
}

// Prepares a real transform of n values through a complex one of half that length. An odd size is
// rounded down to even, so 7 becomes 6. The lock is taken only after release() has returned,
// because release() takes the same lock and a plain mutex cannot be locked twice by one thread.
void HalfBinFft::configure (int size)
{
    release();
    n = std::max (2, size & ~1);
    half = n / 2;

    preTwiddle.resize ((size_t) half);
    postTwiddle.resize ((size_t) half);
    for (int m = 0; m < half; ++m)
    {
        const double a = -twoPi * 0.5 * m / half;
        preTwiddle[(size_t) m] = { (float) std::cos (a), (float) std::sin (a) };
        const double b = -twoPi * (m + 0.5) / n;
        postTwiddle[(size_t) m] = { (float) std::cos (b), (float) std::sin (b) };
    }

    std::lock_guard<std::mutex> guard (plannerLock());
    work = (Complex*) fftwf_malloc (sizeof (Complex) * (size_t) half);
    spectrum = (Complex*) fftwf_malloc (sizeof (Complex) * (size_t) half);
    auto* w = reinterpret_cast<fftwf_complex*> (work);
    auto* s = reinterpret_cast<fftwf_complex*> (spectrum);
    // The plans are tied to these two buffers, so forward and inverse have to pass their data
    // through work and spectrum. Measuring overwrites the buffers while it tries out methods,
    // which is why they are cleared only after planning. If no measured plan comes back, an
    // estimated one is made.
    forwardPlan = fftwf_plan_dft_1d (half, w, s, FFTW_FORWARD, FFTW_MEASURE);
    inversePlan = fftwf_plan_dft_1d (half, s, w, FFTW_BACKWARD, FFTW_MEASURE);
    if (forwardPlan == nullptr)
        forwardPlan = fftwf_plan_dft_1d (half, w, s, FFTW_FORWARD, FFTW_ESTIMATE);
    if (inversePlan == nullptr)
        inversePlan = fftwf_plan_dft_1d (half, s, w, FFTW_BACKWARD, FFTW_ESTIMATE);
    std::fill (work, work + half, Complex {});
    std::fill (spectrum, spectrum + half, Complex {});
}

void HalfBinFft::forward (const float* time, Complex* bands)
{
    // z[m] = (x[2m] + i x[2m+1]) e^{-i pi m / half}; Z = FFT(z) = A + iB with
    // A[k] = (Z[k] + conj Z[half-1-k]) / 2, B[k] = (Z[k] - conj Z[half-1-k]) / 2i, X[k] = A + W^{k+1/2} B.
    // Four values at a time, the rest one by one, with the same arithmetic.
    const Complex* pre = preTwiddle.data();
    const Complex* post = postTwiddle.data();
    int m = 0;
    for (; m + 4 <= half; m += 4)
        store4 (work + m, mul (loadInterleaved (time + 2 * m), load4 (pre + m)));
    for (; m < half; ++m)
        work[m] = mul ({ time[2 * m], time[2 * m + 1] }, pre[m]);

    fftwf_execute ((fftwf_plan) forwardPlan);

    const auto combine = [] (auto z, auto zc, auto w) {
        using C = decltype (z);
        // Here zc is the conjugate of the mirrored band, so a and b are the spectra of the even
        // and the odd samples. Dividing by 2i swaps the parts and turns one sign. The lambda is
        // generic so that the loops for four bands and for one share the same formula.
        const C a { 0.5f * (z.re + zc.re), 0.5f * (z.im + zc.im) };
        const C b { 0.5f * (z.im - zc.im), -0.5f * (z.re - zc.re) };
        const C wb = mul (w, b);
        return C { a.re + wb.re, a.im + wb.im };
    };
    int k = 0;
    // Band k pairs with band half - 1 - k. With half = 512, bands 0 to 3 need 511, 510, 509, 508,
    // so the load starts at 508 and the lanes are turned round.
    for (; k + 4 <= half; k += 4)
        store4 (bands + k, combine (load4 (spectrum + k), conj (reversed (load4 (spectrum + half - 4 - k))), load4 (post + k)));
    for (; k < half; ++k)
        bands[k] = combine (spectrum[k], conj (spectrum[half - 1 - k]), post[k]);
}

// Undoes forward step by step, but without scaling: split leaves out the halves, which gives a
// factor of 2, and the complex transform adds a factor of half. A round trip therefore returns the
// input times n. synthesise puts the same n into the coverage, so the division in process removes
// it.
void HalfBinFft::inverse (const Complex* bands, float* time)
{
    const Complex* pre = preTwiddle.data();
    const Complex* post = postTwiddle.data();
    const auto split = [] (auto x, auto xc, auto w) {
        using C = decltype (x);
        const C e { x.re + xc.re, x.im + xc.im };
        const C o = mulConj (C { x.re - xc.re, x.im - xc.im }, w);
        return C { e.re - o.im, e.im + o.re };
    };
    int k = 0;
    for (; k + 4 <= half; k += 4)
        store4 (spectrum + k, split (load4 (bands + k), conj (reversed (load4 (bands + half - 4 - k))), load4 (post + k)));
    for (; k < half; ++k)
        spectrum[k] = split (bands[k], conj (bands[half - 1 - k]), post[k]);

    fftwf_execute ((fftwf_plan) inversePlan);

    int m = 0;
    for (; m + 4 <= half; m += 4)
        storeInterleaved (time + 2 * m, mulConj (load4 (work + m), load4 (pre + m)));
    for (; m < half; ++m)
    {
        const Complex v = mulConj (work[m], pre[m]);
        time[2 * m] = v.re;
        time[2 * m + 1] = v.im;
    }
}

//==============================================================================
StftStretcher::StftStretcher()
{
    std::random_device device;
    jitterRandom.seed (device());
}

// Finds a transform size of at least frameLength whose factors are small. q is a quarter of the
// frame, rounded up, d is a power of two and m at most 8; 7 is raised to 8, so that only the
// factors 2, 3 and 5 remain. A frame of 5292 gives q = 1323, d = 256, m = 6 and a size of 6144. A
// frame of 6800 gives m = 7, raised to 8, and so 8192.
int StftStretcher::fftSizeFor (int frameLength)
{
    const int q = (((frameLength + 1) / 2) + 1) / 2;
    int d = 1;
    while (d < q && d < 16)
        d *= 2;
    while (8 * d < q)
        d *= 2;
    int m = (q + d - 1) / d;
    if (m == 7)
        m = 8;
    return std::max (2, 4 * d * m);
}

// Sets the sizes, allocates the buffers and ends in the same silent state as reset. The order
// counts: fftSize needs the clamped frame length, and clearRings needs the finished windows and
// their centres. The hop is held between 1 and the frame length, so frames always touch or
// overlap.
void StftStretcher::configure (int numChannels, int blockSamples, int intervalSamples, bool spread)
{
    channels = std::max (1, numChannels);
    frameLength = std::max (2, blockSamples);
    hopLength = std::clamp (intervalSamples, 1, frameLength);
    spreadWork = spread;
    fftSize = fftSizeFor (frameLength);
    bandCount = fftSize / 2;

    fft.configure (fftSize);
    makeWindows();

    const auto ch = (size_t) channels;
    const auto bands = (size_t) bandCount;
    // Room for one frame and another that lies a whole hop earlier, which analyse reads when the
    // previous spectrum has to be made again.
    const auto inputSize = (size_t) (frameLength + hopLength + 1);

    input.ring.assign (ch, std::vector<float> (inputSize, 0.0f));
    inputSnapshot.ring.assign (ch, std::vector<float> (inputSize, 0.0f));
    output.ring.assign (ch, std::vector<float> ((size_t) frameLength, 0.0f));
    // Coverage is a divisor in process, so its empty value is tiny rather than zero.
    output.coverage.assign ((size_t) frameLength, 1e-30f);
    outputSnapshot.ring.assign (ch, std::vector<float> ((size_t) frameLength, 0.0f));
    outputSnapshot.coverage.assign ((size_t) frameLength, 1e-30f);
    spectrum.assign (ch, std::vector<Complex> (bands));
    frameBuffer.assign ((size_t) std::max (fftSize, frameLength), 0.0f);

    binCurrent.assign (ch, std::vector<Complex> (bands));
    binPrevious.assign (ch, std::vector<Complex> (bands));
    binOutput.assign (ch, std::vector<Complex> (bands));
    binEnergy.assign (ch, std::vector<float> (bands, 0.0f));
    estimateEnergy.assign (ch, std::vector<float> (bands, 0.0f));
    estimateValue.assign (ch, std::vector<Complex> (bands));
    // phaseAcross works on an eighth of the bands at a time. Rounding can make a part one band
    // longer than bands / 8, which these sizes allow for.
    const size_t partBands = bands / 8 + 2;
    across.loudest.assign (partBands, 0);
    across.stepBelow.assign (partBands, 0.0f);
    across.stepAbove.assign (partBands, 0.0f);
    for (auto* terms : { &across.nearBelow, &across.farBelow, &across.nearAbove, &across.farAbove })
        terms->assign (partBands, {});
    currentRows.assign (ch, nullptr);
    valueRows.assign (ch, nullptr);
    energyRows.assign (ch, nullptr);
    outputRows.assign (ch, nullptr);
    sourceBin.assign (bands, 0.0f);
    sourceSlope.assign (bands, 1.0f);
    for (size_t b = 0; b < bands; ++b)
        sourceBin[b] = (float) b;

    bandEnergy.assign (bands, 0.0f);
    energyEnvelope.assign (bands, 0.0f);
    // Two peaks need at least one band between them that is not above the envelope, so this
    // capacity covers the largest number of peaks.
    peakList.assign (bands / 2 + 1, {});
    peakCount = 0;
    smoothingState = 0.0f;

    smoothingWidth = (float) fftSize / (float) hopLength;
    // The distance, in bands, of the farther neighbour used by phaseAcross. A size of 6144 with a
    // hop of 1323 gives 4.64, rounded to 5.
    farStep = std::max (1, (int) std::lround ((double) fftSize / (double) hopLength));

    const float a0 = (float) twoPi * (float) hopLength * 0.5f / (float) fftSize;
    const float a1 = (float) twoPi * (float) hopLength / (float) fftSize;
    advanceStart = { std::cos (a0), std::sin (a0) };
    advanceStep = { std::cos (a1), std::sin (a1) };
    bandAdvance.resize (bands);
    for (size_t b = 0; b < bands; ++b)
    {
        // Band b is centred on b + 0.5 cycles per transform, since the bands sit at half
        // positions. This is how far a tone at that centre turns during one hop.
        const double a = twoPi * (double) hopLength * ((double) b + 0.5) / (double) fftSize;
        bandAdvance[b] = { (float) std::cos (a), (float) std::sin (a) };
    }
    // Turns for a fraction of a band, from 0 to 1 in 1024 steps with both ends included. estimate
    // interpolates between entries instead of computing a sine and cosine for each band.
    fractionalAdvance.resize (1025);
    for (size_t j = 0; j < fractionalAdvance.size(); ++j)
    {
        const double a = twoPi * hopLength / fftSize * (double) j / (double) (fractionalAdvance.size() - 1);
        fractionalAdvance[j] = { (float) std::cos (a), (float) std::sin (a) };
    }

    clearRings();
    std::copy (input.ring.begin(), input.ring.end(), inputSnapshot.ring.begin());
    inputSnapshot.pos = input.pos;
    outputSnapshot.ring = output.ring;
    outputSnapshot.coverage = output.coverage;
    outputSnapshot.pos = output.pos;
    clearBinState();
    hop = {};
    lastHopInputIndex = -1;
    silentRun = 0;
    silenceStarted = true;
}

// Builds a Kaiser window whose shape follows the overlap, then uses it for both analysis and
// synthesis. With a frame of four hops, bw is about 4.16 and beta about 5.74. Keeping bw at 2 or
// more prevents a negative value under the square root.
void StftStretcher::makeWindows()
{
    const int L = frameLength;
    const double b = (double) L / (double) hopLength;
    double bw = b + 8.0 / ((b + 3.0) * (b + 3.0)) + 0.25 * std::max (3.0 - b, 0.0);
    bw = std::max (bw, 2.0);
    const double beta = (twoPi * 0.5) * std::sqrt (bw * bw / 4.0 - 1.0);
    const double denominator = besselI0 (beta);

    std::vector<double> w ((size_t) L);
    for (int i = 0; i < L; ++i)
    {
        // Even and odd lengths are sampled so that r = 0, the top of the curve, falls on index L /
        // 2 in both cases.
        const double r = (2.0 * i + ((L & 1) != 0 ? 1.0 : 0.0)) / L - 1.0;
        w[(size_t) i] = besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / denominator;
    }

    // Squared windows of frames one hop apart sum to 1.
    for (int p = 0; p < hopLength; ++p)
    {
        // Samples that lie whole hops apart are the ones that overlap at the same output position.
        // Each such group is scaled by its own sum of squares, so the window applied at analysis
        // and again at synthesis adds up to 1 there.
        double sum = 0.0;
        for (int i = p; i < L; i += hopLength)
            sum += w[(size_t) i] * w[(size_t) i];
        const double g = sum > 0.0 ? 1.0 / std::sqrt (sum) : 0.0;
        for (int i = p; i < L; i += hopLength)
            w[(size_t) i] *= g;
    }

    synthesisWindow.resize ((size_t) L);
    for (int i = 0; i < L; ++i)
        synthesisWindow[(size_t) i] = (float) w[(size_t) i];
    analysisWindow = synthesisWindow;

    // The search begins in the middle and moves only to a strictly larger value, so the middle is
    // kept when nothing exceeds it. The scaling per group may shift the maximum, which is why it
    // is searched rather than assumed.
    auto centreOf = [L] (const std::vector<float>& win) {
        int c = L / 2;
        for (int i = 0; i < L; ++i)
            if (win[(size_t) i] > win[(size_t) c])
                c = i;
        return c;
    };
    analysisCentre = centreOf (analysisWindow);
    synthesisCentre = centreOf (synthesisWindow);
}

void StftStretcher::clearRings()
{
    input.pos = frameLength % (frameLength + hopLength + 1);
    for (auto& r : input.ring)
        std::fill (r.begin(), r.end(), 0.0f);
    output.pos = 0;
    for (auto& r : output.ring)
        std::fill (r.begin(), r.end(), 0.0f);
    for (auto& s : spectrum)
        std::fill (s.begin(), s.end(), Complex {});

    auto& cov = output.coverage;
    std::fill (cov.begin(), cov.end(), 0.0f);
    // The coverage starts as though earlier frames had already been laid down, at a tenth of their
    // weight. Without it, the first output samples would be divided by the very small weight at
    // the edge of a single window, which would boost them strongly.
    const int shift = synthesisCentre - analysisCentre;
    const float n = (float) fftSize;
    for (int k = 0; k < frameLength; ++k)
    {
        const int a = k - shift;
        const float aw = (a >= 0 && a < frameLength) ? analysisWindow[(size_t) a] : 0.0f;
        cov[(size_t) k] += aw * synthesisWindow[(size_t) k] * n;
    }
    // Going backward, each entry adds the finished sum one hop later, so it gathers the tails of
    // the whole row of earlier frames in one pass. A forward loop would add only the next frame's
    // share.
    for (int i = frameLength - hopLength - 1; i >= 0; --i)
        cov[(size_t) i] += cov[(size_t) (i + hopLength)];
    for (auto& c : cov)
        c = 0.1f * c + 1e-30f;

    advance (output, hopLength);
}

// With the outputs at zero there is no phase to continue. In the next hop settleBand then finds no
// usable phase for the lowest band and takes that of the input, and the bands above follow from
// it.
void StftStretcher::clearBinState()
{
    for (int c = 0; c < channels; ++c)
    {
        std::fill (binCurrent[(size_t) c].begin(), binCurrent[(size_t) c].end(), Complex {});
        std::fill (binPrevious[(size_t) c].begin(), binPrevious[(size_t) c].end(), Complex {});
        std::fill (binOutput[(size_t) c].begin(), binOutput[(size_t) c].end(), Complex {});
        std::fill (binEnergy[(size_t) c].begin(), binEnergy[(size_t) c].end(), 0.0f);
    }
}

// Returns to the state configure leaves, but copies element by element into the existing buffers,
// so nothing is allocated. The transposition is kept. Before configure has set a frame length
// there is nothing to clear.
void StftStretcher::reset()
{
    if (frameLength == 0)
        return;
    clearRings();
    for (int c = 0; c < channels; ++c)
    {
        std::copy (input.ring[(size_t) c].begin(), input.ring[(size_t) c].end(), inputSnapshot.ring[(size_t) c].begin());
        std::copy (output.ring[(size_t) c].begin(), output.ring[(size_t) c].end(), outputSnapshot.ring[(size_t) c].begin());
    }
    inputSnapshot.pos = input.pos;
    std::copy (output.coverage.begin(), output.coverage.end(), outputSnapshot.coverage.begin());
    outputSnapshot.pos = output.pos;
    lastHopInputIndex = -1;
    clearBinState();
    silentRun = 0;
    silenceStarted = true;
    hop = {};
}

// Sets the pitch factor and the frequency, as a fraction of the sample rate, up to which it
// applies in full. At +12 semitones and 48000 Hz, the factor is 2 and the limit about 0.1179, or
// 5657 Hz. A rate of zero or less puts the limit at 1, above every band, so that the whole
// spectrum is multiplied.
void StftStretcher::setTransposeSemitones (int semitones, double sampleRate)
{
    const float exponent = (float) semitones / 12.0f;
    pitchRatio = (float) std::pow (2.0, (double) exponent);
    const float limit = sampleRate > 0.0 ? 8000.0f / (float) sampleRate : 0.0f;
    ratioLimit = limit > 0.0f ? limit / std::sqrt (pitchRatio) : 1.0f;
}

float StftStretcher::mapFrequency (float f) const
{
    // Above the limit, frequencies move by a constant amount instead of being multiplied, and the
    // two lines meet at the limit. With the numbers above, 5000 Hz goes to 10000 Hz, but 10000 Hz
    // goes to about 15657 Hz instead of 20000 Hz.
    return f > ratioLimit ? f + ratioLimit * (pitchRatio - 1.0f) : f * pitchRatio;
}

//==============================================================================
void StftStretcher::advance (OutputState& out, int count)
{
    const int L = frameLength;
    for (int j = 0; j < count; ++j)
    {
        for (auto& r : out.ring)
            r[(size_t) out.pos] = 0.0f;
        out.coverage[(size_t) out.pos] = 1e-30f;
        if (++out.pos >= L)
            out.pos = 0;
    }
}

// Writes the part of this block up to upTo that is not in the ring yet. copiedSoFar lets startHop
// and process call it in turn without copying a sample twice. If more is waiting than a frame and
// a hop, only the newest samples are kept: with room for 3000 and 5000 waiting, the copy starts at
// 2000. A null channel is written as silence, so the channels stay aligned.
void StftStretcher::copyInputUpTo (const float* const* in, int upTo)
{
    const int size = frameLength + hopLength + 1;
    const int count = std::min (upTo - copiedSoFar, frameLength + hopLength);
    if (count <= 0)
        return;

    const int first = std::min (count, size - input.pos);
    for (int c = 0; c < channels; ++c)
    {
        float* ring = input.ring[(size_t) c].data();
        const float* src = in != nullptr ? in[c] : nullptr;
        if (src == nullptr)
        {
            std::fill (ring + input.pos, ring + input.pos + first, 0.0f);
            std::fill (ring, ring + (count - first), 0.0f);
            continue;
        }
        src += upTo - count;
        std::memcpy (ring + input.pos, src, sizeof (float) * (size_t) first);
        std::memcpy (ring, src + first, sizeof (float) * (size_t) (count - first));
    }
    input.pos = (input.pos + count) % size;
    copiedSoFar = upTo;
}

// Produces outputCount samples from inputCount samples; the ratio of the two counts is the
// stretch. Negative counts are taken as zero, and without a configured frame length the output is
// silence. Each pass of the main loop starts a hop if one is due, runs the steps due by then, and
// reads out a run of samples.
void StftStretcher::process (const float* const* in, int inputCount, float* const* out, int outputCount)
{
    inputCount = std::max (0, inputCount);
    outputCount = std::max (0, outputCount);

    if (frameLength == 0)
    {
        for (int c = 0; c < channels; ++c)
            if (out != nullptr && out[c] != nullptr)
                std::fill (out[c], out[c] + outputCount, 0.0f);
        return;
    }

    float energy = 0.0f;
    for (int c = 0; c < channels; ++c)
        if (in != nullptr && in[c] != nullptr)
            for (int i = 0; i < inputCount; ++i)
                energy += in[c][i] * in[c][i];

    copiedSoFar = 0;

    if (energy < 1e-15f)
    {
        // After two frame lengths of near-silence the tails of earlier sound have left the output
        // ring, so the spectral work can stop. The input is passed on as it is, repeated when the
        // output is longer.
        if (silentRun >= 2u * (unsigned) frameLength)
        {
            if (silenceStarted)
            {
                // Done once per silent stretch: the hop under way and the old phases are dropped,
                // so sound that returns does not continue phases from before the pause.
                silenceStarted = false;
                hop = {};
                clearBinState();
            }
            for (int c = 0; c < channels; ++c)
            {
                const float* src = in != nullptr ? in[c] : nullptr;
                for (int i = 0; i < outputCount; ++i)
                    out[c][i] = (src != nullptr && inputCount > 0) ? src[i % inputCount] : 0.0f;
            }
            // The input ring keeps being filled during silence, so the first frame after it has
            // true history in front of the new sound.
            copyInputUpTo (in, inputCount);
            return;
        }
        silentRun += (unsigned) inputCount;
    }
    else
    {
        silentRun = 0;
        silenceStarted = true;
    }

    // The output in runs up to the end of a hop or of the block. The steps due by a run's last
    // sample run before it: they do not write the samples read (the snapshot; unspread, all steps
    // come at the hop's first sample anyway), and the number due only grows within a hop.
    const float hopF = (float) hopLength;
    for (int i = 0; i < outputCount;)
    {
        if (hop.samplesSinceHop >= (unsigned) hopLength)
            startHop (i, in, inputCount, outputCount);
        const int run = std::min (outputCount - i, hopLength - (int) hop.samplesSinceHop);

        int due = hop.totalSteps;
        if (spreadWork)
        {
            const unsigned last = hop.samplesSinceHop + (unsigned) run - 1u;
            // The added 0.999 makes sure that rounding down still reaches the last step by the end
            // of the hop. With 30 steps and a hop of 480, 15 are due after 240 samples, and after
            // 480 the product is 30.999, which gives all 30.
            const auto dueOf = [&] (int steps) {
                return std::min (steps, (int) (((float) steps + 0.999f) * (float) (last + 1) / hopF));
            };
            // The peaks are searched at the sample they would be with one estimate step per channel,
            // so a key change within the hop lands on the same side of the search.
            const int early = dueOf (hop.peakScheduleSteps);
            due = early > hop.peakStep ? dueOf (hop.totalSteps) : early;
        }
        while (hop.nextStep < due)
            runStep (hop.nextStep++);
        hop.samplesSinceHop += (unsigned) run;

        // When the work is spread, steps are still adding the next hop's sound to the live ring,
        // so reading takes place from the copy made by startHop.
        OutputState& o = spreadWork ? outputSnapshot : output;
        for (int done = 0; done < run;)
        {
            const int count = std::min (run - done, frameLength - o.pos);
            const float* __restrict cov = o.coverage.data() + o.pos;
            for (int c = 0; c < channels; ++c)
            {
                float* __restrict ring = o.ring[(size_t) c].data() + o.pos;
                float* __restrict to = out[c] + i + done;
                // The division takes out the weight of the overlapped windows and the factor n of
                // the inverse transform together.
                for (int k = 0; k < count; ++k)
                    to[k] = ring[k] / cov[k];
                // Places already read are emptied, as later frames add into them instead of
                // replacing their content.
                std::fill (ring, ring + count, 0.0f);
            }
            std::fill (o.coverage.begin() + o.pos, o.coverage.begin() + o.pos + count, 1e-30f);
            o.pos = (o.pos + count) % frameLength;
            done += count;
        }
        i += run;
    }

    copyInputUpTo (in, inputCount);
    // Restates the position relative to the next block. If the last hop was at 300 in a block of
    // 512, it becomes -212, and a hop at 100 in the next block sees a gap of 312.
    lastHopInputIndex -= inputCount;
}

// Fixes what the hop works on and how many steps it takes. Output sample i is matched to an input
// position: with 512 samples in and 1024 out, sample 400 belongs to input 200. The gap is the
// input travelled since the last hop, which decides what has to be analysed and how far the sound
// is stretched.
void StftStretcher::startHop (int i, const float* const* in, int inputCount, int outputCount)
{
    hop.samplesSinceHop = 0;
    hop.totalSteps = 0;
    hop.nextStep = 0;

    const float ratio = (float) inputCount / (float) outputCount;
    const int t = std::clamp ((int) std::round ((float) i * ratio), 0, inputCount);
    const int gap = t - lastHopInputIndex;
    lastHopInputIndex = t;

    copyInputUpTo (in, t);
    // The steps may run later, after more input has been written to the ring, so they read a
    // frozen copy. That way each channel is analysed at the same moment.
    for (int c = 0; c < channels; ++c)
        std::copy (input.ring[(size_t) c].begin(), input.ring[(size_t) c].end(), inputSnapshot.ring[(size_t) c].begin());
    inputSnapshot.pos = input.pos;

    if (spreadWork)
    {
        // The hop reads only its own samples of the snapshot before the next hop copies again.
        const int L = frameLength;
        // The copied window may run past the end of the ring. The first part goes up to the end
        // and the second continues from index 0; it is empty when there is no wrap.
        const int first = std::min (hopLength, L - output.pos), second = hopLength - first;
        const auto copyWindow = [&] (const std::vector<float>& from, std::vector<float>& to) {
            std::copy_n (from.begin() + output.pos, first, to.begin() + output.pos);
            std::copy_n (from.begin(), second, to.begin());
        };
        for (int c = 0; c < channels; ++c)
            copyWindow (output.ring[(size_t) c], outputSnapshot.ring[(size_t) c]);
        copyWindow (output.coverage, outputSnapshot.coverage);
        outputSnapshot.pos = output.pos;
        // The live ring moves on by a hop, so the frame made now begins after the samples in the
        // copy. Spreading the work therefore delays the output by one hop.
        advance (output, hopLength);
    }

    hop.freshSpectrum = gap > 0;
    hop.shiftsFrequencies = pitchRatio != 1.0f;
    hop.reanalyseLast = false;
    if (hop.freshSpectrum)
    {
        // The phase comparison needs a previous frame exactly one hop before the current one. When
        // the input moved by about a hop, the last current spectrum serves; otherwise the earlier
        // frame is analysed again.
        hop.reanalyseLast = std::abs (gap - hopLength) > 1;
        if (hop.reanalyseLast)
            hop.totalSteps += channels + 1;
        hop.totalSteps += channels + 1;
    }
    // How far time is stretched: a hop of 480 over an input gap of 240 gives 2. A gap of zero or
    // less is taken as 1 to keep the division valid.
    hop.timeRatio = (float) hopLength / (float) std::max (1, gap);

    // These counts mirror the branches in runStep and runSpectralStep and have to change together
    // with them. The 9 stands for mapBands and the eight parts of phaseAcross; new input adds one
    // phaseAdvance per channel and the final copy, and a transposition adds the energy, two
    // smoothing passes and the peak search.
    spectralStepCount = 9 + channels * estimateParts + (hop.freshSpectrum ? channels + 1 : 0) + (hop.shiftsFrequencies ? 4 : 0);
    // Taken before the spectral steps are added, so totalSteps still counts only the analysis. The
    // peak search comes after the phase advances and three steps of its own group.
    hop.peakStep = hop.shiftsFrequencies ? hop.totalSteps + (hop.freshSpectrum ? channels : 0) + 3 : -1;
    hop.totalSteps += spectralStepCount + channels + 1;
    hop.peakScheduleSteps = hop.totalSteps - (estimateParts - 1) * channels;

    hopRatio = std::max (hop.timeRatio, 0.5f);
    hopRandomised = hopRatio > 2.0f;
    // The drawn steps lie evenly around 2: with a ratio of 3 they range from 1 to 3.
    hopLow = 4.0f - hopRatio;
}

// Runs one step by number, taking off the length of each group until the number falls into one.
// The earlier frame comes first, since both analyses write to spectrum and it has to be swapped
// away before the current frame is analysed. Then come the spectral steps, one empty step, and one
// synthesis per channel.
void StftStretcher::runStep (int s)
{
    if (hop.freshSpectrum && hop.reanalyseLast)
    {
        if (s < channels)
            return analyse (s, hopLength);
        if (s == channels)
        {
            // spectrum is written again before it is read: the buffers trade places, no copy.
            for (int c = 0; c < channels; ++c)
                std::swap (spectrum[(size_t) c], binPrevious[(size_t) c]);
            return;
        }
        s -= channels + 1;
    }
    if (hop.freshSpectrum)
    {
        if (s < channels)
            return analyse (s, 0);
        if (s == channels)
        {
            for (int c = 0; c < channels; ++c)
                std::swap (spectrum[(size_t) c], binCurrent[(size_t) c]);
            return;
        }
        s -= channels + 1;
    }
    if (s < spectralStepCount)
        return runSpectralStep (s);
    s -= spectralStepCount;
    if (s == 0)
        return; // the synthesis reads binOutput, which stays as it is until the next hop
    s -= 1;
    if (s < channels)
        synthesise (s);
}

// Calls f (k, at, run) for k = 0 .. count - 1 in runs whose ring positions at .. at + run - 1
// (from start, wrapping at size) do not wrap and which do not cross k = split1 or k = split2:
// loops over a run are plain arrays.
template <typename F>
inline void inRuns (int count, int start, int size, int split1, int split2, F&& f)
{
    int at = start;
    for (int k = 0; k < count;)
    {
        // With a size of 10, a start of 7, a count of 6 and a split at 4, f gets (0, 7, 3), (3, 0,
        // 1) and (4, 1, 2). Splits at or below k are skipped, so zero or negative ones have no
        // effect.
        int run = std::min (count - k, size - at);
        for (const int split : { split1, split2 })
            if (split > k)
                run = std::min (run, split - k);
        f (k, at, run);
        k += run;
        at += run;
        if (at >= size)
            at = 0;
    }
}

// Windows one frame of the input copy and transforms it. The frame ends lag samples before the
// write position; lag is 0 for the current frame and one hop for the previous one. The two
// together are shorter than the ring, so adding size once is enough after a wrap.
void StftStretcher::analyse (int channel, int lag)
{
    const int size = frameLength + hopLength + 1;
    const float* ring = inputSnapshot.ring[(size_t) channel].data();
    int pos = (inputSnapshot.pos - lag - frameLength) % size;
    if (pos < 0)
        pos += size;

    float* fb = frameBuffer.data();
    std::fill (frameBuffer.begin(), frameBuffer.end(), 0.0f);
    const float* window = analysisWindow.data();
    const int centre = analysisCentre, n = fftSize;
    inRuns (frameLength, pos, size, centre, centre, [&] (int k, int at, int run) {
        const float* __restrict x = ring + at;
        const float* __restrict w = window + k;
        if (k < centre)
        {
            // The window's centre goes to index 0, so phases are measured from the middle of the
            // frame. Samples before it move to the end of the buffer with their sign turned,
            // because the half-position bands change sign over one transform length. When the
            // transform is longer than the frame, zeros remain in between.
            float* __restrict to = fb + n + k - centre;
            for (int j = 0; j < run; ++j)
                to[j] = -(x[j] * w[j]);
        }
        else
        {
            float* __restrict to = fb + k - centre;
            for (int j = 0; j < run; ++j)
                to[j] = x[j] * w[j];
        }
    });
    fft.forward (fb, spectrum[(size_t) channel].data());
}

void StftStretcher::synthesise (int channel)
{
    const int L = frameLength;
    const int N = fftSize;
    const float* window = synthesisWindow.data();
    // The channels share one coverage, so only the first adds to it; adding it for each channel
    // would make the output too quiet. The analysis window is shifted so that its centre lies on
    // that of the synthesis window.
    if (channel == 0)
    {
        const int shift = synthesisCentre - analysisCentre;
        const float n = (float) N;
        float* coverage = output.coverage.data();
        const float* analysed = analysisWindow.data();
        inRuns (L, output.pos, L, shift, L + shift, [&] (int k, int at, int run) {
            float* __restrict c = coverage + at;
            const float* __restrict w = window + k;
            if (k >= shift && k < L + shift)
            {
                const float* __restrict a = analysed + k - shift;
                for (int j = 0; j < run; ++j)
                    c[j] += a[j] * w[j] * n;
            }
            else
                for (int j = 0; j < run; ++j)
                    c[j] += 0.0f * w[j] * n;
        });
    }

    float* fb = frameBuffer.data();
    // frameBuffer also serves analyse, and each use rewrites it, so nothing in it outlives a step.
    fft.inverse (binOutput[(size_t) channel].data(), fb);

    float* ring = output.ring[(size_t) channel].data();
    const int centre = synthesisCentre;
    inRuns (L, output.pos, L, centre, centre, [&] (int k, int at, int run) {
        float* __restrict r = ring + at;
        const float* __restrict w = window + k;
        if (k >= centre)
        {
            const float* __restrict y = fb + k - centre;
            for (int j = 0; j < run; ++j)
                r[j] += w[j] * y[j];
        }
        else
        {
            const float* __restrict y = fb + N + k - centre;
            // Undoes the placement made in analyse: the first half of the frame sits at the end of
            // the buffer with its sign turned.
            for (int j = 0; j < run; ++j)
                r[j] += w[j] * -y[j];
        }
    });
}

//==============================================================================
void StftStretcher::runSpectralStep (int s)
{
    // The order carries the data: phaseAdvance turns the old phases, the peak group tells mapBands
    // where each band comes from, estimate reads that map, and phaseAcross needs the estimates of
    // every channel. Groups that do not apply are left out, just as startHop left them out of the
    // count.
    if (hop.freshSpectrum)
    {
        if (s < channels)
            return phaseAdvance (s);
        s -= channels;
    }
    if (hop.shiftsFrequencies)
    {
        if (s == 0)
            return collectEnergy();
        if (s == 1 || s == 2)
            return smoothEnvelope();
        if (s == 3)
            return findPeaks();
        s -= 4;
    }
    if (s == 0)
        return mapBands();
    s -= 1;
    if (s < channels * estimateParts)
        return estimate (s / estimateParts, s % estimateParts);
    s -= channels * estimateParts;
    if (s < 8)
        return phaseAcross (s);
    s -= 8;
    // Kept for the last step, because estimate still needs the older frame. The copy becomes the
    // previous frame of the next hop.
    if (s == 0 && hop.freshSpectrum)
        for (int c = 0; c < channels; ++c)
            std::copy (binCurrent[(size_t) c].begin(), binCurrent[(size_t) c].end(), binPrevious[(size_t) c].begin());
}

// Turns the last output and the previous input by one hop at the centre frequency of each band. In
// estimate, one is multiplied by the conjugate of the other, so for a band that was not moved the
// two turns cancel and the measured phase change remains. For a moved band they differ, which
// gives the phase step of the new frequency.
void StftStretcher::phaseAdvance (int channel)
{
    const Complex* rot = bandAdvance.data();
    Complex* out = binOutput[(size_t) channel].data();
    Complex* prev = binPrevious[(size_t) channel].data();
    int b = 0;
    for (; b + 4 <= bandCount; b += 4)
    {
        const Complex4 r = load4 (rot + b);
        store4 (out + b, mul (load4 (out + b), r));
        store4 (prev + b, mul (load4 (prev + b), r));
    }
    for (; b < bandCount; ++b)
    {
        out[b] = mul (out[b], rot[b]);
        prev[b] = mul (prev[b], rot[b]);
    }
}

// Stores the energy of each channel's bands and their sum over the channels. The sum is what
// findPeaks searches, so all channels move by the same map. It also resets the smoothing state for
// the two passes that follow. Without a transposition this step does not run, and mapBands fills
// binEnergy instead.
void StftStretcher::collectEnergy()
{
    std::fill (bandEnergy.begin(), bandEnergy.end(), 0.0f);
    for (int c = 0; c < channels; ++c)
    {
        const Complex* cur = binCurrent[(size_t) c].data();
        float* e = binEnergy[(size_t) c].data();
        for (int b = 0; b < bandCount; ++b)
        {
            e[b] = norm (cur[b]);
            bandEnergy[(size_t) b] += e[b];
        }
    }
    std::copy (bandEnergy.begin(), bandEnergy.end(), energyEnvelope.begin());
    smoothingState = 0.0f;
}

void StftStretcher::smoothEnvelope()
{
    // A width of 4 bands gives alpha = 1/3. Smoothing downward and then upward cancels most of the
    // sideways shift of a single pass. The last value is kept, so the second call goes on from it
    // instead of from zero.
    const float alpha = 1.0f / (smoothingWidth * 0.5f + 1.0f);
    float v = smoothingState;
    float* env = energyEnvelope.data();
    for (int b = bandCount - 1; b >= 0; --b)
    {
        v += (env[b] - v) * alpha;
        env[b] = v;
    }
    for (int b = 0; b < bandCount; ++b)
    {
        v += (env[b] - v) * alpha;
        env[b] = v;
    }
    smoothingState = v;
}

// Each unbroken run of bands above the smoothed envelope becomes one peak, placed at its centre of
// energy: energies 1 and 3 in bands 10 and 11 give 10.75. A band in a run is above an envelope
// that is not negative, so sum is greater than zero when it divides.
void StftStretcher::findPeaks()
{
    peakCount = 0;
    const float n = (float) fftSize;
    const int capacity = (int) peakList.size();
    int b = 0;
    while (b < bandCount)
    {
        if (! (bandEnergy[(size_t) b] > energyEnvelope[(size_t) b]))
        {
            ++b;
            continue;
        }
        float sum = 0.0f, weighted = 0.0f;
        while (b < bandCount && bandEnergy[(size_t) b] > energyEnvelope[(size_t) b])
        {
            sum += bandEnergy[(size_t) b];
            weighted += bandEnergy[(size_t) b] * (float) b;
            ++b;
        }
        if (peakCount < capacity)
        {
            SpectralPeak& p = peakList[(size_t) peakCount++];
            p.fromBin = weighted / sum;
            // Bands are centred half a band up, so the half is added before the mapping and
            // removed after it. An octave up below the limit takes 10.75 to 11.25, doubled to
            // 22.5, and back to 22.0.
            const float f = (p.fromBin + 0.5f) / n;
            p.toBin = mapFrequency (f) * n - 0.5f;
        }
    }
}

// Tells for each output band which fractional source band it reads, and how fast that source
// position moves from band to band. Around a peak the shift is nearly constant, so the peak keeps
// its shape, while the space between two peaks is stretched or squeezed. With no transposition or
// no peak, each band reads itself.
void StftStretcher::mapBands()
{
    const int B = bandCount;
    float* src = sourceBin.data();
    float* slope = sourceSlope.data();

    if (! hop.shiftsFrequencies)
    {
        for (int c = 0; c < channels; ++c)
        {
            const Complex* cur = binCurrent[(size_t) c].data();
            float* e = binEnergy[(size_t) c].data();
            for (int b = 0; b < B; ++b)
                e[b] = norm (cur[b]);
        }
    }

    if (! hop.shiftsFrequencies || peakCount == 0)
    {
        for (int b = 0; b < B; ++b)
        {
            src[b] = (float) b;
            slope[b] = 1.0f;
        }
        return;
    }

    const SpectralPeak& first = peakList[0];
    // Below the first peak its shift holds unchanged. Sources that fall outside the spectrum are
    // read as zero later on.
    const int firstEnd = std::min ((int) std::ceil (first.toBin), B);
    for (int b = 0; b < firstEnd; ++b)
    {
        src[b] = (float) b + first.fromBin - first.toBin;
        slope[b] = 1.0f;
    }

    for (int q = 1; q < peakCount; ++q)
    {
        const SpectralPeak& P = peakList[(size_t) q - 1];
        const SpectralPeak& Q = peakList[(size_t) q];
        const int from = std::max (0, (int) std::ceil (P.toBin));
        const int to = std::min ((int) std::ceil (Q.toBin), B);
        const float span = Q.toBin - P.toBin;
        const float offset = P.fromBin - P.toBin;
        const float d = (Q.fromBin - Q.toBin) - offset;
        for (int b = from; b < to; ++b)
        {
            // The shift blends smoothly from one peak's to the next, with no bend at either end.
            // Let one peak go from 10 to 20 and the next from 14 to 28: band 24 has x = 0.5,
            // offset = -10 and d = -4, so it reads band 12 with a slope of 0.25. The loop runs
            // only when the second peak lands above the first, so span is positive.
            const float x = ((float) b - P.toBin) / span;
            src[b] = (float) b + offset + x * x * (3.0f - 2.0f * x) * d;
            slope[b] = 1.0f + 6.0f * x * (1.0f - x) * d / span;
        }
    }

    const SpectralPeak& last = peakList[(size_t) peakCount - 1];
    for (int b = std::max (0, (int) last.toBin); b < B; ++b)
    {
        src[b] = (float) b + last.fromBin - last.toBin;
        slope[b] = 1.0f;
    }
}

// Each output band reads its source at a fractional band: the energy and the value by linear
// interpolation, and the previous frame advanced by one interval at that band's own centre
// frequency. The stored previous values carry the advance of their whole bands, which differ by
// 2 pi hop / N between neighbours; interpolating them directly would bend the phase step and
// detune moved partials, so each neighbour's advance is corrected to the position first.
void StftStretcher::estimate (int channel, int part)
{
    const int B = bandCount;
    // Neighbouring parts use the same formula for their shared border, so together they cover
    // every band once. The product is formed in 64 bits so that it cannot overflow.
    const int begin = (int) (((long long) part * B) / estimateParts);
    const int end = (int) (((long long) (part + 1) * B) / estimateParts);
    const Complex* cur = binCurrent[(size_t) channel].data();
    const Complex* prev = binPrevious[(size_t) channel].data();
    const float* e = binEnergy[(size_t) channel].data();
    Complex* out = binOutput[(size_t) channel].data();
    float* estE = estimateEnergy[(size_t) channel].data();
    Complex* estV = estimateValue[(size_t) channel].data();
    const float* src = sourceBin.data();
    const float* slope = sourceSlope.data();
    const Complex* table = fractionalAdvance.data();
    const int tableLast = (int) fractionalAdvance.size() - 1;
    const float tableScale = (float) (fractionalAdvance.size() - 1);
    const Complex step = advanceStep;

    const auto band = [&] (int b) {
        const float s = src[b];
        const float fl = std::floor (s);
        const int i = (int) fl;
        const float t = s - fl;
        const bool hasA = i >= 0 && i < B;
        const bool hasB = i + 1 >= 0 && i + 1 < B;

        const float ea = hasA ? e[i] : 0.0f;
        const float eb = hasB ? e[i + 1] : 0.0f;
        // Squeezed source bands spread their energy over more output bands, so it is scaled by the
        // slope. A negative slope, where the map runs backward, counts as zero.
        const float energy = (ea + (eb - ea) * t) * std::max (0.0f, slope[b]);
        const Complex ca = hasA ? cur[i] : Complex {};
        const Complex cb = hasB ? cur[i + 1] : Complex {};
        const Complex value { ca.re + (cb.re - ca.re) * t, ca.im + (cb.im - ca.im) * t };

        Complex p = hasA ? prev[i] : Complex {};
        if (t != 0.0f) // advance by t bands, and by t - 1 for the upper neighbour
        {
            const Complex pbIn = hasB ? prev[i + 1] : Complex {};
            const float x = t * tableScale;
            // The index stops one short of the last entry so that j + 1 exists. A t of 0.3 gives x
            // = 307.2, entry 307 and a fraction of 0.2.
            const int j = std::min ((int) x, tableLast - 1);
            const float f = x - (float) j;
            const Complex r0 = table[j], r1 = table[j + 1];
            const Complex up { r0.re + (r1.re - r0.re) * f, r0.im + (r1.im - r0.im) * f };
            const Complex down = mulConj (up, step);
            const Complex pa = mul (p, up), pb = mul (pbIn, down);
            p = { pa.re + (pb.re - pa.re) * t, pa.im + (pb.im - pa.im) * t };
        }

        // Dividing by the larger of the old and the new energy weakens the prediction when the
        // level jumps. For an unmoved band whose energy rises from 1 to 100, the result is about 1
        // * 10 * 1 / 100 = 0.1, so its old phase counts for little in phaseAcross. The small
        // constant keeps silent bands from dividing by zero.
        const float e0 = estE[b];
        estE[b] = energy;
        estV[b] = value;
        out[b] = scale (mul (out[b], mulConj (value, p)), 1.0f / (std::max (e0, energy) + 1e-15f));
    };

    // Four bands at a time where both neighbours of each source lie inside the spectrum.
    const Complex4 step4 { Floats4 {} + step.re, Floats4 {} + step.im };
    int b = begin;
    for (; b + 4 <= end; b += 4)
    {
        const Floats4 s = load4 (src + b);
        const Floats4 fl = floor4 (s);
        const Ints4 i = __builtin_convertvector (fl, Ints4);
        // The four-lane reads take bands i and i + 1 without a range check, so one lane outside
        // sends the whole group through the single-band version, which treats missing bands as
        // zero.
        if (! allLanes ((i >= 0) & (i <= B - 2)))
        {
            for (int k = 0; k < 4; ++k)
                band (b + k);
            continue;
        }
        const Floats4 t = s - fl;

        const Floats4 ea { e[i[0]], e[i[1]], e[i[2]], e[i[3]] };
        const Floats4 eb { e[i[0] + 1], e[i[1] + 1], e[i[2] + 1], e[i[3] + 1] };
        const Floats4 sl = load4 (slope + b);
        const Floats4 energy = (ea + (eb - ea) * t) * (sl > 0.0f ? sl : Floats4 {});
        Complex4 ca, cb;
        gatherPairs (cur, i, ca, cb);
        const Complex4 value { ca.re + (cb.re - ca.re) * t, ca.im + (cb.im - ca.im) * t };

        Complex4 pa0, pb0;
        gatherPairs (prev, i, pa0, pb0);
        const Floats4 x = t * tableScale;
        Ints4 j = __builtin_convertvector (x, Ints4);
        const Ints4 jLast = Ints4 {} + (tableLast - 1);
        j = j < jLast ? j : jLast;
        const Floats4 f = x - __builtin_convertvector (j, Floats4);
        Complex4 r0, r1;
        gatherPairs (table, j, r0, r1);
        const Complex4 up { r0.re + (r1.re - r0.re) * f, r0.im + (r1.im - r0.im) * f };
        const Complex4 down = mulConj (up, step4);
        const Complex4 pa = mul (pa0, up), pb = mul (pb0, down);
        // Lanes exactly on a band keep the stored value unturned, as the branch on t does in the
        // single-band version.
        const Ints4 moved = t != 0.0f;
        const Complex4 p { moved ? pa.re + (pb.re - pa.re) * t : pa0.re, moved ? pa.im + (pb.im - pa.im) * t : pa0.im };

        const Floats4 e0 = load4 (estE + b);
        store4 (estE + b, energy);
        store4 (estV + b, value);
        const Floats4 larger = e0 < energy ? energy : e0;
        const Floats4 g = 1.0f / (larger + 1e-15f);
        const Complex4 o = mul (load4 (out + b), mulConj (value, p));
        store4 (out + b, Complex4 { o.re * g, o.im * g });
    }
    for (; b < end; ++b)
        band (b);
}

// Gives an even draw between hopLow and hopRatio. The divisor is 2^24, matching the 24 bits that
// the shift leaves of a 32-bit number, so u stays below 1 and a float holds it exactly.
float StftStretcher::draw()
{
    const float u = (float) (jitterRandom() >> 8) * (1.0f / 16777216.0f);
    return u * (hopRatio - hopLow) + hopLow;
}

// The loudest channel takes the phase found across bands at its estimated energy; the others
// keep their phase difference to it.
inline void StftStretcher::settleBand (int b, int m, Complex phase)
{
    const Complex* val = valueRows[(size_t) m];
    // Only the direction of phase is used; its size is replaced by the estimated energy. A phase
    // of squared size 4 and an energy of 9 give a factor of 1.5, so a length of 2 becomes 3. When
    // the neighbours cancel or are silent, the input's own phase is used, and the added constant
    // keeps that division valid at zero.
    float n = norm (phase);
    if (n <= 1e-15f)
    {
        phase = val[b];
        n = norm (val[b]) + 1e-15f;
    }
    const Complex main = scale (phase, std::sqrt (energyRows[(size_t) m][b] / n));
    outputRows[(size_t) m][b] = main;

    // The other channels in turn from m's next: no branch on which channel is the loudest.
    for (int k = 1; k < channels; ++k)
    {
        const int c = m + k < channels ? m + k : m + k - channels;
        const Complex vc = valueRows[(size_t) c][b];
        // The product with the conjugate holds the phase difference of the two channels at the
        // input; applied to the settled main value it keeps the stereo image.
        Complex ph = mul (main, mulConj (vc, val[b]));
        float nc = norm (ph);
        if (nc <= 1e-15f)
        {
            ph = vc;
            nc = norm (vc) + 1e-15f;
        }
        outputRows[(size_t) c][b] = scale (ph, std::sqrt (energyRows[(size_t) c][b] / nc));
    }
}

// The terms band b takes from its neighbours, from the loudest channel m, one band at a time:
// an estimated value (the band's, or its upper neighbour's) against the current spectrum read one
// step (and farStep steps) below it.
void StftStretcher::termsAcross (int b, int m)
{
    const int B = bandCount;
    const int K = farStep;
    const auto at = (size_t) (b - across.first);
    const Complex* cur = currentRows[(size_t) m];
    const Complex* val = valueRows[(size_t) m];
    const float* src = sourceBin.data();
    // Stretching by 2 makes the phase change twice as fast from band to band, so one output band
    // down is compared with the source two bands down. Neighbours beyond the spectrum give a zero
    // term.
    const float below = across.stepBelow[at], above = across.stepAbove[at];
    across.nearBelow[at] = b >= 1 ? mulConj (val[b], sampleAt (cur, B, src[b] - below)) : Complex {};
    across.farBelow[at] = b >= K ? mulConj (val[b], sampleAt (cur, B, src[b] - (float) K * below)) : Complex {};
    across.nearAbove[at] = b < B - 1 ? mulConj (val[b + 1], sampleAt (cur, B, src[b + 1] - above)) : Complex {};
    across.farAbove[at] = b < B - K ? mulConj (val[b + K], sampleAt (cur, B, src[b + K] - (float) K * above)) : Complex {};
}

// Each band's phase comes from its neighbours at 1 and farStep bands: those below already settled
// in this hop, those above as they were. The terms do not depend on the settled phases, so they
// are found first, four bands at a time; the bands then settle one after the other.
void StftStretcher::phaseAcross (int part)
{
    // Settles one eighth of the bands. The parts have to run in order, because a band builds on
    // lower neighbours that may belong to the part before.
    const int B = bandCount;
    const int K = farStep;
    const int begin = (int) (((long long) part * B) / 8);
    const int end = (int) (((long long) (part + 1) * B) / 8);
    const float* src = sourceBin.data();
    across.first = begin;
    for (size_t c = 0; c < (size_t) channels; ++c)
    {
        // The pointers are fetched anew each time, since runStep swaps buffers between hops and an
        // older pointer could lead to the wrong spectrum.
        currentRows[c] = binCurrent[c].data();
        valueRows[c] = estimateValue[c].data();
        energyRows[c] = estimateEnergy[c].data();
        outputRows[c] = binOutput[c].data();
    }

    // The steps: one for the whole hop, or drawn per band, below then above, in the bands' order.
    for (int b = begin; b < end; ++b)
    {
        const auto at = (size_t) (b - begin);
        // All draws are made here, before the paths for four bands and for one divide, so the
        // choice of path does not change which band gets which random step.
        across.stepBelow[at] = hopRandomised ? (b >= 1 ? draw() : 0.0f) : hopRatio;
        across.stepAbove[at] = hopRandomised ? (b < B - 1 ? draw() : 0.0f) : hopRatio;
    }

    const Complex* const* curs = currentRows.data();
    const Complex* const* vals = valueRows.data();
    const float* const* energies = energyRows.data();
    const float farScale = (float) K;
    int b = begin;
    for (; b + 4 <= end; b += 4)
    {
        const auto at = (size_t) (b - begin);
        Ints4 m {};
        Floats4 loudest = load4 (energies[0] + b);
        for (int c = 1; c < channels; ++c)
        {
            const Floats4 e = load4 (energies[c] + b);
            // The strict comparison keeps the lower channel on a tie, as the single-band loop
            // below does.
            const Ints4 louder = e > loudest;
            m = louder ? Ints4 {} + c : m;
            loudest = louder ? e : loudest;
        }
        store4i (across.loudest.data() + at, m);
        // The highest lane would read K bands above itself, beyond the end of the spectrum, so
        // these groups take the checked version.
        if (b + 3 + K >= B)
        {
            for (int k = 0; k < 4; ++k)
                termsAcross (b + k, m[k]);
            continue;
        }

        const Floats4 below = load4 (across.stepBelow.data() + at), above = load4 (across.stepAbove.data() + at);
        const Floats4 here = load4 (src + b);
        const Floats4 from[4] = { here - below, here - farScale * below, load4 (src + b + 1) - above,
                                  load4 (src + b + K) - farScale * above };
        Complex4 sample[4];
        // Four source positions are sampled per band, and one lane outside the spectrum abandons
        // the group. Terms found here for lower neighbours that do not exist do no harm, because
        // the settling loop tests b against 1 and K again.
        bool inside = true;
        for (int q = 0; q < 4 && inside; ++q)
        {
            const Floats4 fl = floor4 (from[q]);
            const Ints4 i = __builtin_convertvector (fl, Ints4);
            inside = allLanes ((i >= 0) & (i <= B - 2));
            if (! inside)
                break;
            const Floats4 t = from[q] - fl;
            Complex4 lo, hi;
            gatherPairs (curs[m[0]] + i[0], curs[m[1]] + i[1], curs[m[2]] + i[2], curs[m[3]] + i[3], lo, hi);
            sample[q] = { lo.re + (hi.re - lo.re) * t, lo.im + (hi.im - lo.im) * t };
        }
        if (! inside)
        {
            for (int k = 0; k < 4; ++k)
                termsAcross (b + k, m[k]);
            continue;
        }
        // Each lane follows its own loudest channel, so the four values may come from different
        // rows and are gathered one at a time.
        const auto valuesAt = [&] (int offset) {
            const Complex* v0 = vals[m[0]] + b + offset;
            const Complex* v1 = vals[m[1]] + b + 1 + offset;
            const Complex* v2 = vals[m[2]] + b + 2 + offset;
            const Complex* v3 = vals[m[3]] + b + 3 + offset;
            return Complex4 { Floats4 { v0->re, v1->re, v2->re, v3->re }, Floats4 { v0->im, v1->im, v2->im, v3->im } };
        };
        const Complex4 here4 = valuesAt (0);
        store4 (across.nearBelow.data() + at, mulConj (here4, sample[0]));
        store4 (across.farBelow.data() + at, mulConj (here4, sample[1]));
        store4 (across.nearAbove.data() + at, mulConj (valuesAt (1), sample[2]));
        store4 (across.farAbove.data() + at, mulConj (valuesAt (K), sample[3]));
    }
    for (; b < end; ++b)
    {
        const auto at = (size_t) (b - begin);
        int m = 0;
        for (int c = 1; c < channels; ++c)
            if (energies[c][b] > energies[m][b])
                m = c;
        across.loudest[at] = m;
        termsAcross (b, m);
    }

    // This loop cannot be done four at a time, as each band needs the final value of the one
    // below. Lower neighbours are turned forward by their term; upper ones still hold the
    // prediction from estimate and are turned back by the conjugate. Adding the terms as they are
    // lets strong neighbours count more than weak ones.
    for (b = begin; b < end; ++b)
    {
        const auto at = (size_t) (b - begin);
        const int m = across.loudest[at];
        const Complex* out = outputRows[(size_t) m];
        Complex phase {};
        if (b >= 1)
        {
            phase = add (phase, mul (out[b - 1], across.nearBelow[at]));
            if (b >= K)
                phase = add (phase, mul (out[b - K], across.farBelow[at]));
        }
        if (b < B - 1)
        {
            phase = add (phase, mulConj (out[b + 1], across.nearAbove[at]));
            if (b < B - K)
                phase = add (phase, mulConj (out[b + K], across.farAbove[at]));
        }
        // Writes this band for every channel, since the next band may have another loudest channel
        // and reads its lower neighbour from that channel's row.
        settleBand (b, m, phase);
    }
}
